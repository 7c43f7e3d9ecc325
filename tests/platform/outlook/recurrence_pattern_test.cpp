// The pattern members of rules the library files as "other", and of rules the object model has no
// type for.

#include "Fixture.h"

using namespace qm::outlook;
using namespace qm::outlook::test;
using qm::automation::Variant;

namespace {

class RecurrencePatternTest : public StoreFixture {
protected:
    // Each call overwrites the same odd.ics with one event starting on Monday 4 March 2024 at
    // 08:00. If no item is found, the result is an empty Variant, and the callers'
    // ASSERT_TRUE(p.isObject()) stops there.
    Variant patternOf(const QByteArray& rrule)
    {
        write(QStringLiteral("Calendar/odd.ics"),
              "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\nBEGIN:VEVENT\nUID:odd\nDTSTAMP:20240301T080000Z\n"
              "DTSTART:20240304T080000\nDTEND:20240304T090000\nSUMMARY:Odd\nRRULE:" +
                  rrule + "\nEND:VEVENT\nEND:VCALENDAR\n");
        // Kept in a member so that the Store outlives this call while the caller reads the
        // pattern.
        store_ = std::make_unique<Store>(root);
        auto it = item(*store_, QStringLiteral("Calendar"), QStringLiteral("Odd"));
        return it ? it->call(QStringLiteral("GetRecurrencePattern")) : Variant();
    }
    std::unique_ptr<Store> store_;
};

TEST_F(RecurrencePatternTest, RulesOnWeekdaysAndMixedMonthlyRulesAreTypedByTheirFrequency)
{
    // The mask adds one bit per weekday, from Sunday = 1 to Saturday = 64: Monday to Friday is
    // 2+4+8+16+32 = 62, the weekend 64+1 = 65. A yearly rule's interval is in months, hence 12.
    struct Rule {
        const char* rrule;
        int type, interval, mask;
    } rules[] = {
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", 0, 1, 62},
        {"FREQ=DAILY;INTERVAL=2;BYDAY=SA,SU", 0, 2, 65},
        {"FREQ=MONTHLY;BYDAY=MO;BYMONTHDAY=1,2,3,4,5,6,7", 3, 1, 2},
        {"FREQ=YEARLY;BYMONTH=3;BYDAY=1MO;BYMONTHDAY=4", 6, 12, 2},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.rrule);
        const Variant p = patternOf(r.rrule);
        ASSERT_TRUE(p.isObject());
        EXPECT_EQ(p.get(QStringLiteral("RecurrenceType")).toLong(), r.type);
        EXPECT_EQ(p.get(QStringLiteral("Interval")).toLong(), r.interval);
        EXPECT_EQ(p.get(QStringLiteral("DayOfWeekMask")).toLong(), r.mask);
    }
}

TEST_F(RecurrencePatternTest, AnHourlyRuleHasNoTypeButStillItsEnd)
{
    const Variant p = patternOf("FREQ=HOURLY;INTERVAL=4;COUNT=3");
    ASSERT_TRUE(p.isObject());
    EXPECT_EQ(errorOf([&] { p.get(QStringLiteral("RecurrenceType")); }), qm::automation::err::Automation);
    EXPECT_FALSE(p.get(QStringLiteral("NoEndDate")).toBool());
    // Every four hours from 08:00, three times, ends at 16:00 on the first day, so the end date is
    // the start date.
    EXPECT_EQ(p.get(QStringLiteral("PatternEndDate")).toDate(), at(2024, 3, 4));
}

} // namespace
