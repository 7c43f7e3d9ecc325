#pragma once

// Settings written into an office instance's private profile before it starts.

#include <QString>

namespace qm::office {

// Leaves the office only its local content providers (files, packages, its own internal
// schemes), so that nothing a document refers to is fetched from the network: linked pictures,
// pictures in styles, bullets and page backgrounds, OLE links, sections, packages inside remote
// packages, whatever the scheme (http, https, WebDAV, FTP, CMIS, desktop network mounts).
// With the installed office's version (installedOfficeVersion) the profile records it as its
// last version, so the office starts as on any start after its first; empty records none.
// False when the settings file cannot be written.
bool writeOfflineProfile(const QString& profileDir, const QString& officeVersion = {});

// The version of the office installed in programDir, from its configuration data; empty when it
// cannot be read there.
QString installedOfficeVersion(const QString& programDir);

} // namespace qm::office
