// Making documents from a one-page template with 30 placeholders, per document: the Word stand-in
// (new document from the template, 30 whole-word replacements over the searched stories, PDF or
// print, close) beside the office's own mail merge of the same page with the same data.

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

constexpr int kFields = 30;

QString value(int record, int field) { return QStringLiteral("Value %1 of record %2").arg(field).arg(record); }

struct Setup {
    QTemporaryDir dir;
    std::shared_ptr<Application> app;
    QString placeholderTemplate; // .dotx with #Field1 ... #Field30
    QString dataSource; // the database file of the CSV folder; the merge finds it by its URL
    int records = 0;

    Setup()
    {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        app = Application::create();
        placeholderTemplate = build(QString());
        createDataSource();
    }
    ~Setup()
    {
        app->Quit();
    }

    // Table "data<n>" of the CSV folder: n records.
    void writeData(int n)
    {
        QFile f(dir.filePath(QStringLiteral("csv/data%1.csv").arg(n)));
        QDir().mkpath(dir.filePath(QStringLiteral("csv")));
        f.open(QIODevice::WriteOnly);
        QStringList head;
        for (int i = 1; i <= kFields; ++i)
            head << QStringLiteral("F%1").arg(i);
        f.write(head.join(QLatin1Char(',')).toUtf8() + "\n");
        for (int r = 1; r <= n; ++r) {
            QStringList row;
            for (int i = 1; i <= kFields; ++i)
                row << QLatin1Char('"') + value(r, i) + QLatin1Char('"');
            f.write(row.join(QLatin1Char(',')).toUtf8() + "\n");
        }
    }

    void createDataSource()
    {
        writeData(1);
        writeData(20);
        Reference<css::lang::XSingleServiceFactory> context(app->instance()->create(QStringLiteral("com.sun.star.sdb.DatabaseContext")), UNO_QUERY_THROW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // The database context's way of making a new data source.
        Reference<css::beans::XPropertySet> ds(context->createInstance(), UNO_QUERY_THROW);
#pragma GCC diagnostic pop
        ds->setPropertyValue(OU("URL"), Any(toOU(QStringLiteral("sdbc:flat:") + fileUrl(dir.filePath(QStringLiteral("csv"))))));
        ds->setPropertyValue(OU("Info"), Any(props({prop("Extension", Any(OU("csv"))), prop("HeaderLine", Any(true)),
                                                    prop("FieldDelimiter", Any(OU(","))), prop("StringDelimiter", Any(OU("\""))),
                                                    prop("CharSet", Any(OU("UTF-8")))})));
        dataSource = fileUrl(dir.filePath(QStringLiteral("bench.odb")));
        Reference<css::frame::XStorable>(Reference<css::sdb::XDocumentDataSource>(ds, UNO_QUERY_THROW)->getDatabaseDocument(), UNO_QUERY_THROW)
            ->storeAsURL(toOU(dataSource), {});
    }

    // One page: a heading, then each field as "Label n: <field>" on a line of its own.
    // With a table name: mail-merge fields of that table in place of the placeholders.
    QString build(const QString& table)
    {
        const bool mergeFields = !table.isEmpty();
        Document d = app->Documents().Add();
        Reference<css::text::XTextDocument> doc(d.component(), UNO_QUERY_THROW);
        Reference<css::text::XText> text = doc->getText();
        Reference<css::text::XTextCursor> c = text->createTextCursor();
        Reference<css::lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
        text->insertString(c.get(), OU("Letter"), false);
        for (int i = 1; i <= kFields; ++i) {
            text->insertControlCharacter(c.get(), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
            text->insertString(c.get(), toOU(QStringLiteral("Label %1: ").arg(i)), false);
            if (!mergeFields) {
                text->insertString(c.get(), toOU(QStringLiteral("#Field%1").arg(i)), false);
                continue;
            }
            Reference<css::beans::XPropertySet> master(factory->createInstance(OU("com.sun.star.text.FieldMaster.Database")), UNO_QUERY_THROW);
            master->setPropertyValue(OU("DataBaseName"), Any(toOU(dataSource)));
            master->setPropertyValue(OU("DataTableName"), Any(toOU(table)));
            master->setPropertyValue(OU("DataColumnName"), Any(toOU(QStringLiteral("F%1").arg(i))));
            master->setPropertyValue(OU("DataCommandType"), Any(css::sdb::CommandType::TABLE));
            Reference<css::text::XDependentTextField> field(factory->createInstance(OU("com.sun.star.text.TextField.Database")), UNO_QUERY_THROW);
            field->attachTextFieldMaster(master);
            text->insertTextContent(c.get(), field.get(), false);
        }
        const QString path = dir.filePath(mergeFields ? table + QStringLiteral(".ott") : QStringLiteral("Letter.dotx"));
        Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
            ->storeToURL(toOU(fileUrl(path)), props({prop("FilterName", Any(mergeFields ? OU("writer8_template") : OU("MS Word 2007 XML Template")))}));
        d.Close(false);
        return path;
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
            d.SaveAs(s.dir.filePath(QStringLiteral("standin%1.pdf").arg(record % 4)));
        d.Close(false);
    }
    if (!print && !QFileInfo::exists(s.dir.filePath(QStringLiteral("standin%1.pdf").arg(record % 4))))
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
    const QString out = s.dir.filePath(QStringLiteral("mm%1").arg(records));
    QDir().mkpath(out);
    const QString table = QStringLiteral("data%1").arg(records);
    const QString mergeTemplate = s.build(table);
    for (auto _ : state) {
        Reference<css::task::XJob> job(s.app->instance()->create(QStringLiteral("com.sun.star.text.MailMerge")), UNO_QUERY_THROW);
        Sequence<css::beans::NamedValue> args(10);
        auto* a = args.getArray();
        a[0] = {OU("DataSourceName"), Any(toOU(s.dataSource))};
        a[1] = {OU("Command"), Any(toOU(table))};
        a[2] = {OU("CommandType"), Any(css::sdb::CommandType::TABLE)};
        a[3] = {OU("DocumentURL"), Any(toOU(fileUrl(mergeTemplate)))};
        a[4] = {OU("OutputType"), Any(print ? css::text::MailMergeType::PRINTER : css::text::MailMergeType::FILE)};
        a[5] = {OU("OutputURL"), Any(toOU(fileUrl(out)))};
        a[6] = {OU("FileNamePrefix"), Any(OU("mm"))};
        a[7] = {OU("SaveFilter"), Any(OU("writer_pdf_Export"))};
        a[8] = {OU("SaveAsSingleFile"), Any(false)};
        a[9] = print ? css::beans::NamedValue{OU("PrintOptions"), Any(props({prop("Name", Any(toOU(printer))), prop("Wait", Any(true))}))}
                     : css::beans::NamedValue{OU("FileNameFromColumn"), Any(false)};
        try {
            job->execute(args);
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
