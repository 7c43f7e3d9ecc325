#pragma once

// The reads and writes the appointment, task, note and journal printers share: a member of the
// item read on its own (a failure leaves that one placeholder unfilled), a placeholder written in
// the item area or the whole document, and the date forms of their texts.

#include "app/TextHelpers.h"
#include "merge/FillSupport.h"
#include "merge/ReplaceText.h"
#include "platform/automation/Resume.h"
#include "printers/ItemPrinter.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace qm::printers {

inline automation::Outcome<QString> textOf(const automation::Variant& item, const char* member)
{
    return automation::resume([&] { return item.get(QString::fromLatin1(member)).toString(); });
}
inline automation::Outcome<QDateTime> dateOf(const automation::Variant& item, const char* member)
{
    return automation::resume([&] { return item.get(QString::fromLatin1(member)).toDate(); });
}
inline automation::Outcome<std::int32_t> numberOf(const automation::Variant& item, const char* member)
{
    return automation::resume([&] { return item.get(QString::fromLatin1(member)).toLong(); });
}
inline automation::Outcome<bool> flagOf(const automation::Variant& item, const char* member)
{
    return automation::resume([&] { return item.get(QString::fromLatin1(member)).toBool(); });
}

// In the item area, with the literal retry; angle brackets make a whole-word token.
inline void put(const QString& token, const QString& value)
{
    merge::ReplaceText(token, value, token.contains(QLatin1Char('<')), true, true);
}
// Every occurrence in the document.
inline void putEverywhere(const QString& token, const QString& value)
{
    merge::ReplaceText(token, value, token.contains(QLatin1Char('<')), false, true);
}

// "hh:nn" on the 24-hour clock.
inline QString HourMinuteText(const QDateTime& d) { return d.time().toString(QStringLiteral("HH:mm")); }
// "dddd, d. MMMM yyyy  hh:nn".
inline QString LongDateTimeText(const QDateTime& d) { return LongDateText(d) + QStringLiteral("  ") + HourMinuteText(d); }
// Texts joined by single blanks, as the composite date forms are.
inline QString Blanked(const QString& a, const QString& b) { return a + QLatin1Char(' ') + b; }
inline QString Blanked(const QString& a, const QString& b, const QString& c) { return Blanked(Blanked(a, b), c); }

} // namespace qm::printers
