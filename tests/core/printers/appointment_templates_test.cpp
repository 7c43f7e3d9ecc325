// The appointment templates that travel with the program show a small calendar as it is: one
// document per appointment, a table, an "allday" table, a "break" table that opens a block per day
// and a report.

#include "PrinterFixture.h"

#include "merge/PrintDispatch.h"
#include "platform/office/ProgIds.h"
#include "printers/AppointmentPrinter.h"

using namespace qm;
using namespace qm::test;

// Prints a store of three appointments through the bundled templates and checks the text of the
// documents that result. SetUp registers the printer, fills and opens the store and points
// TemplateDir at the bundled folder. Both tests then go through show, which runs one template and
// returns the texts still open. The memo test expects one text per appointment, while the table
// and report test expects a single shared text per template.
class AppointmentTemplateTest : public PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        printers::RegisterAppointmentPrinter();
        office::registerProgIds();
        store.event(QStringLiteral("1"), vevent("1", "A Budget review", "DTSTART:20261221T140000\nDTEND:20261221T153000\n"
                                                                      "LOCATION:Board room\nDESCRIPTION:Bring the figures\n"));
        // The series starts on the same day as the budget review, so the tables have a day with
        // two entries to group.
        store.event(QStringLiteral("2"), vevent("2", "B Planning", "DTSTART:20261221T093000\nDTEND:20261221T103000\n"
                                                                 "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20270201T235900\n"));
        // An all-day DTEND is exclusive: 25 to 26 December is one day, which the memo must show as
        // ending on 12/25/2026.
        store.event(QStringLiteral("3"), vevent("3", "C Christmas", "DTSTART;VALUE=DATE:20261225\nDTEND;VALUE=DATE:20261226\n"));
        store.open();
        store.list(9, 26, QStringLiteral("A"));
        app::state().settings.TemplateDir = QStringLiteral(QUILLMAR_DATA_DIR "/templates/");
    }
    void TearDown() override
    {
        quitInstancesLeftOpen();
        // The hook sits in a table outside the fixture, so it is cleared to keep it from reaching
        // later tests.
        merge::itemPrinters().PrintAppointment = nullptr;
        PrinterTest::TearDown();
    }
    QStringList show(const QString& templateName)
    {
        // Documents of an earlier call must go first. The table test calls show four times, and
        // its size check of 1 would otherwise count the previous template's document too.
        quitInstancesLeftOpen();
        ListHost host(3, templateName, 2);
        showRun(host);
        return textsLeftOpen();
    }
};

TEST_F(AppointmentTemplateTest, MemoShowsEachAppointmentWithItsTimesPlaceAndRule)
{
    const QStringList memo = show(QStringLiteral("AMemo.dotx"));
    // Stops here on a wrong count, because the lines below index memo[0] to memo[2].
    ASSERT_EQ(memo.size(), 3);
    EXPECT_TRUE(memo[0].startsWith(QStringLiteral("A Budget review\rMonday, 21. December 2026\r"))) << memo[0].toStdString();
    EXPECT_TRUE(memo[0].contains(QStringLiteral("Start:\t12/21/2026 2:00 PM\rEnd:\t12/21/2026 3:30 PM\rDuration:\t1.5 hours\r"
                                                "Location:\tBoard room\r")))
        << memo[0].toStdString();
    EXPECT_TRUE(memo[0].contains(QStringLiteral("Bring the figures"))) << memo[0].toStdString();
    EXPECT_TRUE(memo[1].contains(QStringLiteral("Recurrence:\tevery week on Monday until 2/1/2027\r"))) << memo[1].toStdString();
    // The all-day one: its day, no times, and no lines for what it lacks.
    EXPECT_TRUE(memo[2].contains(QStringLiteral("Start:\t12/25/2026\rEnd:\t12/25/2026\rDuration:\t1 day\r"))) << memo[2].toStdString();
    EXPECT_FALSE(memo[2].contains(QStringLiteral("Location:"))) << memo[2].toStdString();
    for (const QString& m : memo) {
        EXPECT_FALSE(m.contains(QLatin1Char('#'))) << m.toStdString();
        EXPECT_FALSE(m.contains(QLatin1Char('^'))) << m.toStdString();
    }
}

TEST_F(AppointmentTemplateTest, TablesAndTheReportListEveryAppointmentOnce)
{
    for (const QString& name : {QStringLiteral("ATable.dotx"), QStringLiteral("ATable allday.dotx"),
                                QStringLiteral("ATable break.dotx"), QStringLiteral("AReport.dotx")}) {
        SCOPED_TRACE(name.toStdString());
        const QStringList shared = show(name);
        ASSERT_EQ(shared.size(), 1);
        const QString& t = shared[0];
        // Counting, rather than looking for the name, also catches a weekly series listed once per
        // occurrence.
        for (const char* s : {"A Budget review", "B Planning", "C Christmas"})
            EXPECT_EQ(t.count(QString::fromLatin1(s)), 1) << s << "\n" << t.toStdString();
        for (const char* s : {"2:00 PM", "3:30 PM", "9:30 AM", "10:30 AM"})
            EXPECT_TRUE(t.contains(QString::fromLatin1(s))) << s << "\n" << t.toStdString();
        EXPECT_FALSE(t.contains(QLatin1Char('#'))) << t.toStdString();
        if (name != QStringLiteral("AReport.dotx")) {
            EXPECT_TRUE(t.contains(QStringLiteral("every week on Monday until 2/1/2027"))) << t.toStdString();
        }
        // Two appointments on 21 December: the day is named once, and 25 December once more.
        const bool longDay = name.contains(QStringLiteral("break"));
        // The "break" table writes the day in long form, the others in short form. A count of 1
        // also means that the end date is not repeated beside the start.
        EXPECT_EQ(t.count(longDay ? QStringLiteral("Monday, 21. December 2026") : QStringLiteral("12/21/2026")), 1) << t.toStdString();
        EXPECT_EQ(t.count(longDay ? QStringLiteral("Friday, 25. December 2026") : QStringLiteral("12/25/2026")), 1) << t.toStdString();
        // The "break" table opens a block of its own, header and all, for each day.
        if (longDay) {
            // Three appointments on two days give two headers; a count of 3 would mean a block per
            // appointment.
            EXPECT_EQ(t.count(QStringLiteral("Recurrence")), 2) << t.toStdString();
        }
    }
}
