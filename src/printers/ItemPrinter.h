#pragma once

// What every item printer shares: taking its item from the list (through the library's safe
// wrapper when there is one), and the day heading that appointments, tasks and mails put in front
// of a new day or group in a shared document.

#include "platform/automation/Variant.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qm::printers {

// ItemList(listIndex), or the wrapper pointed at it when the wrapper is the library's and the
// item is not one already.
automation::Variant TakeItem(int listIndex, const automation::Variant& safeWrapper);
// The same rule for an item at hand.
automation::Variant WrapItem(const automation::Variant& item, const automation::Variant& safeWrapper);

// The item is on the same day as the previous one: the same calendar day as LastItemDate, and
// the same group (or no grouping).
bool IsSameDay(const QDateTime& itemDate);
// Same calendar day as LastItemDate, the group left aside.
bool IsSameCalendarDay(const QDateTime& itemDate);

// "#CRLF" and "#PAGEBREAK" emptied in the item area.
void EmptyDaySeparators();
// The separators of a new day: a new day inside the same group breaks the page; otherwise a
// following item of a shared document gets a paragraph and a page break, the first none.
void FillDaySeparators(int docMode);

// A "break" table template starts a new copy of itself for a new day or group: the whole path
// says "break", the document is a table, the item follows another. withGroupClause: not when
// the new day lies inside the same group.
bool TemplateContinuationApplies(const QString& templatePath, int docMode, bool withGroupClause);
// Replaces the item's appended row block by a fresh copy of the template: joined to the table,
// or, for "pagebreak", as a new table on a new page. Fills the copy's run-wide placeholders.
void ContinueTableTemplate(const QString& templatePath);

// The same day as the previous item: the printer's heading placeholders (angle brackets for a
// whole-word token), "#CRLF" and "#PAGEBREAK" become empty in the item area; withWeekdayMarks
// (the appointment printer) also empties "@Su", "@Mo" and, when the template uses it, "#Birthdays".
void EmptyDayHeading(const QStringList& headingTokens, bool withWeekdayMarks);
// "@Su" and "@Mo" for an item starting at start, before LastItemDate moves on: a paragraph before
// a Sunday, or after one; otherwise both empty.
void FillWeekdayMarks(const QDateTime& start);

// The printers' usual replacement: in the item area, with the literal retry; a token with angle
// brackets is a whole word.
void PutItemText(const QString& token, const QString& value);

// The date forms of the printers: "dddd, d. MMMM yyyy" and "ddd" in the system's language.
QString LongDateText(const QDateTime& d);
QString ShortDayText(const QDateTime& d);

} // namespace qm::printers
