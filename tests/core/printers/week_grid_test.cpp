// The week calendar grid: the texts of an item's lines by its kind and the name's options; the
// weeks of a range in real documents under both week starts, each item in the cells of its days
// with its texts and colours read back; the list preparation; templates that cannot hold a week
// and ranges of one day and of two years; a run through the bundled template.

#include "PrinterFixture.h"

#include "merge/PrintDispatch.h"
#include "platform/automation/Locale.h"
#include "platform/office/ProgIds.h"
#include "platform/win/MessageBox.h"
#include "printers/ItemPrinter.h"
#include "printers/WeekGrid.h"

#include <algorithm>

namespace qm::test {
namespace {

using printers::AllDayColour;
using printers::MultiDayColour;

// The main window as a week grid sees it: the month view's range from a find, the rows keyed in
// list order.
class RangeHost : public ListHost {
public:
    // With the default of no rows the host serves tests that call the grid functions directly:
    // those read their items from the shared ItemList, not from the host. Tests that start a run
    // pass a row count and a template name.
    RangeHost(QDate from, QDate to, int rows = 0, QString templateName = QString(), bool dateFiltered = true)
        : ListHost(rows, std::move(templateName), 0), from_(from), to_(to), dateFiltered_(dateFiltered)
    {
    }
    QDate selStart() const override { return from_; }
    QDate selEnd() const override { return to_; }
    bool dateFiltered() const override { return dateFiltered_; }
    // Records the column and leaves the rows as they are, so a test can tell whether a sort was
    // asked for without the list order changing under it.
    void sortRowsAscending(int column) override { sortedBy = column; }
    // Records the bar; from stopAt on it asks for a stop, as the Cancel button does.
    void setProgress(int percent) override
    {
        // The value is stored before the stop check, so the percentage that triggers the stop is
        // the last one a test expects to find recorded from that step.
        progress << percent;
        // A negative stopAt switches the stop off. The flag set here is shared state that outlives
        // the host, so a test that uses stopAt has to clear it afterwards.
        if (stopAt >= 0 && percent >= stopAt)
            app::state().run.StopRequested = true;
    }
    // -1 means that no sort was asked for. 0 could not serve for that, since contacts are sorted
    // by column 0.
    int sortedBy = -1;
    QList<int> progress;
    int stopAt = -1;

private:
    QDate from_, to_;
    bool dateFiltered_;
};

// One line of a cell: its text and its background colour (0 for none).
struct Line {
    QString text;
    // The default lets expected lines be written as text alone in the tests whose template name
    // holds no "color".
    long colour = 0;
    // Compares text and colour together, so a line with the right words and the wrong shading
    // fails as well.
    bool operator==(const Line&) const = default;
};
// GoogleTest finds this operator when a comparison of Lines fails and prints each line as
// "text"/colour. Without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Line& l)
{
    return os << '"' << l.text.toStdString() << "\"/" << l.colour;
}
using Lines = QList<Line>;

// Builds the expected header from the same day and date functions as the printers, so the tests
// check which date stands in which cell and hold under any regional date format.
QString header(const QDate& d)
{
    return printers::ShortDayText(QDateTime(d, QTime())) + QLatin1Char(' ') + automation::formatShortDate(d);
}

// Word ends a paragraph with character 13 and a cell with 13 followed by 7. The loop takes off any
// mix of the two, so one function serves paragraphs and whole cells.
QString chopCellEnd(QString t)
{
    while (t.endsWith(QChar(13)) || t.endsWith(QChar(7)))
        t.chop(1);
    return t;
}

// 30 characters long, so it is cut wherever full text is off: left(18) gives "Trip to the mounta",
// the width an all-day line leaves between its arrows.
const QString Trip = QStringLiteral("Trip to the mountains and back");

class WeekGridTest : public PrinterTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the lines below already use the store and the shared
        // state.
        PrinterTest::SetUp();
        // March 2026: Monday 2 to Sunday 29 are four whole weeks.
        store.event("team", vevent("team", "Team", "DTSTART:20260302T090000\nDTEND:20260302T103000\nLOCATION:Room 4\n"
                                                   "DESCRIPTION:Agenda\\nSecond line\n"));
        // Tuesday 22:00 to Thursday 09:30 gives one day of each form: a first, a middle and a
        // last. The subject has 17 characters, so it is cut to 12 beside a time but fits the 18 of
        // a middle day.
        store.event("conf", vevent("conf", "Conference Berlin", "DTSTART:20260310T220000\nDTEND:20260312T093000\nLOCATION:Messe\n"));
        // An end given as a date is exclusive in iCalendar: the 17th means that Monday the 16th is
        // the last day. The trip thus covers Saturday, Sunday and Monday and crosses the week's
        // end under both week starts.
        store.event("trip", vevent("trip", Trip.toUtf8().constData(), "DTSTART;VALUE=DATE:20260314\nDTEND;VALUE=DATE:20260317\n"));
        // Runs from 27 February to Tuesday 3 March, the 4th being exclusive. It starts before the
        // grid under either week start, so its first-day form never has a cell.
        store.event("fair", vevent("fair", "Fair", "DTSTART;VALUE=DATE:20260227\nDTEND;VALUE=DATE:20260304\n"));
        // Due on a Sunday, the last day of the range: the last cell of a grid from Monday, but the
        // first day of an additional week in a grid from Sunday.
        store.task("rent", "BEGIN:VTODO\nUID:rent\nDTSTAMP:20260101T000000Z\nDUE;VALUE=DATE:20260329\nSUMMARY:Pay rent\nEND:VTODO\n");
        // Four backslashes in the source are two in the calendar text, which iCalendar reads as
        // one. The subject becomes "Calls\Anna Berg about the offer", the form whose part after
        // the backslash is printed.
        store.journal("call", "BEGIN:VJOURNAL\nUID:call\nDTSTAMP:20260101T000000Z\nDTSTART:20260318T100000\nX-QM-DURATION:30\n"
                              "SUMMARY:Calls\\\\Anna Berg about the offer\nEND:VJOURNAL\n");
        store.note("park", "BEGIN:VJOURNAL\nUID:park\nDTSTAMP:20260101T000000Z\nX-QM-KIND:NOTE\nCREATED:20260325T162000\n"
                           "SUMMARY:Parking\nEND:VJOURNAL\n");
        store.mail(QStringLiteral("fig"), "From: Ana <ana@depot.example>\nTo: me@depot.example\nSubject: Quarterly figures for the board\n"
                                          "X-QM-Received-Time: 2026-03-20T14:05:00\nContent-Type: text/plain\n\nText\n");
        store.open(false);
        const Variant session = app::state().session.OutlookApp.get(QStringLiteral("Session"));
        QList<Variant> items;
        for (int folder : {9, 13, 11, 12, 6})
            items += session.call(QStringLiteral("GetDefaultFolder"), {folder}).get(QStringLiteral("Items")).toObject()->enumerate();
        // Sorting by subject fixes the order in which items are placed, and with it the order of
        // lines in a shared cell: "Fair" comes before "Team", so the fair stands above the meeting
        // on 2 March.
        std::sort(items.begin(), items.end(), [](const Variant& a, const Variant& b) {
            return a.get(QStringLiteral("Subject")).toString() < b.get(QStringLiteral("Subject")).toString();
        });
        app::state().items.ItemList = items;
        app::state().items.ListClass = app::ItemClass::Appointment;
        app::state().items.DateRangeMode = true;
        // Seven columns and two rows, a header row and a content row, are the smallest table the
        // grid accepts. The further weeks are made from it.
        templ = gridTemplate(QStringLiteral("grid.dot"), 7, 2);
    }
    void TearDown() override
    {
        // The registered host belongs to the fixture or to a test body, so the shared pointer is
        // cleared before the object behind it goes away.
        merge::setActiveRunHost(nullptr);
        // Takes back what RegisterWeekGrid() put into the shared dispatch table, so a later test
        // does not run with the week grid hooked in.
        merge::printDispatch().weekGrid = merge::WeekGrid{};
        quitInstancesLeftOpen();
        PrinterTest::TearDown();
    }

    // A Word 97 template (its name holds no x) whose table 1 has the columns and rows given.
    QString gridTemplate(const QString& name, int columns, int rows)
    {
        // The head is row 1 of the table. Asking for one row therefore gives a table without a
        // content row, since the loop for further rows then adds nothing.
        QStringList head, body;
        for (int c = 0; c < columns; ++c)
            head << QStringLiteral("Day");
        QStringList more;
        // The bars separate cells: seven columns take six bars, which makes a row of seven empty
        // cells.
        for (int r = 1; r < rows; ++r)
            more << QString(columns - 1, QLatin1Char('|'));
        return word97Template(name, paragraphs({QStringLiteral("Week grid")}) + table(head, more));
    }
    QString word97Template(const QString& name, const QByteArray& body)
    {
        return makeTemplate(tempDir() + QStringLiteral("/grids/") + name, body, {}, QStringLiteral("MS Word 97 Vorlage"));
    }

    // The grid of the range for a template name with every listed item placed; the grid start,
    // invalid when the grid was refused.
    QDate grid(const QString& name, QDate from, QDate to, int stopAt = -1)
    {
        // The host is kept in the fixture, not in this function, so that a test can read the
        // recorded progress after the grid is finished.
        host = std::make_unique<RangeHost>(from, to);
        host->stopAt = stopAt;
        merge::setActiveRunHost(host.get());
        // Each call starts from a fresh document of the template. A test can build several grids
        // in a row and still count only the rows of the latest one.
        newDocument(templ);
        // The name supplies the options and the week start only. The document comes from templ, so
        // one template file serves all the option names.
        QDate start = printers::BuildWeekGrid(name);
        // A refused grid has no cells to place anything in, so the invalid date goes back before
        // an item is touched.
        if (!start.isValid())
            return start;
        // Items are counted from 1, as in the shared list, and placed in list order, which decides
        // the order of lines within a cell.
        for (int i = 1; i <= app::state().items.count(); ++i)
            printers::PlaceItemInWeekGrid(start, i);
        return start;
    }
    // Looks the table up again on each call through the run's current document, so it follows
    // newDocument(). A test that goes through a whole run has to set WordDoc itself first.
    word::Table table1() const { return merge::printRun().WordDoc.Tables()(1); }
    // The item lines of a content cell; the cell's empty last paragraph is checked and left out.
    Lines cell(int row, int column) const
    {
        Lines out;
        // Each item line is a paragraph of its own. A cell without items still has its one empty
        // paragraph and gives an empty list, while a blank line placed by an item counts as a
        // line.
        const word::Paragraphs ps = table1().Cell(row, column).Range().Paragraphs();
        const long n = ps.Count();
        for (long i = 1; i <= n; ++i) {
            const word::Range p = ps(i);
            const QString t = chopCellEnd(p.Text());
            if (i == n) {
                EXPECT_EQ(t, QString()) << "the last paragraph of " << row << "," << column;
                break;
            }
            // Automatic and white backgrounds both look like no colour, so both are read back as 0
            // and a test need not care which of them the cell reports.
            const long c = p.ParagraphFormat().Shading().BackgroundPatternColor();
            out.append({t, c == word::wdColorAutomatic || c == 0xFFFFFF ? 0 : c});
        }
        return out;
    }
    QString headerCell(int row, int column) const { return chopCellEnd(table1().Cell(row, column).Range().Text()); }

    // Path of the template the next grid() call opens. The refusal test swaps it for templates of
    // other shapes.
    QString templ;
    std::unique_ptr<RangeHost> host;
};

// Keeps the case table short. The arguments follow the order of the fields in GridItemFacts, and
// the duration may be left out because the cases for other kinds than journal entries have none.
printers::GridItemFacts fact(const QDateTime& start, const QDateTime& end, int extraDays, bool dateOnly, bool journal,
                             long colour, const QString& subject, const QString& duration = {})
{
    return {start, end, extraDays, dateOnly, journal, colour, subject, duration};
}

// Works on plain facts without the fixture, so no document is needed, but the shared options it
// changes are not reset for it either.
TEST(WeekGridTexts, EachKindByTheRulesOfItsLines)
{
    // Times are given as an offset in days from this date, so at(2, 9, 30) is 12 March, 09:30.
    const QDate day(2026, 3, 10);
    const auto at = [&](int d, int h, int m) { return QDateTime(day.addDays(d), QTime(h, m)); };
    // Lengths matter here: 30 characters are cut in each form without "full", while the 20 of the
    // next subject just fit an all-day line of one day.
    const QString sub30 = QStringLiteral("Planning the move of the depot");
    const QString sub20 = QStringLiteral("Order for the spring");
    // first, middle and last are the texts for an item's first day, the days between and its last
    // day. Where the item shows on its first day only, the other two are empty.
    struct Case {
        const char* what;
        const char* name;
        printers::GridItemFacts facts;
        QString first, middle, last;
        long colour;
    };
    // Subject widths without "full": 10 after two times, 15 after one, 20 for one all-day day; a
    // longer one loses its end to two dots, so the 11 characters of "Budget talk" become 8 and
    // "..". Over several days it is cut without dots, to 12 beside a time and 18 without one. With
    // its arrows "<<22:00 Planning the" is again 20 characters wide. Shorter subjects are filled
    // with blanks, except on the last day of a timed item.
    const Case cases[] = {
        {"timed, one day", "ACalendar.dot", fact(at(0, 9, 0), at(0, 10, 30), 0, false, false, 0, "Team"), "09:00 10:30 Team", {}, {}, 0},
        {"timed, 12-hour", "ACalendar AMPM.dot", fact(at(0, 9, 0), at(0, 10, 30), 0, false, false, 0, "Team"), "9AM 10:30AM Team", {}, {}, 0},
        {"timed, 11 characters", "ACalendar.dot", fact(at(0, 9, 0), at(0, 10, 0), 0, false, false, 0, "Budget talk"),
         "09:00 10:00 Budget t..", {}, {}, 0},
        {"timed, 11 characters, full", "ACalendar full.dot", fact(at(0, 9, 0), at(0, 10, 0), 0, false, false, 0, "Budget talk"),
         "09:00 10:00 Budget talk", {}, {}, 0},
        {"mail at 14:05", "ACalendar.dot", fact(at(0, 14, 5), at(0, 14, 5), 0, false, false, 0, sub20), "14:05 Order for the..", {}, {}, 0},
        {"mail, 15 characters", "ACalendar.dot", fact(at(0, 14, 5), at(0, 14, 5), 0, false, false, 0, "Order of spring"),
         "14:05 Order of spring", {}, {}, 0},
        {"night into the next day", "ACalendar.dot", fact(at(0, 22, 0), at(1, 1, 0), 1, false, false, 0, "Night"),
         "<<22:00 Night" + QString(7, ' '), "<Night" + QString(13, ' ') + ">", "01:00 Night>>", MultiDayColour},
        {"three days, long subject", "ACalendar.dot", fact(at(0, 22, 0), at(2, 9, 30), 2, false, false, 0, sub30),
         "<<22:00 Planning the", "<Planning the move >", "09:30 Planning the>>", MultiDayColour},
        {"three days, full", "ACalendar full.dot", fact(at(0, 22, 0), at(2, 9, 30), 2, false, false, 0, sub30),
         "<<22:00 " + sub30, "<" + sub30 + ">", "09:30 " + sub30 + ">>", MultiDayColour},
        {"two days, start only", "ACalendarX.dot", fact(at(0, 22, 0), at(1, 1, 0), 1, false, false, 0, "Night"), "22:00 Night", {}, {}, 0},
        {"ends before it starts", "ACalendar.dot", fact(at(1, 9, 0), at(0, 8, 0), -1, false, false, 0, "Odd"), "09:00 08:00 Odd", {}, {}, 0},
        {"all-day, one day", "ACalendar.dot", fact(at(0, 0, 0), at(0, 0, 0), 0, true, false, AllDayColour, sub20), sub20, {}, {}, AllDayColour},
        {"all-day, 21 characters", "ACalendar.dot", fact(at(0, 0, 0), at(0, 0, 0), 0, true, false, AllDayColour, sub20 + "s"),
         "Order for the spri..", {}, {}, AllDayColour},
        {"all-day, three days", "ACalendar X.dot", fact(at(0, 0, 0), at(2, 0, 0), 2, true, false, AllDayColour, sub30),
         "<<Planning the move ", "<Planning the move >", "Planning the move >>", AllDayColour},
        {"all-day, three days, full", "ACalendar full.dot", fact(at(0, 0, 0), at(2, 0, 0), 2, true, false, AllDayColour, sub30),
         "<<" + sub30, "<" + sub30 + ">", sub30 + ">>", AllDayColour},
        {"task", "ACalendar.dot", fact(at(0, 0, 0), at(0, 0, 0), 0, true, false, 0, "Pay rent"), "Pay rent", {}, {}, 0},
        {"journal entry", "ACalendarX.dot", fact(at(0, 10, 0), at(0, 10, 30), 0, false, true, 0, "Calls\\Anna Berg about the offer", "30"),
         "10:00 ut the offer 30", {}, {}, 0},
        {"journal entry over two days", "ACalendar.dot", fact(at(0, 23, 0), at(1, 0, 30), 1, false, true, 0, "Call to Lima", "90"),
         "<<23:00 Call to Lima", "<Call to Lima>", "Call to Lima00:30 >>", MultiDayColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const printers::CalendarGridOptions o = printers::GridOptionsFromName(QString::fromLatin1(c.name));
        // The shared options are set to the same value as the argument, so the texts come out
        // alike whichever of the two a helper reads.
        printers::calendarGridOptions() = o;
        const printers::ItemTexts t = printers::GridItemTexts(c.facts, o);
        // The middle text is made even for an item of two days, which has no day to show it on.
        EXPECT_EQ(t.first, c.first);
        EXPECT_EQ(t.middle, c.middle);
        EXPECT_EQ(t.last, c.last);
        EXPECT_EQ(t.colour, c.colour);
    }
    // Back to the defaults, since the options are shared with the tests that run after this one.
    printers::calendarGridOptions() = {};

    // The options are words of the name, in any case; an x anywhere is "X", the extension's too.
    const printers::CalendarGridOptions all = printers::GridOptionsFromName(QStringLiteral("ACalendar ampm Loc FULL Body Color.dot"));
    EXPECT_TRUE(all.CalAmPm && all.CalLocation && all.CalFullText && all.CalBody && all.CalColor);
    // No word of this name holds an x, so the five options alone must not raise the flag.
    EXPECT_FALSE(all.CalFlagX);
    EXPECT_TRUE(printers::GridOptionsFromName(QStringLiteral("ACalendar.dotx")).CalFlagX);
    // The x is looked for inside words too: the one in "Next" counts although it was hardly meant
    // as an option.
    EXPECT_TRUE(printers::GridOptionsFromName(QStringLiteral("ACalendarNext.dot")).CalFlagX);
}

TEST_F(WeekGridTest, FourWeeksFromMondayWithColours)
{
    // The range starts on a Monday and ends on a Sunday, so the 28 days fill four weeks exactly
    // and no day outside the range gets a cell.
    const QDate start = grid(QStringLiteral("ACalendar color.dot"), QDate(2026, 3, 2), QDate(2026, 3, 29));
    ASSERT_EQ(start, QDate(2026, 3, 2));
    // A week takes two rows, headers in row 2w+1 and contents in row 2w+2 with w from 0. Tuesday
    // 10 March is 8 days after the start, so w is 1 and its contents are in row 4, column 2.
    ASSERT_EQ(table1().Rows().Count(), 8);
    for (int w = 0; w < 4; ++w)
        for (int d = 0; d < 7; ++d)
            EXPECT_EQ(headerCell(2 * w + 1, d + 1), header(start.addDays(7 * w + d))) << w << "," << d;

    // The range's first day: the middle of an all-day item that began before the grid, and a
    // timed one; lines in list order.
    EXPECT_EQ(cell(2, 1), (Lines{{"<Fair" + QString(14, ' ') + ">", AllDayColour}, {"09:00 10:30 Team", 0}}));
    EXPECT_EQ(cell(2, 2), (Lines{{"Fair" + QString(14, ' ') + ">>", AllDayColour}}));
    // Wednesday 4 March is the fair's exclusive end date, so the cell must stay empty. A line here
    // would mean the end was counted as a day.
    EXPECT_EQ(cell(2, 3), Lines());
    // Three days, timed: Tuesday 22:00 to Thursday 09:30.
    EXPECT_EQ(cell(4, 2), (Lines{{"<<22:00 Conference B", MultiDayColour}}));
    // 17 characters filled up to 18, hence the blank before the arrow.
    EXPECT_EQ(cell(4, 3), (Lines{{"<Conference Berlin >", MultiDayColour}}));
    EXPECT_EQ(cell(4, 4), (Lines{{"09:30 Conference B>>", MultiDayColour}}));
    // All-day over the week's end: Saturday, Sunday, then Monday of the next week.
    EXPECT_EQ(cell(4, 6), (Lines{{"<<" + Trip.left(18), AllDayColour}}));
    EXPECT_EQ(cell(4, 7), (Lines{{"<" + Trip.left(18) + ">", AllDayColour}}));
    EXPECT_EQ(cell(6, 1), (Lines{{Trip.left(18) + ">>", AllDayColour}}));
    // The journal entry: its time, the last 12 characters from the backslash on, its duration.
    EXPECT_EQ(cell(6, 3), (Lines{{"10:00 ut the offer 30", 0}}));
    // 13 characters and two dots make the 15 that a subject gets after a single time.
    EXPECT_EQ(cell(6, 5), (Lines{{"14:05 Quarterly fig..", 0}}));
    EXPECT_EQ(cell(8, 3), (Lines{{"16:20 Parking", 0}}));
    // The task on the range's last day: its subject alone, no colour.
    EXPECT_EQ(cell(8, 7), (Lines{{"Pay rent", 0}}));
    EXPECT_EQ(cell(8, 6), Lines());
}

TEST_F(WeekGridTest, FromSundayTheSameItemsMoveAColumnAndTheGridGainsAWeek)
{
    // "Sunday" in the name moves the week start. The grid goes back one day to 1 March, and the
    // 29th, a Sunday, opens a fifth week that runs to 4 April: ten rows.
    const QDate start = grid(QStringLiteral("ACalendarSunday.dot"), QDate(2026, 3, 2), QDate(2026, 3, 29));
    ASSERT_EQ(start, QDate(2026, 3, 1));
    ASSERT_EQ(table1().Rows().Count(), 10);
    EXPECT_EQ(headerCell(1, 1), header(QDate(2026, 3, 1)));
    EXPECT_EQ(headerCell(9, 7), header(QDate(2026, 4, 4)));
    // Without "color" no line has a background.
    EXPECT_EQ(cell(2, 1), (Lines{{"<Fair" + QString(14, ' ') + ">", 0}}));
    // The 1st and the 2nd are both middle days of the fair now, so the same text stands in two
    // cells side by side.
    EXPECT_EQ(cell(2, 2), (Lines{{"<Fair" + QString(14, ' ') + ">", 0}, {"09:00 10:30 Team", 0}}));
    EXPECT_EQ(cell(2, 3), (Lines{{"Fair" + QString(14, ' ') + ">>", 0}}));
    EXPECT_EQ(cell(4, 3), (Lines{{"<<22:00 Conference B", 0}}));
    EXPECT_EQ(cell(4, 5), (Lines{{"09:30 Conference B>>", 0}}));
    // Saturday, then Sunday and Monday of the next week.
    EXPECT_EQ(cell(4, 7), (Lines{{"<<" + Trip.left(18), 0}}));
    EXPECT_EQ(cell(6, 1), (Lines{{"<" + Trip.left(18) + ">", 0}}));
    EXPECT_EQ(cell(6, 2), (Lines{{Trip.left(18) + ">>", 0}}));
    EXPECT_EQ(cell(6, 4), (Lines{{"10:00 ut the offer 30", 0}}));
    EXPECT_EQ(cell(10, 1), (Lines{{"Pay rent", 0}}));
}

TEST_F(WeekGridTest, TheNameOptionsInTheCells)
{
    struct Case {
        const char* name;
        int row, column;
        Lines lines;
    };
    // Character 11 is Word's manual line break. It starts a new line without ending the paragraph,
    // so an item with its body is still read back as one Line.
    const QString lb(QChar(11));
    // Rows and columns are those of the grid from Monday: 2,1 is 2 March, 4,2 to 4,4 are the
    // conference days and 6,5 is the mail's Friday. Cases with the same name stand together
    // because a grid is built per change of name.
    const Case cases[] = {
        {"ACalendar AMPM.dot", 2, 1, {{"<Fair" + QString(14, ' ') + ">"}, {"9AM 10:30AM Team"}}},
        {"ACalendar AMPM.dot", 4, 4, {{"9:30AM Conference B>>"}}},
        // The location on the first day only; none adds nothing.
        {"ACalendar LOC.dot", 2, 1, {{"<Fair" + QString(14, ' ') + ">"}, {"09:00 10:30 Team (Room 4)"}}},
        {"ACalendar LOC.dot", 4, 2, {{"<<22:00 Conference B (Messe)"}}},
        {"ACalendar LOC.dot", 4, 3, {{"<Conference Berlin >"}}},
        {"ACalendar LOC.dot", 4, 6, {{"<<" + Trip.left(18)}}},
        {"ACalendar full.dot", 4, 2, {{"<<22:00 Conference Berlin"}}},
        {"ACalendar full.dot", 4, 3, {{"<Conference Berlin>"}}},
        {"ACalendar full.dot", 6, 1, {{Trip + ">>"}}},
        {"ACalendar full.dot", 6, 5, {{"14:05 Quarterly figures for the board"}}},
        // The body on new lines of the item's own paragraph.
        {"ACalendar body.dot", 2, 1, {{"<Fair" + QString(14, ' ') + ">"}, {"09:00 10:30 Team" + lb + "Agenda" + lb + "Second line"}}},
        {"ACalendar body.dot", 4, 3, {{"<Conference Berlin >"}}},
        // An x anywhere: timed items show their start only, the days after get an empty line;
        // all-day items and journal entries keep their forms.
        {"ACalendarX.dot", 2, 1, {{"<Fair" + QString(14, ' ') + ">"}, {"09:00 Team"}}},
        {"ACalendarX.dot", 4, 2, {{"22:00 Conference Be.."}}},
        {"ACalendarX.dot", 4, 3, {{""}}},
        {"ACalendarX.dot", 4, 4, {{""}}},
        {"ACalendarX.dot", 6, 3, {{"10:00 ut the offer 30"}}},
    };
    QString built;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // Building a grid means a new document and placing the whole list, so it is done only when
        // the name differs from that of the previous case.
        if (name != built) {
            ASSERT_TRUE(grid(name, QDate(2026, 3, 2), QDate(2026, 3, 29)).isValid());
            built = name;
        }
        EXPECT_EQ(cell(c.row, c.column), c.lines) << c.row << "," << c.column;
    }
}

TEST_F(WeekGridTest, TheListIsPreparedOnlyForACalendarDocumentFoundByDate)
{
    struct Case {
        int listClass;
        const char* name;
        bool dateFiltered;
        bool runs;
        int sortColumn;
        int sortedBy;
    };
    // Without a date filter only a calendar name with a Word template's extension is refused; a
    // table or a workbook runs, unsorted. With the filter the rows are sorted by the column for
    // the list's class. sortColumn is filled in even where no sort follows, as the first three
    // cases show.
    const Case cases[] = {
        {app::ItemClass::Appointment, "ATable.dotx", false, true, 2, -1},
        {app::ItemClass::Mail, "MCalendar.xlsx", false, true, 6, -1},
        {app::ItemClass::Appointment, "ACalendar.dot", false, false, 2, -1},
        {app::ItemClass::Appointment, "Acalendar.DOTX", true, true, 2, 2},
        {app::ItemClass::Journal, "JCalendar.dot", true, true, 3, 3},
        {app::ItemClass::Note, "NCalendar.dot", true, true, 4, 4},
        {app::ItemClass::Task, "TCalendar.dot", true, true, 2, 2},
        {app::ItemClass::Contact, "CCalendar.dot", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::state().items.ListClass = c.listClass;
        // A new host per case, so sortedBy starts at -1 and cannot carry over from the case
        // before.
        RangeHost h(QDate(2026, 3, 2), QDate(2026, 3, 8), 1, QString(), c.dateFiltered);
        // Made inside the loop so that the count covers the boxes of this case alone.
        win::MessageBoxScript boxes;
        int sort = 0;
        EXPECT_EQ(printers::PrepareCalendarList(h, QString::fromLatin1(c.name), c.dateFiltered, sort), c.runs);
        EXPECT_EQ(sort, c.sortColumn);
        EXPECT_EQ(h.sortedBy, c.sortedBy);
        if (c.runs) {
            EXPECT_EQ(boxes.count(), 0);
        } else {
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.lastPrompt(), app::LangText(QStringLiteral("S68")));
            EXPECT_EQ(boxes.boxes().last().buttons, win::vb::OKOnly | win::vb::Information);
            EXPECT_EQ(boxes.boxes().last().title, win::appTitle());
        }
    }

    // Refused, the run starts nothing: no office, the rows stay selected.
    app::state().items.ListClass = app::ItemClass::Appointment;
    // Hooks the list preparation into the run, which is what lets PrintSelectedItems refuse here.
    // TearDown takes the hook out again.
    printers::RegisterWeekGrid();
    RangeHost h(QDate(2026, 3, 2), QDate(2026, 3, 8), 2, QStringLiteral("ACalendar.dot"), false);
    int mode = app::PrintMode::Show;
    win::MessageBoxScript boxes;
    merge::PrintSelectedItems(h, mode);
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_TRUE(merge::instancesLeftOpen().isEmpty());
    EXPECT_TRUE(h.rowSelected(1) && h.rowSelected(2));
    EXPECT_FALSE(app::state().run.Busy);
}

TEST_F(WeekGridTest, TemplatesThatCannotHoldAWeekAreRefusedWithAMessage)
{
    struct Case {
        const char* what;
        QString path;
    };
    // Each shape misses one condition: too few columns, a header without a content row, no table 1
    // at all. They share one message.
    const Case cases[] = {
        {"five columns", gridTemplate(QStringLiteral("five.dot"), 5, 2)},
        {"no content row", gridTemplate(QStringLiteral("one-row.dot"), 7, 1)},
        {"no table", word97Template(QStringLiteral("none.dot"), paragraphs({QStringLiteral("No table")}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // grid() opens whatever templ names, so the swap sends each faulty shape through the same
        // path as the good template.
        templ = c.path;
        win::MessageBoxScript boxes;
        EXPECT_FALSE(grid(QStringLiteral("ACalendar.dot"), QDate(2026, 3, 2), QDate(2026, 3, 8)).isValid());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.lastPrompt().contains(QStringLiteral("seven columns"))) << boxes.lastPrompt().toStdString();
    }

    // In a run the refusal ends it before any item: the template document is left to look at.
    printers::RegisterWeekGrid();
    office::registerProgIds();
    const QString name = QStringLiteral("ACalendar.dot");
    // QFile::copy does not overwrite and fails when the target exists, so a template left there
    // earlier is removed first. That there may be none to remove does no harm.
    QFile::remove(app::state().settings.TemplateDir + name);
    QDir().mkpath(app::state().settings.TemplateDir);
    ASSERT_TRUE(QFile::copy(gridTemplate(QStringLiteral("five.dot"), 5, 2), app::state().settings.TemplateDir + name));
    RangeHost h(QDate(2026, 3, 2), QDate(2026, 3, 8), 2, name);
    int mode = app::PrintMode::Print;
    win::MessageBoxScript boxes;
    merge::PrintSelectedItems(h, mode);
    // Two rows are selected, but the refusal comes once for the run and not once per item.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.lastPrompt().contains(QStringLiteral("seven columns"))) << boxes.lastPrompt().toStdString();
    EXPECT_FALSE(app::state().run.Busy);
    // Ending the run by a refusal must not leave a stop request behind, or the next run would find
    // it set.
    EXPECT_FALSE(app::state().run.StopRequested);
    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    const QStringList texts = textsLeftOpen();
    ASSERT_EQ(texts.size(), 1);
    // "Team" is the subject of a listed item, so its absence shows that nothing was placed in the
    // document left open.
    EXPECT_FALSE(texts[0].contains(QStringLiteral("Team")));
}

TEST_F(WeekGridTest, ARangeOfOneDayIsItsWeekAndOneOfTwoYearsHasEveryWeek)
{
    // Thursday 12 March: Monday 9 to Sunday 15; the trip's Monday lies after the grid.
    ASSERT_EQ(grid(QStringLiteral("ACalendar.dot"), QDate(2026, 3, 12), QDate(2026, 3, 12)), QDate(2026, 3, 9));
    // One day is widened to its whole week: a header row and a content row.
    EXPECT_EQ(table1().Rows().Count(), 2);
    EXPECT_EQ(headerCell(1, 4), header(QDate(2026, 3, 12)));
    EXPECT_EQ(cell(2, 2), (Lines{{"<<22:00 Conference B"}}));
    EXPECT_EQ(cell(2, 4), (Lines{{"09:30 Conference B>>"}}));
    // Sunday the 15th is the trip's middle day and keeps that form. The last day has no cell and
    // is dropped rather than squeezed into the grid.
    EXPECT_EQ(cell(2, 7), (Lines{{"<" + Trip.left(18) + ">"}}));

    // 2026 and 2027: Monday 29 December 2025 to Sunday 2 January 2028, 105 weeks.
    ASSERT_EQ(grid(QStringLiteral("ACalendar.dot"), QDate(2026, 1, 1), QDate(2027, 12, 31)), QDate(2025, 12, 29));
    // From 29 December 2025 to 2 January 2028 there are 735 days, which is 105 times 7.
    ASSERT_EQ(table1().Rows().Count(), 2 * 105);
    EXPECT_EQ(headerCell(1, 1), header(QDate(2025, 12, 29)));
    EXPECT_EQ(headerCell(2 * 105 - 1, 7), header(QDate(2028, 1, 2)));
    // Tuesday 10 March 2026 is day 71: week 10, its second day.
    EXPECT_EQ(headerCell(21, 2), header(QDate(2026, 3, 10)));
    // Contents stand one row below the header of the same week, so day 71 is found in row 22.
    EXPECT_EQ(cell(22, 2), (Lines{{"<<22:00 Conference B"}}));
    // 29 March is day 90 counted from 0: 12 full weeks and 6 days, which gives content row 26 and
    // column 7.
    EXPECT_EQ(cell(26, 7), (Lines{{"Pay rent"}}));
    // The bar follows the weeks made.
    ASSERT_EQ(host->progress.size(), 104);
    EXPECT_TRUE(std::is_sorted(host->progress.begin(), host->progress.end()));
    EXPECT_GE(host->progress.last(), 95);

    // Cancel while the weeks are made: the grid ends with the weeks made so far.
    ASSERT_EQ(grid(QStringLiteral("ACalendar.dot"), QDate(2026, 1, 1), QDate(2026, 12, 31), 10), QDate(2025, 12, 29));
    // The host raised the shared flag. It is lowered here so that it does not reach later code.
    app::state().run.StopRequested = false;
    // Counted after grid() has gone through the list, so items dated beyond the sixth week must
    // not have added rows either.
    EXPECT_EQ(table1().Rows().Count(), 2 * 6);
    EXPECT_EQ(headerCell(11, 7), header(QDate(2026, 2, 8)));
}

TEST_F(WeekGridTest, ARunThroughTheBundledTemplateFillsTheWeeksAndTheRange)
{
    printers::RegisterWeekGrid();
    office::registerProgIds();
    app::state().settings.TemplateDir = QStringLiteral(QUILLMAR_DATA_DIR "/templates/");
    // As many rows as listed items, so that row i of the host stands for item i of the list.
    const int n = app::state().items.count();
    RangeHost h(QDate(2026, 3, 2), QDate(2026, 3, 29), n, QStringLiteral("ACalendarSunday.dot"));
    showRun(h);
    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    auto wordApp = word::Application::from(merge::instancesLeftOpen().at(0));
    ASSERT_EQ(wordApp->Documents().Count(), 1);
    // The helpers read the run's current document. The run is over by now, so the document it left
    // open is put back there before table1() and cell() are used.
    merge::printRun().WordDoc = wordApp->Documents().Item(1);
    // The list counts as appointments, whose sort column is 2. This shows that the preparation
    // took place within the run.
    EXPECT_EQ(h.sortedBy, 2);
    ASSERT_EQ(table1().Rows().Count(), 10);
    EXPECT_EQ(headerCell(1, 1), header(QDate(2026, 3, 1)));
    EXPECT_EQ(cell(2, 2), (Lines{{"<Fair" + QString(14, ' ') + ">"}, {"09:00 10:30 Team"}}));
    EXPECT_EQ(cell(4, 4), (Lines{{"<Conference Berlin >"}}));
    EXPECT_EQ(cell(10, 1), (Lines{{"Pay rent"}}));
    // The heading's run-wide placeholders are filled, nothing is left over.
    const QString text = wordApp->Documents().Item(1).Content().Text();
    EXPECT_TRUE(text.contains(automation::formatShortDate(QDate(2026, 3, 2)))) << text.toStdString();
    EXPECT_TRUE(text.contains(automation::formatShortDate(QDate(2026, 3, 29)))) << text.toStdString();
    // A "#" left in the text would be a placeholder that was not replaced.
    EXPECT_FALSE(text.contains(QLatin1Char('#'))) << text.toStdString();
    // Every row handled, every row selected again.
    for (int i = 1; i <= n; ++i)
        EXPECT_TRUE(h.rowSelected(i)) << i;
    // Lets go of the document set by hand above before TearDown quits the instance that owns it.
    merge::printRun().WordDoc = word::Document();
}

} // namespace
} // namespace qm::test
