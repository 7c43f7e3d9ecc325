/*
 * Drives spreadsheets in a running office process through the Excel-style objects and checks what
 * the sheets, files, print jobs and errors look like afterwards. The fixture starts one office for
 * the suite, and its teardown leaves copy mode and closes the workbooks, so the tests share the
 * process but not their documents. Tests that kill or quit an office, or need a second one to copy
 * from, start their own. The clipboard content is shared by the whole test program, so a paste
 * depends on what was last copied there. The printing tests skip themselves where no suitable
 * queue is available.
 */
#include "platform/automation/CreateObject.h"
#include "platform/office/excel/Excel.h"
#include "platform/office/word/Word.h"
#include "platform/spooler/Spooler.h"
#include "support/PrintedPdfs.h"
#include "support/TestEnv.h"

#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <csignal>
#include <pwd.h>

using qm::automation::AutomationError;
using qm::automation::Variant;
namespace xl = qm::office::excel;
namespace sp = qm::spooler;

using qm::test::cupsPdfFolder;
using qm::test::pdfText;
using qm::test::waitForPdf;

namespace {

// One instance for the suite: starting the office costs seconds.
class ExcelTest : public ::testing::Test {
protected:
    // A failed start is caught and its text kept, because the suite's set-up has no test to report
    // against; SetUp then fails every test with that text.
    static void SetUpTestSuite()
    {
        qm::test::ownPdfQueue(); // before the office starts: it reads the printers once
        try {
            app_ = xl::Application::create();
        } catch (const AutomationError& e) {
            startError_ = e.description();
        }
    }
    static void TearDownTestSuite()
    {
        if (app_)
            app_->Quit();
        app_.reset();
    }
    // A fatal failure here keeps the test body from running, so the bodies can dereference app_
    // without checking it.
    void SetUp() override
    {
        ASSERT_TRUE(app_) << "the office did not start: " << startError_.toStdString();
    }
    void TearDown() override
    {
        // Teardown runs even when SetUp failed, and then there is no application to tidy up.
        if (!app_)
            return;
        // Copy mode belongs to the application, not to a workbook. Left on by a test that stopped
        // halfway, it would make the next test's row insert bring in copied rows instead of an
        // empty one.
        app_->setCutCopyMode(false);
        // Closing a workbook moves the others down one index, so the first is closed until none is
        // left. False drops unsaved changes without asking.
        while (app_->Workbooks().Count() > 0)
            app_->Workbooks().Item(1).Close(false);
    }

    xl::Application& app() { return *app_; }

    // A template made here: a title, an empty row, a two-row block marked in column A, and an
    // empty column A below; column C hidden, block row 3 taller than the others.
    QString blockTemplate()
    {
        // The rows come out as 1 title, 2 empty, 3 and 4 the block, 5 empty, 6 footer. The tests'
        // row arithmetic rests on this layout.
        auto wb = app().Workbooks().Add();
        auto ws = wb.ActiveSheet();
        ws.Cells(1, 1).setValue(QStringLiteral("Printed by #User"));
        ws.Cells(3, 1).setValue(QStringLiteral("#"));
        ws.Cells(3, 2).setValue(QStringLiteral("#Subject"));
        ws.Cells(3, 3).setValue(QStringLiteral("#Hidden"));
        ws.Cells(4, 1).setValue(QStringLiteral("#Start"));
        ws.Cells(4, 2).setValue(QStringLiteral("Subject: #Subject"));
        ws.Cells(6, 2).setValue(QStringLiteral("footer"));
        ws.Columns(3).setHidden(true);
        ws.Rows(3).setRowHeight(30);
        // The path is the same at every call, so a later call writes over the earlier template.
        // Callers open it with Add, which leaves the file itself alone.
        const QString path = QDir::tempPath() + QStringLiteral("/block.xltx");
        wb.SaveAs(path);
        wb.Close();
        return path;
    }

    static std::shared_ptr<xl::Application> app_;
    static QString startError_;
};
std::shared_ptr<xl::Application> ExcelTest::app_;
QString ExcelTest::startError_;

// Gives the stored value as text, whereas Range::Text gives what the cell displays; the two can
// differ for a formatted number.
QString text(const xl::Range& r) { return r.Value().toString(); }

// A flat spreadsheet file with one sheet per text (its A1).
QString flatWorkbook(const QString& path, const QStringList& sheets)
{
    // The texts go into the XML as they are, so they must not contain markup characters such as &
    // or <. Sheets are named S1, S2 and so on, in the order of the list.
    QByteArray x = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
)";
    x += "<office:body><office:spreadsheet>\n";
    for (int i = 0; i < sheets.size(); ++i)
        x += "<table:table table:name=\"S" + QByteArray::number(i + 1) + "\"><table:table-row><table:table-cell>"
             "<text:p>" + sheets[i].toUtf8() + "</text:p></table:table-cell></table:table-row></table:table>\n";
    x += "</office:spreadsheet></office:body></office:document>\n";
    return qm::test::writeFile(path, x);
}

// Asks for the job list and takes an AutomationError as "not running". An empty list still counts
// as running.
bool cupsdRunning()
{
    try {
        sp::printJobs();
        return true;
    } catch (const AutomationError&) {
        return false;
    }
}

// Bounded waits: a job that never comes fails the test instead of hanging it.
std::optional<sp::PrintJob> waitForJob(int afterId, const QString& printer, int ms = 30000)
{
    // The deadline is looked at between polls, so one slow query can overrun it. A job that ended
    // badly is returned as well if done() holds for it, which is why callers that care check its
    // state.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        for (const auto& j : sp::printJobs())
            if (j.JobId > afterId && j.HostPrinterName == printer && j.done())
                return j;
        QThread::msleep(100);
    }
    return std::nullopt;
}

} // namespace

TEST_F(ExcelTest, TemplateBlockIsCopiedBelowItselfAndRemovedAtTheEnd)
{
    const QString tpl = blockTemplate();
    auto wb = app().Workbooks().Add(tpl);
    EXPECT_NE(wb.FullName(), tpl) << "a template opens as a new workbook";
    ASSERT_TRUE(app().ActiveWorkbook().has_value());
    EXPECT_TRUE(*app().ActiveWorkbook() == wb);
    auto ws = app().ActiveSheet();

    const auto used = ws.UsedRange();
    // The footer in row 6 sets the used height, and the hidden column C still counts towards the
    // used width of 3.
    EXPECT_EQ(used.Rows().Count(), 6);
    EXPECT_EQ(used.Columns().Count(), 3);
    EXPECT_TRUE(ws.Columns(3).Hidden());
    ws.Columns(3).setHidden(false);
    EXPECT_FALSE(ws.Columns(3).Hidden());

    // Two items: each copy goes below the previous one.
    for (long out : {5L, 7L}) {
        // The copies go in below the block, so the source stays at rows 3:4 for both rounds. The
        // second copy is inserted at row 7, directly under the first at 5:6.
        ws.Rows(QStringLiteral("3:4")).Select();
        ws.Rows(QStringLiteral("3:4")).Copy();
        EXPECT_TRUE(app().CutCopyMode());
        ws.Rows(out).Select();
        ws.Rows(out).Insert(xl::xlShiftDown);
        // Copy mode has to end between rounds: while it is on, Insert brings in the copied rows,
        // and without it an empty row.
        app().setCutCopyMode(false);
        EXPECT_FALSE(app().CutCopyMode());
    }
    for (long r : {5L, 7L}) {
        EXPECT_EQ(text(ws.Cells(r, 1)), QStringLiteral("#"));
        EXPECT_EQ(text(ws.Cells(r, 2)), QStringLiteral("#Subject"));
        EXPECT_EQ(text(ws.Cells(r, 3)), QStringLiteral("#Hidden"));
        EXPECT_EQ(text(ws.Cells(r + 1, 1)), QStringLiteral("#Start"));
        EXPECT_EQ(text(ws.Cells(r + 1, 2)), QStringLiteral("Subject: #Subject"));
        // Row height is a property of the row and not of its cells, so it needs a check of its
        // own. The tolerance allows for the conversion between points and the office's units.
        EXPECT_NEAR(ws.Rows(r).RowHeight(), 30, 0.5) << "row " << r << " lost its height";
    }
    // Two inserts of two rows each move the footer from 6 to 10.
    EXPECT_EQ(text(ws.Cells(10, 2)), QStringLiteral("footer")) << "rows below moved down";

    // Out of copy mode an insert adds an empty row.
    ws.Rows(9).Insert(xl::xlShiftDown);
    // Row 9 was already empty, so the footer's move from 10 to 11 is what proves that a row was
    // added.
    EXPECT_TRUE(ws.Cells(9, 1).Value().isEmpty());
    EXPECT_TRUE(ws.Cells(9, 2).Value().isEmpty());
    EXPECT_EQ(text(ws.Cells(11, 2)), QStringLiteral("footer"));

    // The template block goes; the copies move up into its place.
    ws.Rows(QStringLiteral("3:4")).Select();
    ws.Rows(QStringLiteral("3:4")).Delete();
    // Deleting two rows brings the first copy from row 5 to row 3 and the footer from 11 to 9, so
    // the used range ends at 9 as well.
    EXPECT_EQ(text(ws.Cells(3, 2)), QStringLiteral("#Subject"));
    EXPECT_EQ(text(ws.Cells(9, 2)), QStringLiteral("footer"));
    EXPECT_EQ(ws.UsedRange().Rows().Count(), 9);

    ws.Cells(2, 1).Activate();
    EXPECT_EQ(app().ActiveCell().Row(), 2);
    EXPECT_EQ(app().ActiveCell().Column(), 1);

    // Row texts the sheet cannot take are errors, not some other rows.
    for (const char* bad : {"x:y", "0:2", "", "3:"})
        EXPECT_THROW(ws.Rows(QString::fromLatin1(bad)), AutomationError) << bad;
    // A range written backwards is put in order: "4:3" begins at row 3 and holds two rows.
    EXPECT_EQ(ws.Rows(QStringLiteral("4:3")).Row(), 3);
    EXPECT_EQ(ws.Rows(QStringLiteral("4:3")).Count(), 2);
}

TEST_F(ExcelTest, FindAndReplaceByWholeCellAndByPart)
{
    auto wb = app().Workbooks().Add();
    auto ws = wb.ActiveSheet();
    const QStringList column{"#Subject", "Subject: #Subject", "#SubjectX", "#subject", "other"};
    for (int i = 0; i < column.size(); ++i)
        ws.Cells(i + 1, 1).setValue(column[i]);

    struct FindCase {
        const char* what;
        long lookAt;
        long expectRow; // 0 = not found
    };
    // The search starts after the first cell and ignores case unless told otherwise. Whole-cell
    // "#Subject" therefore meets "#subject" in row 4 before it comes round to row 1, while
    // "Subject:" is part of row 2 but the whole of no cell.
    const FindCase finds[] = {
        {"#Subject", xl::xlWhole, 4},   // after the first cell, round to it last
        {"#SubjectX", xl::xlWhole, 3},
        {"Subject:", xl::xlWhole, 0},
        {"Subject:", xl::xlPart, 2},
        {"#SUBJECTX", xl::xlPart, 3}, // case is ignored
        {"nowhere", xl::xlPart, 0},
    };
    for (const auto& c : finds) {
        auto hit = ws.Rows(QStringLiteral("1:5")).Find({QString::fromUtf8(c.what), xl::xlValues, c.lookAt});
        SCOPED_TRACE(c.what);
        if (c.expectRow == 0) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->Row(), c.expectRow);
        EXPECT_EQ(hit->Column(), 1);
    }
    // The first cell is found when it is the only match.
    ws.Cells(4, 1).setValue(QStringLiteral("x"));
    // With row 4 changed to "x", the search wraps past the end and comes back to row 1, so the
    // starting cell is put last and not left out.
    auto only = ws.Rows(QStringLiteral("1:5")).Find({QStringLiteral("#Subject"), xl::xlValues, xl::xlWhole});
    ASSERT_TRUE(only.has_value());
    EXPECT_EQ(only->Row(), 1);
    // Puts the lower-case text back, since the replacements below use it to tell case-matched from
    // case-blind.
    ws.Cells(4, 1).setValue(QStringLiteral("#subject"));
    // Rows limit the search.
    EXPECT_FALSE(ws.Rows(QStringLiteral("5:5")).Find({QStringLiteral("#Subject"), xl::xlValues, xl::xlPart}));

    // Whole cell, case matched: only the exact cell; the value goes in unchanged.
    const QString value = QStringLiteral(R"(C:\dir & $1 \n)");
    // The replacement holds a backslash, &, $1 and \n, which a regular-expression replace could
    // expand. The cell must end up with exactly these characters.
    ws.Rows(QStringLiteral("1:5")).Replace({QStringLiteral("#Subject"), value, xl::xlWhole, xl::xlByRows, true});
    EXPECT_EQ(text(ws.Cells(1, 1)), value);
    EXPECT_EQ(text(ws.Cells(2, 1)), QStringLiteral("Subject: #Subject"));
    EXPECT_EQ(text(ws.Cells(3, 1)), QStringLiteral("#SubjectX"));
    EXPECT_EQ(text(ws.Cells(4, 1)), QStringLiteral("#subject"));

    // Part of a cell: inside longer texts too, still matching case.
    ws.Cells().Replace({QStringLiteral("#Subject"), QStringLiteral("Hello"), xl::xlPart, xl::xlByRows, true});
    // The whole-cell pass left this cell alone. A partial replace keeps the text around the match,
    // so "Subject: " stays here and the trailing X stays in the next row.
    EXPECT_EQ(text(ws.Cells(2, 1)), QStringLiteral("Subject: Hello"));
    EXPECT_EQ(text(ws.Cells(3, 1)), QStringLiteral("HelloX"));
    EXPECT_EQ(text(ws.Cells(4, 1)), QStringLiteral("#subject"));
    // The closing false turns case matching off, so the upper-case pattern now finds the
    // "#subject" that the earlier passes left.
    ws.Cells().Replace({QStringLiteral("#SUBJECT"), QStringLiteral("low"), xl::xlPart, xl::xlByRows, false});
    EXPECT_EQ(text(ws.Cells(4, 1)), QStringLiteral("low"));
}

TEST_F(ExcelTest, ValuesAndCellFormats)
{
    auto ws = app().Workbooks().Add().ActiveSheet();
    struct ValueCase {
        const char* in;
        bool number;
    };
    // Plain numbers become numbers; nothing else turns into a number or a formula.
    const ValueCase values[] = {{"42", true}, {"-3.5", true}, {"01234", false},
                                {"=1+1", false}, {"12 Main St", false}, {"", false}};
    for (const auto& c : values) {
        SCOPED_TRACE(c.in);
        // The same cell takes all the values in turn, so each has to replace the type the one
        // before it left. The empty text comes last and must clear the string under it.
        auto cell = ws.Cells(1, 1);
        cell.setValue(QString::fromUtf8(c.in));
        const Variant v = cell.Value();
        if (*c.in == 0)
            EXPECT_TRUE(v.isEmpty());
        else if (c.number)
            EXPECT_DOUBLE_EQ(v.toDouble(), QString::fromUtf8(c.in).toDouble());
        else
            EXPECT_EQ(v.kind(), qm::automation::VarKind::String);
        // What the user sees must equal what was typed, whichever type it was stored as: "01234"
        // keeps its leading zero because it stays text.
        if (*c.in) {
            EXPECT_EQ(cell.Text(), QString::fromUtf8(c.in));
        }
    }
    ws.Cells(2, 1).setValue(Variant(7.25));
    EXPECT_DOUBLE_EQ(ws.Cells(2, 1).Value().toDouble(), 7.25);

    // A block: every cell, also beyond what was used so far; an empty value clears it.
    auto rows = ws.Rows(QStringLiteral("30:31"));
    rows.setValue(QStringLiteral("x"));
    EXPECT_EQ(text(ws.Cells(30, 1)), QStringLiteral("x"));
    // Column 50 lies far outside what the sheet used before, so this shows that the fill covers
    // the rows and not just the used part of them.
    EXPECT_EQ(text(ws.Cells(31, 50)), QStringLiteral("x"));
    rows.setValue(Variant());
    EXPECT_TRUE(ws.Cells(31, 50).Value().isEmpty());
    const auto used = ws.UsedRange();
    // First row plus row count minus 1 is the last used row. Should clearing only blank the cells
    // and leave them counted, this would give 31.
    EXPECT_LT(used.Row() + used.Rows().Count() - 1, 30) << "the cleared rows still count as used";
    ws.Rows(QStringLiteral("30:30")).setValue(QStringLiteral("01234"));
    // Filling a whole row follows the same rule as setting a single cell: a leading zero keeps the
    // value a string.
    EXPECT_EQ(ws.Cells(30, 7).Value().kind(), qm::automation::VarKind::String);

    auto cell = ws.Cells(3, 2);
    cell.Font().setName(QStringLiteral("DejaVu Serif"));
    cell.Font().setSize(14);
    cell.Font().setBold(true);
    cell.Font().setItalic(true);
    // Font() is fetched anew for each read, so the values come back through a fresh object and not
    // from one that just remembers what it was given.
    EXPECT_EQ(cell.Font().Name(), QStringLiteral("DejaVu Serif"));
    EXPECT_DOUBLE_EQ(cell.Font().Size(), 14);
    EXPECT_TRUE(cell.Font().Bold());
    EXPECT_TRUE(cell.Font().Italic());
    EXPECT_FALSE(ws.Cells(3, 3).Font().Bold());

    // General comes last so that it has an earlier alignment to undo. xlCenter serves both
    // directions, and each setter has to map it for its own axis.
    for (long h : {xl::xlCenter, xl::xlRight, xl::xlLeft, xl::xlGeneral}) {
        cell.setHorizontalAlignment(h);
        EXPECT_EQ(cell.HorizontalAlignment(), h);
    }
    for (long v : {xl::xlTop, xl::xlCenter, xl::xlBottom}) {
        cell.setVerticalAlignment(v);
        EXPECT_EQ(cell.VerticalAlignment(), v);
    }
    EXPECT_FALSE(cell.WrapText());
    cell.setWrapText(true);
    EXPECT_TRUE(cell.WrapText());
    EXPECT_THROW(cell.setHorizontalAlignment(12345), AutomationError);
}

TEST_F(ExcelTest, PageBreakPictureAndHyperlinks)
{
    auto ws = app().Workbooks().Add().ActiveSheet();
    for (int r = 1; r <= 8; ++r)
        ws.Cells(r, 1).setValue(QStringLiteral("row %1").arg(r));

    auto found = ws.Rows(QStringLiteral("1:8")).Find({QStringLiteral("row 5"), xl::xlValues, xl::xlWhole});
    ASSERT_TRUE(found.has_value());
    // The page break below is placed by the active cell, so the cell that was found has to become
    // active first.
    found->Activate();
    found->Select();
    EXPECT_EQ(ws.HPageBreaks().Count(), 0);
    ws.HPageBreaks().Add(app().ActiveCell());
    ASSERT_EQ(ws.HPageBreaks().Count(), 1);
    EXPECT_EQ(ws.HPageBreaks().Item(1), 5) << "the break comes above the found cell's row";

    // 160 x 80 pixels at 96 dpi: 120 x 60 points.
    QImage img(160, 80, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    // 96 dots per inch divided by 0.0254 metres is 3779.5, stored as 3780. At that density 160
    // pixels are 160 * 72 / 96 = 120 points.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    const QString jpg = QDir::tempPath() + QStringLiteral("/ContactPicture.jpg");
    ASSERT_TRUE(img.save(jpg, "JPG"));
    // Insert takes no position, so the active cell decides where the picture lands.
    ws.Cells(3, 2).Select();
    ws.Cells(3, 2).Activate();
    ws.Pictures().Insert(jpg);
    ASSERT_EQ(ws.Pictures().Count(), 1);
    const auto pic = ws.Pictures().Item(1);
    EXPECT_NEAR(pic.Width, 120, 1.5);
    EXPECT_NEAR(pic.Height, 60, 1.5);
    // At the active cell: B3 begins one column and two rows in.
    EXPECT_GT(pic.Left, 0);
    EXPECT_GT(pic.Top, 0);
    ws.Cells(1, 1).Select();
    ws.Pictures().Insert(jpg);
    ASSERT_EQ(ws.Pictures().Count(), 2);
    // The second picture goes in at A1, so its left edge is at 0 and it sits higher than the
    // first. Item 2 being this one also shows that pictures are numbered in the order they were
    // inserted.
    EXPECT_NEAR(ws.Pictures().Item(2).Left, 0, 0.5);
    EXPECT_LT(ws.Pictures().Item(2).Top, pic.Top);
    try {
        ws.Pictures().Insert(QDir::tempPath() + QStringLiteral("/missing.jpg"));
        ADD_FAILURE() << "no error for a missing picture";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.number(), xl::xlErrMethodFailed);
    }

    // Links go into the anchor cell and the cells below it, overwriting what they held.
    ws.Cells(11, 2).setValue(QStringLiteral("old"));
    const QString folder = QDir::tempPath() + QStringLiteral("/att");
    const QStringList files{"a report.pdf", "b.txt"};
    auto anchor = ws.Cells(10, 2);
    for (const QString& f : files) {
        ws.Hyperlinks().Add(anchor, folder + QLatin1Char('/') + f, {}, {}, QStringLiteral("show ") + f);
        // Moves the anchor one cell down for the next link. The second link lands in B11, which
        // held "old".
        anchor = ws.Cells(anchor.Row() + 1, anchor.Column());
    }
    ASSERT_EQ(ws.Hyperlinks().Count(), 2);
    for (int i = 0; i < files.size(); ++i) {
        const auto link = ws.Hyperlinks().Item(i + 1);
        // The address is a URL, and the first file name contains a space. Comparing local paths
        // keeps the test independent of how the space is encoded.
        EXPECT_EQ(QUrl(link.Address).toLocalFile(), folder + QLatin1Char('/') + files[i]);
        EXPECT_EQ(link.TextToDisplay, QStringLiteral("show ") + files[i]);
        EXPECT_EQ(link.Row, 10 + i);
        EXPECT_EQ(ws.Cells(10 + i, 2).Text(), QStringLiteral("show ") + files[i]);
    }
}

TEST_F(ExcelTest, SaveAsAndOpenAgain)
{
    auto wb = app().Workbooks().Add();
    wb.ActiveSheet().Cells(2, 3).setValue(QStringLiteral("kept"));
    const QString path = QDir::tempPath() + QStringLiteral("/saved.xlsx");
    wb.SaveAs(path);
    EXPECT_EQ(wb.FullName(), path);
    EXPECT_EQ(wb.Name(), QStringLiteral("saved.xlsx"));
    wb.Close();
    EXPECT_FALSE(app().ActiveWorkbook().has_value());
    // The wb object outlives its document. Using it after Close has to raise an error and not
    // reach some other workbook.
    EXPECT_THROW(wb.ActiveSheet().Cells(1, 1).Value(), AutomationError);

    auto again = app().Workbooks().Open(path, 0L, true);
    EXPECT_EQ(text(again.ActiveSheet().Cells(2, 3)), QStringLiteral("kept"));
    auto other = app().Workbooks().Add();
    // A newly added workbook becomes the active one, so opening order matters to any code that
    // relies on ActiveWorkbook. Activate then switches back without closing either.
    EXPECT_TRUE(*app().ActiveWorkbook() == other);
    again.Activate();
    EXPECT_TRUE(*app().ActiveWorkbook() == again);
    EXPECT_EQ(app().Workbooks().Count(), 2);
}

TEST_F(ExcelTest, BadFilesGiveClearErrorsAndTheInstanceCarriesOn)
{
    struct BadCase {
        const char* name;
        QByteArray content;
        long error;
    };
    // The first file begins with the signature of a zip archive, as a real xlsx does, but has no
    // archive behind it; the second has no bytes at all. Both exist, so the error is CannotOpen
    // and not FileNotFound.
    const BadCase cases[] = {
        {"corrupt.xlsx", QByteArray("PK\x03\x04 this is not a workbook at all"), qm::office::err::CannotOpen},
        {"empty.xltx", QByteArray(), qm::office::err::CannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = qm::test::writeFile(QDir::tempPath() + QLatin1Char('/') + QLatin1String(c.name), c.content);
        try {
            app().Workbooks().Open(path);
            ADD_FAILURE() << "opened";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.number(), c.error) << e.description().toStdString();
            // The description has to name the file, since callers have nothing else to tell the
            // user which one failed.
            EXPECT_TRUE(e.description().contains(path)) << e.description().toStdString();
        }
        EXPECT_THROW(app().Workbooks().Add(path), AutomationError);
    }
    try {
        app().Workbooks().Add(QDir::tempPath() + QStringLiteral("/no such template.xltx"));
        ADD_FAILURE() << "opened";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.number(), qm::office::err::FileNotFound);
    }
    // None of the failed loads may leave a half-open workbook in the collection.
    EXPECT_EQ(app().Workbooks().Count(), 0);
    auto wb = app().Workbooks().Add();
    wb.ActiveSheet().Cells(1, 1).setValue(QStringLiteral("still here"));
    EXPECT_EQ(text(wb.ActiveSheet().Cells(1, 1)), QStringLiteral("still here"));
}

TEST_F(ExcelTest, ProgIdStartsItsOwnInstance)
{
    // Registration comes before CreateObject, which finds the class by its name. The lower-case
    // spelling in the next call shows that the lookup ignores case.
    xl::RegisterExcelProgId();
    auto obj = qm::automation::CreateObject(QStringLiteral("excel.application"));
    auto other = xl::Application::from(obj);
    // A different process id shows that CreateObject started an office of its own, so the Quit
    // below does not end the suite's.
    EXPECT_NE(other->instance()->pid(), app().instance()->pid());
    EXPECT_FALSE(obj->get(QStringLiteral("Visible")).toBool());
    obj->set(QStringLiteral("CutCopyMode"), Variant(false));
    EXPECT_THROW(obj->get(QStringLiteral("NoSuchMember")), AutomationError);
    // Taken before Quit, as it is needed to look for the process afterwards.
    const pid_t pid = other->instance()->pid();
    obj->call(QStringLiteral("Quit"));
    EXPECT_FALSE(other->instance()->alive());
    // Signal 0 sends nothing and just asks whether the process exists. A child that has ended but
    // was not waited for would still answer, so this also requires that it was reaped.
    EXPECT_NE(::kill(pid, 0), 0) << "the office process outlived Quit";
    EXPECT_THROW(xl::Application::from(std::shared_ptr<qm::automation::Object>()), AutomationError);
}

TEST_F(ExcelTest, ActiveSheetPrintsToTheDefaultQueue)
{
    if (!cupsdRunning())
        GTEST_SKIP() << "no cupsd runs here (scripts/cups-setup.sh starts one as root)";
    const QString printer = sp::defaultPrinter();
    bool pdfQueue = false;
    for (const auto& p : sp::printers())
        pdfQueue = pdfQueue || (p.name == printer && p.deviceUri.startsWith(QLatin1String("cups-pdf:")));
    if (!pdfQueue)
        GTEST_SKIP() << "the default printer is not a CUPS-PDF queue (scripts/cups-setup.sh makes one)";

    // Remembers the highest job id before printing, so that the wait below cannot settle for a job
    // already in the list.
    int lastId = 0;
    for (const auto& j : sp::printJobs())
        lastId = std::max(lastId, j.JobId);
    // Six random hex digits tie the file name, the cell and the printed page to this run, so an
    // older PDF in the same folder cannot pass for the new one.
    const QString marker = QUuid::createUuid().toString(QUuid::Id128).left(6).toUpper();
    auto wb = app().Workbooks().Add(blockTemplate());
    // Saved under a name of its own: the job carries the file's name, which callers wait for.
    const QString name = QStringLiteral("Sheet %1.xlsx").arg(marker);
    wb.SaveAs(QDir::tempPath() + QLatin1Char('/') + name);
    auto ws = wb.ActiveSheet();
    ws.Cells(3, 2).setValue(marker);
    ws.Rows(3).Select();
    ws.HPageBreaks().Add(ws.Cells(4, 1));
    ws.PrintOut();

    const auto job = waitForJob(lastId, printer);
    ASSERT_TRUE(job.has_value()) << "no finished job on " << printer.toStdString();
    EXPECT_EQ(job->state, sp::JobState::Completed) << job->Status.toStdString();
    EXPECT_TRUE(job->Document.contains(name, Qt::CaseInsensitive)) << job->Document.toStdString();
    // The PDFs are filed by user, so the folder is derived from the owner that the job itself
    // reports.
    const QString folder = cupsPdfFolder(job->Owner);
    const QString pdf = waitForPdf(folder, job->JobId);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF of job " << job->JobId << " in " << folder.toStdString();
    const QString printed = pdfText(pdf, true);
    EXPECT_TRUE(printed.contains(marker)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Printed by #User")));
    // The manual break puts row 4 on a page of its own.
    EXPECT_EQ(printed.count(QLatin1Char('\f')), 2) << printed.toStdString();
}

TEST_F(ExcelTest, SheetPrintOutPrintsTheActiveSheetAloneAndTheWorkbookAll)
{
    if (!cupsdRunning() || sp::defaultPrinter().isEmpty())
        GTEST_SKIP() << "no cupsd or no default printer (scripts/cups-setup.sh sets both up)";
    const QString printer = sp::defaultPrinter();
    const QString folder = QDir::tempPath();
    auto wb = app().Workbooks().Open(
        flatWorkbook(folder + QStringLiteral("/two sheets.fods"), {"alpha sheet text", "omega sheet text"}));
    struct PrintCase {
        bool sheetOnly;
        bool second;
    };
    for (const PrintCase c : {PrintCase{true, false}, PrintCase{false, true}}) {
        SCOPED_TRACE(c.sheetOnly ? "ActiveSheet.PrintOut" : "Workbook.PrintOut");
        // Read again in each round. With the value from the first round, the workbook's wait would
        // return the sheet's job at once.
        int lastId = 0;
        for (const auto& j : sp::printJobs())
            lastId = std::max(lastId, j.JobId);
        if (c.sheetOnly)
            wb.ActiveSheet().PrintOut();
        else
            wb.PrintOut();
        const auto job = waitForJob(lastId, printer);
        ASSERT_TRUE(job.has_value());
        const QString pdf = waitForPdf(cupsPdfFolder(job->Owner), job->JobId);
        if (pdf.isEmpty())
            GTEST_SKIP() << "the default printer does not write PDFs here";
        const QString printed = pdfText(pdf, true);
        EXPECT_TRUE(printed.contains(QStringLiteral("alpha sheet text"))) << printed.toStdString();
        // The first text is expected in both rounds, the second just when the whole workbook is
        // printed. The missing text is what shows that ActiveSheet.PrintOut left the other sheet
        // out.
        EXPECT_EQ(printed.contains(QStringLiteral("omega sheet text")), c.second) << printed.toStdString();
    }
}

// A body copied in a document of another office process, as the auxiliary document instance
// copies it, lands at the selected cell.
TEST_F(ExcelTest, PasteOfABodyCopiedInAnotherInstance)
{
    namespace css = ::com::sun::star;
    using css::uno::Reference;
    using css::uno::UNO_QUERY_THROW;
    auto writer = qm::office::Instance::start();
    {
        auto doc = writer->newDocument("private:factory/swriter", true);
        Reference<css::text::XTextDocument> td(doc, UNO_QUERY_THROW);
        auto body = td->getText();
        auto cur = body->createTextCursor();
        Reference<css::text::XTextRange> at(cur, UNO_QUERY_THROW);
        body->insertString(at, "Dear reader,", false);
        body->insertControlCharacter(at, css::text::ControlCharacter::PARAGRAPH_BREAK, false);
        body->insertString(at, "the body goes here.", false);
        // Moves to the start without selecting, then extends to the end, so the cursor spans the
        // whole body.
        cur->gotoStart(false);
        cur->gotoEnd(true);
        Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
        auto controller = model->getCurrentController();
        // The transferable is made from the controller's current selection, so selecting has to
        // come before asking for it.
        Reference<css::view::XSelectionSupplier>(controller, UNO_QUERY_THROW)->select(css::uno::Any(cur));
        qm::office::ClipContent clip;
        clip.transferable = Reference<css::datatransfer::XTransferableSupplier>(controller, UNO_QUERY_THROW)
                                ->getTransferable();
        // The data stay in the writer's process until they are pasted, so the clip carries that
        // instance along with the transferable.
        clip.source = writer;
        qm::office::clipboard() = clip;
    }

    auto ws = app().Workbooks().Add().ActiveSheet();
    ws.Cells(1, 1).setValue(QStringLiteral("above"));
    auto cell = ws.Cells(2, 2);
    cell.setValue(QString());
    cell.Select();
    ws.Paste();
    // However the office lays the paragraphs out, both reach the sheet at B2 and below.
    QString pasted;
    // Three rows are read because the two paragraphs may share a cell or take one each. The checks
    // ask just for their order and presence, not for exact cells.
    for (int r = 2; r <= 4; ++r)
        pasted += ws.Cells(r, 2).Text() + QLatin1Char('\n');
    EXPECT_TRUE(pasted.startsWith(QStringLiteral("Dear reader,"))) << pasted.toStdString();
    EXPECT_TRUE(pasted.contains(QStringLiteral("the body goes here."))) << pasted.toStdString();
    EXPECT_EQ(text(ws.Cells(1, 1)), QStringLiteral("above"));
    EXPECT_EQ(app().ActiveCell().Row(), 2) << "the selection stays where it was";

    // The copy's instance gone: the paste fails, this instance carries on.
    writer->quit();
    // The clip still points into the process that has quit. Paste has to turn the broken
    // connection into an ordinary method failure.
    try {
        ws.Paste();
        ADD_FAILURE() << "pasted from an instance that has gone";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.number(), xl::xlErrMethodFailed) << e.description().toStdString();
    }
    EXPECT_EQ(text(ws.Cells(1, 1)), QStringLiteral("above"));
    // Empties the shared clipboard, which sets up the next case and keeps the dead instance's clip
    // away from later tests.
    qm::office::clipboard() = {};
    // Nothing copied: a clear error the caller can pass over.
    try {
        ws.Paste();
        ADD_FAILURE() << "pasted nothing without an error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.number(), xl::xlErrMethodFailed);
    }
}

TEST_F(ExcelTest, AKilledInstanceGivesAnErrorNotAHang)
{
    // An instance of its own, because killing the suite's would fail all the tests after this one.
    auto own = xl::Application::create();
    auto ws = own->Workbooks().Add().ActiveSheet();
    ws.Cells(1, 1).setValue(QStringLiteral("before"));
    ::kill(own->instance()->pid(), SIGKILL);
    QElapsedTimer t;
    t.start();
    // The kill is asynchronous, so the process may look alive for a moment. The wait is bounded,
    // and the assertion after it catches a process that stays.
    while (own->instance()->alive() && t.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_FALSE(own->instance()->alive());
    try {
        ws.Cells(1, 1).setValue(QStringLiteral("after"));
        ADD_FAILURE() << "no error from a dead instance";
    } catch (const AutomationError& e) {
        // Calls to a dead office have their own error number, different from a method that failed
        // in a living one, so a caller can tell that it needs a new instance.
        EXPECT_EQ(e.number(), qm::office::err::ServerUnavailable) << e.description().toStdString();
    }
    EXPECT_THROW(own->Workbooks().Add(), AutomationError);
    own->Quit(); // must not hang or raise on a dead instance
    // The clock has run since the kill, so the limit covers the wait for its end, both failing
    // calls and Quit together.
    EXPECT_LT(t.elapsed(), 20000);
}

// The body route of the merge: an RTF body through the auxiliary document instance and its copy,
// pasted at the body's cell.
TEST_F(ExcelTest, RtfBodyThroughTheDocumentInstanceLandsAtTheCell)
{
    namespace wd = qm::office::word;
    // RTF counts font sizes in half points, so \fs20 is the 10 points asserted below. The bold
    // group closes before " notes", which gives one paragraph with two looks.
    const QString rtf = qm::test::writeFile(QDir::tempPath() + QStringLiteral("/1body.rtf"),
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\pard\\f0\\fs20 "
        "{\\b Meeting} notes\\par second paragraph\\par}");
    auto word = wd::Application::create();
    auto doc = word->Documents().Add();
    word->Selection().InsertFile(rtf);
    word->Selection().TypeBackspace();
    // Copy takes the selection, so the whole text is selected first; after typing, the selection
    // is just an insertion point.
    word->Selection().WholeStory();
    word->Selection().Copy();

    auto ws = app().Workbooks().Add().ActiveSheet();
    ws.Cells(1, 1).setValue(QStringLiteral("#RTFBody"));
    auto found = ws.Rows(QStringLiteral("1:1")).Find({QStringLiteral("#RTFBody"), xl::xlValues, xl::xlWhole});
    ASSERT_TRUE(found.has_value());
    // The placeholder is cleared and its cell selected before the paste, since Paste goes to the
    // selection and takes no target.
    found->setValue(QString());
    found->Select();
    ws.Paste();

    QString pasted;
    for (int r = 1; r <= 3; ++r)
        pasted += ws.Cells(r, 1).Text() + QLatin1Char('|');
    EXPECT_TRUE(pasted.startsWith(QStringLiteral("Meeting notes"))) << pasted.toStdString();
    EXPECT_TRUE(pasted.contains(QStringLiteral("second paragraph"))) << pasted.toStdString();
    EXPECT_FALSE(pasted.contains(QStringLiteral("rtf1"))) << "pasted as RTF source";
    // The pasted text keeps its own look piece by piece: "Meeting" bold, " notes" not.
    const auto meeting = ws.Cells(1, 1).CharactersFont(1, 7);
    // Positions count from 1: "Meeting" is 1 to 7, the space is 8 and "notes" is 9 to 13.
    const auto notes = ws.Cells(1, 1).CharactersFont(9, 5);
    EXPECT_TRUE(meeting.Bold);
    EXPECT_FALSE(notes.Bold);
    EXPECT_EQ(meeting.Name, QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(notes.Size, 10);
    doc.Close(false);
    word->Quit();
}

// Cell positions (what a picture is placed by), merged cells, the sheet's protection, and the
// length the spreadsheet's replace takes.
TEST_F(ExcelTest, CellPositionsProtectionAndTheReplaceLimit)
{
    auto ws = app().Workbooks().Add().ActiveSheet();
    ws.Rows(1).setRowHeight(20);
    ws.Rows(2).setRowHeight(30);
    EXPECT_NEAR(ws.Cells(1, 1).Top(), 0, 0.1);
    EXPECT_NEAR(ws.Cells(1, 1).Left(), 0, 0.1);
    // The top of row 3 is the height of the two rows above it, 20 + 30 = 50 points.
    EXPECT_NEAR(ws.Cells(3, 2).Top(), 50, 0.2);
    EXPECT_GT(ws.Cells(3, 2).Left(), 10);
    // Column B begins where A ends, so its left edge is A's width. C's left edge minus B's is B's
    // width, and the two must agree.
    EXPECT_NEAR(ws.Cells(3, 3).Left() - ws.Cells(3, 2).Left(), ws.Cells(3, 2).Left(), 0.2) << "columns of one width";
    EXPECT_FALSE(ws.ProtectContents());

    // 255 characters are taken, 256 refused with the cell unchanged.
    ws.Cells(4, 1).setValue(QStringLiteral("Body: #Body"));
    ws.Cells(5, 1).setValue(QStringLiteral("Body: #Body"));
    xl::ReplaceArgs a;
    a.What = QStringLiteral("#Body");
    a.Replacement = QString(255, QLatin1Char('x'));
    ws.Rows(QStringLiteral("4:4")).Replace(a);
    // The cell ends with 6 + 255 = 261 characters, so the limit applies to the replacement text
    // and not to the resulting cell.
    EXPECT_EQ(text(ws.Cells(4, 1)), QStringLiteral("Body: ") + a.Replacement);
    a.Replacement = QString(256, QLatin1Char('y'));
    try {
        ws.Rows(QStringLiteral("5:5")).Replace(a);
        ADD_FAILURE() << "a 256-character replacement was taken";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.number(), xl::xlErrMethodFailed);
    }
    // The refusal has to come before anything is written, so a caller can catch it and set the
    // value directly, as the next line does.
    EXPECT_EQ(text(ws.Cells(5, 1)), QStringLiteral("Body: #Body"));
    ws.Cells(5, 1).setValue(a.Replacement);
    EXPECT_EQ(text(ws.Cells(5, 1)), a.Replacement) << "a value of any length";

    // A sheet protected in its file says so.
    const QString path = qm::test::writeFile(QDir::tempPath() + QStringLiteral("/protected.fods"), R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="S1" table:protected="true"><table:table-row><table:table-cell><text:p>#</text:p></table:table-cell>
<table:table-cell><text:p>#Subject</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell/><table:table-cell table:number-rows-spanned="2"><text:p>#Body</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell/><table:covered-table-cell/></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
)");
    // Opening through Add, as callers do with a template, has to keep the protection the file
    // declares.
    auto locked = app().Workbooks().Add(path).ActiveSheet();
    EXPECT_TRUE(locked.ProtectContents());
    EXPECT_EQ(text(locked.Cells(1, 2)), QStringLiteral("#Subject"));
    // Merged cells: each cell of them gives the whole area, any other cell itself.
    EXPECT_EQ(locked.Cells(2, 2).MergeArea().Address(), QStringLiteral("$B$2:$B$3"));
    // B3 is the covered half of the merge and holds nothing itself, yet it reports the same area
    // as B2. A3 beside it is not merged and gives its own address.
    EXPECT_EQ(locked.Cells(3, 2).MergeArea().Address(), QStringLiteral("$B$2:$B$3"));
    EXPECT_EQ(locked.Cells(3, 1).MergeArea().Address(), QStringLiteral("$A$3"));
}
