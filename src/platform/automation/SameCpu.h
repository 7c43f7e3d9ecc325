#pragma once

// A run hands each call to the office process and waits for its answer, thousands of times. A
// CPU with nothing to do sleeps, and waking the other process's CPU at every hand-off costs more
// than many a call itself (measured on a virtual machine: a round trip of 0.56-0.67 ms, 0.17-0.21
// ms with both sides on one CPU). For a scope's life the calling thread, this process's bridge
// threads and the processes added keep to the CPU the calling thread is on; at its end each of
// their threads gets back the CPUs it had, and one started meanwhile those of the calling thread.
// Processes and threads started meanwhile for other work start on the whole set (freeChild,
// freeThread, Free), so that nothing the user keeps stays on one CPU.

#include <sys/types.h>

#include <memory>

namespace qm::automation {

class SameCpuScope {
public:
    // Does nothing when another scope is active, or when the thread may run on one CPU only.
    SameCpuScope();
    ~SameCpuScope();
    SameCpuScope(const SameCpuScope&) = delete;
    SameCpuScope& operator=(const SameCpuScope&) = delete;

    // Every thread of process `pid` joins the scope's CPU; a process that has gone is passed over.
    void add(pid_t pid);
    bool active() const;

    // In a child between fork() and exec(): the child starts on the whole set. Async-signal-safe.
    static void freeChild() noexcept;
    // The calling thread (one started for other work) goes to the whole set.
    static void freeThread() noexcept;

    // The calling thread on the whole set for a while: what it starts meanwhile inherits that.
    class Free {
    public:
        Free();
        ~Free();
        Free(const Free&) = delete;
        Free& operator=(const Free&) = delete;

    private:
        bool was_ = false;
    };

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace qm::automation
