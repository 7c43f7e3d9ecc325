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

#include <QLocale>

namespace qm::printers {

using automation::resume;
using automation::Variant;
using merge::NameKeyword;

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
    host.sortRowsAscending(sortColumn);
    return true;
}

QString GridTimeText(const QDateTime& t)
{
    if (calendarGridOptions().CalAmPm) {
        QString s = app::FormatTimeAmPm(t);
        s.remove(QStringLiteral(":00 "));
        s.remove(QLatin1Char(' '));
        return s + QLatin1Char(' ');
    }
    return t.toString(QStringLiteral("hh:mm "));
}

namespace {

namespace w = office::word;

w::Table gridTable() { return merge::printRun().WordDoc.Tables()(1); }

QString headerText(const QDate& d)
{
    return QLocale::system().toString(d, QStringLiteral("ddd")) + QLatin1Char(' ') + automation::formatShortDate(d);
}

QString firstOf(const QString& s, int n) { return s.left(n); }
QString padTo(const QString& s, int n) { return s.left(n).leftJustified(n, QLatin1Char(' ')); }

struct ItemTexts {
    QString first, middle, last;
    long colour = 0;
};

// What the grid needs of an item, read by its class.
struct GridItem {
    QDateTime start, end;
    int extraDays = 0;
    bool dateOnly = false;
    bool journal = false;
    long colour = 0;
    QString subject, location, body, duration;
};

bool isDate(const Variant& v) { return v.kind() == automation::VarKind::Date && !automation::isNoDate(v.toDate()); }

GridItem readItem(int listIndex)
{
    const app::OutlookSession& session = app::state().session;
    const Variant raw = app::state().items.item(listIndex);
    const int cls = resume([&] { return int(raw.get(QStringLiteral("Class")).toLong()); }).valueOr(0);
    GridItem g;
    Variant item = raw;
    const auto date = [&](const char* member) {
        return resume([&] { return item.get(QString::fromLatin1(member)).toDate(); }).valueOr(QDateTime());
    };
    const auto daysBetween = [](const QDateTime& a, const QDateTime& b) { return int(a.date().daysTo(b.date())); };
    switch (cls) {
    case app::ItemClass::Appointment: {
        item = WrapItem(raw, session.SafeAppointment);
        g.start = date("Start");
        g.end = date("End");
        g.dateOnly = resume([&] { return item.get(QStringLiteral("AllDayEvent")).toBool(); }).valueOr(false);
        if (g.dateOnly) {
            g.end = g.end.addDays(-1);
            g.colour = AllDayColour;
        }
        g.extraDays = daysBetween(g.start, g.end);
        break;
    }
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
        g.extraDays = daysBetween(g.start, g.end);
        g.journal = true;
        g.duration = resume([&] { return item.get(QStringLiteral("Duration")).toString(); }).value();
        break;
    default: {
        item = WrapItem(raw, session.SafeMail);
        const auto received = resume([&] { return item.get(QStringLiteral("ReceivedTime")); });
        g.start = g.end = received.ok() && isDate(received.value()) ? received.value().toDate() : date("CreationTime");
        break;
    }
    }
    g.subject = resume([&] { return item.get(QStringLiteral("Subject")).toString(); }).value();
    g.location = resume([&] { return item.get(QStringLiteral("Location")).toString(); }).value();
    g.body = resume([&] { return item.get(QStringLiteral("Body")).toString(); }).value();
    return g;
}

ItemTexts textsOf(const GridItem& g, const CalendarGridOptions& o)
{
    const QString& s = g.subject;
    const QString t1 = GridTimeText(g.start), t2 = GridTimeText(g.end);
    const int extra = g.extraDays;
    ItemTexts t;
    t.colour = g.colour;
    if (g.dateOnly) {
        if (extra == 0)
            t.first = s.size() < 21 || o.CalFullText ? s : firstOf(s, 18) + QStringLiteral("..");
        else if (o.CalFullText)
            t = {QStringLiteral("<<") + s, QLatin1Char('<') + s + QLatin1Char('>'), s + QStringLiteral(">>"), g.colour};
        else
            t = {QStringLiteral("<<") + firstOf(s, 18), QLatin1Char('<') + padTo(s, 18) + QLatin1Char('>'),
                 padTo(s, 18) + QStringLiteral(">>"), g.colour};
        return t;
    }
    if (g.journal) {
        const int slash = s.lastIndexOf(QLatin1Char('\\'));
        const QString r = (slash >= 0 ? s.mid(slash) : s).right(12);
        if (extra == 0)
            t.first = t1 + r + QLatin1Char(' ') + g.duration;
        else
            t = {QStringLiteral("<<") + t1 + r, QLatin1Char('<') + r + QLatin1Char('>'), r + t2 + QStringLiteral(">>"),
                 MultiDayColour};
        return t;
    }
    if (g.start == g.end || o.CalFlagX) {
        t.first = t1 + (s.size() < 16 || o.CalFullText ? s : firstOf(s, 13) + QStringLiteral(".."));
    } else if (extra == 0) {
        t.first = t1 + t2 + (s.size() <= 10 || o.CalFullText ? s : firstOf(s, 8) + QStringLiteral(".."));
    } else if (extra > 0) {
        if (o.CalFullText)
            t = {QStringLiteral("<<") + t1 + s, QLatin1Char('<') + s + QLatin1Char('>'), t2 + s + QStringLiteral(">>"),
                 MultiDayColour};
        else if (s.size() >= 9)
            t = {QStringLiteral("<<") + t1 + firstOf(s, 12), QLatin1Char('<') + padTo(s, 18) + QLatin1Char('>'),
                 t2 + padTo(s, 12) + QStringLiteral(">>"), MultiDayColour};
        else
            t = {QStringLiteral("<<") + t1 + padTo(s, 12), QLatin1Char('<') + padTo(s, 18) + QLatin1Char('>'),
                 t2 + firstOf(s, 12) + QStringLiteral(">>"), MultiDayColour};
    } else {
        // Ends on an earlier day than it starts.
        t.first = t1 + t2 + s;
    }
    return t;
}

// One more line in the content cell of day; a day outside the grid has no cell and is passed over.
void placeLine(const QDate& gridStart, const QDate& day, const QString& text, long colour)
{
    const qint64 index = gridStart.daysTo(day);
    if (index < 0)
        return;
    const int row = 2 * int(index / 7) + 2;
    const int column = int(index % 7) + 1;
    resume([&] {
        const w::Table table = gridTable();
        if (row > table.Rows().Count())
            return;
        const w::Cell cell = table.Cell(row, column);
        cell.Range().InsertParagraphAfter();
        const w::Paragraphs paragraphs = cell.Range().Paragraphs();
        const w::Range line = paragraphs(paragraphs.Count() - 1);
        line.setText(text + QChar(13));
        if (calendarGridOptions().CalColor && colour > 0)
            line.ParagraphFormat().Shading().setBackgroundPatternColor(colour);
    });
}

} // namespace

QDate BuildWeekGrid(const QString& templateName)
{
    const merge::PrintRunHost* host = merge::activeRunHost();
    QDate start = host ? host->selStart() : QDate();
    QDate end = host ? host->selEnd() : QDate();
    const auto columns = resume([] { return gridTable().Columns().Count(); });
    const auto rows = resume([] { return gridTable().Rows().Count(); });
    if (!start.isValid() || !end.isValid() || columns.failed() || columns.value() < 7 || rows.value() < 2) {
        win::MsgBox(QStringLiteral("Calendar template: table 1 must hold one week, a header row and a content row of "
                                   "seven columns."),
                    win::vb::OKOnly | win::vb::Information, win::appTitle());
        return {};
    }
    const int firstWeekday = NameKeyword(templateName, QStringLiteral("Sunday")) ? Qt::Sunday : Qt::Monday;
    start = start.addDays(-((start.dayOfWeek() - firstWeekday + 7) % 7));
    end = end.addDays(6 - (end.dayOfWeek() - firstWeekday + 7) % 7);
    calendarGridOptions() = GridOptionsFromName(templateName);

    merge::SaveTableTemplate(1);
    int column = 0, headerRow = 1;
    for (QDate d = start; d <= end; d = d.addDays(1)) {
        if (++column > 7) {
            merge::AppendTableTemplate(true);
            column = 1;
            headerRow += 2;
            win::DoEvents();
        }
        resume([&] { gridTable().Cell(headerRow, column).Range().setText(headerText(d)); });
    }
    return start;
}

void PlaceItemInWeekGrid(QDate& gridStart, int& listIndex)
{
    const GridItem g = readItem(listIndex);
    if (!g.start.isValid())
        return;
    ItemTexts t = textsOf(g, calendarGridOptions());
    if (calendarGridOptions().CalLocation)
        t.first = (t.first + QStringLiteral(" (") + g.location + QLatin1Char(')')).remove(QStringLiteral(" ()"));
    if (calendarGridOptions().CalBody && !g.body.isEmpty())
        t.first += QChar(11) + g.body;
    placeLine(gridStart, g.start.date(), t.first, t.colour);
    for (int j = 1; j <= g.extraDays; ++j)
        placeLine(gridStart, g.start.date().addDays(j), j == g.extraDays ? t.last : t.middle, t.colour);
}

void RegisterWeekGrid()
{
    merge::WeekGrid& slots = merge::printDispatch().weekGrid;
    slots.PrepareCalendarList = PrepareCalendarList;
    slots.BuildWeekGrid = BuildWeekGrid;
    slots.PlaceItemInWeekGrid = PlaceItemInWeekGrid;
}

} // namespace qm::printers
