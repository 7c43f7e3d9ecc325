/*
 * Turns minutes into a number and a unit word by a chain of tests in which the first match wins,
 * from days through hours to minutes. The order matters, because a whole day is also a whole
 * number of hours.
 */
#include "merge/DurationText.h"

#include "app/Language.h"
#include "app/TextHelpers.h"

#include <QLocale>

namespace qm::merge {

namespace {
// Numbers as the system writes them, without digit grouping.
QString number(double x, int decimals)
{
    QLocale l = QLocale::system();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(x, 'f', decimals);
}
} // namespace

QString DurationText(std::int32_t minutes) { return DurationText(minutes, app::LangText(QStringLiteral("S38"))); }

QString DurationText(std::int32_t minutes, const QString& words)
{
    // In 64 bits, adding 720 or 30 below cannot overflow.
    const std::int64_t m = minutes;
    const QString w1 = app::SlashField1(words), w2 = app::SlashField2(words), w3 = app::SlashField3(words),
                  w4 = app::SlashField4(words), w5 = app::SlashField5(words), w6 = app::SlashField6(words);
    const QString blank = QStringLiteral(" ");
    // Zero is also a multiple of 1440 and would otherwise come out as one day.
    if (m == 0)
        return QStringLiteral("0 ") + w4;
    if (m % 1440 == 0) {
        if (m <= 1440)
            return QStringLiteral("1 ") + w5;
        return QString::number(m / 1440) + blank + w6;
    }
    // The halves below are exact, so one decimal never needs rounding.
    if ((m + 720) % 1440 == 0)
        return number(double(m) / 1440.0, 1) + blank + w6;
    // 90 gives 1.5 hours; 30 passes the remainder test too but stays in minutes because of the
    // lower limit.
    if ((m + 30) % 60 == 0 && m >= 90)
        return number(double(m) / 60.0, 1) + blank + w4;
    // 120 gives 2 hours; 60 falls through to the singular further down.
    if (m % 60 == 0 && m >= 120)
        return QString::number(m / 60) + blank + w4;
    if (m == 1)
        return QStringLiteral("1 ") + w1;
    if (m == 60)
        return QStringLiteral("1 ") + w3;
    return QString::number(m) + blank + w2;
}

} // namespace qm::merge
