#pragma once

// The settings files and the small file services every subsystem uses: special folders, TEMP,
// whole text files, one INI value, one registry value as text.

#include "platform/win/Registry.h"
#include "platform/win/ShellFolders.h"

#include <QString>

namespace qm::app {

namespace Csidl {
constexpr int Personal = win::csidl::Personal;           // Documents
constexpr int AppData = win::csidl::AppData;             // per-user application data
constexpr int CommonAppData = win::csidl::CommonAppData; // templates, common INI, path.ini
constexpr int ProgramFiles = win::csidl::ProgramFiles;
} // namespace Csidl

// The folder with a trailing "/"; "" when the folder cannot be resolved.
QString GetSpecialFolder(int csidl);
// TEMP, else TMP, else TMPDIR, else /tmp, with a trailing "/"; created if missing. Computed on the
// first call and kept for the rest of the process.
QString GetTempFolder();

// The whole file as text (UTF-8, else Windows-1252); "" on any failure.
QString ReadTextFile(const QString& path);
// Text mode (binary false): replaces the file by the text and one CR LF. Binary mode: the
// text's bytes alone. True when everything was written.
bool WriteTextFile(const QString& path, const QString& text, bool binary);

// The common INI file (AppSettings::LangIniPath).
QString GetIniPath();
// The value of the key, or the default when the file, section or key is missing; at most 254
// characters. An empty file means the common INI file.
QString ReadIni(const QString& section, const QString& key, const QString& defaultValue,
                const QString& file = QString());
// Writes the value, creating file, section and key as needed; raises the automation error 5
// when the file cannot be written (e.g. its folder is missing). An empty file means the common
// INI file.
void WriteIni(const QString& section, const QString& key, const QString& value, const QString& file = QString());

// root\subKey's value as text; "" when it cannot be read.
QString RegReadString(win::HKEY root, const QString& subKey, const QString& valueName);
// The value of an open key as text by its type: REG_SZ up to its first NUL; REG_BINARY of 4
// bytes or less as a signed 32-bit number; a longer "TextFontSimple" as one character per byte
// (a NUL as a blank, the last byte dropped); any other longer binary as the low bytes of a
// UTF-16 text without its NUL; anything else "". Binary bytes become the characters of the
// same code, so a caller reads a byte back as the character's code.
QString RegQueryValueAsString(win::HKEY key, const QString& valueName);

} // namespace qm::app
