// Listing and reopening large Maildir, address-book and calendar folders; restricting a year of a calendar.
#include "platform/automation/Locale.h"
#include "platform/outlook/Collections.h"
#include "platform/outlook/Store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace qm::outlook;
using qm::automation::Variant;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QString storeRoot()
{
    static QTemporaryDir dir;
    static bool made = false;
    const QString root = dir.path();
    if (made)
        return root;
    made = true;
    writeFile(root + "/Inbox/.quillmar-folder", "[Folder]\nName=Inbox\nDefaultItemType=0\nRole=Inbox\n");
    QDir().mkpath(root + "/Inbox/new");
    for (int i = 0; i < 10000; ++i) {
        const QDateTime when = QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC).addSecs(i * 937);
        const QByteArray date = QLocale::c().toString(when, QStringLiteral("ddd, d MMM yyyy HH:mm:ss")).toLatin1() + " +0000";
        QByteArray m = "Received: from mx.example.org by mail.example.net; " + date + "\r\n"
                       "From: Sender " + QByteArray::number(i % 97) + " <sender" + QByteArray::number(i % 97) + "@example.org>\r\n"
                       "To: me@example.net\r\nSubject: Message number " + QByteArray::number(i) + "\r\n"
                       "Date: " + date + "\r\nMessage-ID: <" + QByteArray::number(i) + "@example.org>\r\nMIME-Version: 1.0\r\n";
        const QByteArray text = QByteArray("Some text of the message, line after line.\r\n").repeated(20);
        if (i % 5 == 0) {
            m += "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text +
                 "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"data" +
                 QByteArray::number(i) + ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                 QByteArray(3000, char(i)).toBase64() + "\r\n--b--\r\n";
        } else {
            m += "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text;
        }
        writeFile(root + QStringLiteral("/Inbox/cur/%1.%2.bench:2,S").arg(1700000000 + i).arg(i), m);
    }
    writeFile(root + "/Calendar/.quillmar-folder", "[Folder]\nName=Calendar\nDefaultItemType=1\nRole=Calendar\n");
    for (int i = 0; i < 2000; ++i) {
        const QDateTime start = QDateTime(QDate(2023, 7, 1), QTime(8, 0)).addDays(i % 540).addSecs((i % 9) * 3600);
        QByteArray ev = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:ev-" + QByteArray::number(i) +
                        "\r\nDTSTAMP:20230101T000000Z\r\nDTSTART:" + start.toString("yyyyMMddTHHmmss").toLatin1() +
                        "\r\nDTEND:" + start.addSecs(3600).toString("yyyyMMddTHHmmss").toLatin1() +
                        "\r\nSUMMARY:Event " + QByteArray::number(i) + "\r\nLOCATION:Room " + QByteArray::number(i % 12) + "\r\n";
        if (i % 10 == 0)
            ev += i % 20 == 0 ? "RRULE:FREQ=WEEKLY\r\n" : "RRULE:FREQ=DAILY;INTERVAL=3;COUNT=60\r\n";
        ev += "END:VEVENT\r\nEND:VCALENDAR\r\n";
        writeFile(root + QStringLiteral("/Calendar/ev-%1.ics").arg(i), ev);
    }
    // Address books and calendars as vdirsyncer leaves them: one small file per item.
    writeFile(root + "/Contacts/.quillmar-folder", "[Folder]\nName=Contacts\nDefaultItemType=2\nRole=Contacts\n");
    for (int i = 0; i < 10000; ++i) {
        const QByteArray n = QByteArray::number(i);
        writeFile(root + QStringLiteral("/Contacts/c-%1.vcf").arg(i),
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c-" + n + "\r\nFN:Person " + n + "\r\nN:Person " + n +
                      ";Given;;;\r\nEMAIL;TYPE=INTERNET:p" + n + "@example.org\r\nTEL;TYPE=WORK:+49 30 " + n +
                      "\r\nADR;TYPE=WORK:;;Street " + n + ";Berlin;;10115;Germany\r\nEND:VCARD\r\n");
    }
    writeFile(root + "/Events/.quillmar-folder", "[Folder]\nName=Events\nDefaultItemType=1\n");
    for (int i = 0; i < 10000; ++i) {
        const QDateTime start = QDateTime(QDate(2020, 1, 1), QTime(8, 0)).addDays(i % 2000).addSecs((i % 9) * 3600);
        writeFile(root + QStringLiteral("/Events/e-%1.ics").arg(i),
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:e-" + QByteArray::number(i) +
                      "\r\nDTSTAMP:20230101T000000Z\r\nDTSTART:" + start.toString("yyyyMMddTHHmmss").toLatin1() +
                      "\r\nDTEND:" + start.addSecs(3600).toString("yyyyMMddTHHmmss").toLatin1() + "\r\nSUMMARY:Event " +
                      QByteArray::number(i) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    }
    return root;
}

QString F(const QDateTime& d)
{
    const int h = d.time().hour() % 12 == 0 ? 12 : d.time().hour() % 12;
    return qm::automation::formatShortDate(d.date()) +
           QStringLiteral(" %1:%2%3").arg(h).arg(d.time().minute(), 2, 10, QLatin1Char('0')).arg(d.time().hour() < 12 ? "AM" : "PM");
}

void BM_ListMaildir10000(benchmark::State& state)
{
    const QString root = storeRoot();
    qint64 total = 0;
    for (auto _ : state) {
        Store store(root);
        const Variant items = Variant(store.folderByPath("Inbox")->itemsCollection());
        for (const Variant& v : items.toObject()->enumerate()) {
            benchmark::DoNotOptimize(v.get(QStringLiteral("Subject")).toString());
            benchmark::DoNotOptimize(v.get(QStringLiteral("SenderName")).toString());
            benchmark::DoNotOptimize(v.get(QStringLiteral("ReceivedTime")));
            total += v.get(QStringLiteral("Size")).toLongLong();
            total += v.get(QStringLiteral("Attachments")).get(QStringLiteral("Count")).toLong();
        }
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_ListMaildir10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening a folder: Items, its Count and one text member of every item.
int openFolder(Store& store, const char* folder, const char* member)
{
    const Variant items = Variant(store.folderByPath(QString::fromLatin1(folder))->itemsCollection());
    int n = items.get(QStringLiteral("Count")).toLong();
    for (const Variant& v : items.toObject()->enumerate())
        n += v.get(QString::fromLatin1(member)).toString().size();
    return n;
}

// First open: a new store each round, so every file is listed and read.
void openFirst(benchmark::State& state, const char* folder, const char* member)
{
    const QString root = storeRoot();
    for (auto _ : state) {
        Store store(root);
        benchmark::DoNotOptimize(openFolder(store, folder, member));
    }
}
// Reopening a folder of a store that listed it before, the directory unchanged.
void reopen(benchmark::State& state, const char* folder, const char* member)
{
    Store store(storeRoot());
    openFolder(store, folder, member);
    for (auto _ : state)
        benchmark::DoNotOptimize(openFolder(store, folder, member));
}
void BM_OpenMaildir10000(benchmark::State& s) { openFirst(s, "Inbox", "Subject"); }
void BM_ReopenMaildir10000(benchmark::State& s) { reopen(s, "Inbox", "Subject"); }
void BM_OpenContacts10000(benchmark::State& s) { openFirst(s, "Contacts", "FullName"); }
void BM_ReopenContacts10000(benchmark::State& s) { reopen(s, "Contacts", "FullName"); }
void BM_OpenEvents10000(benchmark::State& s) { openFirst(s, "Events", "Subject"); }
void BM_ReopenEvents10000(benchmark::State& s) { reopen(s, "Events", "Subject"); }
BENCHMARK(BM_OpenMaildir10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReopenMaildir10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenContacts10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReopenContacts10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenEvents10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReopenEvents10000)->Unit(benchmark::kMillisecond)->Iterations(5);

void restrictYear(Store& store)
{
    const Variant items = Variant(store.folderByPath("Calendar")->itemsCollection());
    items.call(QStringLiteral("Sort"), {QStringLiteral("[Start]")});
    items.set(QStringLiteral("IncludeRecurrences"), true);
    const QString filter = QStringLiteral("[Start]<='%1' and [End]>'%2'")
                               .arg(F(QDateTime(QDate(2024, 12, 31), QTime(23, 59))), F(QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
    const Variant year = items.call(QStringLiteral("Restrict"), {filter});
    int n = 0;
    for (const Variant& v : year.toObject()->enumerate()) {
        benchmark::DoNotOptimize(v.get(QStringLiteral("Start")));
        ++n;
    }
    benchmark::DoNotOptimize(n);
}

// The folder's files read and parsed afresh in every round.
void BM_RestrictCalendarYearCold(benchmark::State& state)
{
    const QString root = storeRoot();
    for (auto _ : state) {
        Store store(root);
        restrictYear(store);
    }
}
BENCHMARK(BM_RestrictCalendarYearCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// The folder listed once before; the Restrict itself.
void BM_RestrictCalendarYearWarm(benchmark::State& state)
{
    Store store(storeRoot());
    store.folderByPath("Calendar")->items();
    for (auto _ : state)
        restrictYear(store);
}
BENCHMARK(BM_RestrictCalendarYearWarm)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
