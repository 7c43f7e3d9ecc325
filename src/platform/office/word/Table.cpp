/*
 * Maps Word's tables, rows, cells, shading and borders, counted from one, onto the office's text
 * tables, counted from zero. The objects handed out are thin handles on a shared RangeRef holding
 * document, table and row and column bounds; a Table leads to Rows and Cells, and these to Shading
 * and Border, which turn the bounds into office objects only when a property is read or written.
 * Office calls run inside guarded(), and setters that change the table report it through
 * touched(). Apart from these handles, deleteUpToTable handles deleting a text selection that runs
 * into a table.
 */
#include "platform/office/word/Detail.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/TableBorderDistances.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/TableColumnSeparator.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>

#include <cmath>

namespace qm::office::word {

using automation::raise;
using namespace detail;
namespace text = css::text;

namespace {

[[noreturn]] void noMember(const char* what)
{
    raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QString::fromLatin1(what));
}

// Runs before any use of r_, since a handle that was only default-constructed has none; it then
// lets the document check its own state.
void needRef(const std::shared_ptr<RangeRef>& r)
{
    if (!r || !r->doc)
        automation::raiseObjectNotSet(QStringLiteral("Table"));
    r->doc->check();
}

int rowCount(const Reference<XTextTable>& t)
{
    return Reference<css::container::XIndexAccess>(t->getRows(), UNO_QUERY_THROW)->getCount();
}

// Makes a new RangeRef instead of narrowing the old one, because handles share theirs: changing it
// in place would shrink the Table a Cell came from. Bounds are zero-based and inclusive, and
// callers pass c1 = 0, c2 = -1 for whole rows. paragraphOnly is not carried over.
std::shared_ptr<RangeRef> cellsRef(const std::shared_ptr<RangeRef>& from, int r1, int r2, int c1, int c2)
{
    auto r = std::make_shared<RangeRef>();
    r->doc = from->doc;
    r->kind = RangeRef::Cells;
    r->table = from->table;
    r->r1 = r1;
    r->r2 = r2;
    r->c1 = c1;
    r->c2 = c2;
    return r;
}

// What a shading or border works on: table cells, or the paragraphs of a text range.
QList<Reference<css::uno::XInterface>> shadeTargets(const std::shared_ptr<RangeRef>& r)
{
    QList<Reference<css::uno::XInterface>> out;
    // Three cases: the cells themselves, the paragraphs inside the cells, or a plain text range.
    // The shading methods repeat this same test to pick property names, so the two must change
    // together.
    if (r->kind == RangeRef::Cells && !r->paragraphOnly) {
        for (const auto& c : r->cells())
            out.append(Reference<css::uno::XInterface>(c, UNO_QUERY));
    } else if (r->kind == RangeRef::Cells) {
        for (const auto& c : r->cells()) {
            Reference<text::XText> t(c, UNO_QUERY_THROW);
            // A cursor over the cell's entire text, so that a paragraph property set on it reaches
            // every paragraph in the cell and not only the first.
            Reference<text::XTextCursor> all = t->createTextCursor();
            all->gotoStart(false);
            all->gotoEnd(true);
            out.append(Reference<css::uno::XInterface>(all, UNO_QUERY));
        }
    } else {
        out.append(Reference<css::uno::XInterface>(r->range, UNO_QUERY));
    }
    return out;
}

// Cells and paragraphs use the same border property names, so one name serves every kind of
// target. A side other than left, right or bottom is taken as top.
const char* sideProp(long side)
{
    switch (side) {
    case wdBorderLeft: return "LeftBorder";
    case wdBorderRight: return "RightBorder";
    case wdBorderBottom: return "BottomBorder";
    default: return "TopBorder";
    }
}

long wordStyle(const css::table::BorderLine2& b)
{
    // Tested before the style, because an empty BorderLine2 has style 0, which is SOLID: without
    // this a missing border would read as a single line.
    if (b.LineWidth == 0 && b.OuterLineWidth == 0 && b.InnerLineWidth == 0)
        return wdLineStyleNone;
    // Office styles without a counterpart in this list read as a single line.
    switch (b.LineStyle) {
    case css::table::BorderLineStyle::NONE: return wdLineStyleNone;
    case css::table::BorderLineStyle::DOTTED: return wdLineStyleDot;
    case css::table::BorderLineStyle::DASHED: return wdLineStyleDashLargeGap;
    case css::table::BorderLineStyle::FINE_DASHED: return wdLineStyleDashSmallGap;
    case css::table::BorderLineStyle::DASH_DOT: return wdLineStyleDashDot;
    case css::table::BorderLineStyle::DASH_DOT_DOT: return wdLineStyleDashDotDot;
    case css::table::BorderLineStyle::DOUBLE:
    case css::table::BorderLineStyle::DOUBLE_THIN: return wdLineStyleDouble;
    default: return wdLineStyleSingle;
    }
}

// Not an exact inverse of wordStyle: DOUBLE_THIN reads as double but is written back as DOUBLE.
// wdLineStyleNone would come out as SOLID here, so setLineStyle deals with it beforehand.
sal_Int16 officeStyle(long s)
{
    switch (s) {
    case wdLineStyleDot: return css::table::BorderLineStyle::DOTTED;
    case wdLineStyleDashSmallGap: return css::table::BorderLineStyle::FINE_DASHED;
    case wdLineStyleDashLargeGap: return css::table::BorderLineStyle::DASHED;
    case wdLineStyleDashDot: return css::table::BorderLineStyle::DASH_DOT;
    case wdLineStyleDashDotDot: return css::table::BorderLineStyle::DASH_DOT_DOT;
    case wdLineStyleDouble: return css::table::BorderLineStyle::DOUBLE;
    default: return css::table::BorderLineStyle::SOLID;
    }
}

// Word's line widths are eighths of a point from a fixed list.
long wordWidth(sal_uInt32 hmm)
{
    static const long widths[] = {2, 4, 6, 8, 12, 18, 24, 36, 48};
    // From hundredths of a millimetre to eighths of a point, then to the nearest listed width. 18
    // gives 18 / 35.28 * 8 = 4.08, so 4, which is what officeWidth(4) = 18 started from. On a tie
    // the smaller width stays, and 0 gives 2, the smallest.
    const double eighths = hmm / kHmmPerPt * 8.0;
    long best = widths[0];
    for (long w : widths)
        if (std::fabs(w - eighths) < std::fabs(best - eighths))
            best = w;
    return best;
}
sal_uInt32 officeWidth(long eighths) { return static_cast<sal_uInt32>(std::lround(eighths / 8.0 * kHmmPerPt)); }

css::table::BorderLine2 readBorder(const Reference<css::uno::XInterface>& o, long side)
{
    return getProp<css::table::BorderLine2>(o, sideProp(side));
}
void writeBorder(const Reference<css::uno::XInterface>& o, long side, const css::table::BorderLine2& b)
{
    setProp(o, sideProp(side), b);
}

css::table::TableBorderDistances distances(const std::shared_ptr<RangeRef>& r)
{
    return getProp<css::table::TableBorderDistances>(r->table, "TableBorderDistances");
}

} // namespace

// ---- Tables -----------------------------------------------------------------------------------

long Tables::Count() const
{
    if (!d_)
        automation::raiseObjectNotSet(QStringLiteral("Tables"));
    d_->check();
    return guarded(QStringLiteral("Tables.Count"), [&] {
        return static_cast<long>(Reference<css::container::XIndexAccess>(
                                     Reference<text::XTextTablesSupplier>(d_->doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW)
                                     ->getCount());
    });
}

Table Tables::Item(long i) const
{
    if (!d_)
        automation::raiseObjectNotSet(QStringLiteral("Tables"));
    d_->check();
    Table t;
    t.r_ = std::make_shared<RangeRef>();
    t.r_->doc = d_;
    t.r_->kind = RangeRef::Cells;
    guarded(QStringLiteral("Tables"), [&] {
        Reference<css::container::XIndexAccess> all(Reference<text::XTextTablesSupplier>(d_->doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW);
        // Checked as a long before the cast to sal_Int32, so an oversized index cannot wrap round
        // to a valid one.
        if (i < 1 || i > all->getCount())
            noMember("Tables");
        t.r_->table.set(all->getByIndex(static_cast<sal_Int32>(i - 1)), UNO_QUERY_THROW);
        // The table's handle spans all rows as counted now; the counting methods ask the table
        // again on each call.
        t.r_->r1 = 0;
        t.r_->r2 = rowCount(t.r_->table) - 1;
    });
    return t;
}

// ---- Table ------------------------------------------------------------------------------------

Rows Table::Rows() const
{
    needRef(r_);
    // Qualified because inside Table the plain name Rows finds this method, not the class; the
    // same goes for the other word:: names below.
    word::Rows r;
    r.r_ = r_;
    return r;
}

Columns Table::Columns() const
{
    needRef(r_);
    word::Columns c;
    c.r_ = r_;
    return c;
}

Cell Table::Cell(long row, long column) const
{
    needRef(r_);
    word::Cell c;
    guarded(QStringLiteral("Table.Cell"), [&] {
        // The row is tested first, so the cell count is asked only for a row that exists. The
        // column is held against that row's own count, as rows may differ after a merge or split.
        // Cell(2, 3) becomes r1 = r2 = 1 and c1 = c2 = 2.
        if (row < 1 || row > rowCount(r_->table) || column < 1 || column > r_->doc->rowCellCount(r_->table, row - 1))
            noMember("Cell");
        c.r_ = cellsRef(r_, row - 1, row - 1, column - 1, column - 1);
    });
    return c;
}

Range Table::Range() const
{
    needRef(r_);
    word::Range r;
    // The last row is fixed here; rows added later are not part of a Range already handed out.
    r.r_ = cellsRef(r_, 0, guarded(QStringLiteral("Table"), [&] { return rowCount(r_->table) - 1; }), 0, -1);
    return r;
}

double Table::TopPadding() const { needRef(r_); return guarded(QStringLiteral("TopPadding"), [&] { return distances(r_).TopDistance / kHmmPerPt; }); }
double Table::BottomPadding() const { needRef(r_); return guarded(QStringLiteral("BottomPadding"), [&] { return distances(r_).BottomDistance / kHmmPerPt; }); }
double Table::LeftPadding() const { needRef(r_); return guarded(QStringLiteral("LeftPadding"), [&] { return distances(r_).LeftDistance / kHmmPerPt; }); }
double Table::RightPadding() const { needRef(r_); return guarded(QStringLiteral("RightPadding"), [&] { return distances(r_).RightDistance / kHmmPerPt; }); }

namespace {
// Reads all the distances, lets f change one side and writes the whole struct back, so the other
// sides keep their values. Each setter also raises its side's valid flag, which marks that
// distance as one that counts.
template <class F>
void setDistance(const std::shared_ptr<RangeRef>& r, F f)
{
    needRef(r);
    guarded(QStringLiteral("Padding"), [&] {
        css::table::TableBorderDistances d = distances(r);
        f(d);
        setProp(r->table, "TableBorderDistances", d);
        r->doc->touched();
    });
}
// 10 pt gives 352.8, rounded to 353. The result has to fit a sal_Int16, which ends at 32767 or
// about 928 pt.
sal_Int16 hmm16(double pt) { return static_cast<sal_Int16>(std::lround(pt * kHmmPerPt)); }
} // namespace

void Table::setTopPadding(double pt) { setDistance(r_, [&](auto& d) { d.TopDistance = hmm16(pt); d.IsTopDistanceValid = true; }); }
void Table::setBottomPadding(double pt) { setDistance(r_, [&](auto& d) { d.BottomDistance = hmm16(pt); d.IsBottomDistanceValid = true; }); }
void Table::setLeftPadding(double pt) { setDistance(r_, [&](auto& d) { d.LeftDistance = hmm16(pt); d.IsLeftDistanceValid = true; }); }
void Table::setRightPadding(double pt) { setDistance(r_, [&](auto& d) { d.RightDistance = hmm16(pt); d.IsRightDistanceValid = true; }); }

long Columns::Count() const
{
    needRef(r_);
    // The first row's cell count stands for the table; rows split or merged differently may have
    // more or fewer.
    return guarded(QStringLiteral("Columns.Count"), [&] { return static_cast<long>(r_->doc->rowCellCount(r_->table, 0)); });
}

// ---- Rows, Row --------------------------------------------------------------------------------

long Rows::Count() const
{
    needRef(r_);
    return guarded(QStringLiteral("Rows.Count"), [&] { return static_cast<long>(rowCount(r_->table)); });
}

Row Rows::Item(long i) const
{
    needRef(r_);
    Row r;
    guarded(QStringLiteral("Rows"), [&] {
        if (i < 1 || i > rowCount(r_->table))
            noMember("Rows");
    });
    // A Row holds a position, not the row itself: once an earlier row is deleted, the same handle
    // means the row that moved up into its place.
    r.r_ = cellsRef(r_, i - 1, i - 1, 0, -1);
    return r;
}

void Row::Select()
{
    needRef(r_);
    guarded(QStringLiteral("Row.Select"), [&] { r_->doc->selectCells(r_->table, r_->r1, r_->r1, 0, -1); });
}

void Row::Delete()
{
    needRef(r_);
    guarded(QStringLiteral("Row.Delete"), [&] {
        // A cell selection in this table is given up before the row goes, as its stored bounds
        // could then point at rows that have moved or no longer exist. Selections in other tables
        // are left alone.
        if (r_->doc->cellMode && r_->doc->selTable.get() == r_->table.get())
            r_->doc->cellMode = false;
        r_->table->getRows()->removeByIndex(r_->r1, 1);
        r_->doc->touched();
    });
}

Cells Row::Cells() const
{
    needRef(r_);
    word::Cells c;
    c.r_ = r_;
    return c;
}

Range Row::Range() const
{
    needRef(r_);
    word::Range r;
    r.r_ = r_;
    return r;
}

// ---- Cells, Cell ------------------------------------------------------------------------------

long Cells::Count() const
{
    needRef(r_);
    // Only the first row of the bounds counts, which for a Row's cells is its only row.
    return guarded(QStringLiteral("Cells.Count"), [&] { return static_cast<long>(r_->doc->rowCellCount(r_->table, r_->r1)); });
}

Cell Cells::Item(long i) const
{
    needRef(r_);
    word::Cell c;
    guarded(QStringLiteral("Cells"), [&] {
        if (i < 1 || i > r_->doc->rowCellCount(r_->table, r_->r1))
            noMember("Cells");
    });
    c.r_ = cellsRef(r_, r_->r1, r_->r1, i - 1, i - 1);
    return c;
}

Shading Cells::Shading() const
{
    needRef(r_);
    word::Shading s;
    // Shares the row's bounds, so setting a colour reaches each cell of the row while reading one
    // looks at the first cell only.
    s.r_ = r_;
    return s;
}

Border Cells::Borders(long side) const
{
    needRef(r_);
    word::Border b;
    b.r_ = r_;
    // Kept as given; sideProp turns it into a property name on each read or write.
    b.side_ = side;
    return b;
}

void Cell::Select()
{
    needRef(r_);
    guarded(QStringLiteral("Cell.Select"), [&] { r_->doc->selectCells(r_->table, r_->r1, r_->r1, r_->c1, r_->c1); });
}

Shading Cell::Shading() const
{
    needRef(r_);
    word::Shading s;
    s.r_ = r_;
    return s;
}

Border Cell::Borders(long side) const
{
    needRef(r_);
    word::Border b;
    b.r_ = r_;
    b.side_ = side;
    return b;
}

double Cell::Width() const
{
    needRef(r_);
    return guarded(QStringLiteral("Cell.Width"), [&] {
        // Separators are taken from the row, not the table, since rows may be divided differently.
        // Positions are shares of TableColumnRelativeSum: with a sum of 10000, separators at 2500
        // and 6000 and a table 17000 wide, the second cell has (6000 - 2500) / 10000 * 17000 =
        // 5950, about 168.7 pt.
        Reference<css::container::XIndexAccess> rows(r_->table->getRows(), UNO_QUERY_THROW);
        Sequence<text::TableColumnSeparator> seps;
        Reference<css::beans::XPropertySet>(rows->getByIndex(r_->r1), UNO_QUERY_THROW)->getPropertyValue(OU("TableColumnSeparators")) >>= seps;
        const double sum = getProp<sal_Int16>(r_->table, "TableColumnRelativeSum");
        const double width = getProp<sal_Int32>(r_->table, "Width");
        const int c = r_->c1;
        // A row of n cells has n - 1 separators: the first cell starts at 0 and the last ends at
        // the sum, so a lone cell gets the full table width.
        const double left = c == 0 ? 0.0 : seps[c - 1].Position;
        const double right = c < seps.getLength() ? seps[c].Position : sum;
        return (right - left) / sum * width / kHmmPerPt;
    });
}

Range Cell::Range() const
{
    needRef(r_);
    word::Range r;
    r.r_ = r_;
    return r;
}

// ---- Shading, Border --------------------------------------------------------------------------

long Shading::BackgroundPatternColor() const
{
    needRef(r_);
    return guarded(QStringLiteral("Shading"), [&] {
        const auto t = shadeTargets(r_).value(0);
        const char* prop = r_->kind == RangeRef::Cells && !r_->paragraphOnly ? "BackColor" : "ParaBackColor";
        const char* transparent = r_->kind == RangeRef::Cells && !r_->paragraphOnly ? "BackTransparent" : "ParaBackTransparent";
        // Asked before the colour, because a transparent background has no colour of its own to
        // report.
        if (getProp<bool>(t, transparent))
            return wdColorAutomatic;
        return bgrFromRgb(getProp<sal_Int32>(t, prop));
    });
}

void Shading::setBackgroundPatternColor(long bgr)
{
    needRef(r_);
    guarded(QStringLiteral("Shading"), [&] {
        const bool cells = r_->kind == RangeRef::Cells && !r_->paragraphOnly;
        for (const auto& t : shadeTargets(r_)) {
            setProp(t, cells ? "BackColor" : "ParaBackColor", rgbFromBgr(bgr));
            // Written after the colour so that it decides: for wdColorAutomatic the converted
            // number just stored is not a real colour, and the flag hides it.
            setProp(t, cells ? "BackTransparent" : "ParaBackTransparent", bgr == wdColorAutomatic);
        }
        r_->doc->touched();
    });
}

// The office has no pattern fill for cells: there is no foreground colour and no texture, which
// reads back as "automatic" and "none"; setting them to those is what the callers do.
long Shading::ForegroundPatternColor() const { needRef(r_); return wdColorAutomatic; }
// The value is dropped, but a handle without an object still raises.
void Shading::setForegroundPatternColor(long) { needRef(r_); }
long Shading::Texture() const { needRef(r_); return wdTextureNone; }
void Shading::setTexture(long) { needRef(r_); }

long Border::LineStyle() const
{
    needRef(r_);
    // Reading takes the first target for all, so a row with mixed borders reports its first
    // cell's; the setters below write to each target.
    return guarded(QStringLiteral("Border"), [&] { return wordStyle(readBorder(shadeTargets(r_).value(0), side_)); });
}

void Border::setLineStyle(long v)
{
    needRef(r_);
    guarded(QStringLiteral("Border"), [&] {
        for (const auto& t : shadeTargets(r_)) {
            css::table::BorderLine2 b = readBorder(t, side_);
            if (v == wdLineStyleNone) {
                // Starts from an empty line so that widths and colour go too; a style set
                // afterwards begins again at the default width below.
                b = css::table::BorderLine2();
                b.LineStyle = css::table::BorderLineStyle::NONE;
            } else {
                // A line of width 0 would not show and would still read back as none, so it gets 4
                // eighths, half a point. A line that already has a width keeps it, and its colour.
                if (b.LineWidth == 0)
                    b.LineWidth = officeWidth(4);
                b.LineStyle = officeStyle(v);
            }
            writeBorder(t, side_, b);
        }
        r_->doc->touched();
    });
}

long Border::LineWidth() const
{
    needRef(r_);
    return guarded(QStringLiteral("Border"), [&] {
        const css::table::BorderLine2 b = readBorder(shadeTargets(r_).value(0), side_);
        // Without a LineWidth the total is put together from the parts: 18 outside, 18 inside and
        // 18 between make 54, which reads as 12 eighths.
        return wordWidth(b.LineWidth ? b.LineWidth : b.OuterLineWidth + b.InnerLineWidth + b.LineDistance);
    });
}

void Border::setLineWidth(long v)
{
    needRef(r_);
    guarded(QStringLiteral("Border"), [&] {
        for (const auto& t : shadeTargets(r_)) {
            css::table::BorderLine2 b = readBorder(t, side_);
            // A width alone would not bring up a line whose style is NONE, so it becomes solid; a
            // visible line keeps its style.
            if (wordStyle(b) == wdLineStyleNone)
                b.LineStyle = css::table::BorderLineStyle::SOLID;
            b.LineWidth = officeWidth(v);
            writeBorder(t, side_, b);
        }
        r_->doc->touched();
    });
}

long Border::Color() const
{
    needRef(r_);
    return guarded(QStringLiteral("Border"), [&] { return bgrFromRgb(readBorder(shadeTargets(r_).value(0), side_).Color); });
}

void Border::setColor(long bgr)
{
    needRef(r_);
    guarded(QStringLiteral("Border"), [&] {
        for (const auto& t : shadeTargets(r_)) {
            css::table::BorderLine2 b = readBorder(t, side_);
            // Automatic is stored as black and reads back as black. Width and style are untouched,
            // so colouring an absent border does not make it appear.
            b.Color = bgr == wdColorAutomatic ? 0 : rgbFromBgr(bgr);
            writeBorder(t, side_, b);
        }
        r_->doc->touched();
    });
}

namespace detail {

namespace {
// The last paragraph of range before the first table it reaches into; empty when it reaches none.
Reference<text::XTextRange> paragraphBeforeTable(const Reference<text::XTextRange>& range, bool& reachesTable)
{
    // The flag separates two empty results: false means no table was met, true with an empty range
    // means the table comes first with no paragraph ahead of it.
    reachesTable = false;
    Reference<text::XTextRange> last;
    Reference<css::container::XEnumeration> en =
        Reference<css::container::XEnumerationAccess>(range, UNO_QUERY_THROW)->createEnumeration();
    while (en->hasMoreElements()) {
        Reference<css::uno::XInterface> el(en->nextElement(), UNO_QUERY);
        // The enumeration gives paragraphs and tables in document order, so the walk can stop at
        // the first table with the paragraph just before it in last.
        if (Reference<XTextTable>(el, UNO_QUERY).is()) {
            reachesTable = true;
            return last;
        }
        last.set(el, UNO_QUERY);
    }
    return {};
}
} // namespace

// A selection from the text into a table (a line extended downwards from right above one) ends
// on the table's start: the office deletes the whole table with such a range, Word never does.
// The text up to the table goes, and whole paragraphs with their marks; a mark that alone
// separates the table from the start or from another table stays.
bool deleteUpToTable(DocState& d)
{
    // Returns true when the deletion was made here and false, with nothing changed, when the
    // selection is not of this kind and is left to the caller. Cell selections and documents
    // without tables leave at once.
    if (d.cellMode || !Reference<text::XTextTablesSupplier>(d.doc, UNO_QUERY_THROW)->getTextTables()->hasElements())
        return false;
    const Reference<text::XTextRange> start = d.cur()->getStart();
    // A selection that starts inside a table does not run into it from the text above.
    if (!d.tableOf(start).isEmpty())
        return false;
    Reference<text::XTextCursor> sel;
    try {
        sel = d.body->createTextCursorByRange(start);
        sel->gotoRange(d.cur()->getEnd(), true);
    } catch (const css::uno::Exception&) {
        return false; // not in the main text
    }
    bool reaches = false;
    const Reference<text::XTextRange> before = paragraphBeforeTable(Reference<text::XTextRange>(sel.get()), reaches);
    if (!reaches)
        return false;
    // No paragraph lies between the selection's start and the table, so there is nothing to delete
    // short of the table itself; raising keeps it whole.
    if (!before.is())
        raise(err::CommandFailed, QStringLiteral("The selection reaches into a table"), QStringLiteral("Delete"));
    Reference<text::XTextCursor> del = d.body->createTextCursorByRange(start);
    // Deleting from a paragraph's start up to the last paragraph's end would leave that last mark
    // behind as an empty line. So the deletion starts at the end of the paragraph before and takes
    // that mark instead: with A, B, C and a table, selected from the start of B, it removes from
    // the end of A to the end of C and leaves A right above the table.
    if (Reference<text::XParagraphCursor>(del, UNO_QUERY_THROW)->isStartOfParagraph()) {
        Reference<text::XTextCursor> prev = d.body->createTextCursorByRange(start);
        Reference<text::XParagraphCursor> pp(prev, UNO_QUERY_THROW);
        // Fails at the start of the text, or when the paragraph before lies in a table; del then
        // stays at the selection's start and one empty paragraph remains.
        if (pp->gotoPreviousParagraph(false) && pp->gotoEndOfParagraph(false) && d.tableOf(Reference<text::XTextRange>(prev.get())).isEmpty()) {
            prev->gotoRange(start, true);
            bool between = false;
            // Moving back a paragraph may have passed over a table; if one lies in between,
            // starting the deletion there would take it along.
            paragraphBeforeTable(Reference<text::XTextRange>(prev.get()), between);
            if (!between)
                del->gotoRange(prev->getStart(), false);
        }
    }
    // Ends before the last paragraph's mark, so the table still has a paragraph above it.
    del->gotoRange(before->getEnd(), true);
    del->setString(rtl::OUString());
    // The selection collapses to where the text was taken out, which is the end of the previous
    // paragraph if the deletion began there.
    d.selectRange(del->getStart());
    return true;
}

} // namespace detail

} // namespace qm::office::word
