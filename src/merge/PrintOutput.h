#pragma once

#include <QString>

namespace qm::merge {

// Prints the run's current document on the default printer; in a Word run waits for the office's
// background printing. Raises when no job reached the spooler (a queue that refuses jobs or is gone).
void PrintDocument();
// PrintDocument, and a message when it failed (once per run); false then.
bool PrintDocumentReported();
// Waits (at most about ten seconds) while the run's Word instance still hands jobs to the spooler.
void WaitWordBackgroundPrint();
// printNow false: file joins the queue of attachments to print. printNow true: file is ignored and
// every queued file is printed, each waited for at the spooler, then the queue is emptied.
void PrintAttachments(const QString& file, bool printNow);

} // namespace qm::merge
