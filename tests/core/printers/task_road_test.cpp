// The main road of a task list: the program starts on the bundled sample store, the user selects
// the tasks in the explorer, gets the selection, chooses the bundled task Table template and
// prints; the PDF queue then holds one table with each task's subject, due date, status and percent.

#include "RoadFixture.h"

#include "printers/TaskPrinter.h"

using namespace qm;
using namespace qm::test;

class TaskRoad : public RoadTest {};

TEST_F(TaskRoad, TheSampleTasksPrintThroughTheBundledTaskTable)
{
    printers::RegisterTaskPrinter();
    installTemplate(QStringLiteral("TTable.dotx"));
    app::Form1 window;
    auto tasks = startOn(window, outlook::defaultFolder::Tasks);
    ASSERT_TRUE(tasks);
    ASSERT_EQ(tasks->items().size(), 6);
    const QStringList names = printThrough(window, tasks, tasks->items(), QStringLiteral("TTable.dotx"),
                                           {{QStringLiteral("Send year-end invoices"), QStringLiteral("Check the backup log")}});
    ASSERT_EQ(names.size(), 1);
    ASSERT_FALSE(names[0].isEmpty());

    // The cells wrap, so the page is read in reading order: every subject, the due dates, the
    // statuses (in German, the texts of a first start) and the percents.
    const QString text = pdfText(printedFolder() + QLatin1Char('/') + names[0]).simplified();
    for (const char* e : {"Sort out the archive room", "Check the backup log", "Submit expense report", "Water the office plants",
                          "Renew the customs certificates", "Send year-end invoices", "12/18/2026", "1/4/2027", "12/12/2026",
                          "12/23/2026", "Nicht begonnen", "Erledigt", "In Bearbeitung", "0%", "100%", "40%"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n--- in ---\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('#'))) << text.toStdString();
}
