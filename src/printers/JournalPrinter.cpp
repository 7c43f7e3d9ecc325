/*
 * Fills a template's placeholders from one journal entry. PrintJournal takes the entry by its list
 * index, writes the type, times and duration as one batch of row replacements, and then hands the
 * entry to the shared fillers of merge for links, recipients, attachments, item properties and
 * body. The print run reaches it through its table of printers, so RegisterJournalPrinter has to
 * run first.
 */
#include "printers/JournalPrinter.h"

#include "app/Language.h"
#include "app/SharedState.h"
#include "merge/Attachments.h"
#include "merge/Bodies.h"
#include "merge/DurationText.h"
#include "merge/FillProperties.h"
#include "merge/PrintDispatch.h"
#include "merge/RowReplacements.h"
#include "printers/ItemReads.h"

namespace qm::printers {

using automation::Variant;

namespace {

// The position in this list is the number of the language text: "Task Response" reads Text1 and
// "Conversation" Text20. Inserting or reordering names would shift the translations.
const QString kTypes = QStringLiteral(
    "Task Response/Meeting Response/Task/Task Request/Meeting/Meeting Cancellation/Meeting Request/Letter/Document/"
    "E-mail Message/Fax/Microsoft Access/Microsoft Excel/Microsoft PowerPoint/Microsoft Binder/Microsoft Word/Note/"
    "Remote Session/Phone Call/Conversation");

// The date forms of an entry's start and end, by the placeholder's name.
void fillTimes(const Variant& entry, const char* member, const QString& name)
{
    // A date that cannot be read leaves the five placeholders as they are instead of emptying
    // them.
    const auto when = dateOf(entry, member);
    if (when.failed())
        return;
    const QDateTime d = when.value();
    const QString sd = merge::ShortDateText(d), day = ShortDayText(d);
    put(QLatin1Char('#') + name + QStringLiteral("Long"), LongDateTimeText(d));
    put(QLatin1Char('#') + name + QStringLiteral("Short"), merge::ShortDateTimeText(d));
    put(QLatin1Char('#') + name + QStringLiteral("Day"), day);
    put(QLatin1Char('#') + name + QStringLiteral("AmPm"), Blanked(day, sd, app::FormatTimeAmPm(d)));
    put(QStringLiteral("#<") + name + QLatin1Char('>'), Blanked(day, sd, merge::ShortTimeText(d)));
}

} // namespace

QString JournalTypeText(const Variant& item)
{
    const QString t = textOf(item, "Type").value();
    const QStringList types = kTypes.split(QLatin1Char('/'));
    // The comparison is exact, case included, and the texts count from 1: "Phone Call" at index 18
    // gives Text19.
    for (int i = 0; i < types.size(); ++i)
        if (t == types[i])
            return app::LangText(QStringLiteral("Text%1").arg(i + 1));
    return t;
}

void PrintJournal(int& mode, int& listIndex, int& docMode)
{
    const Variant entry = TakeItem(listIndex, app::state().session.SafeJournal);

    // Up to the duration only the entry is read: a table row's replacements go in together.
    std::optional<merge::RowReplacements> rowBatch(std::in_place);
    // #<TypeText> is written even when the type is unreadable, while #<Type> is then left alone.
    put(QStringLiteral("#<TypeText>"), JournalTypeText(entry));
    if (const auto type = textOf(entry, "Type"); type.ok())
        put(QStringLiteral("#<Type>"), type.value());
    fillTimes(entry, "Start", QStringLiteral("Start"));
    fillTimes(entry, "End", QStringLiteral("End"));
    if (const auto d = numberOf(entry, "Duration"); d.ok()) {
        put(QStringLiteral("#DurationText"), merge::DurationText(d.value()));
        put(QStringLiteral("#DurationMin"), QString::number(d.value()));
        put(QStringLiteral("#<Duration>"), merge::DurationText(d.value()));
    }
    // Ends the batch by destroying it here; left to the end of the function, it would also take in
    // the work of the shared fillers below.
    rowBatch.reset();

    merge::FillContactLinks(entry);
    put(QStringLiteral("#Importance"), merge::ImportanceText(entry, QString()));
    merge::FillSensitivity(entry, QString());
    if (const auto c = textOf(entry, "Categories"); c.ok())
        put(QStringLiteral("#<Categories>"), c.value());
    merge::FillRecipients(entry);
    merge::FillAttachments(mode, entry, dateOf(entry, "CreationTime").value(), QString());
    merge::FillItemProperties(listIndex);
    merge::FillBody(entry, docMode, QString(), false, QString());
}

void RegisterJournalPrinter() { merge::itemPrinters().PrintJournal = PrintJournal; }

} // namespace qm::printers
