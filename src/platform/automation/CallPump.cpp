/*
 * Keeps the current pump and the latest progress in statics; scopes restore the previous pump, so
 * they must end in reverse order.
 */
#include "platform/automation/CallPump.h"

#include "platform/automation/Error.h"

namespace qm::automation {

namespace {
CallPump& current()
{
    static CallPump p;
    return p;
}

LongCallProgress& progress()
{
    static LongCallProgress p;
    return p;
}
} // namespace

CallPumpScope::CallPumpScope(CallPump pump) : previous_(std::move(current())) { current() = std::move(pump); }

CallPumpScope::~CallPumpScope() { current() = std::move(previous_); }

void pumpLongCall(int done, int total)
{
    // Stored first, so the pump can read it. With no pump installed, nothing cancels the call.
    progress() = {done, total};
    if (current() && !current()())
        raise(err::Generic, QStringLiteral("The operation was cancelled."));
}

LongCallProgress longCallProgress() { return progress(); }

} // namespace qm::automation
