/*
 * Lays out a complete store in a temporary directory and starts the application over it, so that
 * tests reach its items by automation calls. The free functions only build text; the TestStore
 * constructor writes it to files and starts the application last, once everything is on disk.
 * Lookups then go from the application through its Session to a default folder and on to an item
 * by subject. MapiSetting works apart from the store: it changes a settings file outside the
 * temporary directory and takes its key out again when it goes out of scope.
 */
#pragma once

// A small store on disk for the library's tests: a weekly series with label 3, single
// appointments, tasks of every frequency, mails with headers, inline pictures and an RTF part,
// an empty Drafts folder, and the PIM stand-in started over it.

#include "platform/automation/Object.h"
#include "platform/outlook/Application.h"
#include "support/TestEnv.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace qm::test {

// Callers write plain LF and the whole text is turned into CRLF at the end. The component must
// therefore end with LF, or END:VCALENDAR would join its last line, and must not hold CRLF
// already, which would become CR CR LF.
inline QByteArray ics(const QByteArray& component)
{
    QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Quillmar//tests//EN\n" + component + "END:VCALENDAR\n";
    return text.replace("\n", "\r\n");
}

// The type is 0 for mail, 1 for the calendar, 2 for contacts and 3 for tasks in the calls below.
// Name and role may differ, as with "Sent Items" and "SentMail".
inline QByteArray folderFile(const char* name, int type, const char* role)
{
    return QByteArray("[Folder]\nName=") + name + "\nDefaultItemType=" + QByteArray::number(type) + "\nRole=" + role +
           "\n";
}

// Start and due date are both Friday, 18 December 2026. The extra text must be empty or whole
// lines each ending in LF, since END:VTODO follows directly.
inline QByteArray todo(const char* uid, const char* subject, const QByteArray& extra)
{
    return ics(QByteArray("BEGIN:VTODO\nUID:") + uid + "\nDTSTAMP:20261201T080000Z\nSUMMARY:" + subject +
               "\nDTSTART;VALUE=DATE:20261218\nDUE;VALUE=DATE:20261218\n" + extra + "END:VTODO\n");
}

// The mail with inline pictures: both named image001.png, one content ID each.
inline QByteArray htmlMail()
{
    // Part order matters, because the attachment test expects logo, badge, rota.csv and the
    // forwarded message as 1 to 4. The line break before a boundary belongs to the boundary, so
    // rota.csv holds just "Mon;Tue". The forwarded message names no file and has no content ID.
    return "Return-Path: <ops@depot.example>\n"
           "Received: from mx.depot.example by mail.depot.example; Fri, 18 Dec 2026 08:00:12 +0000\n"
           "From: Depot Operations <ops@depot.example>\n"
           "To: Sam <sam@depot.example>\n"
           "Subject: Timetable\n"
           "Date: Fri, 18 Dec 2026 08:00:00 +0000\n"
           "MIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"mixed\"\n"
           "\n"
           "--mixed\n"
           "Content-Type: multipart/related; boundary=\"rel\"\n"
           "\n"
           "--rel\n"
           "Content-Type: text/html; charset=utf-8\n"
           "\n"
           "<html><body><img src=\"cid:logo@depot\"> <img src=\"cid:badge@depot\"> Timetable</body></html>\n"
           "--rel\n"
           "Content-Type: image/png; name=\"image001.png\"\n"
           "Content-Disposition: inline; filename=\"image001.png\"\n"
           "Content-ID: <logo@depot>\n"
           "Content-Transfer-Encoding: base64\n"
           "\n"
           "iVBORw0KGgo=\n"
           "--rel\n"
           "Content-Type: image/png; name=\"image001.png\"\n"
           "Content-Disposition: inline; filename=\"image001.png\"\n"
           "Content-ID: <badge@depot>\n"
           "Content-Transfer-Encoding: base64\n"
           "\n"
           "iVBORw0KGgoA\n"
           "--rel--\n"
           "--mixed\n"
           "Content-Type: text/csv; name=\"rota.csv\"\n"
           "Content-Disposition: attachment; filename=\"rota.csv\"\n"
           "\n"
           "Mon;Tue\n"
           "--mixed\n"
           "Content-Type: message/rfc822\n"
           "\n"
           "From: Ana <ana@depot.example>\n"
           "Subject: Forwarded\n"
           "\n"
           "Inner text\n"
           "--mixed--\n";
}

class TestStore {
public:
    TestStore()
    {
        const QString r = dir_.path();
        // No directory is made beforehand for Calendar, Tasks, Inbox or Contacts, so these writes
        // count on writeFile to create missing parents.
        writeFile(r + "/Calendar/.quillmar-folder", folderFile("Calendar", 1, "Calendar"));
        // Four Mondays, 4, 11, 18 and 25 January 2027. The label is written once, on the series,
        // and its occurrences have to find it there.
        writeFile(r + "/Calendar/series.ics",
                  ics("BEGIN:VEVENT\nUID:series-1\nDTSTAMP:20261201T080000Z\nSUMMARY:Weekly planning\n"
                      "DTSTART:20270104T093000\nDTEND:20270104T103000\nRRULE:FREQ=WEEKLY;COUNT=4\n"
                      "X-QM-LABEL:3\nEND:VEVENT\n"));
        // After iCalendar unescaping the description has two lines, the second starting with
        // C:\temp. The string literal is split before the "e" because a hex escape takes every hex
        // digit that follows, so \x9f and "e" would otherwise merge.
        writeFile(r + "/Calendar/single.ics",
                  ics("BEGIN:VEVENT\nUID:single-1\nDTSTAMP:20261201T080000Z\nSUMMARY:No label\n"
                      "DESCRIPTION:First {line}\\nC:\\\\temp Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac 5\n"
                      "DTSTART:20270105T093000\nDTEND:20270105T103000\nEND:VEVENT\n"));
        writeFile(r + "/Calendar/label11.ics",
                  ics("BEGIN:VEVENT\nUID:label-11\nDTSTAMP:20261201T080000Z\nSUMMARY:Label eleven\n"
                      "DTSTART:20270106T093000\nDTEND:20270106T103000\nX-QM-LABEL:11\nEND:VEVENT\n"));
        // Has both a plain description and its own RTF, so a test can tell which one is used.
        // Base64 keeps the RTF's backslashes away from iCalendar escaping.
        writeFile(r + "/Calendar/own-rtf.ics",
                  ics("BEGIN:VEVENT\nUID:rtf-1\nDTSTAMP:20261201T080000Z\nSUMMARY:Own RTF\nDESCRIPTION:plain\n"
                      "DTSTART:20270107T093000\nDTEND:20270107T103000\n"
                      "X-QM-RTF:" + QByteArray("{\\rtf1\\ansi own\\par}").toBase64() + "\nEND:VEVENT\n"));

        writeFile(r + "/Tasks/.quillmar-folder", folderFile("Tasks", 3, "Tasks"));
        writeFile(r + "/Tasks/daily.ics", todo("t-daily", "Daily", "RRULE:FREQ=DAILY\nX-QM-REGENERATE:TRUE\n"));
        writeFile(r + "/Tasks/weekly.ics", todo("t-weekly", "Weekly", "RRULE:FREQ=WEEKLY;BYDAY=MO,FR\nX-QM-REGENERATE:TRUE\n"));
        writeFile(r + "/Tasks/monthly.ics", todo("t-monthly", "Monthly", "RRULE:FREQ=MONTHLY;BYMONTHDAY=4;COUNT=3\n"));
        writeFile(r + "/Tasks/yearly.ics", todo("t-yearly", "Yearly", "RRULE:FREQ=YEARLY;BYMONTH=12;BYDAY=2FR\n"));
        writeFile(r + "/Tasks/once.ics", todo("t-once", "Once", ""));
        // The rule is weekly, but byte 4 of the stored pattern is 0A, the value expected for a
        // daily task. A pattern built from the rule would thus be noticed.
        writeFile(r + "/Tasks/stored.ics", todo("t-stored", "Stored", "RRULE:FREQ=WEEKLY\nX-QM-TASK-RECUR:043004300A20\n"));

        writeFile(r + "/Inbox/.quillmar-folder", folderFile("Inbox", 0, "Inbox"));
        // Mail folders follow the Maildir layout: messages lie in cur, and the ending ":2,S" marks
        // them as seen.
        writeFile(r + "/Inbox/cur/1000.M1.test:2,S", htmlMail());
        writeFile(r + "/Inbox/cur/1001.M2.test:2,S",
                  "From: Ana <ana@depot.example>\nTo: Sam <sam@depot.example>\nSubject: Plain\n"
                  "Date: Thu, 17 Dec 2026 10:00:00 +0000\nX-QM-Label: 4\nMIME-Version: 1.0\n"
                  "Content-Type: text/plain; charset=utf-8\n\nHello\nsecond line\n");
        writeFile(r + "/Inbox/cur/1002.M3.test:2,S",
                  "From: Ana <ana@depot.example>\nSubject: Rich\nDate: Thu, 17 Dec 2026 11:00:00 +0000\n"
                  "MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=\"b\"\n\n"
                  "--b\nContent-Type: text/plain\n\nrich body\n"
                  "--b\nContent-Type: text/rtf\n\n{\\rtf1\\ansi carried\\par}\n--b--\n");
        // These folders get no messages here, so no file write would create their subdirectories.
        for (const char* f : {"Drafts", "Sent Items", "Deleted Items"}) {
            const QString d = r + "/" + f;
            for (const char* sub : {"/cur/", "/new/", "/tmp/"})
                QDir().mkpath(d + sub);
        }
        writeFile(r + "/Drafts/.quillmar-folder", folderFile("Drafts", 0, "Drafts"));
        writeFile(r + "/Sent Items/.quillmar-folder", folderFile("Sent Items", 0, "SentMail"));
        writeFile(r + "/Deleted Items/.quillmar-folder", folderFile("Deleted Items", 0, "DeletedItems"));
        writeFile(r + "/Contacts/.quillmar-folder", folderFile("Contacts", 2, "Contacts"));
        // Does not pass through ics(), so the CRLF line ends are written out.
        writeFile(r + "/Contacts/ana.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-ana\r\nFN:Ana Lopes\r\n"
                                           "N:Lopes;Ana;;;\r\nEMAIL:ana@depot.example\r\nEND:VCARD\r\n");
        app_ = outlook::Application::start(r, false);
    }
    // Runs before the members are destroyed, so the application shuts down while its directory
    // still exists.
    ~TestStore() { outlook::Application::shutdown(); }

    QString root() const { return dir_.path(); }
    automation::Variant app() const { return automation::Variant(app_); }
    automation::Variant ns() const { return app().get(QStringLiteral("Session")); }
    // Takes Outlook's default folder numbers, for example 9 for the calendar and 6 for the inbox.
    automation::Variant folder(int number) const { return ns().call(QStringLiteral("GetDefaultFolder"), {number}); }

    // The first item of the default folder whose Subject is subject (Nothing when none).
    automation::Variant item(int folderNumber, const QString& subject) const
    {
        // The comparison is exact and case-sensitive. Recurrences are not switched on here, so a
        // series is looked up as one item.
        const automation::Variant items = folder(folderNumber).get(QStringLiteral("Items"));
        for (const automation::Variant& i : items.toObject()->enumerate())
            if (i.get(QStringLiteral("Subject")).toString() == subject)
                return i;
        return automation::Variant::nothing();
    }

private:
    // Declared before app_ and so destroyed after it; the directory is removed last.
    QTemporaryDir dir_;
    std::shared_ptr<outlook::Application> app_;
};

// Sets a [Mapi] key of the stand-ins' settings file for the lifetime of the object.
class MapiSetting {
public:
    // Takes the bare key: "CurrentUser" becomes Mapi/CurrentUser, which the INI format stores in
    // the [Mapi] section. sync() puts it on disk before the constructor returns.
    MapiSetting(const QString& key, const QString& value) : key_(QStringLiteral("Mapi/") + key)
    {
        QSettings s(file(), QSettings::IniFormat);
        s.setValue(key_, value);
        s.sync();
    }
    // Removes the key and does not bring back an earlier value, so two objects for the same key
    // must not overlap.
    ~MapiSetting()
    {
        QSettings s(file(), QSettings::IniFormat);
        s.remove(key_);
        s.sync();
    }

private:
    static QString file()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Quillmar/store.ini");
    }
    QString key_;
};

} // namespace qm::test
