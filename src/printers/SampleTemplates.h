#pragma once

#include <QString>

namespace qm::printers {

// Copies the sample templates that travel with the program (the folder "templates" beside it)
// into templateDir; a file the folder already holds is never replaced. Returns how many were
// copied. sourceDir empty: the program's own folder.
int InstallSampleTemplates(const QString& templateDir, const QString& sourceDir = QString());

} // namespace qm::printers
