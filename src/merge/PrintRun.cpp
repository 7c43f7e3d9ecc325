/*
 * Runs the selected rows of the item list through one template, using an office instance started
 * for the run. Each row is taken in turn: a document is created or continued, filled by the
 * dispatcher, cleaned up and then closed or kept open. The docMode counter decides which: at 0 a
 * row has its own document, above 0 the rows share one that is finished after the loop. The
 * helpers work on the process-wide run state and branch on IsWord, so that flag must be set before
 * the first of them is called. Rows wait in pendingRows until they count as done, which decides
 * what stays selected if the office is lost.
 */
#include "merge/PrintRun.h"

#include "app/Language.h"
#include "app/SharedState.h"
#include "merge/CaretLines.h"
#include "merge/Layouts.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintOutput.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "merge/TableTemplate.h"
#include "merge/TemplateRules.h"
#include "platform/automation/CreateObject.h"
#include "platform/automation/Locale.h"
#include "platform/automation/Resume.h"
#include "platform/automation/SameCpu.h"
#include "platform/spooler/Spooler.h"
#include "platform/win/Events.h"
#include "platform/win/MessageBox.h"

#include <QVector>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qm::merge {

using automation::resume;

namespace {

// Set only while a run is in progress; PrintSelectedItems puts it back to null at its end.
PrintRunHost* g_host = nullptr;

constexpr int MaxLabelCopies = 9999;

bool isPrint(const RunLocals& r) { return r.mode == app::PrintMode::Print; }

// A failed call counts as hidden, so an office that has died is never taken for a window the user
// is looking at.
bool appVisible()
{
    const PrintRunState& run = printRun();
    return resume([&] { return run.IsWord ? run.WordApp->Visible() : run.ExcelApp->Visible(); }).valueOr(false);
}

void setScreenUpdating(bool on)
{
    PrintRunState& run = printRun();
    resume([&] {
        if (run.IsWord)
            run.WordApp->setScreenUpdating(on);
        else
            run.ExcelApp->setScreenUpdating(on);
    });
}

void setVisible(bool on)
{
    PrintRunState& run = printRun();
    resume([&] {
        if (run.IsWord)
            run.WordApp->setVisible(on);
        else
            run.ExcelApp->setVisible(on);
    });
}

bool hasApp()
{
    const PrintRunState& run = printRun();
    return run.IsWord ? bool(run.WordApp) : bool(run.ExcelApp);
}

// A new instance of the run's application; the error when the office cannot be started.
automation::Outcome<void> startInstance(RunLocals& r)
{
    PrintRunState& run = printRun();
    const auto made = resume([&] {
        if (run.IsWord)
            run.WordApp = word::Application::from(automation::CreateObject(QStringLiteral("Word.Application")));
        else
            run.ExcelApp = excel::Application::from(automation::CreateObject(QStringLiteral("Excel.Application")));
    });
    // The office can consist of several processes, so the whole group joins the run's CPU. A
    // failure here is dropped and does not count as a failed start.
    if (made.ok() && r.sameCpu)
        resume([&] {
            const office::InstancePtr inst = run.IsWord ? run.WordApp->instance() : run.ExcelApp->instance();
            for (const QString& p : office::Instance::groupProcesses(inst ? inst->pid() : 0))
                r.sameCpu->add(pid_t(p.toInt()));
        });
    return made;
}

// Lets the user keep the instance with its documents; our references go.
void leaveInstanceOpen(RunLocals& r)
{
    // Both references are tested instead of IsWord, so an empty one is skipped. The list takes its
    // shared pointer before the run drops its own, so the instance is held throughout.
    PrintRunState& run = printRun();
    if (run.WordApp) {
        // Word would otherwise ask about saving its Normal template when the user closes it.
        resume([&] { run.WordApp->NormalTemplate().Saved = true; });
        resume([&] { run.WordApp->instance()->setUserOwned(true); });
        instancesLeftOpen().append(run.WordApp.shared());
    }
    if (run.ExcelApp) {
        resume([&] { run.ExcelApp->instance()->setUserOwned(true); });
        instancesLeftOpen().append(run.ExcelApp.shared());
    }
    run.WordDoc = word::Document();
    run.ExcelDoc.reset();
    run.WordApp.reset();
    run.ExcelApp.reset();
    // What is on the user's screen has reached the user, so these rows count as done even if a
    // later instance is lost.
    r.doneRows += r.pendingRows;
    r.pendingRows.clear();
}

// What the user reads for a row: the item's subject, else its row key.
QString rowLabel(const RunLocals& r, int row)
{
    // A key is one leading character followed by the list index: "K12" gives index 12. An item
    // that is gone or has no subject falls back to the key.
    const QString key = r.host->rowKey(row);
    const automation::Variant item = app::state().items.item(key.mid(1).toInt());
    const QString subject =
        resume([&] { return item.get(QStringLiteral("Subject")).toString().simplified(); }).valueOr(QString());
    return subject.isEmpty() ? key : subject;
}

// After the office was lost: which items reached the user and which did not.
void reportLostOffice(const RunLocals& r, const QVector<bool>& selectedAtStart)
{
    const bool print = r.mode == app::PrintMode::Print;
    QStringList done, notDone;
    // Starts at 1 because rows are 1-based and entry 0 is unused.
    for (int i = 1; i < selectedAtStart.size(); ++i) {
        if (!selectedAtStart[i])
            continue;
        (r.doneRows.contains(i) ? done : notDone) << rowLabel(r, i);
    }
    const QString none = QStringLiteral("(none)");
    const QString crlf = QStringLiteral("\r\n");
    QString text = r.officeProblem + crlf + crlf + (print ? QStringLiteral("Printed: ") : QStringLiteral("Shown: "))
                   + (done.isEmpty() ? none : done.join(QStringLiteral("; "))) + crlf
                   + (print ? QStringLiteral("Not printed: ") : QStringLiteral("Not shown: "))
                   + (notDone.isEmpty() ? none : notDone.join(QStringLiteral("; ")));
    if (!notDone.isEmpty())
        text += crlf + crlf + (print ? QStringLiteral("The rows not printed stay selected.")
                                     : QStringLiteral("The rows not shown stay selected."));
    win::MsgBox(text, win::vb::OKOnly | win::vb::Exclamation, win::appTitle());
}

// Goes into officeProblem. That text being non-empty is what marks the run as broken when it ends.
const QString OfficeEnded = QStringLiteral("The office suite ended during the run.");

void activateDocument()
{
    PrintRunState& run = printRun();
    // Activates only when another document is in front. A failure is dropped, since the calls that
    // follow meet the same problem themselves.
    resume([&] {
        if (run.IsWord) {
            if (run.WordApp->ActiveDocument() != run.WordDoc)
                run.WordDoc.Activate();
        } else if (run.ExcelDoc) {
            const auto active = run.ExcelApp->ActiveWorkbook();
            if (!active || *active != *run.ExcelDoc)
                run.ExcelDoc->Activate();
        }
    });
}

// The show prompt before every tenth document; false when the user ends the run.
bool askToContinue(RunLocals& r, int made)
{
    PrintRunState& run = printRun();
    win::Beep();
    QString text = app::LangText(QStringLiteral("S65")) + QStringLiteral("\r\n\r\n") + app::LangText(QStringLiteral("S66"));
    text.replace(QLatin1Char('#'), QString::number(made));
    // Read before the window is shown, because the replacement instance has to get the same
    // visibility afterwards.
    const bool wasHidden = !appVisible();
    if (wasHidden) {
        setVisible(true);
        setScreenUpdating(true);
    }
    if (run.IsWord)
        resume([&] { run.WordApp->NormalTemplate().Saved = true; });
    r.host->focusList();
    // "No" leaves officeProblem empty, so the run ends the ordinary way: the documents made so far
    // stay open and the starting selection comes back.
    if (win::MsgBox(text, win::vb::YesNo | win::vb::Information, win::appTitle()) == win::vb::No)
        return false;

    // On "Yes" the full instance goes to the user and the next documents are made in a new one.
    // The old references must go first, as startInstance writes into the same fields.
    leaveInstanceOpen(r);
    win::DoEvents();
    win::Sleep(100);
    win::DoEvents();
    const auto restarted = startInstance(r);
    if (restarted.failed()) {
        // Setting the problem text makes the end of the run list the remaining rows as not shown
        // and keep them selected.
        r.officeProblem = QStringLiteral("The office suite could not be started again:\r\n") + restarted.description();
        return false;
    }
    win::DoEvents();
    if (wasHidden)
        setVisible(false); // the screen stays unfrozen, as at the start of the run
    return true;
}

// The item's fill and clean-up, up to the document's UndoClear after them.
class UndoClearedAfter {
public:
    // Sets the flag for its own lifetime, so a break or an exception during the fill cannot leave
    // it on for later edits.
    explicit UndoClearedAfter(PrintRunState& run) : run_(run) { run_.undoClearedAfter = true; }
    ~UndoClearedAfter() { run_.undoClearedAfter = false; }
    UndoClearedAfter(const UndoClearedAfter&) = delete;
    UndoClearedAfter& operator=(const UndoClearedAfter&) = delete;

private:
    PrintRunState& run_;
};

void fillItem(RunLocals& r, const QString& key)
{
    PrintRunState& run = printRun();
    const app::ItemListState& items = app::state().items;
    // The same threshold as for LayoutContinue: true on the passes that continue a shared
    // document.
    const bool lTestDoc = r.docMode > 2;

    if (items.DateRangeMode) {
        run.SelStartText = automation::formatShortDate(r.host->selStart());
        run.SelEndText = automation::formatShortDate(r.host->selEnd());
    } else {
        // The run state outlives the run, so dates from an earlier range must be cleared here.
        run.SelStartText.clear();
        run.SelEndText.clear();
    }
    runWideValues().folderCaption = r.host->folderCaption();
    FillRunWidePlaceholders(lTestDoc);

    int listIndex = key.mid(1).toInt();
    int itemClass = 0;
    const automation::Variant item = items.item(listIndex);
    itemClass = resume([&] { return int(item.get(QStringLiteral("Class")).toLong()); }).valueOr(0);
    // The template wins over the item: with a Word calendar template every item goes to the grid,
    // whatever its own class. An unreadable class is 0.
    if (run.IsWord && NameKeyword(r.templateName, QStringLiteral("Calendar")))
        itemClass = app::ItemClass::CalendarGrid;
    const QString path = app::state().settings.TemplateDir + r.templateName;
    dispatchItem(itemClass, r.mode, listIndex, r.docMode, path, r.gridStart);
}

// Text that is no number gives 0 and fractions are cut: "2.9" gives 2, "-3" gives 0, "20000" gives
// 9999. The copy loop still makes one pass for 0.
int labelCopies(const RunLocals& r)
{
    bool ok = false;
    const double v = r.host->labelCopies().trimmed().toDouble(&ok);
    // As many as the copies box offers at most; a bigger typed number would overflow.
    return ok ? int(std::clamp(v, 0.0, double(MaxLabelCopies))) : 0;
}

// Prints an empty new document and closes it unsaved. It takes over WordDoc, so the row's own
// document must be closed before the call. If no document can be added, the page is left out and
// the run goes on.
void printSeparatorPage()
{
    PrintRunState& run = printRun();
    if (resume([&] { run.WordDoc = run.WordApp->Documents().Add(); }).failed())
        return;
    PrintDocumentReported();
    resume([&] { run.WordDoc.Close(false); });
    run.WordDoc = word::Document();
}

} // namespace

PrintRunHost* activeRunHost() { return g_host; }
void setActiveRunHost(PrintRunHost* host) { g_host = host; }

QList<automation::ObjectPtr>& instancesLeftOpen()
{
    static QList<automation::ObjectPtr> list;
    return list;
}

void PrintSelectedItems(PrintRunHost& host, int& mode)
{
    app::SharedState& shared = app::state();
    PrintRunState& run = printRun();
    GroupState& group = groupState();
    DocLayout& layout = docLayout();

    group.resetForRun();
    const int rowCount = host.rowCount();
    // One entry more than there are rows, so that the index is the row number.
    QVector<bool> selectedAtStart(rowCount + 1, false);
    bool any = false;
    for (int i = 1; i <= rowCount; ++i) {
        selectedAtStart[i] = host.rowSelected(i);
        any = any || selectedAtStart[i];
    }
    if (!any) {
        win::Beep();
        return;
    }

    const spooler::DefaultPrinterScope printerOnce;
    RunLocals r;
    r.host = &host;
    r.mode = mode;
    r.templateName = host.templateName();

    int sortColumn = defaultSortColumn(shared.items.ListClass);
    if (auto& prepare = printDispatch().weekGrid.PrepareCalendarList) {
        // DateFiltered outlives the find; a list refilled from a selection since is no date range.
        if (!prepare(host, r.templateName, host.dateFiltered() && shared.items.DateRangeMode, sortColumn))
            return;
        // A week grid sorts the list: the selection moved with its rows.
        for (int i = 1; i <= rowCount; ++i)
            selectedAtStart[i] = host.rowSelected(i);
    }
    // Grouping is switched on only when the list is sorted by a column other than this one.
    group.DefaultSortColumn = sortColumn;

    // The early returns lie above this line. From here on, failures leave the loop and fall
    // through to the end, where Busy, the host and the captions are put back.
    shared.run.Busy = true;
    setActiveRunHost(&host);
    host.saveTemplateChoice();

    run.WordDoc = word::Document();
    run.ExcelDoc.reset();
    run.WordApp.reset();
    run.ExcelApp.reset();
    win::DoEvents();

    // Must come before startInstance, which picks the application to create by this flag.
    run.IsWord = !IsExcelTemplate(r.templateName);
    // The run and its office hand each call back and forth: on one CPU no hand-off waits for a
    // sleeping one to wake.
    automation::SameCpuScope sameCpu;
    r.sameCpu = &sameCpu;
    const auto made = startInstance(r);
    bool started = made.ok();
    if (!started)
        win::MsgBox(QStringLiteral("The office suite could not be started; nothing was printed.\r\n")
                        + made.description(),
                    win::vb::OKOnly, win::appTitle());
    win::DoEvents();

    // Without a printer the documents would be lost: they stay open instead.
    if (started && r.mode == app::PrintMode::Print
        && resume([] { return spooler::defaultPrinter(); }).value().isEmpty()) {
        win::MsgBox(QStringLiteral("No printer is set up: the documents stay open instead of being printed."),
                    win::vb::OKOnly, win::appTitle());
        // Only the run's own copy changes, so the caller's mode keeps its value.
        r.mode = app::PrintMode::Show;
    }
    // A hidden instance would run with screen updating off, but the office stand-in's pastes go
    // through the document view, which a frozen screen leaves without content: table rows,
    // report lines and labels would come out empty. So the screen is never frozen.

    int itemCount = 0;
    layout.TableNo = 1;
    r.docMode = 0;

    for (int row = 1; started && row <= rowCount; ++row) {
        r.rowIndex = row;
        win::DoEvents();
        if (shared.run.StopRequested)
            break;
        if (!OfficeAlive()) {
            r.officeProblem = OfficeEnded;
            break;
        }
        // Counts all rows, selected or not: row 2 of 3 shows 67.
        host.setProgress(int(std::lround(double(row) / double(rowCount) * 100.0)));
        host.setProgressVisible(true);
        if (!host.rowSelected(row))
            continue;

        host.ensureRowVisible(row);
        ++itemCount;
        // Moved along before the new value is read, so the two can be compared for a group change.
        // On the first item it takes over the start value.
        group.PrevGroupValue = group.GroupValue;
        const int sortKey = host.sortColumn();
        if (sortKey >= 1 && sortKey != group.DefaultSortColumn) {
            // Only the first eight characters form the group: "Accounting" and "Accountity" both
            // give "Accounti".
            group.GroupValue = host.rowText(row, sortKey).left(8);
            group.GroupActive = true;
        } else {
            group.GroupActive = false;
        }

        if (r.docMode == 0) {
            // Asks before items 11, 21 and so on: at item 11, (11 - 1) % 10 is 0 and the prompt
            // names 10 documents. A shared document never gets here.
            if (r.mode == app::PrintMode::Show && itemCount > 1 && (itemCount - 1) % 10 == 0) {
                if (!askToContinue(r, itemCount - 1))
                    break;
            }
            if (!CreateRunDocument(r)) {
                if (!OfficeAlive())
                    r.officeProblem = OfficeEnded;
                break;
            }
            r.savePath = SavePath(r.templateName, row);
            // The layout record outlives documents and runs, so both modes are cleared before
            // LayoutSetup looks at the template.
            layout.TableMode = false;
            layout.ReportMode = false;
            if (!LayoutSetup(r))
                break;
        }

        if (isPrint(r) && appVisible()) {
            setScreenUpdating(true);
            win::DoEvents();
        }

        const QString key = host.rowKey(row);
        bool lostDocument = false;
        const int copies = NameKeyword(r.templateName, QStringLiteral("Label")) ? labelCopies(r) : 1;
        std::optional<UndoClearedAfter> undoCleared(std::in_place, run);
        // The end test sits at the bottom, so at least one pass is made. With 3 copies the passes
        // are 1, 2 and 3; an Excel run leaves after the first.
        for (r.copyNumber = 1;; ++r.copyNumber) {
            // Each label copy is a pass of its own: the window stays live and Cancel ends the copies.
            if (r.copyNumber > 1) {
                win::DoEvents();
                if (shared.run.StopRequested)
                    break;
            }
            activateDocument();
            if (!run.IsWord)
                if (auto& f = printDispatch().excel.ExcelCopyBlock)
                    f();
            // If LayoutSetup left 1, the first pass makes it 2 and the second 3, the first value
            // that continues the layout. Label copies count as passes too.
            if (r.docMode > 0)
                ++r.docMode;
            if (r.docMode > 2 && run.IsWord)
                LayoutContinue(r);
            if (run.IsWord && !run.hasDocument()) {
                lostDocument = true; // a new label sheet could not be made
                break;
            }
            fillItem(r, key);
            if (!run.IsWord) {
                if (auto& f = printDispatch().excel.ExcelNextBlock)
                    f();
                activateDocument();
                break;
            }
            ItemLeftoverCleanup();
            if (r.copyNumber + 1 > copies)
                break;
        }
        // Ends the flag before UndoClear below, not at the end of the row.
        undoCleared.reset();

        if (lostDocument)
            break;
        if (run.IsWord) {
            activateDocument();
            resume([&] { run.WordDoc.UndoClear(); });
        }

        // A document of its own is complete now. A shared report is cleaned once, after the last
        // row.
        if (r.docMode == 0)
            CleanCaretLines(r.docMode, r.templateName);
        if (layout.TableMode)
            TrimCellEndings();
        // Added before the document is closed, so that a loss of the office during closing still
        // finds the row pending.
        r.pendingRows.append(row);
        if (isPrint(r) && r.docMode == 0) {
            // The document is closed first, then the queued attachments are printed, and the
            // separator page ends the row's output.
            CloseRunDocument(r);
            win::DoEvents();
            PrintAttachments(QString(), true);
            if (run.IsWord && host.separatorPage())
                printSeparatorPage();
        }
        // The selection shrinks as the run advances. After a stop it stays that way, leaving the
        // rows not yet handled selected.
        host.setRowSelected(row, false);
        if (!OfficeAlive()) {
            r.officeProblem = OfficeEnded;
            break;
        }
    }

    // End of the run. Without its office only the references are left to drop.
    const bool stopped = shared.run.StopRequested;
    // Taken before the closing steps. They can still set officeProblem, so the selection code
    // below tests the text again.
    const bool officeLost = !r.officeProblem.isEmpty();
    if (started && !officeLost) {
        if (run.IsWord) {
            if (layout.ReportMode)
                CleanCaretLines(r.docMode, r.templateName);
            else if (NameKeyword(r.templateName, QStringLiteral("Calendar")) || layout.TableMode)
                RestoreTablePadding(layout.TableNo);
        } else if (auto& f = printDispatch().excel.ExcelFinishSheet) {
            f();
        }

        bool leaveOpen = false;
        if (!isPrint(r)) {
            setScreenUpdating(true);
            setVisible(true);
            if (run.IsWord && r.docMode > 0)
                resume([&] { run.WordDoc.Selection().GoTo(word::wdGoToLine, word::wdGoToAbsolute, 1); });
            activateDocument();
            leaveOpen = true;
        } else if (stopped) {
            setScreenUpdating(true);
            setVisible(true);
            activateDocument();
            leaveOpen = true;
        } else {
            // Only a shared document is still open here; documents of single rows were closed in
            // the loop.
            if (r.docMode > 0 && run.hasDocument()) {
                CloseRunDocument(r);
                win::DoEvents();
                PrintAttachments(QString(), true);
            }
            if (!OfficeAlive() && !r.pendingRows.isEmpty())
                r.officeProblem = OfficeEnded;
            if (hasApp()) {
                // A hidden instance is of no use to anyone and quits. One that has become visible
                // may be in use, so it is left to the user.
                if (!appVisible()) {
                    resume([&] {
                        if (run.IsWord) {
                            run.WordApp->NormalTemplate().Saved = true;
                            run.WordApp->Quit();
                        } else {
                            run.ExcelApp->Quit();
                        }
                    });
                    win::DoEvents();
                    run.WordApp.reset();
                    run.ExcelApp.reset();
                    win::DoEvents();
                } else {
                    setScreenUpdating(true);
                    leaveOpen = true;
                }
            }
        }
        if (leaveOpen && hasApp())
            leaveInstanceOpen(r);
    }

    if (!r.officeProblem.isEmpty()) {
        // Only what did not reach the user stays selected, to be printed again.
        for (int i = 1; i <= rowCount; ++i)
            host.setRowSelected(i, selectedAtStart[i] && !r.doneRows.contains(i));
        reportLostOffice(r, selectedAtStart);
    } else if (!stopped) {
        for (int i = 1; i <= rowCount; ++i)
            if (selectedAtStart[i])
                host.setRowSelected(i, true);
    }

    run.WordDoc = word::Document();
    run.ExcelDoc.reset();
    // False after leaveInstanceOpen or a quit, which have already emptied the references.
    // Otherwise what is left of a lost office is dropped here.
    if (hasApp()) {
        if (run.IsWord)
            resume([&] { run.WordApp->NormalTemplate().Saved = true; });
        run.WordApp.reset();
        run.ExcelApp.reset();
        win::DoEvents();
    }

    host.setProgressVisible(false);
    host.setCaptions(app::LangText(QStringLiteral("S21")), app::LangText(QStringLiteral("S23")),
                     app::LangText(QStringLiteral("S24")));
    shared.run.Busy = false;
    // The start of a run does not clear this, so a leftover request would end the next run at its
    // first row.
    shared.run.StopRequested = false;
    setActiveRunHost(nullptr);
}

} // namespace qm::merge
