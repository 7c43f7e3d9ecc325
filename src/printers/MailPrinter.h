#pragma once

// The printer of mails and of every item class that has no printer of its own.

#include <QString>
#include <QStringList>

namespace qm::printers {

void PrintMail(int& mode, int& listIndex, int& docMode, QString templatePath);

// The internet header fields that get a placeholder of their own ("#H" + name without "-").
const QStringList& HeaderFieldNames();
// The value of each header field found in the headers, in the order of HeaderFieldNames(); a
// field that does not occur is left out. Only the first line of a field counts.
QList<QPair<QString, QString>> HeaderFieldValues(const QString& headers);

// Puts the mail printer into the print run's table of printers.
void RegisterMailPrinter();

} // namespace qm::printers
