// The print run per item: 100 mails on a one-page Memo template of 30 placeholders printed to the
// default (CUPS-PDF) queue, 500 mails on a Table template in one shared document, 500 mails on
// a spreadsheet template (a block of two rows, one copy per mail) in one sheet, 100 mails on a
// label sheet of 24 labels (five sheets) and 100 report blocks in one document. Each run's time
// per item is given beside the office's own mail merge of such a page printed to the same queue,
// measured in the same program (the anchor), and as a ratio to it.

#include "MailMergeAnchor.h"
#include "app/SharedState.h"
#include "platform/automation/Shutdown.h"
#include "merge/ExcelSheet.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunHost.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "merge/RowReplacements.h"
#include "platform/automation/Error.h"
#include "platform/office/ProgIds.h"
#include "platform/office/Uno.h"
#include "platform/office/excel/Excel.h"
#include "platform/office/word/Word.h"
#include "platform/spooler/Spooler.h"
#include "platform/win/MessageBox.h"

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>

#include <benchmark/benchmark.h>

#include <memory>

#include <cstdio>
#include <cstdlib>

using namespace qm;
namespace css = qm::office::css;

namespace {

constexpr int kFields = bench::kMergeFields;
constexpr int kAnchorRecords = 20;

class Host : public merge::PrintRunHost {
public:
    struct Row {
        QString key;
        bool selected = true;
    };
    QVector<Row> rows;
    QString templ;

    int rowCount() const override { return int(rows.size()); }
    bool rowSelected(int r) const override { return rows[r - 1].selected; }
    void setRowSelected(int r, bool s) override { rows[r - 1].selected = s; }
    QString rowKey(int r) const override { return rows[r - 1].key; }
    QString rowText(int, int) const override { return {}; }
    void ensureRowVisible(int) override {}
    void focusList() override {}
    int sortColumn() const override { return 0; }
    QString templateName() const override { return templ; }
    void saveTemplateChoice() override {}
    QDate selStart() const override { return {}; }
    QDate selEnd() const override { return {}; }
    QString folderCaption() const override { return QStringLiteral("Inbox (1)"); }
    bool saveDocs() const override { return false; }
    bool separatorPage() const override { return false; }
    QString labelCopies() const override { return QStringLiteral("1"); }
    QString labelRow() const override { return QStringLiteral("1"); }
    QString pauseMs() const override { return {}; }
    bool dateFiltered() const override { return false; }
    void setProgress(int) override {}
    void setProgressVisible(bool) override {}
    void setCaptions(const QString&, const QString&, const QString&) override {}
};

class Mail : public automation::Object {
public:
    explicit Mail(int n) : n_(n) {}
    QString typeName() const override { return QStringLiteral("MailItem"); }
    automation::Variant get(const QString& member, const automation::Args& = {}) override
    {
        if (member.compare(QLatin1String("Class"), Qt::CaseInsensitive) == 0)
            return automation::Variant(43);
        automation::raise(438, QStringLiteral("no such member"));
    }
    int n_;
};

QString value(int record, int field) { return bench::mergeValue(record, field); }

// The print server converts the jobs of a run after it: a timed run waits until the queue has
// done the earlier ones, so that no run is charged with another's conversions.
void settleQueue()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        bool busy = false;
        try {
            for (const auto& j : spooler::printJobs())
                busy |= !j.done();
        } catch (const automation::AutomationError&) {
            return;
        }
        if (!busy)
            return;
        QThread::msleep(50);
    }
}

struct Setup {
    QTemporaryDir dir;
    std::shared_ptr<office::word::Application> maker;
    std::unique_ptr<bench::MailMergeAnchor> anchor;
    double anchorMs = 0; // the mail merge's time per record printed, once measured

    Setup()
    {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        office::registerProgIds();
        office::Instance::keepSpare(true); // as the program does at its start
        maker = office::word::Application::create();
        app::state().settings.TemplateDir = dir.path() + QStringLiteral("/");
        QByteArray memo;
        for (int i = 1; i <= kFields; ++i)
            memo += QStringLiteral("\\pard Label %1: #Field%1\\par\n").arg(i).toUtf8();
        store(QStringLiteral("MMemo.dotx"), memo);
        QByteArray table = "\\pard Table\\par\n\\trowd\\cellx2000\\cellx4000\\cellx6000"
                           "\\pard\\intbl One\\cell Two\\cell Three\\cell\\row\n"
                           "\\trowd\\cellx2000\\cellx4000\\cellx6000"
                           "\\pard\\intbl #Field1\\cell #Field2\\cell #Field3\\cell\\row\n\\pard\\par\n";
        store(QStringLiteral("MTable.dotx"), table);
        office::excel::RegisterExcelProgId();
        merge::RegisterExcelEngine();
        storeSheet(QStringLiteral("MList.xltx"));
        // A label sheet of 3 x 8 cells, the marked label block in the first cell.
        QByteArray label = "\\pard Labels\\par\n";
        for (int r = 0; r < 8; ++r) {
            label += "\\trowd\\cellx3000\\cellx6000\\cellx9000";
            for (int c = 0; c < 3; ++c)
                label += r == 0 && c == 0 ? "\\pard\\intbl <%#Field1\\line #Field2\\line #Field3%>\\cell " : "\\pard\\intbl\\cell ";
            label += "\\row\n";
        }
        store(QStringLiteral("MLabel.dotx"), label + "\\pard\\par\n");
        store(QStringLiteral("MReport.dotx"), "\\pard Report\\par\n\\pard <%Item #Field1 #Field2 #Field3%>\\par\n");
        merge::itemPrinters().PrintMail = [](int&, int& listIndex, int& docMode, QString) {
            const bool area = docMode > 2;
            merge::RowReplacements rowBatch; // as the mail printer's fields, which read only the item
            for (int i = 1; i <= kFields; ++i)
                merge::ReplaceText(QStringLiteral("#<Field%1>").arg(i), value(listIndex, i), true, area, true);
        };
    }
    ~Setup()
    {
        anchor.reset();
        maker->Quit();
    }

    // The office's own mail merge of kAnchorRecords records printed on the default queue, per
    // record: the best of three merges, so that one slow moment of a shared machine does not
    // flatter the ratios.
    double mergeMsPerRecord()
    {
        settleQueue();
        if (!anchor)
            anchor = std::make_unique<bench::MailMergeAnchor>(maker, std::initializer_list<int>{kAnchorRecords});
        double best = 0;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            anchor->merge(kAnchorRecords, spooler::defaultPrinter());
            const double ms = double(t.nsecsElapsed()) / 1e6 / kAnchorRecords;
            best = i == 0 ? ms : std::min(best, ms);
        }
        anchorMs = best;
        return best;
    }

    void store(const QString& name, const QByteArray& rtf)
    {
        const QString src = dir.filePath(name + QStringLiteral(".rtf"));
        QFile f(src);
        f.open(QIODevice::WriteOnly);
        f.write("{\\rtf1\\ansi " + rtf + "}");
        f.close();
        auto comp = maker->instance()->load(src, {});
        office::Reference<css::frame::XStorable>(comp, office::UNO_QUERY_THROW)
            ->storeToURL(office::toOU(office::fileUrl(dir.filePath(name))),
                         office::props({office::prop("FilterName", office::Any(office::OU("MS Word 2007 XML Template")))}));
        office::Reference<css::util::XCloseable>(comp, office::UNO_QUERY_THROW)->close(true);
    }

    // A heading, then a block of two rows with three of the fields.
    void storeSheet(const QString& name)
    {
        auto xl = office::excel::Application::create();
        auto wb = xl->Workbooks().Add();
        auto ws = wb.ActiveSheet();
        ws.Cells(1, 1).setValue(QStringLiteral("Mails of #Folder"));
        ws.Cells(2, 1).setValue(QStringLiteral("#"));
        ws.Cells(2, 2).setValue(QStringLiteral("#Field1"));
        ws.Cells(2, 3).setValue(QStringLiteral("#Field2"));
        ws.Cells(3, 1).setValue(QStringLiteral("From:"));
        ws.Cells(3, 2).setValue(QStringLiteral("#Field3"));
        wb.SaveAs(dir.filePath(name));
        wb.Close();
        xl->Quit();
    }

    void list(Host& host, int n)
    {
        app::state().items.ItemList.clear();
        host.rows.clear();
        for (int i = 1; i <= n; ++i) {
            app::state().items.ItemList.append(automation::Variant(std::make_shared<Mail>(i)));
            host.rows.append({QStringLiteral("M%1").arg(i), true});
        }
    }
};

std::unique_ptr<Setup>& setupSlot()
{
    static std::unique_ptr<Setup> s;
    return s;
}

Setup& setup()
{
    auto& s = setupSlot();
    if (!s) {
        try {
            s = std::make_unique<Setup>();
        } catch (const std::exception& e) {
            fprintf(stderr, "bench set-up failed: %s\n", e.what());
            std::exit(1);
        }
    }
    return *s;
}

int lastJob()
{
    int id = 0;
    for (const auto& j : spooler::printJobs())
        id = std::max(id, j.JobId);
    return id;
}

void run(benchmark::State& state, const QString& templ, int items, int expectedJobs)
{
    Setup& s = setup();
    if (spooler::defaultPrinter().isEmpty()) {
        state.SkipWithError("no default printer (run scripts/cups-setup.sh)");
        return;
    }
    try {
        if (s.anchorMs <= 0)
            s.mergeMsPerRecord();
    } catch (const css::uno::Exception& e) {
        state.SkipWithError(("mail merge failed: " + office::toQ(e.Message).toStdString()).c_str());
        return;
    }
    win::MessageBoxScript boxes;
    Host host;
    host.templ = templ;
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.list(host, items);
        settleQueue();
        const int before = lastJob();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        int mode = app::PrintMode::Print;
        merge::PrintSelectedItems(host, mode);
        ms += double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        int jobs = 0;
        for (const auto& j : spooler::printJobs())
            jobs += j.JobId > before;
        if (jobs < expectedJobs || boxes.count() > 0) {
            const QString why = QStringLiteral("the run did not print what it should (%1 of %2 jobs) %3")
                                    .arg(jobs)
                                    .arg(expectedJobs)
                                    .arg(boxes.lastPrompt());
            state.SkipWithError(why.toStdString().c_str());
            break; // timing stays paused: an errored run may not resume it
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
    const double perItem = ms / double(state.iterations() * items);
    state.counters["ms_per_item"] = perItem;
    state.counters["merge_ms_per_record"] = s.anchorMs;
    state.counters["ratio_to_merge"] = perItem / s.anchorMs;
}

// The anchor on its own line of the report.
void BM_MailMergePrinted20(benchmark::State& state)
{
    Setup& s = setup();
    if (spooler::defaultPrinter().isEmpty()) {
        state.SkipWithError("no default printer (run scripts/cups-setup.sh)");
        return;
    }
    for (auto _ : state) {
        try {
            s.mergeMsPerRecord();
        } catch (const css::uno::Exception& e) {
            state.SkipWithError(("mail merge failed: " + office::toQ(e.Message).toStdString()).c_str());
            return;
        }
    }
    state.counters["merge_ms_per_record"] = s.anchorMs;
}

void BM_MemoPrintRun100(benchmark::State& state) { run(state, QStringLiteral("MMemo.dotx"), 100, 100); }
void BM_TablePrintRun500(benchmark::State& state) { run(state, QStringLiteral("MTable.dotx"), 500, 1); }
void BM_LabelPrintRun100(benchmark::State& state) { run(state, QStringLiteral("MLabel.dotx"), 100, 5); }
void BM_ReportPrintRun100(benchmark::State& state) { run(state, QStringLiteral("MReport.dotx"), 100, 1); }

void BM_SheetPrintRun500(benchmark::State& state) { run(state, QStringLiteral("MList.xltx"), 500, 1); }

BENCHMARK(BM_MailMergePrinted20)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MemoPrintRun100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TablePrintRun500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SheetPrintRun500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LabelPrintRun100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ReportPrintRun100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication a(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    setupSlot().reset(); // ended explicitly, while the office runtime still stands
    qm::automation::shutdown();
    benchmark::Shutdown();
    return 0;
}
