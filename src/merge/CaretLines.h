#pragma once

#include <QString>

namespace qm::merge {

// Walks the laid-out lines of the run's document: caret lines whose value came out empty are
// deleted, the "^" of every other caret line is removed and runs of bare "^" lines collapse. Acts
// only in a Word run, for a document per item (docMode 0) or a report.
void CleanCaretLines(int docMode, const QString& templateName);

} // namespace qm::merge
