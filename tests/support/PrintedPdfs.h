#pragma once

// Reading back what the CUPS-PDF queue printed.

#include <QString>

namespace qm::test {

// Where the CUPS-PDF backend writes the jobs of user: the Out line of its configuration.
QString cupsPdfFolder(const QString& user);
// The user this test program prints as.
QString currentUser();
// The PDF of job id in folder (the backend ends every name with the job id); "" when it has not
// come within ms.
QString waitForPdf(const QString& folder, int jobId, int ms = 30000);
// A CUPS-PDF queue of this test program's own, made the default printer of the test's HOME, so
// that jobs other programs print at the same time never mix with ours; removed when the program
// ends. "" when none can be made (no cupsd, no right): the shared default queue stays then.
QString ownPdfQueue();
// The text of a PDF through pdftotext; "" when that fails.
QString pdfText(const QString& pdf, bool keepLayout = false);

} // namespace qm::test
