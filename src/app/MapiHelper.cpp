/*
 * Connects the optional MAPI library to the running PIM session and reads two item properties
 * there, finding each message by its EntryID and StoreID. InitMapiHelper needs OutlookApp to be
 * set; it leaves its outcome in the shared session's RdoActive, which both readers test before
 * they touch RdoSession. Library calls that fail end in fallback values instead of reaching the
 * caller.
 */
#include "app/MapiHelper.h"

#include "app/Language.h"
#include "app/Settings.h"
#include "app/SharedState.h"

#include "platform/automation/CreateObject.h"
#include "platform/automation/Resume.h"

namespace qm::app {

using automation::Err;
using automation::resume;

namespace {

const QString LabelField = QStringLiteral("{0220060000000000C000000000000046}0x8214");
const QString TaskRecurrenceField = QStringLiteral("{0320060000000000C000000000000046}0x8116");

} // namespace

void InitMapiHelper()
{
    OutlookSession& s = state().session;
    // Cleared first, so that each early return below leaves the readers on their fallbacks.
    s.RdoActive = false;
    const QString bitness = RegReadString(win::HKEY_LOCAL_MACHINE,
                                          QStringLiteral("SOFTWARE\\Microsoft\\Office\\14.0\\Outlook"),
                                          QStringLiteral("Bitness"));
    if (bitness == QLatin1String("x64"))
        return;
    Err err;
    if (!err.run([&] { s.RdoSession = Variant(automation::CreateObject(QStringLiteral("RDOTovanel.RDOSession"))); }))
        return;
    err.run([&] {
        const Variant mapiObject = s.OutlookApp.get(QStringLiteral("Session")).get(QStringLiteral("MAPIOBJECT"));
        s.RdoSession.set(QStringLiteral("MAPIOBJECT"), mapiObject);
    });
    // Only a session that accepted the MAPIOBJECT counts as active; one that was created but not
    // connected stays in RdoSession, unused by the readers.
    if (!err)
        s.RdoActive = true;
}

QString GetAppointmentLabel(const Variant& item)
{
    int n = 0;
    const OutlookSession& s = state().session;
    if (s.RdoActive) {
        // Any failure leaves the label at 0.
        resume([&] {
            const Variant parent = item.get(QStringLiteral("Parent"));
            // An occurrence has its series as Parent, and the folder with the StoreID is one level
            // above that.
            const bool occurrence = parent.typeName().contains(QLatin1String("AppointmentItem"));
            const Variant folder = occurrence ? parent.get(QStringLiteral("Parent")) : parent;
            const QString store = folder.get(QStringLiteral("StoreID")).toString();
            const Variant message = s.RdoSession.call(QStringLiteral("GetMessageFromID"),
                                                      {item.get(QStringLiteral("EntryID")), store});
            n = message.get(QStringLiteral("Fields"), {LabelField}).toLong();
        });
    }
    const QStringList pieces = LangText(QStringLiteral("S37")).split(QLatin1Char('/'));
    // With S37 as "None/Red/Blue", 2 gives Blue, while 3 or a negative number gives an empty
    // string.
    return n >= 0 && n < pieces.size() ? pieces[n] : QString();
}

std::int32_t GetTaskRecurFrequency(const Variant& task)
{
    const OutlookSession& s = state().session;
    if (!s.RdoActive)
        return 99;
    std::int32_t result = 0;
    resume([&] {
        const QString store = task.get(QStringLiteral("Parent")).get(QStringLiteral("StoreID")).toString();
        const Variant message =
            s.RdoSession.call(QStringLiteral("GetMessageFromID"), {task.get(QStringLiteral("EntryID")), store});
        const QByteArray pattern = message.get(QStringLiteral("Fields"), {TaskRecurrenceField}).toBytes();
        // The deciding byte is the fifth, so a shorter pattern keeps 0, as does a failed call.
        if (pattern.size() >= 5)
            result = uchar(pattern[4]) == 0x0A ? 0 : 1;
    });
    return result;
}

} // namespace qm::app
