// The main road of a calendar: the program starts on the bundled sample store, the user selects
// the appointments of a week in the explorer, gets the selection, chooses the bundled appointment
// Table template and prints; the PDF queue then holds one table with the week's appointments, their
// days and times and the series' rule.

#include "RoadFixture.h"

#include "printers/AppointmentPrinter.h"

using namespace qm;
using namespace qm::test;

class CalendarRoad : public RoadTest {};

TEST_F(CalendarRoad, AWeekOfTheSampleCalendarPrintsThroughTheBundledAppointmentTable)
{
    printers::RegisterAppointmentPrinter();
    installTemplate(QStringLiteral("ATable.dotx"));
    app::Form1 window;
    auto calendar = startOn(window, outlook::defaultFolder::Calendar);
    ASSERT_TRUE(calendar);
    // The week of 21 December 2026: three appointments of its own and the weekly series.
    const QStringList week = {QStringLiteral("Budget review 2027"), QStringLiteral("Dentist"),
                              QStringLiteral("Christmas Day"), QStringLiteral("Weekly planning")};
    const QList<outlook::ItemPtr> chosen = itemsWithSubjects(calendar, week);
    ASSERT_EQ(chosen.size(), 4);
    const QStringList names = printThrough(window, calendar, chosen, QStringLiteral("ATable.dotx"), {week});
    ASSERT_EQ(names.size(), 1);
    ASSERT_FALSE(names[0].isEmpty());

    // The cells wrap, so the page is read in reading order rather than in its layout: days, times,
    // a place and the series' rule (in German, the texts of a first start).
    const QString text = pdfText(printedFolder() + QLatin1Char('/') + names[0]).simplified();
    for (const char* e : {"12/21/2026", "12/22/2026", "12/25/2026", "2:00 PM", "3:30 PM", "8:15 AM", "9:30 AM",
                          "jede Woche am Montag bis 2/1/2027", "Board room Ashby"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n--- in ---\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('#'))) << text.toStdString();
}
