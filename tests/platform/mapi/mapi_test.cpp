/*
 * Exercises the MAPI library through late-bound calls, with members named by strings as a script
 * would name them. For each fixture test a new store is built, a session is created and the
 * profile object of the running application is handed to it. A test usually finds an item in the
 * store, has message() look up the same item in the session by its IDs, and reads fields,
 * attachments or bodies from the result. Expected failures are compared as error numbers. The
 * wrapper and import tests give store items straight to a wrapper object, and the text conversion
 * test needs no store.
 */
#include "platform/mapi/Library.h"
#include "platform/mapi/Rtf.h"
#include "platform/mapi/Session.h"

#include "platform/automation/CreateObject.h"
#include "platform/automation/Resume.h"
#include "platform/mapi/TestStore.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::automation;

namespace {

// Outlook's default folder numbers, as GetDefaultFolder takes them.
constexpr int Calendar = 9, Inbox = 6, Tasks = 13, Drafts = 16;
// Named properties are addressed by text: the GUID as 32 hex digits without hyphens, in braces,
// followed by the property's number in hex.
const QString LabelField = QStringLiteral("{0220060000000000C000000000000046}0x8214");
const QString TaskRecurrenceField = QStringLiteral("{0320060000000000C000000000000046}0x8116");
// A MAPI property tag has the property's number in the upper 16 bits and its type in the lower 16.
// 001E is an 8-bit string and 001F a Unicode one, so 0x007D001E and 0x007D001F name the same
// property.
constexpr int TransportHeaders = 0x007D001E;
constexpr int AttachContentId = 0x3712001E;

// Googletest makes a new fixture object for each test, so an item renamed or imported in one test
// is not seen by the next.
class MapiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable must be clear before anything is created, because the value "absent" makes
        // CreateObject fail. The ProgIDs have to be registered before that call too.
        qunsetenv("QUILLMAR_MAPI");
        mapi::registerProgIds();
        session = Variant(CreateObject(QStringLiteral("RDOTovanel.RDOSession")));
        // Connects the session. It takes the namespace's MAPIOBJECT; the namespace itself is
        // refused, as the first test checks.
        session.set(QStringLiteral("MAPIOBJECT"), store.ns().get(QStringLiteral("MAPIOBJECT")));
    }

    // Finds the session's view of a store item. The entry ID comes from the item and the store ID
    // from its folder.
    Variant message(const Variant& item) const
    {
        const Variant parent = item.get(QStringLiteral("Parent"));
        // The Parent of an occurrence is its series, not a folder, so one more step up is needed
        // to reach the folder. For other items the parent already is the folder.
        const Variant folder =
            parent.typeName().contains(QLatin1String("AppointmentItem")) ? parent.get(QStringLiteral("Parent")) : parent;
        return session.call(QStringLiteral("GetMessageFromID"),
                            {item.get(QStringLiteral("EntryID")), folder.get(QStringLiteral("StoreID"))});
    }
    Variant messageOf(int folder, const QString& subject) const { return message(store.item(folder, subject)); }

    // Declared before session, so the session is released before the store shuts the application
    // down.
    test::TestStore store;
    Variant session;
};

// Returns the number of the error that f raised, or 0 when it ran through, so one helper serves
// for both expected failures and expected success.
long errorOf(const std::function<void()>& f)
{
    return resume(f).number();
}

TEST_F(MapiTest, SessionConnectsOnlyToTheProfileAndFindsMessagesByTheirIds)
{
    const Variant item = store.item(Calendar, QStringLiteral("No label"));
    ASSERT_TRUE(item.isObject() && !item.isNothing());
    EXPECT_EQ(message(item).get(QStringLiteral("Subject")).toString(), QStringLiteral("No label"));

    // A session without a profile cannot find even a valid ID. Nothing, a string and the namespace
    // are each refused as a profile, and the failed attempts leave the session logged off.
    Variant fresh(CreateObject(QStringLiteral("RDOTovanel.RDOSession")));
    const Variant id = item.get(QStringLiteral("EntryID"));
    EXPECT_EQ(errorOf([&] { fresh.call(QStringLiteral("GetMessageFromID"), {id}); }), mapi::mapiErr::NotInitialized);
    EXPECT_NE(errorOf([&] { fresh.set(QStringLiteral("MAPIOBJECT"), Variant::nothing()); }), 0);
    EXPECT_NE(errorOf([&] { fresh.set(QStringLiteral("MAPIOBJECT"), Variant(QStringLiteral("profile"))); }), 0);
    EXPECT_NE(errorOf([&] { fresh.set(QStringLiteral("MAPIOBJECT"), store.ns()); }), 0);
    EXPECT_FALSE(fresh.get(QStringLiteral("LoggedOn")).toBool());

    // Two ways to miss: a real entry ID with a store ID that does not match, and a made-up entry
    // ID with no store ID.
    EXPECT_EQ(errorOf([&] { session.call(QStringLiteral("GetMessageFromID"), {id, QStringLiteral("00FF")}); }),
              mapi::mapiErr::NotFound);
    EXPECT_EQ(errorOf([&] { session.call(QStringLiteral("GetMessageFromID"), {QString(48, QLatin1Char('0'))}); }),
              mapi::mapiErr::NotFound);
    EXPECT_EQ(errorOf([&] { session.get(QStringLiteral("NoSuchMember")); }), err::NoSuchMember);
}

TEST_F(MapiTest, CurrentUserComesFromTheSettingElseTheAccount)
{
    // Read before the setting exists, to compare with the value after the setting is gone.
    const QString account = session.get(QStringLiteral("CurrentUser")).toString();
    EXPECT_FALSE(account.isEmpty());
    {
        // The session was created earlier and still sees the new value, so the setting has to be
        // read on each call. The inner block ends the setting's life before the last check.
        test::MapiSetting user(QStringLiteral("CurrentUser"), QStringLiteral("Sam Kestrel"));
        EXPECT_EQ(session.get(QStringLiteral("CurrentUser")).toString(), QStringLiteral("Sam Kestrel"));
        // Readable before the session is connected, too.
        Variant fresh(CreateObject(QStringLiteral("RDOTovanel.RDOSession")));
        EXPECT_EQ(fresh.get(QStringLiteral("CurrentUser")).toString(), QStringLiteral("Sam Kestrel"));
    }
    EXPECT_EQ(session.get(QStringLiteral("CurrentUser")).toString(), account);
}

TEST_F(MapiTest, ColourLabelIsReadFromTheSeriesForEveryOccurrence)
{
    EXPECT_EQ(messageOf(Calendar, QStringLiteral("Weekly planning")).get(QStringLiteral("Fields"), {LabelField}).toLong(), 3);
    // A missing label reads as Empty and not as 0, so callers can tell "no label" from a number.
    EXPECT_TRUE(messageOf(Calendar, QStringLiteral("No label")).get(QStringLiteral("Fields"), {LabelField}).isEmpty());
    EXPECT_EQ(messageOf(Inbox, QStringLiteral("Plain")).get(QStringLiteral("Fields"), {LabelField}).toLong(), 4);
    // The GUID's hex digits in either case.
    EXPECT_EQ(messageOf(Calendar, QStringLiteral("Weekly planning"))
                  .get(QStringLiteral("Fields"), {LabelField.toLower()})
                  .toLong(),
              3);

    // Sorting by start before switching on IncludeRecurrences is the order Outlook requires for
    // expanding a series.
    Variant items = store.folder(Calendar).get(QStringLiteral("Items"));
    items.call(QStringLiteral("Sort"), {QStringLiteral("[Start]")});
    items.set(QStringLiteral("IncludeRecurrences"), true);
    // Counted because a loop that met no occurrence would pass without checking anything. COUNT=4
    // in the rule gives the expected 4.
    int occurrences = 0;
    for (const Variant& i : items.toObject()->enumerate()) {
        if (i.get(QStringLiteral("Subject")).toString() != QLatin1String("Weekly planning"))
            continue;
        ++occurrences;
        // Makes sure that message() takes its path through the series, which is what this loop is
        // meant to cover.
        ASSERT_TRUE(i.get(QStringLiteral("Parent")).typeName().contains(QLatin1String("AppointmentItem")));
        EXPECT_EQ(message(i).get(QStringLiteral("Fields"), {LabelField}).toLong(), 3);
    }
    EXPECT_EQ(occurrences, 4);
}

TEST_F(MapiTest, TaskRecurrencePatternCarriesTheFrequencyInByteFour)
{
    struct Case {
        const char* subject;
        int byte4; // -1: no pattern
        int sliding;
    };
    // Daily and Weekly carry X-QM-REGENERATE in the store and so expect the sliding flag; the
    // others do not. "Once" has no rule, and its field must be Empty instead of a blob with no
    // frequency.
    const Case cases[] = {
        {"Daily", 0x0A, 1}, {"Weekly", 0x0B, 1}, {"Monthly", 0x0C, 0}, {"Yearly", 0x0D, 0}, {"Once", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        const Variant v = messageOf(Tasks, QString::fromLatin1(c.subject)).get(QStringLiteral("Fields"), {TaskRecurrenceField});
        if (c.byte4 < 0) {
            EXPECT_TRUE(v.isEmpty());
            continue;
        }
        const QByteArray blob = v.toBytes();
        // An assertion that ends the test, since the reads of bytes 4, 5 and 18 below need a blob
        // of this length.
        ASSERT_GE(blob.size(), 22);
        EXPECT_EQ(uchar(blob[4]), c.byte4);
        EXPECT_EQ(uchar(blob[5]), 0x20);
        EXPECT_EQ(uchar(blob[18]), c.sliding);
    }
    // A weekly rule on Monday and Friday: the day mask after the fixed part, Sunday = bit 0.
    const QByteArray weekly = messageOf(Tasks, QStringLiteral("Weekly")).get(QStringLiteral("Fields"), {TaskRecurrenceField}).toBytes();
    // Monday is bit 1 and Friday bit 5, so the mask is 2 + 32 = 34.
    EXPECT_EQ(uchar(weekly[22]), (1 << 1) | (1 << 5));
    // A stored pattern wins over the rule.
    EXPECT_EQ(messageOf(Tasks, QStringLiteral("Stored")).get(QStringLiteral("Fields"), {TaskRecurrenceField}).toBytes(),
              QByteArray::fromHex("043004300A20"));
}

TEST_F(MapiTest, TransportHeadersAndMalformedKeys)
{
    const Variant mail = messageOf(Inbox, QStringLiteral("Timetable"));
    const QString headers = mail.get(QStringLiteral("Fields"), {TransportHeaders}).toString();
    // The mail lies on disk with LF line ends, yet the headers must come back with CRLF. The
    // breaks on both sides show that Subject is a whole line, and the missing "<html>" shows that
    // the text stops before the body.
    EXPECT_TRUE(headers.contains(QStringLiteral("\r\nSubject: Timetable\r\n"))) << headers.toStdString();
    EXPECT_TRUE(headers.startsWith(QStringLiteral("Return-Path: <ops@depot.example>")));
    EXPECT_FALSE(headers.contains(QStringLiteral("<html>")));
    // The same tag as text, and the Unicode variant of the tag.
    EXPECT_EQ(mail.get(QStringLiteral("Fields"), {QStringLiteral("0x007D001E")}).toString(), headers);
    EXPECT_EQ(mail.get(QStringLiteral("Fields"), {0x007D001F}).toString(), headers);
    // Items other than mail have none; an unknown tag is empty.
    EXPECT_TRUE(messageOf(Calendar, QStringLiteral("No label")).get(QStringLiteral("Fields"), {TransportHeaders}).isEmpty());
    EXPECT_TRUE(mail.get(QStringLiteral("Fields"), {0x1234001E}).isEmpty());
    // A key that cannot be parsed is an error, unlike the well-formed but unknown tag above, which
    // is merely Empty. The three are a GUID cut short, a plain name and an empty value.
    for (const Variant& bad : {Variant(QStringLiteral("{0220}0x8214")), Variant(QStringLiteral("Subject")), Variant()})
        EXPECT_EQ(errorOf([&] { mail.get(QStringLiteral("Fields"), {bad}); }), err::InvalidCall);
}

TEST_F(MapiTest, AttachmentsGiveFileNamesAndContentIdsInOrder)
{
    const Variant atts = messageOf(Inbox, QStringLiteral("Timetable")).get(QStringLiteral("Attachments"));
    // Both pictures have the same file name, so only the content ID tells them apart. An
    // attachment without one leaves nothing after the bar, and the forwarded message gets the name
    // message.eml although its part gives none.
    QStringList seen;
    for (const Variant& a : atts.toObject()->enumerate())
        seen << a.get(QStringLiteral("Filename")).toString() + QLatin1Char('|') +
                    a.get(QStringLiteral("Fields"), {AttachContentId}).toString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("image001.png|logo@depot"), QStringLiteral("image001.png|badge@depot"),
                                 QStringLiteral("rota.csv|"), QStringLiteral("message.eml|")}));
    EXPECT_EQ(atts.get(QStringLiteral("Count")).toLong(), 4);
    // Item counts from 1, so 3 is rota.csv.
    EXPECT_TRUE(atts.call(QStringLiteral("Item"), {3}).get(QStringLiteral("Fields"), {AttachContentId}).isEmpty());

    const QString out = QDir::tempPath() + QStringLiteral("/rota-copy.csv");
    atts.call(QStringLiteral("Item"), {3}).call(QStringLiteral("SaveAsFile"), {out});
    // No line break at the end: the one before the MIME boundary is not part of the content.
    EXPECT_EQ(test::readFile(out), QByteArray("Mon;Tue"));
    // An attached message is saved whole.
    atts.call(QStringLiteral("Item"), {4}).call(QStringLiteral("SaveAsFile"), {out});
    EXPECT_TRUE(test::readFile(out).contains("Subject: Forwarded"));
    EXPECT_TRUE(test::readFile(out).contains("Inner text"));
}

TEST_F(MapiTest, BodiesInEveryForm)
{
    // A plain body becomes RTF, one paragraph per line, with its special characters escaped.
    const QString rtf = messageOf(Calendar, QStringLiteral("No label")).get(QStringLiteral("RTFBody")).toString();
    EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1\\ansi")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\fcharset0 Calibri;")));
    // Braces are RTF group marks, so those in the text need a backslash, and a backslash in the
    // text is doubled.
    EXPECT_TRUE(rtf.contains(QStringLiteral("First \\{line\\}\\par\r\n"))) << rtf.toStdString();
    // Characters outside ASCII appear as their Windows-1252 byte in hex: ü is fc, ß is df and the
    // euro sign is 80.
    EXPECT_TRUE(rtf.contains(QStringLiteral("C:\\\\temp Gr\\'fc\\'dfe \\'80 5\\par\r\n"))) << rtf.toStdString();
    EXPECT_TRUE(rtf.endsWith(QStringLiteral("\\par\r\n}\r\n")));

    // An item that carries its own RTF gives that.
    EXPECT_EQ(messageOf(Calendar, QStringLiteral("Own RTF")).get(QStringLiteral("RTFBody")).toString(),
              QStringLiteral("{\\rtf1\\ansi own\\par}"));
    // Trimmed because line breaks around the MIME part are of no interest here.
    EXPECT_EQ(messageOf(Inbox, QStringLiteral("Rich")).get(QStringLiteral("RTFBody")).toString().trimmed(),
              QStringLiteral("{\\rtf1\\ansi carried\\par}"));

    const Variant html = messageOf(Inbox, QStringLiteral("Timetable"));
    // Outlook's body formats: 2 is HTML and 1, expected for the plain mail below, is plain text.
    EXPECT_EQ(html.get(QStringLiteral("BodyFormat")).toLong(), 2);
    EXPECT_TRUE(html.get(QStringLiteral("HTMLBody")).toString().contains(QStringLiteral("src=\"cid:logo@depot\"")));
    const Variant plain = messageOf(Inbox, QStringLiteral("Plain"));
    EXPECT_EQ(plain.get(QStringLiteral("BodyFormat")).toLong(), 1);
    EXPECT_TRUE(plain.get(QStringLiteral("HTMLBody")).toString().contains(QStringLiteral("Hello<br>")));
}

TEST(MapiRtf, PlainTextEscapes)
{
    EXPECT_EQ(mapi::rtfFromPlainText(QStringLiteral("a\tb\r\n\xe4\x20\x3a\x20\U0001F600")).section(QStringLiteral("\\fs22 "), 1),
              QStringLiteral("a\\tab b\\par\r\n\\'e4 : \\u-10179?\\u-8704?\\par\r\n}\r\n"));
    // The ampersand must be escaped before the angle brackets, or "&lt;" would turn into
    // "&amp;lt;". The last line gets no <br>.
    EXPECT_EQ(mapi::htmlFromPlainText(QStringLiteral("<a> & b\nc")).section(QStringLiteral("<body>"), 1),
              QStringLiteral("&lt;a&gt; &amp; b<br>\r\nc</body></html>"));
}

TEST_F(MapiTest, SafeWrappersAnswerAsTheWrappedItem)
{
    // One weekly task serves all six wrappers: the wrapper's kind does not limit which item it
    // accepts.
    const Variant item = store.item(Tasks, QStringLiteral("Weekly"));
    const char* progIds[] = {"RDOTovanel.SafeAppointmentItem", "RDOTovanel.SafeMailItem", "RDOTovanel.SafeContactItem",
                             "RDOTovanel.SafeDistList",        "RDOTovanel.SafeJournalItem", "RDOTovanel.SafeTaskItem"};
    for (const char* progId : progIds) {
        SCOPED_TRACE(progId);
        Variant w(CreateObject(QString::fromLatin1(progId)));
        EXPECT_TRUE(w.typeName().contains(QLatin1String("Safe")));
        EXPECT_EQ(w.typeName(), QString::fromLatin1(progId).section(QLatin1Char('.'), 1));
        // Until Item is set there is nothing to forward to, so even Subject fails.
        EXPECT_EQ(errorOf([&] { w.get(QStringLiteral("Subject")); }), err::ObjectNotSet);
        w.set(QStringLiteral("Item"), item);
        // is() checks for the same object, not an equal one; the same holds for Parent below.
        EXPECT_TRUE(w.get(QStringLiteral("Item")).is(item));
        EXPECT_EQ(w.get(QStringLiteral("Subject")).toString(), QStringLiteral("Weekly"));
        EXPECT_EQ(w.get(QStringLiteral("EntryID")).toString(), item.get(QStringLiteral("EntryID")).toString());
        EXPECT_TRUE(w.get(QStringLiteral("Parent")).is(item.get(QStringLiteral("Parent"))));
        // In Outlook's numbering recurrence type 1 is weekly, matching the task's rule.
        EXPECT_EQ(w.call(QStringLiteral("GetRecurrencePattern")).get(QStringLiteral("RecurrenceType")).toLong(), 1);
        // What the item lacks, the wrapper lacks.
        EXPECT_EQ(errorOf([&] { w.get(QStringLiteral("ReceivedTime")); }), err::NoSuchMember);
    }
    // One wrapper pointed at item after item; writes reach the item.
    Variant w(CreateObject(QStringLiteral("RDOTovanel.SafeMailItem")));
    const Variant mail = store.item(Inbox, QStringLiteral("Plain"));
    // The task is set first and then replaced. SenderName is a mail property, so an answer of
    // "Ana" shows that the wrapper follows the newer item.
    w.set(QStringLiteral("Item"), item);
    w.set(QStringLiteral("Item"), mail);
    EXPECT_EQ(w.get(QStringLiteral("SenderName")).toString(), QStringLiteral("Ana"));
    w.set(QStringLiteral("Subject"), QStringLiteral("Renamed"));
    EXPECT_EQ(mail.get(QStringLiteral("Subject")).toString(), QStringLiteral("Renamed"));
}

TEST_F(MapiTest, EmlImportLandsInDrafts)
{
    const QString eml = test::writeFile(QDir::tempPath() + QStringLiteral("/order.EML"),
                                        "From: Ana <ana@depot.example>\r\nTo: Sam <sam@depot.example>\r\n"
                                        "Subject: Imported order\r\nDate: Tue, 15 Dec 2026 09:00:00 +0000\r\n"
                                        "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                                        "Two pallets, please.\r\n");
    Variant safe(CreateObject(QStringLiteral("RDOTovanel.SafeMailItem")));
    const Variant drafts = store.folder(Drafts);
    // The same file is imported twice through one wrapper, each time into a new item, so the
    // second save must not overwrite the first.
    for (int round = 1; round <= 2; ++round) {
        const Variant item = drafts.get(QStringLiteral("Items")).call(QStringLiteral("Add"));
        safe.set(QStringLiteral("Item"), item);
        // 1024 is the format number accepted for EML; 3 is refused further down.
        safe.call(QStringLiteral("Import"), {eml, 1024});
        // Member names are matched without regard to case, so SAVE reaches Save.
        safe.call(QStringLiteral("SAVE"));
        EXPECT_EQ(item.get(QStringLiteral("Subject")).toString(), QStringLiteral("Imported order"));
    }
    // Each import is its own file in the Drafts folder, and a fresh look at the store finds both.
    const QStringList files = QDir(store.root() + QStringLiteral("/Drafts/cur")).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    // A second store object over the same directory has to read the files again, which shows that
    // the imports reached the disk.
    outlook::Store reread(store.root());
    const auto draftsFolder = reread.defaultFolder(outlook::defaultFolder::Drafts);
    ASSERT_TRUE(draftsFolder);
    int found = 0;
    // The condition adds 1 for an item when subject and body both match, and 0 otherwise.
    for (const auto& i : draftsFolder->items())
        found += i->get(QStringLiteral("Subject")).toString() == QLatin1String("Imported order") &&
                 i->get(QStringLiteral("Body")).toString().contains(QLatin1String("Two pallets"));
    EXPECT_EQ(found, 2);

    // Refused: another format, a missing file, a wrapper without an item.
    const Variant item = drafts.get(QStringLiteral("Items")).call(QStringLiteral("Add"));
    safe.set(QStringLiteral("Item"), item);
    // Each refusal has one thing wrong: here the file exists and only the format is bad, next the
    // format is right and the file is missing.
    EXPECT_EQ(errorOf([&] { safe.call(QStringLiteral("Import"), {eml, 3}); }), err::InvalidCall);
    EXPECT_EQ(errorOf([&] { safe.call(QStringLiteral("Import"), {eml + QStringLiteral(".gone"), 1024}); }),
              err::FileNotFound);
    Variant empty(CreateObject(QStringLiteral("RDOTovanel.SafeMailItem")));
    EXPECT_EQ(errorOf([&] { empty.call(QStringLiteral("Import"), {eml, 1024}); }), err::ObjectNotSet);
    // Still two files: the refused imports wrote nothing, and the item added for them was never
    // saved.
    EXPECT_EQ(QDir(store.root() + QStringLiteral("/Drafts/cur")).entryList(QDir::Files).size(), 2);
}

TEST_F(MapiTest, CleanupLetsGoOfTheProfile)
{
    // Taken before Cleanup, so the failure below comes from the lost profile and not from a bad
    // ID.
    const Variant id = store.item(Calendar, QStringLiteral("No label")).get(QStringLiteral("EntryID"));
    Variant utils(CreateObject(QStringLiteral("RDOTovanel.MAPIUtils")));
    // Called on a separate object, yet it disconnects the session made in SetUp, so the connection
    // is state they share.
    utils.call(QStringLiteral("Cleanup"));
    EXPECT_EQ(errorOf([&] { session.call(QStringLiteral("GetMessageFromID"), {id}); }), mapi::mapiErr::NotInitialized);
}

TEST_F(MapiTest, AbsentLibraryCannotBeCreated)
{
    const char* progIds[] = {"RDOTovanel.RDOSession",     "RDOTovanel.MAPIUtils",        "RDOTovanel.SafeMailItem",
                             "RDOTovanel.SafeTaskItem",   "RDOTovanel.SafeAppointmentItem", "RDOTovanel.SafeContactItem",
                             "RDOTovanel.SafeDistList",   "RDOTovanel.SafeJournalItem"};
    {
        // The library can be switched off by setting or by environment variable. The block removes
        // the setting before the variable is tried, so each is tested alone.
        test::MapiSetting off(QStringLiteral("Present"), QStringLiteral("false"));
        for (const char* p : progIds)
            EXPECT_EQ(errorOf([&] { CreateObject(QString::fromLatin1(p)); }), err::CannotCreateObject) << p;
    }
    qputenv("QUILLMAR_MAPI", "absent");
    EXPECT_EQ(errorOf([&] { CreateObject(QStringLiteral("RDOTovanel.RDOSession")); }), err::CannotCreateObject);
    // The variable applies to the whole process and must be cleared again. The checks above are
    // EXPECT, which carries on after a failure, so a mismatch there does not skip this line.
    qunsetenv("QUILLMAR_MAPI");
    // With both switches gone every ProgID works again, so absence is decided at each creation and
    // not remembered.
    for (const char* p : progIds)
        EXPECT_EQ(errorOf([&] { CreateObject(QString::fromLatin1(p)); }), 0) << p;
}

} // namespace
