#include "printers/DistListPrinter.h"

#include "app/SharedState.h"
#include "merge/Attachments.h"
#include "merge/Bodies.h"
#include "merge/FillProperties.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "merge/TemplateRules.h"
#include "platform/automation/Resume.h"
#include "printers/ContactPrinter.h"
#include "printers/ItemPrinter.h"

namespace qm::printers {

using automation::resume;
using automation::Variant;
namespace w = office::word;

namespace {

// Rows 2 to the last of table 1 selected, their text made the template text and copied; false
// when the table has no such rows.
bool copyMemberRows()
{
    merge::PrintRunState& run = merge::printRun();
    return resume([&] {
               w::Table table = run.WordDoc.Tables()(1);
               const long rows = table.Rows().Count();
               if (rows < 2)
                   return false;
               w::Selection sel = run.WordApp->Selection();
               table.Rows()(2).Select();
               for (long r = 3; r <= rows; ++r)
                   sel.MoveDown(w::wdLine, 1, w::wdExtend);
               run.TemplateText = sel.Text();
               sel.Copy();
               return true;
           })
        .valueOr(false);
}

// A further copy of the member rows at the end of table 1.
void appendMemberRows()
{
    merge::PrintRunState& run = merge::printRun();
    resume([&] {
        w::Table table = run.WordDoc.Tables()(1);
        table.Rows()(table.Rows().Count()).Select();
        run.WordApp->Selection().PasteAppendTable();
    });
}

// The member's contact, or Nothing when the member is a one-off address, a contact that is gone,
// or another list (which is printed by its name, so lists that hold each other end here).
Variant memberContact(const Variant& member)
{
    const auto found = resume([&] {
        const QString entryId = member.get(QStringLiteral("EntryID")).toString();
        const Variant item = app::state().session.OutlookApp.call(QStringLiteral("GetNamespace"), {QStringLiteral("MAPI")})
                                 .call(QStringLiteral("GetItemFromID"), {entryId.right(48)});
        return item.get(QStringLiteral("Class")).toLong() == app::ItemClass::Contact ? item : Variant::nothing();
    });
    return found.ok() ? found.value() : Variant::nothing();
}

} // namespace

void PrintDistList(int& mode, int& listIndex, int& docMode)
{
    merge::PrintRunState& run = merge::printRun();
    const Variant list = app::state().items.item(listIndex);

    const auto name = resume([&] { return list.get(QStringLiteral("DLName")).toString(); });
    if (name.ok())
        PutItemText(QStringLiteral("#<DLName>"), name.value());
    const auto count = resume([&] { return list.get(QStringLiteral("MemberCount")).toLong(); });
    if (count.ok())
        PutItemText(QStringLiteral("#<DLMemberCount>"), QString::number(count.value()));
    const auto categories = resume([&] { return list.get(QStringLiteral("Categories")).toString(); });
    if (categories.ok())
        PutItemText(QStringLiteral("#<DLCategories>"), categories.value());
    PutItemText(QStringLiteral("#<DLImportance>"), merge::ImportanceText(list, QStringLiteral("DL")));

    merge::FillSensitivity(list, QStringLiteral("DL"));
    const auto created = resume([&] { return list.get(QStringLiteral("CreationTime")).toDate(); });
    merge::FillAttachments(mode, list, created.value(), QStringLiteral("DL"));
    merge::FillBody(list, docMode, QStringLiteral("DL"), false, QString());

    // Members go only into a document of their own.
    if (docMode > 0 || !run.IsWord || !run.WordApp)
        return;
    if (count.ok() && count.value() > 0 && copyMemberRows()) {
        for (long j = 1; j <= count.value(); ++j) {
            const auto member = resume([&] { return list.call(QStringLiteral("GetMember"), {Variant(int(j))}); });
            ++docMode;
            if (docMode >= 2)
                appendMemberRows();
            run.CurrentItem = member.ok() ? memberContact(member.value()) : Variant::nothing();
            if (!run.CurrentItem.isNothing()) {
                int index = 0;
                PrintContact(mode, index, docMode);
            } else if (member.ok()) {
                PutItemText(QStringLiteral("#<FullName>"), resume([&] { return member.value().get(QStringLiteral("Name")).toString(); }).value());
                PutItemText(QStringLiteral("#<Email1Address>"), resume([&] { return member.value().get(QStringLiteral("Address")).toString(); }).value());
            }
            merge::LeftoverCleanup();
        }
        // The last rows stay selected as whole cells; the caret-line walk after the list goes
        // line by line from the top.
        resume([&] { run.WordApp->Selection().GoTo(w::wdGoToLine, w::wdGoToAbsolute, 1); });
    }
    docMode = 0;
}

} // namespace qm::printers
