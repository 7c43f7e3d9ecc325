// The hand-over of a component action to the office's main thread, with a stand-in for that
// thread's callback queue.

#include "platform/office/inoffice/MainThreadRun.h"

#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <rtl/ref.hxx>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using css::uno::Any;
using css::uno::Reference;
using qm::inoffice::MainThreadRun;

namespace {

struct Queue {
    enum Mode { Takes, Never, Late, Refuses } mode;
    Reference<css::awt::XCallback> held;
    std::thread taker;
    void post(const Reference<css::awt::XCallback>& c)
    {
        if (mode == Refuses)
            throw css::uno::RuntimeException("no callback queue");
        held = c;
        if (mode == Takes)
            taker = std::thread([c] { c->notify(Any()); });
    }
    ~Queue()
    {
        if (taker.joinable())
            taker.join();
    }
};

} // namespace

// Taken up, the action runs on the queue's thread; not taken up in time, or refused, it runs on the
// caller's; a late take-up runs nothing again. Its answer and its exception reach the caller.
TEST(MainThreadRun, RunsOnceWhereverItIsTakenUpAndAnswersTheCaller)
{
    struct Case {
        const char* name;
        Queue::Mode mode;
        bool onCaller;
    };
    const Case cases[] = {
        {"taken up", Queue::Takes, false},
        {"never taken up", Queue::Never, true},
        {"taken up too late", Queue::Late, true},
        {"queue refuses", Queue::Refuses, true},
    };
    for (const Case& c : cases) {
        for (bool raises : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (raises ? ", raising" : ""));
            Queue q{c.mode, {}, {}};
            std::atomic<int> runs{0};
            std::thread::id ranOn;
            const rtl::Reference<MainThreadRun> run(new MainThreadRun([&]() -> Any {
                ++runs;
                ranOn = std::this_thread::get_id();
                if (raises)
                    throw css::lang::IllegalArgumentException("bad row", {}, 2);
                return Any(sal_Int32(42));
            }));
            Any answer;
            bool gotIllegal = false;
            try {
                answer = run->wait([&](const Reference<css::awt::XCallback>& cb) { q.post(cb); }, c.mode == Queue::Takes ? 10s : 50ms);
            } catch (const css::lang::IllegalArgumentException& e) {
                gotIllegal = e.Message == "bad row" && e.ArgumentPosition == 2;
            }
            if (c.mode == Queue::Late) {
                ASSERT_TRUE(q.held.is());
                q.held->notify(Any());
            }
            EXPECT_EQ(runs.load(), 1);
            EXPECT_EQ(ranOn == std::this_thread::get_id(), c.onCaller);
            if (raises) {
                EXPECT_TRUE(gotIllegal) << "the action's own exception reaches the caller";
            } else {
                sal_Int32 v = 0;
                EXPECT_TRUE((answer >>= v) && v == 42);
            }
        }
    }
}
