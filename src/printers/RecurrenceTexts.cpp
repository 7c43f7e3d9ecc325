/*
 * Turns recurrence patterns and response codes into phrases built from language texts.
 * RecurrenceText reads the pattern of an item, picks the wording by recurrence type and adds the
 * weekdays through WeekdayMaskText, which can also be called alone. Many texts hold several words
 * separated by slashes, so the order of words in the language data is part of the logic. Members
 * that cannot be read mostly count as 0 and drop their part of the phrase.
 */
#include "printers/RecurrenceTexts.h"

#include "app/Language.h"
#include "app/MapiHelper.h"
#include "app/TextHelpers.h"
#include "merge/FillSupport.h"
#include "platform/automation/Locale.h"
#include "platform/automation/Resume.h"

namespace qm::printers {

using automation::resume;
using automation::Variant;

namespace {

QString L(const char* key) { return app::LangText(QString::fromLatin1(key)); }
// For the period texts, the first word goes into the phrase and the second, read by P2, becomes
// the type word.
QString P1(const char* key) { return app::SlashField1(L(key)); }
QString P2(const char* key) { return app::SlashField2(L(key)); }

// A whole-number member of the pattern; 0 when it cannot be read.
std::int64_t number(const Variant& pattern, const char* member)
{
    // The callers build on the 0: it means no weekdays for a mask, no number for an interval, and
    // no day or month.
    return resume([&] { return std::int64_t(pattern.get(QString::fromLatin1(member)).toLong()); }).valueOr(0);
}

} // namespace

QString ResponseStatusText(std::int32_t status)
{
    // The words stand in their own order, not by status: 3 takes the first and 0 the third.
    const QString words = L("S30");
    switch (status) {
    case 3: return app::SlashField1(words);
    case 4: return app::SlashField2(words);
    case 0: return app::SlashField3(words);
    case 5: return app::SlashField4(words);
    case 1: return app::SlashField5(words);
    case 2: return app::SlashField6(words);
    default: return QString();
    }
}

QString WeekdayMaskText(const Variant& pattern)
{
    const std::int64_t mask = number(pattern, "DayOfWeekMask");
    if (mask < 1)
        return QString();
    const QStringList names = L("S2").split(QLatin1Char('/'));
    QString list;
    std::int64_t m = mask;
    // Takes the mask apart from the highest day down and puts each name in front, so the list ends
    // up Sunday first. Mask 18 is 16 + 2: bit 4 gives "Thursday, ", then bit 1 makes it "Monday,
    // Thursday, ".
    for (int i = 6; i >= 0; --i) {
        const std::int64_t bit = std::int64_t(1) << i;
        if (m >= bit) {
            list = names.value(i) + QStringLiteral(", ") + list;
            m -= bit;
        }
    }
    const std::int64_t instance = number(pattern, "Instance");
    static const char* const ordinals[] = {"S14", "S15", "S16", "S17", "S18"};
    QString prefix;
    // Instance 2 selects S15, the second ordinal. With 0, which is also the result of a failed
    // read, the prefix is S1 alone; any other value gives no prefix.
    if (instance >= 1 && instance <= 5)
        prefix = QLatin1Char(' ') + L("S1") + QLatin1Char(' ') + L(ordinals[instance - 1]) + QLatin1Char(' ');
    else if (instance == 0)
        prefix = QLatin1Char(' ') + L("S1") + QLatin1Char(' ');
    const QString text = prefix + list;
    // Cuts the last ", ". A mask of at least 1 has put at least one entry in the list, so the two
    // characters are there.
    return text.left(text.size() - 2);
}

QString RecurrenceText(const Variant& item, QString& typeText)
{
    // A flag that cannot be read counts as not recurring, and typeText is left untouched.
    if (!resume([&] { return item.get(QStringLiteral("IsRecurring")).toBool(); }).valueOr(false))
        return QString();
    const Variant pattern = resume([&] { return item.call(QStringLiteral("GetRecurrencePattern")); }).value();
    // A pattern the store cannot name (an hourly rule, say) has no type and so no phrase.
    const auto type = resume([&] { return std::int32_t(pattern.get(QStringLiteral("RecurrenceType")).toLong()); });
    // The -1 matches no case of the switch below, so typeText keeps what it held.
    std::int32_t t = type.valueOr(-1);

    const bool isTask = item.typeName() == QLatin1String("TaskItem");
    const bool regen = isTask && resume([&] { return pattern.get(QStringLiteral("REgenerate")).toBool(); }).valueOr(false);
    // For a regenerating task, type 0 is replaced by the frequency the helper finds, which then
    // goes through the same switch.
    if (regen && t == 0)
        t = app::GetTaskRecurFrequency(item);

    const std::int64_t n = number(pattern, "Interval");
    const QString interval = n > 1 ? QLatin1Char(' ') + QString::number(n) + QLatin1Char('.') : QString();
    QString yearInterval;
    // Above 12 the yearly interval is divided by 12, so 24 is written as 2; from 2 to 11 it is
    // written as it stands. At 12 or below 2 there is no number.
    if (n > 12)
        yearInterval = QLatin1Char(' ') + merge::ValueText(Variant(double(n) / 12.0)) + QLatin1Char('.');
    else if (n >= 2 && n <= 11)
        yearInterval = QLatin1Char(' ') + QString::number(n) + QLatin1Char('.');
    const QString remark = regen ? QLatin1Char(' ') + L("S45") : QString();
    // Read on call, so patterns that do not name a day of the month skip the read.
    const auto day = [&] {
        const std::int64_t d = number(pattern, "DayOfMonth");
        return d > 0 ? QLatin1Char(' ') + L("S1") + QLatin1Char(' ') + QString::number(d) + QLatin1Char('.') : QString();
    };
    const auto month = [&] {
        const std::int64_t m = number(pattern, "MonthOfYear");
        // Months count from 1 and the list from 0; value() gives an empty name for a month beyond
        // the list instead of failing.
        return m > 0 ? QLatin1Char(' ') + L("S19") + QLatin1Char(' ') + L("S13").split(QLatin1Char('/')).value(int(m) - 1)
                     : QString();
    };
    const QString blank(QLatin1Char(' '));

    QString text;
    switch (t) {
    case 0:
        text = L("S5") + interval + blank + P1("S6") + remark + WeekdayMaskText(pattern);
        typeText = P2("S6");
        break;
    case 1:
        text = L("S7") + interval + blank + P1("S8") + remark + WeekdayMaskText(pattern);
        typeText = P2("S8");
        break;
    case 2:
        // A regenerating task has the remark in place of a fixed day; the yearly case 5 does the
        // same.
        text = L("S9") + interval + blank + P1("S10") + (regen ? remark : day());
        typeText = P2("S10");
        break;
    case 3:
        text = L("S9") + interval + blank + P1("S10") + WeekdayMaskText(pattern);
        typeText = P2("S10");
        break;
    case 5:
        text = L("S11") + yearInterval + blank + P1("S12") + (regen ? remark : day() + month());
        typeText = P2("S12");
        break;
    case 6:
        text = L("S11") + yearInterval + blank + P1("S12") + WeekdayMaskText(pattern) + month();
        typeText = P2("S12");
        break;
    case 99:
        // The S45 remark is added directly here, whether or not regen is set.
        text = L("S7") + interval + blank + P1("S6") + QLatin1Char('/') + P1("S8") + blank + L("S45");
        typeText = P2("S6") + QLatin1Char('/') + P2("S8");
        break;
    default: break;
    }

    const auto noEnd = resume([&] { return pattern.get(QStringLiteral("NoEndDate")).toBool(); });
    // The end is added only if the pattern is known to have one; a failed read of the flag counts
    // as no end.
    if (noEnd.ok() && !noEnd.value()) {
        const auto end = resume([&] { return pattern.get(QStringLiteral("PatternEndDate")).toDate(); });
        if (end.ok())
            text += blank + L("S4") + blank + automation::formatDateTime(end.value());
    }
    return text;
}

} // namespace qm::printers
