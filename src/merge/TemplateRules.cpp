#include "merge/TemplateRules.h"

#include "app/SharedState.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "merge/RowReplacements.h"
#include "platform/automation/Object.h"
#include "platform/automation/Resume.h"

namespace qm::merge {

using automation::resume;

bool NameKeyword(const QString& text, const QString& word)
{
    return text.contains(word, Qt::CaseInsensitive);
}

bool PathKeyword(const QString& templatePath, const QString& word)
{
    return NameKeyword(templatePath.section(QLatin1Char('/'), -1), word);
}

bool IsExcelTemplate(const QString& templateName)
{
    return templateName.right(5).contains(QLatin1String(".xl"), Qt::CaseInsensitive);
}

Layout TemplateLayout(const QString& templateName)
{
    if (IsExcelTemplate(templateName))
        return Layout::ExcelBlock;
    if (NameKeyword(templateName, QStringLiteral("Table")))
        return Layout::Table;
    if (NameKeyword(templateName, QStringLiteral("Report")))
        return Layout::Report;
    if (NameKeyword(templateName, QStringLiteral("Label")))
        return Layout::Label;
    if (NameKeyword(templateName, QStringLiteral("Calendar")))
        return Layout::WeekGrid;
    return Layout::Memo;
}

namespace {

const QString kLeftover = QStringLiteral("#<([A-Z])*([A-Z,1-9,a-z])>");

// The document and row the last clean-up left clean up to the end of the main text.
struct Cleaned {
    std::weak_ptr<const void> doc;
    int tableNo = 0;
    long itemStart = 0;
    bool valid = false;
};

Cleaned& cleaned()
{
    static Cleaned c;
    return c;
}

void noteCleaned(bool ok)
{
    Cleaned& c = cleaned();
    c.doc = printRun().WordDoc.identity();
    c.tableNo = docLayout().TableNo;
    c.itemStart = docLayout().ItemStart;
    c.valid = ok && !printRun().WordDoc.isNothing();
}

} // namespace

void LeftoverCleanup()
{
    const bool ok = resume([] {
        word::Range content = printRun().WordDoc.Content();
        word::Find& f = content.Find();
        PrepareFind(f, kLeftover, QString(), true, word::wdFindContinue);
        word::FindArgs a;
        a.Replace = word::wdReplaceAll;
        f.Execute(a);
    }).ok();
    noteCleaned(ok);
}

// Every leftover before the item's first row was deleted by an earlier clean-up or passed over
// as not one match: its "#" and capital lie in one text (a cell, or the main text before the
// table) and the nearest closing character after them in another, and the text up to that
// character has not changed. The item's rows come after every earlier row and before the text
// below the table, so a row's text cannot become the closing part of a leftover begun in other
// text, and a search from the item's first row to the end of the main text finds what one of
// the whole main text finds. (Save where that one would take a leftover begun above the table
// across the whole table to a closing letter a fill put in below it, which deletes the table.)
void ItemLeftoverCleanup()
{
    const Cleaned& c = cleaned();
    const DocLayout& layout = docLayout();
    const PrintRunState& run = printRun();
    const std::shared_ptr<const void> last = c.doc.lock();
    if (!layout.TableMode || !c.valid || !last || last != run.WordDoc.identity().lock() || c.tableNo != layout.TableNo ||
        layout.ItemStart <= c.itemStart) {
        LeftoverCleanup();
        return;
    }
    const bool ok = resume([&] {
        // The run's UndoClear and the trim check of the row's cells come next: the office makes
        // them in the same call.
        const word::Document::AfterRowDelete after{run.undoClearedAfter, layout.TableFormat.lastRow()};
        word::Document(run.WordDoc).DeleteAllFromRow(layout.TableNo, layout.ItemStart, kLeftover, !run.undoClearedAfter, after);
    }).ok();
    noteCleaned(ok);
}

void WholeTextEdited() { cleaned().valid = false; }

RunWideValues& runWideValues()
{
    static RunWideValues v;
    return v;
}

void FillRunWidePlaceholders(bool lTest)
{
    const app::OutlookSession& s = app::state().session;
    const PrintRunState& run = printRun();
    // Only the session is read here: a table row's replacements go in together.
    RowReplacements rowBatch;

    // Without the MAPI library there is no current user: the placeholder stays for the clean-up.
    const auto user = resume([&] {
        return s.RdoSession.get(QStringLiteral("CurrentUser")).toString();
    });
    if (user.ok())
        ReplaceText(QStringLiteral("#<User>"), user.value(), true, lTest, true);

    const auto caption = resume([&] {
        return s.OutlookApp.get(QStringLiteral("ActiveExplorer")).get(QStringLiteral("Caption")).toString();
    });
    if (caption.ok())
        ReplaceText(QStringLiteral("#<Caption>"), caption.value(), true, lTest, true);

    // The monitor writes the label without " (": the folder then stays unfilled.
    const QString label = runWideValues().folderCaption;
    const int cut = label.indexOf(QLatin1String(" ("));
    if (cut >= 0)
        ReplaceText(QStringLiteral("#<Folder>"), label.left(cut), true, lTest, true);

    ReplaceText(QStringLiteral("#<SelStart>"), run.SelStartText, true, lTest, true);
    ReplaceText(QStringLiteral("#<SelEnd>"), run.SelEndText, true, lTest, true);
}

} // namespace qm::merge
