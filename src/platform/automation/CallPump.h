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
// done and total tell how far the call has come (total 0: unknown), for the pump to show.
void pumpLongCall(int done = 0, int total = 0);

// How far the long call in progress has come, as its server last told the pump.
struct LongCallProgress {
    int done = 0;
    int total = 0;
};
LongCallProgress longCallProgress();

} // namespace qm::automation
