#pragma once

#include <QString>

namespace qm::mapi {

// Registers the library's ProgIDs ("RDOTovanel.RDOSession", the six safe wrappers and
// "RDOTovanel.MAPIUtils") with CreateObject. While the library is switched off (libraryPresent()
// false) every one of them fails to create with 429, as an uninstalled library would.
void registerProgIds();

// False when the setting says the library is not installed: the environment variable QUILLMAR_MAPI
// set to "absent" (or "off", "0", "false"), else [Mapi] Present=false in
// $XDG_CONFIG_HOME/Quillmar/store.ini. Read at every creation, so a change takes effect at once.
bool libraryPresent();

// The display name the session reports as its current user: [Mapi] CurrentUser of store.ini, else
// the account's full name, else its login name.
QString currentUserName();

} // namespace qm::mapi
