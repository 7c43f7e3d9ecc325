/*
 * Puts one value in place of one placeholder by one of three routes: a spreadsheet run hands the
 * call to the sheet engine, a table or report run that tests the token searches from the current
 * item's start, and the rest search the document story by story. A table replacement is first
 * offered to the row queue; when the queue declines it, the queue is flushed before the edit, so
 * replacements reach the document in call order. An office error can lead to one literal retry.
 */
#include "merge/ReplaceText.h"

#include "merge/PrintDispatch.h"
#include "merge/PrintRunState.h"
#include "merge/RowReplacements.h"
#include "merge/TemplateRules.h"
#include "platform/automation/Resume.h"

namespace qm::merge {

using automation::resume;

// Word's Find object keeps its settings from one search to the next, so each one is set here
// rather than left to its default.
void PrepareFind(word::Find& f, const QString& text, const QString& value, bool wildcards, long wrap)
{
    f.ClearFormatting();
    f.Replacement.ClearFormatting();
    f.Text = text;
    f.Replacement.Text = value;
    f.Forward = true;
    f.Wrap = wrap;
    f.Format = false;
    f.MatchCase = false;
    f.MatchWholeWord = false;
    f.MatchSoundsLike = false;
    f.MatchAllWordForms = false;
    f.MatchWildcards = wildcards;
}

namespace {

// The range test relies on Word numbering its header and footer stories consecutively, 6 to 11.
// Footnotes, endnotes and comments fall outside it and keep their placeholders.
bool searchedStory(long type)
{
    return type == word::wdMainTextStory || type == word::wdTextFrameStory
           || (type >= word::wdEvenPagesHeaderStory && type <= word::wdFirstPageFooterStory);
}

// "#<Subject>" becomes "#Subject", the form looked up in the template text and used for the
// literal retry.
QString withoutBrackets(QString token)
{
    token.remove(QLatin1Char('<'));
    token.remove(QLatin1Char('>'));
    return token;
}

} // namespace

void ReplaceText(const QString& cAlt, QString cNeu, bool bWildcards, bool lTest, bool bRetry)
{
    PrintRunState& run = printRun();
    if (!run.IsWord) {
        if (auto& excel = printDispatch().excel.ExcelReplaceText)
            excel(cAlt, cNeu, bWildcards, lTest, bRetry);
        return;
    }

    if (cAlt.contains(QLatin1Char('<'))) {
        // In a wildcard replacement a backslash would start a group reference.
        cNeu.replace(QLatin1String("\\"), QLatin1String("^92"));
        if (lTest && !run.TemplateText.contains(withoutBrackets(cAlt), Qt::CaseSensitive))
            return;
    } else if (lTest && !run.TemplateText.contains(cAlt, Qt::CaseSensitive)) {
        return;
    }

    const DocLayout& layout = docLayout();
    word::Document doc = run.WordDoc;
    // Once the queue accepts the replacement, its errors no longer come back here, so the retry
    // token has to travel with it.
    if (lTest && layout.TableMode &&
        QueueRowReplacement(doc, layout.TableNo, layout.ItemStart, cAlt, cNeu, bWildcards,
                            bRetry ? std::optional<QString>(withoutBrackets(cAlt)) : std::nullopt))
        return;
    FlushRowReplacements();
    bool failed = false;
    if (lTest && (layout.TableMode || layout.ReportMode)) {
        failed = resume([&] {
                     if (doc.isNothing())
                         throw automation::AutomationError(91, QStringLiteral("Object variable not set"));
                     word::Selection sel = doc.Selection();
                     if (layout.TableMode) {
                         PrepareFind(sel.Find(), cAlt, cNeu, bWildcards, word::wdFindStop);
                         doc.ReplaceAllFromRow(layout.TableNo, layout.ItemStart);
                         return;
                     }
                     // Collapsing the selection to its start makes the search run from ItemStart
                     // to the end of the text instead of inside whatever was selected.
                     sel.setStart(layout.ItemStart);
                     sel.setEnd(sel.Start());
                     word::Find& f = sel.Find();
                     PrepareFind(f, cAlt, cNeu, bWildcards, word::wdFindStop);
                     word::FindArgs a;
                     a.Replace = word::wdReplaceAll;
                     f.Execute(a);
                 }).failed();
    } else {
        WholeTextEdited();
        QList<word::Range> stories;
        bool later = false;
        failed = resume([&] {
                     if (doc.isNothing())
                         throw automation::AutomationError(91, QStringLiteral("Object variable not set"));
                     // An item's replace-alls go to the office together, in this order.
                     later = doc.ReplaceInStoriesLater(cAlt, cNeu, bWildcards, bRetry ? withoutBrackets(cAlt) : QString());
                     if (!later)
                         stories = doc.StoryRanges().all();
                 }).failed();
        // The bracketless token went along with the call, so the retry at the end is not reached.
        if (later)
            return;
        for (word::Range& story : stories) {
            const auto type = resume([&] { return story.StoryType(); });
            if (type.failed()) {
                failed = true;
                continue;
            }
            if (!searchedStory(type.value()))
                continue;
            // One failing story does not stop the others, but it is enough to start the retry,
            // which goes through all the stories again.
            failed |= resume([&] {
                          word::Find& f = story.Find();
                          PrepareFind(f, cAlt, cNeu, bWildcards, word::wdFindContinue);
                          word::FindArgs a;
                          a.Replace = word::wdReplaceAll;
                          f.Execute(a);
                      }).failed();
        }
    }

    // The last argument is false, so this recurses once at most. A value such as "A\B" already
    // reads "A^92B" here, and the bracketless token skips the branch that rewrites backslashes.
    if (failed && bRetry)
        ReplaceText(withoutBrackets(cAlt), cNeu, false, lTest, false);
}

} // namespace qm::merge
