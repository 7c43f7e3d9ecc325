#include "platform/office/excel/Handles.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/sheet/CellDeleteMode.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>

namespace qm::office::excel {

using namespace detail;

void Range::Copy()
{
    const auto& r = Access::of(*this);
    auto app = appOf(*r.b);
    checkOpen(*r.b);
    app->copyMode = true;
    app->copyBook = r.b;
    app->copyAddr = r.addr;
    // The copy also becomes the instance-wide copy, so that a later paste (here or in a document)
    // takes these cells.
    office(QStringLiteral("Range.Copy"), [&] {
        Reference<css::datatransfer::XTransferableSupplier> ts(controllerOf(*r.b), UNO_QUERY);
        if (!ts.is())
            return;
        selectInView(*r.b, r);
        auto t = ts->getTransferable();
        if (!t.is())
            return;
        ClipContent c;
        c.transferable = t;
        c.source = r.b->inst;
        clipboard() = c;
        // The view's selection goes back to where the caller had it.
        RangeState back{r.b, r.b->selection, Kind::Cells};
        selectInView(*r.b, back);
    });
}

void Range::Insert(std::optional<long> Shift)
{
    const auto& r = Access::of(*this);
    auto app = appOf(*r.b);
    office(QStringLiteral("Range.Insert"), [&] {
        const auto s = sheetAt(*r.b, r.addr.Sheet);
        const auto lim = sheetLimits(s);
        Reference<sheet::XCellRangeMovement> mv(s, UNO_QUERY_THROW);
        const bool rows = wholeRows(r);
        const bool cols = !rows && wholeColumns(r);
        const bool right = Shift && *Shift == xlShiftToRight;

        auto src = app->copyBook.lock();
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
        const sal_Int32 h = from.EndRow - from.StartRow + 1;
        const sal_Int32 w = from.EndColumn - from.StartColumn + 1;
        RangeState srcState{r.b, from, Kind::Cells};
        const bool copyRows = wholeRows(srcState);
        CellRangeAddress ins = r.addr;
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
            app->copyAddr = from;
        }
        css::table::CellAddress dest;
        dest.Sheet = ins.Sheet;
        dest.Column = ins.StartColumn;
        dest.Row = ins.StartRow;
        mv->copyRange(dest, from);
        if (copyRows) {
            // Row heights do not come with the cells.
            Reference<table::XColumnRowRange> cr(s, UNO_QUERY_THROW);
            Reference<css::container::XIndexAccess> allRows(cr->getRows(), UNO_QUERY_THROW);
            for (sal_Int32 i = 0; i < h; ++i) {
                Reference<css::uno::XInterface> a(allRows->getByIndex(from.StartRow + i), UNO_QUERY_THROW);
                Reference<css::uno::XInterface> b(allRows->getByIndex(ins.StartRow + i), UNO_QUERY_THROW);
                if (getProp<bool>(a, "OptimalHeight"))
                    setProp(b, "OptimalHeight", true);
                else
                    setProp(b, "Height", getProp<sal_Int32>(a, "Height"));
            }
        }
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
