#pragma once

// The week calendar grid: a Word template whose table 1 holds one week (a header row and a content
// row of seven days) becomes a calendar of whole weeks over the month view's range, each item a
// short line in the cell of every day it spans.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace qm::merge {
class PrintRunHost;
}

namespace qm::printers {

struct CalendarGridOptions {
    bool CalAmPm = false;     // "AMPM": 12-hour times
    bool CalLocation = false; // "LOC": the location follows the subject
    bool CalFlagX = false;    // "X" anywhere in the name: timed items show their start only
    bool CalFullText = false; // "full": subjects never shortened
    bool CalBody = false;     // "body": the body on a new line
    bool CalColor = false;    // "color": lines on a background colour
};
// The options of the grid being built, read by the placement.
CalendarGridOptions& calendarGridOptions();
CalendarGridOptions GridOptionsFromName(const QString& templateName);

// Background colours of item lines (Word colour values).
constexpr long AllDayColour = 10079487;   // 99CCFF
constexpr long MultiDayColour = 10092543; // 99FFFF

// What the texts of an item line are made from.
struct GridItemFacts {
    QDateTime start, end;
    int extraDays = 0;     // further calendar days the item spans
    bool dateOnly = false; // all-day appointments and tasks
    bool journal = false;
    long colour = 0;       // AllDayColour for all-day appointments
    QString subject;
    QString duration; // journal entries
};
// The lines of an item: on its first day, on the days between and on its last day, and their
// background colour (0: none).
struct ItemTexts {
    QString first, middle, last;
    long colour = 0;
};
ItemTexts GridItemTexts(const GridItemFacts& facts, const CalendarGridOptions& options);

// The default sort column of the listed class; false refuses a week-grid run on a list that no
// date-range find filled (with message S68). For a week grid it sorts the list by that column.
bool PrepareCalendarList(merge::PrintRunHost& host, const QString& templateName, bool dateFiltered, int& sortColumn);
// Lays out the weeks of the month view's range in the run's document; gives the grid's first day,
// or an invalid date (after a message) when table 1 cannot hold a week or no range is chosen.
QDate BuildWeekGrid(const QString& templateName);
// Puts item listIndex into the cells of its days; days outside the grid are passed over.
void PlaceItemInWeekGrid(QDate& gridStart, int& listIndex);
// "hh:mm " or, with CalAmPm, "9AM " / "9:30AM ".
QString GridTimeText(const QDateTime& t);

// Fills the print run's week-grid slots.
void RegisterWeekGrid();

} // namespace qm::printers
