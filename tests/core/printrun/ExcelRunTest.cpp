/*
 * Runs a spreadsheet template over two mails with the item printer and the sheet steps replaced by
 * counters, so that only the order and number of the calls are tested, not the filling of cells.
 * The sheet is prepared once, copied once per item and finished once.
 */
#include "RunFixture.h"

#include "app/SharedState.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunState.h"
#include "platform/office/excel/Excel.h"
#include "support/TestEnv.h"

#include <QDir>

using namespace qm;
using namespace qm::test;

TEST_F(PrintRunTest, SpreadsheetRunHandsItemsToTheirPrinterAndNeverToTheWeekGrid)
{
    const QString csv = writeFile(QDir::homePath() + QStringLiteral("/src/block.csv"), "#Subject,x\n,\n");
    convertFile(csv, templateDir() + QStringLiteral("MCalendar.xltx"), QStringLiteral("Text - txt - csv (StarCalc)"),
                QStringLiteral("Calc MS Excel 2007 XML Template"));
    FakeHost host;
    setUpMailList(host, {QStringLiteral("One"), QStringLiteral("Two")});
    // The name holds the word that makes a .dotx a week grid; the .xltx extension has to win over
    // it.
    host.templ = QStringLiteral("MCalendar.xltx");
    QList<int> printed;
    int gridCalls = 0, prepared = 0, copies = 0, finished = 0;
    // Stands in for the mail printer and records the list rows, which count from 1.
    merge::itemPrinters().PrintMail = [&](int&, int& listIndex, int& docMode, QString) {
        printed << listIndex;
        EXPECT_FALSE(merge::printRun().IsWord);
        EXPECT_EQ(docMode, listIndex + 1); // 2 for the first item, then 3
    };
    merge::printDispatch().weekGrid.PlaceItemInWeekGrid = [&](QDate&, int&) { ++gridCalls; };
    // These three replace the real sheet steps, so the workbook itself stays unfilled.
    merge::printDispatch().excel.ExcelPrepareSheet = [&] { ++prepared; };
    merge::printDispatch().excel.ExcelCopyBlock = [&] { ++copies; };
    merge::printDispatch().excel.ExcelFinishSheet = [&] { ++finished; };

    int mode = app::PrintMode::Show;
    merge::PrintSelectedItems(host, mode);

    EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
    EXPECT_EQ(printed, (QList<int>{1, 2}));
    EXPECT_EQ(gridCalls, 0);
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    auto xl = office::excel::Application::from(merge::instancesLeftOpen().at(0));
    EXPECT_EQ(xl->Workbooks().Count(), 1);
    EXPECT_FALSE(app::state().run.Busy);
}
