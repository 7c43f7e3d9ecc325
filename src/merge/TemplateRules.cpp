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

void LeftoverCleanup()
{
    resume([] {
        word::Range content = printRun().WordDoc.Content();
        word::Find& f = content.Find();
        PrepareFind(f, QStringLiteral("#<([A-Z])*([A-Z,1-9,a-z])>"), QString(), true, word::wdFindContinue);
        word::FindArgs a;
        a.Replace = word::wdReplaceAll;
        f.Execute(a);
    });
}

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
