#pragma once

// Pieces of delimited texts, the date and time texts of filters and item texts, sortable keys
// for the item list, and opening a file or address with its program.

#include "platform/automation/Variant.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <type_traits>

namespace qm::app {

// The n-th piece of s (from 1) between occurrences of delim (letter case counts); empty
// pieces count; "" past the last piece and for n < 1.
QString GetField(const QString& s, const QString& delim, int n);
QString SlashField1(const QString& s);
QString SlashField2(const QString& s);
QString SlashField3(const QString& s);
QString SlashField4(const QString& s);
QString SlashField5(const QString& s);
QString SlashField6(const QString& s);

// "<short date> H:nnAM" for filter expressions, e.g. "05.03.2024 2:07PM".
QString FilterDateText(const QDateTime& d);
// 12-hour time; seconds only when not zero, hours 1 to 9 with a leading blank:
// " 9:30 AM", " 2:05:30 PM", "12:00 AM".
QString FormatTimeAmPm(const QDateTime& t);
QString FormatTimeAmPm(const QTime& t);
// The calendar day of d at the time of day of t.
QDateTime CombineDateTime(const QDateTime& d, const QDateTime& t);
// "yyyyMMddHHmmss", 14 digits that sort like the dates.
QString DateSortKey(const QDateTime& d);
// The integer part zero-padded to 16 digits (its last 16 when longer), then the fractional
// part as the system writes numbers ("0" for a whole number): texts that sort like the numbers.
QString NumSortKey(double x);
QString NumSortKey(std::int64_t x);
template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, std::int64_t> && !std::is_same_v<T, bool>)
QString NumSortKey(T x)
{
    return NumSortKey(std::int64_t(x));
}
// A value read from an item: whole numbers exactly, anything else through its CDbl.
QString NumSortKey(const automation::Variant& x);

// Opens the file or address with its program, from the program's folder, without waiting.
// Tells the user when that fails: "Problem starting.. (Error n)" for a result below 31,
// "URL not valid: <target>" for 32.
void ShellOpen(const QString& target);

} // namespace qm::app
