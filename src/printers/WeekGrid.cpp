/*
 * Lays the weeks of a date range into table 1 of a Word document and writes each item as short
 * lines into the cells of its days. BuildWeekGrid sets the shared options from the template name,
 * grows the one-week table and returns the first day shown. PlaceItemInWeekGrid needs that day to
 * turn dates into cells, so it runs after the build. GridItemTexts composes the lines from plain
 * facts without touching Word, while readItem and placeLine do the automation calls around it.
 */
#include "printers/WeekGrid.h"

#include "app/Language.h"
#include "app/SharedState.h"
#include "app/TextHelpers.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRunHost.h"
#include "merge/PrintRunState.h"
#include "merge/TableTemplate.h"
#include "merge/TemplateRules.h"
#include "platform/automation/Locale.h"
#include "platform/automation/Resume.h"
#include "platform/office/word/Word.h"
#include "platform/win/Events.h"
#include "platform/win/MessageBox.h"
#include "printers/ItemPrinter.h"
#include "printers/ItemReads.h"

#include <algorithm>

namespace qm::printers {

using automation::resume;
using automation::Variant;
using merge::NameKeyword;

namespace w = office::word;

// One instance lives for the whole process and links the build with the placement. BuildWeekGrid
// replaces it as a whole, so no option of an earlier grid carries over.
CalendarGridOptions& calendarGridOptions()
{
    static CalendarGridOptions o;
    return o;
}

CalendarGridOptions GridOptionsFromName(const QString& name)
{
    CalendarGridOptions o;
    o.CalAmPm = NameKeyword(name, QStringLiteral("AMPM"));
    o.CalLocation = NameKeyword(name, QStringLiteral("LOC"));
    // Any x of the name, the extension's included: a .dotx grid always shows start times only.
    o.CalFlagX = NameKeyword(name, QStringLiteral("X"));
    o.CalFullText = NameKeyword(name, QStringLiteral("full"));
    o.CalBody = NameKeyword(name, QStringLiteral("body"));
    o.CalColor = NameKeyword(name, QStringLiteral("color"));
    return o;
}

// The sort column is set before the checks, so the caller gets it even when the run is refused. A
// name that lacks ".dot" or "Calendar" passes without a sort or a date-range check.
bool PrepareCalendarList(merge::PrintRunHost& host, const QString& templateName, bool dateFiltered, int& sortColumn)
{
    sortColumn = merge::defaultSortColumn(app::state().items.ListClass);
    if (!(NameKeyword(templateName, QStringLiteral(".dot")) && NameKeyword(templateName, QStringLiteral("Calendar"))))
        return true;
    if (!dateFiltered) {
        win::Beep();
        win::MsgBox(app::LangText(QStringLiteral("S68")), win::vb::OKOnly | win::vb::Information, win::appTitle());
        return false;
    }
    // placeLine appends at the end of a cell, so the order of the rows becomes the order of the
    // lines within a day.
    host.sortRowsAscending(sortColumn);
    return true;
}

QString GridTimeText(const QDateTime& t)
{
    // " 9:00 AM" loses ":00 " and then its blanks, which gives "9AM "; " 9:30 AM" gives "9:30AM ".
    // The minutes must go first, because the pattern needs the blank before AM or PM. That blank
    // also keeps the minutes of a time with seconds, such as "9:00:05 AM".
    if (calendarGridOptions().CalAmPm) {
        QString s = app::FormatTimeAmPm(t);
        s.remove(QStringLiteral(":00 "));
        s.remove(QLatin1Char(' '));
        return s + QLatin1Char(' ');
    }
    return t.toString(QStringLiteral("hh:mm "));
}

namespace {

w::Table gridTable() { return merge::printRun().WordDoc.Tables()(1); }

QString firstOf(const QString& s, int n) { return s.left(n); }
// Cut or filled with blanks to exactly n characters.
QString padTo(const QString& s, int n) { return s.left(n).leftJustified(n, QLatin1Char(' ')); }

// What the grid needs of an item, read by its class.
struct GridItem {
    GridItemFacts facts;
    QString location, body;
};

// Reads that fail become empty values. A start date left invalid this way makes
// PlaceItemInWeekGrid pass over the item.
GridItem readItem(int listIndex)
{
    const app::OutlookSession& session = app::state().session;
    const Variant raw = app::state().items.item(listIndex);
    const int cls = numberOf(raw, "Class").valueOr(0);
    GridItem out;
    GridItemFacts& g = out.facts;
    Variant item = raw;
    // Captures item by reference, so after a case has replaced item with its wrapped form the
    // dates are read through the wrapper.
    const auto date = [&](const char* member) { return dateOf(item, member).valueOr(QDateTime()); };
    // Counts changes of date, not spans of 24 hours: 23:00 to 01:00 gives 1. An invalid date on
    // either side gives 0.
    const auto calendarDays = [](const QDateTime& a, const QDateTime& b) { return int(a.date().daysTo(b.date())); };
    switch (cls) {
    case app::ItemClass::Appointment:
        item = WrapItem(raw, session.SafeAppointment);
        g.start = date("Start");
        g.end = date("End");
        g.dateOnly = flagOf(item, "AllDayEvent").valueOr(false);
        if (g.dateOnly) {
            // Outlook ends an all-day appointment at midnight after its last day. One for 5 March
            // ends on 6 March 00:00; the step back makes both dates 5 March and extraDays 0, so it
            // must come before the count.
            g.end = g.end.addDays(-1);
            g.colour = AllDayColour;
        }
        g.extraDays = calendarDays(g.start, g.end);
        break;
    case app::ItemClass::Task:
        item = WrapItem(raw, session.SafeTask);
        g.start = g.end = date("DueDate");
        g.dateOnly = true;
        break;
    case app::ItemClass::Note:
        g.start = g.end = date("CreationTime");
        break;
    case app::ItemClass::Journal:
        item = WrapItem(raw, session.SafeJournal);
        g.start = date("Start");
        g.end = date("End");
        g.extraDays = calendarDays(g.start, g.end);
        g.journal = true;
        g.duration = textOf(item, "Duration").valueOr(QString());
        break;
    default: {
        item = WrapItem(raw, session.SafeMail);
        // An item without a usable received time is placed by its creation time instead.
        const auto received = resume([&] { return item.get(QStringLiteral("ReceivedTime")); });
        g.start = g.end = received.ok() && received.value().isDate() ? received.value().toDate() : date("CreationTime");
        break;
    }
    }
    g.subject = textOf(item, "Subject").valueOr(QString());
    out.location = textOf(item, "Location").valueOr(QString());
    out.body = textOf(item, "Body").valueOr(QString());
    return out;
}

} // namespace

// The kinds are tested in a fixed order: date-only, journal, then timed items. Colour 0 means no
// shading, and middle and last stay empty unless a form for several days is chosen.
ItemTexts GridItemTexts(const GridItemFacts& f, const CalendarGridOptions& o)
{
    const QString& s = f.subject;
    const QString t1 = GridTimeText(f.start), t2 = GridTimeText(f.end);
    const int extra = f.extraDays;
    const QString lt = QStringLiteral("<"), gt = QStringLiteral(">");
    const QString llt = QStringLiteral("<<"), ggt = QStringLiteral(">>"), dots = QStringLiteral("..");
    ItemTexts t;
    // A one-day subject of up to 20 characters stays whole; a longer one is cut to 18 plus "..".
    // Over several days the middle and last texts are filled with blanks to 18, so the closing
    // marks line up in a fixed-width count.
    if (f.dateOnly) {
        t.colour = f.colour;
        if (extra <= 0)
            t.first = s.size() < 21 || o.CalFullText ? s : firstOf(s, 18) + dots;
        else if (o.CalFullText)
            t = {llt + s, lt + s + gt, s + ggt, f.colour};
        else
            t = {llt + firstOf(s, 18), lt + padTo(s, 18) + gt, padTo(s, 18) + ggt, f.colour};
        return t;
    }
    if (f.journal) {
        // Keeps the part from the last backslash on, the backslash included, and of that the last
        // 12 characters: "C:\docs\quarterly.doc" becomes "uarterly.doc".
        const int slash = s.lastIndexOf(QLatin1Char('\\'));
        const QString r = (slash >= 0 ? s.mid(slash) : s).right(12);
        if (extra <= 0)
            t.first = t1 + r + QLatin1Char(' ') + f.duration;
        else
            t = {llt + t1 + r, lt + r + gt, r + t2 + ggt, MultiDayColour};
        return t;
    }
    // With the start alone a subject keeps 15 characters, with both times 10, since the second
    // time takes room. "Planning meeting" from 9:00 to 10:30 gives "09:00 10:30 Planning..".
    // "Trade fair" from 09:00 to 17:00 the next day opens with "<<09:00 Trade fair" and closes
    // with "17:00 Trade fair  >>", the name filled to 12 characters.
    if (f.start == f.end || o.CalFlagX)
        t.first = t1 + (s.size() < 16 || o.CalFullText ? s : firstOf(s, 13) + dots);
    else if (extra == 0)
        t.first = t1 + t2 + (s.size() <= 10 || o.CalFullText ? s : firstOf(s, 8) + dots);
    else if (extra > 0 && o.CalFullText)
        t = {llt + t1 + s, lt + s + gt, t2 + s + ggt, MultiDayColour};
    else if (extra > 0 && s.size() >= 9)
        t = {llt + t1 + firstOf(s, 12), lt + padTo(s, 18) + gt, t2 + padTo(s, 12) + ggt, MultiDayColour};
    else if (extra > 0)
        t = {llt + t1 + padTo(s, 12), lt + padTo(s, 18) + gt, t2 + firstOf(s, 12) + ggt, MultiDayColour};
    else
        t.first = t1 + t2 + s; // ends on an earlier day than it starts
    return t;
}

namespace {

// One more line in the content cell of the day; a day outside the grid (of gridRows rows) has no
// cell there.
void placeLine(const QDate& gridStart, long gridRows, const QDate& day, const QString& text, long colour)
{
    // Each week takes two rows, so day 0 goes to row 2, column 1 and day 9 to row 4, column 3. A
    // negative index needs its own test: -1 / 7 is 0 in C++ and would land in the first week.
    const qint64 index = gridStart.daysTo(day);
    const long row = index < 0 ? 0 : 2 * long(index / 7) + 2;
    if (row < 2 || row > gridRows)
        return;
    const long column = long(index % 7) + 1;
    resume([&] {
        const w::Cell cell = gridTable().Cell(row, column);
        cell.Range().InsertParagraphAfter();
        const w::Paragraphs paragraphs = cell.Range().Paragraphs();
        w::Range line = paragraphs(paragraphs.Count() - 1);
        // The range includes its paragraph mark, which setting the text replaces. Character 13
        // puts the mark back, so the line does not run into the next paragraph.
        line.setText(text + QChar(13));
        if (calendarGridOptions().CalColor && colour > 0)
            line.ParagraphFormat().Shading().setBackgroundPatternColor(colour);
    });
}

// Table 1 holds one week: a header row and a content row, each of at least seven cells.
bool gridTableHoldsAWeek()
{
    // Exactly two rows are required because the placement reckons with two rows per week. A failed
    // read counts as no.
    return resume([] {
               const w::Table table = gridTable();
               const w::Rows rows = table.Rows();
               return rows.Count() == 2 && rows(1).Cells().Count() >= 7 && rows(2).Cells().Count() >= 7;
           })
        .valueOr(false);
}

} // namespace

QDate BuildWeekGrid(const QString& templateName)
{
    merge::PrintRunHost* host = merge::activeRunHost();
    QDate start = host ? host->selStart() : QDate();
    QDate end = host ? host->selEnd() : QDate();
    // Without an active host both dates are invalid and end here too. Both refusals come before
    // the document is changed.
    if (!start.isValid() || !end.isValid() || end < start) {
        win::MsgBox(app::LangText(QStringLiteral("S68")), win::vb::OKOnly | win::vb::Information, win::appTitle());
        return {};
    }
    if (!gridTableHoldsAWeek()) {
        win::MsgBox(QStringLiteral("The calendar template cannot hold a week: its first table must have a header row "
                                   "and a content row of seven columns, one per day."),
                    win::vb::OKOnly | win::vb::Exclamation, win::appTitle());
        return {};
    }
    const int firstWeekday = NameKeyword(templateName, QStringLiteral("Sunday")) ? Qt::Sunday : Qt::Monday;
    // Qt numbers Monday 1 to Sunday 7. In a Monday grid a Wednesday goes back (3 - 1 + 7) % 7 = 2
    // days; in a Sunday grid it goes back 3.
    start = start.addDays(-((start.dayOfWeek() - firstWeekday + 7) % 7));
    // Moves forward to the last day of the week: a Friday in a Monday grid gains 6 - 4 = 2 days.
    // The range is then a whole number of weeks.
    end = end.addDays(6 - (end.dayOfWeek() - firstWeekday + 7) % 7);
    calendarGridOptions() = GridOptionsFromName(templateName);

    // Saved before the first date is written, so the weeks appended later do not start out with
    // the dates of week one.
    merge::SaveTableTemplate(1);
    const qint64 days = start.daysTo(end) + 1;
    int column = 0;
    long headerRow = 1;
    for (QDate d = start; d <= end; d = d.addDays(1)) {
        if (++column > 7) {
            // A long range takes a while: the bar shows the weeks made, the window stays live and
            // Cancel ends the weeks.
            if (host) {
                host->setProgress(int(100 * start.daysTo(d) / days));
                host->setProgressVisible(true);
            }
            win::DoEvents();
            // Tested after DoEvents has let a click on Cancel through and before the next week is
            // appended. The table therefore ends with a full week, and the start returned is still
            // valid for placing items.
            if (app::state().run.StopRequested)
                break;
            merge::AppendTableTemplate(true);
            column = 1;
            headerRow += 2;
        }
        const QString text = ShortDayText(QDateTime(d, QTime())) + QLatin1Char(' ') + automation::formatShortDate(d);
        resume([&] { gridTable().Cell(headerRow, column).Range().setText(text); });
    }
    return start;
}

void PlaceItemInWeekGrid(QDate& gridStart, int& listIndex)
{
    const GridItem g = readItem(listIndex);
    const GridItemFacts& f = g.facts;
    if (!f.start.isValid() || !gridStart.isValid())
        return;
    const CalendarGridOptions& o = calendarGridOptions();
    ItemTexts t = GridItemTexts(f, o);
    if (o.CalLocation && !g.location.isEmpty())
        t.first += QStringLiteral(" (") + g.location + QLatin1Char(')');
    if (o.CalBody && !g.body.isEmpty()) {
        // The body stays in the item's own paragraph: its line ends become line breaks.
        QString body = g.body;
        // The pair goes first; replacing the single characters first would turn one line end into
        // two breaks.
        body.replace(QStringLiteral("\r\n"), QString(QChar(11)));
        body.replace(QChar(13), QChar(11));
        body.replace(QChar(10), QChar(11));
        t.first += QChar(11) + body;
    }
    const QDate first = f.start.date();
    const long rows = resume([] { return gridTable().Rows().Count(); }).valueOr(0);
    placeLine(gridStart, rows, first, t.first, t.colour);
    // Only the days the grid shows: an item may span years.
    const qint64 lastShown = rows / 2 * 7 - 1;
    // Day 0 of the item is already placed, hence at least 1. An item that began 3 days before the
    // grid starts at j = 3, the grid's first day, and in a grid of 28 days runs to j = 30 at most.
    const int from = int(std::max<qint64>(1, -gridStart.daysTo(first)));
    const int to = int(std::min<qint64>(f.extraDays, lastShown - gridStart.daysTo(first)));
    for (int j = from; j <= to; ++j)
        placeLine(gridStart, rows, first.addDays(j), j == f.extraDays ? t.last : t.middle, t.colour);
}

void RegisterWeekGrid()
{
    merge::WeekGrid& grid = merge::printDispatch().weekGrid;
    grid.PrepareCalendarList = PrepareCalendarList;
    grid.BuildWeekGrid = BuildWeekGrid;
    grid.PlaceItemInWeekGrid = PlaceItemInWeekGrid;
}

} // namespace qm::printers
