/*
 * Generates calendar, mail and contact files whose changing values all derive from the loop index,
 * so a rerun writes the same contents. Every writer ends in writeFile, which makes the folders and
 * stops the program on failure, so callers handle no errors. Files already in a folder under other
 * names stay there.
 */
#include "support/BenchStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace qm::bench {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // WriteOnly empties an existing file first, and a short write is as fatal as a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void writeFolder(const QString& dir, const QString& name, int defaultItemType, const QString& role)
{
    QByteArray meta = "[Folder]\nName=" + name.toUtf8() + "\nDefaultItemType=" + QByteArray::number(defaultItemType) + "\n";
    if (!role.isEmpty())
        meta += "Role=" + role.toUtf8() + "\n";
    writeFile(dir + QStringLiteral("/.quillmar-folder"), meta);
}

namespace {
// extra must be whole lines, each ending in CRLF, because END:VEVENT follows it directly. The
// start and end carry neither Z nor a zone, so they are floating local times.
QByteArray event(const QByteArray& uid, const QDateTime& start, const QByteArray& extra)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20230101T000000Z\r\nDTSTART:" + start.toString("yyyyMMddTHHmmss").toLatin1() +
           "\r\nDTEND:" + start.addSecs(3600).toString("yyyyMMddTHHmmss").toLatin1() + "\r\n" + extra +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}
} // namespace

void writeYearCalendar(const QString& dir)
{
    for (int i = 0; i < 2000; ++i) {
        // Day and hour repeat together, as 540 is a multiple of 9: events 5, 545, 1085 and 1625
        // all start on 6 July 2023 at 13:00.
        const QDateTime start = QDateTime(QDate(2023, 7, 1), QTime(8, 0)).addDays(i % 540).addSecs((i % 9) * 3600);
        QByteArray extra = "SUMMARY:Event " + QByteArray::number(i) + "\r\nLOCATION:Room " + QByteArray::number(i % 12) + "\r\n";
        if (i % 10 == 0)
            extra += i % 20 == 0 ? "RRULE:FREQ=WEEKLY\r\n" : "RRULE:FREQ=DAILY;INTERVAL=3;COUNT=60\r\n";
        writeFile(dir + QStringLiteral("/ev-%1.ics").arg(i), event("ev-" + QByteArray::number(i), start, extra));
    }
}

void writeEvents(const QString& dir, int count)
{
    for (int i = 0; i < count; ++i) {
        // Here the hour shifts with each pass over the days: event 0 starts at 8:00 on 1 January
        // 2020, event 2000 at 10:00 that day.
        const QDateTime start = QDateTime(QDate(2020, 1, 1), QTime(8, 0)).addDays(i % 2000).addSecs((i % 9) * 3600);
        writeFile(dir + QStringLiteral("/e-%1.ics").arg(i),
                  event("e-" + QByteArray::number(i), start, "SUMMARY:Event " + QByteArray::number(i) + "\r\n"));
    }
}

void writeMaildir(const QString& dir, int count)
{
    QDir().mkpath(dir + QStringLiteral("/new"));
    for (int i = 0; i < count; ++i) {
        // Mail 1 is dated 08:15:37. The product is an int, which limits count to about 2.29
        // million.
        const QDateTime when = QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC).addSecs(i * 937);
        // Mail dates need English day and month names, whatever the machine's locale.
        const QByteArray date = QLocale::c().toString(when, QStringLiteral("ddd, d MMM yyyy HH:mm:ss")).toLatin1() + " +0000";
        QByteArray m = "Received: from mx.example.org by mail.example.net; " + date + "\r\n"
                       "From: Sender " + QByteArray::number(i % 97) + " <sender" + QByteArray::number(i % 97) + "@example.org>\r\n"
                       "To: me@example.net\r\nSubject: Message number " + QByteArray::number(i) + "\r\n"
                       "Date: " + date + "\r\nMessage-ID: <" + QByteArray::number(i) + "@example.org>\r\nMIME-Version: 1.0\r\n";
        const QByteArray text = QByteArray("Some text of the message, line after line.\r\n").repeated(20);
        // The text ends in CRLF, so the next boundary starts its own line. The attachment's 3,000
        // equal bytes become 4,000 base64 characters.
        if (i % 5 == 0) {
            m += "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text +
                 "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"data" +
                 QByteArray::number(i) + ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                 QByteArray(3000, char(i)).toBase64() + "\r\n--b--\r\n";
        } else {
            m += "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text;
        }
        // The suffix :2,S is Maildir's mark for a mail already seen.
        writeFile(dir + QStringLiteral("/cur/%1.%2.bench:2,S").arg(1700000000 + i).arg(i), m);
    }
}

void writeContacts(const QString& dir, int count)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The index goes into the UID, name, address and number, so no two contacts are alike.
        writeFile(dir + QStringLiteral("/c-%1.vcf").arg(i),
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-" + n + "\r\nFN:Person " + n + "\r\nN:Person " + n +
                      ";Given;;;\r\nEMAIL;TYPE=INTERNET:p" + n + "@example.org\r\nTEL;TYPE=WORK:+49 30 " + n +
                      "\r\nADR;TYPE=WORK:;;Street " + n + ";Berlin;;10115;Germany\r\nEND:VCARD\r\n");
    }
}

} // namespace qm::bench
