/*
 * Copies, inserts and deletes cells of a range, with the copy mode of a spreadsheet kept in the
 * application's state. Copy records the book and address there and also fetches the cells as a
 * transferable for pasting elsewhere. Insert looks at that record: without a live copy it makes
 * blank room, otherwise it makes room of the copy's size and fills it. Because inserting can move
 * the copied cells, Insert corrects the recorded address, so that further inserts still find them.
 * Delete ends copy mode.
 */
#include "platform/office/excel/Handles.h"

#include "platform/office/inoffice/SheetRows.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/sheet/CellDeleteMode.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/task/XJob.hpp>

#include <iterator>

namespace qm::office::excel {

using namespace detail;

void Range::Copy()
{
    const auto& r = Access::of(*this);
    auto app = appOf(*r.b);
    checkOpen(*r.b);
    app->copyMode = true;
    // Insert has to lock this reference before use, so the record does not keep a closed or
    // released book alive.
    app->copyBook = r.b;
    app->copyAddr = r.addr;
    // The copy also becomes the instance-wide copy, so that a later paste (here or in a document)
    // takes these cells.
    office(QStringLiteral("Range.Copy"), [&] {
        // Without a transferable from the controller the method ends quietly. The record above is
        // already set by then, so Insert within this book still works.
        Reference<css::datatransfer::XTransferableSupplier> ts(controllerOf(*r.b), UNO_QUERY);
        if (!ts.is())
            return;
        // The controller's transferable holds whatever is selected in the view, so the range must
        // be selected before getTransferable is called.
        selectInView(*r.b, r);
        auto t = ts->getTransferable();
        if (!t.is())
            return;
        ClipContent c;
        c.transferable = t;
        c.source = r.b->inst;
        clipboard() = c;
        // The view's selection goes back to where the caller had it, unless that is the copy.
        const CellRangeAddress& had = r.b->selection;
        if (had.Sheet == r.addr.Sheet && had.StartRow == r.addr.StartRow && had.EndRow == r.addr.EndRow
            && had.StartColumn == r.addr.StartColumn && had.EndColumn == r.addr.EndColumn)
            return;
        RangeState back{r.b, had, Kind::Cells};
        selectInView(*r.b, back);
    });
}

namespace {

// The copied rows go in, in one call inside the office when its component is there.
CellRangeAddress insertRowsCopy(const BookState& b, const Reference<sheet::XSpreadsheet>& s,
                                const CellRangeAddress& from, const CellRangeAddress& room, sal_Int32 lastColumn)
{
    // Prefers the component running inside the office, which does the work in one call; if it is
    // absent, the same task is done from here through sheetrows.
    Reference<css::task::XJob> job(b.inst->inOffice(), UNO_QUERY);
    if (!job.is())
        return sheetrows::insertRowsCopy(s, from, room, lastColumn);
    Instance::Watch watch(*b.inst, 60000);
    using css::beans::NamedValue;
    // The component finds its arguments by these names, so names and value types must match what
    // it expects. "From" is the copied block and "Room" the place where the new rows go.
    const NamedValue values[] = {NamedValue(OU("Action"), Any(OU("InsertRowsCopy"))),
                                 NamedValue(OU("Document"), Any(Reference<css::uno::XInterface>(b.doc, UNO_QUERY))),
                                 NamedValue(OU("From"), Any(from)), NamedValue(OU("Room"), Any(room)),
                                 NamedValue(OU("LastColumn"), Any(lastColumn))};
    const Sequence<NamedValue> args(values, sal_Int32(std::size(values)));
    CellRangeAddress moved;
    // The answer is the address of the copied rows after the insertion. Insert stores it as the
    // new copy address, so an answer of another type is refused rather than leaving an empty
    // address there.
    if (!(job->execute(args) >>= moved))
        fail(QStringLiteral("Insert method of Range class failed: the office's answer is not understood"));
    return moved;
}

} // namespace

// Shift matters only for ranges that are neither whole rows nor whole columns, and only
// xlShiftToRight is told apart: no value or a different one moves cells down.
void Range::Insert(std::optional<long> Shift)
{
    const auto& r = Access::of(*this);
    auto app = appOf(*r.b);
    office(QStringLiteral("Range.Insert"), [&] {
        const auto s = sheetAt(*r.b, r.addr.Sheet);
        const auto lim = sheetLimits(*r.b, r.addr.Sheet);
        Reference<sheet::XCellRangeMovement> mv(s, UNO_QUERY_THROW);
        const bool rows = wholeRows(r);
        // A range over the entire sheet spans both whole rows and whole columns; testing rows
        // first makes it count as rows.
        const bool cols = !rows && wholeColumns(r);
        const bool right = Shift && *Shift == xlShiftToRight;

        auto src = app->copyBook.lock();
        // All three are checked, as copy mode can outlast its book: the book may have been
        // released, or still exist but be closed. In those cases blank cells go in, as if nothing
        // had been copied.
        if (!app->copyMode || !src || src->closed) {
            CellRangeAddress ins = r.addr;
            mv->insertCells(ins, rows ? sheet::CellInsertMode_ROWS
                                 : cols ? sheet::CellInsertMode_COLUMNS
                                 : right ? sheet::CellInsertMode_RIGHT
                                         : sheet::CellInsertMode_DOWN);
            return;
        }
        if (src != r.b)
            fail(QStringLiteral("Insert method of Range class failed: copied cells of another workbook"));

        // The copied cells go in: room of their size first, then their contents and formats.
        CellRangeAddress from = app->copyAddr;
        // The size of the room comes from the copy; of the target only the top left corner counts.
        // Copying two rows by one column and inserting at B2:D9 makes room at B2:B3.
        const sal_Int32 h = from.EndRow - from.StartRow + 1;
        const sal_Int32 w = from.EndColumn - from.StartColumn + 1;
        RangeState srcState{r.b, from, Kind::Cells};
        const bool copyRows = wholeRows(srcState);
        CellRangeAddress ins = r.addr;
        if (copyRows && from.Sheet == ins.Sheet) {
            // Copied rows need room across the full sheet width, wherever the target starts, so
            // the columns are widened to the sheet's limits.
            ins.StartColumn = 0;
            ins.EndColumn = lim.second;
            ins.EndRow = ins.StartRow + h - 1;
            app->copyAddr = insertRowsCopy(*r.b, s, from, ins, lim.second);
            return;
        }
        sheet::CellInsertMode mode;
        if (copyRows) {
            ins.StartColumn = 0;
            ins.EndColumn = lim.second;
            ins.EndRow = ins.StartRow + h - 1;
            mode = sheet::CellInsertMode_ROWS;
        } else {
            ins.EndRow = ins.StartRow + h - 1;
            ins.EndColumn = ins.StartColumn + w - 1;
            mode = right ? sheet::CellInsertMode_RIGHT : sheet::CellInsertMode_DOWN;
        }
        mv->insertCells(ins, mode);
        // Cells below (or right of) the insertion moved, the copied ones too when they were there.
        if (from.Sheet == ins.Sheet) {
            if (mode == sheet::CellInsertMode_ROWS && from.StartRow >= ins.StartRow) {
                from.StartRow += h;
                from.EndRow += h;
            } else if (mode == sheet::CellInsertMode_DOWN && from.StartRow >= ins.StartRow
                       && from.StartColumn >= ins.StartColumn && from.EndColumn <= ins.EndColumn) {
                from.StartRow += h;
                from.EndRow += h;
            } else if (mode == sheet::CellInsertMode_RIGHT && from.StartColumn >= ins.StartColumn
                       && from.StartRow >= ins.StartRow && from.EndRow <= ins.EndRow) {
                from.StartColumn += w;
                from.EndColumn += w;
            }
            // Copy mode stays on after an insert, so the corrected address is what the next Insert
            // starts from.
            app->copyAddr = from;
        }
        css::table::CellAddress dest;
        dest.Sheet = ins.Sheet;
        dest.Column = ins.StartColumn;
        dest.Row = ins.StartRow;
        mv->copyRange(dest, from);
        if (copyRows)
            sheetrows::copyRowHeights(s, from.StartRow, ins.StartRow, h);
    });
}

void Range::Delete(std::optional<long> Shift)
{
    const auto& r = Access::of(*this);
    office(QStringLiteral("Range.Delete"), [&] {
        const auto s = sheetAt(*r.b, r.addr.Sheet);
        Reference<sheet::XCellRangeMovement> mv(s, UNO_QUERY_THROW);
        const bool rows = wholeRows(r);
        const bool cols = !rows && wholeColumns(r);
        const bool left = Shift && *Shift == xlShiftToLeft;
        // As with Insert, whole rows and columns are removed as such, and Shift decides only for
        // partial ranges, with up as the default. The range keeps its address, so afterwards it
        // names the cells that moved into the gap.
        mv->removeRange(r.addr, rows ? sheet::CellDeleteMode_ROWS
                              : cols ? sheet::CellDeleteMode_COLUMNS
                              : left ? sheet::CellDeleteMode_LEFT
                                     : sheet::CellDeleteMode_UP);
    });
    // Deleting ends copy mode, as it does in the spreadsheet.
    if (auto app = r.b->app.lock())
        app->copyMode = false;
}

} // namespace qm::office::excel
