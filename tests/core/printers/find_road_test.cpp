// The find on the main road: the program starts on the bundled sample store, the user lists an
// appointment, picks a week in the month calendar with the mouse, presses Find and prints the list
// through the bundled appointment Table template; the PDF queue then holds the week's appointments
// (a moved occurrence, a daily series, a trip reaching past the week) and nothing outside it.

#include "RoadFixture.h"

#include "app/Controls.h"
#include "app/Find.h"
#include "printers/AppointmentPrinter.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QTest>

using namespace qm;
using namespace qm::test;

namespace {

// Clicks a day of the month view as a user does (with Shift for the last day of a range).
void clickDay(app::MonthView* view, const QDate& day, Qt::KeyboardModifiers modifiers)
{
    view->setCurrentPage(day.year(), day.month());
    auto* table = view->findChild<QTableView*>();
    ASSERT_TRUE(table);
    const QAbstractItemModel* model = table->model();
    // The page also shows days of the months around it: a small day number's first cell is this
    // month's, a large one's last.
    QModelIndex cell;
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex i = model->index(r, c);
            if (model->data(i).toString() == QString::number(day.day()) && (!cell.isValid() || day.day() > 15))
                cell = i;
        }
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualRect(cell).center());
}

} // namespace

class FindRoad : public RoadTest {};

TEST_F(FindRoad, AWeekPickedInTheMonthViewIsFoundAndPrintedThroughTheBundledAppointmentTable)
{
    printers::RegisterAppointmentPrinter();
    installTemplate(QStringLiteral("ATable.dotx"));
    app::Form1 window;
    auto calendar = startOn(window, outlook::defaultFolder::Calendar);
    window.show();
    ASSERT_TRUE(calendar);

    // One appointment listed from the explorer makes the calendar the folder to find in.
    const QList<outlook::ItemPtr> dentist = itemsWithSubjects(calendar, {QStringLiteral("Dentist")});
    ASSERT_EQ(dentist.size(), 1);
    ASSERT_EQ(listSelection(window, outlook::Application::instance()->activeExplorer(), calendar, dentist), 1);

    // Monday 4 to Sunday 10 January 2027.
    clickDay(window.MonthView1, QDate(2027, 1, 4), Qt::NoModifier);
    clickDay(window.MonthView1, QDate(2027, 1, 10), Qt::ShiftModifier);
    ASSERT_EQ(window.MonthView1->SelStart(), QDate(2027, 1, 4));
    ASSERT_EQ(window.MonthView1->SelEnd(), QDate(2027, 1, 10));
    window.DFIND->click();

    // The series' occurrence of the 4th was moved to the 5th; the stand-up is daily; the trip runs
    // from the 8th to the 11th.
    QStringList subjects;
    for (int i = 1; i <= app::state().items.count(); ++i)
        subjects << app::state().items.item(i).get(QStringLiteral("Subject")).toString();
    const QString standUp = QStringLiteral("Depot stand-up");
    const QStringList expected = {standUp, standUp, QStringLiteral("Weekly planning (moved: New Year rota)"), standUp,
                                  standUp, QStringLiteral("Ski trip to Valmorel"), standUp, standUp, standUp};
    EXPECT_EQ(subjects, expected);
    EXPECT_EQ(window.ZAE->text(), QStringLiteral("(9)"));
    EXPECT_TRUE(window.DateFiltered);
    // Timed: 7 x 15 minutes and one hour; all-day: the trip's four days.
    EXPECT_EQ(window.Zaehler->text(), app::HourTotalsText(7 * 15 + 60, 4 * 1440, app::state().settings.LangIndex));
    ASSERT_TRUE(window.Ok->isEnabled());

    ASSERT_TRUE(chooseTemplate(window, QStringLiteral("ATable.dotx")));
    const QStringList names = printAndRead(
        [&] { window.Ok->click(); },
        // A table cell wraps, and the page is read in reading order: the moved occurrence's
        // subject by its first line.
        {{QStringLiteral("Weekly planning (moved:"), QStringLiteral("Depot stand-up"), QStringLiteral("Ski trip to Valmorel")}});
    ASSERT_EQ(names.size(), 1);
    ASSERT_FALSE(names[0].isEmpty());

    const QString text = pdfText(printedFolder() + QLatin1Char('/') + names[0]).simplified();
    EXPECT_EQ(text.count(QStringLiteral("Depot stand-up")), 7) << text.toStdString();
    for (const char* outside : {"Dentist", "Christmas Day", "Budget review 2027", "Visit Pinecrest Outfitters",
                                "Birthday: Tomasz Wielgosz", "Book club"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(outside))) << outside << "\n--- in ---\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('#'))) << text.toStdString();
}
