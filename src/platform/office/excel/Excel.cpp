/*
 * Carries out calls shaped like Excel's object model on Calc documents through UNO. The handles
 * are light: a range, sheet or workbook holds a shared BookState plus an address or sheet index,
 * and looks up the UNO object again when called. Cell work typically runs inside office, reaches
 * the sheet through sheetAt, which checks that the workbook is open, and converts between 0-based
 * indexes and hundredths of a millimetre inside and 1-based numbers and points outside. AppState
 * joins an application's workbooks, the active one and copy mode, which Copy starts and Insert
 * uses. After Close or Quit, remaining handles raise errors when they reach the document.
 */
#include "platform/office/excel/Excel.h"

#include "platform/automation/CreateObject.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/CellDeleteMode.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/CellVertJustify2.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace qm::office::excel {

using automation::Variant;
using automation::raise;
using css::table::CellRangeAddress;

namespace detail {

// The unit a range is counted in, not which cells it covers. For A1:C5, Count gives 15 as Cells, 5
// as Rows and 3 as Columns. Hidden also uses it to choose between looking at rows and at columns.
enum class Kind { Cells, Rows, Columns };

// Builds the handle classes and reaches into their private members, so the rest of the code can
// make a handle from a state without public setters. A handle is default constructed and then
// filled, which means that one made elsewhere can still be empty.
struct Access {
    static Range range(std::shared_ptr<BookState> b, CellRangeAddress a, Kind k);
    static const RangeState& of(const Range& r);
    static Worksheet sheet(std::shared_ptr<BookState> b, long index);
    static Workbook book(std::shared_ptr<BookState> b);
    // Returns a reference to the handle's own pointer, so it is valid only as long as the Workbook
    // it came from.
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
    // Serves the per-sheet collections. T needs the members b_ and sheet_, and has to let Access
    // reach them.
    template <class T>
    static T part(std::shared_ptr<BookState> b, long index)
    {
        T t;
        t.b_ = std::move(b);
        t.sheet_ = index;
        return t;
    }
};

// State of one application, shared by the Application object and the Workbooks handles it gives
// out. It owns the workbook states in its list, while the active and the copied workbook are weak
// pointers that lapse by themselves.
struct AppState {
    InstancePtr inst;
    QList<std::shared_ptr<BookState>> books; // in opening order
    // A handle can keep a closed workbook's state alive, so a successful lock does not prove that
    // the workbook is open; ActiveWorkbook tests closed as well.
    std::weak_ptr<BookState> active;
    bool visible = false;
    bool screenUpdating = true;
    // Copy mode: the cells the next Insert inserts.
    bool copyMode = false;
    // Insert treats an expired or closed source like no copy mode and inserts blank cells.
    std::weak_ptr<BookState> copyBook;
    // Insert updates this address when its own insertion pushes the copied cells away, so that a
    // repeated Insert still takes the same cells.
    CellRangeAddress copyAddr;
};

// State of one workbook, shared by the handles to it and to its parts. Close clears doc and sets
// closed here, and this is how handles that outlive the workbook find out.
struct BookState {
    // Weak because AppState holds the workbook states strongly; a strong pointer back would form a
    // cycle and neither side would be freed.
    std::weak_ptr<AppState> app;
    InstancePtr inst;
    Reference<css::sheet::XSpreadsheetDocument> doc;
    QString path; // empty for a new workbook
    bool closed = false;
    // The selection and the active cell inside it, of the active sheet.
    CellRangeAddress selection;
    // The methods that hand out rows and columns add 1. Cell B3 as the active cell is stored as
    // row 2, column 1.
    long activeRow = 0, activeColumn = 0; // 0-based
};

// A range is a fixed address, not a live reference to cells. After rows are inserted above row 5,
// a Range made for row 5 still means row 5, which now holds other contents.
struct RangeState {
    std::shared_ptr<BookState> b;
    CellRangeAddress addr; // addr.Sheet is the sheet index
    Kind kind = Kind::Cells;
};

} // namespace detail

namespace {

using detail::AppState;
using detail::BookState;
using detail::Kind;
using detail::RangeState;
namespace sheet = css::sheet;
namespace table = css::table;

const QString source = QStringLiteral("excel");

[[noreturn]] void fail(const QString& what)
{
    raise(xlErrMethodFailed, what, source);
}

// The trailing return type follows the lambda, so the same wrapper serves calls that return a
// value and calls that return nothing.
template <class F>
auto office(const QString& what, F&& f) -> decltype(f())
{
    return guarded(what, std::forward<F>(f));
}

// The workbook's own state is tested before the instance, so a handle to a closed workbook gets
// the error about the workbook even if the instance has gone too.
void checkOpen(const BookState& b)
{
    if (b.closed || !b.doc.is())
        raise(automation::err::Automation, QStringLiteral("The workbook has been closed"), source);
    b.inst->checkAlive();
}

// Looks the sheet up by its 0-based position on each call and keeps no sheet object. Since it
// begins with checkOpen, code that goes through here needs no open check of its own. A handle
// holds a position, so if the sheets are reordered it refers to whichever sheet now stands there.
Reference<sheet::XSpreadsheet> sheetAt(const BookState& b, long index)
{
    checkOpen(b);
    Reference<css::container::XIndexAccess> sheets(b.doc->getSheets(), UNO_QUERY_THROW);
    if (index < 0 || index >= sheets->getCount())
        raise(automation::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), source);
    return Reference<sheet::XSpreadsheet>(sheets->getByIndex(index), UNO_QUERY_THROW);
}

// Makes no open check: once doc has been cleared, UNO_QUERY_THROW raises a UNO exception instead
// of the clearer error from checkOpen. The controller can be empty for a document without a view,
// so callers that can do without one query it and test the result.
Reference<css::frame::XController> controllerOf(const BookState& b)
{
    Reference<css::frame::XModel> model(b.doc, UNO_QUERY_THROW);
    return model->getCurrentController();
}

// The view hands out the active sheet as an object without its position, so the position is found
// by comparing names, which are unique within a document. Without a spreadsheet view or a match
// the first sheet, 0, is the answer.
long activeSheetIndex(const BookState& b)
{
    checkOpen(b);
    Reference<sheet::XSpreadsheetView> view(controllerOf(b), UNO_QUERY);
    if (!view.is())
        return 0;
    Reference<css::container::XNamed> named(view->getActiveSheet(), UNO_QUERY);
    if (!named.is())
        return 0;
    const rtl::OUString name = named->getName();
    Reference<css::container::XIndexAccess> sheets(b.doc->getSheets(), UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
        Reference<css::container::XNamed> s(sheets->getByIndex(i), UNO_QUERY);
        if (s.is() && s->getName() == name)
            return i;
    }
    return 0;
}

// The last row and column index of a sheet.
std::pair<sal_Int32, sal_Int32> sheetLimits(const Reference<sheet::XSpreadsheet>& s)
{
    // Asked from the sheet itself because the size can differ between documents. With 1048576 rows
    // the first value is 1048575, an index that can go straight into EndRow.
    Reference<table::XColumnRowRange> cr(s, UNO_QUERY_THROW);
    return {cr->getRows()->getCount() - 1, cr->getColumns()->getCount() - 1};
}

// The UNO position calls take the column before the row, the reverse of address() below. An
// address outside the sheet makes this call throw, and for ranges built without an upper bound
// check this is where it shows.
Reference<table::XCellRange> cellRange(const RangeState& r)
{
    const auto s = sheetAt(*r.b, r.addr.Sheet);
    return s->getCellRangeByPosition(r.addr.StartColumn, r.addr.StartRow, r.addr.EndColumn,
                                     r.addr.EndRow);
}

// The top left cell stands for the whole range wherever one cell is needed, as in Value, Text, Top
// and Left.
Reference<table::XCell> firstCell(const RangeState& r)
{
    const auto s = sheetAt(*r.b, r.addr.Sheet);
    return s->getCellByPosition(r.addr.StartColumn, r.addr.StartRow);
}

// Judged by the address, not by Kind, so a range of plain cells that spans the full width counts
// as whole rows. A range over the whole sheet passes both this and wholeColumns, which is why
// Insert and Delete ask for rows first.
bool wholeRows(const RangeState& r)
{
    const auto lim = sheetLimits(sheetAt(*r.b, r.addr.Sheet));
    return r.addr.StartColumn == 0 && r.addr.EndColumn >= lim.second;
}

bool wholeColumns(const RangeState& r)
{
    const auto lim = sheetLimits(sheetAt(*r.b, r.addr.Sheet));
    return r.addr.StartRow == 0 && r.addr.EndRow >= lim.first;
}

// A workbook handle can outlive the application's state, so the weak pointer may fail to lock.
// Callers that cannot work without the state use this; Close and Delete lock the pointer
// themselves and carry on without it.
std::shared_ptr<AppState> appOf(const BookState& b)
{
    auto a = b.app.lock();
    if (!a)
        raise(err::ServerUnavailable, QStringLiteral("The application has been closed"), source);
    return a;
}

// Moves only the view and leaves the selection recorded in BookState alone. Copy and Paste depend
// on that: they point the view at the cells they need and then call this again with the recorded
// selection. The sheet is switched before selecting, and only when another one is active.
void selectInView(BookState& b, const RangeState& r)
{
    Reference<css::frame::XController> c = controllerOf(b);
    Reference<sheet::XSpreadsheetView> view(c, UNO_QUERY);
    const auto s = sheetAt(b, r.addr.Sheet);
    if (view.is() && activeSheetIndex(b) != r.addr.Sheet)
        view->setActiveSheet(s);
    Reference<css::view::XSelectionSupplier> sel(c, UNO_QUERY);
    if (sel.is())
        sel->select(Any(cellRange(r)));
}

bool contains(const CellRangeAddress& outer, const CellRangeAddress& inner)
{
    return outer.Sheet == inner.Sheet && inner.StartRow >= outer.StartRow
        && inner.EndRow <= outer.EndRow && inner.StartColumn >= outer.StartColumn
        && inner.EndColumn <= outer.EndColumn;
}

QString cellText(const Reference<table::XCell>& c)
{
    Reference<css::text::XText> t(c, UNO_QUERY_THROW);
    return toQ(t->getString());
}

// Calc keeps dates as numbers, so a date cell comes back as its serial number in a double. The
// text as shown comes from cellText instead.
Variant cellValue(const Reference<table::XCell>& c)
{
    switch (c->getType()) {
    case table::CellContentType_EMPTY:
        return Variant();
    case table::CellContentType_VALUE:
        return Variant(c->getValue());
    case table::CellContentType_TEXT:
        return Variant(cellText(c));
    case table::CellContentType_FORMULA: {
        // A formula cell says nothing about its result through getType, so the result type is read
        // separately. Anything but a plain number, an error included, is returned as text.
        sal_Int32 type = getProp<sal_Int32>(c, "FormulaResultType2");
        if (type == sheet::FormulaResult::VALUE)
            return Variant(c->getValue());
        return Variant(cellText(c));
    }
    default:
        return Variant(cellText(c));
    }
}

// Plain decimal numbers become numbers; everything else stays the text it is. Leading zeros
// (postcodes, phone numbers) keep a text a text.
std::optional<double> asNumber(const QString& s)
{
    // Both separators pass, so 12,5 and 12.5 get further while 007, 1e5 and +3 stay text. A single
    // 0 before the separator is allowed, so 0.5 is a number.
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]*)([.,][0-9]+)?$"));
    if (!plain.match(s).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The system locale goes first because it decides what a comma means: with a decimal comma,
    // 12,5 reads as 12.5. What it rejects is tried once more with a decimal point. If both fail
    // the value stays text, even though it matched the pattern.
    double d = QLocale::system().toDouble(s, &ok);
    if (!ok)
        d = QLocale::c().toDouble(s, &ok);
    if (!ok)
        return std::nullopt;
    return d;
}

// Picks the cell type from the value: empty and null clear the contents, numeric kinds go in as
// numbers, and the rest is judged by its text. Range::setValue uses this for a single cell and
// repeats the same choices for a block, so a change here belongs there too.
void setCellValue(const Reference<table::XCell>& c, const Variant& v)
{
    switch (v.kind()) {
    case automation::VarKind::Empty:
    case automation::VarKind::Null:
        // An empty formula empties the cell, so that it reads back as EMPTY and not as a text of
        // length zero.
        c->setFormula(rtl::OUString());
        return;
    case automation::VarKind::Bool:
    case automation::VarKind::Long:
    case automation::VarKind::LongLong:
    case automation::VarKind::Double:
    case automation::VarKind::Currency:
        c->setValue(v.toDouble());
        return;
    default:
        break;
    }
    const QString s = v.toString();
    if (s.isEmpty()) {
        c->setFormula(rtl::OUString());
        return;
    }
    // A numeric string becomes a real number that formulas can add up: "12" is stored as 12, while
    // "0123" fails asNumber and keeps its zero as text.
    if (auto d = asNumber(s)) {
        c->setValue(*d);
        return;
    }
    // Written through the text interface, which does not interpret its input. A value such as =A1
    // is therefore stored as those characters, not as a formula.
    Reference<css::text::XText> t(c, UNO_QUERY_THROW);
    t->setString(toOU(s));
}

// For properties that a given descriptor may not have. False means that the property was not set;
// the caller can go on without it.
template <class T>
bool trySetProp(const Reference<css::uno::XInterface>& o, const char* name, const T& v)
{
    try {
        setProp(o, name, v);
        return true;
    } catch (const css::uno::Exception&) {
        return false;
    }
}

// Search options shared by Find and Replace. Text is always literal.
void describeSearch(const Reference<css::uno::XInterface>& d, long lookAt, long searchOrder,
                    bool matchCase, std::optional<long> lookIn)
{
    // With xlWhole a search for 10 does not find a cell holding 100; with any other value it does.
    setProp(d, "SearchWords", lookAt == xlWhole); // "entire cells" here
    setProp(d, "SearchCaseSensitive", matchCase);
    // Anything but xlByColumns means by rows, so an unknown order falls back to rows.
    setProp(d, "SearchByRow", searchOrder != xlByColumns);
    setProp(d, "SearchRegularExpression", false);
    // Wildcards have to be off for literal text, or * and ? in the search text would match other
    // characters. These two go through trySetProp so that an office without the property can still
    // search.
    trySetProp(d, "SearchWildcard", false);
    trySetProp(d, "SearchSimilarity", false);
    // Replace passes no value here and leaves the descriptor's own setting in place. For Find,
    // xlFormulas gives 0, and any other value searches the cell values with 1.
    if (lookIn)
        setProp(d, "SearchType", sal_Int16(*lookIn == xlFormulas ? 0 : 1));
}

// Reading accepts whatever the cell has: an alignment without a counterpart in the list is
// reported as xlGeneral. Writing, below, is strict and raises on an unknown number.
long toExcelHorizontal(table::CellHoriJustify j)
{
    switch (j) {
    case table::CellHoriJustify_LEFT: return xlLeft;
    case table::CellHoriJustify_CENTER: return xlCenter;
    case table::CellHoriJustify_RIGHT: return xlRight;
    case table::CellHoriJustify_BLOCK: return xlJustify;
    default: return xlGeneral;
    }
}

// The setter calls this before it touches the document, so an invalid number raises and leaves the
// cells as they were.
table::CellHoriJustify fromExcelHorizontal(long v)
{
    switch (v) {
    case xlLeft: return table::CellHoriJustify_LEFT;
    case xlCenter: return table::CellHoriJustify_CENTER;
    case xlRight: return table::CellHoriJustify_RIGHT;
    case xlJustify: return table::CellHoriJustify_BLOCK;
    case xlGeneral: return table::CellHoriJustify_STANDARD;
    }
    raise(automation::err::InvalidCall, QStringLiteral("Invalid alignment %1").arg(v), source);
}

// A cell left at the standard alignment reads as xlBottom. Writing that value back sets BOTTOM
// explicitly, so a read followed by a write is not neutral for the stored property.
long toExcelVertical(sal_Int32 v)
{
    switch (v) {
    case table::CellVertJustify2::TOP: return xlTop;
    case table::CellVertJustify2::CENTER: return xlCenter;
    case table::CellVertJustify2::BLOCK: return xlJustify;
    default: return xlBottom; // the spreadsheet's standard is the bottom
    }
}

sal_Int32 fromExcelVertical(long v)
{
    switch (v) {
    case xlTop: return table::CellVertJustify2::TOP;
    case xlCenter: return table::CellVertJustify2::CENTER;
    case xlBottom: return table::CellVertJustify2::BOTTOM;
    case xlJustify: return table::CellVertJustify2::BLOCK;
    }
    raise(automation::err::InvalidCall, QStringLiteral("Invalid alignment %1").arg(v), source);
}

// UNO measures in hundredths of a millimetre, of which an inch has 2540, and an inch has 72
// points. One point is about 35.28 units, so a row of 12.75 points is 450 units high after
// rounding.
constexpr double hmmPerPoint = 2540.0 / 72.0;
constexpr int MaxReplaceText = 255;

// Chooses the export filter by the part after the last dot, ignoring case, so REPORT.XLSX and
// report.xlsx are treated alike. A name with an unknown extension or none gets the xlsx filter;
// the file name itself is not changed.
QString filterFor(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("xlsx"))
        return QStringLiteral("Calc MS Excel 2007 XML");
    if (ext == QLatin1String("xltx"))
        return QStringLiteral("Calc MS Excel 2007 XML Template");
    if (ext == QLatin1String("xls") || ext == QLatin1String("xlt"))
        return QStringLiteral("MS Excel 97");
    if (ext == QLatin1String("ods"))
        return QStringLiteral("calc8");
    if (ext == QLatin1String("csv"))
        return QStringLiteral("Text - txt - csv (StarCalc)");
    if (ext == QLatin1String("pdf"))
        return QStringLiteral("calc_pdf_Export");
    return QStringLiteral("Calc MS Excel 2007 XML");
}

// An absolute path becomes a file URL. Anything else, such as a web or mail address, passes
// through as it came.
QString linkUrl(const QString& address)
{
    if (address.startsWith(QLatin1Char('/')))
        return fileUrl(address);
    return address;
}

} // namespace

namespace detail {

// Does not check the address. One that lies outside the sheet makes a valid looking Range that
// still answers Row and Column, and fails when its cells are first fetched.
Range Access::range(std::shared_ptr<BookState> b, CellRangeAddress a, Kind k)
{
    Range r;
    r.r_ = std::make_shared<RangeState>(RangeState{std::move(b), a, k});
    return r;
}
// The guard for default constructed ranges: an empty handle raises the object-not-set error here
// instead of dereferencing a null pointer. The reference belongs to the handle's shared state and
// must not outlive it.
const RangeState& Access::of(const Range& r)
{
    if (!r.r_)
        automation::raiseObjectNotSet();
    return *r.r_;
}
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

} // namespace detail

namespace {

using detail::Access;

Reference<css::drawing::XShapes> drawPage(const Reference<sheet::XSpreadsheet>& s)
{
    Reference<css::drawing::XDrawPageSupplier> dps(s, UNO_QUERY_THROW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Still the way to a sheet's own drawing layer.
    return Reference<css::drawing::XShapes>(dps->getDrawPage(), UNO_QUERY_THROW);
#pragma GCC diagnostic pop
}

// Takes row, column, row, column, 0-based with both ends included, whereas the UNO position calls
// want the column first. Mixing up the two orders compiles without complaint.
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

// Guards only the lower end of a 1-based index. The upper end depends on the sheet, and is checked
// by callers that already know its limits or by the office when the cells are fetched.
void checkIndex(long v, const char* what)
{
    if (v < 1)
        raise(automation::err::InvalidCall,
              QStringLiteral("Invalid %1 %2").arg(QLatin1String(what)).arg(v), source);
}

// Every cell of a range, by rows, bounded to the used area so that whole rows stay cheap.
template <class F>
void forEachCell(const RangeState& r, F&& f)
{
    const auto s = sheetAt(*r.b, r.addr.Sheet);
    Reference<sheet::XSheetCellCursor> cur = s->createCursor();
    Reference<sheet::XUsedAreaCursor> used(cur, UNO_QUERY_THROW);
    // False moves the cursor without stretching it, so it ends up as the single last used cell and
    // its EndRow and EndColumn are the bounds wanted.
    used->gotoEndOfUsedArea(false);
    Reference<sheet::XCellRangeAddressable> end(cur, UNO_QUERY_THROW);
    const auto last = end->getRangeAddress();
    // Rows 3 to 1048576 of a sheet used down to row 40 are walked as rows 3 to 40. A range that
    // begins below or to the right of the used area gives a bound smaller than its start, and f is
    // not called.
    const sal_Int32 r2 = std::min(r.addr.EndRow, last.EndRow);
    const sal_Int32 c2 = std::min(r.addr.EndColumn, last.EndColumn);
    for (sal_Int32 row = r.addr.StartRow; row <= r2; ++row)
        for (sal_Int32 col = r.addr.StartColumn; col <= c2; ++col)
            f(s->getCellByPosition(col, row), row, col);
}

// Shapes and text fields are created by the document that will hold them, not by the global
// service manager.
Reference<css::lang::XMultiServiceFactory> factoryOf(const BookState& b)
{
    return Reference<css::lang::XMultiServiceFactory>(b.doc, UNO_QUERY_THROW);
}

// Tries an orderly close first and disposes of the document if that throws. Exceptions are
// swallowed in both steps, so callers can finish their own tidying up, such as clearing doc and
// leaving the list.
void closeComponent(const Reference<css::uno::XInterface>& doc)
{
    try {
        Reference<css::util::XCloseable> c(doc, UNO_QUERY);
        if (c.is()) {
            // True hands over ownership: a party that vetoes the close becomes responsible for
            // closing the document later. The veto arrives as an exception, after which the code
            // below disposes of it.
            c->close(true);
            return;
        }
    } catch (const css::uno::Exception&) {
    }
    try {
        Reference<css::lang::XComponent> comp(doc, UNO_QUERY);
        if (comp.is())
            comp->dispose();
    } catch (const css::uno::Exception&) {
    }
}

// Sets the print option in the configuration of the running instance. The node is opened for
// updating and left alone if it already has the wanted value, which saves a commit on repeated
// prints of the same kind.
void setAllSheets(const Instance& inst, bool all)
{
    auto provider = css::configuration::theDefaultProvider::get(inst.context());
    css::beans::NamedValue path;
    path.Name = rtl::OUString("nodepath");
    path.Value <<= rtl::OUString("/org.openoffice.Office.Calc/Print/Other");
    Sequence<Any> args(1);
    args.getArray()[0] <<= path;
    Reference<css::uno::XInterface> node = provider->createInstanceWithArguments(
        rtl::OUString("com.sun.star.configuration.ConfigurationUpdateAccess"), args);
    if (getProp<bool>(node, "AllSheets") == all)
        return;
    setProp(node, "AllSheets", all);
    // A value set on an update access stays pending until it is committed; without this line the
    // print would still use the old setting.
    Reference<css::util::XChangesBatch>(node, UNO_QUERY_THROW)->commitChanges();
}

// Prints one sheet when sheetIndex is given and the whole workbook when it is not. The two cases
// differ in the AllSheets setting and in the Selection option, and both have to agree with
// sheetIndex.
long print(const BookState& b, std::optional<long> sheetIndex)
{
    checkOpen(b);
    // Tested before the print setting is changed, so a machine without a default printer fails
    // early and leaves the configuration untouched.
    if (defaultPrinterName().isEmpty())
        fail(QStringLiteral("PrintOut method failed: there is no default printer"));
    const QString title = b.path.isEmpty() ? QStringLiteral("Workbook") : QFileInfo(b.path).fileName();
    return office(QStringLiteral("PrintOut"), [&] {
        // What an unattended print takes in is the instance's print setting "all sheets"; the
        // profile is ours alone, so it is set for each print. One sheet is also named as the
        // selection.
        setAllSheets(*b.inst, !sheetIndex);
        Sequence<css::beans::PropertyValue> opts =
            sheetIndex ? props({prop("Selection", Any(sheetAt(b, *sheetIndex)))}) : Sequence<css::beans::PropertyValue>();
        return printOnDefaultPrinter(b.doc, opts, title);
    });
}

} // namespace

// ---- Font ----

QString Font::Name() const
{
    // Font holds the range's state, not a copy of the format. Each of its methods fetches the
    // cells again, so a Font kept by the caller shows later changes and fails once the workbook is
    // closed.
    return office(QStringLiteral("Font.Name"),
                  [&] { return toQ(getProp<rtl::OUString>(cellRange(*r_), "CharFontName")); });
}
void Font::setName(const QString& v)
{
    office(QStringLiteral("Font.Name"), [&] { setProp(cellRange(*r_), "CharFontName", toOU(v)); });
}
double Font::Size() const
{
    return office(QStringLiteral("Font.Size"),
                  [&] { return double(getProp<float>(cellRange(*r_), "CharHeight")); });
}
void Font::setSize(double v)
{
    // The property is a float, and a UNO Any keeps the type it was given, so the double is
    // narrowed before it is passed on.
    office(QStringLiteral("Font.Size"), [&] { setProp(cellRange(*r_), "CharHeight", float(v)); });
}
bool Font::Bold() const
{
    return office(QStringLiteral("Font.Bold"), [&] {
        // Any weight above normal counts as bold, including semi-bold. Setting Bold writes one of
        // two weights, so setting it on a heavier face brings that down to plain bold.
        return getProp<float>(cellRange(*r_), "CharWeight") > css::awt::FontWeight::NORMAL;
    });
}
void Font::setBold(bool v)
{
    office(QStringLiteral("Font.Bold"), [&] {
        setProp(cellRange(*r_), "CharWeight",
                float(v ? css::awt::FontWeight::BOLD : css::awt::FontWeight::NORMAL));
    });
}
bool Font::Italic() const
{
    return office(QStringLiteral("Font.Italic"), [&] {
        const auto s = getProp<css::awt::FontSlant>(cellRange(*r_), "CharPosture");
        // Oblique counts as italic when read, while setItalic(true) stores ITALIC.
        return s == css::awt::FontSlant_ITALIC || s == css::awt::FontSlant_OBLIQUE;
    });
}
void Font::setItalic(bool v)
{
    office(QStringLiteral("Font.Italic"), [&] {
        setProp(cellRange(*r_), "CharPosture",
                v ? css::awt::FontSlant_ITALIC : css::awt::FontSlant_NONE);
    });
}

// ---- Range ----

long Range::Row() const { return Access::of(*this).addr.StartRow + 1; }
// The address of C5 holds column 2 and row 4, so Column gives 3 and Row gives 5. For a larger
// range both speak of its top left cell.
long Range::Column() const { return Access::of(*this).addr.StartColumn + 1; }

Range Range::Rows() const
{
    const auto& r = Access::of(*this);
    return Access::range(r.b, r.addr, Kind::Rows);
}
Range Range::Columns() const
{
    const auto& r = Access::of(*this);
    return Access::range(r.b, r.addr, Kind::Columns);
}
// Counts from the top of this range, not of the sheet, and may run past its end. In B3:D10,
// Rows(2) is B4:D4 and Rows(20) is B22:D22. The result has Kind::Cells, so its Count gives 3 cells
// and not 1 row.
Range Range::Rows(long index) const
{
    checkIndex(index, "row");
    const auto& r = Access::of(*this);
    const sal_Int32 row = r.addr.StartRow + sal_Int32(index) - 1;
    return Access::range(r.b, address(r.addr.Sheet, row, r.addr.StartColumn, row, r.addr.EndColumn),
                         Kind::Cells);
}
Range Range::Columns(long index) const
{
    checkIndex(index, "column");
    const auto& r = Access::of(*this);
    const sal_Int32 col = r.addr.StartColumn + sal_Int32(index) - 1;
    return Access::range(r.b, address(r.addr.Sheet, r.addr.StartRow, col, r.addr.EndRow, col),
                         Kind::Cells);
}
// Relative to the top left cell and not confined to the range: in a range starting at B3, Cells(2,
// 3) is D4, because row 2 + 2 - 1 = 3 and column 1 + 3 - 1 = 3 are 0-based.
Range Range::Cells(long row, long column) const
{
    checkIndex(row, "row");
    checkIndex(column, "column");
    const auto& r = Access::of(*this);
    const sal_Int32 rr = r.addr.StartRow + sal_Int32(row) - 1;
    const sal_Int32 cc = r.addr.StartColumn + sal_Int32(column) - 1;
    return Access::range(r.b, address(r.addr.Sheet, rr, cc, rr, cc), Kind::Cells);
}
long Range::Count() const
{
    const auto& r = Access::of(*this);
    const long rows = r.addr.EndRow - r.addr.StartRow + 1;
    const long cols = r.addr.EndColumn - r.addr.StartColumn + 1;
    switch (r.kind) {
    case Kind::Rows: return rows;
    case Kind::Columns: return cols;
    case Kind::Cells: break;
    }
    // A sheet of 1048576 rows and 16384 columns has over 17 thousand million cells, so this
    // product depends on long having 64 bits.
    return rows * cols;
}

// Gives the value of the top left cell even for a block; no array of values is built.
Variant Range::Value() const
{
    return office(QStringLiteral("Range.Value"), [&] { return cellValue(firstCell(Access::of(*this))); });
}

// Takes one of three ways: a single cell goes to setCellValue, an empty value clears the block,
// and any other value is repeated in all cells of the block.
void Range::setValue(const Variant& v)
{
    const auto& r = Access::of(*this);
    office(QStringLiteral("Range.Value"), [&] {
        // Widened before multiplying, because the cell count of whole rows or columns can exceed
        // 32 bits.
        const qint64 cells = qint64(r.addr.EndRow - r.addr.StartRow + 1)
                           * qint64(r.addr.EndColumn - r.addr.StartColumn + 1);
        if (cells == 1) {
            setCellValue(firstCell(r), v);
            return;
        }
        // Matches what setCellValue treats as empty. Clearing needs no array, so it comes before
        // the size limit and works for whole columns too.
        const bool clear = v.isEmpty() || v.isNull()
                        || (v.kind() == automation::VarKind::String && v.toString().isEmpty());
        if (clear) {
            Reference<sheet::XSheetOperation> op(cellRange(r), UNO_QUERY_THROW);
            // Only contents are named here, so number formats, fonts, borders and notes survive
            // the clearing.
            op->clearContents(sheet::CellFlags::VALUE | sheet::CellFlags::DATETIME
                              | sheet::CellFlags::STRING | sheet::CellFlags::FORMULA);
            return;
        }
        // Filling needs an array entry for each cell, both here and in the call to the office.
        // Exactly 1000000 cells still pass; a whole column of 1048576 rows does not.
        constexpr qint64 maxCells = 1000000;
        if (cells > maxCells)
            fail(QStringLiteral("Value: %1 cells are too many to fill").arg(cells));
        // One call for the block, not one per cell.
        Any one;
        switch (v.kind()) {
        case automation::VarKind::Bool:
        case automation::VarKind::Long:
        case automation::VarKind::LongLong:
        case automation::VarKind::Double:
        case automation::VarKind::Currency:
            one <<= v.toDouble();
            break;
        default:
            if (auto d = asNumber(v.toString()))
                one <<= *d;
            else
                one <<= toOU(v.toString());
        }
        const sal_Int32 h = r.addr.EndRow - r.addr.StartRow + 1;
        const sal_Int32 w = r.addr.EndColumn - r.addr.StartColumn + 1;
        // One row is built and then assigned to each place in data. UNO sequences share their
        // storage until written to, so the block costs little more than a single row on this side.
        Sequence<Any> row(w);
        for (sal_Int32 c = 0; c < w; ++c)
            row.getArray()[c] = one;
        Sequence<Sequence<Any>> data(h);
        for (sal_Int32 i = 0; i < h; ++i)
            data.getArray()[i] = row;
        Reference<sheet::XCellRangeData> cr(cellRange(r), UNO_QUERY_THROW);
        // setDataArray wants exactly as many rows and columns as the range has and throws
        // otherwise, so h and w must come from the same address as the range. Strings go in as
        // text, not as formulas.
        cr->setDataArray(data);
    });
}

QString Range::Text() const
{
    return office(QStringLiteral("Range.Text"), [&] { return cellText(firstCell(Access::of(*this))); });
}

void Range::Select()
{
    const auto& r = Access::of(*this);
    // The view is moved first. If that raises, the recorded selection and active cell keep their
    // old values and still match what ActiveCell and Paste expect.
    office(QStringLiteral("Range.Select"), [&] {
        selectInView(*r.b, r);
        r.b->selection = r.addr;
        r.b->activeRow = r.addr.StartRow;
        r.b->activeColumn = r.addr.StartColumn;
    });
}

// Moves the active cell within the selection, or selects anew when the cell lies outside. With
// A1:C3 selected, activating B2 leaves the selection alone and records row 1, column 1; activating
// E5 selects E5. Only the range's top left cell is tested.
void Range::Activate()
{
    const auto& r = Access::of(*this);
    CellRangeAddress cell = address(r.addr.Sheet, r.addr.StartRow, r.addr.StartColumn,
                                    r.addr.StartRow, r.addr.StartColumn);
    if (!contains(r.b->selection, cell)) {
        Select();
        return;
    }
    checkOpen(*r.b);
    r.b->activeRow = cell.StartRow;
    r.b->activeColumn = cell.StartColumn;
}

// Fills two separate stores: copy mode in AppState, which Insert reads, and the shared clipboard,
// which Worksheet::Paste reads.
void Range::Copy()
{
    const auto& r = Access::of(*this);
    auto app = appOf(*r.b);
    checkOpen(*r.b);
    // Set before the view is involved, so Insert works from the address even if the view cannot
    // supply a transferable. The address is remembered, not the contents: a cell changed after
    // Copy is inserted as it then stands.
    app->copyMode = true;
    app->copyBook = r.b;
    app->copyAddr = r.addr;
    // The copy also becomes the instance-wide copy, so that a later paste (here or in a document)
    // takes these cells.
    office(QStringLiteral("Range.Copy"), [&] {
        Reference<css::datatransfer::XTransferableSupplier> ts(controllerOf(*r.b), UNO_QUERY);
        if (!ts.is())
            return;
        // getTransferable takes what is selected in the view and accepts no range, so the range
        // has to be selected first.
        selectInView(*r.b, r);
        auto t = ts->getTransferable();
        if (!t.is())
            return;
        ClipContent c;
        c.transferable = t;
        // Kept so that a later paste can tell whether the instance that supplied the copy is still
        // running.
        c.source = r.b->inst;
        clipboard() = c;
        // The view's selection goes back to where the caller had it.
        RangeState back{r.b, r.b->selection, Kind::Cells};
        selectInView(*r.b, back);
    });
}

// Without copy mode this makes room of the range's own size and leaves it blank. In copy mode it
// makes room for the copied cells and copies them in, and copy mode stays on, so the same cells
// can be inserted again and again.
void Range::Insert(std::optional<long> Shift)
{
    const auto& r = Access::of(*this);
    auto app = appOf(*r.b);
    office(QStringLiteral("Range.Insert"), [&] {
        const auto s = sheetAt(*r.b, r.addr.Sheet);
        const auto lim = sheetLimits(s);
        Reference<sheet::XCellRangeMovement> mv(s, UNO_QUERY_THROW);
        // Rows are tested first, so a range over the whole sheet is inserted as rows. Shift
        // matters only for a block that is neither whole rows nor whole columns, and without
        // xlShiftToRight such a block moves cells down.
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
        // copyRange moves data between places in one document and cannot name another one, so a
        // source in a different workbook is refused before anything is shifted.
        if (src != r.b)
            fail(QStringLiteral("Insert method of Range class failed: copied cells of another workbook"));

        // The copied cells go in: room of their size first, then their contents and formats.
        CellRangeAddress from = app->copyAddr;
        // The room made follows the copied cells, not the size of this range. With A1:B2 copied, h
        // and w are both 2, and Insert on D5 makes room at D5:E6.
        const sal_Int32 h = from.EndRow - from.StartRow + 1;
        const sal_Int32 w = from.EndColumn - from.StartColumn + 1;
        RangeState srcState{r.b, from, Kind::Cells};
        const bool copyRows = wholeRows(srcState);
        CellRangeAddress ins = r.addr;
        sheet::CellInsertMode mode;
        if (copyRows) {
            // Copied whole rows go in as whole rows wherever the target starts. With rows 2 and 3
            // copied, Insert on B10 makes new rows 10 and 11.
            ins.StartColumn = 0;
            ins.EndColumn = lim.second;
            ins.EndRow = ins.StartRow + h - 1;
            mode = sheet::CellInsertMode_ROWS;
        } else {
            ins.EndRow = ins.StartRow + h - 1;
            ins.EndColumn = ins.StartColumn + w - 1;
            mode = right ? sheet::CellInsertMode_RIGHT : sheet::CellInsertMode_DOWN;
        }
        // Has to come before the copying, or the copied cells would overwrite those standing at
        // the target instead of pushing them aside.
        mv->insertCells(ins, mode);
        // Cells below (or right of) the insertion moved, the copied ones too when they were there.
        if (from.Sheet == ins.Sheet) {
            // With rows 5 and 6 copied (4 to 5 in the address) and an insertion at row 3, h is 2
            // and the source now stands at rows 7 and 8 (6 to 7). Without this step the copy below
            // would read the wrong rows. An insertion at the source's own first row moves it in
            // the same way.
            if (mode == sheet::CellInsertMode_ROWS && from.StartRow >= ins.StartRow) {
                from.StartRow += h;
                from.EndRow += h;
            } else if (mode == sheet::CellInsertMode_DOWN && from.StartRow >= ins.StartRow
                       && from.StartColumn >= ins.StartColumn && from.EndColumn <= ins.EndColumn) {
                from.StartRow += h;
                from.EndRow += h;
            } else if (mode == sheet::CellInsertMode_RIGHT && from.StartColumn >= ins.StartColumn
                       && from.StartRow >= ins.StartRow && from.EndRow <= ins.EndRow) {
                // Moving right shifts only the rows that the insertion covers, so the source moves
                // only if it lies wholly within them. The branch for moving down makes the same
                // test on columns.
                from.StartColumn += w;
                from.EndColumn += w;
            }
            // Stored before the copying, so that the next Insert starts from where the cells now
            // are.
            app->copyAddr = from;
        }
        css::table::CellAddress dest;
        dest.Sheet = ins.Sheet;
        dest.Column = ins.StartColumn;
        dest.Row = ins.StartRow;
        // The destination needs just its top left cell; the size comes from the source. The source
        // range is the adjusted one, since the cells have already been moved.
        mv->copyRange(dest, from);
        if (copyRows) {
            // Row heights do not come with the cells.
            Reference<table::XColumnRowRange> cr(s, UNO_QUERY_THROW);
            // These are the rows of the whole sheet, so they can be indexed with the row numbers
            // from the addresses.
            Reference<css::container::XIndexAccess> allRows(cr->getRows(), UNO_QUERY_THROW);
            for (sal_Int32 i = 0; i < h; ++i) {
                Reference<css::uno::XInterface> a(allRows->getByIndex(from.StartRow + i), UNO_QUERY_THROW);
                Reference<css::uno::XInterface> b(allRows->getByIndex(ins.StartRow + i), UNO_QUERY_THROW);
                // A row that fits its height to its contents stays that way in the copy. Setting a
                // number would turn that off, so the height is copied only for rows with a fixed
                // one.
                if (getProp<bool>(a, "OptimalHeight"))
                    setProp(b, "OptimalHeight", true);
                else
                    setProp(b, "Height", getProp<sal_Int32>(a, "Height"));
            }
        }
    });
}

// Chooses between rows, columns and a block as Insert does, with up as the direction unless
// xlShiftToLeft is given. The range keeps its address, so afterwards it refers to the cells that
// moved into the gap. If the removal raises, copy mode is not ended.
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

// Returns a single cell, or nothing when there is no hit. All hits are collected and put in order
// here, because the first hit in the office's own order is not the one to return.
std::optional<Range> Range::Find(const FindArgs& a) const
{
    const auto& r = Access::of(*this);
    return office(QStringLiteral("Range.Find"), [&]() -> std::optional<Range> {
        if (a.What.isEmpty())
            raise(automation::err::InvalidCall, QStringLiteral("Find: nothing to find"), source);
        Reference<css::util::XSearchable> search(cellRange(r), UNO_QUERY_THROW);
        Reference<css::util::XSearchDescriptor> d = search->createSearchDescriptor();
        d->setSearchString(toOU(a.What));
        describeSearch(d, a.LookAt, a.SearchOrder, a.MatchCase, a.LookIn);
        Reference<css::container::XIndexAccess> found = search->findAll(d);
        if (!found.is() || found->getCount() == 0)
            return std::nullopt;
        // The hits may come as blocks of neighbouring cells.
        QList<std::pair<sal_Int32, sal_Int32>> cells;
        for (sal_Int32 i = 0; i < found->getCount(); ++i) {
            Reference<sheet::XCellRangeAddressable> ra(found->getByIndex(i), UNO_QUERY);
            if (!ra.is())
                continue;
            const auto x = ra->getRangeAddress();
            // A block such as B2:B4 counts as three hits, or the sorting below could not tell its
            // cells apart.
            for (sal_Int32 row = x.StartRow; row <= x.EndRow; ++row)
                for (sal_Int32 col = x.StartColumn; col <= x.EndColumn; ++col)
                    cells.append({row, col});
        }
        if (cells.isEmpty())
            return std::nullopt;
        const bool byRows = a.SearchOrder != xlByColumns;
        // Pairs compare by their first member, so as (row, column) they sort by rows. By columns
        // the members change places: B1 becomes (1, 0) and comes after A9, which is (0, 8).
        auto key = [byRows](const std::pair<sal_Int32, sal_Int32>& c) {
            return byRows ? c : std::make_pair(c.second, c.first);
        };
        std::sort(cells.begin(), cells.end(), [&](const auto& x, const auto& y) { return key(x) < key(y); });
        // The search begins after the first cell and comes round to it last.
        const std::pair<sal_Int32, sal_Int32> first{r.addr.StartRow, r.addr.StartColumn};
        auto hit = cells.front();
        // In A1:C5 with hits in A1, B2 and C3 the result is B2. With a hit in A1 alone, A1 is
        // returned.
        if (hit == first && cells.size() > 1)
            hit = cells[1];
        return Access::range(r.b, address(r.addr.Sheet, hit.first, hit.second, hit.first, hit.second),
                             Kind::Cells);
    });
}

// True means that the call went through, not that something was replaced, as the number of
// replacements is dropped. An empty search text and texts that are too long raise before the
// document is touched.
bool Range::Replace(const ReplaceArgs& a)
{
    const auto& r = Access::of(*this);
    return office(QStringLiteral("Range.Replace"), [&] {
        if (a.What.isEmpty())
            raise(automation::err::InvalidCall, QStringLiteral("Replace: nothing to find"), source);
        // The spreadsheet takes at most 255 characters in each of the two texts.
        if (a.What.size() > MaxReplaceText || a.Replacement.size() > MaxReplaceText)
            fail(QStringLiteral("Replace method of Range class failed: a text longer than %1 characters").arg(MaxReplaceText));
        // The replacement runs on the range's own interface and so stays within these cells.
        Reference<css::util::XReplaceable> rep(cellRange(r), UNO_QUERY_THROW);
        Reference<css::util::XReplaceDescriptor> d = rep->createReplaceDescriptor();
        d->setSearchString(toOU(a.What));
        d->setReplaceString(toOU(a.Replacement));
        // Shares the literal search settings with Find, but has no place to look in to pass on.
        describeSearch(d, a.LookAt, a.SearchOrder, a.MatchCase, std::nullopt);
        rep->replaceAll(Reference<css::util::XSearchDescriptor>(d.get()));
        return true;
    });
}

Font Range::Font() const
{
    // Called for its check alone: an empty range raises here, because the Font methods dereference
    // the pointer without testing it.
    Access::of(*this);
    return Access::font(r_);
}

long Range::HorizontalAlignment() const
{
    return office(QStringLiteral("HorizontalAlignment"), [&] {
        return toExcelHorizontal(getProp<table::CellHoriJustify>(cellRange(Access::of(*this)), "HoriJustify"));
    });
}
void Range::setHorizontalAlignment(long v)
{
    const auto j = fromExcelHorizontal(v);
    office(QStringLiteral("HorizontalAlignment"), [&] { setProp(cellRange(Access::of(*this)), "HoriJustify", j); });
}
long Range::VerticalAlignment() const
{
    return office(QStringLiteral("VerticalAlignment"), [&] {
        return toExcelVertical(getProp<sal_Int32>(cellRange(Access::of(*this)), "VertJustify"));
    });
}
void Range::setVerticalAlignment(long v)
{
    const sal_Int32 j = fromExcelVertical(v);
    office(QStringLiteral("VerticalAlignment"), [&] { setProp(cellRange(Access::of(*this)), "VertJustify", j); });
}
bool Range::WrapText() const
{
    return office(QStringLiteral("WrapText"), [&] { return getProp<bool>(cellRange(Access::of(*this)), "IsTextWrapped"); });
}
void Range::setWrapText(bool v)
{
    office(QStringLiteral("WrapText"), [&] { setProp(cellRange(Access::of(*this)), "IsTextWrapped", v); });
}

// True only if all rows or columns of the range are hidden; the first visible one ends the search.
bool Range::Hidden() const
{
    const auto& r = Access::of(*this);
    return office(QStringLiteral("Hidden"), [&] {
        Reference<table::XColumnRowRange> cr(cellRange(r), UNO_QUERY_THROW);
        // A range made by Rows() or Columns() says itself what is meant. Plain cells are judged by
        // their address: the full width means rows, anything else is treated as columns. The
        // setter uses the same rule, and the two have to stay alike.
        const bool rows = r.kind == Kind::Rows || (r.kind == Kind::Cells && wholeRows(r));
        Reference<css::container::XIndexAccess> items(
            rows ? Reference<css::uno::XInterface>(cr->getRows()) : Reference<css::uno::XInterface>(cr->getColumns()),
            UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < items->getCount(); ++i) {
            Reference<css::uno::XInterface> it(items->getByIndex(i), UNO_QUERY_THROW);
            if (getProp<bool>(it, "IsVisible"))
                return false;
        }
        return true;
    });
}
void Range::setHidden(bool v)
{
    const auto& r = Access::of(*this);
    office(QStringLiteral("Hidden"), [&] {
        Reference<table::XColumnRowRange> cr(cellRange(r), UNO_QUERY_THROW);
        const bool rows = r.kind == Kind::Rows || (r.kind == Kind::Cells && wholeRows(r));
        Reference<css::uno::XInterface> items = rows ? Reference<css::uno::XInterface>(cr->getRows())
                                                     : Reference<css::uno::XInterface>(cr->getColumns());
        // The property is set on the collection and so reaches all its rows or columns in one
        // call.
        setProp(items, "IsVisible", !v);
    });
}

double Range::RowHeight() const
{
    const auto& r = Access::of(*this);
    return office(QStringLiteral("RowHeight"), [&] {
        Reference<table::XColumnRowRange> cr(cellRange(r), UNO_QUERY_THROW);
        Reference<css::container::XIndexAccess> rows(cr->getRows(), UNO_QUERY_THROW);
        // The height of the first row stands for the range, while setRowHeight gives the same
        // height to all its rows.
        Reference<css::uno::XInterface> row(rows->getByIndex(0), UNO_QUERY_THROW);
        return getProp<sal_Int32>(row, "Height") / hmmPerPoint;
    });
}

TextLook Range::CharactersFont(long Start, long Length) const
{
    checkIndex(Start, "Start");
    const auto& r = Access::of(*this);
    return office(QStringLiteral("Characters.Font"), [&] {
        Reference<css::text::XText> text(firstCell(r), UNO_QUERY_THROW);
        Reference<css::text::XTextCursor> cur = text->createTextCursor();
        cur->gotoStart(false);
        // goRight takes a 16-bit count, so larger numbers are capped at 32767 instead of wrapping
        // round to negative ones. For Start 3 and Length 2 the cursor first moves over two
        // characters, then stretches over the third and fourth.
        cur->goRight(sal_Int16(std::min<long>(Start - 1, SHRT_MAX)), false);
        // True stretches the cursor over the characters, so the properties below are read for that
        // stretch. A negative Length counts as 0 and leaves the cursor at one place.
        cur->goRight(sal_Int16(std::clamp<long>(Length, 0, SHRT_MAX)), true);
        TextLook t;
        t.Name = toQ(getProp<rtl::OUString>(cur, "CharFontName"));
        t.Size = double(getProp<float>(cur, "CharHeight"));
        t.Bold = getProp<float>(cur, "CharWeight") > css::awt::FontWeight::NORMAL;
        t.Italic = getProp<css::awt::FontSlant>(cur, "CharPosture") != css::awt::FontSlant_NONE;
        return t;
    });
}

// Starts from the top left cell alone and ignores the rest of the range. A cell that is not merged
// gives an area of that one cell.
Range Range::MergeArea() const
{
    const auto& r = Access::of(*this);
    const CellRangeAddress a = office(QStringLiteral("Range.MergeArea"), [&] {
        const auto s = sheetAt(*r.b, r.addr.Sheet);
        // The single cell is fetched as a range, since a sheet cursor is created from a range and
        // not from a cell.
        Reference<table::XCellRange> cell = s->getCellRangeByPosition(r.addr.StartColumn, r.addr.StartRow,
                                                                      r.addr.StartColumn, r.addr.StartRow);
        Reference<sheet::XSheetCellCursor> cur = s->createCursorByRange(Reference<sheet::XSheetCellRange>(cell, UNO_QUERY_THROW));
        cur->collapseToMergedArea();
        return Reference<sheet::XCellRangeAddressable>(cur, UNO_QUERY_THROW)->getRangeAddress();
    });
    return Access::range(r.b, a, Kind::Cells);
}

double Range::Top() const
{
    return office(QStringLiteral("Range.Top"), [&] {
        // Position is measured from the top left corner of the sheet, so this is the distance to
        // the sheet's edge, not to the visible part of the window.
        return getProp<css::awt::Point>(firstCell(Access::of(*this)), "Position").Y / hmmPerPoint;
    });
}

double Range::Left() const
{
    return office(QStringLiteral("Range.Left"), [&] {
        return getProp<css::awt::Point>(firstCell(Access::of(*this)), "Position").X / hmmPerPoint;
    });
}

// The height is rounded to whole units, so it may read back slightly changed: 15 points become 529
// units, which RowHeight reports as about 14.995.
void Range::setRowHeight(double points)
{
    const auto& r = Access::of(*this);
    office(QStringLiteral("RowHeight"), [&] {
        Reference<table::XColumnRowRange> cr(cellRange(r), UNO_QUERY_THROW);
        setProp(Reference<css::uno::XInterface>(cr->getRows(), UNO_QUERY_THROW), "Height",
                sal_Int32(std::lround(points * hmmPerPoint)));
    });
}

QString Range::Address() const
{
    const auto& r = Access::of(*this);
    if (wholeRows(r))
        return QStringLiteral("%1:%2").arg(r.addr.StartRow + 1).arg(r.addr.EndRow + 1);
    // Column letters count in base 26 without a zero, hence the c - 1 in both places. For index
    // 27, c starts at 28: 27 % 26 = 1 gives B, c becomes 1, and that gives A in front, so the
    // result is AB.
    auto col = [](sal_Int32 c) {
        QString s;
        for (++c; c > 0; c = (c - 1) / 26)
            s.prepend(QChar('A' + (c - 1) % 26));
        return s;
    };
    QString a = QStringLiteral("$%1$%2").arg(col(r.addr.StartColumn)).arg(r.addr.StartRow + 1);
    if (r.addr.EndRow != r.addr.StartRow || r.addr.EndColumn != r.addr.StartColumn)
        a += QStringLiteral(":$%1$%2").arg(col(r.addr.EndColumn)).arg(r.addr.EndRow + 1);
    return a;
}

Worksheet Range::Parent() const
{
    const auto& r = Access::of(*this);
    return Access::sheet(r.b, r.addr.Sheet);
}

// ---- Pictures ----

Picture Pictures::Insert(const QString& Filename)
{
    // Puts the picture at the workbook's active cell, so callers activate a cell first. The
    // returned numbers are position and size in points, not a live object.
    checkOpen(*b_);
    if (!QFileInfo(Filename).isFile())
        fail(QStringLiteral("Unable to get the Insert property of the Pictures class: %1 not found").arg(Filename));
    return office(QStringLiteral("Pictures.Insert"), [&] {
        auto provider = css::graphic::GraphicProvider::create(b_->inst->context());
        Reference<css::graphic::XGraphic> g =
            provider->queryGraphic(props({prop("URL", Any(toOU(fileUrl(Filename))))}));
        // The file exists, but no graphic filter could read it. Nothing has been added to the
        // sheet at this point.
        if (!g.is())
            fail(QStringLiteral("Insert method of Pictures class failed: %1 is not a picture").arg(Filename));
        css::awt::Size size = getProp<css::awt::Size>(g, "Size100thMM");
        // Some pictures carry no physical size. Their pixels are then taken at 96 to the inch: 192
        // pixels become 5080 units, which is 2 inches or 144 points.
        if (size.Width <= 0 || size.Height <= 0) {
            const auto px = getProp<css::awt::Size>(g, "SizePixel");
            size.Width = sal_Int32(std::lround(px.Width * 2540.0 / 96.0));
            size.Height = sal_Int32(std::lround(px.Height * 2540.0 / 96.0));
        }
        const auto s = sheetAt(*b_, sheet_);
        // The row and column come from the active cell, but the sheet is the one these pictures
        // belong to, which need not be the active one.
        Reference<table::XCell> cell = s->getCellByPosition(b_->activeColumn, b_->activeRow);
        const auto pos = getProp<css::awt::Point>(cell, "Position");
        Reference<css::drawing::XShape> shape(
            factoryOf(*b_)->createInstance(rtl::OUString("com.sun.star.drawing.GraphicObjectShape")),
            UNO_QUERY_THROW);
        drawPage(s)->add(shape);
        setProp(shape, "Graphic", g);
        shape->setSize(size);
        shape->setPosition(pos);
        // Anchored to the cell, the picture moves along when rows or columns are inserted before
        // it.
        setProp(shape, "Anchor", Reference<css::uno::XInterface>(cell, UNO_QUERY));
        return Picture{pos.X / hmmPerPoint, pos.Y / hmmPerPoint, size.Width / hmmPerPoint,
                       size.Height / hmmPerPoint};
    });
}

namespace {
// Lists the pictures in the order of the drawing page and skips other shapes, such as lines and
// text boxes. Count and Item build the list anew, so a number stays good only until a picture is
// added, removed or reordered.
QList<Reference<css::drawing::XShape>> graphicShapes(const BookState& b, long sheetIndex)
{
    QList<Reference<css::drawing::XShape>> list;
    Reference<css::container::XIndexAccess> page(drawPage(sheetAt(b, sheetIndex)), UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        Reference<css::lang::XServiceInfo> info(page->getByIndex(i), UNO_QUERY);
        if (info.is() && info->supportsService(rtl::OUString("com.sun.star.drawing.GraphicObjectShape")))
            list.append(Reference<css::drawing::XShape>(info, UNO_QUERY));
    }
    return list;
}
} // namespace

long Pictures::Count() const
{
    return office(QStringLiteral("Pictures.Count"), [&] { return long(graphicShapes(*b_, sheet_).size()); });
}

Picture Pictures::Item(long index) const
{
    return office(QStringLiteral("Pictures.Item"), [&] {
        const auto list = graphicShapes(*b_, sheet_);
        if (index < 1 || index > list.size())
            raise(automation::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), source);
        const auto& s = list[index - 1];
        const auto pos = s->getPosition();
        const auto size = s->getSize();
        return Picture{pos.X / hmmPerPoint, pos.Y / hmmPerPoint, size.Width / hmmPerPoint,
                       size.Height / hmmPerPoint};
    });
}

// ---- Hyperlinks ----

Hyperlink Hyperlinks::Add(const Range& Anchor, const QString& Address, const QString&,
                          const QString&, const QString& TextToDisplay)
{
    const auto& r = Access::of(Anchor);
    checkOpen(*b_);
    return office(QStringLiteral("Hyperlinks.Add"), [&] {
        // The cell comes from Anchor's own workbook while the field is created by this object's
        // document, so Anchor has to belong to the same workbook.
        Reference<table::XCell> cell = firstCell(r);
        Reference<css::text::XText> text(cell, UNO_QUERY_THROW);
        // Empties the cell so that the link becomes its whole content; otherwise the field would
        // be added to the old text.
        text->setString(rtl::OUString());
        // Without a display text the address is shown as the caller gave it. For an absolute path
        // the cell therefore shows the path, while the link itself holds the file URL.
        const QString shown = TextToDisplay.isEmpty() ? Address : TextToDisplay;
        const QString url = linkUrl(Address);
        Reference<css::text::XTextContent> field(
            factoryOf(*b_)->createInstance(rtl::OUString("com.sun.star.text.TextField.URL")),
            UNO_QUERY_THROW);
        setProp(field, "URL", toOU(url));
        setProp(field, "Representation", toOU(shown));
        text->insertTextContent(Reference<css::text::XTextRange>(text->createTextCursor(), UNO_QUERY_THROW),
                                field, false);
        return Hyperlink{url, shown, long(r.addr.StartRow + 1), long(r.addr.StartColumn + 1)};
    });
}

namespace {
// Finds the links by going through the used cells row by row, which also fixes the numbers Item
// uses. A cell with two links gives two entries with the same row and column. Count and Item scan
// the whole used area each time, so calling Item in a loop is slow on a large sheet.
QList<Hyperlink> links(const std::shared_ptr<BookState>& b, long sheetIndex)
{
    QList<Hyperlink> list;
    const auto s = sheetAt(*b, sheetIndex);
    const auto lim = sheetLimits(s);
    RangeState all{b, address(sheetIndex, 0, 0, lim.first, lim.second), Kind::Cells};
    forEachCell(all, [&](const Reference<table::XCell>& c, sal_Int32 row, sal_Int32 col) {
        // A cell with a link field has text type, so numbers, formulas and empty cells are skipped
        // before the slower walk through paragraphs.
        if (c->getType() != table::CellContentType_TEXT)
            return;
        // Paragraphs, then their portions: a link is a field portion.
        Reference<css::container::XEnumerationAccess> paras(c, UNO_QUERY);
        if (!paras.is())
            return;
        Reference<css::container::XEnumeration> pe = paras->createEnumeration();
        while (pe->hasMoreElements()) {
            Reference<css::container::XEnumerationAccess> portions(pe->nextElement(), UNO_QUERY);
            if (!portions.is())
                continue;
            Reference<css::container::XEnumeration> e = portions->createEnumeration();
            while (e->hasMoreElements()) {
                Reference<css::uno::XInterface> portion(e->nextElement(), UNO_QUERY);
                if (toQ(getProp<rtl::OUString>(portion, "TextPortionType")) != QLatin1String("TextField"))
                    continue;
                Reference<css::uno::XInterface> f = getProp<Reference<css::uno::XInterface>>(portion, "TextField");
                Reference<css::lang::XServiceInfo> info(f, UNO_QUERY);
                // Other fields, such as dates or page numbers, are portions of the same type; only
                // the service name tells a link from them.
                if (!info.is() || !info->supportsService(rtl::OUString("com.sun.star.text.TextField.URL")))
                    continue;
                list.append(Hyperlink{toQ(getProp<rtl::OUString>(f, "URL")),
                                      toQ(getProp<rtl::OUString>(f, "Representation")), long(row + 1),
                                      long(col + 1)});
            }
        }
    });
    return list;
}
} // namespace

long Hyperlinks::Count() const
{
    return office(QStringLiteral("Hyperlinks.Count"), [&] { return long(links(b_, sheet_).size()); });
}

Hyperlink Hyperlinks::Item(long index) const
{
    return office(QStringLiteral("Hyperlinks.Item"), [&] {
        const auto list = links(b_, sheet_);
        if (index < 1 || index > list.size())
            raise(automation::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), source);
        return list[index - 1];
    });
}

// ---- HPageBreaks ----

void HPageBreaks::Add(const Range& Before)
{
    // The break goes above the first row of Before. Just the row number is taken from it; the
    // sheet is the one this object belongs to.
    const auto& r = Access::of(Before);
    office(QStringLiteral("HPageBreaks.Add"), [&] {
        const auto s = sheetAt(*b_, sheet_);
        Reference<table::XColumnRowRange> cr(s, UNO_QUERY_THROW);
        Reference<css::container::XIndexAccess> rows(cr->getRows(), UNO_QUERY_THROW);
        Reference<css::uno::XInterface> row(rows->getByIndex(r.addr.StartRow), UNO_QUERY_THROW);
        setProp(row, "IsStartOfNewPage", true);
    });
}

namespace {
// The rows that begin a new page by hand, 1-based, down to the end of the used area.
QList<long> manualRowBreaks(const BookState& b, long sheetIndex)
{
    const auto s = sheetAt(b, sheetIndex);
    Reference<sheet::XSheetCellCursor> cur = s->createCursor();
    Reference<sheet::XUsedAreaCursor> used(cur, UNO_QUERY_THROW);
    used->gotoEndOfUsedArea(false);
    Reference<sheet::XCellRangeAddressable> end(cur, UNO_QUERY_THROW);
    // One row further than the used area, since a break may stand right after the last used row.
    // If the area ends at row 40, EndRow is 39 and last is 40, so row 41 is looked at too.
    const sal_Int32 last = end->getRangeAddress().EndRow + 1;
    Reference<table::XColumnRowRange> cr(s, UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> rows(cr->getRows(), UNO_QUERY_THROW);
    QList<long> list;
    // Starts at index 1, as a break above the very first row would separate nothing. The second
    // condition matters when the used area reaches the bottom of the sheet, where the extra row
    // does not exist.
    for (sal_Int32 i = 1; i <= last && i < rows->getCount(); ++i) {
        Reference<css::uno::XInterface> row(rows->getByIndex(i), UNO_QUERY_THROW);
        // Breaks that the office places by itself when a page is full do not count here.
        if (getProp<bool>(row, "IsManualPageBreak"))
            list.append(i + 1);
    }
    return list;
}
} // namespace

long HPageBreaks::Count() const
{
    return office(QStringLiteral("HPageBreaks.Count"), [&] { return long(manualRowBreaks(*b_, sheet_).size()); });
}

long HPageBreaks::Item(long index) const
{
    return office(QStringLiteral("HPageBreaks.Item"), [&] {
        const auto rows = manualRowBreaks(*b_, sheet_);
        if (index < 1 || index > rows.size())
            raise(automation::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), source);
        return rows[index - 1];
    });
}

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

// The range covers the full width and height, so it passes both wholeRows and wholeColumns.
// Insert, Delete and Hidden treat it as rows.
Range Worksheet::Cells() const
{
    const auto lim = office(QStringLiteral("Cells"), [&] { return sheetLimits(sheetAt(*b_, sheet_)); });
    return Access::range(b_, address(sheet_, 0, 0, lim.first, lim.second), Kind::Cells);
}

// The sheet is not asked here, so this is cheap to call in a loop. A row or column beyond the
// limits, or a closed workbook, is noticed when the cell is used.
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
    // Accepts one number or two with a colon, with spaces around them: 5, 3:7 and 3 : 7 pass; 3:
    // and $3:$7 do not.
    static const QRegularExpression rowsPattern(QStringLiteral("^\\s*(\\d+)\\s*(?::\\s*(\\d+)\\s*)?$"));
    const auto m = rowsPattern.match(rows);
    if (!m.hasMatch())
        raise(automation::err::InvalidCall, QStringLiteral("Invalid rows \"%1\"").arg(rows), source);
    long a = m.captured(1).toLong();
    long b = m.captured(2).isEmpty() ? a : m.captured(2).toLong();
    // Puts a reversed pair in order, so 7:3 means the same as 3:7.
    if (a > b)
        std::swap(a, b);
    // After the swap a is the smaller one, so this single check covers both. A number too long for
    // toLong reads as 0 and is caught here too.
    checkIndex(a, "row");
    const auto lim = office(QStringLiteral("Rows"), [&] { return sheetLimits(sheetAt(*b_, sheet_)); });
    // Compared as long before the casts below, so a large number is refused instead of being cut
    // down to some other row.
    if (b - 1 > lim.first)
        raise(automation::err::InvalidCall, QStringLiteral("Invalid rows \"%1\"").arg(rows), source);
    return Access::range(b_, address(sheet_, sal_Int32(a - 1), 0, sal_Int32(b - 1), lim.second), Kind::Rows);
}

// Unlike Cells, this has to ask the sheet for its limits in any case, because the range reaches
// down to the last row, and so the column can be checked against them as well.
Range Worksheet::Columns(long column) const
{
    checkIndex(column, "column");
    const auto lim = office(QStringLiteral("Columns"), [&] { return sheetLimits(sheetAt(*b_, sheet_)); });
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
        used->gotoStartOfUsedArea(false);
        // True stretches the cursor from the start of the used area to its end; with false it
        // would be left on the last cell alone.
        used->gotoEndOfUsedArea(true);
        Reference<sheet::XCellRangeAddressable> a(cur, UNO_QUERY_THROW);
        auto addr = a->getRangeAddress();
        addr.Sheet = static_cast<sal_Int16>(sheet_);
        return Access::range(b_, addr, Kind::Cells);
    });
}

// Inside the class the plain name means the method, so the type has to be written with its
// namespace. The same holds for the two below.
Pictures Worksheet::Pictures() const { return Access::part<excel::Pictures>(b_, sheet_); }
Hyperlinks Worksheet::Hyperlinks() const { return Access::part<excel::Hyperlinks>(b_, sheet_); }
HPageBreaks Worksheet::HPageBreaks() const { return Access::part<excel::HPageBreaks>(b_, sheet_); }

// Pastes at the active cell of this sheet, through the view. The sheet need not be the active one:
// the view is switched to it and afterwards returns to the recorded selection and its sheet.
void Worksheet::Paste()
{
    checkOpen(*b_);
    Reference<css::datatransfer::XTransferable> t(clipboard().transferable, UNO_QUERY);
    if (!t.is())
        fail(QStringLiteral("Paste method of Worksheet class failed: nothing has been copied"));
    // The transferable is served by the instance it was copied in, so its contents cannot be
    // fetched once that one has died.
    if (auto from = clipboard().source.lock(); from && !from->alive())
        fail(QStringLiteral("Paste method of Worksheet class failed: the copy's instance has gone"));
    office(QStringLiteral("Worksheet.Paste"), [&] {
        RangeState at{b_, address(sheet_, b_->activeRow, b_->activeColumn, b_->activeRow, b_->activeColumn),
                      Kind::Cells};
        // insertTransferable has no target argument and pastes at the view's selection, so the
        // view must stand on the active cell first.
        selectInView(*b_, at);
        Reference<css::datatransfer::XTransferableSupplier> ts(controllerOf(*b_), UNO_QUERY);
        if (!ts.is())
            fail(QStringLiteral("Paste method of Worksheet class failed"));
        ts->insertTransferable(t);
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
        // The recorded selection and active cell go to A1 of the new sheet, since those kept so
        // far belong to another sheet. Paste, Pictures.Insert and ActiveCell then start from
        // there.
        b_->selection = address(sheet_, 0, 0, 0, 0);
        b_->activeRow = 0;
        b_->activeColumn = 0;
    });
}

// ---- Workbook ----

QString Workbook::Name() const
{
    // FullName takes this way as well for a workbook without a path, so a new workbook has the
    // same title for both names.
    checkOpen(*b_);
    if (!b_->path.isEmpty())
        return QFileInfo(b_->path).fileName();
    return office(QStringLiteral("Workbook.Name"), [&] {
        Reference<css::frame::XTitle> t(b_->doc, UNO_QUERY);
        return t.is() ? toQ(t->getTitle()) : QString();
    });
}

QString Workbook::FullName() const
{
    return b_->path.isEmpty() ? Name() : b_->path;
}

Worksheet Workbook::ActiveSheet() const
{
    const long i = office(QStringLiteral("ActiveSheet"), [&] { return activeSheetIndex(*b_); });
    return Access::sheet(b_, i);
}

// Changes only which workbook ActiveWorkbook returns. No window is raised, and the sheet,
// selection and active cell stay as they are.
void Workbook::Activate()
{
    checkOpen(*b_);
    appOf(*b_)->active = b_;
}

// An existing file is overwritten without a question, and the format follows the extension.
void Workbook::SaveAs(const QString& FileName)
{
    checkOpen(*b_);
    const QString path = QFileInfo(FileName).absoluteFilePath();
    office(QStringLiteral("SaveAs %1").arg(FileName), [&] {
        Reference<css::frame::XStorable> st(b_->doc, UNO_QUERY_THROW);
        // storeAsURL makes the new file the document's own location, so that a later store in
        // Close writes there. storeToURL would write a copy and leave the location unchanged.
        st->storeAsURL(toOU(fileUrl(path)), props({prop("FilterName", Any(toOU(filterFor(path)))),
                                                  prop("Overwrite", Any(true))}));
    });
    // Set only after the storing went through, so a failed SaveAs leaves Name and FullName as they
    // were.
    b_->path = path;
}

void Workbook::Close(bool SaveChanges)
{
    // A second Close does nothing. This has to come before checkOpen, which would raise for a
    // closed workbook.
    if (b_->closed)
        return;
    checkOpen(*b_);
    // Without a path there is nowhere to save to, so a new workbook is closed unsaved even when
    // SaveChanges is true. If storing raises, the workbook stays open and in the list.
    if (SaveChanges && !b_->path.isEmpty())
        office(QStringLiteral("Close"), [&] {
            Reference<css::frame::XStorable> st(b_->doc, UNO_QUERY_THROW);
            st->store();
        });
    // Does not raise, so the state below is brought up to date even when the office refuses to
    // close the document.
    closeComponent(b_->doc);
    b_->doc.clear();
    b_->closed = true;
    if (auto app = b_->app.lock()) {
        // Removed from the list before the next active workbook is picked, or the closed one could
        // be chosen again.
        app->books.removeAll(b_);
        // If the active workbook closes, the one opened last among the rest takes over: with A, B
        // and C open and C active, closing C makes B active. Closing one that is not active
        // changes nothing here.
        if (app->active.lock() == b_ || app->active.expired())
            app->active = app->books.isEmpty() ? std::weak_ptr<BookState>() : app->books.last();
        if (app->copyBook.lock() == b_)
            app->copyMode = false;
    }
}

long Workbook::PrintOut() { return print(*b_, std::nullopt); }

// ---- Workbooks ----

namespace {

// Turns a loaded document into a workbook of the application and makes it the active one. It takes
// charge of the document, so it also closes one that it refuses. The new state joins the list at
// the end, once it is complete.
Workbook adopt(const std::shared_ptr<AppState>& a, const Reference<css::lang::XComponent>& doc,
               const QString& path)
{
    Reference<sheet::XSpreadsheetDocument> sd(doc, UNO_QUERY);
    if (!sd.is()) {
        // The office opened the file as something else (a text, a drawing): not a workbook.
        closeComponent(doc);
        raise(err::CannotOpen, QStringLiteral("The file is not a workbook: %1").arg(path), source);
    }
    auto b = std::make_shared<BookState>();
    b->app = a;
    b->inst = a->inst;
    b->doc = sd;
    // The cursor the file was saved with, as the active cell.
    try {
        // Not every saved selection is a single block of cells; it may be a shape or several
        // blocks. In that case, or when the call throws, selection and active cell stay at zero,
        // which is A1.
        Reference<css::view::XSelectionSupplier> sel(controllerOf(*b), UNO_QUERY);
        Reference<sheet::XCellRangeAddressable> ra(sel.is() ? sel->getSelection() : Any(), UNO_QUERY);
        if (ra.is()) {
            b->selection = ra->getRangeAddress();
            b->activeRow = b->selection.StartRow;
            b->activeColumn = b->selection.StartColumn;
        }
    } catch (const css::uno::Exception&) {
    }
    // Set in either case, because without a usable selection the sheet would stay 0 even if the
    // file opens on another one.
    b->selection.Sheet = static_cast<sal_Int16>(activeSheetIndex(*b));
    a->books.append(b);
    a->active = b;
    return Access::book(b);
}

} // namespace

namespace {
// The office makes a new, empty workbook of an empty file; the spreadsheet refuses it.
void refuseEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    // A file that does not exist passes here and is left for the loading to report.
    if (info.isFile() && info.size() == 0)
        raise(err::CannotOpen, QStringLiteral("The file is empty, not a workbook: %1").arg(path), source);
}
} // namespace

Workbook Workbooks::Add(const QString& Template)
{
    // The application's visibility decides whether the new document gets a window. It is read at
    // this moment; setVisible later goes through the workbooks already open.
    a_->inst->checkAlive();
    if (Template.isEmpty())
        return adopt(a_, a_->inst->newDocument("private:factory/scalc", !a_->visible), QString());
    refuseEmptyFile(Template);
    LoadOptions o;
    o.asTemplate = true;
    o.hidden = !a_->visible;
    auto wb = adopt(a_, a_->inst->load(Template, o), Template);
    return wb;
}


Workbook Workbooks::Open(const QString& FileName, std::optional<long>, bool ReadOnly)
{
    a_->inst->checkAlive();
    // Before the loading, because afterwards an empty file could no longer be told from a real
    // empty workbook.
    refuseEmptyFile(FileName);
    LoadOptions o;
    o.asTemplate = false;
    o.readOnly = ReadOnly;
    o.hidden = !a_->visible;
    auto wb = adopt(a_, a_->inst->load(FileName, o), FileName);
    // Stored as an absolute path, so that FullName does not depend on the working directory at the
    // time it is asked.
    Access::of(wb)->path = QFileInfo(FileName).absoluteFilePath();
    return wb;
}

long Workbooks::Count() const { return a_->books.size(); }

// The 1-based number follows the opening order among the workbooks still open. Closing an earlier
// one moves the later ones down, so a loop that closes by number should run from the end.
Workbook Workbooks::Item(long index) const
{
    if (index < 1 || index > a_->books.size())
        raise(automation::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), source);
    return Access::book(a_->books[index - 1]);
}

// ---- Application ----

std::shared_ptr<Application> Application::create()
{
    std::shared_ptr<Application> app(new Application);
    app->a_ = std::make_shared<AppState>();
    app->a_->inst = Instance::start();
    // The callback holds a weak pointer, so it does not keep the application's state alive. When
    // it runs it drops the workbook states from the list, and with them the UNO references that no
    // other handle still holds.
    dropAtShutdown(app->a_, [w = std::weak_ptr<AppState>(app->a_)] {
        if (auto a = w.lock()) {
            a->books.clear();
            a->active.reset();
            a->copyBook.reset();
        }
    });
    return app;
}

// A null object and one of another class both end as a type mismatch, since the cast gives null
// for either.
std::shared_ptr<Application> Application::from(const automation::ObjectPtr& o)
{
    auto app = std::dynamic_pointer_cast<Application>(o);
    if (!app)
        raise(automation::err::TypeMismatch, QStringLiteral("Type mismatch: not a spreadsheet application"), source);
    return app;
}

Application::~Application()
{
    // If starting the instance throws in create, the half-made object is destroyed with no
    // instance set, and there is nothing to end.
    if (!a_ || !a_->inst)
        return;
    // An instance without a display cannot be taken over by a user, so it is quit even when
    // Visible was set to true.
    if (a_->visible && !a_->inst->headless()) {
        // Visible: the user's now, as the application is once its last reference goes.
        a_->inst->setUserOwned(true);
        return;
    }
    try {
        Quit();
    } catch (...) {
        // Nothing can be reported from here; the instance layer still ends the process.
    }
}

// Serves callers that know members by name at run time. Names are compared in lower case, so
// CutCopyMode and cutcopymode are the same, and a name not handled here goes on to the base class.
// Quit is among them because call passes its requests here.
Variant Application::get(const QString& member, const automation::Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("visible"))
        return Visible();
    if (m == QLatin1String("screenupdating"))
        return ScreenUpdating();
    if (m == QLatin1String("cutcopymode"))
        return CutCopyMode();
    if (m == QLatin1String("quit")) {
        Quit();
        return Variant();
    }
    return Object::get(member, args);
}

void Application::set(const QString& member, const Variant& value, const automation::Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("visible"))
        return setVisible(value.toBool());
    if (m == QLatin1String("screenupdating"))
        return setScreenUpdating(value.toBool());
    if (m == QLatin1String("cutcopymode"))
        return setCutCopyMode(value.toBool());
    Object::set(member, value, args);
}

// Properties and methods share one lookup, so a caller may read Visible or run Quit through either
// entry.
Variant Application::call(const QString& member, const automation::Args& args)
{
    return get(member, args);
}

bool Application::Visible() const { return a_->visible; }

void Application::setVisible(bool v)
{
    a_->inst->checkAlive();
    // Stored before the test for a display, so Visible gives back what was set even where nothing
    // can be shown. Add and Open read it to decide whether a document is loaded hidden.
    a_->visible = v;
    if (a_->inst->headless())
        return; // nothing can be shown without a display
    for (const auto& b : a_->books) {
        office(QStringLiteral("Visible"), [&] {
            auto frame = controllerOf(*b)->getFrame();
            if (frame.is() && frame->getContainerWindow().is())
                frame->getContainerWindow()->setVisible(v);
        });
    }
}

bool Application::ScreenUpdating() const { return a_->screenUpdating; }
void Application::setScreenUpdating(bool v) { a_->screenUpdating = v; }

// The handle shares this application's state, so a workbook opened through it counts at once in
// the others and becomes the active one here.
Workbooks Application::Workbooks()
{
    a_->inst->checkAlive();
    return Access::workbooks(a_);
}

std::optional<Workbook> Application::ActiveWorkbook()
{
    // Nothing comes back both when the state has been freed and when a handle still keeps a closed
    // workbook's state alive.
    auto b = a_->active.lock();
    if (!b || b->closed)
        return std::nullopt;
    return Access::book(b);
}

Worksheet Application::ActiveSheet()
{
    auto wb = ActiveWorkbook();
    if (!wb)
        automation::raiseObjectNotSet(QStringLiteral("ActiveSheet"));
    return wb->ActiveSheet();
}

// The sheet is asked from the view at the time of the call, while row and column come from the
// recorded active cell.
Range Application::ActiveCell()
{
    auto wb = ActiveWorkbook();
    if (!wb)
        automation::raiseObjectNotSet(QStringLiteral("ActiveCell"));
    const auto& b = Access::of(*wb);
    const long sheetIndex = office(QStringLiteral("ActiveCell"), [&] { return activeSheetIndex(*b); });
    return Access::range(b, address(sheetIndex, b->activeRow, b->activeColumn, b->activeRow, b->activeColumn),
                         Kind::Cells);
}

bool Application::CutCopyMode() const { return a_->copyMode; }

void Application::setCutCopyMode(bool v)
{
    // Only ending copy mode means something; copy mode begins with Copy.
    if (!v)
        a_->copyMode = false;
}

// Closes the workbooks without saving and then ends the instance. The instance pointer is kept, so
// the destructor may come here again after an explicit Quit; by then the list is empty.
void Application::Quit()
{
    if (!a_->inst)
        return;
    for (const auto& b : QList<std::shared_ptr<BookState>>(a_->books)) {
        if (!b->closed) {
            // With a dead instance there is no one left to answer the close, so only the state on
            // this side is cleared.
            if (a_->inst->alive())
                closeComponent(b->doc);
            // The references are given up before the instance is told to quit, and handles that
            // remain find closed set and raise.
            b->doc.clear();
            b->closed = true;
        }
    }
    a_->books.clear();
    a_->copyMode = false;
    a_->inst->quit();
}

InstancePtr Application::instance() const { return a_->inst; }

void RegisterExcelProgId()
{
    // Has to run before the name is first asked for. Each request creates a new Application with
    // its own state instead of sharing an earlier one, and the request's details are not used.
    automation::RegisterProgId(QStringLiteral("Excel.Application"),
                               [](const automation::CreateRequest&) -> automation::ObjectPtr {
                                   return Application::create();
                               });
}

} // namespace qm::office::excel
