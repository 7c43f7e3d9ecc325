/*
 * Creates, lays out, extends and closes the office documents in which a print run gathers its
 * items. CreateRunDocument comes first and LayoutSetup next, since the set-up works on the
 * document held in printRun(); LayoutContinue then makes room for a following item, and
 * CloseRunDocument saves, prints and drops the document. For reports and labels the marked block
 * travels over the clipboard: LayoutSetup copies it and LayoutContinue pastes it again, so the
 * clipboard must keep it between items. resume turns a raised office error into a result that is
 * tested or ignored.
 */
#include "merge/Layouts.h"

#include "app/Settings.h"
#include "app/SharedState.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintOutput.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "merge/TableTemplate.h"
#include "merge/TemplateRules.h"
#include "platform/automation/Resume.h"
#include "platform/win/Events.h"
#include "platform/win/MessageBox.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace qm::merge {

using automation::resume;

namespace {

const QString Bookmark = QStringLiteral("QUILLMAR");

QString templatePath(const RunLocals& r)
{
    // Joined without a separator, so TemplateDir has to end with one.
    return app::state().settings.TemplateDir + r.templateName;
}

// The marked block "<% ... %>", selected; false when the document has none.
bool findMarkedBlock()
{
    return resume([] {
               word::Selection sel = printRun().WordDoc.Selection();
               word::Find& f = sel.Find();
               // In a wildcard search "<" and ">" stand for the start and end of a word, so the
               // two characters are given by their codes, 60 and 62.
               PrepareFind(f, QStringLiteral("[^60]%*%[^62]"), QString(), true, word::wdFindContinue);
               f.Execute();
               // The shortest possible match, "<%%>", has 4 characters, while an insertion point
               // left by a failed search has a shorter text.
               return sel.Text().size() >= 3;
           })
        .valueOr(false);
}

// The copy on the clipboard keeps its markers, so this has to run again after every paste of the
// block.
void removeMarkers()
{
    ReplaceText(QStringLiteral("<%"), QString(), false, false, true);
    ReplaceText(QStringLiteral("%>"), QString(), false, false, true);
}

void failSetup(const QString& text)
{
    win::MsgBox(text, win::vb::OKOnly, win::appTitle());
    app::state().run.StopRequested = true;
}

// Marks the current selection, which after a paste is the point behind the pasted block, as the
// place where LayoutContinue puts the next report item.
void placeBookmark()
{
    resume([] {
        word::Document doc = printRun().WordDoc;
        auto&& marks = doc.Bookmarks();
        if (marks.Exists(Bookmark))
            marks.Item(Bookmark).Delete();
        marks.Add(Bookmark, doc.Selection().Range());
        marks.ShowHidden = false;
    });
}

int labelRowSetting(const RunLocals& r)
{
    bool ok = false;
    // Fractions are cut, so "3.7" gives row 3; "0", "12", "abc" and an empty field all give row 1.
    const double v = r.host ? r.host->labelRow().trimmed().toDouble(&ok) : 0;
    // Compared before the cut to a whole number, which a big typed number would overflow.
    return !ok || v < 1 || v >= 10 ? 1 : int(v);
}

// Selecting a cell the table does not have raises an error, which comes back as false. LayoutSetup
// takes that as a wrong start row, LayoutContinue as a full sheet.
bool selectLabelCell(int row, int column)
{
    return resume([&] { printRun().WordDoc.Tables()(1).Cell(row, column).Select(); }).ok();
}

void pasteBlock()
{
    resume([] { printRun().WordDoc.Selection().PasteAndFormat(word::wdPasteDefault); });
    removeMarkers();
}

} // namespace

QString SavePath(const QString& templateName, int rowIndex)
{
    // For example, template "a/b..x.dotx" and row 3 give a name ending in "_a_b__x_3": the
    // extension goes first, then the separator and the double dot are replaced.
    QString base = templateName;
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        base = base.left(dot);
    base.replace(QLatin1Char('?'), QLatin1Char('_'));
    base.replace(QLatin1Char('*'), QLatin1Char('_'));
    // The saved name stays inside the folder whatever the template is called.
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    base.replace(QLatin1Char('\\'), QLatin1Char('_'));
    base.replace(QLatin1String(".."), QLatin1String("__"));
    return app::GetSpecialFolder(app::Csidl::Personal) + QStringLiteral("AttachmentsQuillmar/")
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")) + QLatin1Char('_') + base
           + QLatin1Char('_') + QString::number(rowIndex);
}

bool CreateRunDocument(RunLocals& r)
{
    PrintRunState& run = printRun();
    const QString path = templatePath(r);
    automation::Outcome<void> made;
    if (run.IsWord) {
        made = resume([&] {
            // Raised inside resume so that a missing application ends in the same message and
            // false result as a template that does not open.
            if (!run.WordApp)
                throw automation::AutomationError(91, QStringLiteral("Object variable not set"));
            run.WordDoc = run.WordApp->Documents().Add(path);
        });
    } else {
        made = resume([&] {
            if (!run.ExcelApp)
                throw automation::AutomationError(91, QStringLiteral("Object variable not set"));
            run.ExcelDoc = run.ExcelApp->Workbooks().Add(path);
        });
    }
    if (made.failed()) {
        win::MsgBox(QStringLiteral("The template cannot be opened:\r\n") + path + QStringLiteral("\r\n")
                        + made.description(),
                    win::vb::OKOnly, win::appTitle());
        return false;
    }
    return true;
}

bool CloseRunDocument(RunLocals& r)
{
    PrintRunState& run = printRun();
    if (r.host && r.host->saveDocs()) {
        // The result is not looked at: a document that could not be saved is still printed and
        // closed.
        resume([&] {
            QDir().mkpath(QFileInfo(r.savePath).absolutePath());
            if (run.IsWord)
                run.WordDoc.SaveAs(r.savePath);
            else if (run.ExcelDoc)
                run.ExcelDoc->SaveAs(r.savePath + QStringLiteral(".xlsx"));
        });
    }
    const bool printed = PrintDocumentReported();
    resume([&] {
        if (run.IsWord)
            run.WordDoc.Close(false);
        else if (run.ExcelDoc)
            run.ExcelDoc->Close(false);
    });
    // The handles are dropped even when closing failed, so later code cannot go on writing into
    // this document.
    run.WordDoc = word::Document();
    run.ExcelDoc.reset();
    // Without a successful print the rows stay in pendingRows and are not counted as done.
    if (printed) {
        r.doneRows += r.pendingRows;
        r.pendingRows.clear();
    }
    return printed;
}

bool LayoutSetup(RunLocals& r)
{
    PrintRunState& run = printRun();
    DocLayout& layout = docLayout();
    if (!run.IsWord) {
        r.docMode = 1;
        if (auto& f = printDispatch().excel.ExcelPrepareSheet)
            f();
        // A sheet the preparation refused (it has said why) stops the run before any item.
        return !app::state().run.StopRequested;
    }

    switch (TemplateLayout(r.templateName)) {
    case Layout::Table:
        layout.TableMode = true;
        r.docMode = 1;
        SaveTableTemplate(2);
        run.TemplateText = resume([&] { return run.WordDoc.Selection().Text(); }).value();
        return true;
    case Layout::Report:
    case Layout::Label: {
        r.docMode = 1;
        if (!findMarkedBlock()) {
            failSetup(QStringLiteral("Report Lines not found: <% ... %>"));
            return false;
        }
        word::Selection sel = run.WordDoc.Selection();
        // Read before removeMarkers runs, so the kept text still includes "<%" and "%>".
        run.TemplateText = resume([&] { return sel.Text(); }).value();
        if (NameKeyword(r.templateName, QStringLiteral("Report"))) {
            layout.ReportMode = true;
            layout.ItemStart = 0;
            resume([&] {
                if (sel.MoveRight(word::wdCharacter, 1, word::wdExtend) == 0) {
                    // The block ends the document, so no paragraph mark follows it to be taken
                    // along; without one every copy would run on in the same line.
                    const long start = sel.Start();
                    // The block's bounds are set again after the paragraph is added, so that the
                    // one-character extension takes in exactly the new mark.
                    const long end = sel.End();
                    run.WordDoc.Content().InsertParagraphAfter();
                    sel.setStart(start);
                    sel.setEnd(end);
                    sel.MoveRight(word::wdCharacter, 1, word::wdExtend);
                }
                // Pasting over the selection puts the same content back and leaves the selection
                // behind it, where placeBookmark needs it.
                sel.Copy();
                sel.PasteAndFormat(word::wdPasteDefault);
            });
            placeBookmark();
        } else {
            resume([&] { sel.Copy(); });
            r.labelRow = labelRowSetting(r);
            r.labelColumn = 1;
            // If the count cannot be read it is 0, and LayoutContinue then goes down one row per
            // label and stays in column 1.
            r.labelColumnCount = int(resume([&] { return run.WordDoc.Tables()(1).Columns().Count(); }).valueOr(0));
            if (r.labelRow > 1) {
                // With a start row of 3, the block leaves its own cell and is pasted into row 3,
                // column 1. For row 1 it is simply pasted over itself.
                resume([&] { sel.Cut(); });
                if (!selectLabelCell(r.labelRow, 1)) {
                    failSetup(QStringLiteral("Label Row does not exist!"));
                    return false;
                }
            }
            resume([&] { sel.PasteAndFormat(word::wdPasteDefault); });
        }
        removeMarkers();
        return true;
    }
    case Layout::WeekGrid:
        r.docMode = 1;
        // With no grid builder registered the set-up still succeeds and gridStart stays as it was.
        if (auto& f = printDispatch().weekGrid.BuildWeekGrid) {
            r.gridStart = f(r.templateName);
            // A template that cannot hold a week has said so; the run stops.
            if (!r.gridStart.isValid()) {
                app::state().run.StopRequested = true;
                return false;
            }
        }
        return true;
    default:
        if (!r.memoTextRead) {
            const auto text = resume([&] { return run.WordDoc.Content().Text(); });
            r.memoText = text.value();
            // A failed read leaves this false, so the next document of the run tries again.
            r.memoTextRead = text.ok();
        }
        run.TemplateText = r.memoText;
        return true;
    }
}

void LayoutContinue(RunLocals& r)
{
    PrintRunState& run = printRun();
    DocLayout& layout = docLayout();
    if (layout.ReportMode) {
        resume([&] {
            word::Selection sel = run.WordDoc.Selection();
            sel.GoTo(word::wdGoToBookmark, word::wdGoToAbsolute, 1, Bookmark);
            // Taken before the paste, so it is the position where the new item begins.
            layout.ItemStart = sel.Start();
            sel.PasteAndFormat(word::wdPasteDefault);
        });
        // Has to follow the paste directly, while the selection still stands behind the new block.
        placeBookmark();
        removeMarkers();
        return;
    }
    if (NameKeyword(r.templateName, QStringLiteral("Label"))) {
        const auto step = [&] {
            // With 3 columns of which the second is a spacer, column 1 moves to 2 and, by the
            // width test below, on to 3; the next step gives 4, which wraps to column 1 of the
            // next row.
            if (++r.labelColumn > r.labelColumnCount) {
                ++r.labelRow;
                r.labelColumn = 1;
            }
        };
        step();
        // A spacer column between labels.
        const auto width = resume([&] { return run.WordDoc.Tables()(1).Cell(r.labelRow, r.labelColumn).Width(); });
        // Widths are in points. Past the last row the width cannot be read, so no second step is
        // made and the selection below fails.
        if (width.ok() && width.value() < 20)
            step();
        if (!selectLabelCell(r.labelRow, r.labelColumn)) {
            // The sheet is full.
            if (r.mode == app::PrintMode::Print) {
                CloseRunDocument(r);
                win::DoEvents();
                // Prints the attachments queued so far; the path argument is not used when
                // printing now.
                PrintAttachments(QString(), true);
            } else {
                // Only the handle is let go: outside print mode the full sheet stays open in Word.
                run.WordDoc = word::Document();
            }
            if (!CreateRunDocument(r))
                return;
            r.savePath = SavePath(r.templateName, r.rowIndex);
            // The new sheet brings its own marked block, which is copied afresh for this label and
            // the following ones.
            findMarkedBlock();
            resume([&] { run.WordDoc.Selection().Copy(); });
            // The start row the user chose applies to the first sheet only.
            r.labelRow = 1;
            r.labelColumn = 1;
            selectLabelCell(1, 1);
        }
        pasteBlock();
        return;
    }
    // The item's end clears the undo (PrintSelectedItems).
    if (!NameKeyword(r.templateName, QStringLiteral("Calendar")))
        AppendTableTemplate(false, true);
}

} // namespace qm::merge
