#pragma once

// Shell folders named by CSIDL, the TEMP folder and the program's own folder, mapped to their
// Linux places.

#include <QString>

namespace qm::win {

namespace csidl {
constexpr int Personal = 0x05;      // the user's Documents folder
constexpr int AppData = 0x1A;       // per-user application data
constexpr int CommonAppData = 0x23; // application data shared by the program's users
constexpr int ProgramFiles = 0x26;
} // namespace csidl

// The folder's path without a trailing separator; an empty text for a CSIDL that names no
// folder here. The folder need not exist.
// Documents: the XDG documents folder. AppData: $XDG_CONFIG_HOME (~/.config). CommonAppData:
// $QUILLMAR_COMMON_APPDATA when set (a shared folder an administrator has set up), else
// $XDG_DATA_HOME (~/.local/share). ProgramFiles: /opt.
QString shellFolderPath(int csidl);

// TEMP, else TMP, else TMPDIR, else /tmp; read afresh on every call.
QString tempPathFromEnvironment();

// The folder the language files and the working directory of the shell verbs come from: the
// executable's folder, or share/quillmar beside an installed bin folder.
QString programFolder();

} // namespace qm::win
