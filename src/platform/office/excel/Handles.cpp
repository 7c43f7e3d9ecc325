/*
 * Turns the indexes and addresses held by the handles into live office objects. Access to cells
 * goes through sheetAt, which checks that the workbook is open, fills the sheet cache on first use
 * and fetches each sheet once. The range, cell and limit lookups build on it, and the whole-row
 * and whole-column tests compare an address with those limits. The caches are mutable members of
 * the workbook state, so functions taking it as const can fill them. Access wraps that state into
 * public handles and unwraps it again.
 */
#include "platform/office/excel/Handles.h"

#include <com/sun/star/drawing/XDrawPageSupplier.hpp>

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

namespace qm::office::excel {

using namespace detail;

namespace detail {

[[noreturn]] void fail(const QString& what)
{
    raise(xlErrMethodFailed, what, source);
}

// The local state is tested first, so a workbook known to be closed gets its own error before the
// instance is consulted.
void checkOpen(const BookState& b)
{
    if (b.closed || !b.doc.is())
        raise(automation::err::Automation, QStringLiteral("The workbook has been closed"), source);
    b.inst->checkAlive();
}

namespace {
void cacheSheets(const BookState& b)
{
    if (b.sheets.is())
        return;
    b.sheets.set(b.doc->getSheets(), UNO_QUERY_THROW);
    // Makes one empty slot per sheet, which sheetAt fills on demand. A negative count is raised to
    // 0 first, since as a size_t it would become a huge size.
    b.sheetCache.assign(size_t(std::max<sal_Int32>(b.sheets->getCount(), 0)), {});
}
} // namespace

// sheets and sheetCache must be emptied together: cacheSheets does nothing while sheets is set, so
// an empty sheetCache beside it would put every index out of range.
void dropCaches(const BookState& b)
{
    b.sheets.clear();
    b.sheetCache.clear();
    b.limits.reset();
}

// The index is 0-based: with three sheets, 0 to 2 are accepted and 3 raises. The check runs on
// each call, even when the sheet is already cached.
Reference<sheet::XSpreadsheet> sheetAt(const BookState& b, long index)
{
    checkOpen(b);
    cacheSheets(b);
    if (index < 0 || index >= long(b.sheetCache.size()))
        raise(automation::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), source);
    auto& s = b.sheetCache[size_t(index)];
    if (!s.is())
        s.set(b.sheets->getByIndex(sal_Int32(index)), UNO_QUERY_THROW);
    return s;
}

Reference<css::frame::XController> controllerOf(const BookState& b)
{
    Reference<css::frame::XModel> model(b.doc, UNO_QUERY_THROW);
    return model->getCurrentController();
}

// Falls back to the first sheet, index 0, when the controller offers no spreadsheet view or the
// active sheet gives no address.
long activeSheetIndex(const BookState& b)
{
    checkOpen(b);
    Reference<sheet::XSpreadsheetView> view(controllerOf(b), UNO_QUERY);
    if (!view.is())
        return 0;
    // A sheet is a range of cells: its address names its index.
    Reference<sheet::XCellRangeAddressable> active(view->getActiveSheet(), UNO_QUERY);
    return active.is() ? long(active->getRangeAddress().Sheet) : 0;
}

std::pair<sal_Int32, sal_Int32> sheetLimits(const BookState& b, long index)
{
    // Fetched even when the limits are already known, because this is what checks the workbook and
    // the index.
    const auto s = sheetAt(b, index);
    if (!b.limits) {
        Reference<table::XColumnRowRange> cr(s, UNO_QUERY_THROW);
        // Counts become last indexes: 1048576 rows give 1048575.
        b.limits = std::make_pair(cr->getRows()->getCount() - 1, cr->getColumns()->getCount() - 1);
    }
    return *b.limits;
}

Reference<table::XCellRange> cellRange(const RangeState& r)
{
    const auto s = sheetAt(*r.b, r.addr.Sheet);
    // The office takes column before row, the reverse of address() below.
    return s->getCellRangeByPosition(r.addr.StartColumn, r.addr.StartRow, r.addr.EndColumn,
                                     r.addr.EndRow);
}

Reference<table::XCell> firstCell(const RangeState& r)
{
    const auto s = sheetAt(*r.b, r.addr.Sheet);
    return s->getCellByPosition(r.addr.StartColumn, r.addr.StartRow);
}

// Judged by the address alone, not by Kind: a block of cells reaching from column 0 to the last
// column counts as whole rows too.
bool wholeRows(const RangeState& r)
{
    const auto lim = sheetLimits(*r.b, r.addr.Sheet);
    return r.addr.StartColumn == 0 && r.addr.EndColumn >= lim.second;
}

bool wholeColumns(const RangeState& r)
{
    const auto lim = sheetLimits(*r.b, r.addr.Sheet);
    return r.addr.StartRow == 0 && r.addr.EndRow >= lim.first;
}

// A workbook holds its application weakly, because the application owns its workbooks and two
// strong references would keep both alive. The returned pointer keeps it alive while the caller
// works.
std::shared_ptr<AppState> appOf(const BookState& b)
{
    auto a = b.app.lock();
    if (!a)
        raise(err::ServerUnavailable, QStringLiteral("The application has been closed"), source);
    return a;
}

// The sheet is made active before the cells are selected, so that the selection lands on the sheet
// shown. b.selection and the active cell are not updated here.
void selectInView(BookState& b, const RangeState& r)
{
    Reference<css::frame::XController> c = controllerOf(b);
    Reference<sheet::XSpreadsheetView> view(c, UNO_QUERY);
    const auto s = sheetAt(b, r.addr.Sheet);
    // Naming the sheet that is active already changes nothing, and costs less than asking.
    if (view.is())
        view->setActiveSheet(s);
    Reference<css::view::XSelectionSupplier> sel(c, UNO_QUERY);
    if (sel.is())
        sel->select(Any(cellRange(r)));
}

// Takes 0-based indexes with both ends inclusive, so a single cell repeats its row and column.
CellRangeAddress address(long sheetIndex, sal_Int32 r1, sal_Int32 c1, sal_Int32 r2, sal_Int32 c2)
{
    CellRangeAddress a;
    a.Sheet = static_cast<sal_Int16>(sheetIndex);
    a.StartRow = r1;
    a.StartColumn = c1;
    a.EndRow = r2;
    a.EndColumn = c2;
    return a;
}

void checkIndex(long v, const char* what)
{
    if (v < 1)
        raise(automation::err::InvalidCall,
              QStringLiteral("Invalid %1 %2").arg(QLatin1String(what)).arg(v), source);
}

Range Access::range(std::shared_ptr<BookState> b, CellRangeAddress a, Kind k)
{
    Range r;
    r.r_ = std::make_shared<RangeState>(RangeState{std::move(b), a, k});
    return r;
}
// A default-constructed Range has no state and raises here. The reference returned lasts only as
// long as a handle holds that state.
const RangeState& Access::of(const Range& r)
{
    if (!r.r_)
        automation::raiseObjectNotSet();
    return *r.r_;
}
// The index is not checked here; sheetAt does that when the handle is first used.
Worksheet Access::sheet(std::shared_ptr<BookState> b, long index)
{
    Worksheet w;
    w.b_ = std::move(b);
    w.sheet_ = index;
    return w;
}
Workbook Access::book(std::shared_ptr<BookState> b)
{
    Workbook w;
    w.b_ = std::move(b);
    return w;
}

Reference<css::drawing::XShapes> drawPage(const Reference<sheet::XSpreadsheet>& s)
{
    Reference<css::drawing::XDrawPageSupplier> dps(s, UNO_QUERY_THROW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Still the way to a sheet's own drawing layer.
    return Reference<css::drawing::XShapes>(dps->getDrawPage(), UNO_QUERY_THROW);
#pragma GCC diagnostic pop
}

} // namespace detail



} // namespace qm::office::excel
