/*
 * Checks how a folder's item collection answers date and text filters, sorts itself and expands
 * recurring appointments, and what a recurrence pattern reports for a rule. The usual path is a
 * filter text completed by fill, handed to Restrict on a sorted collection and read back as an
 * ordered list of subjects. Where a filter needs occurrences, IncludeRecurrences is set after Sort
 * and before Restrict. Restrict refuses a malformed filter at once, but the matching itself can
 * wait until the result is read. Tests that write files or change their times open a new Store
 * afterwards, so that it reads the changed state.
 */
#include "Fixture.h"

#include "platform/automation/CallPump.h"
#include "platform/automation/Locale.h"
#include "platform/outlook/Collections.h"

#include <QFile>

using namespace qm::outlook;
using namespace qm::outlook::test;
using qm::automation::Variant;

namespace {

// F gives a date with its time, D the date alone. Both use the library's own format, so filters
// built from them follow whatever date order it uses.
QString F(const QDateTime& d) { return filterDate(d); }
QString D(const QDate& d) { return qm::automation::formatShortDate(d); }

// Every @1 becomes a, then every @2 becomes b, so a filter may name the end of a range first or
// use @1 twice. The second pass also runs over the text just put in, so a must not contain @2.
QString fill(QString filter, const QString& a, const QString& b = {})
{
    return filter.replace(QLatin1String("@1"), a).replace(QLatin1String("@2"), b);
}

// Keeps the collection's order, so comparing the list checks the sort as well as the selection.
QStringList subjects(const Variant& items)
{
    QStringList out;
    for (const Variant& v : items.toObject()->enumerate())
        out << v.get(QStringLiteral("Subject")).toString();
    return out;
}

class RestrictTest : public StoreFixture {};

// Twelve is the special hour: 12:00AM is 00:00 and 12:30PM stays 12:30, while 2:07PM gains twelve
// hours to become 14:07. A date alone means its midnight, and 13 with PM makes the whole text
// invalid.
TEST_F(RestrictTest, FilterDatesReadTheShortDateAndTwelveHourTime)
{
    const QDate d(2024, 3, 5);
    EXPECT_EQ(parseFilterDate(D(d) + " 2:07PM"), QDateTime(d, QTime(14, 7)));
    EXPECT_EQ(parseFilterDate(D(d) + " 12:00AM"), QDateTime(d, QTime(0, 0)));
    EXPECT_EQ(parseFilterDate(D(d) + " 12:30PM"), QDateTime(d, QTime(12, 30)));
    EXPECT_EQ(parseFilterDate(D(d)), QDateTime(d, QTime(0, 0)));
    EXPECT_FALSE(parseFilterDate(D(d) + " 13:00PM").isValid());
}

TEST_F(RestrictTest, CalendarRangeExpandsSeriesWithExceptions)
{
    Store store(root);
    const Variant items = Variant(store.folderByPath("Calendar")->itemsCollection());
    items.call(QStringLiteral("Sort"), {QStringLiteral("[Start]")});
    items.set(QStringLiteral("IncludeRecurrences"), true);
    // The condition is an overlap: an item counts when it starts by the end of the range and ends
    // after its beginning. One ending exactly at midnight on 1 March would be left out.
    const Variant march = items.call(QStringLiteral("Restrict"),
                                     {fill("[Start]<='@2' and [End]>'@1'", F(at(2024, 3, 1)), F(at(2024, 3, 31, 23, 59)))});
    EXPECT_EQ(subjects(march), QStringList({"Standup", "Dentist", "Review", "Holiday", "Standup", "Standup (moved)"}));

    QList<QDateTime> starts;
    for (const Variant& v : march.toObject()->enumerate())
        starts << v.get(QStringLiteral("Start")).toDate();
    EXPECT_EQ(starts, QList<QDateTime>({at(2024, 3, 4, 10), at(2024, 3, 5, 14), at(2024, 3, 6, 9), at(2024, 3, 8),
                                        at(2024, 3, 11, 10), at(2024, 3, 26, 12)}));

    // Occurrences: master as Parent, the master's EntryID, recipients unreadable.
    const Variant occ = march.call(QStringLiteral("Item"), {5});
    const Variant master = occ.get(QStringLiteral("Parent"));
    EXPECT_EQ(master.typeName(), "AppointmentItem");
    EXPECT_EQ(master.get(QStringLiteral("Parent")).get(QStringLiteral("Class")).toLong(), 2);
    EXPECT_EQ(occ.get(QStringLiteral("EntryID")).toString(), master.get(QStringLiteral("EntryID")).toString());
    EXPECT_EQ(occ.get(QStringLiteral("End")).toDate(), at(2024, 3, 11, 11));
    EXPECT_TRUE(occ.get(QStringLiteral("IsRecurring")).toBool());
    // State 2 is an occurrence that follows the rule, 3 an exception to it.
    EXPECT_EQ(occ.get(QStringLiteral("RecurrenceState")).toLong(), 2);
    EXPECT_EQ(march.call(QStringLiteral("Item"), {6}).get(QStringLiteral("RecurrenceState")).toLong(), 3);
    EXPECT_NE(errorOf([&] { occ.get(QStringLiteral("Recipients")).get(QStringLiteral("Count")); }), 0);
    EXPECT_EQ(master.get(QStringLiteral("Recipients")).get(QStringLiteral("Count")).toLong(), 2);
    // A single appointment's Parent is its folder.
    EXPECT_EQ(march.call(QStringLiteral("Item"), {2}).get(QStringLiteral("Parent")).get(QStringLiteral("Class")).toLong(), 2);

    // April: the last two occurrences only; without recurrences the master alone, once.
    const Variant april = items.call(QStringLiteral("Restrict"),
                                     {fill("[Start]<='@2' and [End]>'@1'", F(at(2024, 4, 1)), F(at(2024, 4, 30, 23, 59)))});
    EXPECT_EQ(april.get(QStringLiteral("Count")).toLong(), 2);
    items.set(QStringLiteral("IncludeRecurrences"), false);
    EXPECT_EQ(subjects(items), QStringList({"Standup", "Dentist", "Review", "Holiday"}));
    items.set(QStringLiteral("IncludeRecurrences"), true);
    // Three single appointments and five occurrences. The weekly rule gives six Mondays from 4
    // March to 8 April; one is deleted, and the moved one still counts.
    EXPECT_EQ(items.get(QStringLiteral("Count")).toLong(), 3 + 5);
}

TEST_F(RestrictTest, RecurrencePatternAndExceptions)
{
    Store store(root);
    auto series = item(store, "Calendar", "Standup");
    const Variant p = series->call(QStringLiteral("GetRecurrencePattern"));
    EXPECT_EQ(p.get(QStringLiteral("RecurrenceType")).toLong(), 1);
    EXPECT_EQ(p.get(QStringLiteral("Interval")).toLong(), 1);
    EXPECT_EQ(p.get(QStringLiteral("DayOfWeekMask")).toLong(), 2);
    EXPECT_FALSE(p.get(QStringLiteral("NoEndDate")).toBool());
    EXPECT_EQ(p.get(QStringLiteral("PatternEndDate")).toDate(), at(2024, 4, 8));
    const Variant ex = p.get(QStringLiteral("Exceptions"));
    ASSERT_EQ(ex.get(QStringLiteral("Count")).toLong(), 2);
    // The first exception is the deleted Monday, which has no appointment left to give, so reading
    // it raises. The second carries the moved appointment with its own start and subject.
    EXPECT_NE(errorOf([&] { ex.call(QStringLiteral("Item"), {1}).get(QStringLiteral("AppointmentItem")); }), 0);
    const Variant moved = ex.call(QStringLiteral("Item"), {2}).get(QStringLiteral("AppointmentItem"));
    EXPECT_EQ(moved.get(QStringLiteral("Start")).toDate(), at(2024, 3, 26, 12));
    EXPECT_EQ(moved.get(QStringLiteral("Subject")).toString(), "Standup (moved)");

    const Variant tp = item(store, "Tasks", "Water plants")->call(QStringLiteral("GetRecurrencePattern"));
    // Type 0 is daily, here every two days. Without an end, PatternEndDate can still be read but
    // holds the library's no-date value, so it means nothing until NoEndDate or isNoDate has been
    // asked.
    EXPECT_EQ(tp.get(QStringLiteral("RecurrenceType")).toLong(), 0);
    EXPECT_EQ(tp.get(QStringLiteral("Interval")).toLong(), 2);
    EXPECT_TRUE(tp.get(QStringLiteral("REgenerate")).toBool());
    EXPECT_TRUE(tp.get(QStringLiteral("NoEndDate")).toBool());
    EXPECT_TRUE(qm::automation::isNoDate(tp.get(QStringLiteral("PatternEndDate")).toDate()));
}

TEST_F(RestrictTest, EachFindAndMonitorFilter)
{
    Store store(root);
    // The sort key and the recurrence switch are set on every call, so no case leans on the
    // settings of the one before.
    auto restricted = [&](const char* folder, const char* sortKey, bool recur, const QString& filter) {
        const Variant items = Variant(store.folderByPath(folder)->itemsCollection());
        items.call(QStringLiteral("Sort"), {QString::fromLatin1(sortKey)});
        items.set(QStringLiteral("IncludeRecurrences"), recur);
        return subjects(items.call(QStringLiteral("Restrict"), {filter}));
    };
    // Water plants repeats, yet it is listed once although recurrences are on: the task is not
    // expanded into occurrences.
    EXPECT_EQ(restricted("Tasks", "[DueDate]", true,
                         fill("[DueDate]<='@2' and [DueDate]>='@1'", D(QDate(2024, 3, 1)), D(QDate(2024, 3, 31)))),
              QStringList({"Water plants", "Report"}));
    // Both ends are the same midnight and both comparisons include their bound, so only a due date
    // of exactly 10 March passes.
    EXPECT_EQ(restricted("Tasks", "[DueDate]", true,
                         fill("[DueDate]<='@2' and [DueDate]>='@1'", D(QDate(2024, 3, 10)), D(QDate(2024, 3, 10)))),
              QStringList({"Report"}));
    {
        // A restriction of a restriction keeps both conditions.
        const Variant tasks = Variant(store.folderByPath("Tasks")->itemsCollection());
        const Variant due = tasks.call(QStringLiteral("Restrict"), {fill("[DueDate]<='@1'", D(QDate(2024, 3, 31)))});
        EXPECT_EQ(subjects(due.call(QStringLiteral("Restrict"), {QStringLiteral("[PercentComplete]=50")})), QStringList({"Report"}));
        // Restricting due again made a new collection; due itself still holds its two tasks.
        EXPECT_EQ(due.get(QStringLiteral("Count")).toLong(), 2);
    }
    EXPECT_EQ(restricted("Notes", "[CreationTime]", false,
                         fill("[CreationTime]<='@2' and [CreationTime]>='@1'", F(at(2024, 3, 1)), F(at(2024, 3, 31, 23, 59)))),
              QStringList({"Buy milk"}));
    EXPECT_EQ(restricted("Notes", "[CreationTime]", false,
                         fill("[CreationTime]<='@2' and [CreationTime]>='@1'", F(at(2024, 4, 1)), F(at(2024, 4, 30, 23, 59)))),
              QStringList());
    EXPECT_EQ(restricted("Inbox", "[ReceivedTime]", false,
                         fill("[ReceivedTime]<='@2' and [ReceivedTime]>='@1'", F(at(2024, 3, 1)), F(at(2024, 3, 31, 23, 59)))),
              QStringList({"Invoice", "Newsletter", "Undeliverable: Hello"}));
    // Drafts were never received: no match rather than a failure.
    EXPECT_EQ(restricted("Drafts", "[ReceivedTime]", false,
                         fill("[ReceivedTime]<='@2' and [ReceivedTime]>='@1'", F(at(2000, 1, 1)), F(at(2099, 1, 1)))),
              QStringList());
    // Upcoming, busy and not private.
    const QString upcoming = "[Start]>='@1' and [Start]<='@2' and [BusyStatus]=2 and [Sensitivity]=0";
    EXPECT_EQ(restricted("Calendar", "[Start]", true, fill(upcoming, F(at(2024, 3, 6, 8, 45)), F(at(2024, 3, 6, 9, 15)))),
              QStringList({"Review"}));
    // Dentist starts at 14:00, inside this window, so it is the busy or the sensitivity condition
    // that keeps it out.
    EXPECT_EQ(restricted("Calendar", "[Start]", true, fill(upcoming, F(at(2024, 3, 5, 13, 50)), F(at(2024, 3, 5, 14, 20)))),
              QStringList());
    // The window lies around 11 March, a week after the series first starts, so the time compared
    // is that of the occurrence and not of the master.
    EXPECT_EQ(restricted("Calendar", "[Start]", true, fill(upcoming, F(at(2024, 3, 11, 9, 45)), F(at(2024, 3, 11, 10, 15)))),
              QStringList({"Standup"}));

    // The change filter: old files match only through ReceivedTime; a touched file through its time.
    const QDateTime old = at(2024, 1, 1);
    for (const auto& it : store.folderByPath("Inbox")->items()) {
        QFile f(it->filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    Store fresh(root);
    auto changed = [&](const QDateTime& since) {
        const Variant items = Variant(fresh.folderByPath("Inbox")->itemsCollection());
        items.call(QStringLiteral("Sort"), {QStringLiteral("[ReceivedTime]")});
        return subjects(items.call(QStringLiteral("Restrict"),
                                   {fill("[LastModificationTime]>='@1' or [ReceivedTime]>='@1'", F(since))}));
    };
    // Invoice fails both halves: it was received before 6 March and its file now dates from
    // January. The other two pass on ReceivedTime alone.
    EXPECT_EQ(changed(at(2024, 3, 6)), QStringList({"Newsletter", "Undeliverable: Hello"}));
    {
        // The touch sets the file's time to now, so Invoice passes on the first half of the
        // filter. The order is still by ReceivedTime, which puts it first.
        QFile f(item(fresh, "Inbox", "Invoice")->filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
    }
    Store touched(root);
    const Variant items = Variant(touched.folderByPath("Inbox")->itemsCollection());
    items.call(QStringLiteral("Sort"), {QStringLiteral("[ReceivedTime]")});
    EXPECT_EQ(subjects(items.call(QStringLiteral("Restrict"),
                                  {fill("[LastModificationTime]>='@1' or [ReceivedTime]>='@1'", F(at(2024, 3, 6)))})),
              QStringList({"Invoice", "Newsletter", "Undeliverable: Hello"}));
}

TEST_F(RestrictTest, MalformedFiltersRaise)
{
    Store store(root);
    const Variant items = Variant(store.folderByPath("Calendar")->itemsCollection());
    // The texts fail for different reasons: nothing at all, a field without operator or value, a
    // joiner with nothing after it, a field without its brackets. AND in capitals, parentheses,
    // xor and => are refused too.
    for (const char* bad : {"", "[Start]", "[Start] <= ", "[Start]>='3/1/2024' and", "Start>='3/1/2024'",
                            "[Start]>='3/1/2024' AND [End]<'3/2/2024'", "([Start]>='3/1/2024')", "[Start]>='3/1/2024' xor [End]<'1'",
                            "[Start]=>'3/1/2024'"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(errorOf([&] { items.call(QStringLiteral("Restrict"), {QString::fromLatin1(bad)}); }), 0);
    }
}

TEST_F(RestrictTest, SortIsAscendingInPlaceAndToleratesMissingKeys)
{
    Store store(root);
    const Variant contacts = Variant(store.folderByPath("Contacts")->itemsCollection());
    contacts.call(QStringLiteral("Sort"), {QStringLiteral("[FullName]")});
    // Team leads although its subject would come last by the alphabet: an item without the sort
    // key goes before those that have one.
    EXPECT_EQ(subjects(contacts), QStringList({"Team", "Anna Berg", "Bob Stone"}));
    const Variant mail = Variant(store.folderByPath("Inbox")->itemsCollection());
    mail.call(QStringLiteral("Sort"), {QStringLiteral("[ReceivedTime]")});
    EXPECT_EQ(mail.call(QStringLiteral("Item"), {1}).get(QStringLiteral("Subject")).toString(), "Invoice");
    EXPECT_EQ(mail.call(QStringLiteral("Item"), {3}).get(QStringLiteral("Subject")).toString(), "Undeliverable: Hello");
}

} // namespace

namespace {

TEST_F(RestrictTest, PatternFieldsForEachRuleShape)
{
    // What a rule leaves out is filled from the start date, so dayOfMonth is 4 and monthOfYear 3
    // unless BYMONTHDAY or BYMONTH says otherwise. Instance is the number before the weekday, with
    // -1, the last one, given as 5, and 0 where there is none. A yearly interval is in months, so
    // INTERVAL=2 gives 24. COUNT or UNTIL makes noEnd false.
    struct Rule {
        const char* rrule;
        int type, interval, mask, instance, dayOfMonth, monthOfYear;
        bool noEnd;
    };
    // Starting Monday 4 March 2024.
    const Rule rules[] = {
        {"FREQ=DAILY;INTERVAL=3", 0, 3, 0, 0, 4, 3, true},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,SU;COUNT=9", 1, 2, 1 | 2 | 8, 0, 4, 3, false},
        {"FREQ=MONTHLY;BYMONTHDAY=15", 2, 1, 0, 0, 15, 3, true},
        {"FREQ=MONTHLY;INTERVAL=2;BYDAY=-1FR", 3, 2, 32, 5, 4, 3, true},
        {"FREQ=MONTHLY;BYDAY=2TU;UNTIL=20241231T000000", 3, 1, 4, 2, 4, 3, false},
        {"FREQ=YEARLY;BYMONTH=7;BYMONTHDAY=14", 5, 12, 0, 0, 14, 7, true},
        {"FREQ=YEARLY;INTERVAL=2;BYMONTH=11;BYDAY=4TH", 6, 24, 16, 4, 4, 11, true},
    };
    int n = 0;
    for (const Rule& r : rules) {
        ++n;
        // All rules are written before the one Store is opened. The subject carries n, and the
        // second loop counts from 0 again to find each rule by it.
        write(QStringLiteral("Calendar/rule%1.ics").arg(n),
              "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\nBEGIN:VEVENT\nUID:rule" + QByteArray::number(n) +
                  "\nDTSTAMP:20240301T080000Z\nDTSTART:20240304T080000\nDTEND:20240304T090000\nSUMMARY:Rule " +
                  QByteArray::number(n) + "\nRRULE:" + r.rrule + "\nEND:VEVENT\nEND:VCALENDAR\n");
    }
    Store store(root);
    n = 0;
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.rrule);
        auto it = item(store, "Calendar", QStringLiteral("Rule %1").arg(++n));
        ASSERT_TRUE(it);
        const Variant p = it->call(QStringLiteral("GetRecurrencePattern"));
        EXPECT_EQ(p.get(QStringLiteral("RecurrenceType")).toLong(), r.type);
        EXPECT_EQ(p.get(QStringLiteral("Interval")).toLong(), r.interval);
        // A mask of 0 marks a rule that names no weekday; its DayOfWeekMask is then not compared.
        if (r.mask) {
            EXPECT_EQ(p.get(QStringLiteral("DayOfWeekMask")).toLong(), r.mask);
        }
        EXPECT_EQ(p.get(QStringLiteral("Instance")).toLong(), r.instance);
        EXPECT_EQ(p.get(QStringLiteral("DayOfMonth")).toLong(), r.dayOfMonth);
        EXPECT_EQ(p.get(QStringLiteral("MonthOfYear")).toLong(), r.monthOfYear);
        EXPECT_EQ(p.get(QStringLiteral("NoEndDate")).toBool(), r.noEnd);
        EXPECT_EQ(qm::automation::isNoDate(p.get(QStringLiteral("PatternEndDate")).toDate()), r.noEnd);
    }
}

} // namespace

namespace {

TEST_F(RestrictTest, QuotedTextsNonDatesAndACancelledRestriction)
{
    write("Calendar/quoted.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\nBEGIN:VEVENT\nUID:q\n"
                                 "DTSTAMP:20240301T080000Z\nDTSTART:20240307T080000\nDTEND:20240307T090000\n"
                                 "SUMMARY:O'Neil [50%] \"*\"\nEND:VEVENT\nEND:VCALENDAR\n");
    Store store(root);
    const Variant items = Variant(store.folderByPath("Calendar")->itemsCollection());
    // A quote doubled inside its quotes stands for itself; brackets, "%" and "*" are plain text.
    EXPECT_EQ(subjects(items.call(QStringLiteral("Restrict"), {QStringLiteral("[Subject]='o''neil [50%] \"*\"'")})),
              QStringList({"O'Neil [50%] \"*\""}));
    // Between double quotes the apostrophe needs no doubling, but the inner double quotes do: of
    // the last three, two stand for one quote of the text and the third closes it. The filter
    // before this one wrote the name in lower case and still matched, so case is ignored.
    EXPECT_EQ(subjects(items.call(QStringLiteral("Restrict"), {QStringLiteral("[Subject]=\"O'Neil [50%] \"\"*\"\"\"")})),
              QStringList({"O'Neil [50%] \"*\""}));
    EXPECT_EQ(subjects(items.call(QStringLiteral("Restrict"), {QStringLiteral("[Subject]='*'")})), QStringList());
    // Texts are also compared by the alphabet: Review and Standup are at or after R, Dentist is
    // before E, and Holiday and the quoted subject lie between. The series counts once, as
    // recurrences were not asked for.
    EXPECT_EQ(items.call(QStringLiteral("Restrict"), {QStringLiteral("[Subject]>='R' or [Subject]<'E'")}).get("Count").toLong(), 3);

    // A date field compared with a text that is no date cannot be read, never an empty result.
    for (const char* bad : {"[Start]<='tomorrow'", "[DueDate]>='31.31.2024'", "[Subject]='a' and [End]>'x'",
                            "[Subject]='unclosed", "[Sub[ject]='a'", "[Subject]='a' [End]>'x'"}) {
        SCOPED_TRACE(bad);
        // The third text raises although its first half matches no item, so a bad date is not
        // hidden by the half before it. The last three fail on form: an open quote, a bracket
        // inside a field name, and two comparisons without a joiner.
        EXPECT_NE(errorOf([&] { items.call(QStringLiteral("Restrict"), {QString::fromLatin1(bad)}); }), 0);
    }
    // The caller's pump runs during a long restriction and may cancel it.
    for (int i = 0; i < 600; ++i)
        write(QStringLiteral("Calendar/many%1.ics").arg(i),
              "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\nBEGIN:VEVENT\nUID:m" + QByteArray::number(i) +
                  "\nDTSTAMP:20240301T080000Z\nDTSTART:20240307T080000\nDTEND:20240307T090000\nSUMMARY:M\n"
                  "END:VEVENT\nEND:VCALENDAR\n");
    Store big(root);
    int calls = 0;
    {
        // The first call lets the work go on; the second returns false and cancels it. The pump is
        // in place for this block only.
        const qm::automation::CallPumpScope pump([&] { return ++calls < 2; });
        const Variant many = Variant(big.folderByPath("Calendar")->itemsCollection());
        const Variant rm = many.call(QStringLiteral("Restrict"), {QStringLiteral("[Subject]='M'")});
        // Restrict has already returned without an error. The matching, and so the cancelling,
        // happens when Count is read.
        EXPECT_EQ(errorOf([&] { rm.get(QStringLiteral("Count")); }), qm::automation::err::Generic);
    }
    EXPECT_EQ(calls, 2);
    // Without the pump the same restriction answers in full, the cancelled listing started over.
    const Variant many = Variant(big.folderByPath("Calendar")->itemsCollection());
    // This is the Store of the cancelled run, so a half-made listing kept in it would show here as
    // fewer than 600.
    EXPECT_EQ(many.call(QStringLiteral("Restrict"), {QStringLiteral("[Subject]='M'")}).get("Count").toLong(), 600);
}

} // namespace
