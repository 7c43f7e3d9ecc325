// The find of the main window over one year of a calendar of 2,000 events, 200 of them recurring
// series (100 weekly without end, 100 every third day 60 times), list rows and hour totals included.
// Cold: the store is opened afresh, so every file is read and parsed; warm: the folder was listed.

#include "app/Form1.h"
#include "app/SharedState.h"
#include "platform/outlook/Store.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace qm;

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
    return root;
}

struct Window {
    test::TempHome home;
    std::unique_ptr<app::Form1> form;
    Window()
    {
        app::resetState();
        form = std::make_unique<app::Form1>();
        app::state().items.ListClass = app::ItemClass::Appointment;
        form->SetupMainWindow();
        form->MonthView1->setRange(QDate(2024, 1, 1), QDate(2024, 12, 31));
    }
    int find(outlook::Store& store)
    {
        app::state().context.CurFolder = automation::Variant(store.folderByPath("Calendar"));
        form->DFIND_Click();
        return app::state().items.count();
    }
};

void BM_FindCalendarYearCold(benchmark::State& state)
{
    const QString root = storeRoot();
    Window w;
    int n = 0;
    for (auto _ : state) {
        outlook::Store store(root);
        n = w.find(store);
    }
    state.counters["items"] = n;
}
BENCHMARK(BM_FindCalendarYearCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindCalendarYearWarm(benchmark::State& state)
{
    outlook::Store store(storeRoot());
    store.folderByPath("Calendar")->items();
    Window w;
    int n = 0;
    for (auto _ : state)
        n = w.find(store);
    state.counters["items"] = n;
}
BENCHMARK(BM_FindCalendarYearWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication a(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
