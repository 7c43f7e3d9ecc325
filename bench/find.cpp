// The find of the main window over one year of a calendar of 2,000 events, 200 of them recurring
// series (100 weekly without end, 100 every third day 60 times), list rows and hour totals included.
// Every round of the first two starts as a program does: a new store and a new, empty window (their
// teardown is not timed).
//   First: no index of the calendar's spans yet, so every file is read and parsed (and the index
//          written).
//   Cold:  the index written by an earlier run: the files are listed, and only those whose items
//          can meet the year are parsed.
//   Warm:  the same store and window again; the folder was listed and its items read.

#include "app/Form1.h"
#include "app/SharedState.h"
#include "platform/outlook/Store.h"
#include "support/BenchStore.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace qm;

namespace {

QString storeRoot()
{
    static QTemporaryDir dir;
    static bool made = false;
    const QString root = dir.path();
    if (!made) {
        made = true;
        bench::writeFolder(root + "/Calendar", "Calendar", 1, "Calendar");
        bench::writeYearCalendar(root + "/Calendar");
    }
    return root;
}

struct Window {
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

void dropIndex()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/quillmar").removeRecursively();
}

// A new store and window each round, as in a program just started.
void freshRounds(benchmark::State& state, bool withIndex)
{
    const QString root = storeRoot();
    dropIndex();
    if (withIndex) {
        outlook::Store store(root);
        Window().find(store);
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!withIndex)
            dropIndex();
        auto store = std::make_unique<outlook::Store>(root);
        auto w = std::make_unique<Window>();
        state.ResumeTiming();
        n = w->find(*store);
        state.PauseTiming();
        w.reset();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = n;
}

void BM_FindCalendarYearFirst(benchmark::State& state) { freshRounds(state, false); }
BENCHMARK(BM_FindCalendarYearFirst)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindCalendarYearCold(benchmark::State& state) { freshRounds(state, true); }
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
    // Settings and the index go to folders of their own, not the user's.
    test::TempHome home;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
