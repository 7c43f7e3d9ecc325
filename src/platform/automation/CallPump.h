#pragma once

// Long calls into a server (a restriction over a large folder) let the caller's window events run
// now and then, as a waiting caller's message loop would, and give the caller a way to cancel.

#include <functional>

namespace qm::automation {

// Returns false to cancel the call in progress.
using CallPump = std::function<bool()>;

// Installs the caller's pump for as long as the guard lives.
class CallPumpScope {
public:
    explicit CallPumpScope(CallPump pump);
    ~CallPumpScope();
    CallPumpScope(const CallPumpScope&) = delete;
    CallPumpScope& operator=(const CallPumpScope&) = delete;

private:
    CallPump previous_;
};

// Called by servers inside long calls; raises (-2147467259, cancelled) when the caller cancels.
void pumpLongCall();

} // namespace qm::automation
