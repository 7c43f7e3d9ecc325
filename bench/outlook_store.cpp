// Listing and reopening large Maildir, address-book and calendar folders; restricting a year of a calendar.
#include "platform/automation/Locale.h"
#include "platform/outlook/Collections.h"
#include "platform/outlook/Store.h"
#include "support/BenchStore.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace qm::outlook;
using qm::automation::Variant;
using namespace qm::bench;

namespace {

QString storeRoot()
{
    static QTemporaryDir dir;
    static bool made = false;
    const QString root = dir.path();
    if (made)
        return root;
    made = true;
    writeFolder(root + "/Inbox", "Inbox", 0, "Inbox");
    writeMaildir(root + "/Inbox", 10000);
    writeFolder(root + "/Calendar", "Calendar", 1, "Calendar");
    writeYearCalendar(root + "/Calendar");
    // Address books and calendars as a sync tool leaves them: one small file per item.
    writeFolder(root + "/Contacts", "Contacts", 2, "Contacts");
    writeContacts(root + "/Contacts", 10000);
    writeFolder(root + "/Events", "Events", 1);
    writeEvents(root + "/Events", 10000);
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

// The folder's files read and parsed afresh in every round (the index of their spans, written in
// the first, spares those outside the year).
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
    // The store's index goes to a cache folder of its own, not the user's.
    qm::test::TempHome home;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
