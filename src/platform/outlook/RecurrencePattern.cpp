// The recurrence pattern of a series or a recurring task, and the exceptions of a series, over
// the library's recurrence rule.

#include "platform/outlook/Collections.h"

#include "platform/automation/Locale.h"

#include <KCalendarCore/Recurrence>
#include <KCalendarCore/RecurrenceRule>

#include <QBitArray>

#include <algorithm>

namespace qm::outlook {

using automation::Args;
using automation::Variant;
namespace err = automation::err;

namespace {

// One changed or deleted occurrence of a series. A null item means it was deleted, so a script
// should read Deleted before AppointmentItem, which raises in that case.
class ExceptionObject : public automation::Object {
public:
    ExceptionObject(QDateTime original, ItemPtr item) : original_(std::move(original)), item_(std::move(item)) {}
    QString typeName() const override { return QStringLiteral("Exception"); }
    Variant get(const QString& member, const Args& args) override
    {
        const QString m = member.toLower();
        if (m == QLatin1String("originaldate"))
            return original_;
        if (m == QLatin1String("deleted"))
            return item_ == nullptr;
        if (m == QLatin1String("appointmentitem")) {
            if (!item_)
                automation::raise(err::Automation, QStringLiteral("The occurrence was deleted."));
            return Variant(item_);
        }
        return Object::get(member, args);
    }

private:
    QDateTime original_;
    ItemPtr item_;
};

// Monday gives 1 << 1 = 2, Wednesday 8 and Sunday, by 7 % 7 = 0, gives 1; Monday and Wednesday
// together read as 10.
int dayBit(int isoDay) { return 1 << (isoDay % 7); } // Monday 1 .. Sunday 7 -> bit 0 Sunday

// The object model's type of a rule: 0 daily, 1 weekly, 2 monthly by date, 3 monthly by weekday,
// 5 yearly by date, 6 yearly by weekday; -1 for what it has no type for (hourly rules, dates
// without a rule). Rules the library files as "other" (a daily rule on weekdays, say) are typed
// by their frequency.
int patternType(const KCalendarCore::Recurrence& rec)
{
    using R = KCalendarCore::Recurrence;
    switch (rec.recurrenceType()) {
    case R::rDaily: return 0;
    case R::rWeekly: return 1;
    case R::rMonthlyDay: return 2;
    case R::rMonthlyPos: return 3;
    case R::rYearlyMonth:
    case R::rYearlyDay: return 5;
    case R::rYearlyPos: return 6;
    case R::rOther: break;
    default: return -1;
    }
    const KCalendarCore::RecurrenceRule* rule = rec.defaultRRuleConst();
    if (!rule)
        return -1;
    const bool byDays = !rule->byDays().isEmpty();
    switch (rule->recurrenceType()) {
    case KCalendarCore::RecurrenceRule::rDaily: return 0;
    case KCalendarCore::RecurrenceRule::rWeekly: return 1;
    case KCalendarCore::RecurrenceRule::rMonthly: return byDays ? 3 : 2;
    case KCalendarCore::RecurrenceRule::rYearly: return byDays ? 6 : 5;
    default: return -1;
    }
}

} // namespace

// Works each property out from the incidence at the time of the call and caches nothing. Names are
// compared in lower case, and one not known here goes to Object::get(). A property the rule does
// not set falls back to 0, the start's value or noDate().
Variant RecurrencePattern::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    auto inc = master_->incidence();
    auto* rec = inc->recurrence();
    // Only some members need the local start; working it out costs a zone lookup.
    const auto startDate = [&] { return localTime(inc->dtStart(), inc->allDay()).date(); };
    if (m == QLatin1String("recurrencetype")) {
        const int t = patternType(*rec);
        if (t < 0)
            automation::raise(err::Automation, QStringLiteral("The recurrence has no pattern of days, weeks, months or years."));
        return t;
    }
    if (m == QLatin1String("interval")) {
        const int t = patternType(*rec);
        // The yearly types report their interval in months while the rule counts years: every 2
        // years reads as 24.
        return t == 5 || t == 6 ? rec->frequency() * 12 : rec->frequency();
    }
    if (m == QLatin1String("dayofweekmask")) {
        int mask = 0;
        if (patternType(*rec) == 1) {
            const QBitArray days = rec->days();
            // The rule's day bits have Monday as bit 0 but dayBit() takes Monday as 1, hence d +
            // 1.
            for (int d = 0; d < days.size() && d < 7; ++d)
                if (days.testBit(d))
                    mask |= dayBit(d + 1);
        }
        for (const auto& p : rec->monthPositions())
            mask |= dayBit(p.day());
        // A weekly rule may name no day; it then repeats on the weekday of its start.
        if (!mask && patternType(*rec) == 1)
            mask = dayBit(startDate().dayOfWeek());
        return mask;
    }
    if (m == QLatin1String("instance")) {
        const auto pos = rec->monthPositions();
        if (pos.isEmpty())
            return 0;
        const int p = pos.first().pos();
        // A position counted from the end of the month, such as -1 for the last Friday, reads as
        // 5.
        return p < 0 ? 5 : p;
    }
    if (m == QLatin1String("dayofmonth")) {
        // Falls back from the rule's month days to its year dates and then to the day of the
        // start. Of several days only the first is reported.
        const auto days = rec->monthDays();
        if (!days.isEmpty())
            return days.first();
        const auto ydays = rec->yearDates();
        return ydays.isEmpty() ? startDate().day() : ydays.first();
    }
    if (m == QLatin1String("monthofyear")) {
        const auto months = rec->yearMonths();
        return months.isEmpty() ? startDate().month() : months.first();
    }
    if (m == QLatin1String("noenddate"))
        return rec->duration() == -1;
    if (m == QLatin1String("patternenddate")) {
        // The duration is -1 for an endless rule, a positive count, or 0 when an end date is
        // stored. The endless case must go first, as it has no end for the branches below to find.
        if (rec->duration() == -1)
            return automation::noDate();
        // A series counted out is walked to its end by the library.
        const QDateTime e = rec->duration() > 0 ? [&] {
            const SeriesWalk walk(*inc, QDateTime());
            return walk.back(walk.recurrence()->endDateTime());
        }()
                                                : rec->endDateTime();
        // Only the local date is kept, so an end at 14:30 reads as 0:00 of that day.
        return e.isValid() ? QDateTime(localTime(e, inc->allDay()).date(), QTime(0, 0)) : automation::noDate();
    }
    if (m == QLatin1String("patternstartdate"))
        return QDateTime(startDate(), QTime(0, 0));
    if (m == QLatin1String("occurrences"))
        return rec->duration() > 0 ? rec->duration() : 0;
    if (m == QLatin1String("regenerate"))
        return master_->customProperty(QStringLiteral("X-QM-REGENERATE")).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    if (m == QLatin1String("exceptions")) {
        struct Ex {
            QDateTime original;
            ItemPtr item;
        };
        QList<Ex> list;
        const bool allDay = inc->allDay();
        for (const QDateTime& d : rec->exDateTimes())
            list.append({localTime(d, allDay), nullptr});
        // A bare date gets the local time of the series start so that it names the occurrence:
        // with a start at 09:00, 3 May becomes 3 May 09:00, or midnight when the series is
        // all-day.
        for (const QDate& d : rec->exDates())
            list.append({QDateTime(d, allDay ? QTime(0, 0) : localTime(inc->dtStart()).time()), nullptr});
        // Changed occurrences are separate incidences in the calendar, so a master without one
        // lists deletions only. The original date is the recurrence id, which stays put when the
        // occurrence itself is moved.
        if (auto cal = master_->calendar())
            for (const auto& ex : cal->instances(inc))
                list.append({localTime(ex->recurrenceId(), allDay), Item::occurrence(master_, ex->recurrenceId(), ex)});
        // The three sources were appended one after another; sorting merges them by original date,
        // and equal dates keep the order of gathering.
        std::stable_sort(list.begin(), list.end(), [](const Ex& a, const Ex& b) { return a.original < b.original; });
        QList<Variant> out;
        for (const auto& e : list)
            out.append(Variant(std::make_shared<ExceptionObject>(e.original, e.item)));
        return Variant(std::static_pointer_cast<automation::Object>(
            std::make_shared<SimpleCollection>(QStringLiteral("Exceptions"), out)));
    }
    return Object::get(member, args);
}

} // namespace qm::outlook
