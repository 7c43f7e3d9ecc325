/*
 * Registers the factories for the library's ProgIDs and reads the settings that steer them.
 * Registration is unconditional; each factory asks libraryPresent() when an object is requested,
 * so presence can change while the program runs. The same store.ini also supplies the configured
 * user name.
 */
#include "platform/mapi/Library.h"

#include "platform/mapi/SafeItem.h"
#include "platform/mapi/Session.h"

#include "platform/automation/CreateObject.h"

#include <QSettings>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace qm::mapi {

using namespace automation;

namespace {

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillmar/store.ini");
}

QVariant setting(const QString& key)
{
    // The prefix selects the [Mapi] section, since QSettings takes the part before the slash as
    // the INI section. A missing key gives an invalid QVariant, which libraryPresent() relies on.
    QSettings s(settingsFile(), QSettings::IniFormat);
    return s.value(QStringLiteral("Mapi/") + key);
}

bool isOff(const QString& v)
{
    const QString t = v.trimmed().toLower();
    return t == QLatin1String("absent") || t == QLatin1String("off") || t == QLatin1String("0") ||
           t == QLatin1String("false") || t == QLatin1String("no");
}

// A factory that answers only while the library counts as installed.
ObjectFactory whenPresent(std::function<ObjectPtr()> make)
{
    return [make = std::move(make)](const CreateRequest&) -> ObjectPtr {
        if (!libraryPresent())
            return nullptr; // CreateObject turns this into 429
        return make();
    };
}

} // namespace

bool libraryPresent()
{
    const QByteArray env = qgetenv("QUILLMAR_MAPI");
    // A non-empty variable settles the matter in both directions: "on" is not an off word, so it
    // makes the library present even with Present=false. An empty variable counts as unset, and a
    // missing Present key as present.
    if (!env.isEmpty())
        return !isOff(QString::fromLocal8Bit(env));
    const QVariant v = setting(QStringLiteral("Present"));
    return !v.isValid() || !isOff(v.toString());
}

QString currentUserName()
{
    const QString configured = setting(QStringLiteral("CurrentUser")).toString().trimmed();
    if (!configured.isEmpty())
        return configured;
    // getpwuid() returns storage that a later call may overwrite, so the strings are copied at
    // once. "Full Name,Room 4" gives "Full Name"; a blank first field falls back to the login
    // name.
    if (const passwd* pw = getpwuid(getuid())) {
        // The full name is the first comma-separated field of the account's comment.
        const QString full = QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
        if (!full.isEmpty())
            return full;
        return QString::fromLocal8Bit(pw->pw_name);
    }
    return qEnvironmentVariable("USER");
}

void registerProgIds()
{
    RegisterProgId(QStringLiteral("RDOTovanel.RDOSession"), whenPresent([] { return std::make_shared<RdoSession>(); }));
    RegisterProgId(QStringLiteral("RDOTovanel.MAPIUtils"), whenPresent([] { return std::make_shared<MapiUtils>(); }));
    RegisterProgId(QStringLiteral("RDOTovanel.SafeMailItem"), whenPresent([] { return std::make_shared<SafeMailItem>(); }));
    const std::pair<const char*, const char*> wrappers[] = {
        {"RDOTovanel.SafeAppointmentItem", "SafeAppointmentItem"},
        {"RDOTovanel.SafeContactItem", "SafeContactItem"},
        {"RDOTovanel.SafeDistList", "SafeDistList"},
        {"RDOTovanel.SafeJournalItem", "SafeJournalItem"},
        {"RDOTovanel.SafeTaskItem", "SafeTaskItem"},
    };
    for (const auto& [progId, type] : wrappers) {
        // Captured by value below, because the factory outlives this loop pass.
        const QString typeName = QString::fromLatin1(type);
        RegisterProgId(QString::fromLatin1(progId),
                       whenPresent([typeName] { return std::make_shared<SafeItem>(typeName); }));
    }
}

} // namespace qm::mapi
