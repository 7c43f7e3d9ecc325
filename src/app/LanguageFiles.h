#pragma once

// The three language files beside the program (English.txt, Deutsch.txt, Français.txt, by the
// index of their buttons) and what copying one over the common INI file needs to know first.

#include <QString>
#include <QStringList>

namespace qm::app {

// "<program folder>/language/<file>"; "" for an index other than 0, 1 or 2.
QString LanguageFilePath(int index);
// For tests: the folder the files are taken from instead of the program's ("" restores it).
void SetLanguageFolder(const QString& folder);

// A language file read for the copy. text is what the file holds, as text of the system's
// encoding; problem is why it must not replace the common INI file ("" when it may); missing
// lists the keys of the vocabulary it lacks (their built-in defaults will show).
struct LanguageFileCheck {
    QString text;
    QString problem;
    QStringList missing;
};
LanguageFileCheck ReadLanguageFile(const QString& path);

} // namespace qm::app
