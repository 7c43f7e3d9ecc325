/*
 * Holds the steps the item printers share: wrapping an item, telling whether it opens a new day or
 * group, and filling or emptying the heading marks to match. The day functions compare the item
 * with the run's group state, which they only read; a printer has to call them before it moves
 * LastItemDate on. For table templates that start anew with each day or group,
 * TemplateContinuationApplies decides and ContinueTableTemplate swaps the item's rows for a fresh
 * copy of the template.
 */
#include "printers/ItemPrinter.h"

#include "app/SharedState.h"
#include "merge/ExcelSheet.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "merge/TableTemplate.h"
#include "merge/TemplateRules.h"
#include "platform/automation/Resume.h"

#include <QLocale>

namespace qm::printers {

using automation::resume;
using automation::Variant;
namespace w = office::word;

Variant TakeItem(int listIndex, const Variant& safeWrapper) { return WrapItem(app::state().items.item(listIndex), safeWrapper); }

// Returns the shared wrapper itself, so a later call with the same wrapper changes what an earlier
// result refers to. An item that is already a "Safe" one is not wrapped again, and when the
// wrapper refuses the item the plain one is used.
Variant WrapItem(const Variant& item, const Variant& safeWrapper)
{
    if (!item.typeName().contains(QStringLiteral("Safe")) && safeWrapper.typeName().contains(QStringLiteral("Safe"))) {
        if (resume([&] { safeWrapper.set(QStringLiteral("Item"), item); }).ok())
            return safeWrapper;
    }
    return item;
}

bool IsSameCalendarDay(const QDateTime& itemDate) { return itemDate.date() == merge::groupState().LastItemDate.date(); }

bool IsSameDay(const QDateTime& itemDate)
{
    const merge::GroupState& g = merge::groupState();
    // With grouping active, two items of one date in groups "A" and "B" do not count as the same
    // day, so the second gets a heading of its own.
    return IsSameCalendarDay(itemDate) && (g.GroupValue == g.PrevGroupValue || !g.GroupActive);
}

void EmptyDaySeparators()
{
    merge::ReplaceText(QStringLiteral("#CRLF"), QString(), true, true, true);
    merge::ReplaceText(QStringLiteral("#PAGEBREAK"), QString(), true, true, true);
}

void FillDaySeparators(int docMode)
{
    const merge::GroupState& g = merge::groupState();
    const QString paragraph(QChar(13));
    const QString pageBreak = QString(QChar(13)) + QChar(12);
    const bool word = merge::printRun().IsWord;
    // Tested before docMode, so it decides whatever the item's position. "#CRLF" is emptied
    // because the page break text already starts with a paragraph mark; a sheet gets neither.
    if (g.GroupActive && g.GroupValue == g.PrevGroupValue) {
        merge::ReplaceText(QStringLiteral("#CRLF"), QString(), true, true, true);
        merge::ReplaceText(QStringLiteral("#PAGEBREAK"), word ? pageBreak : QString(), true, true, true);
        return;
    }
    // From 3 on the item follows another in the shared document: at 2 both marks are emptied
    // below, at 3 they are filled.
    if (docMode >= 3) {
        if (word) {
            merge::ReplaceText(QStringLiteral("#CRLF"), paragraph, true, true, true);
            merge::ReplaceText(QStringLiteral("#PAGEBREAK"), pageBreak, true, true, true);
        } else {
            merge::ExcelBreakMarkers(); // an empty row and a page break
        }
        return;
    }
    EmptyDaySeparators();
}

void EmptyDayHeading(const QStringList& headingTokens, bool withWeekdayMarks)
{
    for (const QString& token : headingTokens)
        merge::ReplaceText(token, QString(), token.contains(QLatin1Char('<')), true, true);
    EmptyDaySeparators();
    if (!withWeekdayMarks)
        return;
    // Unlike the "#" tokens, the "@" marks are replaced without the literal retry.
    merge::ReplaceText(QStringLiteral("@Su"), QString(), false, true, false);
    merge::ReplaceText(QStringLiteral("@Mo"), QString(), false, true, false);
    if (merge::printRun().TemplateText.contains(QStringLiteral("#Birthdays")))
        merge::ReplaceText(QStringLiteral("#Birthdays"), QString(), false, true, true);
}

void FillWeekdayMarks(const QDateTime& start)
{
    const QString paragraph(QChar(13));
    QString su, mo;
    if (start.date().dayOfWeek() == Qt::Sunday)
        su = paragraph;
    else if (merge::groupState().LastItemDate.date().dayOfWeek() == Qt::Sunday)
        mo = paragraph;
    merge::ReplaceText(QStringLiteral("@Su"), su, false, true, false);
    merge::ReplaceText(QStringLiteral("@Mo"), mo, false, true, false);
}

bool TemplateContinuationApplies(const QString& templatePath, int docMode, bool withGroupClause)
{
    const merge::GroupState& g = merge::groupState();
    if (!merge::PathKeyword(templatePath, QStringLiteral("break")) || !merge::docLayout().TableMode || docMode < 3)
        return false;
    // Without the group clause, a new day inside the same group continues the template as well.
    // Whether the day is new is not tested here; the caller has to know it.
    return !(withGroupClause && g.GroupActive && g.GroupValue == g.PrevGroupValue);
}

void ContinueTableTemplate(const QString& templatePath)
{
    merge::PrintRunState& run = merge::printRun();
    merge::DocLayout& layout = merge::docLayout();
    if (!run.IsWord || !run.WordApp)
        return;
    merge::WholeTextEdited(); // rows go, and the template comes in where the selection stands
    const int rowsPerItem = layout.TableFormat.rowsPerItem();
    // The count is read again on each pass, so the rows go from the bottom up: with 10 rows and 2
    // per item, row 10 and then row 9.
    for (int i = 0; i < rowsPerItem; ++i)
        resume([&] {
            w::Rows rows = run.WordDoc.Tables().Item(layout.TableNo).Rows();
            rows.Item(rows.Count()).Delete();
        });
    resume([&] { merge::RestoreTablePadding(layout.TableNo); });
    w::Selection sel;
    if (!resume([&] { sel = run.WordApp->Selection(); }).ok())
        return;
    if (!merge::PathKeyword(templatePath, QStringLiteral("pagebreak"))) {
        resume([&] { sel.InsertFile(templatePath, QString(), false, false, false); });
        resume([&] { layout.TableFormat.setLastRow(int(run.WordDoc.Tables().Item(layout.TableNo).Rows().Count())); });
    } else {
        resume([&] { sel.TypeText(QString(QChar(13)) + QChar(12)); });
        resume([&] { sel.InsertFile(templatePath, QString(), false, false, false); });
        // Raised only now, because the deletion and the padding above still needed the old table's
        // number; from here on it means the new table.
        ++layout.TableNo;
        resume([&] { merge::SaveTableTemplate(2); });
    }
    merge::FillRunWidePlaceholders(true);
}

void PutItemText(const QString& token, const QString& value)
{
    merge::ReplaceText(token, value, token.contains(QLatin1Char('<')), true, true);
}

// The weekday and month names follow the system's language, while the order and the dot after the
// day are fixed.
QString LongDateText(const QDateTime& d) { return QLocale::system().toString(d, QStringLiteral("dddd, d. MMMM yyyy")); }

QString ShortDayText(const QDateTime& d) { return QLocale::system().toString(d, QStringLiteral("ddd")); }

} // namespace qm::printers
