/*
 * Presents one sheet of a spreadsheet document through the office's UNO interfaces. The lookups
 * turn one-based row and column numbers into zero-based, inclusive cell addresses and wrap these
 * as Range objects, whose Kind records whether cells, rows or columns were asked for. Calls into
 * the office go through office() under the name of the operation. Paste and Activate share the
 * selection and active cell kept in the state behind b_, so what Activate stores decides where a
 * later Paste lands.
 */
#include "platform/office/excel/Handles.h"

#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/util/XProtectable.hpp>

#include <QRegularExpression>

namespace qm::office::excel {

using namespace detail;

// ---- Worksheet ----

QString Worksheet::Name() const
{
    return office(QStringLiteral("Worksheet.Name"), [&] {
        Reference<css::container::XNamed> n(sheetAt(*b_, sheet_), UNO_QUERY_THROW);
        return toQ(n->getName());
    });
}

bool Worksheet::ProtectContents() const
{
    return office(QStringLiteral("Worksheet.ProtectContents"), [&] {
        Reference<css::util::XProtectable> p(sheetAt(*b_, sheet_), UNO_QUERY_THROW);
        return bool(p->isProtected());
    });
}

Range Worksheet::Cells() const
{
    // The limits are the last valid zero-based indexes, row first and column second, not counts;
    // they serve directly as the range's end.
    const auto lim = office(QStringLiteral("Cells"), [&] { return sheetLimits(*b_, sheet_); });
    return Access::range(b_, address(sheet_, 0, 0, lim.first, lim.second), Kind::Cells);
}

Range Worksheet::Cells(long row, long column) const
{
    checkIndex(row, "row");
    checkIndex(column, "column");
    return Access::range(b_, address(sheet_, sal_Int32(row - 1), sal_Int32(column - 1), sal_Int32(row - 1),
                                     sal_Int32(column - 1)),
                         Kind::Cells);
}

Range Worksheet::Rows(long row) const
{
    return Rows(QString::number(row));
}

Range Worksheet::Rows(const QString& rows) const
{
    // Accepts a single number or two joined by a colon, with blanks around them: "5" or " 2 : 4 ".
    // Everything else, such as "A:B" or "-1", is refused below.
    static const QRegularExpression rowsPattern(QStringLiteral("^\\s*(\\d+)\\s*(?::\\s*(\\d+)\\s*)?$"));
    const auto m = rowsPattern.match(rows);
    if (!m.hasMatch())
        raise(automation::err::InvalidCall, QStringLiteral("Invalid rows \"%1\"").arg(rows), source);
    long a = m.captured(1).toLong();
    long b = m.captured(2).isEmpty() ? a : m.captured(2).toLong();
    // Reversed bounds mean the same rows: "7:3" becomes a = 3, b = 7, hence indexes 2 to 6.
    if (a > b)
        std::swap(a, b);
    // Only the smaller bound needs this check. A number too large for long reads as 0 and, through
    // the swap, also ends up in a.
    checkIndex(a, "row");
    const auto lim = office(QStringLiteral("Rows"), [&] { return sheetLimits(*b_, sheet_); });
    // The larger bound alone decides whether the rows fit: with a last index of 1048575, row
    // 1048576 passes and 1048577 raises.
    if (b - 1 > lim.first)
        raise(automation::err::InvalidCall, QStringLiteral("Invalid rows \"%1\"").arg(rows), source);
    return Access::range(b_, address(sheet_, sal_Int32(a - 1), 0, sal_Int32(b - 1), lim.second), Kind::Rows);
}

Range Worksheet::Columns(long column) const
{
    checkIndex(column, "column");
    const auto lim = office(QStringLiteral("Columns"), [&] { return sheetLimits(*b_, sheet_); });
    if (column - 1 > lim.second)
        raise(automation::err::InvalidCall, QStringLiteral("Invalid column %1").arg(column), source);
    return Access::range(b_, address(sheet_, 0, sal_Int32(column - 1), lim.first, sal_Int32(column - 1)),
                         Kind::Columns);
}

Range Worksheet::UsedRange() const
{
    return office(QStringLiteral("UsedRange"), [&] {
        Reference<sheet::XSheetCellCursor> cur = sheetAt(*b_, sheet_)->createCursor();
        Reference<sheet::XUsedAreaCursor> used(cur, UNO_QUERY_THROW);
        // The first move collapses the cursor to the used area's start; the second passes true to
        // extend it from there, so the cursor spans the whole area.
        used->gotoStartOfUsedArea(false);
        used->gotoEndOfUsedArea(true);
        Reference<sheet::XCellRangeAddressable> a(cur, UNO_QUERY_THROW);
        auto addr = a->getRangeAddress();
        addr.Sheet = static_cast<sal_Int16>(sheet_);
        return Access::range(b_, addr, Kind::Cells);
    });
}

// Within these methods the plain name finds the method itself, so the type needs its namespace.
Pictures Worksheet::Pictures() const { return Access::part<excel::Pictures>(b_, sheet_); }
Hyperlinks Worksheet::Hyperlinks() const { return Access::part<excel::Hyperlinks>(b_, sheet_); }
HPageBreaks Worksheet::HPageBreaks() const { return Access::part<excel::HPageBreaks>(b_, sheet_); }

void Worksheet::Paste()
{
    checkOpen(*b_);
    Reference<css::datatransfer::XTransferable> t(clipboard().transferable, UNO_QUERY);
    if (!t.is())
        fail(QStringLiteral("Paste method of Worksheet class failed: nothing has been copied"));
    // Only a source that still exists but is no longer alive stops the paste; an expired one
    // passes.
    if (auto from = clipboard().source.lock(); from && !from->alive())
        fail(QStringLiteral("Paste method of Worksheet class failed: the copy's instance has gone"));
    office(QStringLiteral("Worksheet.Paste"), [&] {
        // insertTransferable takes no target and inserts at the view's selection, so the active
        // cell is selected first.
        RangeState at{b_, address(sheet_, b_->activeRow, b_->activeColumn, b_->activeRow, b_->activeColumn),
                      Kind::Cells};
        selectInView(*b_, at);
        Reference<css::datatransfer::XTransferableSupplier> ts(controllerOf(*b_), UNO_QUERY);
        if (!ts.is())
            fail(QStringLiteral("Paste method of Worksheet class failed"));
        ts->insertTransferable(t);
        // Puts the view back on the recorded selection instead of leaving it on the paste target.
        RangeState back{b_, b_->selection, Kind::Cells};
        selectInView(*b_, back);
    });
}

long Worksheet::PrintOut() { return print(*b_, sheet_); }

void Worksheet::Activate()
{
    office(QStringLiteral("Worksheet.Activate"), [&] {
        Reference<sheet::XSpreadsheetView> view(controllerOf(*b_), UNO_QUERY_THROW);
        view->setActiveSheet(sheetAt(*b_, sheet_));
        // The records restart at the first cell, so a Paste straight after this goes to A1.
        b_->selection = address(sheet_, 0, 0, 0, 0);
        b_->activeRow = 0;
        b_->activeColumn = 0;
    });
}

} // namespace qm::office::excel
