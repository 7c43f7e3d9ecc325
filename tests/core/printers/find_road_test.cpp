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
    window.Form_Load();
    window.show();
    auto pim = outlook::Application::instance();
    ASSERT_TRUE(pim);
    auto calendar = pim->store().defaultFolder(outlook::defaultFolder::Calendar);
    ASSERT_TRUE(calendar);

    // One appointment listed from the explorer makes the calendar the folder to find in.
    outlook::ItemPtr dentist;
    for (const auto& i : calendar->items())
        if (automation::Variant(i).get(QStringLiteral("Subject")).toString() == QLatin1String("Dentist"))
            dentist = i;
    ASSERT_TRUE(dentist);
    const automation::ObjectPtr explorer = pim->activeExplorer();
    outlook::drive::showFolder(explorer, calendar);
    outlook::drive::activate(explorer);
    outlook::drive::selectItems(explorer, {dentist});
    window.Command1_Click();
    ASSERT_EQ(app::state().items.count(), 1);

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

    const auto offered = window.List2->findItems(QStringLiteral("ATable.dotx"), Qt::MatchFixedString);
    ASSERT_EQ(offered.size(), 1);
    window.List2->setCurrentItem(offered.first());
    const QSet<QString> before = printedPdfs();
    window.Ok->click();
    EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
    const QStringList names = waitForPrintedTexts(
        // A table cell wraps, and the page is read in reading order: the moved occurrence's
        // subject by its first line.
        {{QStringLiteral("Weekly planning (moved:"), QStringLiteral("Depot stand-up"), QStringLiteral("Ski trip to Valmorel")}},
        before);
    printed << names;
    ASSERT_EQ(names.size(), 1);
    ASSERT_FALSE(names[0].isEmpty());

    const QString text = pdfText(printedFolder() + QLatin1Char('/') + names[0]).simplified();
    EXPECT_EQ(text.count(QStringLiteral("Depot stand-up")), 7) << text.toStdString();
    for (const char* outside : {"Dentist", "Christmas Day", "Budget review 2027", "Visit Pinecrest Outfitters",
                                "Birthday: Tomasz Wielgosz", "Book club"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(outside))) << outside << "\n--- in ---\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('#'))) << text.toStdString();
}
