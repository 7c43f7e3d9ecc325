/*
 * Splits delimited text, formats dates and times for filters and display, builds sort keys and
 * opens targets through the shell. The formatting functions share the 12-hour conversion of hour12
 * and amPm. The sort keys are plain strings: dates become fourteen digits, and numbers a whole
 * part of sixteen characters followed by the text of the fraction. The functions keep no state
 * between calls.
 */
#include "app/TextHelpers.h"

#include "platform/automation/Locale.h"
#include "platform/automation/Variant.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Shell.h"
#include "platform/win/ShellFolders.h"

#include <QApplication>

#include <cmath>
#include <cstdio>

namespace qm::app {

// Cuts one piece off the front per round and returns the last one cut. For "a/b" field 2 is "b",
// and field 3 is empty because the rest was used up; n below 1 gives an empty string too.
QString GetField(const QString& s, const QString& delim, int n)
{
    QString rest = s;
    QString piece;
    for (int i = 0; i < n; ++i) {
        int p = int(rest.indexOf(delim, 0, Qt::CaseSensitive));
        if (p >= 0) {
            piece = rest.left(p);
            rest = rest.mid(p + delim.size());
        } else {
            piece = rest;
            rest.clear();
        }
    }
    return piece;
}

QString SlashField1(const QString& s) { return GetField(s, QStringLiteral("/"), 1); }
QString SlashField2(const QString& s) { return GetField(s, QStringLiteral("/"), 2); }
QString SlashField3(const QString& s) { return GetField(s, QStringLiteral("/"), 3); }
QString SlashField4(const QString& s) { return GetField(s, QStringLiteral("/"), 4); }
QString SlashField5(const QString& s) { return GetField(s, QStringLiteral("/"), 5); }
QString SlashField6(const QString& s) { return GetField(s, QStringLiteral("/"), 6); }

namespace {

QString amPm(int hour)
{
    return hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
}

int hour12(int hour)
{
    int h = hour % 12;
    // Midnight and noon leave remainder 0 and must show as 12; hour 13 gives 1.
    return h == 0 ? 12 : h;
}

} // namespace

QString FilterDateText(const QDateTime& d)
{
    const QTime t = d.time();
    // The hour is not padded and no blank precedes the suffix: 14:05 ends as "2:05PM".
    return automation::formatShortDate(d.date()) + QLatin1Char(' ') + QString::number(hour12(t.hour())) +
           QLatin1Char(':') + QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')) + amPm(t.hour());
}

QString FormatTimeAmPm(const QTime& t)
{
    QString s = QStringLiteral("%1:%2:%3")
                    .arg(hour12(t.hour()), 2, 10, QLatin1Char('0'))
                    .arg(t.minute(), 2, 10, QLatin1Char('0'))
                    .arg(t.second(), 2, 10, QLatin1Char('0')) +
                amPm(t.hour());
    // A blank replaces the leading zero to keep the width: 09:30:00 goes from "09:30:00AM" to "
    // 9:30:00AM", then " 9:30AM", and ends as " 9:30 AM".
    if (s.startsWith(QLatin1Char('0')))
        s[0] = QLatin1Char(' ');
    // Matching the suffix too removes zero seconds but not zero minutes: "10:00:00AM" becomes
    // "10:00AM". This has to come before the blank is inserted, or ":00AM" would no longer be
    // found.
    s.replace(QLatin1String(":00AM"), QLatin1String("AM"));
    s.replace(QLatin1String(":00PM"), QLatin1String("PM"));
    s.replace(QLatin1String("AM"), QLatin1String(" AM"));
    s.replace(QLatin1String("PM"), QLatin1String(" PM"));
    return s;
}

QString FormatTimeAmPm(const QDateTime& t)
{
    return FormatTimeAmPm(t.time());
}

QDateTime CombineDateTime(const QDateTime& d, const QDateTime& t)
{
    const QTime tt = t.time();
    // Rebuilding the time from three parts drops the milliseconds.
    return QDateTime(d.date(), QTime(tt.hour(), tt.minute(), tt.second()));
}

QString DateSortKey(const QDateTime& d)
{
    // Written by hand for the common years: the general formatter costs more than the rest of a row.
    const QDate day = d.date();
    const QTime t = d.time();
    // An invalid date gives an empty key here. The fast path below relies on a four-digit year for
    // its fixed 14 characters: 5 March 2024, 14:07:09 gives "20240305140709".
    if (!d.isValid() || day.year() < 1000 || day.year() > 9999)
        return d.toString(QStringLiteral("yyyyMMddHHmmss"));
    char text[24];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", day.year(), day.month(), day.day(), t.hour(), t.minute(),
                  t.second());
    return QString::fromLatin1(text, 14);
}

namespace {

QString padded16(const QString& digits)
{
    QString s = QString(16, QLatin1Char('0')) + digits;
    return s.right(16);
}

} // namespace

QString NumSortKey(double x)
{
    // Infinity and NaN have no whole part to split off, so they get sixteen zeros and their own
    // text.
    if (!std::isfinite(x))
        return padded16(QString()) + automation::Variant(x).toString();
    double whole = std::floor(x);
    // The limit keeps the cast within the 64-bit range, as converting a larger double would be
    // undefined. For 12.75 the whole part is "12", padded to sixteen characters, and 0.75 follows
    // as text.
    QString wholeText = std::fabs(whole) < 1e18 ? QString::number(std::int64_t(whole))
                                                : QString::number(whole, 'f', 0);
    return padded16(wholeText) + automation::Variant(x - whole).toString();
}

QString NumSortKey(std::int64_t x)
{
    // The zero fraction is appended so that an integer gets the same key as a double of equal
    // value.
    return padded16(QString::number(x)) + automation::Variant(0.0).toString();
}

QString NumSortKey(const automation::Variant& x)
{
    switch (x.kind()) {
    case automation::VarKind::Long:
    case automation::VarKind::LongLong:
        // Integers stay out of double, which cannot hold every value above 2^53 exactly.
        return NumSortKey(x.toLongLong());
    default:
        return NumSortKey(x.toDouble());
    }
}

// Problems are reported in a message box and nothing is returned, so callers cannot tell whether
// the target opened.
void ShellOpen(const QString& target)
{
    const int r = win::ShellExecute(QApplication::activeWindow(), QStringLiteral("open"), target, QString(),
                                    win::programFolder(), win::sw::ShowNormal);
    if (r < 31)
        win::MsgBox(QStringLiteral("Problem starting.. (Error ") + QString::number(r) + QStringLiteral(")"),
                    win::vb::OKOnly);
    else if (r == 32)
        win::MsgBox(QStringLiteral("URL not valid: ") + target, win::vb::OKOnly);
}

} // namespace qm::app
