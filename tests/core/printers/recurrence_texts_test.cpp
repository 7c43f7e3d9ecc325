// The recurrence, weekday and response texts in the three languages of the language files, on the
// patterns of a store's series and tasks, and on patterns the store cannot write (odd intervals,
// an instance out of range, regenerating tasks).

#include "PrinterFixture.h"

#include "app/Language.h"
#include "platform/automation/Locale.h"
#include "printers/RecurrenceTexts.h"

#include <QMap>

using namespace qm;
using namespace qm::test;
using automation::Args;

namespace {

// The language file's texts as the common INI file, and the table built from them.
void useLanguage(const char* file)
{
    // The file has to be written before the table is built from it. The name goes through fromUtf8
    // because "Français.txt" is not plain ASCII.
    writeFile(app::state().settings.LangIniPath,
              readFile(QStringLiteral(QUILLMAR_DATA_DIR "/language/") + QString::fromUtf8(file)));
    app::BuildLanguageTable();
}

// Expected end dates go through the platform's own short date format, so the tests hold under any
// regional setting.
QString until(int y, int m, int d) { return automation::formatShortDate(QDate(y, m, d)); }

// A pattern with the members given, and nothing else.
class FakePattern : public automation::Object {
public:
    explicit FakePattern(QMap<QString, Variant> values) : values_(std::move(values)) {}
    QString typeName() const override { return QStringLiteral("RecurrencePattern"); }
    // QMap looks keys up by exact case, so the members are compared one by one without regard to
    // case: a key "REgenerate" also answers a request for "Regenerate". A member that was not
    // given goes on to the base class, which is how a test leaves one out.
    Variant get(const QString& member, const Args& args) override
    {
        for (auto it = values_.cbegin(); it != values_.cend(); ++it)
            if (it.key().compare(member, Qt::CaseInsensitive) == 0)
                return it.value();
        return Object::get(member, args);
    }

private:
    QMap<QString, Variant> values_;
};

// A recurring item of the given type name with that pattern.
class FakeItem : public automation::Object {
public:
    FakeItem(QString type, std::shared_ptr<FakePattern> p) : type_(std::move(type)), pattern_(std::move(p)) {}
    QString typeName() const override { return type_; }
    // Answers just the two members that lead to the pattern and leaves the rest to the base class.
    // IsRecurring is true for any such item, so a text always depends on the pattern.
    Variant get(const QString& member, const Args& args) override
    {
        if (member.compare(QLatin1String("IsRecurring"), Qt::CaseInsensitive) == 0)
            return true;
        if (member.compare(QLatin1String("GetRecurrencePattern"), Qt::CaseInsensitive) == 0)
            return Variant(pattern_);
        return Object::get(member, args);
    }
    // GetRecurrencePattern is a method in the object model, so a caller may invoke it instead of
    // reading it; both ways end in get().
    Variant call(const QString& member, const Args& args) override { return get(member, args); }

private:
    QString type_;
    std::shared_ptr<FakePattern> pattern_;
};

// Builds the members of a pattern without an end. Arguments that are left out become 0. Regenerate
// and PatternEndDate are not in the map at all, so a case that needs them has to add them.
QMap<QString, Variant> pattern(int type, int interval, int mask = 0, int instance = 0, int dayOfMonth = 0,
                               int monthOfYear = 0)
{
    return {{QStringLiteral("RecurrenceType"), type}, {QStringLiteral("Interval"), interval},
            {QStringLiteral("DayOfWeekMask"), mask},   {QStringLiteral("Instance"), instance},
            {QStringLiteral("DayOfMonth"), dayOfMonth}, {QStringLiteral("MonthOfYear"), monthOfYear},
            {QStringLiteral("NoEndDate"), true}};
}

} // namespace

class RecurrenceTextTest : public PrinterTest {};

// The rules are written to the store once; then each language reads the same items again, so only
// the language table changes between the passes.
TEST_F(RecurrenceTextTest, EveryPatternKindOfAStoreInGermanFrenchAndEnglish)
{
    // One row holds a rule with its phrase and type word per language. The phrase names weekdays
    // from Sunday on, whatever their order in the rule: BYDAY=SA,SU gives "Sunday, Saturday". A
    // COUNT is turned into an end date: five days from 4 January end on 8 January.
    struct Case {
        const char* rrule;
        QString en, enType, de, deType, fr, frType;
    };
    // The series start on Monday 4 January 2027 at 9:00.
    const Case cases[] = {
        {"FREQ=DAILY", "every day", "daily", "jeden Tag", "Täglich", "chaque jour", "quotidien"},
        {"FREQ=DAILY;INTERVAL=3", "every 3. day", "daily", "jeden 3. Tag", "Täglich", "chaque 3. jour", "quotidien"},
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", "every day on Monday, Tuesday, Wednesday, Thursday, Friday", "daily",
         "jeden Tag am Montag, Dienstag, Mittwoch, Donnerstag, Freitag", "Täglich",
         "chaque jour le lundi, mardi, mercredi, jeudi, vendredi", "quotidien"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH", "every 2. week on Monday, Thursday", "weekly",
         "jede 2. Woche am Montag, Donnerstag", "Wöchentlich", "chaque 2. semaine le lundi, jeudi", "hebdomadaire"},
        {"FREQ=WEEKLY;BYDAY=SA,SU", "every week on Sunday, Saturday", "weekly", "jede Woche am Sonntag, Samstag",
         "Wöchentlich", "chaque semaine le dimanche, samedi", "hebdomadaire"},
        {"FREQ=MONTHLY;BYMONTHDAY=15", "every month on 15.", "monthly", "jeden Monat am 15.", "Monatlich",
         "chaque mois le 15.", "mensuel"},
        {"FREQ=MONTHLY;INTERVAL=3;BYDAY=2TU", "every 3. month on second Tuesday", "monthly",
         "jeden 3. Monat am zweiten Dienstag", "Monatlich", "chaque 3. mois le deuxième mardi", "mensuel"},
        {"FREQ=MONTHLY;BYDAY=-1FR", "every month on last Friday", "monthly", "jeden Monat am letztem Freitag",
         "Monatlich", "chaque mois le dernier vendredi", "mensuel"},
        {"FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=24", "every year on 24. in December", "yearly",
         "jedes Jahr am 24. im Dezember", "Jährlich", "chaque année le 24. en décembre", "annuel"},
        {"FREQ=YEARLY;INTERVAL=2;BYMONTH=3;BYMONTHDAY=1", "every 2. year on 1. in March", "yearly",
         "jedes 2. Jahr am 1. im März", "Jährlich", "chaque 2. année le 1. en mars", "annuel"},
        {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", "every year on fourth Thursday in November", "yearly",
         "jedes Jahr am vierten Donnerstag im November", "Jährlich", "chaque année le quatrième jeudi en novembre",
         "annuel"},
        {"FREQ=WEEKLY;BYDAY=MO;UNTIL=20270201T235900", "every week on Monday until " + until(2027, 2, 1), "weekly",
         "jede Woche am Montag bis " + until(2027, 2, 1), "Wöchentlich",
         "chaque semaine le lundi jusqu'au " + until(2027, 2, 1), "hebdomadaire"},
        {"FREQ=DAILY;COUNT=5", "every day until " + until(2027, 1, 8), "daily", "jeden Tag bis " + until(2027, 1, 8),
         "Täglich", "chaque jour jusqu'au " + until(2027, 1, 8), "quotidien"},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        // The number is padded to two digits in the subject, as in "Rule 07". The lookup further
        // down has to build the same text, so the two formats must change together.
        store.event(QStringLiteral("r%1").arg(n),
                    "BEGIN:VEVENT\nUID:r" + QByteArray::number(n) + "\nDTSTAMP:20261201T080000Z\nDTSTART:20270104T090000\n"
                    "DTEND:20270104T100000\nSUMMARY:Rule " + QByteArray::number(n).rightJustified(2, '0') +
                    "\nRRULE:" + c.rrule + "\nEND:VEVENT\n");
    }
    // An event without a rule, for the check that such an item gets no text.
    store.event(QStringLiteral("single"), "BEGIN:VEVENT\nUID:single\nDTSTAMP:20261201T080000Z\nDTSTART:20270104T090000\n"
                                          "DTEND:20270104T100000\nSUMMARY:Single\nEND:VEVENT\n");
    store.open(false);
    store.list(9, 26, QStringLiteral("A"));

    // The members are pointers to fields of Case, so one loop can check any language's columns:
    // c.*lang.text is c.de for the German row. A new language needs two more fields in Case and a
    // row here.
    struct Language {
        const char* file;
        QString Case::*text;
        QString Case::*type;
    } languages[] = {
        {"English.txt", &Case::en, &Case::enType},
        {"Deutsch.txt", &Case::de, &Case::deType},
        {"Français.txt", &Case::fr, &Case::frType},
    };
    for (const Language& lang : languages) {
        SCOPED_TRACE(lang.file);
        useLanguage(lang.file);
        // The subjects are counted from 1 in the order of the cases, so the counter has to start
        // over for each language.
        n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.rrule);
            const Variant item = app::state().items.item(store.indexOf(QStringLiteral("Rule %1").arg(++n, 2, 10, QLatin1Char('0'))));
            QString type;
            // RecurrenceText hands back the phrase as its result and the type word through its
            // second argument. Both are compared as UTF-8 strings, which keeps accents and umlauts
            // readable in a failure message.
            EXPECT_EQ(printers::RecurrenceText(item, type).toStdString(), (c.*lang.text).toStdString());
            EXPECT_EQ(type.toStdString(), (c.*lang.type).toStdString());
        }
        // An item that does not recur: no text, and the type word stays as it was.
        QString type = QStringLiteral("kept");
        EXPECT_EQ(printers::RecurrenceText(app::state().items.item(store.indexOf(QStringLiteral("Single"))), type), QString());
        EXPECT_EQ(type, QStringLiteral("kept"));
    }
}

TEST_F(RecurrenceTextTest, PatternsOfOddIntervalsInstancesAndRegeneratingTasks)
{
    // 18 months are written as 1.5 years, and the separator in that number is the system's, so the
    // expected text is put together with it.
    const QString dp = QLocale::system().decimalPoint();
    // The type name is part of a case because it changes the result: the same regenerating pattern
    // gives a remark on a TaskItem and none on a SafeTaskItem.
    struct Case {
        const char* what;
        QString itemType;
        QMap<QString, Variant> values;
        QString text, type;
    };
    // The map is taken by value, so the caller's pattern stays unchanged and an altered copy comes
    // back.
    auto regen = [](QMap<QString, Variant> v) {
        v.insert(QStringLiteral("REgenerate"), true);
        return v;
    };
    // insert() replaces the NoEndDate that pattern() had set to true; with that left in place the
    // pattern would still count as endless.
    auto ending = [](QMap<QString, Variant> v, const QDateTime& end) {
        v.insert(QStringLiteral("NoEndDate"), false);
        v.insert(QStringLiteral("PatternEndDate"), end);
        return v;
    };
    // Yearly intervals are given in months: 12 gives "every year", 24 "every 2. year" and 18 one
    // and a half. Weekday masks add one bit per day from Sunday = 1, so 2 is Monday and 32 is
    // Friday. A regenerating task keeps its weekday in the weekly phrase, but the monthly and
    // yearly phrases drop the day. An end that has a time of day is written with it.
    const Case cases[] = {
        {"yearly every 18 months", "AppointmentItem", pattern(5, 18, 0, 0, 24, 12),
         "every 1" + dp + "5. year on 24. in December", "yearly"},
        {"yearly every 24 months", "AppointmentItem", pattern(5, 24, 0, 0, 24, 12), "every 2. year on 24. in December", "yearly"},
        {"yearly every 12 months", "AppointmentItem", pattern(5, 12, 0, 0, 24, 12), "every year on 24. in December", "yearly"},
        {"instance 7", "AppointmentItem", pattern(1, 1, 2, 7), "every weekMonday", "weekly"},
        {"end with a time", "AppointmentItem", ending(pattern(0, 1), QDateTime(QDate(2027, 3, 1), QTime(18, 30))),
         "every day until " + automation::formatDateTime(QDateTime(QDate(2027, 3, 1), QTime(18, 30))), "daily"},
        {"regenerating, frequency unknown without the library", "TaskItem", regen(pattern(0, 1)),
         "every day/week (regenerate after completion)", "daily/weekly"},
        {"regenerating weekly", "TaskItem", regen(pattern(1, 2, 32)), "every 2. week (regenerate after completion) on Friday",
         "weekly"},
        {"regenerating monthly", "TaskItem", regen(pattern(2, 1, 0, 0, 15)), "every month (regenerate after completion)",
         "monthly"},
        {"regenerating yearly", "TaskItem", regen(pattern(5, 12, 0, 0, 24, 12)), "every year (regenerate after completion)",
         "yearly"},
        {"regenerating through the wrapper", "SafeTaskItem", regen(pattern(0, 1)), "every day", "daily"},
        {"a type without a phrase", "AppointmentItem", pattern(4, 1), "", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Variant item(std::make_shared<FakeItem>(c.itemType, std::make_shared<FakePattern>(c.values)));
        // The type word starts with a marker, so the case without a phrase can show that the
        // argument was left untouched.
        QString type = QStringLiteral("kept");
        EXPECT_EQ(printers::RecurrenceText(item, type), c.text);
        EXPECT_EQ(type, c.type);
    }
}

TEST_F(RecurrenceTextTest, RegeneratingTaskOfTheStoreGetsTheRemark)
{
    // 8 January 2027 is a Friday, so the start agrees with the rule's weekday.
    store.task(QStringLiteral("t1"), "BEGIN:VTODO\nUID:t1\nDTSTAMP:20261201T080000Z\nDTSTART;VALUE=DATE:20270108\n"
                                     "DUE;VALUE=DATE:20270108\nSUMMARY:Water plants\nRRULE:FREQ=WEEKLY;BYDAY=FR\n"
                                     "X-QM-REGENERATE:TRUE\nEND:VTODO\n");
    // Three monthly dates from 8 January are 8 January, 8 February and 8 March, which is the end
    // date expected below. This task does not regenerate, so its phrase keeps the day and has no
    // remark.
    store.task(QStringLiteral("t2"), "BEGIN:VTODO\nUID:t2\nDTSTAMP:20261201T080000Z\nDTSTART;VALUE=DATE:20270108\n"
                                     "DUE;VALUE=DATE:20270108\nSUMMARY:Report\nRRULE:FREQ=MONTHLY;BYMONTHDAY=8;COUNT=3\nEND:VTODO\n");
    store.open(false);
    store.list(13, 48, QStringLiteral("T"));
    QString type;
    EXPECT_EQ(printers::RecurrenceText(app::state().items.item(store.indexOf(QStringLiteral("Water plants"))), type),
              QStringLiteral("every week (regenerate after completion) on Friday"));
    EXPECT_EQ(type, QStringLiteral("weekly"));
    EXPECT_EQ(printers::RecurrenceText(app::state().items.item(store.indexOf(QStringLiteral("Report"))), type),
              QStringLiteral("every month on 8. until ") + until(2027, 3, 8));
}

TEST_F(RecurrenceTextTest, ResponseAndWeekdayTextsInEachLanguage)
{
    // The position in the list is the status number, so the six texts must stay in this order.
    struct Language {
        const char* file;
        QStringList responses; // statuses 0 to 5
    } languages[] = {
        {"English.txt", {"None", "Organized", "Tentative", "Accepted", "Declined", "Not responded"}},
        {"Deutsch.txt", {"Keine", "Organisiert", "mit Vorbehalt", "Zugesagt", "Abgelehnt", "Keine Antwort"}},
        {"Français.txt", {"Aucune", "Organisée", "Provisoire", "Acceptée", "Refusée", "Pas de réponse"}},
    };
    for (const Language& lang : languages) {
        SCOPED_TRACE(lang.file);
        useLanguage(lang.file);
        for (int status = 0; status <= 5; ++status)
            EXPECT_EQ(printers::ResponseStatusText(status), lang.responses[status]) << status;
        // The numbers just outside the range, -1 and 6, must give an empty text. A null and an
        // empty QString compare equal, so either would pass.
        EXPECT_EQ(printers::ResponseStatusText(-1), QString());
        EXPECT_EQ(printers::ResponseStatusText(6), QString());
    }
    // The loop leaves the French table active, and the weekday texts below are expected in
    // English.
    useLanguage("English.txt");
    // A mask of 0 names no day, so not even the leading " on " may appear.
    const Variant none(std::make_shared<FakePattern>(pattern(1, 1, 0)));
    EXPECT_EQ(printers::WeekdayMaskText(none), QString());
    // 127 is 1+2+4+8+16+32+64, all seven days. The word for instance 3 is written once, before the
    // first day, and not repeated for the others.
    const Variant all(std::make_shared<FakePattern>(pattern(1, 1, 127, 3)));
    EXPECT_EQ(printers::WeekdayMaskText(all),
              QStringLiteral(" on third Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday"));
    // With an empty map every member falls through to the base class; a pattern that cannot answer
    // must end in an empty text, not in a failure.
    const Variant unreadable(std::make_shared<FakePattern>(QMap<QString, Variant>{}));
    EXPECT_EQ(printers::WeekdayMaskText(unreadable), QString());
}
