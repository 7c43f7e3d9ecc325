#pragma once

// Process-wide clean-up that must run while every library's statics still exist: ended explicitly
// at the end of each main, never from static destruction.

#include <functional>

namespace qm::automation {

// Runs `hook` at shutdown(); hooks run once each, the latest first.
void atShutdown(std::function<void()> hook);
// Runs the hooks registered so far; safe to call more than once.
void shutdown();

} // namespace qm::automation
