// Files as users have them: several items in one file, other character sets.
#include "Fixture.h"

#include "platform/outlook/Collections.h"
#include "platform/outlook/ItemFile.h"

#include <QFile>

using namespace qm::outlook;
using namespace qm::outlook::test;
using qm::automation::Variant;

namespace {

// The blocks are kept apart as exact bytes, so that a test can join them into one file and later
// search for each unchanged piece after a save or delete.
const QByteArray kLunch = "BEGIN:VEVENT\r\nUID:lunch\r\nDTSTAMP:20240301T080000Z\r\nDTSTART:20240305T120000\r\n"
                          "DTEND:20240305T130000\r\nSUMMARY:Lunch\r\nX-OTHER-TOOL;Z=1:kept as written\r\nEND:VEVENT\r\n";
// Three weekly occurrences: 4, 11 and 18 March at 18:00.
const QByteArray kYoga = "BEGIN:VEVENT\r\nUID:yoga\r\nDTSTAMP:20240301T080000Z\r\nDTSTART:20240304T180000\r\n"
                         "DTEND:20240304T190000\r\nSUMMARY:Yoga\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nEND:VEVENT\r\n";
// Same UID as the series. RECURRENCE-ID names the occurrence of 11 March that this block replaces,
// and DTSTART moves it to the 12th.
const QByteArray kYogaMoved = "BEGIN:VEVENT\r\nUID:yoga\r\nDTSTAMP:20240301T080000Z\r\nRECURRENCE-ID:20240311T180000\r\n"
                              "DTSTART:20240312T180000\r\nDTEND:20240312T190000\r\nSUMMARY:Yoga (Tuesday)\r\nEND:VEVENT\r\n";
const QByteArray kTodo = "BEGIN:VTODO\r\nUID:todo\r\nDTSTAMP:20240301T080000Z\r\nSUMMARY:Tickets\r\nEND:VTODO\r\n";
// No event here refers to this zone by TZID, so a rewrite that kept only the zones in use would
// lose it.
const QByteArray kZone = "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                         "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                         "END:STANDARD\r\nEND:VTIMEZONE\r\n";
const QByteArray kHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//export//EN\r\n";

class FilesTest : public StoreFixture {};

// An exported calendar holds many items: each is listed with its own EntryID, and a save or
// delete of one rewrites the file with every other item's bytes as they were.
TEST_F(FilesTest, EveryItemOfACalendarFileWithItsOwnIdAndWriteBack)
{
    // The moved occurrence stands after the task, so the series lies in two separate pieces, and
    // deleting it has to cut out both.
    const QByteArray file = kHead + kZone + kLunch + kYoga + kTodo + kYogaMoved + "END:VCALENDAR\r\n";
    const QString path = write("Calendar/export.ics", file);
    {
        // The app goes out of scope with this block, so the second Store below starts afresh from
        // what is on disk.
        auto app = startApp(false);
        Store& store = app->store();
        auto lunch = item(store, "Calendar", "Lunch");
        auto yoga = item(store, "Calendar", "Yoga");
        auto todo = item(store, "Calendar", "Tickets");
        ASSERT_TRUE(lunch && yoga && todo);
        EXPECT_EQ(todo->typeName(), "TaskItem");
        // export.ics has only four item blocks, so the seven include calendar items from the base
        // fixture; changing those changes this number.
        EXPECT_EQ(store.folderByPath("Calendar")->items().size(), 7);
        // A set drops duplicates, so a size of three means three different ids from one file.
        QSet<QString> ids{lunch->entryId(), yoga->entryId(), todo->entryId()};
        EXPECT_EQ(ids.size(), 3);
        for (const auto& i : {lunch, yoga, todo}) {
            EXPECT_EQ(i->entryId().size(), 48);
            // The lookup must give back the very item that the folder lists, not another one read
            // from the same place.
            EXPECT_EQ(store.itemFromId(i->entryId()), i);
        }
        // The series keeps its moved occurrence although another item lies between them.
        const Variant items = Variant(store.folderByPath("Calendar")->itemsCollection());
        items.set(QStringLiteral("IncludeRecurrences"), true);
        QStringList yogas;
        // The prefix is needed because the moved occurrence has its own subject, "Yoga (Tuesday)".
        for (const Variant& v : items.toObject()->enumerate())
            if (v.get(QStringLiteral("Subject")).toString().startsWith(QLatin1String("Yoga")))
                yogas << v.get(QStringLiteral("Start")).toDate().toString(Qt::ISODate);
        // The rule gives 4, 11 and 18 March; the 11th must be missing and the 12th stand in its
        // place.
        EXPECT_EQ(yogas, QStringList({"2024-03-04T18:00:00", "2024-03-12T18:00:00", "2024-03-18T18:00:00"}));

        lunch->set(QStringLiteral("Subject"), QStringLiteral("Long lunch"));
        lunch->call(QStringLiteral("Save"));
        const QByteArray saved = qm::test::readFile(path);
        EXPECT_TRUE(saved.startsWith(kHead + kZone));
        // Together with the check of the start, this leaves the lunch block as the only part that
        // may differ.
        EXPECT_TRUE(saved.contains(kYoga + kTodo + kYogaMoved + "END:VCALENDAR\r\n"));
        EXPECT_TRUE(saved.contains("SUMMARY:Long lunch"));
        EXPECT_FALSE(saved.contains("SUMMARY:Lunch\r\n"));
        // Lunch, the series and its moved occurrence. A save that appended the new lunch beside
        // the old one would make four.
        EXPECT_EQ(saved.count("BEGIN:VEVENT"), 3);

        // Deleting the series: it leaves as a file of its own, the rest stays byte for byte.
        const QString yogaId = yoga->entryId();
        // The id was read before this call because the item leaves the Calendar folder here, and
        // the old id is looked up again at the end of the block.
        yoga->call(QStringLiteral("Delete"));
        const QByteArray after = qm::test::readFile(path);
        EXPECT_FALSE(after.contains("UID:yoga"));
        EXPECT_TRUE(after.contains("PRODID:-//export//EN\r\n" + kZone));
        EXPECT_TRUE(after.endsWith(kTodo + "END:VCALENDAR\r\n"));
        auto binned = item(store, "Deleted Items", "Yoga");
        ASSERT_TRUE(binned);
        // The new file's name joins the base name of the source file and the item's UID: export
        // and yoga.
        EXPECT_TRUE(binned->filePath().endsWith(QLatin1String("export-yoga.ics")));
        EXPECT_TRUE(binned->incidence()->recurs());
        // The one instance is the moved occurrence, which has to travel with its series.
        EXPECT_EQ(binned->calendar()->instances(binned->incidence()).size(), 1);
        // The old id may name nothing or an item in another folder; it must only no longer lead
        // into Calendar.
        EXPECT_FALSE(store.itemFromId(yogaId) && store.itemFromId(yogaId)->folder() == store.folderByPath("Calendar"));
    }
    // Another run finds the same items under the same EntryIDs.
    Store again(root);
    auto todo = item(again, "Calendar", "Tickets");
    ASSERT_TRUE(todo);
    // The key is made of file name and UID, not of position: the task was the third block and is
    // now the second, yet its key stays the same.
    EXPECT_EQ(todo->fileKey(), "export.ics#todo");
    EXPECT_TRUE(item(again, "Calendar", "Long lunch"));
}

TEST_F(FilesTest, EveryCardOfAnAddressBookFile)
{
    const QByteArray c1 = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nFN:Carla Rossi\r\nN:Rossi;Carla;;;\r\nEND:VCARD\r\n";
    // Differs from its neighbours in three ways: bare LF line ends, version 2.1 with an INTERNET
    // parameter that has no TYPE=, and no UID.
    const QByteArray c2 = "BEGIN:VCARD\nVERSION:2.1\nN:Meier;Hans\nFN:Hans Meier\nEMAIL;INTERNET:hans@example.org\nEND:VCARD\n";
    // Its only member is the first card of the same file.
    const QByteArray c3 = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:g1\r\nKIND:group\r\nFN:Choir\r\nMEMBER:urn:uuid:u1\r\nEND:VCARD\r\n";
    const QString path = write("Contacts/phone.vcf", c1 + c2 + c3);
    auto app = startApp(false);
    Store& store = app->store();
    auto hans = item(store, "Contacts", "Hans Meier");
    auto choir = item(store, "Contacts", "Choir");
    ASSERT_TRUE(item(store, "Contacts", "Carla Rossi") && hans && choir);
    EXPECT_EQ(choir->typeName(), "DistListItem");
    EXPECT_EQ(choir->get(QStringLiteral("MemberCount")).toLong(), 1);
    // Places count from 0, so the second card is #1.
    EXPECT_EQ(hans->fileKey(), "phone.vcf#1"); // no UID: its place in the file
    EXPECT_EQ(hans->get(QStringLiteral("Email1Address")).toString(), "hans@example.org");
    EXPECT_NE(hans->entryId(), choir->entryId());
    hans->set(QStringLiteral("FullName"), QStringLiteral("Hans P. Meier"));
    hans->call(QStringLiteral("Save"));
    const QByteArray saved = qm::test::readFile(path);
    // The cards before and after the edited one must keep their bytes, although the file mixes
    // line ends.
    EXPECT_TRUE(saved.startsWith(c1));
    EXPECT_TRUE(saved.endsWith(c3));
    EXPECT_TRUE(saved.contains("FN:Hans P. Meier"));
    Store again(root);
    EXPECT_TRUE(item(again, "Contacts", "Hans P. Meier"));
    // phone.vcf still has three cards and the rest come from the fixture; a save that added the
    // changed card instead of replacing it would make seven.
    EXPECT_EQ(again.folderByPath("Contacts")->items().size(), 6);
}

// Phones and older programs write Latin-1 or Windows-1252: CHARSET is honoured, else such text
// reads as Windows-1252; nothing is refused for it.
TEST_F(FilesTest, CharsetParameterElseWindows1252)
{
    // Each member is one whose text shows the decoding. Byte 80 is the euro sign in Windows-1252
    // but a control character in Latin-1, so it tells the two apart. In the last case A3 and BC
    // are Ł and ź in Latin-2, where Windows-1252 would give £ and ¼. Some literals are split
    // because a hex escape takes in every hex digit that follows, such as the e of Grüße.
    struct Case {
        const char* file;
        QByteArray text;
        const char* member;
        QString expected;
    } cases[] = {
        {"Contacts/latin1.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xfcller;J\xf6rg\r\nFN;CHARSET=ISO-8859-1:J\xf6rg M\xfcller\r\nEND:VCARD\r\n",
         "LastName", QStringLiteral("M\u00fcller")},
        {"Contacts/qp.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Ren=E9e Qp\r\nEND:VCARD\r\n",
         "FullName", QStringLiteral("Ren\u00e9e Qp")},
        {"Contacts/qp1252.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:Z=E9ta Qp\r\nNOTE;ENCODING=QUOTED-PRINTABLE:=80 5\r\nEND:VCARD\r\n",
         "Body", QStringLiteral("\u20ac 5")},
        {"Contacts/cp1252.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Caf\xe9 Owner\r\nNOTE:Price \x80 3\r\nEND:VCARD\r\n", "Body",
         QStringLiteral("Price \u20ac 3")},
        {"Calendar/cp1252.ics", kHead + "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20240301T100000\r\nSUMMARY:Gr\xfc\xdf" "e \x80\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "Subject", QStringLiteral("Gr\u00fc\u00dfe \u20ac")},
        {"Calendar/latin2.ics", kHead + "BEGIN:VEVENT\r\nUID:d\r\nDTSTART:20240301T100000\r\nSUMMARY;CHARSET=ISO-8859-2:\xa3\xf3" "d\xbc\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "Subject", QStringLiteral("\u0141\u00f3d\u017a")},
    };
    // All files are written before the one Store is built, so differently encoded files are read
    // side by side.
    for (const auto& c : cases)
        write(QString::fromLatin1(c.file), c.text);
    Store store(root);
    for (const auto& c : cases) {
        ItemPtr found;
        const QString folder = QString::fromLatin1(c.file).section(QLatin1Char('/'), 0, 0);
        // Items are found by path and not by name, since the names are themselves the decoded text
        // under test.
        for (const auto& i : store.folderByPath(folder)->items())
            if (i->filePath().endsWith(QString::fromLatin1(c.file)))
                found = i;
        ASSERT_TRUE(found) << c.file;
        EXPECT_EQ(found->get(QString::fromLatin1(c.member)).toString(), c.expected) << c.file;
    }
}

// The first byte of a sequence tells how many must follow. C3 needs one more and E2 needs two, so
// "caf" with C3 alone and "euro" with E2 82 end too early. In the last string E9 also needs two,
// but a space comes next.
TEST(Utf8Check, ASequenceCutOffByTheEndIsInvalid)
{
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("caf\xc3\xa9"));
    EXPECT_FALSE(isValidUtf8("caf\xc3"));
    EXPECT_FALSE(isValidUtf8("euro \xe2\x82"));
    EXPECT_FALSE(isValidUtf8("caf\xe9 au lait"));
}

} // namespace
