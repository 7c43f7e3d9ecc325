/*
 * Keeps a process-wide stack of clean-up hooks, guarded by a mutex, which shutdown() empties from
 * the top.
 */
#include "platform/automation/Shutdown.h"

#include <mutex>
#include <vector>

namespace qm::automation {

namespace {
// Never destroyed: hooks may still be added by objects that outlive main.
std::mutex& hooksMutex()
{
    static auto* m = new std::mutex;
    return *m;
}
std::vector<std::function<void()>>& hooks()
{
    static auto* v = new std::vector<std::function<void()>>;
    return *v;
}
} // namespace

void atShutdown(std::function<void()> hook)
{
    std::lock_guard lock(hooksMutex());
    hooks().push_back(std::move(hook));
}

void shutdown()
{
    for (;;) {
        // The hook leaves the list under the lock but runs outside it, so it may call atShutdown()
        // itself without deadlock; a hook added that way runs next.
        std::function<void()> hook;
        {
            std::lock_guard lock(hooksMutex());
            if (hooks().empty())
                return;
            hook = std::move(hooks().back());
            hooks().pop_back();
        }
        hook();
    }
}

} // namespace qm::automation
