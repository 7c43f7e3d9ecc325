#include "platform/automation/SameCpu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <csignal>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using qm::automation::SameCpuScope;

namespace {

cpu_set_t maskOf(pid_t tid)
{
    cpu_set_t m;
    CPU_ZERO(&m);
    EXPECT_EQ(sched_getaffinity(tid, sizeof m, &m), 0);
    return m;
}

bool same(const cpu_set_t& a, const cpu_set_t& b) { return CPU_EQUAL(&a, &b); }

bool onlyOn(pid_t tid, int cpu)
{
    const cpu_set_t m = maskOf(tid);
    return CPU_COUNT(&m) == 1 && CPU_ISSET(cpu, &m);
}

// A thread of this process under a given name, parked until told to end.
class Parked {
public:
    explicit Parked(const char* name)
    {
        thread_ = std::thread([this, name] {
            pthread_setname_np(pthread_self(), name);
            tid_ = gettid();
            while (!end_)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        while (tid_ == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Parked()
    {
        end_ = true;
        thread_.join();
    }
    pid_t tid() const { return tid_; }

private:
    std::atomic<pid_t> tid_{0};
    std::atomic<bool> end_{false};
    std::thread thread_;
};

pid_t startSleeper()
{
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void endChild(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

class SameCpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        whole_ = maskOf(0);
        if (CPU_COUNT(&whole_) < 2)
            GTEST_SKIP() << "one CPU: nothing to keep together";
    }
    cpu_set_t whole_;
};

TEST_F(SameCpuTest, TheRunsThreadsAndAddedProcessesShareOneCpuAndGetTheirOwnSetsBack)
{
    Parked reader("binaryurpReader");
    Parked other("other");
    // A set of the bridge thread's own that the scope must give back as it was.
    cpu_set_t own = whole_;
    for (int c = CPU_SETSIZE - 1; c >= 0; --c)
        if (CPU_ISSET(c, &own) && c != sched_getcpu()) {
            CPU_CLR(c, &own);
            break;
        }
    ASSERT_EQ(sched_setaffinity(reader.tid(), sizeof own, &own), 0);
    const pid_t child = startSleeper();
    ASSERT_GT(child, 0);

    int cpu = -1;
    {
        SameCpuScope scope;
        ASSERT_TRUE(scope.active());
        scope.add(child);
        scope.add(999999999); // gone: passed over
        cpu = sched_getcpu();
        EXPECT_TRUE(onlyOn(0, cpu));
        EXPECT_TRUE(onlyOn(child, cpu));
        if (CPU_ISSET(cpu, &own)) {
            EXPECT_TRUE(onlyOn(reader.tid(), cpu));
        }
        EXPECT_TRUE(same(maskOf(other.tid()), whole_)) << "a thread that takes no part in the calls is left alone";

        SameCpuScope inner;
        EXPECT_FALSE(inner.active());
    }
    EXPECT_TRUE(same(maskOf(0), whole_));
    EXPECT_TRUE(same(maskOf(child), whole_));
    EXPECT_TRUE(same(maskOf(reader.tid()), own));
    EXPECT_TRUE(same(maskOf(other.tid()), whole_));
    endChild(child);
}

TEST_F(SameCpuTest, WorkStartedDuringTheScopeIsNotKeptOnItsCpu)
{
    std::optional<Parked> startedInside;
    pid_t freedChild = -1;
    {
        SameCpuScope scope;
        ASSERT_TRUE(scope.active());
        const int cpu = sched_getcpu();

        // A thread started by the pinned thread inherits its CPU until the scope ends...
        startedInside.emplace("worker");
        EXPECT_TRUE(onlyOn(startedInside->tid(), cpu));

        // ...unless it frees itself, as a thread started for other work does.
        std::atomic<bool> freed{false};
        std::thread([&] {
            SameCpuScope::freeThread();
            freed = same(maskOf(0), whole_);
        }).join();
        EXPECT_TRUE(freed);

        // A child that frees itself after fork starts on the whole set.
        freedChild = fork();
        if (freedChild == 0) {
            SameCpuScope::freeChild();
            execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(freedChild, 0);
        for (int i = 0; i < 200 && !same(maskOf(freedChild), whole_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(same(maskOf(freedChild), whole_));

        // A program started under Free inherits the whole set; the thread is pinned again after.
        {
            const SameCpuScope::Free free;
            EXPECT_TRUE(same(maskOf(0), whole_));
        }
        EXPECT_TRUE(onlyOn(0, cpu));
    }
    EXPECT_TRUE(same(maskOf(startedInside->tid()), whole_));
    endChild(freedChild);

    // Outside a scope none of it changes anything.
    SameCpuScope::freeThread();
    {
        const SameCpuScope::Free free;
    }
    EXPECT_TRUE(same(maskOf(0), whole_));
}

} // namespace
