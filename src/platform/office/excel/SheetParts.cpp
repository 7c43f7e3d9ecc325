/*
 * Handles the pictures, hyperlinks and manual row breaks of one sheet. The collections keep no
 * lists of their own: Count and Item scan the document anew on each call, so they follow changes,
 * but an index is valid only until the sheet is changed. Indexes are 1-based, and one out of range
 * raises SubscriptOutOfRange. The scans for links and breaks are bounded by the used area, so
 * their cost grows with the data and not with the size of the sheet.
 */
#include "platform/office/excel/Handles.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace qm::office::excel {

using namespace detail;

namespace {

// An absolute path becomes a file URL; everything else, such as a web address, passes through
// unchanged.
QString linkUrl(const QString& address)
{
    if (address.startsWith(QLatin1Char('/')))
        return fileUrl(address);
    return address;
}

// Every cell of a range, by rows, bounded to the used area so that whole rows stay cheap.
template <class F>
void forEachCell(const RangeState& r, F&& f)
{
    const auto s = sheetAt(*r.b, r.addr.Sheet);
    Reference<sheet::XSheetCellCursor> cur = s->createCursor();
    Reference<sheet::XUsedAreaCursor> used(cur, UNO_QUERY_THROW);
    // Moves the cursor to the last used cell, whose address then gives the lower right bound for
    // the loops.
    used->gotoEndOfUsedArea(false);
    Reference<sheet::XCellRangeAddressable> end(cur, UNO_QUERY_THROW);
    const auto last = end->getRangeAddress();
    // Only the end is cut, not the start. For a whole sheet with data down to C10, 30 cells are
    // visited; a range that starts below or right of the used area gets no call at all. The
    // callback receives 0-based rows and columns.
    const sal_Int32 r2 = std::min(r.addr.EndRow, last.EndRow);
    const sal_Int32 c2 = std::min(r.addr.EndColumn, last.EndColumn);
    for (sal_Int32 row = r.addr.StartRow; row <= r2; ++row)
        for (sal_Int32 col = r.addr.StartColumn; col <= c2; ++col)
            f(s->getCellByPosition(col, row), row, col);
}

Reference<css::lang::XMultiServiceFactory> factoryOf(const BookState& b)
{
    return Reference<css::lang::XMultiServiceFactory>(b.doc, UNO_QUERY_THROW);
}

} // namespace

// ---- Pictures ----

Picture Pictures::Insert(const QString& Filename)
{
    checkOpen(*b_);
    // The file is checked before the office is asked, so a missing file and a file that is not a
    // picture give different messages.
    if (!QFileInfo(Filename).isFile())
        fail(QStringLiteral("Unable to get the Insert property of the Pictures class: %1 not found").arg(Filename));
    return office(QStringLiteral("Pictures.Insert"), [&] {
        auto provider = css::graphic::GraphicProvider::create(b_->inst->context());
        Reference<css::graphic::XGraphic> g =
            provider->queryGraphic(props({prop("URL", Any(toOU(fileUrl(Filename))))}));
        // The provider answers with an empty reference for content it does not recognise, so this
        // has to be tested before g is used.
        if (!g.is())
            fail(QStringLiteral("Insert method of Pictures class failed: %1 is not a picture").arg(Filename));
        css::awt::Size size = getProp<css::awt::Size>(g, "Size100thMM");
        // Pictures that state no physical size report zero here. Their pixels are then taken at 96
        // per inch, and an inch is 2540 hundredths of a millimetre: 192 pixels give 192 * 2540 /
        // 96 = 5080, or 50.8 mm.
        if (size.Width <= 0 || size.Height <= 0) {
            const auto px = getProp<css::awt::Size>(g, "SizePixel");
            size.Width = sal_Int32(std::lround(px.Width * 2540.0 / 96.0));
            size.Height = sal_Int32(std::lround(px.Height * 2540.0 / 96.0));
        }
        const auto s = sheetAt(*b_, sheet_);
        // The book's active cell, as set by Select and Activate of a range, decides where the
        // picture's top left corner goes.
        Reference<table::XCell> cell = s->getCellByPosition(b_->activeColumn, b_->activeRow);
        const auto pos = getProp<css::awt::Point>(cell, "Position");
        Reference<css::drawing::XShape> shape(
            factoryOf(*b_)->createInstance(rtl::OUString("com.sun.star.drawing.GraphicObjectShape")),
            UNO_QUERY_THROW);
        // The new shape belongs to no sheet until it is added to the draw page; graphic, size and
        // position are set once it is there.
        drawPage(s)->add(shape);
        setProp(shape, "Graphic", g);
        shape->setSize(size);
        shape->setPosition(pos);
        // Given a cell as its anchor, the picture is tied to that cell and not to the page, so it
        // moves along when rows or columns are inserted before it.
        setProp(shape, "Anchor", Reference<css::uno::XInterface>(cell, UNO_QUERY));
        // The result is a set of numbers in points, taken at this moment; it does not follow the
        // shape when that is moved later.
        return Picture{pos.X / hmmPerPoint, pos.Y / hmmPerPoint, size.Width / hmmPerPoint,
                       size.Height / hmmPerPoint};
    });
}

namespace {

// The draw page also holds charts, controls and drawn shapes, so only graphic objects are kept.
// Their order on the page gives the picture index. Pictures inside a group are not found, as only
// the page's direct members are examined.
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
        // The list is 0-based while the index is 1-based. Position and size are converted from
        // hundredths of a millimetre to points, as in Insert.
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
        Reference<table::XCell> cell = firstCell(r);
        Reference<css::text::XText> text(cell, UNO_QUERY_THROW);
        // The old content goes first, so that the link becomes the cell's only content and does
        // not join an existing text.
        text->setString(rtl::OUString());
        // Without a text to display, the address is shown as the caller gave it, not in its URL
        // form: for /tmp/a.pdf the cell shows that path, while the link itself holds the file URL.
        const QString shown = TextToDisplay.isEmpty() ? Address : TextToDisplay;
        const QString url = linkUrl(Address);
        // In a spreadsheet cell a link is a text field inside the text, so it is made by the
        // document's factory and inserted at a cursor. links() finds it again by the same service
        // name.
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

// Collects the links of a sheet by rows, then by columns, then by their position within the cell;
// Item's index follows this order. A cell with several links gives several entries with the same
// row and column.
QList<Hyperlink> links(const std::shared_ptr<BookState>& b, long sheetIndex)
{
    QList<Hyperlink> list;
    const auto lim = sheetLimits(*b, sheetIndex);
    RangeState all{b, address(sheetIndex, 0, 0, lim.first, lim.second), Kind::Cells};
    forEachCell(all, [&](const Reference<table::XCell>& c, sal_Int32 row, sal_Int32 col) {
        // Link fields live in text cells, so numbers, formulas and empty cells are left out before
        // the costlier walk through their paragraphs.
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
                // A paragraph is split into portions of plain text and fields, and only field
                // portions carry the TextField property read below.
                if (toQ(getProp<rtl::OUString>(portion, "TextPortionType")) != QLatin1String("TextField"))
                    continue;
                Reference<css::uno::XInterface> f = getProp<Reference<css::uno::XInterface>>(portion, "TextField");
                Reference<css::lang::XServiceInfo> info(f, UNO_QUERY);
                // Other kinds of field, such as a date or a sheet name, can stand in a cell as
                // well; the service name separates the links from them.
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
        // The whole used area is scanned for each call, so a loop over all items repeats the scan
        // for each index.
        const auto list = links(b_, sheet_);
        if (index < 1 || index > list.size())
            raise(automation::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), source);
        return list[index - 1];
    });
}

// ---- HPageBreaks ----

void HPageBreaks::Add(const Range& Before)
{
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
    // One row more than the used area is examined, because a break directly after the data belongs
    // to the empty row below it. With data down to row 20, EndRow is 19 and last is 20, so row 21
    // is still tested; breaks further down are not counted.
    const sal_Int32 last = end->getRangeAddress().EndRow + 1;
    Reference<table::XColumnRowRange> cr(s, UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> rows(cr->getRows(), UNO_QUERY_THROW);
    QList<long> list;
    // The loop starts with the second row, as no page can end above the first. The test against
    // getCount keeps the extra row from running past the sheet's end when the last row is in use.
    for (sal_Int32 i = 1; i <= last && i < rows->getCount(); ++i) {
        Reference<css::uno::XInterface> row(rows->getByIndex(i), UNO_QUERY_THROW);
        // Only breaks set by hand count. Those the office places itself when a page is full are
        // not listed.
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

// Returns the 1-based number of the row that begins the new page, not an object for the break.
long HPageBreaks::Item(long index) const
{
    return office(QStringLiteral("HPageBreaks.Item"), [&] {
        const auto rows = manualRowBreaks(*b_, sheet_);
        if (index < 1 || index > rows.size())
            raise(automation::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), source);
        return rows[index - 1];
    });
}

} // namespace qm::office::excel
