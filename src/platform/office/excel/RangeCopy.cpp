#include "platform/office/excel/Handles.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/sheet/CellDeleteMode.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/XCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>

#include <algorithm>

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

namespace {

// Copying whole rows makes the office create every one of the sheet's columns (thousands), and
// every later change to the sheet then pays for them. Right of the columns that hold content,
// formats or pictures of the copied rows, and with that part of the rows between the copied ones
// and their copy all of one format, a copy of the rows' left part gives the same rows. The number
// of columns to copy; all of them when that cannot be shown.
sal_Int32 rowsCopyWidth(const Reference<sheet::XSpreadsheet>& s, const CellRangeAddress& from,
                        const CellRangeAddress& to, sal_Int32 lastColumn)
{
    const sal_Int32 all = lastColumn + 1;
    Reference<sheet::XSheetCellCursor> cur = s->createCursor();
    Reference<sheet::XUsedAreaCursor>(cur, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
    sal_Int32 width = Reference<sheet::XCellRangeAddressable>(cur, UNO_QUERY_THROW)->getRangeAddress().EndColumn + 1;

    // The formats of the copied rows: where the last run of one format begins in each of them.
    Reference<sheet::XCellFormatRangesSupplier> formats(
        s->getCellRangeByPosition(0, from.StartRow, lastColumn, from.EndRow), UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> runs = formats->getCellFormatRanges();
    for (sal_Int32 i = 0; i < runs->getCount(); ++i) {
        const auto a = Reference<sheet::XCellRangeAddressable>(runs->getByIndex(i), UNO_QUERY_THROW)->getRangeAddress();
        if (a.EndColumn >= lastColumn)
            width = std::max(width, a.StartColumn);
    }
    if (width >= all)
        return all;

    // Notes move with their cells; pictures whose rows are copied come with them when they lie
    // inside the copied cells.
    Reference<sheet::XSheetAnnotationsSupplier> notes(s, UNO_QUERY_THROW);
    if (Reference<css::container::XIndexAccess>(notes->getAnnotations(), UNO_QUERY_THROW)->getCount() > 0)
        return all;
    Reference<css::container::XIndexAccess> shapes(drawPage(s), UNO_QUERY_THROW);
    if (shapes->getCount() > 0) {
        Reference<css::uno::XInterface> band(s->getCellRangeByPosition(0, from.StartRow, 0, from.EndRow), UNO_QUERY_THROW);
        const sal_Int32 top = getProp<css::awt::Point>(band, "Position").Y;
        const sal_Int32 bottom = top + getProp<css::awt::Size>(band, "Size").Height;
        for (sal_Int32 i = 0; i < shapes->getCount(); ++i) {
            Reference<css::drawing::XShape> shape(shapes->getByIndex(i), UNO_QUERY_THROW);
            const sal_Int32 y = shape->getPosition().Y;
            if (y < bottom && y + shape->getSize().Height > top)
                return all;
        }
    }

    // The rest of the copied rows, of the rows that take the copy and of every row between is of
    // one format: the copy would set the same format again.
    const sal_Int32 first = std::min(from.StartRow, to.StartRow);
    const sal_Int32 last = std::max(from.EndRow, to.EndRow);
    Reference<sheet::XUniqueCellFormatRangesSupplier> rest(
        s->getCellRangeByPosition(width, first, lastColumn, last), UNO_QUERY_THROW);
    if (Reference<css::container::XIndexAccess>(rest->getUniqueCellFormatRanges(), UNO_QUERY_THROW)->getCount() != 1)
        return all;
    return std::max<sal_Int32>(width, 1);
}

} // namespace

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
        CellRangeAddress copied = from;
        if (copyRows && from.Sheet == ins.Sheet)
            copied.EndColumn = rowsCopyWidth(s, from, ins, lim.second) - 1;
        mv->copyRange(dest, copied);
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
