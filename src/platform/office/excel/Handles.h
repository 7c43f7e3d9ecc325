#pragma once

// What the spreadsheet's handles share: the state behind them and the office calls every one of
// them makes. Internal to the Excel stand-in.

#include "platform/office/excel/Excel.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/XReplaceDescriptor.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qm::office::excel {

using automation::Variant;
using automation::raise;
using css::table::CellRangeAddress;

namespace detail {

enum class Kind { Cells, Rows, Columns };

struct Access {
    static Range range(std::shared_ptr<BookState> b, CellRangeAddress a, Kind k);
    static const RangeState& of(const Range& r);
    static Worksheet sheet(std::shared_ptr<BookState> b, long index);
    static Workbook book(std::shared_ptr<BookState> b);
    static const std::shared_ptr<BookState>& of(const Workbook& w) { return w.b_; }
    static Font font(std::shared_ptr<RangeState> r)
    {
        Font f;
        f.r_ = std::move(r);
        return f;
    }
    static Workbooks workbooks(std::shared_ptr<AppState> a)
    {
        Workbooks w;
        w.a_ = std::move(a);
        return w;
    }
    template <class T>
    static T part(std::shared_ptr<BookState> b, long index)
    {
        T t;
        t.b_ = std::move(b);
        t.sheet_ = index;
        return t;
    }
};

struct AppState {
    InstancePtr inst;
    QList<std::shared_ptr<BookState>> books; // in opening order
    std::weak_ptr<BookState> active;
    bool visible = false;
    bool screenUpdating = true;
    // Copy mode: the cells the next Insert inserts.
    bool copyMode = false;
    std::weak_ptr<BookState> copyBook;
    CellRangeAddress copyAddr;
    // Find and Replace take one descriptor each for the instance, set anew only where a call's
    // options differ from the last call's.
    Reference<css::util::XSearchDescriptor> findDescriptor;
    Reference<css::util::XReplaceDescriptor> replaceDescriptor;
    QList<QVariant> findOptions, replaceOptions;
};

struct BookState {
    std::weak_ptr<AppState> app;
    InstancePtr inst;
    Reference<css::sheet::XSpreadsheetDocument> doc;
    QString path; // empty for a new workbook
    bool closed = false;
    // The selection and the active cell inside it, of the active sheet.
    CellRangeAddress selection;
    long activeRow = 0, activeColumn = 0; // 0-based
    // Fetched once: every fetch is a round trip to the office, and the callers never add, remove
    // or move sheets.
    mutable Reference<css::container::XIndexAccess> sheets;
    mutable std::vector<Reference<css::sheet::XSpreadsheet>> sheetCache;
    mutable std::optional<std::pair<sal_Int32, sal_Int32>> limits;
};

struct RangeState {
    std::shared_ptr<BookState> b;
    CellRangeAddress addr; // addr.Sheet is the sheet index
    Kind kind = Kind::Cells;
};

namespace sheet = css::sheet;
namespace table = css::table;

inline const QString source = QStringLiteral("excel");

[[noreturn]] void fail(const QString& what);

template <class F>
auto office(const QString& what, F&& f) -> decltype(f())
{
    return guarded(what, std::forward<F>(f));
}

void checkOpen(const BookState& b);
Reference<sheet::XSpreadsheet> sheetAt(const BookState& b, long index);
// Lets go of what sheetAt and sheetLimits keep, when the workbook closes.
void dropCaches(const BookState& b);
Reference<css::frame::XController> controllerOf(const BookState& b);
long activeSheetIndex(const BookState& b);
// The last row and column index of a sheet (the same for every sheet of a workbook).
std::pair<sal_Int32, sal_Int32> sheetLimits(const BookState& b, long index);
Reference<table::XCellRange> cellRange(const RangeState& r);
Reference<table::XCell> firstCell(const RangeState& r);
bool wholeRows(const RangeState& r);
bool wholeColumns(const RangeState& r);
std::shared_ptr<AppState> appOf(const BookState& b);
void selectInView(BookState& b, const RangeState& r);
// The printed job of a workbook, or of one sheet of it.
long print(const BookState& b, std::optional<long> sheetIndex);
CellRangeAddress address(long sheetIndex, sal_Int32 r1, sal_Int32 c1, sal_Int32 r2, sal_Int32 c2);
void checkIndex(long v, const char* what);
// The sheet's own drawing layer: its pictures and other shapes.
Reference<css::drawing::XShapes> drawPage(const Reference<sheet::XSpreadsheet>& s);

constexpr double hmmPerPoint = 2540.0 / 72.0;

} // namespace detail

} // namespace qm::office::excel
