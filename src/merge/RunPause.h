#pragma once

// The waits of a run that the user sets: bounded, and ended by a stop request.

#include <QString>

namespace qm::merge {

// The longest pause after a document's attachments, whatever MSEC holds.
constexpr int MaxAttachmentPauseMs = 60000;

// The pause MSEC asks for: its text as a whole number of milliseconds ("0" put in front, so an
// empty or non-numeric text is no pause), at most MaxAttachmentPauseMs.
int AttachmentPauseMs(const QString& msecText);

// Waits ms milliseconds letting pending window events run; a stop request ends the wait.
void PauseUnlessStopped(int ms);

} // namespace qm::merge
