#include "merge/CaretLines.h"

#include "app/SharedState.h"
#include "merge/PrintRunHost.h"
#include "merge/PrintRunState.h"
#include "platform/automation/Resume.h"
#include "platform/win/Events.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <cmath>

namespace qm::merge {

using automation::resume;

namespace {

const QString CR = QStringLiteral("\r");

// "^" ... TAB, up to three blanks, CR.
bool emptyValueLine(const QString& text)
{
    // Only blanks may stand between the last tab and the paragraph mark: "^Phone:\t \r" matches,
    // "^Phone:\t12\r" does not.
    static const QRegularExpression re(QStringLiteral("\\t {0,3}\\r$"));
    return text.startsWith(QLatin1Char('^')) && re.match(text).hasMatch();
}

bool visibleAfterCaret(const QString& text)
{
    // Starts behind the caret; blanks, tabs, paragraph marks and cell marks all have codes below
    // 33 and do not count.
    for (int i = 1; i < text.size(); ++i)
        if (text[i].unicode() >= 33)
            return true;
    return false;
}

} // namespace

void CleanCaretLines(int docMode, const QString& templateName)
{
    PrintRunState& run = printRun();
    if (!run.IsWord)
        return;
    if (docMode != 0 && !templateName.contains(QLatin1String("Report"), Qt::CaseInsensitive))
        return;

    word::Document doc = run.WordDoc;
    PrintRunHost* host = activeRunHost();
    const auto paragraphs = [&] { return resume([&] { return doc.Paragraphs().Count(); }).valueOr(0); };
    const auto selectLine = [&](long n) {
        word::Selection sel = doc.Selection();
        sel.GoTo(word::wdGoToLine, word::wdGoToAbsolute, n);
        sel.MoveDown(word::wdLine, 1, word::wdExtend);
    };
    const auto removeCaret = [&](long n) {
        resume([&] {
            word::Selection sel = doc.Selection();
            sel.GoTo(word::wdGoToLine, word::wdGoToAbsolute, n);
            sel.MoveRight(word::wdCharacter, 1, word::wdExtend);
            sel.Delete(word::wdCharacter, 1);
        });
    };
    const auto contentEnd = [&] { return resume([&] { return doc.Content().End(); }).valueOr(0); };
    // True when the document got shorter: a delete that fails, or leaves the text as it was,
    // must not have the walk read the same line again for ever.
    const auto deleteLine = [&](long n) {
        const long before = contentEnd();
        const bool done = resume([&] {
                              selectLine(n);
                              doc.Selection().Delete(word::wdCharacter, 1);
                          }).ok();
        return done && contentEnd() < before;
    };

    // A document without any caret has nothing to clean: spare the line walk, the costly part.
    const bool anyCaret = resume([&] {
                              word::Range content = doc.Content();
                              word::Find& f = content.Find();
                              f.ClearFormatting();
                              // The caret is Word's escape sign in search text, so two of them
                              // find one literal "^". If the search fails, the walk runs anyway.
                              f.Text = QStringLiteral("^^");
                              f.Forward = true;
                              f.Wrap = word::wdFindStop;
                              f.MatchWildcards = false;
                              f.MatchCase = false;
                              return f.Execute();
                          }).valueOr(true);
    if (!anyCaret) {
        if (host)
            host->setProgress(100);
        resume([&] { doc.Selection().GoTo(word::wdGoToLine, word::wdGoToAbsolute, 1); });
        return;
    }

    long line = 1;
    // A wrapped paragraph takes several lines, so the walk goes 20 lines beyond the paragraph
    // count.
    long slack = 20;
    // Counts as an empty line above the first one, so a bare "^" at the very top is deleted.
    QString previous = CR;
    QElapsedTimer sincePoll;
    sincePoll.start();
    for (long pars = paragraphs(); line <= pars + slack; pars = paragraphs()) {
        if (host)
            host->setProgress(int(std::lround(double(line) / double(pars + slack) * 100.0)));
        // Every 20 lines, and whenever a tenth of a second has passed: slow lines or lines read
        // again after deletes must not freeze the window.
        if (line % 20 == 0 || sincePoll.elapsed() >= 100) {
            win::DoEvents();
            sincePoll.restart();
        }
        // Tested after the events have run, since they can set the flag; carets further down then
        // stay.
        if (app::state().run.StopRequested)
            break;

        const QString read = resume([&] {
                                 selectLine(line);
                                 return doc.Selection().Text();
                             }).value();
        // The document's last line is read without the paragraph mark it ends with.
        const bool lastLine = !read.isEmpty() && !read.endsWith(QLatin1Char('\r')) && !read.endsWith(QChar(7))
                              && resume([&] { return doc.Selection().End() >= doc.Content().End() - 1; }).valueOr(false);
        // With the mark added, a final "^Phone:\t" passes the same tests as a line higher up.
        const QString text = lastLine ? read + CR : read;

        // Must come before the general caret case below, which would match these lines too and
        // merely strip the caret.
        if (emptyValueLine(text)) {
            // Outside docMode 0 a label without a value stays: "^Phone:\t\r" loses its caret,
            // while "^\t\r" is deleted.
            if (docMode != 0 && visibleAfterCaret(text)) {
                removeCaret(line);
                previous = text.mid(1);
            } else if (deleteLine(line)) {
                --line;
                ++slack;
            } else {
                previous = text;
            }
        } else if (text == QStringLiteral("^\r")) {
            // Below an empty line this one would only add a second gap. After the delete, previous
            // still describes the line above.
            if (previous == CR || previous == QStringLiteral("^\r")) {
                if (deleteLine(line)) {
                    --line;
                    ++slack;
                }
            } else {
                // The first bare "^" below text becomes an empty line, and recording it as such
                // makes further ones go.
                removeCaret(line);
                previous = CR;
            }
        } else if (text.startsWith(QLatin1Char('^'))) {
            removeCaret(line);
            previous = text.mid(1);
        } else {
            previous = text;
        }
        ++line;
    }
    resume([&] { doc.Selection().GoTo(word::wdGoToLine, word::wdGoToAbsolute, 1); });
}

} // namespace qm::merge
