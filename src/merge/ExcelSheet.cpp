#include "merge/ExcelSheet.h"

#include "app/SharedState.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRunHost.h"
#include "merge/PrintRunState.h"
#include "platform/automation/Resume.h"
#include "platform/win/Events.h"
#include "platform/win/MessageBox.h"

#include <cmath>

namespace qm::merge {

using automation::resume;

namespace {

constexpr long MaxColumns = 255;

excel::Worksheet sheet() { return ExcelActiveSheet(); }

QString rowRange(long first, long last) { return QString::number(first) + QLatin1Char(':') + QString::number(last); }

QString itemArea() { return ExcelItemArea(); }

// The walks end at the row below the last used row, also on a sheet whose used range begins
// further down than row 1.
void measureUsedRange(const excel::Worksheet& ws)
{
    ExcelBlockState& xl = excelBlock();
    const excel::Range used = ws.UsedRange();
    xl.XlUsedRows = used.Row() + used.Rows().Count();
    xl.XlUsedCols = std::min(used.Column() + used.Columns().Count() - 1, MaxColumns);
}

QString cellText(const excel::Worksheet& ws, long row, long column)
{
    return ws.Cells(row, column).Value().toString();
}

// Find, then Replace; a refused Replace is tried again without the format arguments.
// Returns the first cell found, or nothing when the text is not there.
std::optional<excel::Range> findAndReplace(excel::Range where, const QString& what, const QString& value, long lookAt,
                                           bool* refused, bool matchCase = true)
{
    *refused = false;
    excel::FindArgs f;
    f.What = what;
    f.LookIn = excel::xlValues;
    f.LookAt = lookAt;
    const auto found = resume([&] { return where.Find(f); });
    if (found.failed() || !found.value())
        return std::nullopt;
    excel::ReplaceArgs a;
    a.What = what;
    a.Replacement = value;
    a.LookAt = lookAt;
    a.SearchOrder = excel::xlByRows;
    a.MatchCase = matchCase;
    a.SearchFormat = false;
    a.ReplaceFormat = false;
    if (resume([&] { where.Replace(a); }).failed()) {
        a.SearchFormat.reset();
        a.ReplaceFormat.reset();
        *refused = resume([&] { where.Replace(a); }).failed();
    }
    return found.value();
}

// Everything from the first "#" of a cell on is an unfilled placeholder, unless a blank follows
// the "#" (then it is ordinary text, and the row's other cells are left alone).
void cutLeftovers(const excel::Worksheet& ws, long row)
{
    const auto line = resume([&] { return ws.Rows(rowRange(row, row)); });
    if (line.failed())
        return;
    excel::FindArgs f;
    f.What = QStringLiteral("#");
    f.LookIn = excel::xlValues;
    f.LookAt = excel::xlPart;
    auto found = resume([&] { return line.value().Find(f); }).value();
    while (found) {
        const QString v = resume([&] { return found->Value().toString(); }).value();
        const int p = v.indexOf(QLatin1Char('#'));
        if (p < 0 || v.mid(p + 1, 1) == QLatin1String(" "))
            return;
        if (resume([&] { found->setValue(v.left(p)); }).failed())
            return;
        // A cell the sheet would not change would be found again and again.
        if (resume([&] { return found->Value().toString(); }).value() == v)
            return;
        found = resume([&] { return line.value().Find(f); }).value();
    }
}

// A "^" row loses its mark, and goes when nothing else stands in it. True when it went.
bool dropCaretRow(const excel::Worksheet& ws, long row)
{
    ExcelBlockState& xl = excelBlock();
    if (resume([&] { return cellText(ws, row, 1); }).value() != QLatin1String("^"))
        return false;
    resume([&] { ws.Cells(row, 1).setValue(QString()); });
    for (long c = 2; c <= xl.XlUsedCols; ++c)
        if (!resume([&] { return cellText(ws, row, c); }).value().isEmpty())
            return false;
    return resume([&] {
               excel::Range r = ws.Rows(row);
               r.Select();
               r.Delete();
           }).ok();
}

// A template the run cannot fill: the user is told why, and the run stops before any item, with
// the workbook left as it is.
void refuseSheet(const QString& why)
{
    win::MsgBox(why, win::vb::OKOnly, win::appTitle());
    excelBlock().XlBlockFirst = 0;
    app::state().run.StopRequested = true;
}

} // namespace

excel::Worksheet ExcelActiveSheet()
{
    const PrintRunState& run = printRun();
    if (!run.ExcelDoc)
        throw automation::AutomationError(91, QStringLiteral("Object variable not set"));
    return run.ExcelDoc->ActiveSheet();
}

QString ExcelItemArea()
{
    const ExcelBlockState& xl = excelBlock();
    return rowRange(xl.XlOutRow, xl.XlOutRow + xl.XlBlockLast - xl.XlBlockFirst);
}

std::optional<excel::Range> ExcelFindInItem(const QString& what, long lookAt)
{
    if (excelBlock().XlBlockFirst == 0)
        return std::nullopt;
    excel::FindArgs f;
    f.What = what;
    f.LookIn = excel::xlValues;
    f.LookAt = lookAt;
    return resume([&] { return sheet().Rows(itemArea()).Find(f); }).valueOr(std::nullopt);
}

void ExcelPrepareSheet()
{
    PrintRunState& run = printRun();
    ExcelBlockState& xl = excelBlock();
    xl.XlBlockFirst = 0;
    xl.XlBlockLast = 0;
    xl.XlOutRow = 0;
    xl.XlHiddenCols.clear();
    run.TemplateText.clear();

    // The first failing call ends the preparation; the run carries on with what it has.
    resume([&] {
        const excel::Worksheet ws = sheet();
        if (ws.ProtectContents()) {
            // The sheet would refuse every copy and replacement.
            refuseSheet(QStringLiteral("The sheet of the spreadsheet template is protected: its rows cannot be copied "
                                       "or filled. Remove the protection in the template. No item is filled in."));
            return;
        }
        measureUsedRange(ws);
        for (long r = 1; r <= xl.XlUsedRows; ++r) {
            const QString a = cellText(ws, r, 1);
            const QChar first = a.isEmpty() ? QChar() : a.at(0);
            if ((first == QLatin1Char('#') || first == QLatin1Char('^')) && xl.XlBlockFirst == 0) {
                xl.XlBlockFirst = xl.XlBlockLast = r;
            } else if (a.isEmpty() && xl.XlBlockFirst > 0) {
                xl.XlOutRow = r;
                xl.XlBlockLast = r - 1;
                break;
            }
        }
        if (xl.XlBlockFirst == 0) {
            refuseSheet(QStringLiteral("The spreadsheet template has no block of rows: no row has \"#\" or \"^\" "
                                       "at the start of column A. No item is filled in."));
            return;
        }
        // The office inserts no copy into merged cells, so a merge across the block's edge would
        // leave every copy empty.
        for (long c = 1; c <= xl.XlUsedCols; ++c) {
            for (const long r : {xl.XlBlockFirst, xl.XlBlockLast}) {
                const excel::Range merged = ws.Cells(r, c).MergeArea();
                if (merged.Row() < xl.XlBlockFirst || merged.Row() + merged.Rows().Count() - 1 > xl.XlBlockLast) {
                    refuseSheet(QStringLiteral("The block of rows of the spreadsheet template has a merged cell (%1) that "
                                               "reaches beyond the block, so its rows cannot be copied. No item is filled in.")
                                    .arg(merged.Address().remove(QLatin1Char('$'))));
                    return;
                }
            }
        }
        xl.XlHiddenCols = QVector<bool>(int(xl.XlUsedCols) + 1, false);
        for (long r = xl.XlBlockFirst; r <= xl.XlBlockLast; ++r) {
            // A lone "#" only marks the row.
            if (cellText(ws, r, 1) == QLatin1String("#"))
                ws.Cells(r, 1).setValue(QString());
            for (long c = 1; c <= xl.XlUsedCols; ++c) {
                run.TemplateText += cellText(ws, r, c) + QChar(13);
                // Find and replace pass hidden cells by.
                if (r == xl.XlBlockFirst && ws.Columns(c).Hidden()) {
                    xl.XlHiddenCols[int(c)] = true;
                    ws.Columns(c).setHidden(false);
                }
            }
        }
    });
}

void ExcelCopyBlock()
{
    const ExcelBlockState& xl = excelBlock();
    if (xl.XlBlockFirst == 0)
        return;
    const auto copied = resume([&] {
        const excel::Worksheet ws = sheet();
        excel::Range block = ws.Rows(rowRange(xl.XlBlockFirst, xl.XlBlockLast));
        block.Select();
        block.Copy();
        excel::Range out = ws.Rows(xl.XlOutRow);
        out.Select();
        out.Insert(excel::xlShiftDown);
        printRun().ExcelApp->setCutCopyMode(false);
    });
    // Without its copy the item would be written into whatever stands below the block, and the
    // finish would take the block away: the user is told instead, and the sheet stays as it is.
    if (copied.failed() && OfficeAlive())
        refuseSheet(QStringLiteral("The block of rows of the spreadsheet template cannot be copied (") +
                    copied.description() +
                    QStringLiteral("). A merged cell that reaches beyond the block keeps its rows from being "
                                   "inserted. No further item is filled in."));
}

void ExcelNextBlock()
{
    ExcelBlockState& xl = excelBlock();
    xl.XlOutRow += xl.XlBlockLast - xl.XlBlockFirst + 1;
}

void ExcelReplaceText(const QString& cAlt, const QString& cNeu, bool, bool lTest, bool)
{
    const PrintRunState& run = printRun();
    QString what = cAlt;
    what.remove(QLatin1Char('<'));
    what.remove(QLatin1Char('>'));
    if (what.isEmpty())
        return;
    long lookAt = cAlt.contains(QLatin1Char('<')) ? excel::xlWhole : excel::xlPart;
    if (lTest && !run.TemplateText.contains(what, Qt::CaseSensitive))
        return;

    bool refused = false;
    static const QString runWide = QStringLiteral("#<User>#<Caption>#<Folder>#<SelStart>#<SelEnd>#TextFromTo@Su@Mo");
    if (runWide.contains(cAlt, Qt::CaseSensitive)) {
        // Headings carry these inside longer texts ("Printed by #User").
        lookAt = QStringLiteral("@Su@Mo").contains(cAlt, Qt::CaseSensitive) ? excel::xlWhole : excel::xlPart;
        const auto cells = resume([] { return sheet().Cells(); });
        if (cells.ok())
            findAndReplace(cells.value(), what, cNeu, lookAt, &refused);
        return;
    }

    if (excelBlock().XlBlockFirst == 0)
        return;
    const auto area = resume([] { return sheet().Rows(itemArea()); });
    if (area.failed())
        return;
    auto found = findAndReplace(area.value(), what, cNeu, lookAt, &refused);
    // The sheet would not take the value: the first cell with the placeholder holds it alone.
    if (found && refused)
        resume([&] { found->setValue(cNeu); });
}

void ExcelBreakMarkers()
{
    PrintRunState& run = printRun();
    ExcelBlockState& xl = excelBlock();
    if (xl.XlBlockFirst == 0)
        return;
    bool refused = false;
    const auto area = resume([] { return sheet().Rows(itemArea()); });
    if (area.ok() && findAndReplace(area.value(), QStringLiteral("#CRLF"), QString(), excel::xlPart, &refused)) {
        // An empty row, not another copy of the block.
        resume([&] { run.ExcelApp->setCutCopyMode(false); });
        const bool inserted = resume([&] {
                                  excel::Range out = sheet().Rows(xl.XlOutRow);
                                  out.Select();
                                  out.Insert(excel::xlShiftDown);
                              }).ok();
        if (inserted)
            ++xl.XlOutRow;
    }
    const auto moved = resume([] { return sheet().Rows(itemArea()); });
    if (moved.failed())
        return;
    const auto found = findAndReplace(moved.value(), QStringLiteral("#PAGEBREAK"), QString(), excel::xlPart, &refused, false);
    if (!found)
        return;
    resume([&] {
        excel::Range cell = *found;
        cell.Activate();
        cell.Select();
        sheet().HPageBreaks().Add(run.ExcelApp->ActiveCell());
    });
}

void ExcelFinishSheet()
{
    app::SharedState& shared = app::state();
    ExcelBlockState& xl = excelBlock();
    PrintRunHost* host = activeRunHost();

    const auto wsOutcome = resume([] { return sheet(); });
    if (wsOutcome.ok()) {
        const excel::Worksheet ws = wsOutcome.value();
        resume([&] {
            if (xl.XlBlockFirst == 0)
                return;
            excel::Range block = ws.Rows(rowRange(xl.XlBlockFirst, xl.XlBlockLast));
            block.Select();
            block.Delete();
        });
        for (int c = 1; c < xl.XlHiddenCols.size(); ++c)
            if (xl.XlHiddenCols[c])
                resume([&] { ws.Columns(c).setHidden(true); });
        resume([&] { measureUsedRange(ws); });

        long r = std::max(xl.XlBlockFirst, 1L);
        while (r <= xl.XlUsedRows) {
            if (host)
                host->setProgress(int(std::lround(double(r) / double(xl.XlUsedRows) * 100.0)));
            if (r % 20 == 0)
                win::DoEvents();
            if (shared.run.StopRequested)
                break;
            cutLeftovers(ws, r);
            if (dropCaretRow(ws, r)) {
                --xl.XlUsedRows;
                continue; // the next row has moved up into this one
            }
            ++r;
        }
        resume([&] {
            excel::Range end = ws.Cells(std::max(r - 1, 1L), 1);
            end.Activate();
            end.Select();
        });
    }

    if (xl.XlWordApp) {
        resume([&] {
            xl.XlWordApp->NormalTemplate().Saved = true;
            xl.XlWordApp->Quit();
        });
        xl.XlWordApp.reset();
    }
}

void RegisterExcelEngine()
{
    ExcelEngine& e = printDispatch().excel;
    e.ExcelReplaceText = ExcelReplaceText;
    e.ExcelPrepareSheet = ExcelPrepareSheet;
    e.ExcelCopyBlock = ExcelCopyBlock;
    e.ExcelNextBlock = ExcelNextBlock;
    e.ExcelFinishSheet = ExcelFinishSheet;
}

} // namespace qm::merge
