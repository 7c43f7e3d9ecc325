/*
 * Builds a small store on disk for each test and starts the application on it. SetUp writes
 * folders with calendar, task, journal, note, contact and mail files into a temporary directory;
 * startApp then opens that root, and item looks up single entries by subject. The root path is set
 * in SetUp, so the other helpers work only after it has run. The free functions turn a thrown
 * automation error into a number and build the times and filter texts that tests compare with.
 */
#pragma once

#include "platform/automation/Locale.h"
#include "platform/automation/Object.h"
#include "platform/outlook/Application.h"
#include "platform/outlook/Store.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm::outlook::test {

using automation::Variant;

// Gives 0 when f ends normally, so a test can compare both outcomes with one number. Exceptions
// other than AutomationError pass through.
inline long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const automation::AutomationError& e) {
        return e.number();
    }
    return 0;
}

// A small store of every kind, written as the PIM tools write it.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is a subfolder of the temporary directory, which keeps it apart from anything
        // else a test puts there.
        root = dir.path() + QStringLiteral("/store");
        // Each folder carries such a description file, giving its name and default item type; some
        // also have a role.
        write("Calendar/.quillmar-folder", "[Folder]\nName=Calendar\nDefaultItemType=1\nRole=Calendar\n");
        // One event that sets many properties at once. It runs from 14:00 to 15:30, 90 minutes,
        // and the alarm 20 minutes before falls at 13:40. The start has no Z and is local time,
        // while the stamps are UTC. In the raw string \n stays two characters, which iCalendar
        // reads as a line break. The second attachment points to a file that does not exist.
        write("Calendar/single.ics", R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//test//EN
BEGIN:VEVENT
UID:single-1
DTSTAMP:20240301T080000Z
CREATED:20240301T080000Z
LAST-MODIFIED:20240302T080000Z
DTSTART:20240305T140000
DTEND:20240305T153000
SUMMARY:Dentist
DESCRIPTION:Bring the card\nand the form
LOCATION:Main Street 5
CATEGORIES:Health,Personal
CLASS:CONFIDENTIAL
PRIORITY:1
TRANSP:TRANSPARENT
X-QM-LABEL:3
X-QM-USERPROP-1:1|Room|Blue
X-QM-USERPROP-2:3|Chair|7
ATTACH;VALUE=BINARY;ENCODING=BASE64;FMTTYPE=text/plain;X-LABEL=form.txt:aGVsbG8=
ATTACH;X-LABEL=plan.pdf:file:///nonexistent/plan.pdf
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Reminder
TRIGGER:-PT20M
END:VALARM
END:VEVENT
END:VCALENDAR
)");
        // Weekly on Mondays, six times; the third deleted, the fourth moved to Tuesday noon.
        write("Calendar/series.ics", R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//test//EN
BEGIN:VEVENT
UID:series-1
DTSTAMP:20240301T080000Z
DTSTART:20240304T100000
DTEND:20240304T110000
SUMMARY:Standup
RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6
EXDATE:20240318T100000
ATTENDEE;CN=Carl;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:carl@example.org
ORGANIZER;CN=Olga:mailto:olga@example.org
END:VEVENT
BEGIN:VEVENT
UID:series-1
DTSTAMP:20240301T080000Z
RECURRENCE-ID:20240325T100000
DTSTART:20240326T120000
DTEND:20240326T130000
SUMMARY:Standup (moved)
END:VEVENT
END:VCALENDAR
)");
        // DTEND is exclusive for date values, so 8 to 9 March is a single day.
        write("Calendar/allday.ics", R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//test//EN
BEGIN:VEVENT
UID:allday-1
DTSTAMP:20240301T080000Z
DTSTART;VALUE=DATE:20240308
DTEND;VALUE=DATE:20240309
SUMMARY:Holiday
END:VEVENT
END:VCALENDAR
)");
        // The attendees cover four different answers and three roles, one of them a room. The
        // organiser is not among them, so code that expects the organiser in the attendee list
        // finds none.
        write("Calendar/meeting.ics", R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//test//EN
BEGIN:VEVENT
UID:meeting-1
DTSTAMP:20240301T080000Z
DTSTART:20240306T090000
DTEND:20240306T100000
SUMMARY:Review
ORGANIZER;CN=Olga Organiser:mailto:olga@example.org
ATTENDEE;CN=Anna;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED;RSVP=TRUE:mailto:anna@example.org
ATTENDEE;CN=Bob;ROLE=OPT-PARTICIPANT;PARTSTAT=TENTATIVE:mailto:bob@example.org
ATTENDEE;CN=Room 1;CUTYPE=ROOM;ROLE=NON-PARTICIPANT;PARTSTAT=NEEDS-ACTION:mailto:room1@example.org
ATTENDEE;CN=Dora;ROLE=REQ-PARTICIPANT;PARTSTAT=DECLINED:mailto:dora@example.org
END:VEVENT
END:VCALENDAR
)");
        write("Tasks/.quillmar-folder", "[Folder]\nName=Tasks\nDefaultItemType=3\n");
        // The figures agree: 60 of 120 units of work done is the 50 percent stated.
        write("Tasks/due.ics", R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//test//EN
BEGIN:VTODO
UID:task-due
DTSTAMP:20240301T080000Z
DTSTART;VALUE=DATE:20240301
DUE;VALUE=DATE:20240310
SUMMARY:Report
PERCENT-COMPLETE:50
STATUS:IN-PROCESS
X-QM-TOTAL-WORK:120
X-QM-ACTUAL-WORK:60
END:VTODO
END:VCALENDAR
)");
        // Has neither start, due date nor status, for code that must cope with their absence.
        write("Tasks/nodue.ics", R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//test//EN
BEGIN:VTODO
UID:task-nodue
DTSTAMP:20240301T080000Z
SUMMARY:Someday
END:VTODO
END:VCALENDAR
)");
        // The rule has no COUNT or UNTIL and so no end, unlike the series in the calendar, which
        // stops after six.
        write("Tasks/regen.ics", R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//test//EN
BEGIN:VTODO
UID:task-regen
DTSTAMP:20240301T080000Z
DTSTART;VALUE=DATE:20240301
DUE;VALUE=DATE:20240302
SUMMARY:Water plants
RRULE:FREQ=DAILY;INTERVAL=2
X-QM-REGENERATE:TRUE
END:VTODO
END:VCALENDAR
)");
        // The alarm is an absolute UTC time on the day before the due date, not an offset as in
        // single.ics, so its local hour depends on the time zone of the machine.
        write("Tasks/delegated.ics", R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//test//EN
BEGIN:VTODO
UID:task-delegated
DTSTAMP:20240301T080000Z
DUE;VALUE=DATE:20240501
SUMMARY:Delegated
CLASS:PRIVATE
X-QM-SENSITIVITY:1
PRIORITY:9
X-QM-TASK-STATUS:3
X-QM-DELEGATION-STATE:2
X-QM-OWNERSHIP:1
X-QM-RESPONSE-STATE:1
X-QM-TEAM-TASK:TRUE
ORGANIZER;CN=Olga:mailto:olga@example.org
ATTENDEE;CN=Pat:mailto:pat@example.org
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Reminder
TRIGGER;VALUE=DATE-TIME:20240430T070000Z
END:VALARM
END:VTODO
END:VCALENDAR
)");
        write("Journal/.quillmar-folder", "[Folder]\nName=Journal\nDefaultItemType=4\n");
        // The raw string keeps both backslashes, and iCalendar reads each pair as one, so the
        // subject is C:\docs\call notes.txt. VJOURNAL has no end time; the length stands in a
        // property of its own.
        write("Journal/call.ics", R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//test//EN
BEGIN:VJOURNAL
UID:journal-1
DTSTAMP:20240301T080000Z
DTSTART:20240305T090000
SUMMARY:C:\\docs\\call notes.txt
X-QM-JOURNAL-TYPE:Phone Call
X-QM-DURATION:30
END:VJOURNAL
END:VCALENDAR
)");
        write("Notes/.quillmar-folder", "[Folder]\nName=Notes\nDefaultItemType=5\n");
        // Notes use the same VJOURNAL component as journal entries and differ by X-QM-KIND. This
        // one has no SUMMARY, only a description.
        write("Notes/note.ics", R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//test//EN
BEGIN:VJOURNAL
UID:note-1
DTSTAMP:20240304T080000Z
CREATED:20240304T080000Z
DESCRIPTION:Buy milk\nand bread
X-QM-KIND:NOTE
X-QM-NOTE-COLOR:1
END:VJOURNAL
END:VCALENDAR
)");
        write("Contacts/.quillmar-folder", "[Folder]\nName=Contacts\nDefaultItemType=2\n");
        // N lists family name, given name, further names and prefix, so "Dr." is a title and not
        // part of FN. The UID is what team.vcf refers to; changing it breaks that membership.
        write("Contacts/anna.vcf", R"(BEGIN:VCARD
VERSION:3.0
UID:anna-uid
FN:Anna Berg
N:Berg;Anna;;Dr.;
ROLE:Engineer
EMAIL;TYPE=INTERNET,PREF:anna@example.org
TEL;TYPE=HOME:+49 30 111
TEL;TYPE=WORK:+49 30 222
TEL;TYPE=CELL:+49 170 333
ADR;TYPE=HOME,PREF:;;Lindenweg 4;Berlin;;10115;Germany
BDAY:1980-07-14
URL:https://anna.example.org
PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ==
CATEGORIES:Friends
END:VCARD
)");
        // Only a name and an address, the counterpart to the full card above.
        write("Contacts/bob.vcf", R"(BEGIN:VCARD
VERSION:3.0
UID:bob-uid
FN:Bob Stone
N:Stone;Bob;;;
EMAIL:bob@example.org
END:VCARD
)");
        // Version 4.0 because KIND and MEMBER belong to it. The first member points to Anna's card
        // by UID, the second is a bare address without a card; the 2 in X-QM-MEMBER-NAME-2 is that
        // member's position, counted from 1.
        write("Contacts/team.vcf", R"(BEGIN:VCARD
VERSION:4.0
UID:team-uid
KIND:group
FN:Team
MEMBER:urn:uuid:anna-uid
MEMBER:mailto:guest@example.org
X-QM-MEMBER-NAME-2:Guest Person
END:VCARD
)");
        write("Inbox/.quillmar-folder", "[Folder]\nName=Inbox\nDefaultItemType=0\nRole=Inbox\n");
        // Mail folders follow the Maildir layout. No message is written to new and tmp, so they
        // have to be made by hand.
        QDir().mkpath(root + QStringLiteral("/Inbox/new"));
        QDir().mkpath(root + QStringLiteral("/Inbox/tmp"));
        // The S after "2," in the file name marks the mail as seen. It was received at 14:07 but
        // dated 14:00, so mixing up the two times shows. Both attachments have the same file name,
        // so the name alone does not identify one.
        write("Inbox/cur/1709650000.1.host:2,S", "Received: from mx.example.org by mail.example.net; Tue, 5 Mar 2024 14:07:00 +0100\r\n"
              "From: Carl Clerk <carl@example.org>\r\nTo: Me <me@example.net>, Other <other@example.net>\r\nCc: cc@example.net\r\n"
              "Subject: Invoice\r\nDate: Tue, 5 Mar 2024 14:00:00 +0100\r\nMessage-ID: <m1@example.org>\r\n"
              "Importance: high\r\nSensitivity: Private\r\nKeywords: Work\r\nMIME-Version: 1.0\r\n"
              "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
              "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nPlease pay.\r\nThanks\r\n"
              "--b1\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"invoice.pdf\"\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLg==\r\n"
              "--b1\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"invoice.pdf\"\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0yLg==\r\n--b1--\r\n");
        // The plain and HTML bodies are nested inside a related part, and the image belongs to the
        // HTML: cid:logo@x there matches Content-ID <logo@x>.
        write("Inbox/cur/1709660000.2.host:2,S", "Received: from mx by mail; Wed, 6 Mar 2024 09:30:00 +0100\r\n"
              "From: News <news@example.org>\r\nTo: me@example.net\r\nSubject: Newsletter\r\n"
              "Date: Wed, 6 Mar 2024 09:00:00 +0100\r\nMIME-Version: 1.0\r\n"
              "Content-Type: multipart/related; boundary=\"r1\"\r\n\r\n"
              "--r1\r\nContent-Type: multipart/alternative; boundary=\"a1\"\r\n\r\n"
              "--a1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello plain\r\n"
              "--a1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>Hello <img src=\"cid:logo@x\"></p></body></html>\r\n"
              "--a1--\r\n"
              "--r1\r\nContent-Type: image/png; name=\"logo.png\"\r\nContent-ID: <logo@x>\r\n"
              "Content-Disposition: inline; filename=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n"
              "--r1--\r\n");
        // A delivery report, recognisable by its content type multipart/report with
        // report-type=delivery-status.
        write("Inbox/cur/1709670000.3.host:2,S", "Received: from mx by mail; Thu, 7 Mar 2024 08:00:00 +0100\r\n"
              "From: Mail Delivery System <mailer-daemon@example.net>\r\nTo: me@example.net\r\n"
              "Subject: Undeliverable: Hello\r\nDate: Thu, 7 Mar 2024 08:00:00 +0100\r\nMIME-Version: 1.0\r\n"
              "Content-Type: multipart/report; report-type=delivery-status; boundary=\"d1\"\r\n\r\n"
              "--d1\r\nContent-Type: text/plain\r\n\r\nThe mail could not be delivered.\r\n"
              "--d1\r\nContent-Type: message/delivery-status\r\n\r\nReporting-MTA: dns; example.net\r\n--d1--\r\n");
        write("Drafts/.quillmar-folder", "[Folder]\nName=Drafts\nDefaultItemType=0\nRole=Drafts\n");
        // The flags D and S mark a seen draft. It has an empty To and no Received header, so there
        // is no arrival time to read.
        write("Drafts/cur/1709680000.4.host:2,DS", "From: Me <me@example.net>\r\nTo: \r\nSubject: Unfinished\r\n"
              "Date: Fri, 8 Mar 2024 10:00:00 +0100\r\n\r\nHalf a thought\r\n");
        write("Sent Items/.quillmar-folder", "[Folder]\nName=Sent Items\nDefaultItemType=0\nRole=SentMail\n");
        write("Sent Items/cur/1709690000.5.host:2,S", "From: Me <me@example.net>\r\nTo: Carl <carl@example.org>\r\n"
              "Subject: Re: Invoice\r\nDate: Fri, 8 Mar 2024 11:00:00 +0100\r\n\r\nPaid.\r\n");
        write("Deleted Items/.quillmar-folder", "[Folder]\nName=Deleted Items\nDefaultItemType=0\nRole=DeletedItems\n");
        // This folder stays without messages, so its cur directory is made here.
        QDir().mkpath(root + QStringLiteral("/Deleted Items/cur"));
        write("Inbox/Projects/.quillmar-folder", "[Folder]\nName=Projects\nDefaultItemType=0\n");
        // Nothing follows the header's closing blank line, so the body is empty.
        write("Inbox/Projects/cur/1709640000.7.host:2,S", "Received: from mx by mail; Mon, 4 Mar 2024 07:00:00 +0000\r\n"
              "From: remote@example.org\r\nTo: me@example.net\r\nSubject: Header only\r\n"
              "Date: Mon, 4 Mar 2024 07:00:00 +0000\r\nX-QM-Class: 47\r\nX-QM-Remote-Status: 3\r\n"
              "X-Priority: 5 (Lowest)\r\nSensitivity: Company-Confidential\r\n\r\n");
    }

    // Runs even after a failed ASSERT and before the members are destroyed, so the application is
    // shut down before its store directory is deleted.
    void TearDown() override { Application::shutdown(); }

    QString write(const QString& rel, const QByteArray& content)
    {
        return qm::test::writeFile(root + QLatin1Char('/') + rel, content);
    }

    std::shared_ptr<Application> startApp(bool explorer = false) { return Application::start(root, explorer); }

    // Item of a folder by its Subject.
    ItemPtr item(Store& store, const QString& folder, const QString& subject)
    {
        // Gives null both for an unknown folder and for a subject not found. The comparison is
        // exact, and of several items with the same subject the first is returned.
        auto f = store.folderByPath(folder);
        if (!f)
            return nullptr;
        for (const auto& i : f->items())
            if (i->get(QStringLiteral("Subject")).toString() == subject)
                return i;
        return nullptr;
    }

    // Deletes the directory with all its files when the fixture is destroyed.
    QTemporaryDir dir;
    QString root;
};

// Local time, midnight unless an hour is given: at(2024, 3, 5, 14) is the start of the event in
// single.ics.
inline QDateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

// The filter date text: short date, a blank, h:mm and AM/PM.
inline QString filterDate(const QDateTime& d)
{
    // Hours 0 and 12 both become 12, and 13 becomes 1. So 00:30 ends as 12:30AM and 14:05 as
    // 2:05PM, with the minutes padded to two digits and no blank before AM or PM.
    const int h = d.time().hour() % 12 == 0 ? 12 : d.time().hour() % 12;
    return automation::formatShortDate(d.date()) +
           QStringLiteral(" %1:%2%3").arg(h).arg(d.time().minute(), 2, 10, QLatin1Char('0')).arg(d.time().hour() < 12 ? "AM" : "PM");
}

} // namespace qm::outlook::test
