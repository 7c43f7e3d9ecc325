/*
 * Opens a store of sample files through the fixture and checks what its items answer when read by
 * member name, as an automation client would read them. Two tables drive the broad checks, one of
 * expected values and one of expected error numbers; the other tests follow objects reached from
 * an item, such as recipients, attachments, properties and links. Items are found by folder path
 * and subject, so those strings must match the fixture's files. Tests that need a further file
 * write it first and then open a new Store, so that the file is there when the store loads.
 */
#include "Fixture.h"

#include "platform/automation/Variant.h"

#include <QFile>

using namespace qm::outlook;
using namespace qm::outlook::test;
using qm::automation::Variant;
using qm::automation::VarKind;
using qm::automation::noDate;

namespace {

// One row of the value table. The subject is the key by which the item is looked up, and the kind
// of expected decides how the answer is compared.
struct Case {
    const char* folder;
    const char* subject;
    const char* member;
    Variant expected;
};

// Adds nothing to the fixture; it gives these tests their own suite name while root, dir and write
// come from StoreFixture.
class ItemsTest : public StoreFixture {};

TEST_F(ItemsTest, MembersAnswerAsMapped)
{
    Store store(root);
    // Some rows depend on each other: Dentist runs from 14:00 to 15:30, hence a Duration of 90,
    // and the all-day Holiday ends at the start of the next day, hence 1440. Times that are fixed
    // in UTC are converted with toLocalTime, so the rows hold in whatever time zone the test runs.
    const Case cases[] = {
        {"Calendar", "Dentist", "Class", 26},
        {"Calendar", "Dentist", "Start", at(2024, 3, 5, 14, 0)},
        {"Calendar", "Dentist", "End", at(2024, 3, 5, 15, 30)},
        {"Calendar", "Dentist", "Duration", 90},
        {"Calendar", "Dentist", "Location", "Main Street 5"},
        {"Calendar", "Dentist", "Body", "Bring the card\r\nand the form"},
        {"Calendar", "Dentist", "Categories", "Health, Personal"},
        {"Calendar", "Dentist", "Sensitivity", 3},
        {"Calendar", "Dentist", "Importance", 2},
        {"Calendar", "Dentist", "BusyStatus", 0},
        {"Calendar", "Dentist", "ReminderSet", true},
        {"Calendar", "Dentist", "ReminderMinutesBeforeStart", 20},
        {"Calendar", "Dentist", "AllDayEvent", false},
        {"Calendar", "Dentist", "IsRecurring", false},
        {"Calendar", "Dentist", "RecurrenceState", 0},
        {"Calendar", "Dentist", "MeetingStatus", 0},
        {"Calendar", "Dentist", "ReplyTime", noDate()},
        {"Calendar", "Dentist", "Saved", true},
        {"Calendar", "Holiday", "AllDayEvent", true},
        {"Calendar", "Holiday", "Start", at(2024, 3, 8)},
        {"Calendar", "Holiday", "End", at(2024, 3, 9)},
        {"Calendar", "Holiday", "Duration", 1440},
        {"Calendar", "Holiday", "BusyStatus", 2},
        {"Calendar", "Review", "Organizer", "Olga Organiser"},
        {"Calendar", "Review", "RequiredAttendees", "Anna; Dora"},
        {"Calendar", "Review", "OptionalAttendees", "Bob"},
        {"Calendar", "Review", "Resources", "Room 1"},
        {"Calendar", "Review", "MeetingStatus", 1},
        {"Calendar", "Review", "ResponseRequested", true},
        {"Calendar", "Standup", "IsRecurring", true},
        {"Calendar", "Standup", "RecurrenceState", 1},
        {"Tasks", "Report", "Class", 48},
        {"Tasks", "Report", "DueDate", at(2024, 3, 10)},
        {"Tasks", "Report", "StartDate", at(2024, 3, 1)},
        {"Tasks", "Report", "DateCompleted", noDate()},
        {"Tasks", "Report", "PercentComplete", 50},
        {"Tasks", "Report", "Status", 1},
        {"Tasks", "Report", "TotalWork", 120},
        {"Tasks", "Report", "ActualWork", 60},
        {"Tasks", "Report", "Ownership", 2},
        {"Tasks", "Report", "TeamTask", false},
        {"Tasks", "Report", "ReminderSet", false},
        {"Tasks", "Report", "ReminderTime", noDate()},
        {"Tasks", "Someday", "DueDate", noDate()},
        {"Tasks", "Someday", "StartDate", noDate()},
        {"Tasks", "Someday", "Status", 0},
        {"Tasks", "Water plants", "IsRecurring", true},
        {"Tasks", "Delegated", "Status", 3},
        {"Tasks", "Delegated", "DelegationState", 2},
        {"Tasks", "Delegated", "Ownership", 1},
        {"Tasks", "Delegated", "ResponseState", 1},
        {"Tasks", "Delegated", "TeamTask", true},
        {"Tasks", "Delegated", "Sensitivity", 1},
        {"Tasks", "Delegated", "Importance", 0},
        {"Tasks", "Delegated", "ReminderSet", true},
        {"Tasks", "Delegated", "ReminderTime", QDateTime(QDate(2024, 4, 30), QTime(7, 0), Qt::UTC).toLocalTime()},
        {"Tasks", "Delegated", "Owner", "Olga"},
        {"Inbox/Projects", "Header only", "Class", 47},
        {"Inbox/Projects", "Header only", "RemoteStatus", 3},
        {"Inbox/Projects", "Header only", "Importance", 0},
        {"Inbox/Projects", "Header only", "Sensitivity", 3},
        {"Inbox/Projects", "Header only", "Body", ""},
        {"Journal", "C:\\docs\\call notes.txt", "Class", 42},
        {"Journal", "C:\\docs\\call notes.txt", "Type", "Phone Call"},
        {"Journal", "C:\\docs\\call notes.txt", "Start", at(2024, 3, 5, 9, 0)},
        {"Journal", "C:\\docs\\call notes.txt", "End", at(2024, 3, 5, 9, 30)},
        {"Journal", "C:\\docs\\call notes.txt", "Duration", 30},
        {"Notes", "Buy milk", "Class", 44},
        {"Notes", "Buy milk", "Color", 1},
        {"Notes", "Buy milk", "Body", "Buy milk\r\nand bread"},
        {"Contacts", "Anna Berg", "Class", 40},
        {"Contacts", "Anna Berg", "FullName", "Anna Berg"},
        {"Contacts", "Anna Berg", "FirstName", "Anna"},
        {"Contacts", "Anna Berg", "LastName", "Berg"},
        {"Contacts", "Anna Berg", "Title", "Dr."},
        {"Contacts", "Anna Berg", "Profession", "Engineer"},
        {"Contacts", "Anna Berg", "Email1Address", "anna@example.org"},
        {"Contacts", "Anna Berg", "Birthday", at(1980, 7, 14)},
        {"Contacts", "Anna Berg", "MailingAddress", "Lindenweg 4\r\n10115 Berlin\r\nGermany"},
        {"Contacts", "Anna Berg", "MailingAddressCountry", "Germany"},
        {"Contacts", "Anna Berg", "HomeTelephoneNumber", "+49 30 111"},
        {"Contacts", "Anna Berg", "BusinessTelephoneNumber", "+49 30 222"},
        {"Contacts", "Anna Berg", "MobileTelephoneNumber", "+49 170 333"},
        {"Contacts", "Anna Berg", "WebPage", "https://anna.example.org"},
        {"Contacts", "Anna Berg", "Categories", "Friends"},
        {"Contacts", "Bob Stone", "Birthday", noDate()},
        {"Contacts", "Team", "Class", 69},
        {"Contacts", "Team", "DLName", "Team"},
        {"Contacts", "Team", "MemberCount", 2},
        {"Inbox", "Invoice", "Class", 43},
        {"Inbox", "Invoice", "SenderName", "Carl Clerk"},
        {"Inbox", "Invoice", "SenderEmailAddress", "carl@example.org"},
        {"Inbox", "Invoice", "To", "Me; Other"},
        {"Inbox", "Invoice", "CC", "cc@example.net"},
        {"Inbox", "Invoice", "ReceivedTime", QDateTime(QDate(2024, 3, 5), QTime(13, 7), Qt::UTC).toLocalTime()},
        {"Inbox", "Invoice", "SentOn", QDateTime(QDate(2024, 3, 5), QTime(13, 0), Qt::UTC).toLocalTime()},
        {"Inbox", "Invoice", "Importance", 2},
        {"Inbox", "Invoice", "Sensitivity", 2},
        {"Inbox", "Invoice", "Categories", "Work"},
        {"Inbox", "Invoice", "Submitted", true},
        {"Inbox", "Invoice", "BodyFormat", 1},
        {"Inbox", "Invoice", "Body", "Please pay.\r\nThanks"},
        {"Inbox", "Invoice", "RemoteStatus", 0},
        {"Inbox", "Newsletter", "BodyFormat", 2},
        {"Inbox", "Undeliverable: Hello", "Class", 46},
        {"Drafts", "Unfinished", "Submitted", false},
        {"Drafts", "Unfinished", "SentOn", noDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " / " + c.subject + " / " + c.member);
        auto it = item(store, QString::fromUtf8(c.folder), QString::fromUtf8(c.subject));
        // ASSERT and FAIL leave the whole test, so a missing item or a raised error also ends the
        // rows after it. A wrong value only marks its row as failed and the loop goes on.
        ASSERT_TRUE(it);
        Variant v;
        try {
            v = it->get(QString::fromLatin1(c.member));
        } catch (const qm::automation::AutomationError& e) {
            FAIL() << "raised " << e.number() << " " << e.what();
        }
        // For dates the kind is checked first, so that a text that merely looks like the right
        // date does not pass.
        if (c.expected.kind() == VarKind::Date) {
            ASSERT_EQ(v.kind(), VarKind::Date);
            // Only the expected side is converted to local time, so the member itself must answer
            // in local time: a UTC answer would print with a trailing Z and differ. The ISO form
            // compares down to whole seconds.
            EXPECT_EQ(v.toDate().toString(Qt::ISODate).toStdString(), c.expected.toDate().toLocalTime().toString(Qt::ISODate).toStdString());
        } else {
            // Other kinds are compared as text, which lets the table hold plain numbers, booleans
            // and strings; a number and its written form count as equal here.
            EXPECT_EQ(v.toString().toStdString(), c.expected.toString().toStdString());
        }
    }
}

// The type name follows the item and not its folder: Contacts holds both a ContactItem and a
// DistListItem, and Inbox both a MailItem and a ReportItem.
TEST_F(ItemsTest, TypeNamesAndMembersThatMustFail)
{
    Store store(root);
    EXPECT_EQ(item(store, "Calendar", "Dentist")->typeName(), "AppointmentItem");
    EXPECT_EQ(item(store, "Tasks", "Report")->typeName(), "TaskItem");
    EXPECT_EQ(item(store, "Notes", "Buy milk")->typeName(), "NoteItem");
    EXPECT_EQ(item(store, "Journal", "C:\\docs\\call notes.txt")->typeName(), "JournalItem");
    EXPECT_EQ(item(store, "Contacts", "Anna Berg")->typeName(), "ContactItem");
    EXPECT_EQ(item(store, "Contacts", "Team")->typeName(), "DistListItem");
    EXPECT_EQ(item(store, "Inbox", "Invoice")->typeName(), "MailItem");
    EXPECT_EQ(item(store, "Inbox", "Undeliverable: Hello")->typeName(), "ReportItem");
    EXPECT_EQ(item(store, "Inbox/Projects", "Header only")->typeName(), "RemoteItem");

    // One row of the error table: reading the member must raise exactly this number, so a
    // different error fails as much as a value does.
    struct Fail {
        const char* folder;
        const char* subject;
        const char* member;
        long error;
    };
    // 438 is the Visual Basic error for a member the object does not have, and 5 the one for an
    // invalid argument. GetMember exists on a list, so reading it without an index gives 5, while
    // FullName on the same list gives 438.
    const Fail fails[] = {
        {"Inbox", "Undeliverable: Hello", "Submitted", 438},
        {"Inbox", "Undeliverable: Hello", "BodyFormat", 438},
        {"Inbox/Projects", "Header only", "Submitted", 438},
        {"Drafts", "Unfinished", "ReceivedTime", 438},
        {"Notes", "Buy milk", "Importance", 438},
        {"Notes", "Buy milk", "Sensitivity", 438},
        {"Notes", "Buy milk", "Recipients", 438},
        {"Inbox", "Invoice", "Location", 438},
        {"Contacts", "Team", "FullName", 438},
        {"Tasks", "Report", "Start", 438},
        {"Calendar", "Dentist", "NoSuchThing", 438},
        {"Contacts", "Team", "GetMember", 5}, // member 0 does not exist
    };
    for (const Fail& f : fails) {
        SCOPED_TRACE(std::string(f.subject) + " / " + f.member);
        auto it = item(store, f.folder, f.subject);
        ASSERT_TRUE(it);
        EXPECT_EQ(errorOf([&] { it->get(QString::fromLatin1(f.member)); }), f.error);
    }
}

TEST_F(ItemsTest, NeverReceivedMailIsNotADate)
{
    Store store(root);
    // The item is a mail in Sent Items. An unfinished draft raises 438 for the same member, as the
    // error table shows, so the two cases must be kept apart.
    const Variant v = item(store, "Sent Items", "Re: Invoice")->get(QStringLiteral("ReceivedTime"));
    // A kind of its own, so a caller that tests isDate gets false and no error, and can tell this
    // answer from a real time.
    EXPECT_EQ(v.kind(), VarKind::NotADate);
    EXPECT_FALSE(v.isDate());
}

TEST_F(ItemsTest, RecipientsAttendeesAndMembers)
{
    Store store(root);
    auto meeting = item(store, "Calendar", "Review");
    const Variant recips = meeting->get(QStringLiteral("Recipients"));
    ASSERT_EQ(recips.get(QStringLiteral("Count")).toLong(), 5);
    // Each recipient becomes "Name:Type:MeetingResponseStatus", so that one comparison checks the
    // order as well as the three values.
    QStringList seen;
    for (const Variant& r : recips.toObject()->enumerate())
        seen << QStringLiteral("%1:%2:%3").arg(r.get(QStringLiteral("Name")).toString())
                    .arg(r.get(QStringLiteral("Type")).toLong())
                    .arg(r.get(QStringLiteral("MeetingResponseStatus")).toLong());
    // Type 0 is the organizer, 1 a required attendee, 2 an optional one and 3 a resource, in line
    // with the Review rows of the value table. Dora comes last although she is required like Anna,
    // so the collection is not grouped by type.
    EXPECT_EQ(seen, QStringList({"Olga Organiser:0:1", "Anna:1:3", "Bob:2:2", "Room 1:3:5", "Dora:1:4"}));

    auto mail = item(store, "Inbox", "Invoice");
    const Variant mr = mail->get(QStringLiteral("Recipients"));
    // The two names in To and the one in CC make three. They stand in that order, so the third has
    // type 2, the copy recipient.
    ASSERT_EQ(mr.get(QStringLiteral("Count")).toLong(), 3);
    EXPECT_EQ(mr.call(QStringLiteral("Item"), {1}).get(QStringLiteral("Name")).toString(), "Me");
    EXPECT_EQ(mr.call(QStringLiteral("Item"), {3}).get(QStringLiteral("Type")).toLong(), 2);

    // A list member that is a store contact reaches it through the last 48 characters of its EntryID;
    // a one-off address does not.
    auto team = item(store, "Contacts", "Team");
    auto anna = item(store, "Contacts", "Anna Berg");
    const Variant m1 = team->call(QStringLiteral("GetMember"), {1});
    const Variant m2 = team->call(QStringLiteral("GetMember"), {2});
    EXPECT_EQ(m1.get(QStringLiteral("Name")).toString(), "Anna Berg");
    EXPECT_EQ(m1.get(QStringLiteral("Address")).toString(), "anna@example.org");
    EXPECT_EQ(m1.get(QStringLiteral("EntryID")).toString().right(48), anna->entryId());
    // This compares the object itself and not its members: within one store, looking up by EntryID
    // and finding by subject must lead to the same item.
    EXPECT_EQ(store.itemFromId(m1.get(QStringLiteral("EntryID")).toString().right(48)), anna);
    EXPECT_EQ(m2.get(QStringLiteral("Name")).toString(), "Guest Person");
    EXPECT_EQ(m2.get(QStringLiteral("Address")).toString(), "guest@example.org");
    // The lookup must answer a null pointer for an identifier it does not know, and not raise,
    // because here the 48 characters come from an address with no contact behind it.
    EXPECT_EQ(store.itemFromId(m2.get(QStringLiteral("EntryID")).toString().right(48)), nullptr);
}

TEST_F(ItemsTest, AttachmentsEmbeddedLinkedPictureAndContentId)
{
    Store store(root);
    auto mail = item(store, "Inbox", "Invoice");
    const Variant atts = mail->get(QStringLiteral("Attachments"));
    ASSERT_EQ(atts.get(QStringLiteral("Count")).toLong(), 2);
    const Variant a2 = atts.call(QStringLiteral("Item"), {2});
    EXPECT_EQ(a2.get(QStringLiteral("Filename")).toString(), "invoice.pdf");
    // An embedded attachment has no path of its own; only a linked one, such as plan.pdf below,
    // reports where its file lies.
    EXPECT_EQ(a2.get(QStringLiteral("PathName")).toString(), "");
    // SaveAsFile replaces an existing file.
    const QString out = dir.path() + QStringLiteral("/out.pdf");
    // The old text has 26 characters and the attachment 7, so a save that did not cut the file off
    // first would leave a tail and fail the comparison.
    qm::test::writeFile(out, "old content that is longer");
    a2.call(QStringLiteral("SaveAsFile"), {out});
    EXPECT_EQ(qm::test::readFile(out), QByteArray("%PDF-2."));

    // A name with folders in it comes back as its last part.
    write("Inbox/cur/1709990000.6.host:2,S", "From: x@example.org\r\nSubject: Sneaky\r\nMIME-Version: 1.0\r\n"
          "Content-Type: multipart/mixed; boundary=\"s\"\r\n\r\n--s\r\nContent-Type: text/plain\r\n\r\nhi\r\n"
          "--s\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"..\\\\..\\\\evil.bat\"\r\n\r\nx\r\n--s--\r\n");
    {
        // A second store, opened after the mail was written, so the result does not depend on
        // whether the first one notices new files.
        Store again(root);
        const auto sneaky = item(again, "Inbox", "Sneaky")->attachmentData(false);
        ASSERT_EQ(sneaky.size(), 1);
        // The backslashes are escaped twice, once for C++ and once for the quoted header value:
        // the file holds two at each place, which the mail parser reads as one, so the name
        // arrives as ..\..\evil.bat before it is cut.
        EXPECT_EQ(sneaky[0].fileName, "evil.bat");
    }

    auto news = item(store, "Inbox", "Newsletter");
    const auto data = news->attachmentData();
    ASSERT_EQ(data.size(), 1);
    EXPECT_EQ(data[0].fileName, "logo.png");
    // The identifier comes without the angle brackets of a Content-ID header, so it can be matched
    // directly with the cid: reference that the HTML body must keep.
    EXPECT_EQ(data[0].contentId, "logo@x");
    EXPECT_TRUE(news->get(QStringLiteral("HTMLBody")).toString().contains("cid:logo@x"));

    auto appt = item(store, "Calendar", "Dentist");
    const Variant aa = appt->get(QStringLiteral("Attachments"));
    // The embedded form.txt comes first and the linked plan.pdf second. For the linked one
    // PathName is the full path and Filename its last part, and both can be read although the
    // target does not exist.
    ASSERT_EQ(aa.get(QStringLiteral("Count")).toLong(), 2);
    EXPECT_EQ(aa.call(QStringLiteral("Item"), {1}).get(QStringLiteral("Filename")).toString(), "form.txt");
    EXPECT_EQ(aa.call(QStringLiteral("Item"), {1}).get(QStringLiteral("PathName")).toString(), "");
    EXPECT_EQ(aa.call(QStringLiteral("Item"), {2}).get(QStringLiteral("PathName")).toString(), "/nonexistent/plan.pdf");
    EXPECT_EQ(aa.call(QStringLiteral("Item"), {2}).get(QStringLiteral("Filename")).toString(), "plan.pdf");
    // A linked file that is gone fails to save.
    EXPECT_NE(errorOf([&] { aa.call(QStringLiteral("Item"), {2}).call(QStringLiteral("SaveAsFile"), {out}); }), 0);

    // A contact's picture is offered as an attachment under the fixed name ContactPicture.jpg, and
    // saving it must give the decoded image bytes and not their base64 text.
    auto anna = item(store, "Contacts", "Anna Berg");
    const Variant pa = anna->get(QStringLiteral("Attachments"));
    ASSERT_EQ(pa.get(QStringLiteral("Count")).toLong(), 1);
    EXPECT_EQ(pa.call(QStringLiteral("Item"), {1}).get(QStringLiteral("Filename")).toString(), "ContactPicture.jpg");
    const QString pic = dir.path() + QStringLiteral("/pic.jpg");
    pa.call(QStringLiteral("Item"), {1}).call(QStringLiteral("SaveAsFile"), {pic});
    EXPECT_EQ(qm::test::readFile(pic), QByteArray::fromBase64("/9j/4AAQSkZJRgABAQ=="));
    // Without a picture the member still answers with a collection, an empty one, so callers can
    // read Count without handling an error.
    EXPECT_EQ(item(store, "Contacts", "Bob Stone")->get(QStringLiteral("Attachments")).get(QStringLiteral("Count")).toLong(), 0);
}

TEST_F(ItemsTest, ItemPropertiesStableWithTypesAndUserFields)
{
    Store store(root);
    auto appt = item(store, "Calendar", "Dentist");
    // Turns each property into "Name/Type", for example "Start/5", so that a list comparison
    // covers names, types and order together.
    auto names = [](const Variant& props) {
        QStringList out;
        for (const Variant& p : props.toObject()->enumerate())
            out << p.get(QStringLiteral("Name")).toString() + QLatin1Char('/') + QString::number(p.get(QStringLiteral("Type")).toLong());
        return out;
    };
    const QStringList first = names(appt->get(QStringLiteral("ItemProperties")));
    // The properties are fetched a second time, so this fails if the order changes from one call
    // to the next.
    EXPECT_EQ(first, names(appt->get(QStringLiteral("ItemProperties"))));
    for (const char* want : {"Subject/1", "Body/1", "RTFBody/0", "Start/5", "Duration/7", "Categories/11", "AllDayEvent/6",
                             "Location/1", "Room/1", "Chair/3"})
        EXPECT_TRUE(first.contains(QLatin1String(want))) << want;
    // Built-in properties come before the item's own fields, so a caller that goes by position
    // finds the built-in ones in the same place whatever fields are added.
    EXPECT_LT(first.indexOf("Subject/1"), first.indexOf("Room/1"));
    // Every built-in entry reads as the member of the same name.
    for (const Variant& p : appt->get(QStringLiteral("ItemProperties")).toObject()->enumerate()) {
        const QString n = p.get(QStringLiteral("Name")).toString();
        // Room and Chair are fields stored with this appointment and not built-in members, so
        // their values are compared with constants. Any further field added to the sample needs a
        // branch here, or it is read as a member.
        if (n == QLatin1String("Room"))
            EXPECT_EQ(p.get(QStringLiteral("Value")).toString(), "Blue");
        else if (n == QLatin1String("Chair"))
            EXPECT_EQ(p.get(QStringLiteral("Value")).toLong(), 7);
        else
            EXPECT_TRUE(p.get(QStringLiteral("Value")) == appt->get(n)) << qPrintable(n);
    }
    // A second item kind shows that the list depends on the type: PercentComplete and DueDate
    // belong to tasks.
    const QStringList tp = names(item(store, "Tasks", "Report")->get(QStringLiteral("ItemProperties")));
    EXPECT_TRUE(tp.contains("PercentComplete/12"));
    EXPECT_TRUE(tp.contains("DueDate/5"));
    // The note has no Importance, so its properties do not offer it either.
    EXPECT_FALSE(names(item(store, "Notes", "Buy milk")->get(QStringLiteral("ItemProperties"))).contains("Importance/3"));
}

TEST_F(ItemsTest, BodiesUseCrLfAndRtfIsBytes)
{
    Store store(root);
    auto note = item(store, "Notes", "Buy milk");
    const Variant rtf = note->get(QStringLiteral("RTFBody"));
    // RTF is handed over as raw bytes and not as a string, so the kind must be checked before
    // toBytes is used.
    ASSERT_EQ(rtf.kind(), VarKind::Bytes);
    EXPECT_TRUE(rtf.toBytes().startsWith("{\\rtf1"));
    // A line end in the note becomes a \par control word, which must follow the text of the first
    // line directly.
    EXPECT_TRUE(rtf.toBytes().contains("Buy milk\\par"));
    auto mail = item(store, "Inbox", "Invoice");
    // The header block keeps its CRLF line ends and stops before the body, which the next check
    // proves with words from the message text.
    EXPECT_TRUE(mail->transportHeaders().contains("Message-ID: <m1@example.org>\r\n"));
    EXPECT_FALSE(mail->transportHeaders().contains("Please pay"));
}

} // namespace

namespace {

TEST_F(ItemsTest, LinksReachTheLinkedContacts)
{
    // The identifier must be known before the journal file can be written, so a first store is
    // opened only to read it and is closed again. The test therefore also needs a contact to keep
    // its EntryID when the same folder is opened anew.
    QString annaId;
    {
        Store store(root);
        annaId = item(store, "Contacts", "Anna Berg")->entryId();
    }
    // X-QM-LINKS is a comma-separated list of EntryIDs: the first is a real contact, the second
    // matches no item.
    write("Journal/linked.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\nBEGIN:VJOURNAL\nUID:j2\n"
                                "DTSTAMP:20240301T080000Z\nDTSTART:20240306T090000\nSUMMARY:Visit\nX-QM-LINKS:" +
                                    annaId.toLatin1() + ",DEADBEEF\nEND:VJOURNAL\nEND:VCALENDAR\n");
    Store store(root);
    const Variant links = item(store, "Journal", "Visit")->get(QStringLiteral("Links"));
    ASSERT_EQ(links.get(QStringLiteral("Count")).toLong(), 1); // an unknown EntryID links nothing
    // Item appears twice with two meanings: on the collection it picks a link by its index from 1,
    // and on the link it gives the contact behind it.
    const Variant contact = links.call(QStringLiteral("Item"), {1}).get(QStringLiteral("Item"));
    EXPECT_EQ(contact.get(QStringLiteral("FullName")).toString(), "Anna Berg");
    EXPECT_EQ(contact.get(QStringLiteral("Email1Address")).toString(), "anna@example.org");
    // An entry without links answers with an empty collection and does not raise.
    EXPECT_EQ(item(store, "Journal", "C:\\docs\\call notes.txt")->get(QStringLiteral("Links")).get(QStringLiteral("Count")).toLong(), 0);
}

} // namespace
