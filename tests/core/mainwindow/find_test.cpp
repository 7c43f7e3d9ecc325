// Find by date range and field filter: the range over each kind, recurring series and day edges,
// the field filter through the find dialog, the hour totals, a stop, and bad input.

#include "OutlookFixture.h"

#include "app/Find.h"
#include "app/Form3.h"
#include "app/Language.h"
#include "platform/automation/Locale.h"

#include <QElapsedTimer>
#include <QTimer>

namespace qm::test {
namespace {

using automation::Variant;

// Tests write their store files first, then call start() and run finds. Results are read back
// through the rows' keys, so the list and the item store behind it are checked together.
class FindTest : public OutlookTest {
protected:
    // Lists one item of the folder, as a user does first, then finds over the days.
    void findIn(const QString& folderName, const QString& firstSubject, const QDate& from, const QDate& to)
    {
        // The find takes no folder argument. It works on the current folder, which this listing
        // sets, so firstSubject must name an item that exists there.
        list(folderName, {firstSubject});
        window->MonthView1->setRange(from, to);
        window->DFIND_Click();
    }
    // The subjects of the listed items in the list's order.
    QStringList found() const
    {
        QStringList s;
        // A row key is the kind's letter and the item's number counted from 1: "A12" becomes 12
        // and is looked up with item(12). The rows are read from top to bottom, so this also
        // checks the sorting.
        for (const QString& k : rowKeys())
            s << app::state().items.item(k.mid(1).toInt()).get(QStringLiteral("Subject")).toString();
        return s;
    }
    // Tells rows with the same subject apart: the occurrences of a series differ in their starts.
    QList<QDateTime> starts() const
    {
        QList<QDateTime> s;
        for (const QString& k : rowKeys())
            s << app::state().items.item(k.mid(1).toInt()).get(QStringLiteral("Start")).toDate();
        return s;
    }
    // start and end hold everything after the property name, so the caller picks the form:
    // ":20260303T220000" is a timed event, ";VALUE=DATE:20260310" an all-day one. Each line passed
    // in more must end with its own CRLF.
    void event(const QString& file, const QString& subject, const QString& start, const QString& end,
               const QString& more = {})
    {
        ics("Calendar", file, "VEVENT",
            "SUMMARY:" + subject + "\r\nDTSTART" + start + "\r\nDTEND" + end + "\r\n" + more);
    }
    // The same time goes into Date and Received, so a test does not depend on which of them
    // becomes the mail's date. The file name is also the Message-ID and must differ between mails.
    void plainMail(const QString& file, const QString& subject, const QString& received)
    {
        mail("Inbox", file,
             "From: Anna <anna@example.org>\nTo: me@example.org\nSubject: " + subject +
                 "\nDate: " + received + "\nMessage-ID: <" + file + "@example.org>\nReceived: from mx by me; " + received +
                 "\nContent-Type: text/plain\n\nText\n");
    }
};

TEST_F(FindTest, OneWeekOverAWeeklySeriesWithDayEdgesAndMidnight)
{
    // Wednesday 4 to Tuesday 10 March 2026.
    event("weekly", "Weekly", ":20260223T100000", ":20260223T110000", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n");
    // An all-day DTEND is exclusive: from the 10th to the 11th is one day, the last of the range.
    event("edge-last", "Last day", ";VALUE=DATE:20260310", ";VALUE=DATE:20260311");
    event("after", "Day after", ";VALUE=DATE:20260311", ";VALUE=DATE:20260312");
    // Its exclusive end is 00:00 on the 4th, exactly where the range begins. Touching that edge is
    // not overlapping, so it stays out.
    event("before", "Day before", ";VALUE=DATE:20260303", ";VALUE=DATE:20260304");
    // Starts the evening before the range and reaches 1:30 into its first day, which is enough to
    // be found.
    event("night", "Night", ":20260303T220000", ":20260304T013000");
    // The same start as "Night", but it ends at the very moment the range begins and is left out.
    event("to-midnight", "Until midnight", ":20260303T220000", ":20260304T000000");
    // Starts two minutes before the last day ends, so the range has to run to the end of the 10th
    // and not stop at its first moment.
    event("late", "Late", ":20260310T235800", ":20260311T003000");
    start();
    findIn("Calendar", "Night", QDate(2026, 3, 4), QDate(2026, 3, 10));

    // The order is by start, with the all-day event at 00:00 of its day and so ahead of "Late".
    // The series gives two rows, Wednesday the 4th and Monday the 9th.
    EXPECT_EQ(found(), (QStringList{"Night", "Weekly", "Weekly", "Last day", "Late"}));
    // The two "Weekly" rows carry the starts of their occurrences, not the series' own start on 23
    // February.
    EXPECT_EQ(starts(), (QList<QDateTime>{QDateTime(QDate(2026, 3, 3), QTime(22, 0)), QDateTime(QDate(2026, 3, 4), QTime(10, 0)),
                                          QDateTime(QDate(2026, 3, 9), QTime(10, 0)), QDateTime(QDate(2026, 3, 10), QTime(0, 0)),
                                          QDateTime(QDate(2026, 3, 10), QTime(23, 58))}));
    EXPECT_TRUE(app::state().items.DateRangeMode);
    EXPECT_TRUE(window->DateFiltered);
    EXPECT_EQ(window->ZAE->text(), QStringLiteral("(5)"));
    EXPECT_TRUE(window->Ok->isEnabled() && window->ZEIGE->isEnabled());
    EXPECT_TRUE(window->ProgressBar1->isHidden());
    EXPECT_EQ(window->MonthView1->Tag, QStringLiteral("0"));
    // A flag left set here would make the window refuse the find dialog later, as
    // BadRangesAndEmptyFolders shows.
    EXPECT_FALSE(app::state().run.Busy);
    // The folder's own Items are back without occurrences.
    EXPECT_FALSE(Variant(storeFolder("Calendar")).get("Items").get("IncludeRecurrences").toBool());
    // Timed: 3:30 + 1:00 + 1:00 + 0:32 = 6:02; all-day: one day.
    EXPECT_FALSE(window->Zaehler->isHidden());
    // Events count with their full length, not just the part inside the range: "Night" adds 3:30
    // although 1:30 of it falls on the 4th. An all-day day counts as 8 hours, so 6:02 + 8:00 =
    // 14:02.
    EXPECT_EQ(window->Zaehler->text(), QStringLiteral("Summe Stunden\r\n ohne Ganztage  => 6:02\r\n Ganztage 1*8:00 => 8:00\r\n"
                                                      "TOTAL => 14:02"));

    // A range of one day: what overlaps it.
    window->MonthView1->setRange(QDate(2026, 3, 4), QDate(2026, 3, 4));
    window->DFIND_Click();
    // "Night" reaches into the 4th until 1:30 and "Weekly" has its Wednesday occurrence. "Day
    // before" and "Until midnight" end at 00:00 that day and stay out.
    EXPECT_EQ(found(), (QStringList{"Night", "Weekly"}));
}

// The rows made by a find serve as the reference. The same items are then added one at a time with
// AddItemToList, and the two sets must agree cell by cell, hidden sort columns included.
TEST_F(FindTest, RowsOfAFindReadAsTheSameItemsListedOneByOne)
{
    // Days, times and durations shared and not, an all-day event on a timed one's day, a series.
    event("a", "Morning", ":20260304T090000", ":20260304T100000");
    event("b", "Same day later", ":20260304T140000", ":20260304T150000");
    event("c", "Same time next day", ":20260305T090000", ":20260305T093000");
    event("d", "All day", ";VALUE=DATE:20260304", ";VALUE=DATE:20260305");
    event("e", "Two days", ";VALUE=DATE:20260305", ";VALUE=DATE:20260307");
    event("f", "Weekly", ":20260302T090000", ":20260302T100000", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\nCATEGORIES:Blue\r\n");
    // An event without length, exactly at midnight. It must be found too, although it covers no
    // time at all.
    event("g", "Midnight", ":20260306T000000", ":20260306T000000");
    start();
    findIn("Calendar", "Morning", QDate(2026, 3, 1), QDate(2026, 3, 14));
    // Six single events and four occurrences of the series, on the 2nd, 4th, 9th and 11th, make
    // ten rows.
    ASSERT_EQ(window->List1->rowCount(), 10);
    const int columns = window->List1->columnCount();
    // This local hides the class's found() for the rest of the test. Column 0, the hidden key, is
    // skipped, so column c is kept at index c - 1.
    QList<QStringList> found;
    for (int c = 1; c < columns; ++c)
        found << column(c);

    // The same items once more, each listed on its own outside a find.
    const QList<Variant> items = app::state().items.ItemList;
    window->List1->clear();
    // The rows and the stored items must both be emptied: a key's number is a place in this list,
    // so leftovers would shift the new keys. The copy made above still holds the items.
    app::state().items.ItemList.clear();
    for (Variant item : items)
        window->AddItemToList(app::ItemClass::Appointment, item, true);
    for (int c = 1; c < columns; ++c)
        EXPECT_EQ(column(c), found[c - 1]) << "column " << c;
}

// The arguments are the timed minutes, the all-day minutes and the language index. 180 minutes
// read 3:00, 1440 minutes are one day worth 8:00, and the total is 11:00.
TEST_F(FindTest, HourTotalsInTheThreeLanguages)
{
    // Two of 90 minutes and one all-day day: H 3, M 00, D 1, A 8.
    EXPECT_EQ(app::HourTotalsText(180, 1440, 1),
              "Summe Stunden\r\n ohne Ganztage  => 3:00\r\n Ganztage 1*8:00 => 8:00\r\nTOTAL => 11:00");
    // The strings are compared exactly, spacing included: the German text has two spaces before
    // its first arrow, the French and English texts have one.
    EXPECT_EQ(app::HourTotalsText(180, 1440, 2),
              "Total heures\r\n sans toute l'jours => 3:00\r\n toute l'jours 1*8:00 => 8:00\r\nTOTAL => 11:00");
    EXPECT_EQ(app::HourTotalsText(180, 1440, 0),
              "Sum Hours\r\n without allday => 3:00\r\n allday 1*8:00 => 8:00\r\nTOTAL => 11:00");
    // 25 + 45 + 600 minutes = 11:10; a three-day event = 3 days, 24 hours.
    EXPECT_EQ(app::HourTotalsText(670, 3 * 1440, 0),
              "Sum Hours\r\n without allday => 11:10\r\n allday 3*8:00 => 24:00\r\nTOTAL => 35:10");
    // Minutes are padded to two digits, so 5 gives 0:05. The all-day line stays in the text even
    // with 0 days.
    EXPECT_EQ(app::HourTotalsText(5, 0, 2), "Total heures\r\n sans toute l'jours => 0:05\r\n toute l'jours 0*8:00 => 0:00\r\n"
                                            "TOTAL => 0:05");

    // The same figures through a find, in each language of the window.
    event("a", "Audit", ":20260302T090000", ":20260302T103000");
    event("b", "Board", ":20260303T140000", ":20260303T153000");
    event("c", "Closed", ";VALUE=DATE:20260304", ";VALUE=DATE:20260305");
    start();
    list("Calendar", {"Audit"});
    window->MonthView1->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // The language is switched in the settings while the window is open, so each find has to build
    // its text from the current index.
    for (int lang : {1, 2, 0}) {
        SCOPED_TRACE(lang);
        app::state().settings.LangIndex = lang;
        // The same three events are found on each pass. The sums must start from zero again, or
        // the second pass would show 6:00 instead of 3:00.
        window->DFIND_Click();
        EXPECT_EQ(window->Zaehler->text(), app::HourTotalsText(180, 1440, lang));
    }
}

TEST_F(FindTest, EachKindByItsOwnDate)
{
    folder("Tasks", 3);
    folder("Notes", 5);
    folder("Journal", 4);
    folder("Contacts", 2);
    // Tasks go by their due date. The 10th is the last day of the range and belongs to it, the
    // 11th is the first day outside, and the 4th below is the first day inside.
    ics("Tasks", "t1", "VTODO", "SUMMARY:Due in\r\nDUE;VALUE=DATE:20260310\r\n");
    ics("Tasks", "t2", "VTODO", "SUMMARY:Due after\r\nDUE;VALUE=DATE:20260311\r\n");
    ics("Tasks", "t3", "VTODO", "SUMMARY:Due first\r\nDUE;VALUE=DATE:20260304\r\n");
    // Notes have no start here, so the range is applied to their creation time.
    ics("Notes", "n1", "VJOURNAL", "SUMMARY:Note in\r\nCREATED:20260305T120000\r\nX-QM-KIND:NOTE\r\n");
    ics("Notes", "n2", "VJOURNAL", "SUMMARY:Note out\r\nCREATED:20260312T120000\r\nX-QM-KIND:NOTE\r\n");
    // Journal entries go by their start.
    ics("Journal", "j1", "VJOURNAL", "SUMMARY:Call in\r\nDTSTART:20260306T100000\r\nX-QM-DURATION:30\r\n");
    ics("Journal", "j2", "VJOURNAL", "SUMMARY:Call out\r\nDTSTART:20260302T100000\r\nX-QM-DURATION:30\r\n");
    vcf("Contacts", "c1", "FN:Zoe Zimmer\r\nN:Zimmer;Zoe;;;\r\n");
    vcf("Contacts", "c2", "FN:Anna Berg\r\nN:Berg;Anna;;;\r\n");
    plainMail("m1", "Mail in", "Mon, 09 Mar 2026 08:00:00 +0000");
    plainMail("m2", "Mail out", "Mon, 02 Mar 2026 08:00:00 +0000");
    start();
    // first is the subject listed before the find, so that the window has the right folder and
    // kind. dateFiltered tells whether the range should have counted for that kind.
    struct Case {
        const char* folder;
        const char* first;
        QStringList expected;
        bool dateFiltered;
    };
    const Case cases[] = {
        {"Tasks", "Due in", {"Due first", "Due in"}, true},
        {"Notes", "Note in", {"Note in"}, true},
        {"Journal", "Call in", {"Call in"}, true},
        {"Inbox", "Mail in", {"Mail in"}, true},
        // Contacts ignore the range: all of them, by full name.
        {"Contacts", "Zoe Zimmer", {"Anna Berg", "Zoe Zimmer"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        findIn(c.folder, c.first, QDate(2026, 3, 4), QDate(2026, 3, 10));
        EXPECT_EQ(found(), c.expected);
        // The same window runs the five cases in a row. Contacts come last, so the flag must be
        // cleared again after four finds that set it.
        EXPECT_EQ(window->DateFiltered, c.dateFiltered);
        EXPECT_EQ(window->ZAE->text(), QStringLiteral("(%1)").arg(c.expected.size()));
    }
}

TEST_F(FindTest, FieldFilterThroughTheDialogOnAMailFolder)
{
    plainMail("m1", "Invoice March", "Mon, 02 Mar 2026 08:00:00 +0000");
    plainMail("m2", "Re: invoice", "Tue, 03 Mar 2026 08:00:00 +0000");
    plainMail("m3", "INVITATION", "Wed, 04 Mar 2026 08:00:00 +0000");
    plainMail("m4", "50% off [sale] 'now' *today*", "Thu, 05 Mar 2026 08:00:00 +0000");
    // Matches "inv" and "oice" but lies outside March, so it turns up in a case below if the text
    // filter replaces the range instead of adding to it.
    plainMail("m5", "Invoice April", "Wed, 01 Apr 2026 08:00:00 +0000");
    start();
    list("Inbox", {"Invoice March"});

    struct Case {
        QString beginsWith, contains;
        QStringList expected;
    };
    // Case does not matter: "inv" also finds "INVITATION". When both texts are given, both must
    // hold: "inv" with "oice" drops "Re: invoice" for its beginning and "INVITATION" for its
    // content.
    const QList<Case> cases = {
        {"inv", "", {"Invoice March", "INVITATION"}},
        {"", "VOICE", {"Invoice March", "Re: invoice"}},
        {"inv", "oice", {"Invoice March"}},
        // Quotes, brackets, "%" and "*" are plain characters.
        {"", "% off [sale] 'now' *", {"50% off [sale] 'now' *today*"}},
        {"*", "", {}},
        {"", "'", {"50% off [sale] 'now' *today*"}},
    };
    // A dialog that is loaded but not shown gives the place of Subject in the field list, so the
    // test does not fix a number. findText gives -1 if the field is missing, which the check below
    // catches before the cases run.
    const int subjectField = [&] {
        app::Form3 probe;
        probe.Form_Load();
        return probe.Combo1->findText(QStringLiteral("Subject"));
    }();
    ASSERT_GE(subjectField, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE((c.beginsWith + "|" + c.contains).toStdString());
        QString shownField;
        // The callback has to be set before MORE_Click, which returns after the dialog has closed.
        // That is also why it may use the loop's locals by reference.
        onNextModal<app::Form3>([&](app::Form3& d) {
            d.VON->setDate(QDate(2026, 3, 1));
            d.BIS->setDate(QDate(2026, 3, 31));
            d.Combo1->setCurrentIndex(subjectField);
            // Read after the field is chosen, because the label must follow the choice.
            shownField = d.Label3->text();
            d.Text1->setText(c.beginsWith);
            d.Text2->setText(c.contains);
            d.Find_Click();
        });
        window->MORE_Click();
        EXPECT_EQ(found(), c.expected);
        EXPECT_EQ(shownField, app::LangText("S83") + ":");
        // The dates from the dialog are carried over into the window's calendar, so both show the
        // same range.
        EXPECT_EQ(window->MonthView1->SelStart(), QDate(2026, 3, 1));
        EXPECT_EQ(window->MonthView1->SelEnd(), QDate(2026, 3, 31));
        // An empty text must be stored as well: the second case has to replace the "inv" of the
        // first with nothing.
        EXPECT_EQ(userValue("Find", "MStart"), c.beginsWith);
        EXPECT_EQ(userValue("Find", "MContain"), c.contains);
    }
    // The field is remembered by its place in the list, not by its name.
    EXPECT_EQ(userValue("Find", "MField"), QString::number(subjectField));

    // The dialog opens on what was stored and on the range shown last.
    onNextModal<app::Form3>([&](app::Form3& d) {
        EXPECT_EQ(d.Combo1->currentIndex(), subjectField);
        EXPECT_EQ(d.Text2->text(), QStringLiteral("'"));
        EXPECT_EQ(d.VON->date(), QDate(2026, 3, 1));
        EXPECT_EQ(d.BIS->date(), QDate(2026, 3, 31));
        // Changes the end and then cancels. No find runs, but the new date is kept and matters
        // again in the last find of this test.
        d.BIS->setDate(QDate(2026, 4, 30));
        d.Cancel_Click();
    });
    window->MORE_Click();
    // Cancel keeps the list and remembers the dates.
    EXPECT_EQ(found(), (QStringList{"50% off [sale] 'now' *today*"}));
    EXPECT_EQ(window->FindTo, QDate(2026, 4, 30));

    // A field the items lack lists nothing.
    onNextModal<app::Form3>([&](app::Form3& d) {
        d.Combo1->addItem(QStringLiteral("NoSuchField"));
        d.Combo1->setCurrentIndex(d.Combo1->count() - 1);
        // A text is needed here, since the field plays no part when both texts are empty.
        d.Text1->setText(QStringLiteral("x"));
        d.Find_Click();
    });
    window->MORE_Click();
    EXPECT_EQ(found(), QStringList());
    EXPECT_EQ(window->ZAE->text(), QStringLiteral("(0)"));
    EXPECT_FALSE(window->Ok->isEnabled());

    // Without a text the dialog finds over the range alone.
    onNextModal<app::Form3>([&](app::Form3& d) {
        d.Text1->clear();
        d.Text2->clear();
        d.Find_Click();
    });
    window->MORE_Click();
    // The four mails of March and "Invoice April": the range still ends on 30 April, the date set
    // in the dialog that was cancelled.
    EXPECT_EQ(found().size(), 5);
}

// The property is written once, in the series' file. The occurrences have none of their own, so
// the filter must look it up in the series for each of them.
TEST_F(FindTest, OccurrencesTakeTheFieldFromTheirSeries)
{
    event("s", "Weekly", ":20260302T100000", ":20260302T110000",
          "RRULE:FREQ=WEEKLY;COUNT=3\r\nX-QM-USERPROP-1:1|Project|Apollo\r\n");
    // Has the same field with another value, so having the field is not enough to be found.
    event("o", "Other", ":20260303T100000", ":20260303T110000", "X-QM-USERPROP-1:1|Project|Gemini\r\n");
    start();
    list("Calendar", {"Weekly"});
    onNextModal<app::Form3>([&](app::Form3& d) {
        d.VON->setDate(QDate(2026, 3, 1));
        d.BIS->setDate(QDate(2026, 3, 31));
        d.Combo1->setCurrentIndex(d.Combo1->findText(QStringLiteral("Project")));
        ASSERT_GE(d.Combo1->currentIndex(), 0);
        d.Text2->setText(QStringLiteral("POLL"));
        d.Find_Click();
    });
    window->MORE_Click();
    // COUNT=3 from Monday the 2nd gives the 2nd, 9th and 16th. "POLL" matches inside "Apollo" in
    // any case.
    EXPECT_EQ(found(), (QStringList{"Weekly", "Weekly", "Weekly"}));
}

TEST_F(FindTest, ASecondClickStopsALongFindAndKeepsWhatWasFound)
{
    // One event an hour from 1 March 08:00. The last starts 399 hours later, on the 17th at 23:00,
    // so a find that is not stopped would list all 400.
    for (int i = 0; i < 400; ++i)
        event(QStringLiteral("e%1").arg(i), QStringLiteral("Event %1").arg(i, 3, 10, QLatin1Char('0')),
              QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(i * 3600).toString(":yyyyMMddTHHmmss"),
              QDateTime(QDate(2026, 3, 1), QTime(8, 30)).addSecs(i * 3600).toString(":yyyyMMddTHHmmss"));
    start();
    list("Calendar", {"Event 000"});
    window->MonthView1->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // -1 means that the stop has not been clicked yet.
    int progressSeen = -1;
    QTimer stopper;
    // This timer can run only while the find handles window events, so the test also fails if the
    // find blocks them.
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (window->List1->rowCount() >= 50 && progressSeen < 0) {
            // A hidden bar is noted as 0, which fails the check for more than 0 below. Setting the
            // value before the click also keeps the timer from clicking again.
            progressSeen = !window->ProgressBar1->isHidden() ? window->ProgressBar1->value() : 0;
            // Runs inside the outer DFIND_Click, which has not returned yet. While a find is
            // running, the click asks it to stop instead of starting another.
            window->DFIND_Click();
        }
    });
    stopper.start(0);
    const int beeps = win::beepCount();
    window->DFIND_Click();
    stopper.stop();

    const int n = window->List1->rowCount();
    EXPECT_GE(n, 50);
    // At most one more row may follow the click, so the find has to look for a stop after nearly
    // each row.
    EXPECT_LE(n, 51);
    EXPECT_GT(progressSeen, 0);
    EXPECT_LT(progressSeen, 100);
    // One beep for the two clicks together.
    EXPECT_EQ(win::beepCount(), beeps + 1);
    EXPECT_FALSE(app::state().run.Busy);
    // A request left standing would end the next find as soon as it began.
    EXPECT_FALSE(app::state().run.StopRequested);
    EXPECT_EQ(window->ZAE->text(), QStringLiteral("(%1)").arg(n));
    // The totals cover the items listed: 30 minutes each.
    EXPECT_EQ(window->Zaehler->text(), app::HourTotalsText(30LL * n, 0, app::state().settings.LangIndex));
}

TEST_F(FindTest, BadRangesAndEmptyFolders)
{
    event("a", "Audit", ":20260302T090000", ":20260302T103000");
    start();
    list("Calendar", {"Audit"});

    // An end before the start: a beep, nothing found, the list as it was.
    onNextModal<app::Form3>([](app::Form3& d) {
        d.VON->setDate(QDate(2026, 3, 10));
        d.BIS->setDate(QDate(2026, 3, 1));
        d.Find_Click();
    });
    int beeps = win::beepCount();
    window->MORE_Click();
    EXPECT_EQ(win::beepCount(), beeps + 1);
    EXPECT_EQ(rowKeys(), (QStringList{"A1"}));
    EXPECT_FALSE(app::state().run.Busy);

    // A busy window refuses the dialog with a beep.
    app::state().run.Busy = true;
    beeps = win::beepCount();
    // No callback is set for a dialog, because none may open. If one did, nothing here would close
    // it.
    window->MORE_Click();
    EXPECT_EQ(win::beepCount(), beeps + 1);
    app::state().run.Busy = false;

    // An empty folder: an empty list, a count of 0, nothing to print.
    for (const auto& it : storeFolder("Calendar")->items())
        QFile::remove(it->filePath());
    // The files were deleted directly on disk, so the folder has to read its directory again
    // before it counts as empty.
    storeFolder("Calendar")->rescan();
    // Sets a proper range again after the reversed one from the dialog.
    window->MonthView1->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    window->DFIND_Click();
    // Finding nothing empties the list, whereas the refused range above left the old row standing.
    EXPECT_EQ(rowKeys(), QStringList());
    EXPECT_EQ(window->ZAE->text(), QStringLiteral("(0)"));
    EXPECT_FALSE(window->Ok->isEnabled());
    EXPECT_EQ(window->Zaehler->text(), app::HourTotalsText(0, 0, app::state().settings.LangIndex));

    // No folder to find in: the find ends at once with a beep and leaves the list alone.
    app::state().context.CurFolder = Variant::nothing();
    beeps = win::beepCount();
    window->DFIND_Click();
    EXPECT_EQ(win::beepCount(), beeps + 1);
    EXPECT_FALSE(app::state().run.Busy);
}

TEST_F(FindTest, AHundredThousandMailsStayResponsiveAndStoppable)
{
    // Small files: the time goes into reading and filtering, as with real mail heads.
    folder("Archive", 0);
    const QString dir = store + QStringLiteral("Archive/cur/");
    for (int i = 0; i < 100000; ++i) {
        // The file object ends with each pass and closes its file, so the loop does not run out of
        // handles. The name follows Maildir, where S after ":2," marks a mail as seen.
        QFile f(dir + QStringLiteral("%1.big:2,S").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The date lies inside the range, so the mails are hits and the find would have plenty to
        // list if it were not stopped.
        f.write("From: a@example.org\r\nSubject: Mail " + QByteArray::number(i) +
                "\r\nDate: Mon, 02 Mar 2026 08:00:00 +0000\r\nMessage-ID: <" + QByteArray::number(i) +
                "@x>\r\n\r\nText\r\n");
    }
    plainMail("m1", "Small", "Mon, 02 Mar 2026 08:00:00 +0000");
    start();
    list("Inbox", {"Small"});
    // The explorer would show the large folder; the find only needs it as the current one.
    app::state().context.CurFolder = Variant(storeFolder("Archive"));
    window->MonthView1->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    int ticks = 0;
    int progressShown = -1;
    QElapsedTimer sinceStop;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!window->ProgressBar1->isHidden())
            progressShown = std::max(progressShown, window->ProgressBar1->value());
        // Tested for equality, so that EXIT is clicked once, about 100 ms into the find. Later
        // ticks just go on recording the progress.
        if (++ticks == 5) {
            sinceStop.start();
            window->EXIT_Click();
        }
    });
    ticker.start(20);
    const int beeps = win::beepCount();
    window->DFIND_Click();
    // Taken right after the find returns, so it measures the time from the EXIT click to the end
    // of the find. It stays -1 if the click never came.
    const qint64 afterStop = sinceStop.isValid() ? sinceStop.elapsed() : -1;
    ticker.stop();
    ASSERT_GE(ticks, 5) << "no window events ran during the find";
    EXPECT_GE(afterStop, 0);
    EXPECT_LT(afterStop, 1000);
    // The folder's listing showed how far it had come, and the bar went away with the stop.
    EXPECT_GE(progressShown, 0);
    // Below 100 shows that the stop came while the folder was still being read. A value of -1
    // would mean that the bar was never visible.
    EXPECT_LT(progressShown, 100);
    EXPECT_TRUE(window->ProgressBar1->isHidden());
    // Stopped before anything was listed: the list as it was, no failure beep, idle again.
    EXPECT_EQ(found(), (QStringList{"Small"}));
    // Differs from the stop by a second click on DFIND, which beeps once after rows were found.
    EXPECT_EQ(win::beepCount(), beeps);
    EXPECT_FALSE(app::state().run.Busy);
    EXPECT_FALSE(app::state().run.StopRequested);
    EXPECT_EQ(window->EXIT->text(), app::LangText("S24"));
}

} // namespace
} // namespace qm::test
