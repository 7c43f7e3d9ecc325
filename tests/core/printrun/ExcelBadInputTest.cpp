// Spreadsheet templates a run cannot fill as they are: no marked block, a block with nothing in
// it, merged cells across the block, a protected sheet, and a workbook that carries a macro.

#include "RunFixture.h"

#include "app/SharedState.h"
#include "merge/ExcelSheet.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunState.h"
#include "platform/office/excel/Excel.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace qm;
using namespace qm::test;
namespace xl = qm::office::excel;

namespace {

// A flat spreadsheet: rows of cells (a cell "B:2" spans two columns, "R:2" two rows, both
// written before the text: "B:2|#Subject"); attrs go onto the table, scripts before the body.
QString flatSheet(const QString& name, const QList<QStringList>& rows, const QByteArray& tableAttrs = {},
                  const QByteArray& scripts = {})
{
    QByteArray x = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0"
 xmlns:ooo="http://openoffice.org/2004/office" xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
)";
    x += scripts;
    x += "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\" " + tableAttrs + ">\n";
    for (const QStringList& row : rows) {
        x += "<table:table-row>";
        for (QString cell : row) {
            QByteArray attrs;
            if (cell.startsWith(QLatin1String("B:")) || cell.startsWith(QLatin1String("R:"))) {
                attrs = cell.startsWith(QLatin1Char('B')) ? " table:number-columns-spanned=\"" : " table:number-rows-spanned=\"";
                attrs += cell.mid(2, 1).toUtf8() + "\"";
                cell = cell.mid(4);
            }
            if (cell == QLatin1String("-"))
                x += "<table:covered-table-cell/>";
            else if (cell.isEmpty())
                x += "<table:table-cell" + attrs + "/>";
            else
                x += "<table:table-cell" + attrs + " office:value-type=\"string\"><text:p>" + cell.toHtmlEscaped().toUtf8() +
                     "</text:p></table:table-cell>";
        }
        x += "</table:table-row>\n";
    }
    x += "</table:table></office:spreadsheet></office:body></office:document>\n";
    return writeFile(QDir::homePath() + QStringLiteral("/src/") + name + QStringLiteral(".fods"), x);
}

QString asTemplate(const QString& flat, const QString& name)
{
    return convertFile(flat, templateDir() + name, QString(), QStringLiteral("Calc MS Excel 2007 XML Template"));
}

// A show run of two mails through the template; the workbook it leaves open.
struct SheetRun {
    FakeHost host;
    QList<int> printed;
    std::shared_ptr<xl::Application> xl;

    explicit SheetRun(const QString& templ)
    {
        setUpMailList(host, {QStringLiteral("One"), QStringLiteral("Two")});
        host.templ = templ;
        registerTestMailPrinter([this](int listIndex) { printed << listIndex; });
        merge::RegisterExcelEngine();
        int mode = app::PrintMode::Show;
        merge::PrintSelectedItems(host, mode);
        if (!merge::instancesLeftOpen().isEmpty())
            xl = xl::Application::from(merge::instancesLeftOpen().at(0));
    }
    QString at(long r, long c) const { return xl->ActiveSheet().Cells(r, c).Value().toString(); }
};

} // namespace

TEST_F(PrintRunTest, SheetsThatCannotBeFilledSayWhyAndStopBeforeAnyItem)
{
    struct Case {
        const char* name;
        QList<QStringList> rows;
        QByteArray tableAttrs;
        const char* message;
    } cases[] = {
        {"MNoBlock.xltx", {{"Mails"}, {"x", "#Subject"}, {"", "#Body"}}, {}, "no block"},
        {"MLocked.xltx", {{"Mails"}, {"#", "#Subject"}, {"", "end"}}, "table:protected=\"true\"", "protected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        asTemplate(flatSheet(QString::fromLatin1(c.name), c.rows, c.tableAttrs), QString::fromLatin1(c.name));
        SheetRun run{QString::fromLatin1(c.name)};
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.lastPrompt().contains(QString::fromLatin1(c.message))) << boxes.lastPrompt().toStdString();
        EXPECT_TRUE(run.printed.isEmpty()) << "no item reached its printer";
        EXPECT_EQ(run.host.selection(), (QVector<bool>{true, true})) << "nothing was handled";
        EXPECT_FALSE(app::state().run.Busy);
        EXPECT_FALSE(app::state().run.StopRequested);
        // The workbook stays open for the user to see, its rows not copied.
        ASSERT_TRUE(run.xl);
        EXPECT_EQ(run.at(1, 1), QStringLiteral("Mails"));
        EXPECT_EQ(run.at(3, 2), c.rows[2][1]);
        EXPECT_EQ(run.xl->ActiveSheet().UsedRange().Rows().Count(), 3);
        quitLeftInstances();
    }
}

TEST_F(PrintRunTest, AnEmptyBlockAndMergedCellsFillOrSayWhyTheyCannot)
{
    // A block of one row that holds nothing but its mark: nothing to fill, and no row is left.
    asTemplate(flatSheet(QStringLiteral("MEmpty"), {{"Mails"}, {"#"}, {"", "footer"}}), QStringLiteral("MEmpty.xltx"));
    {
        SheetRun run{QStringLiteral("MEmpty.xltx")};
        EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
        EXPECT_EQ(run.printed, (QList<int>{1, 2}));
        ASSERT_TRUE(run.xl);
        EXPECT_EQ(run.at(1, 1), QStringLiteral("Mails"));
        EXPECT_EQ(run.at(4, 2), QStringLiteral("footer")) << "two empty copies between heading and footer";
        quitLeftInstances();
    }
    // Cells merged inside a row of the block are copied with it.
    asTemplate(flatSheet(QStringLiteral("MMerged"), {{"Mails"}, {"#", "B:2|#Subject", "-"}, {"", "after"}}),
               QStringLiteral("MMerged.xltx"));
    {
        SheetRun run{QStringLiteral("MMerged.xltx")};
        EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
        ASSERT_TRUE(run.xl);
        EXPECT_EQ(run.at(2, 2), QStringLiteral("One"));
        EXPECT_EQ(run.at(3, 2), QStringLiteral("Two"));
        EXPECT_EQ(run.at(4, 2), QStringLiteral("after"));
        quitLeftInstances();
    }
    // A cell merged from the block's last row into the row below would leave every copy empty: a
    // message names it, the run stops before any item, and the sheet keeps its template rows.
    asTemplate(flatSheet(QStringLiteral("MAcross"), {{"Mails"}, {"#", "#Subject"}, {"x", "R:2|#Body"}, {"", "-"}, {"", "after"}}),
               QStringLiteral("MAcross.xltx"));
    SheetRun run{QStringLiteral("MAcross.xltx")};
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.lastPrompt().contains(QStringLiteral("merged cell (B3:B4)"))) << boxes.lastPrompt().toStdString();
    EXPECT_FALSE(app::state().run.Busy);
    EXPECT_FALSE(app::state().run.StopRequested);
    EXPECT_EQ(run.host.selection(), (QVector<bool>{true, true})) << "nothing was handled";
    EXPECT_TRUE(run.printed.isEmpty());
    ASSERT_TRUE(run.xl);
    EXPECT_EQ(run.at(2, 2), QStringLiteral("#Subject"));
    EXPECT_EQ(run.at(3, 2), QStringLiteral("#Body"));
    EXPECT_EQ(run.at(5, 2), QStringLiteral("after"));
}

// A macro that would write a file when the workbook opens: the workbook is filled, the file
// never appears.
TEST_F(PrintRunTest, AWorkbookMacroNeverRuns)
{
    const QString witness = QDir::homePath() + QStringLiteral("/macro-ran.txt");
    const QByteArray scripts = R"(<office:scripts><office:script script:language="ooo:Basic"><ooo:libraries>
<ooo:library-embedded ooo:name="Standard"><ooo:module ooo:name="Module1"><ooo:source-code>Sub Main
  Open ")" + witness.toUtf8() + R"(" For Output As #1
  Print #1, "ran"
  Close #1
End Sub
</ooo:source-code></ooo:module></ooo:library-embedded></ooo:libraries></office:script>
<office:event-listeners><script:event-listener script:language="ooo:script" script:event-name="office:load"
 xlink:href="vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location=document" xlink:type="simple"/>
<script:event-listener script:language="ooo:script" script:event-name="office:new"
 xlink:href="vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location=document" xlink:type="simple"/>
</office:event-listeners></office:scripts>
)";
    const QString ods = convertFile(flatSheet(QStringLiteral("macro"), {{"Mails"}, {"#", "#Subject"}}, {}, scripts),
                                    QDir::homePath() + QStringLiteral("/src/MMacro.ods"), QString(), QStringLiteral("calc8"));
    // The workbook really carries the macro and its binding to the opening of the workbook.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), ods, QStringLiteral("Basic/Standard/Module1.xml"),
                                          QStringLiteral("content.xml")});
    ASSERT_TRUE(unzip.waitForFinished(10000));
    const QByteArray inside = unzip.readAllStandardOutput();
    ASSERT_TRUE(inside.contains("macro-ran.txt")) << inside.left(400).toStdString();
    ASSERT_TRUE(inside.contains("Standard.Module1.Main")) << "bound to an event";
    // Kept in the spreadsheet's own format under a spreadsheet name, as a user might.
    QFile::copy(ods, templateDir() + QStringLiteral("MMacro.xlt"));

    SheetRun run{QStringLiteral("MMacro.xlt")};
    EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
    ASSERT_TRUE(run.xl);
    EXPECT_EQ(run.at(2, 2), QStringLiteral("One"));
    EXPECT_EQ(run.at(3, 2), QStringLiteral("Two"));
    EXPECT_FALSE(QFileInfo::exists(witness)) << "the macro ran";
}
