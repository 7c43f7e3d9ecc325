/*
 * Keeps the calling thread, the bridge threads and added processes on one CPU for the life of a
 * scope, then gives them their CPUs back. The constructor picks the CPU and publishes it through
 * file-wide variables, since the static helpers have no scope object to ask. pin() records what
 * each thread had, and the destructor walks the threads again to undo it. One scope can be active
 * at a time; a second stays inert.
 */
#include "platform/automation/SameCpu.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QVector>

#include <atomic>
#include <sched.h>
#include <unistd.h>

namespace qm::automation {

namespace {

// Read by children between fork and exec: written before `anyScope` is set, unchanged while it is.
cpu_set_t wholeSet;
int scopeCpu = -1;
std::atomic<bool> anyScope{false};

cpu_set_t scopeSet()
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(scopeCpu, &one);
    return one;
}

// A tid of 0 means the calling thread. A failed query counts as not pinned.
bool onScopeCpuOnly(pid_t tid)
{
    cpu_set_t m;
    CPU_ZERO(&m);
    return sched_getaffinity(tid, sizeof m, &m) == 0 && CPU_COUNT(&m) == 1 && CPU_ISSET(scopeCpu, &m);
}

QVector<pid_t> tasksOf(const QString& proc)
{
    QVector<pid_t> out;
    for (const QString& t : QDir(proc + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (const pid_t tid = pid_t(t.toInt()); tid > 0)
            out << tid;
    return out;
}

} // namespace

struct SameCpuScope::State {
    QHash<pid_t, cpu_set_t> saved; // each pinned thread's own set
    QVector<pid_t> processes;      // added, besides this one

    // A thread already saved is left alone: reading it again would record the one-CPU set as its
    // own, and restore() would then leave it there.
    void pin(pid_t tid)
    {
        if (saved.contains(tid))
            return;
        cpu_set_t own;
        CPU_ZERO(&own);
        if (sched_getaffinity(tid, sizeof own, &own) != 0 || !CPU_ISSET(scopeCpu, &own))
            return; // gone, or kept off that CPU by its owner
        const cpu_set_t one = scopeSet();
        if (sched_setaffinity(tid, sizeof one, &one) == 0)
            saved.insert(tid, own);
    }

    void restore(const QString& proc)
    {
        // Threads are listed afresh, as some have ended and others started since pinning. One
        // without a saved set is changed only if it sits on exactly the scope's CPU, the sign that
        // it inherited the pinning.
        for (const pid_t tid : tasksOf(proc)) {
            const auto it = saved.constFind(tid);
            if (it != saved.constEnd())
                sched_setaffinity(tid, sizeof(cpu_set_t), &it.value());
            else if (onScopeCpuOnly(tid))
                sched_setaffinity(tid, sizeof wholeSet, &wholeSet); // started by a pinned thread
        }
    }
};

SameCpuScope::SameCpuScope()
{
    if (anyScope.load())
        return;
    cpu_set_t whole;
    CPU_ZERO(&whole);
    const int cpu = sched_getcpu();
    // The scope stays inert when the set cannot be read, holds fewer than two CPUs, or lacks the
    // CPU the thread was just seen on.
    if (sched_getaffinity(0, sizeof whole, &whole) != 0 || CPU_COUNT(&whole) < 2 || cpu < 0 || !CPU_ISSET(cpu, &whole))
        return;
    wholeSet = whole;
    scopeCpu = cpu;
    anyScope.store(true);
    s_ = std::make_unique<State>();
    s_->pin(gettid());
    // The bridges' reader and writer threads take each answer and wake the caller.
    for (const pid_t tid : tasksOf(QStringLiteral("/proc/self"))) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("binaryurp"))
            s_->pin(tid);
    }
}

SameCpuScope::~SameCpuScope()
{
    if (!s_)
        return;
    s_->restore(QStringLiteral("/proc/self"));
    for (const pid_t p : s_->processes)
        s_->restore(QStringLiteral("/proc/%1").arg(p));
    // Cleared last, because a new scope may overwrite wholeSet and scopeCpu as soon as the flag is
    // down, and restore() reads both.
    anyScope.store(false);
}

void SameCpuScope::add(pid_t pid)
{
    if (!s_ || pid <= 0 || s_->processes.contains(pid))
        return;
    // Noted before its threads are pinned, so the destructor also visits threads the process
    // starts later.
    s_->processes << pid;
    for (const pid_t tid : tasksOf(QStringLiteral("/proc/%1").arg(pid)))
        s_->pin(tid);
}

bool SameCpuScope::active() const { return bool(s_); }

void SameCpuScope::freeChild() noexcept
{
    // Just an atomic load and a system call: no lock or allocation may happen in a child between
    // fork and exec.
    if (anyScope.load())
        sched_setaffinity(0, sizeof wholeSet, &wholeSet);
}

void SameCpuScope::freeThread() noexcept { freeChild(); }

SameCpuScope::Free::Free()
{
    if (anyScope.load() && onScopeCpuOnly(0)) {
        sched_setaffinity(0, sizeof wholeSet, &wholeSet);
        was_ = true;
    }
}

SameCpuScope::Free::~Free()
{
    // If the scope ended in the meantime, pinning again would leave this thread on one CPU with
    // nobody to restore it.
    if (!was_ || !anyScope.load())
        return;
    const cpu_set_t one = scopeSet();
    sched_setaffinity(0, sizeof one, &one);
}

} // namespace qm::automation
