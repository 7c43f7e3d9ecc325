/*
 * Reads and changes the cells of an open spreadsheet through the office's UNO interfaces, behind
 * an Excel-like object model. A range is only an address, a kind and a shared book; Access::of
 * hands these out, and methods that touch the document fetch the live cells from them inside
 * office(). Addresses are held with 0-based rows and columns, while callers pass and receive
 * 1-based numbers. Rows, Columns and Cells derive new ranges from the address alone, without
 * calling the office. Select and Activate also write the book's selection and active cell, which
 * later calls rely on.
 */
#include "platform/office/excel/Handles.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/CellVertJustify2.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qm::office::excel {

using namespace detail;

namespace {

// Bounds are inclusive on both ends, so a range contains itself. Ranges on different sheets never
// contain each other.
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

// Turns a cell into a Variant by its content type: an empty cell gives an empty Variant, a number
// a double, and the rest the displayed text.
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
        // A formula cell reports its type as FORMULA whatever it yields, so the result type has to
        // be asked for separately. Anything but a numeric result, an error included, is returned
        // as the text the cell shows.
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
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]*)([.,][0-9]+)?$"));
    if (!plain.match(s).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern lets both comma and point through, and the locale decides which one is the
    // decimal sign. The system's locale goes first; the C locale is the second try, so that a text
    // with a decimal point can still be read where the system's locale refuses it.
    double d = QLocale::system().toDouble(s, &ok);
    if (!ok)
        d = QLocale::c().toDouble(s, &ok);
    if (!ok)
        return std::nullopt;
    return d;
}

// Writes one value into one cell. Numeric kinds go in as numbers directly; other kinds pass
// through their string form, which becomes a number if asNumber accepts it and a text otherwise.
void setCellValue(const Reference<table::XCell>& c, const Variant& v)
{
    switch (v.kind()) {
    case automation::VarKind::Empty:
    case automation::VarKind::Null:
        // An empty formula leaves the cell without content, so that it reads back as EMPTY and not
        // as an empty text.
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
    if (auto d = asNumber(s)) {
        c->setValue(*d);
        return;
    }
    // setString stores the text literally. With setFormula a text that begins with an equals sign
    // would be turned into a formula.
    Reference<css::text::XText> t(c, UNO_QUERY_THROW);
    t->setString(toOU(s));
}

// Justifications without a counterpart in the switch are reported as xlGeneral, so reading a value
// and writing it back can change such a cell to the standard justification.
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

table::CellHoriJustify fromExcelHorizontal(long v)
{
    switch (v) {
    case xlLeft: return table::CellHoriJustify_LEFT;
    case xlCenter: return table::CellHoriJustify_CENTER;
    case xlRight: return table::CellHoriJustify_RIGHT;
    case xlJustify: return table::CellHoriJustify_BLOCK;
    case xlGeneral: return table::CellHoriJustify_STANDARD;
    }
    // raise must not return: the function has no value to give after the switch. Unknown constants
    // are thus refused and not mapped to a default.
    raise(automation::err::InvalidCall, QStringLiteral("Invalid alignment %1").arg(v), source);
}

long toExcelVertical(sal_Int32 v)
{
    switch (v) {
    case table::CellVertJustify2::TOP: return xlTop;
    case table::CellVertJustify2::CENTER: return xlCenter;
    case table::CellVertJustify2::BLOCK: return xlJustify;
    default: return xlBottom; // the spreadsheet's standard is the bottom
    }
}

// The inverse of toExcelVertical, but stricter: reading falls back to xlBottom, while writing
// accepts just these four constants and raises InvalidCall for others.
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

} // namespace

// ---- Font ----

QString Font::Name() const
{
    return office(QStringLiteral("Font.Name"),
                  [&] { return toQ(getProp<rtl::OUString>(cellRange(*r_), "CharFontName")); });
}
void Font::setName(const QString& v)
{
    office(QStringLiteral("Font.Name"), [&] { setProp(cellRange(*r_), "CharFontName", toOU(v)); });
}
double Font::Size() const
{
    // The office keeps the character height as a float in points, so it needs no unit conversion,
    // only widening to double.
    return office(QStringLiteral("Font.Size"),
                  [&] { return double(getProp<float>(cellRange(*r_), "CharHeight")); });
}
void Font::setSize(double v)
{
    office(QStringLiteral("Font.Size"), [&] { setProp(cellRange(*r_), "CharHeight", float(v)); });
}
bool Font::Bold() const
{
    return office(QStringLiteral("Font.Bold"), [&] {
        // The weight is a scale and not a flag, so all weights above NORMAL count as bold,
        // semi-bold included. setBold writes only BOLD or NORMAL, which means that setting a
        // semi-bold text to bold changes its weight.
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
        // Oblique counts as italic when read, while setItalic writes ITALIC or NONE.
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
long Range::Column() const { return Access::of(*this).addr.StartColumn + 1; }

// The address stays the same and only the kind changes. That kind makes Count return rows instead
// of cells, and makes Hidden work on rows.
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
// The index counts from the range's own first row, not from the sheet's. For B3:D5, Rows(2) gives
// 2 + 2 - 1 = 3 as the 0-based row, which is B4:D4. The index is not compared with the range's
// end, so a larger one names a row below the range.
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
// Row and column are both relative to the range's top left cell. In B3:D5, Cells(2, 3) gives the
// 0-based row 2 + 2 - 1 = 3 and column 1 + 3 - 1 = 3, which is D4. As with Rows(index), the result
// may lie outside the range.
Range Range::Cells(long row, long column) const
{
    checkIndex(row, "row");
    checkIndex(column, "column");
    const auto& r = Access::of(*this);
    const sal_Int32 rr = r.addr.StartRow + sal_Int32(row) - 1;
    const sal_Int32 cc = r.addr.StartColumn + sal_Int32(column) - 1;
    return Access::range(r.b, address(r.addr.Sheet, rr, cc, rr, cc), Kind::Cells);
}
// What is counted depends on the kind: A1:C4 gives 12 as cells, 4 as Rows() and 3 as Columns().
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
    return rows * cols;
}

// Only the top left cell is read, however large the range is; the result is never an array.
Variant Range::Value() const
{
    return office(QStringLiteral("Range.Value"), [&] { return cellValue(firstCell(Access::of(*this))); });
}

// Puts the same value into all cells of the range. A single cell goes through setCellValue; a
// larger block is either cleared in one call or filled from an array of the same shape.
void Range::setValue(const Variant& v)
{
    const auto& r = Access::of(*this);
    office(QStringLiteral("Range.Value"), [&] {
        // The product is taken in 64 bits, because a sheet of 1048576 rows and 16384 columns has
        // more than 17 billion cells, too many for 32 bits.
        const qint64 cells = qint64(r.addr.EndRow - r.addr.StartRow + 1)
                           * qint64(r.addr.EndColumn - r.addr.StartColumn + 1);
        if (cells == 1) {
            setCellValue(firstCell(r), v);
            return;
        }
        // This test comes before the size limit, since clearing builds no array: whole rows or
        // columns can be emptied even where they are too large to be filled.
        const bool clear = v.isEmpty() || v.isNull()
                        || (v.kind() == automation::VarKind::String && v.toString().isEmpty());
        if (clear) {
            Reference<sheet::XSheetOperation> op(cellRange(r), UNO_QUERY_THROW);
            // Only contents are named in the flags, so formats and notes stay on the cells.
            op->clearContents(sheet::CellFlags::VALUE | sheet::CellFlags::DATETIME
                              | sheet::CellFlags::STRING | sheet::CellFlags::FORMULA);
            return;
        }
        // The array below holds one Any for each cell, so its memory grows with the range; the
        // limit stops a whole column or sheet from being expanded.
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
            // The same rule as in setCellValue: a text that looks like a plain number is stored as
            // a number. Keep the two in step, or a block and a single cell would treat the same
            // value differently.
            if (auto d = asNumber(v.toString()))
                one <<= *d;
            else
                one <<= toOU(v.toString());
        }
        const sal_Int32 h = r.addr.EndRow - r.addr.StartRow + 1;
        const sal_Int32 w = r.addr.EndColumn - r.addr.StartColumn + 1;
        Sequence<Any> row(w);
        for (sal_Int32 c = 0; c < w; ++c)
            row.getArray()[c] = one;
        Sequence<Sequence<Any>> data(h);
        for (sal_Int32 i = 0; i < h; ++i)
            data.getArray()[i] = row;
        // setDataArray requires an array with exactly as many rows and columns as the range has,
        // which is why h and w are taken from the same address as cellRange(r).
        Reference<sheet::XCellRangeData> cr(cellRange(r), UNO_QUERY_THROW);
        cr->setDataArray(data);
    });
}

QString Range::Text() const
{
    return office(QStringLiteral("Range.Text"), [&] { return cellText(firstCell(Access::of(*this))); });
}

// Selects in the view first and records the selection afterwards, so the record is not changed if
// the view's call throws. The active cell becomes the range's top left cell.
void Range::Select()
{
    const auto& r = Access::of(*this);
    office(QStringLiteral("Range.Select"), [&] {
        selectInView(*r.b, r);
        r.b->selection = r.addr;
        r.b->activeRow = r.addr.StartRow;
        r.b->activeColumn = r.addr.StartColumn;
    });
}

void Range::Activate()
{
    const auto& r = Access::of(*this);
    CellRangeAddress cell = address(r.addr.Sheet, r.addr.StartRow, r.addr.StartColumn,
                                    r.addr.StartRow, r.addr.StartColumn);
    // When the cell already lies in the selection, only the active cell moves and the selection
    // stays. With A1:C3 selected, activating B2 keeps A1:C3, while activating E5 selects E5 alone.
    if (!contains(r.b->selection, cell)) {
        Select();
        return;
    }
    // This branch makes no call to the office that could notice a closed book, so the check has to
    // be made here.
    checkOpen(*r.b);
    r.b->activeRow = cell.StartRow;
    r.b->activeColumn = cell.StartColumn;
}

// The font object gets the range's shared state, not a copy of the formatting, so its getters and
// setters work on the live cells.
Font Range::Font() const
{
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
    // The constant is converted before the office is called, so an invalid alignment raises
    // InvalidCall and leaves the document untouched.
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

bool Range::Hidden() const
{
    const auto& r = Access::of(*this);
    return office(QStringLiteral("Hidden"), [&] {
        Reference<table::XColumnRowRange> cr(cellRange(r), UNO_QUERY_THROW);
        // The kind decides between rows and columns. A plain cell range counts as rows only if it
        // spans whole rows; otherwise its columns are examined.
        const bool rows = r.kind == Kind::Rows || (r.kind == Kind::Cells && wholeRows(r));
        Reference<css::container::XIndexAccess> items(
            rows ? Reference<css::uno::XInterface>(cr->getRows()) : Reference<css::uno::XInterface>(cr->getColumns()),
            UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < items->getCount(); ++i) {
            Reference<css::uno::XInterface> it(items->getByIndex(i), UNO_QUERY_THROW);
            // One visible row or column is enough for false; the result is true only when all of
            // them are hidden.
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
        // Set on the whole row or column collection, the property reaches all its members in one
        // call. The office stores visibility, hence the negation.
        setProp(items, "IsVisible", !v);
    });
}

// Reports the height of the range's first row, also when the others differ. The office measures in
// hundredths of a millimetre, and the division turns that into points.
double Range::RowHeight() const
{
    const auto& r = Access::of(*this);
    return office(QStringLiteral("RowHeight"), [&] {
        Reference<table::XColumnRowRange> cr(cellRange(r), UNO_QUERY_THROW);
        Reference<css::container::XIndexAccess> rows(cr->getRows(), UNO_QUERY_THROW);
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
        // Start is 1-based, and the cursor first moves without selecting. Start 3 and Length 4
        // skip two characters and then select the third to the sixth. goRight takes a 16-bit
        // count, so both values are capped at SHRT_MAX before the cast; without that, large ones
        // would wrap to negative numbers.
        cur->goRight(sal_Int16(std::min<long>(Start - 1, SHRT_MAX)), false);
        cur->goRight(sal_Int16(std::clamp<long>(Length, 0, SHRT_MAX)), true);
        TextLook t;
        t.Name = toQ(getProp<rtl::OUString>(cur, "CharFontName"));
        t.Size = double(getProp<float>(cur, "CharHeight"));
        t.Bold = getProp<float>(cur, "CharWeight") > css::awt::FontWeight::NORMAL;
        t.Italic = getProp<css::awt::FontSlant>(cur, "CharPosture") != css::awt::FontSlant_NONE;
        return t;
    });
}

Range Range::MergeArea() const
{
    const auto& r = Access::of(*this);
    const CellRangeAddress a = office(QStringLiteral("Range.MergeArea"), [&] {
        const auto s = sheetAt(*r.b, r.addr.Sheet);
        Reference<table::XCellRange> cell = s->getCellRangeByPosition(r.addr.StartColumn, r.addr.StartRow,
                                                                      r.addr.StartColumn, r.addr.StartRow);
        Reference<sheet::XSheetCellCursor> cur = s->createCursorByRange(Reference<sheet::XSheetCellRange>(cell, UNO_QUERY_THROW));
        // The cursor starts on the top left cell alone and grows to the merged area around it. A
        // cell that is not merged stays as it is, so the result is then that one cell.
        cur->collapseToMergedArea();
        return Reference<sheet::XCellRangeAddressable>(cur, UNO_QUERY_THROW)->getRangeAddress();
    });
    return Access::range(r.b, a, Kind::Cells);
}

double Range::Top() const
{
    return office(QStringLiteral("Range.Top"), [&] {
        return getProp<css::awt::Point>(firstCell(Access::of(*this)), "Position").Y / hmmPerPoint;
    });
}

double Range::Left() const
{
    return office(QStringLiteral("Range.Left"), [&] {
        return getProp<css::awt::Point>(firstCell(Access::of(*this)), "Position").X / hmmPerPoint;
    });
}

// Applies the height to all rows of the range, whereas RowHeight reads just the first. The value
// is rounded to a whole hundredth of a millimetre, so what is read back can differ slightly from
// what was set.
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
    // Whole rows are written by their row numbers alone: the 0-based rows 2 to 4 give "3:5".
    if (wholeRows(r))
        return QStringLiteral("%1:%2").arg(r.addr.StartRow + 1).arg(r.addr.EndRow + 1);
    auto col = [](sal_Int32 c) {
        QString s;
        // Column letters have no zero digit, so the number is made 1-based and reduced by one
        // before each division. Column 27 becomes 28: 27 % 26 = 1 gives B, then 27 / 26 = 1 gives
        // A, so the result is AB. Column 701 gives ZZ.
        for (++c; c > 0; c = (c - 1) / 26)
            s.prepend(QChar('A' + (c - 1) % 26));
        return s;
    };
    QString a = QStringLiteral("$%1$%2").arg(col(r.addr.StartColumn)).arg(r.addr.StartRow + 1);
    // The second corner is added only if it differs from the first, so a single cell reads $B$3
    // and a block $B$3:$D$5.
    if (r.addr.EndRow != r.addr.StartRow || r.addr.EndColumn != r.addr.StartColumn)
        a += QStringLiteral(":$%1$%2").arg(col(r.addr.EndColumn)).arg(r.addr.EndRow + 1);
    return a;
}

Worksheet Range::Parent() const
{
    const auto& r = Access::of(*this);
    return Access::sheet(r.b, r.addr.Sheet);
}

} // namespace qm::office::excel
