// Making documents from a one-page template with 30 placeholders, per document: the Word stand-in
// (new document from the template, 30 whole-word replacements over the searched stories, PDF or
// print, close) beside the office's own mail merge of the same page with the same data.

#include "MailMergeAnchor.h"
#include "platform/automation/Shutdown.h"
#include "platform/office/Instance.h"
#include "platform/office/word/Word.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sdb/CommandType.hpp>
#include <com/sun/star/lang/XSingleServiceFactory.hpp>
#include <com/sun/star/sdb/XDocumentDataSource.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/MailMergeType.hpp>
#include <com/sun/star/text/XDependentTextField.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cups/cups.h>

#include <cstdio>
#include <cstdlib>

using namespace qm::office;
using namespace qm::office::word;

namespace {

constexpr int kFields = qm::bench::kMergeFields;

QString value(int record, int field) { return qm::bench::mergeValue(record, field); }

struct Setup {
    std::shared_ptr<Application> app;
    std::unique_ptr<qm::bench::MailMergeAnchor> anchor;
    QString placeholderTemplate; // .dotx with #Field1 ... #Field30

    Setup()
    {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        app = Application::create();
        anchor = std::make_unique<qm::bench::MailMergeAnchor>(app, std::initializer_list<int>{1, 20});
        placeholderTemplate = anchor->letter();
    }
    ~Setup()
    {
        anchor.reset();
        app->Quit();
    }
};

Setup& setup()
{
    static Setup* s = [] {
        try {
            return new Setup;
        } catch (const css::uno::Exception& e) {
            fprintf(stderr, "bench set-up failed: %s\n", qPrintable(toQ(e.Message)));
            std::exit(1);
        } catch (const qm::automation::AutomationError& e) {
            fprintf(stderr, "bench set-up failed: %s\n", e.what());
            std::exit(1);
        }
    }();
    return *s; // ended explicitly in main
}

// What the print run does with one token when the whole document is searched: every searched story.
void replaceText(Document& d, const QString& token, const QString& value)
{
    for (Range r : d.StoryRanges().all()) {
        const long t = r.StoryType();
        if (t != wdMainTextStory && t != wdTextFrameStory && (t < 6 || t > 11))
            continue;
        r.Find().Execute({.FindText = token, .MatchWildcards = true, .Wrap = wdFindContinue, .ReplaceWith = value,
                          .Replace = wdReplaceAll});
    }
}

QString defaultPrinter()
{
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests(&dests);
    cups_dest_t* def = cupsGetDest(nullptr, nullptr, n, dests);
    const QString name = def ? QString::fromUtf8(def->name) : QString();
    cupsFreeDests(n, dests);
    return name;
}

// range(0): 0 = saved as PDF, 1 = printed on the default printer (a PDF queue).
void BM_StandInDocument(benchmark::State& state)
{
    Setup& s = setup();
    const bool print = state.range(0) == 1;
    if (print && defaultPrinter().isEmpty()) {
        state.SkipWithError("no default printer");
        return;
    }
    int record = 0;
    for (auto _ : state) {
        ++record;
        Document d = s.app->Documents().Add(s.placeholderTemplate);
        for (int i = 1; i <= kFields; ++i)
            replaceText(d, QStringLiteral("#<Field%1>").arg(i), value(record, i));
        if (print)
            d.PrintOut();
        else
            d.SaveAs(s.anchor->dir(QStringLiteral("standin%1.pdf").arg(record % 4)));
        d.Close(false);
    }
    if (!print && !QFileInfo::exists(s.anchor->dir(QStringLiteral("standin%1.pdf").arg(record % 4))))
        state.SkipWithError("no PDF written");
    state.SetItemsProcessed(state.iterations());
}

// The office's mail merge of range(0) documents per run, each saved as a PDF of its own, or with
// range(1) == 1 printed on the default printer.
void BM_MailMergeDocument(benchmark::State& state)
{
    Setup& s = setup();
    const int records = static_cast<int>(state.range(0));
    const bool print = state.range(1) == 1;
    const QString printer = defaultPrinter();
    if (print && printer.isEmpty()) {
        state.SkipWithError("no default printer");
        return;
    }
    const QString out = s.anchor->dir(QStringLiteral("mm%1").arg(records));
    QDir().mkpath(out);
    for (auto _ : state) {
        try {
            s.anchor->merge(records, print ? printer : QString(), out);
        } catch (const css::uno::Exception& e) {
            state.SkipWithError(("mail merge failed: " + toQ(e.Message).toStdString()).c_str());
            break;
        }
    }
    if (!print && QDir(out).entryList({QStringLiteral("*.pdf")}).size() < records)
        state.SkipWithError("the mail merge wrote fewer PDFs than records");
    state.SetItemsProcessed(state.iterations() * records);
}

} // namespace

// Times are wall clock: the work happens in the office process. items_per_second is documents.
BENCHMARK(BM_StandInDocument)->ArgName("print")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_MailMergeDocument)->ArgNames({"records", "print"})->Args({1, 0})->Args({20, 0})->Args({1, 1})->Args({20, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    delete &setup();
    qm::automation::shutdown();
    benchmark::Shutdown();
    return 0;
}
