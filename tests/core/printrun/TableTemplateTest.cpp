/*
 * Saves the repeating rows of a table that has just a header row, using a real Word document, and
 * checks what the layout store then holds. The tests work through process-wide run and layout
 * state, which has to be filled before the save.
 */
#include "RunFixture.h"

#include "merge/PrintRunState.h"
#include "merge/TableTemplate.h"
#include "platform/office/word/Word.h"

using namespace qm;
using namespace qm::test;
namespace word = qm::office::word;

TEST_F(PrintRunTest, TableWithoutTemplateRowsCopiesNothingAndAMissingTableKeepsTheStore)
{
    const QString p = makeTemplate(QStringLiteral("MTableHeaderOnly.dotx"),
                                   "\\pard x\\par\n\\trowd\\cellx3000\\cellx6000\\pard\\intbl H1\\cell H2\\cell\\row\n\\pard\\par\n");
    auto app = word::Application::create();
    merge::PrintRunState& run = merge::printRun();
    run.IsWord = true;
    run.WordApp = app;
    run.WordDoc = app->Documents().Add(p);
    merge::DocLayout& layout = merge::docLayout();

    layout.ItemStart = 99;
    // The save starts at row 2 but the table ends at row 1, so 1 - 2 + 1 leaves 0 rows per item
    // and the marker 99 stays in ItemStart.
    merge::SaveTableTemplate(2);
    EXPECT_EQ(layout.TableFormat.rowsPerItem(), 0);
    EXPECT_EQ(layout.TableFormat.lastRow(), 1);
    EXPECT_EQ(layout.ItemStart, 99);
    merge::AppendTableTemplate(false);
    EXPECT_EQ(run.WordDoc.Tables()(1).Rows().Count(), 1);

    // A second table that does not exist: the store of the first save stays.
    layout.TableNo = 2;
    merge::SaveTableTemplate(2);
    EXPECT_EQ(layout.TableFormat.lastRow(), 1);
    EXPECT_EQ(layout.TableFormat.startRow(), 2);

    run.WordDoc.Close(false);
    app->Quit();
    merge::printRun() = merge::PrintRunState{};
}
