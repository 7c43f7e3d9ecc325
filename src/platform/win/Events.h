#pragma once

// The pending-event pump and the waits and beeps built on it.

namespace qm::win {

// Lets pending window events run, then returns.
void DoEvents();
// Waits ms milliseconds while letting window events run, so the window stays responsive.
void Sleep(int ms);

// The system beep. Every beep is counted, so tests can see that one happened.
void Beep();
int beepCount();
void resetBeepCount();

} // namespace qm::win
