/*
 * Tests the spreadsheet engine step by step on small sheets, without a whole print run. Preparing
 * finds the marked block and sets the first output row; each item then copies the block, fills its
 * copy and moves on to the next output row; finishing removes the template block, cuts leftover
 * placeholders and drops empty caret rows. The steps share the block state and the run state, so
 * they must be called in that order. Rows therefore have two numbers in these tests: before the
 * finish, and after it, when the copies have moved up by the height of the block.
 */
#include "RunFixture.h"

#include "app/SharedState.h"
#include "merge/ExcelSheet.h"
#include "merge/PrintRunHost.h"
#include "merge/PrintRunState.h"
#include "platform/office/excel/Excel.h"
#include "support/SheetCells.h"

using namespace qm;
using namespace qm::test;
namespace xl = qm::office::excel;

namespace {

// The sheet engine on workbooks made here, in one office instance for the suite.
class ExcelSheetTest : public PrintRunTest {
protected:
    // The office instance is shared by all tests of the suite, so it ends here and not in
    // TearDown. The pointer is emptied too, which lets SetUp start a new instance if the suite
    // runs again in the same process.
    static void TearDownTestSuite()
    {
        if (app_)
            app_->Quit();
        app_.reset();
    }
    // The engine functions take no application argument; they work on the one in the run state,
    // which therefore has to be set before any of them is called.
    void SetUp() override
    {
        PrintRunTest::SetUp();
        if (!app_)
            app_ = xl::Application::create();
        merge::printRun().IsWord = false;
        merge::printRun().ExcelApp = app_;
    }
    // The workbooks are closed because the instance lives on into the next test. The active host
    // is cleared because a test may have set one from its own stack.
    void TearDown() override
    {
        closeWorkbooks(app_);
        merge::setActiveRunHost(nullptr);
        PrintRunTest::TearDown();
    }

    xl::Worksheet sheet(const QList<Cell>& cells)
    {
        return sheetOf(*app_, cells);
    }
    // Rows and columns count from 1, and an empty cell reads as an empty string.
    static QString at(const xl::Worksheet& ws, long r, long c) { return ws.Cells(r, c).Value().toString(); }
    void expectCells(const xl::Worksheet& ws, const QList<Cell>& cells)
    {
        for (const Cell& c : cells)
            EXPECT_EQ(at(ws, c.row, c.column), QString::fromUtf8(c.text)) << "cell " << c.row << "," << c.column;
    }
    // One item: copy, the placeholders with their values, next block.
    void item(const QList<std::pair<QString, QString>>& values, bool lTest = true)
    {
        merge::ExcelCopyBlock();
        // A token with an angle bracket, such as "#<Subject>", is passed as a whole-cell match,
        // one without it as literal text. An empty list leaves the copy with its placeholders, for
        // the finish to cut.
        for (const auto& [token, value] : values)
            merge::ExcelReplaceText(token, value, token.contains(QLatin1Char('<')), lTest, true);
        merge::ExcelNextBlock();
    }

    static std::shared_ptr<xl::Application> app_;
};
std::shared_ptr<xl::Application> ExcelSheetTest::app_;

} // namespace

TEST_F(ExcelSheetTest, BlockIsCopiedPerItemFilledInItsCopyAndMovedUpAtTheEnd)
{
    // Column A is filled in rows 3 and 4 and empty in row 5, so the block is rows 3 to 4 and the
    // first copy starts in row 5. "elsewhere" widens the used range to five columns without
    // belonging to the block.
    auto ws = sheet({{1, 1, "Printed by #User"},
                     {3, 1, "#"},
                     {3, 2, "#Subject"},
                     {3, 3, "#Hidden"},
                     {4, 1, "#Start"},
                     {4, 2, "Subject: #Subject"},
                     {4, 4, "No. # 5"},
                     {6, 2, "footer"},
                     {6, 5, "elsewhere"}});
    // Column 3 holds a placeholder of the block and must be shown while it is filled; column 5 is
    // hidden too, but has nothing in the block.
    ws.Columns(3).setHidden(true);
    ws.Columns(5).setHidden(true);

    merge::ExcelPrepareSheet();
    // A reference to the live state, so the later checks of the output row see each step.
    const merge::ExcelBlockState& xl = merge::excelBlock();
    EXPECT_EQ(xl.XlBlockFirst, 3);
    EXPECT_EQ(xl.XlBlockLast, 4);
    EXPECT_EQ(xl.XlOutRow, 5);
    EXPECT_EQ(xl.XlUsedCols, 5);
    EXPECT_EQ(at(ws, 3, 1), QString()) << "the lone mark is emptied";
    EXPECT_EQ(at(ws, 4, 1), QStringLiteral("#Start")) << "a placeholder in column A stays";
    EXPECT_FALSE(ws.Columns(3).Hidden()) << "the block's hidden column is shown while filling";
    // The cells' text with a return after each; the replacements that ask for the template test
    // depend on it.
    const QString& t = merge::printRun().TemplateText;
    EXPECT_TRUE(t.contains(QStringLiteral("#Hidden\r")) && t.contains(QStringLiteral("Subject: #Subject\r"))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("Printed by"))) << "only the block's text";

    // First item: the run-wide placeholder without the template test, anywhere on the sheet.
    merge::ExcelCopyBlock();
    // Not sent through item(), which has one test flag for all its values: this one must skip the
    // template test, as "#User" stands above the block.
    merge::ExcelReplaceText(QStringLiteral("#<User>"), QStringLiteral("Ann"), true, false, true);
    for (const auto& [token, value] : QList<std::pair<QString, QString>>{{QStringLiteral("#<Subject>"), QStringLiteral("First")},
                                                                         {QStringLiteral("#Subject"), QStringLiteral("First")},
                                                                         {QStringLiteral("#<Hidden>"), QStringLiteral("h1")}})
        merge::ExcelReplaceText(token, value, token.contains(QLatin1Char('<')), true, true);
    merge::ExcelNextBlock();
    // Each item moves the output row by the block's two rows: 5, 7, 9. The footer is pushed down
    // with them, from row 6 to row 10.
    ASSERT_EQ(xl.XlOutRow, 7);
    // Only the whole-cell form is given here, so "Subject: #Subject" in row 8 stays until the
    // finish cuts it.
    item({{QStringLiteral("#<Subject>"), QStringLiteral("Second")}});
    EXPECT_EQ(xl.XlOutRow, 9);

    // Bracketed: whole cells only; literal: inside a cell. The template block is never filled.
    expectCells(ws, {{1, 1, "Printed by Ann"},
                     {3, 2, "#Subject"},
                     {4, 2, "Subject: #Subject"},
                     {5, 2, "First"},
                     {5, 3, "h1"},
                     {6, 2, "Subject: First"},
                     {7, 2, "Second"},
                     {7, 3, "#Hidden"},
                     {8, 2, "Subject: #Subject"},
                     {10, 2, "footer"}});

    // The two template rows go, so the first copy moves from rows 5 and 6 to 3 and 4, and the
    // footer from 10 to 8.
    merge::ExcelFinishSheet();
    expectCells(ws, {{1, 1, "Printed by Ann"},
                     {3, 2, "First"},
                     {3, 3, "h1"},
                     // "No. # 5" is ordinary text, and the row's search ends there: the
                     // leftover in column A (searched last) stays.
                     {4, 1, "#Start"},
                     {4, 2, "Subject: First"},
                     {4, 4, "No. # 5"},
                     {5, 2, "Second"},
                     {5, 3, ""},
                     {6, 2, "Subject: "},
                     {8, 2, "footer"}});
    EXPECT_TRUE(ws.Columns(3).Hidden()) << "hidden again";
    EXPECT_TRUE(ws.Columns(5).Hidden()) << "a column hidden outside the block keeps its state";
    EXPECT_FALSE(ws.Columns(4).Hidden());
    EXPECT_EQ(app_->ActiveCell().Row(), 9) << "the row below the output";
    EXPECT_EQ(app_->ActiveCell().Column(), 1);
}

TEST_F(ExcelSheetTest, FinishCutsLeftoversAndRemovesEmptyCaretRows)
{
    // Each row tries one rule of the finish. A placeholder is cut together with all that follows
    // it in the cell, a caret row with nothing else goes, and one with text loses only its caret.
    // In row 5 the "# 5" ends the search, so "#Later" to its right stays. A lone "#" at the end of
    // a cell is cut.
    auto ws = sheet({{2, 1, "#"},
                     {2, 2, "Name: #Surname (work)"},
                     {2, 3, "#Gone"},
                     {3, 1, "^"},
                     {4, 1, "^"},
                     {4, 3, "kept"},
                     {5, 1, "x"},
                     {5, 2, "No. # 5"},
                     {5, 3, "#Later"},
                     {6, 3, "end#"},
                     {6, 1, "^"}});
    merge::ExcelPrepareSheet();
    ASSERT_EQ(merge::excelBlock().XlBlockLast, 6);
    // The unfilled copy lands in rows 7 to 11 and moves to 2 to 6 when the template rows go.
    item({});
    merge::ExcelFinishSheet();
    // The copy moved up to row 2; the empty caret row went, so the rows below moved up by one.
    expectCells(ws, {{2, 2, "Name: "},
                     {2, 3, ""},
                     {3, 1, ""},
                     {3, 3, "kept"},
                     {4, 1, "x"},
                     {4, 2, "No. # 5"},
                     {4, 3, "#Later"},
                     {5, 1, ""},
                     {5, 3, "end"},
                     {6, 1, ""},
                     {6, 3, ""}});
    // Rows 2 to 5: five copied rows less the empty caret row.
    EXPECT_EQ(ws.UsedRange().Rows().Count(), 4);
}

TEST_F(ExcelSheetTest, StopDuringTheFinishLeavesTheRowsBelowAsTheyAre)
{
    auto ws = sheet({{2, 1, "#"}, {2, 2, "#Left"}});
    merge::ExcelPrepareSheet();
    for (int i = 0; i < 4; ++i)
        item({});
    // Copies in rows 3 to 6; after the block goes, in 2 to 5. The user stops while row 4 comes.
    struct StoppingHost : FakeHost {
        void setProgress(int p) override
        {
            // Recorded first, so that the size counts the current call; the third call belongs to
            // row 4.
            FakeHost::setProgress(p);
            if (progress.size() == 3)
                app::state().run.StopRequested = true;
        }
    } host;
    // The finish reports its progress to the active host, so the stop works only once this one is
    // set.
    merge::setActiveRunHost(&host);
    merge::ExcelFinishSheet();
    // Row 4 is still uncut although its progress was reported: the stop is seen after the report
    // and before the row is worked on.
    expectCells(ws, {{2, 2, ""}, {3, 2, ""}, {4, 2, "#Left"}, {5, 2, "#Left"}});
    EXPECT_EQ(host.progress.size(), 3);
    EXPECT_GT(host.progress.last(), 0);
    // The flag is shared state and would otherwise stay set after this test.
    app::state().run.StopRequested = false;
}

TEST_F(ExcelSheetTest, SheetsWithoutABlockOrWithTheBlockLowDown)
{
    // No row marked in column A: a message, nothing copied or filled, leftovers still cut.
    {
        auto ws = sheet({{1, 1, "Title #Leftover"}, {2, 2, "#Subject"}});
        merge::ExcelPrepareSheet();
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.lastPrompt().contains(QStringLiteral("no block"))) << boxes.lastPrompt().toStdString();
        EXPECT_EQ(merge::excelBlock().XlBlockFirst, 0);
        EXPECT_TRUE(merge::printRun().TemplateText.isEmpty());
        EXPECT_TRUE(app::state().run.StopRequested) << "the run stops before any item";
        // Cleared by hand, because a finish that finds the flag set would leave the leftovers in
        // place.
        app::state().run.StopRequested = false;
        // The template test is off, since the template text is empty and could hide the point:
        // without a block nothing may be written, even when the test does not prevent it.
        item({{QStringLiteral("#<Subject>"), QStringLiteral("S")}}, false);
        EXPECT_EQ(ws.UsedRange().Rows().Count(), 2) << "no copy";
        merge::ExcelReplaceText(QStringLiteral("#<Folder>"), QStringLiteral("F"), true, false, true);
        merge::ExcelFinishSheet();
        // With no block the finish works from the top of the sheet, so the title in row 1 is cut
        // as well.
        expectCells(ws, {{1, 1, "Title "}, {2, 2, ""}});
        app_->Workbooks().Item(1).Close(false);
    }
    // The used range begins in row 3: the block still ends at the row below the last used row.
    {
        boxes.clear();
        // The used range has two rows but starts in row 3, so its last row is 3 + 2 - 1 = 4;
        // taking the row count alone would give 2.
        auto ws = sheet({{3, 1, "#"}, {3, 2, "#Subject"}, {4, 1, "#From"}});
        merge::ExcelPrepareSheet();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(merge::excelBlock().XlBlockFirst, 3);
        EXPECT_EQ(merge::excelBlock().XlBlockLast, 4);
        EXPECT_EQ(merge::excelBlock().XlOutRow, 5);
        item({{QStringLiteral("#<Subject>"), QStringLiteral("S1")}, {QStringLiteral("#<From>"), QStringLiteral("F1")}});
        merge::ExcelFinishSheet();
        expectCells(ws, {{3, 2, "S1"}, {4, 1, "F1"}, {5, 1, ""}});
    }
}

TEST_F(ExcelSheetTest, NewDayMarkersMakeAnEmptyRowAndAPageBreakAtTheirRow)
{
    // The block is rows 2 and 3, with one marker in each, so the effect of each marker can be told
    // apart by its row.
    auto ws = sheet({{2, 1, "#"}, {2, 2, "#Subject"}, {2, 3, "#CRLF"}, {3, 1, "x"}, {3, 3, "#PAGEBREAK"}});
    merge::ExcelPrepareSheet();
    // The first item of the sheet: the printers empty the markers.
    item({{QStringLiteral("#<Subject>"), QStringLiteral("one")},
          {QStringLiteral("#<CRLF>"), QString()},
          {QStringLiteral("#<PAGEBREAK>"), QString()}});
    // The second starts a new day.
    merge::ExcelCopyBlock();
    // Called before the values are filled in. "#CRLF" puts an empty row at 6 and pushes the copy
    // from rows 6 and 7 to 7 and 8; the replacement after it must follow the copy to row 7.
    merge::ExcelBreakMarkers();
    merge::ExcelReplaceText(QStringLiteral("#<Subject>"), QStringLiteral("two"), true, true, true);
    merge::ExcelNextBlock();
    // Two items of two rows and one inserted row: 4 + 2 + 3 = 9.
    EXPECT_EQ(merge::excelBlock().XlOutRow, 9);
    expectCells(ws, {{4, 2, "one"}, {4, 3, ""}, {5, 3, ""}, {6, 1, ""}, {6, 2, ""}, {7, 2, "two"}, {7, 3, ""}, {8, 1, "x"}, {8, 3, ""}});
    auto breaks = ws.HPageBreaks();
    ASSERT_EQ(breaks.Count(), 1);
    EXPECT_EQ(breaks.Item(1), 8) << "before the marker's row, the item's second";

    merge::ExcelFinishSheet();
    expectCells(ws, {{2, 2, "one"}, {4, 2, ""}, {5, 2, "two"}, {6, 1, "x"}});
    ASSERT_EQ(ws.HPageBreaks().Count(), 1);
    // The break moves up with its row when the two template rows are deleted, from 8 to 6.
    EXPECT_EQ(ws.HPageBreaks().Item(1), 6);
}

// The sheet refuses a replacement longer than it takes: in the item's rows the first cell with the
// placeholder then holds the value alone; on the whole sheet it is not written at all.
TEST_F(ExcelSheetTest, ARefusedValueGoesIntoTheFirstCellAlone)
{
    // "#Body" stands in two cells of one row, so the test can tell the first cell from the others.
    auto ws = sheet({{1, 1, "Seen in #Caption"},
                     {2, 1, "#"},
                     {2, 2, "Body: #Body"},
                     {2, 3, "Again: #Body"},
                     {3, 1, "x"},
                     {3, 2, "#Subject"}});
    merge::ExcelPrepareSheet();
    const QString longBody = QString(300, QLatin1Char('b'));
    merge::ExcelCopyBlock();
    merge::ExcelReplaceText(QStringLiteral("#<Caption>"), QString(300, QLatin1Char('c')), true, false, true);
    merge::ExcelReplaceText(QStringLiteral("#Body"), longBody, false, true, true);
    // A normal value after the refused ones shows that the filling goes on.
    merge::ExcelReplaceText(QStringLiteral("#<Subject>"), QStringLiteral("Short"), true, true, true);
    merge::ExcelNextBlock();
    expectCells(ws, {{1, 1, "Seen in #Caption"}, {4, 3, "Again: #Body"}, {5, 2, "Short"}});
    EXPECT_EQ(at(ws, 4, 2), longBody) << "the first cell holds the value alone";
    merge::ExcelFinishSheet();
    // Above the block the finish does not look.
    expectCells(ws, {{1, 1, "Seen in #Caption"}, {2, 3, "Again: "}, {3, 2, "Short"}});
    EXPECT_EQ(at(ws, 2, 2), longBody);
}
