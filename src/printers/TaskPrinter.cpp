/*
 * Fills a template's placeholders from one task. PrintTask reads the start date once and uses it
 * for the day heading, which must be settled before the row's texts go in as a batch. The heading
 * compares the task with the group state left by earlier tasks and then updates it, so the
 * printing order matters. Codes become words through small tables in putWord, work times pass
 * through ScaledWorkMinutes, and the shared fillers of merge finish the item.
 */
#include "printers/TaskPrinter.h"

#include "app/Language.h"
#include "app/SharedState.h"
#include "merge/Attachments.h"
#include "merge/Bodies.h"
#include "merge/DurationText.h"
#include "merge/FillProperties.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRunState.h"
#include "merge/RowReplacements.h"
#include "printers/ItemReads.h"
#include "printers/RecurrenceTexts.h"

#include <limits>

namespace qm::printers {

using automation::resume;
using automation::Variant;

namespace {

// Outside the no-date value (a year after 3000).
bool isSet(const QDateTime& d) { return d.date().year() <= 3000; }

void fillDayHeading(const Variant& task, const automation::Outcome<QDateTime>& start, int docMode,
                    const QString& templatePath)
{
    const QDateTime s = start.value();
    // A task on the same day as the one before gets an empty heading and leaves the group state
    // unchanged.
    if (IsSameDay(s)) {
        EmptyDayHeading({QStringLiteral("#StartDateDate"), QStringLiteral("#StartDateLong")}, false);
        return;
    }
    if (TemplateContinuationApplies(templatePath, docMode, true))
        ContinueTableTemplate(templatePath);
    if (const auto c = textOf(task, "Categories"); c.ok())
        putEverywhere(QStringLiteral("#<Categories>"), c.value());
    // Tasks without a start date carry the no-date value, so that they count as one day.
    merge::groupState().LastItemDate = s;
    if (start.ok()) {
        // A start in the no-date range, such as the year 4501, empties the heading texts, while
        // one that cannot be read leaves them alone.
        putEverywhere(QStringLiteral("#StartDateDate"), isSet(s) ? merge::ShortDateText(s) : QString());
        putEverywhere(QStringLiteral("#StartDateLong"), isSet(s) ? LongDateText(s) : QString());
    }
    FillDaySeparators(docMode);
}

// The piece of a word list for a value, by a table of (value, piece); false for a value the
// table does not have.
bool putWord(const QString& token, const automation::Outcome<std::int32_t>& value, const char* key,
             std::initializer_list<std::pair<int, int>> pieces)
{
    if (value.failed())
        return false;
    // The first matching pair decides. With the Status table, value 4 finds {4, 2} and writes the
    // second word of S41.
    for (const auto& [v, piece] : pieces)
        if (v == value.value()) {
            put(token, app::GetField(app::LangText(QString::fromLatin1(key)), QStringLiteral("/"), piece));
            return true;
        }
    return false;
}

void fillWorkTime(const Variant& task, const char* member, const QString& token)
{
    if (const auto w = numberOf(task, member); w.ok())
        put(token, merge::DurationText(ScaledWorkMinutes(w.value())));
}

} // namespace

// Tripling turns 8 hours into 24: 480 becomes 1440, 240 becomes 720, and 239 stays 239. Results
// from 240 to 719 therefore do not occur.
std::int32_t ScaledWorkMinutes(std::int32_t minutes)
{
    if (minutes < 240)
        return minutes;
    // Above 715827882 the product would overflow a signed 32-bit integer, so the value is returned
    // unscaled.
    if (minutes > std::numeric_limits<std::int32_t>::max() / 3)
        return minutes;
    return minutes * 3;
}

void PrintTask(int& mode, int& listIndex, int& docMode, QString templatePath)
{
    const Variant task = TakeItem(listIndex, app::state().session.SafeTask);
    const auto start = dateOf(task, "StartDate");

    fillDayHeading(task, start, docMode, templatePath);

    // Up to the importance only the task is read: a table row's replacements go in together.
    std::optional<merge::RowReplacements> rowBatch(std::in_place);

    // A start at exactly midnight is taken as a date without a time and gives an empty text.
    if (start.ok())
        put(QStringLiteral("#StartDateTime"), start.value().time() == QTime(0, 0) ? QString() : merge::ShortTimeText(start.value()));
    // The raw values are passed on, not converted dates, and a member that cannot be read is
    // skipped without holding up the others.
    for (const char* member : {"StartDate", "DueDate", "DateCompleted"})
        if (const auto d = resume([&] { return task.get(QString::fromLatin1(member)); }); d.ok())
            merge::FillDateProperty(d.value(), QString::fromLatin1(member), false);

    if (const auto p = numberOf(task, "PercentComplete"); p.ok())
        put(QStringLiteral("#<PercentComplete>"), QString::number(p.value()) + QLatin1Char('%'));

    // A value outside its table is left to the item properties, which write the number.
    putWord(QStringLiteral("#DelegationState"), numberOf(task, "DelegationState"), "S42", {{2, 1}, {3, 2}, {1, 3}, {0, 4}});
    // Each table has its own order, so equal numbers lead to different pieces: 2 is the third word
    // here but the first for the delegation and response states.
    putWord(QStringLiteral("#Ownership"), numberOf(task, "Ownership"), "S43", {{1, 1}, {0, 2}, {2, 3}});
    putWord(QStringLiteral("#ResponseState"), numberOf(task, "ResponseState"), "S44", {{2, 1}, {1, 2}, {3, 3}, {0, 4}});

    // A reminder that is switched off empties the placeholder; a flag that cannot be read leaves
    // it as it is.
    if (const auto set = flagOf(task, "ReminderSet"); set.ok()) {
        QString text;
        if (set.value()) {
            const QDateTime r = dateOf(task, "ReminderTime").value();
            // Only hour and minute count, so 00:00:30 is still midnight here, unlike in the start
            // time test above. At midnight the reminder shows the day and date without a time.
            const bool midnight = r.time().hour() == 0 && r.time().minute() == 0;
            text = midnight ? Blanked(ShortDayText(r), merge::ShortDateText(r)) : merge::ShortDateTimeText(r);
        }
        put(QStringLiteral("#<ReminderTime>"), text);
    }

    putWord(QStringLiteral("#<Status>"), numberOf(task, "Status"), "S41", {{2, 1}, {4, 2}, {1, 3}, {0, 4}, {3, 5}});

    // The placeholder shows the S34 text for a team task and is emptied for any other whose flag
    // can be read.
    if (const auto team = flagOf(task, "TeamTask"); team.ok())
        put(QStringLiteral("#<TeamTask>"), team.value() ? app::LangText(QStringLiteral("S34")) : QString());

    fillWorkTime(task, "TotalWork", QStringLiteral("#TotalText"));
    fillWorkTime(task, "ActualWork", QStringLiteral("#ActualText"));

    // Starts empty because RecurrenceText leaves it alone for a task that does not recur; both
    // recurrence placeholders are then emptied.
    QString type;
    const QString pattern = RecurrenceText(task, type);
    put(QStringLiteral("#RecurrenceType"), type);
    put(QStringLiteral("#RecurrencePattern"), pattern);

    put(QStringLiteral("#Importance"), merge::ImportanceText(task, QString()));
    // Closes the batch before the shared fillers, which do more than read the task.
    rowBatch.reset();
    merge::FillSensitivity(task, QString());
    merge::FillContactLinks(task);
    merge::FillRecipients(task);
    merge::FillAttachments(mode, task, dateOf(task, "CreationTime").value(), QString());
    // Runs after the putWord calls, so that it meets just those code placeholders for which no
    // word was found.
    merge::FillItemProperties(listIndex);
    merge::FillBody(task, docMode, QString(), false, QString());
}

void RegisterTaskPrinter() { merge::itemPrinters().PrintTask = PrintTask; }

} // namespace qm::printers
