#pragma once

// Profile (INI) files with the semantics of the Windows profile functions: "[Section]" lines and
// "key=value" lines, section and key names matched without regard to letter case, surrounding
// blanks ignored, the first matching section and key winning, the caller's default for anything
// missing. Lines that are neither are kept on write and ignored on read.

#include <QString>

namespace qm::win {

// GetPrivateProfileString: copies the value (or the default when the file, the section or the
// key is missing) into *out, cut to size - 1 characters as the fixed buffer of the original cuts
// it, and returns the number of characters copied. A value in matching quotes loses them.
// size <= 0 copies nothing.
int GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue, QString* out,
                            int size, const QString& file);

// WritePrivateProfileString: sets the key, creating the file, the section and the key as
// needed; every other line of the file stays as it was. False (the original's 0) when the file
// cannot be written (its folder missing, no access) or the section or key name is empty.
// New files get CR LF line ends; an existing file keeps its line ends and its byte-order mark.
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file);

} // namespace qm::win
