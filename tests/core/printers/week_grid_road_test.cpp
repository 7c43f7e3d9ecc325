// The main road of a week grid: the program starts on the bundled sample store, the user lists an
// appointment, picks the bundled calendar template and is told to find by date first; finds a
// month on the month calendar, sorts the list by subject, leaves some rows out and prints; the
// PDF queue then holds the month's weeks, each day with its header and the chosen items, a trip
// over a weekend among them, and the list is back in date order with the chosen rows selected.

#include "RoadFixture.h"

#include "app/Language.h"
#include "platform/automation/Locale.h"
#include "printers/ItemPrinter.h"
#include "printers/WeekGrid.h"

#include <algorithm>

using namespace qm;
using namespace qm::test;

class WeekGridRoad : public RoadTest {
protected:
    void TearDown() override
    {
        merge::printDispatch().weekGrid = merge::WeekGrid{};
        RoadTest::TearDown();
    }
    // Selects the folder's item of that subject in the explorer and gets the selection.
    void listOne(app::Form1& window, const automation::ObjectPtr& explorer, const outlook::FolderPtr& folder,
                 const QString& subject)
    {
        const QList<outlook::ItemPtr> chosen = itemsWithSubjects(folder, {subject});
        ASSERT_EQ(chosen.size(), 1) << subject.toStdString();
        ASSERT_EQ(listSelection(window, explorer, folder, chosen), 1);
    }
    // Print with the calendar template is refused with the find-first text, before anything starts.
    void printIsRefused(app::Form1& window)
    {
        ASSERT_TRUE(chooseTemplate(window, QStringLiteral("ACalendar.dot")));
        window.Ok_Click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.lastPrompt(), app::LangText(QStringLiteral("S68")));
        EXPECT_FALSE(app::state().run.Busy);
        boxes.clear();
    }
};

TEST_F(WeekGridRoad, AMonthOfTheSampleCalendarFoundByDateIsPrintedAsWeeks)
{
    printers::RegisterWeekGrid();
    installTemplate(QStringLiteral("ACalendar.dot"));
    app::Form1 window;
    auto calendar = startOn(window, outlook::defaultFolder::Calendar);
    ASSERT_TRUE(calendar);
    const automation::ObjectPtr explorer = outlook::Application::instance()->activeExplorer();
    listOne(window, explorer, calendar, QStringLiteral("Dentist"));
    // A selection is no date range.
    printIsRefused(window);

    // January 2027, from Friday 1 to Sunday 31: five weeks from Monday 28 December.
    window.MonthView1->setRange(QDate(2027, 1, 1), QDate(2027, 1, 31));
    window.DFIND_Click();
    ASSERT_TRUE(window.DateFiltered);
    ASSERT_GT(window.List1->rowCount(), 10);
    // The user sorts by subject and leaves the daily stand-ups out.
    ASSERT_EQ(window.List1->columnTag(5), QStringLiteral("5"));
    window.List1_ColumnClick(5);
    QSet<QString> chosen;
    for (int r = 0; r < window.List1->rowCount(); ++r) {
        app::ListRow* row = window.List1->row(r);
        row->setSelected(!row->text(5).startsWith(QLatin1String("Depot stand-up")));
        if (row->isSelected())
            chosen << row->key();
    }
    ASSERT_LT(chosen.size(), window.List1->rowCount() - 10);
    ASSERT_TRUE(chooseTemplate(window, QStringLiteral("ACalendar.dot")));
    const QStringList names = printAndRead([&] { window.Ok_Click(); },
                                           {{QStringLiteral("<<Ski trip to Valmor"), QStringLiteral("Ski trip to Valmor>>")}});
    ASSERT_FALSE(names[0].isEmpty());

    const QString text = pdfText(printedFolder() + QLatin1Char('/') + names[0]).simplified();
    // Every day of the five weeks in its header, the range in the heading.
    const QDate monday(2026, 12, 28);
    for (int d = 0; d < 5 * 7; ++d) {
        const QDate day = monday.addDays(d);
        const QString e = printers::ShortDayText(QDateTime(day, QTime())) + QLatin1Char(' ') + automation::formatShortDate(day);
        EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n--- in ---\n" << text.toStdString();
    }
    EXPECT_FALSE(text.contains(automation::formatShortDate(monday.addDays(35))));
    EXPECT_TRUE(text.contains(automation::formatShortDate(QDate(2027, 1, 1)) + QStringLiteral(" – ") +
                              automation::formatShortDate(QDate(2027, 1, 31))))
        << text.toStdString();
    // The items: the trip from Friday over the weekend into Monday, a visit, a birthday, the
    // daily stand-up and the moved series meeting.
    for (const char* e : {"<<Ski trip to Valmor", "<Ski trip to Valmor>", "Ski trip to Valmor>>", "10:30 12:00 Visit Pi..",
                          "Birthday: Tomasz W..", "09:30 10:30 Weekly p..", "14:00 15:00 Weekly p.."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n--- in ---\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Depot"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('#'))) << text.toStdString();

    // The list was sorted by its date column for the grid, with the ascending mark on the first
    // header that sorts by it (the date; the time beside it sorts by the same key).
    EXPECT_TRUE(window.List1->Sorted);
    EXPECT_EQ(window.List1->SortKey, 2);
    EXPECT_EQ(window.List1->SortOrder, 0);
    ASSERT_EQ(window.List1->columnTag(1), QStringLiteral("2"));
    for (int c = 0; c < window.List1->columnCount(); ++c)
        EXPECT_EQ(window.List1->headerImage(c), c == 1 ? 2 : 0) << c;
    QStringList starts;
    for (int r = 0; r < window.List1->rowCount(); ++r)
        starts << window.List1->row(r)->text(2);
    QStringList ascending = starts;
    std::sort(ascending.begin(), ascending.end());
    EXPECT_EQ(starts, ascending);
    // The rows chosen, wherever the sort moved them, are selected again, and only they.
    for (int r = 0; r < window.List1->rowCount(); ++r) {
        const app::ListRow* row = window.List1->row(r);
        EXPECT_EQ(row->isSelected(), chosen.contains(row->key())) << row->text(5).toStdString();
    }

    // A list taken from the PIM window after the find is no date range either.
    listOne(window, explorer, calendar, QStringLiteral("Christmas Day"));
    printIsRefused(window);
}
