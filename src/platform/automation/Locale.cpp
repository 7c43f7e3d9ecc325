/*
 * Turns dates, times and numbers into text and back by the system locale's rules. Formatting and
 * parsing share the two pattern functions, so text written here is tried against the same pattern
 * first when it is read. parseDateTime tries the readings in a fixed order: ISO, date alone, time
 * alone, then date and time split at a blank. Failure comes back as an invalid value or false;
 * nothing is raised here.
 */
#include "platform/automation/Locale.h"

#include <QLocale>
#include <QRegularExpression>

namespace qm::automation {

QString shortDatePattern()
{
    QString p = QLocale::system().dateFormat(QLocale::ShortFormat);
    // Qt's short forms often carry a two-digit year; the desktop date of record has four.
    if (!p.contains(QLatin1String("yyyy")))
        p.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return p;
}

QString longTimePattern()
{
    QString p = QLocale::system().timeFormat(QLocale::ShortFormat);
    // A pattern without seconds gets them behind the minutes, so "h:mm AP" becomes "h:mm:ss AP".
    if (!p.contains(QLatin1Char('s'))) {
        static const QRegularExpression mm(QStringLiteral("mm"));
        p.replace(mm, QStringLiteral("mm:ss"));
    }
    // Time zones have no place in local item times.
    static const QRegularExpression tz(QStringLiteral("\\s*t+"));
    p.remove(tz);
    return p.trimmed();
}

QString formatShortDate(const QDate& d) { return QLocale::system().toString(d, shortDatePattern()); }

QString formatLongTime(const QTime& t) { return QLocale::system().toString(t, longTimePattern()); }

QString formatDateTime(const QDateTime& d)
{
    const bool midnight = d.time() == QTime(0, 0);
    // Midnight is left out here, so 30 Dec 1899 at 0:00 prints as a date instead of an
    // empty-looking time.
    if (d.date() == QDate(1899, 12, 30) && !midnight)
        return formatLongTime(d.time());
    if (midnight)
        return formatShortDate(d.date());
    return formatShortDate(d.date()) + QLatin1Char(' ') + formatLongTime(d.time());
}

namespace {
QTime parseTime(const QString& t)
{
    const QLocale loc = QLocale::system();
    // The first format that fits wins, so the system's own patterns stand before the fixed ones.
    // Each is tried with the locale first, then with QTime's own parser.
    for (const QString& f : {longTimePattern(), loc.timeFormat(QLocale::ShortFormat), QStringLiteral("H:mm:ss"),
                             QStringLiteral("H:mm"), QStringLiteral("h:mm:ss AP"), QStringLiteral("h:mm AP"),
                             QStringLiteral("h:mmAP"), QStringLiteral("HH:mm:ss.zzz")}) {
        QTime r = loc.toTime(t, f);
        if (!r.isValid())
            r = QTime::fromString(t, f);
        if (r.isValid())
            return r;
    }
    return {};
}

QDate parseDate(const QString& d)
{
    const QLocale loc = QLocale::system();
    for (const QString& f : {shortDatePattern(), loc.dateFormat(QLocale::ShortFormat), QStringLiteral("yyyy-MM-dd"),
                             loc.dateFormat(QLocale::LongFormat), QStringLiteral("d MMMM yyyy"),
                             QStringLiteral("MMMM d, yyyy"), QStringLiteral("MMMM d yyyy")}) {
        QDate r = loc.toDate(d, f);
        if (!r.isValid())
            r = QDate::fromString(d, f);
        if (r.isValid()) {
            if (r.year() < 100 && !f.contains(QLatin1String("yyyy")))
                r = r.addYears(r.year() < 30 ? 2000 : 1900);
            return r;
        }
    }
    return {};
}
} // namespace

QDateTime parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
    // Rebuilding from date and time drops any offset in the text: "2026-03-01T10:00:00Z" becomes
    // 10:00 local time, not a converted one.
    if (iso.isValid())
        return QDateTime(iso.date(), iso.time());
    if (QDate d = parseDate(t); d.isValid())
        return QDateTime(d, QTime(0, 0));
    if (QTime tm = parseTime(t); tm.isValid())
        return QDateTime(QDate(1899, 12, 30), tm);
    // A date, a blank and a time; the date part may itself hold blanks ("1 March 2026 10:00").
    const QStringList parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The cut moves from right to left, so the longest date part is tried first. "1 March 2026
    // 10:00" has four parts and fits at cut 3; a time such as "10:00 AM" needs one more step to
    // the left.
    for (int cut = parts.size() - 1; cut >= 1; --cut) {
        const QString datePart = parts.mid(0, cut).join(QLatin1Char(' '));
        const QString timePart = parts.mid(cut).join(QLatin1Char(' '));
        QDate d = parseDate(datePart);
        if (!d.isValid())
            continue;
        QTime tm = parseTime(timePart);
        if (tm.isValid())
            return QDateTime(d, tm);
    }
    return {};
}

// Reads with the system locale first and the C locale second, so text valid in both takes the
// system's meaning. Only then is a "&H" prefix read as hexadecimal: "&H1F" gives 31. `out` may be
// null for a mere test, and stays untouched on failure.
bool parseNumber(const QString& text, double* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    double d = QLocale::system().toDouble(t, &ok);
    if (!ok)
        d = QLocale::c().toDouble(t, &ok);
    if (!ok && (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))) {
        const qlonglong v = t.mid(2).toLongLong(&ok, 16);
        d = double(v);
    }
    if (ok && out)
        *out = d;
    return ok;
}

} // namespace qm::automation
