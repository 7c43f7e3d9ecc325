/*
 * Holds the process-wide record; resetting assigns over it, so references stay valid.
 */
#include "app/SharedState.h"

namespace qm::app {

namespace {
SharedState& instance()
{
    static SharedState s;
    return s;
}
} // namespace

SharedState& state() { return instance(); }

void resetState() { instance() = SharedState{}; }

} // namespace qm::app
