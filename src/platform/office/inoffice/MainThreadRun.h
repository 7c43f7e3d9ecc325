#pragma once

// An action of the program's component run on the office's main thread. That thread holds the
// office's lock while it works, so the action's many calls take it without waking the thread at
// every one (measured: some thirty thousand wake-ups a second in a table run otherwise). When the
// main thread does not take the action up in time (busy, or the office closing), the calling
// thread claims it and runs it itself; whichever starts it first runs it, once.

#include <com/sun/star/awt/XCallback.hpp>
#include <cppuhelper/implbase1.hxx>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace qm::inoffice {

class MainThreadRun : public cppu::WeakImplHelper1<css::awt::XCallback> {
public:
    explicit MainThreadRun(std::function<css::uno::Any()> work) : work_(std::move(work)) {}

    // Posted by the main thread's callback queue.
    void SAL_CALL notify(const css::uno::Any&) override
    {
        if (claim())
            run();
    }

    // Hands the action to `post` (which queues this callback on the main thread) and waits for
    // its answer; an exception it raised is raised here.
    css::uno::Any wait(const std::function<void(const css::uno::Reference<css::awt::XCallback>&)>& post,
                       std::chrono::milliseconds takeUpWithin)
    {
        bool posted = true;
        try {
            post(this);
        } catch (const css::uno::Exception&) {
            posted = false;
        }
        std::unique_lock<std::mutex> lock(m_);
        if (!posted || !cv_.wait_for(lock, takeUpWithin, [&] { return state_ != State::Posted; })) {
            if (state_ == State::Posted) {
                state_ = State::Running;
                lock.unlock();
                run();
                lock.lock();
            }
        }
        cv_.wait(lock, [&] { return state_ == State::Done; });
        if (error_)
            std::rethrow_exception(error_); // the very exception, whichever thread raised it
        return result_;
    }

private:
    enum class State { Posted, Running, Done };

    bool claim()
    {
        std::lock_guard<std::mutex> lock(m_);
        if (state_ != State::Posted)
            return false;
        state_ = State::Running;
        return true;
    }

    void run()
    {
        css::uno::Any result;
        std::exception_ptr error;
        try {
            result = work_();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(m_);
        result_ = std::move(result);
        error_ = std::move(error);
        state_ = State::Done;
        cv_.notify_all();
    }

    std::function<css::uno::Any()> work_;
    std::mutex m_;
    std::condition_variable cv_;
    State state_ = State::Posted;
    css::uno::Any result_;
    std::exception_ptr error_;
};

} // namespace qm::inoffice
