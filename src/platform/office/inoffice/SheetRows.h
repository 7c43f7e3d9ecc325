#pragma once

// Whole rows of a sheet copied into room made for them below or above, as the spreadsheet's
// copy-and-insert does. Plain UNO, no Qt: the Excel stand-in runs it over the pipe, and the
// program's own component runs the same code inside the office in one call (InOffice.cpp).

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/XCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>

#include <algorithm>

namespace qm::sheetrows {

namespace uno = ::com::sun::star::uno;
namespace sheet = ::com::sun::star::sheet;
namespace table = ::com::sun::star::table;
using uno::Reference;
using uno::UNO_QUERY_THROW;

template <class T>
T property(const Reference<uno::XInterface>& o, const char* name)
{
    T v{};
    Reference<::com::sun::star::beans::XPropertySet>(o, UNO_QUERY_THROW)
        ->getPropertyValue(::rtl::OUString::createFromAscii(name)) >>= v;
    return v;
}

// Copying whole rows makes the office create every one of the sheet's columns (thousands), and
// every later change to the sheet then pays for them. Right of the columns that hold content,
// formats or shapes of the copied rows, and with that part of the rows between the copied ones
// and their copy all of one format, a copy of the rows' left part gives the same rows. The number
// of columns to copy; all of them when that cannot be shown.
inline sal_Int32 copyWidth(const Reference<sheet::XSpreadsheet>& s, const table::CellRangeAddress& from,
                           const table::CellRangeAddress& to, sal_Int32 lastColumn)
{
    const sal_Int32 all = lastColumn + 1;
    Reference<sheet::XSheetCellCursor> cur = s->createCursor();
    Reference<sheet::XUsedAreaCursor>(cur, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
    sal_Int32 width = Reference<sheet::XCellRangeAddressable>(cur, UNO_QUERY_THROW)->getRangeAddress().EndColumn + 1;

    // The formats of the copied rows: where the last run of one format begins in each of them.
    Reference<sheet::XCellFormatRangesSupplier> formats(
        s->getCellRangeByPosition(0, from.StartRow, lastColumn, from.EndRow), UNO_QUERY_THROW);
    Reference<::com::sun::star::container::XIndexAccess> runs = formats->getCellFormatRanges();
    const sal_Int32 runCount = runs->getCount();
    for (sal_Int32 i = 0; i < runCount; ++i) {
        const auto a = Reference<sheet::XCellRangeAddressable>(runs->getByIndex(i), UNO_QUERY_THROW)->getRangeAddress();
        if (a.EndColumn >= lastColumn)
            width = std::max(width, a.StartColumn);
    }
    if (width >= all)
        return all;

    // Notes move with their cells; shapes whose rows are copied come with them when they lie
    // inside the copied cells.
    Reference<sheet::XSheetAnnotationsSupplier> notes(s, UNO_QUERY_THROW);
    if (Reference<::com::sun::star::container::XIndexAccess>(notes->getAnnotations(), UNO_QUERY_THROW)->getCount() > 0)
        return all;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Still the way to a sheet's own drawing layer.
    Reference<::com::sun::star::container::XIndexAccess> shapes(
        Reference<::com::sun::star::drawing::XDrawPageSupplier>(s, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY_THROW);
#pragma GCC diagnostic pop
    if (const sal_Int32 n = shapes->getCount(); n > 0) {
        Reference<uno::XInterface> band(s->getCellRangeByPosition(0, from.StartRow, 0, from.EndRow), UNO_QUERY_THROW);
        const sal_Int32 top = property<::com::sun::star::awt::Point>(band, "Position").Y;
        const sal_Int32 bottom = top + property<::com::sun::star::awt::Size>(band, "Size").Height;
        for (sal_Int32 i = 0; i < n; ++i) {
            Reference<::com::sun::star::drawing::XShape> shape(shapes->getByIndex(i), UNO_QUERY_THROW);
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
    if (Reference<::com::sun::star::container::XIndexAccess>(rest->getUniqueCellFormatRanges(), UNO_QUERY_THROW)->getCount() != 1)
        return all;
    return std::max<sal_Int32>(width, 1);
}

// Row heights do not come with the cells: each copied row takes its source row's height, or is
// made as high as its content when the source row is.
inline void copyRowHeights(const Reference<sheet::XSpreadsheet>& s, sal_Int32 fromRow, sal_Int32 toRow, sal_Int32 rows)
{
    Reference<table::XColumnRowRange> cr(s, UNO_QUERY_THROW);
    Reference<::com::sun::star::container::XIndexAccess> allRows(cr->getRows(), UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < rows; ++i) {
        Reference<::com::sun::star::beans::XPropertySet> a(allRows->getByIndex(fromRow + i), UNO_QUERY_THROW);
        Reference<::com::sun::star::beans::XPropertySet> b(allRows->getByIndex(toRow + i), UNO_QUERY_THROW);
        if (property<bool>(a, "OptimalHeight"))
            b->setPropertyValue(::rtl::OUString::createFromAscii("OptimalHeight"), uno::Any(true));
        else
            b->setPropertyValue(::rtl::OUString::createFromAscii("Height"), uno::Any(property<sal_Int32>(a, "Height")));
    }
}

// Room of whole rows at `room`, then the rows of `from` (whole rows of the same sheet) copied into
// it with their heights. Returns where the copied rows are now: below the room they moved down.
inline table::CellRangeAddress insertRowsCopy(const Reference<sheet::XSpreadsheet>& s, table::CellRangeAddress from,
                                              const table::CellRangeAddress& room, sal_Int32 lastColumn)
{
    const sal_Int32 h = from.EndRow - from.StartRow + 1;
    Reference<sheet::XCellRangeMovement> mv(s, UNO_QUERY_THROW);
    mv->insertCells(room, sheet::CellInsertMode_ROWS);
    if (from.StartRow >= room.StartRow) {
        from.StartRow += h;
        from.EndRow += h;
    }
    table::CellRangeAddress copied = from;
    copied.EndColumn = copyWidth(s, from, room, lastColumn) - 1;
    mv->copyRange(table::CellAddress(room.Sheet, room.StartColumn, room.StartRow), copied);
    copyRowHeights(s, from.StartRow, room.StartRow, h);
    return from;
}

} // namespace qm::sheetrows
