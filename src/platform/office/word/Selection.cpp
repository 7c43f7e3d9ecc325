// The selection: where it stands (text or table cells) and how it moves.

#include "platform/office/word/Detail.h"

#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/TableColumnSeparator.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/view/XLineCursor.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/view/XViewCursor.hpp>


namespace qm::office::word {

using automation::raise;
using namespace detail;
namespace text = css::text;

namespace {

// Line moves belong to the view cursor, since lines exist in the laid-out view and not in the text
// model. Both helpers ask d.vc for a further interface of the same object, so a move through
// either one moves d.vc itself.
Reference<css::view::XViewCursor> viewCursor(DocState& d) { return Reference<css::view::XViewCursor>(d.vc, UNO_QUERY_THROW); }
Reference<css::view::XLineCursor> lineCursor(DocState& d) { return Reference<css::view::XLineCursor>(d.vc, UNO_QUERY_THROW); }

} // namespace

namespace detail {

// Makes r the text selection twice over: cc is the model cursor that edits work on, and the
// controller shows the same range. selTable and the row and column fields keep their old values,
// so they have a meaning only while cellMode is true.
void DocState::selectRange(const Reference<XTextRange>& r)
{
    cellMode = false;
    // Ranges handed out by enumerations carry a text object of their own; the body's is the one
    // that accepts insertions.
    Reference<XText> t = r->getText();
    // compareRegionStarts throws when the two ranges do not lie in the same text, so the exception
    // is the test. A normal return proves that r lies in the body; after a throw t stays the text
    // that r named.
    try {
        Reference<text::XTextRangeCompare>(body, UNO_QUERY_THROW)->compareRegionStarts(body->getStart(), r);
        t = body;
    } catch (const css::uno::Exception&) {
    }
    try {
        cc = t->createTextCursorByRange(r);
    } catch (const css::uno::Exception&) {
        // A cursor inside a table cell cannot always be re-created from its range; keep it.
        cc.set(r, UNO_QUERY);
        // A range that is no cursor itself leaves nothing to keep, so the failure goes on to the
        // caller before the controller's selection is changed.
        if (!cc.is())
            throw;
    }
    Reference<css::view::XSelectionSupplier>(ctrl, UNO_QUERY_THROW)->select(Any(r));
}

// Carries the model cursor's span over to the view cursor and then gives up cc. Needed before each
// move by lines, which starts from where vc stands. Without a cc, as after selectCells, the call
// does nothing.
void DocState::syncView()
{
    if (!cc.is())
        return;
    try {
        // The first call drops the old span and sets the anchor; the second, with true, stretches
        // the selection from there to the end.
        vc->gotoRange(cc->getStart(), false);
        vc->gotoRange(cc->getEnd(), true);
    } catch (const css::uno::Exception&) {
    }
    cc.clear();
}

// Selects a block of cells. Rows and columns count from 0, and a negative c2 means up to the last
// cell of row r2. With r1 = 1, r2 = 2, c1 = 0, c2 = -1 and three cells in row 2, last is 2 and the
// range name is A2:C3.
void DocState::selectCells(const Reference<XTextTable>& t, int r1, int r2, int c1, int c2)
{
    const int n = rowCellCount(t, r2);
    // A c2 beyond the row is cut back to its last cell: 5 in a row of three cells becomes 2.
    const int last = c2 < 0 ? n - 1 : std::min(c2, n - 1);
    Reference<css::table::XCellRange> cr(t, UNO_QUERY_THROW);
    const QString name = colName(c1) + QString::number(r1 + 1) + QLatin1Char(':') + colName(last) + QString::number(r2 + 1);
    Reference<css::table::XCellRange> range;
    // The test uses last and not c2, so column 2 with c2 = -1 in a row of three cells also counts
    // as a single cell.
    if (r1 == r2 && c1 == last)
        Reference<css::view::XSelectionSupplier>(ctrl, UNO_QUERY_THROW)->select(Any(cellAt(t, r1, c1)));
    else
        Reference<css::view::XSelectionSupplier>(ctrl, UNO_QUERY_THROW)->select(Any(cr->getCellRangeByName(toOU(name))));
    // The state is written after select has succeeded, so an exception above leaves the previous
    // selection's fields as they were.
    cellMode = true;
    cc.clear();
    selTable = t;
    selR1 = r1;
    selR2 = r2;
    selC1 = c1;
    // The raw c2 is stored, not last. A negative value thus keeps its meaning when the selection
    // grows to a row with another number of cells, and whoever reads selC2 must resolve it against
    // that row.
    selC2 = c2;
}

// Turns a cell selection into a bare insertion point: behind the text of the last cell when atEnd
// is true, before the text of the first cell otherwise. In text mode it changes nothing, so
// callers need not ask first.
void DocState::leaveCellMode(bool atEnd)
{
    if (!cellMode)
        return;
    const int n = rowCellCount(selTable, atEnd ? selR2 : selR1);
    // Resolves selC2 as selectCells does, against the cell count of the row being entered.
    const int col = atEnd ? (selC2 < 0 ? n - 1 : std::min(selC2, n - 1)) : selC1;
    Reference<XText> cell(cellAt(selTable, atEnd ? selR2 : selR1, col), UNO_QUERY_THROW);
    // Moving the view cursor alone would leave the table selection in place.
    selectRange(cell->createTextCursorByRange(atEnd ? cell->getEnd() : cell->getStart()).get());
}

// Both positions must lie in t, because the cursor is created by t and cannot leave it. The result
// goes through selectRange, which also ends cell mode.
void DocState::selectText(const Reference<XText>& t, const Reference<XTextRange>& from, const Reference<XTextRange>& to)
{
    Reference<text::XTextCursor> c = t->createTextCursorByRange(from);
    c->gotoRange(to, true);
    selectRange(Reference<XTextRange>(c.get()));
}

// The text the selection belongs to. Cell mode is answered first and without cur(), as selectCells
// has cleared the cursor; a selection outside the body yields the text its cursor stands in.
Reference<XText> DocState::selectionStory()
{
    if (cellMode)
        return body;
    Reference<XTextRange> r(cur().get());
    if (inStory(r, body))
        return body;
    return cur()->getText();
}

// In cell mode this is the first cell alone, so code that needs the whole block has to build a
// RangeRef of kind Cells from the selection fields.
Reference<XTextRange> DocState::selectionRange()
{
    if (cellMode) {
        Reference<XText> cell(cellAt(selTable, selR1, selC1), UNO_QUERY_THROW);
        return Reference<XTextRange>(cell.get());
    }
    Reference<XText> t = cur()->getText();
    // A new cursor is handed out, so the caller's range stays put when the selection's own cursor
    // moves on.
    return Reference<XTextRange>(t->createTextCursorByRange(cur().get()).get());
}

// Counts one row's cells from its column separators: two separators divide a row into three cells,
// none leaves one. It is asked per row because merged or split cells can give rows of one table
// different counts.
int DocState::rowCellCount(const Reference<XTextTable>& t, int row)
{
    Reference<css::container::XIndexAccess> rows(t->getRows(), UNO_QUERY_THROW);
    // Checked before getByIndex, so that a bad row ends in the automation error and not in an
    // exception of the office.
    if (row < 0 || row >= rows->getCount())
        raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Rows"));
    Sequence<text::TableColumnSeparator> seps;
    Reference<css::beans::XPropertySet>(rows->getByIndex(row), UNO_QUERY_THROW)->getPropertyValue(OU("TableColumnSeparators")) >>= seps;
    return seps.getLength() + 1;
}

// Turns zero-based indexes into the office's cell name: row 2, column 1 becomes B3. A name the
// table does not have yields an empty reference, which is turned into an error here, so callers
// may use the result unchecked.
Reference<css::table::XCell> DocState::cellAt(const Reference<XTextTable>& t, int row, int col)
{
    Reference<css::table::XCell> c = t->getCellByName(toOU(colName(col) + QString::number(row + 1)));
    if (!c.is())
        raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Cells"));
    return c;
}

// The name of the table around r, or an empty string when r stands in no table; GoTo uses the
// empty answer as its test.
QString DocState::tableOf(const Reference<XTextRange>& r)
{
    Reference<XTextTable> t = getProp<Reference<XTextTable>>(r, "TextTable");
    return t.is() ? toQ(Reference<css::container::XNamed>(t, UNO_QUERY_THROW)->getName()) : QString();
}

// The way back from a name to the table. An unknown name ends in the exception of getByName, not
// in an empty reference.
Reference<XTextTable> DocState::tableByName(const QString& name)
{
    Reference<css::container::XNameAccess> tables(Reference<text::XTextTablesSupplier>(doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW);
    return Reference<XTextTable>(tables->getByName(toOU(name)), UNO_QUERY_THROW);
}

} // namespace detail

// ---- Selection --------------------------------------------------------------------------------

Find& Selection::Find()
{
    needSelection(d_);
    // The object lives in the document state and is returned by reference, so what a caller sets
    // on it is still there at the next call.
    return d_->selFind;
}

long Selection::Start() const
{
    needSelection(d_);
    // Goes through selectionRange, so a cell selection starts where its first cell starts.
    return guarded(QStringLiteral("Selection.Start"), [&] { return d_->offsetOf(d_->selectionRange(), false); });
}

long Selection::End() const
{
    needSelection(d_);
    return guarded(QStringLiteral("Selection.End"), [&] {
        if (d_->cellMode) {
            const int n = d_->rowCellCount(d_->selTable, d_->selR2);
            Reference<text::XText> cell(d_->cellAt(d_->selTable, d_->selR2, d_->selC2 < 0 ? n - 1 : d_->selC2), UNO_QUERY_THROW);
            // The last cell's text ends before its end mark; the added 1 takes the mark into the
            // selection.
            return d_->offsetOf(cell->getEnd(), true) + 1;
        }
        return d_->offsetOf(Reference<text::XTextRange>(d_->cur().get()), true);
    });
}

// Moves the start and keeps the end unless v passes it. With 5 to 9 selected, 7 gives 7 to 9,
// while 12 gives an insertion point at 12. A cell selection first shrinks to the start of its
// first cell.
void Selection::setStart(long v)
{
    needSelection(d_);
    guarded(QStringLiteral("Selection.Start"), [&] {
        d_->leaveCellMode(false);
        const long end = d_->offsetOf(Reference<text::XTextRange>(d_->cur().get()), true);
        // Must be taken before the cursor moves, as gotoRange with false gives up the old span.
        Reference<text::XTextRange> endPos = d_->cur()->getEnd();
        Reference<text::XTextRange> target = d_->positionAt(v);
        d_->cur()->gotoRange(target, false);
        if (v < end)
            d_->cur()->gotoRange(endPos, true);
    });
}

// The counterpart of setStart. With 5 to 9 selected, 12 gives 5 to 12, 5 collapses to 5, and 3
// moves the whole selection to an insertion point at 3.
void Selection::setEnd(long v)
{
    needSelection(d_);
    guarded(QStringLiteral("Selection.End"), [&] {
        d_->leaveCellMode(false);
        const long start = d_->offsetOf(Reference<text::XTextRange>(d_->cur().get()), false);
        if (v <= start) {
            if (v == start)
                d_->cur()->collapseToStart();
            else
                d_->cur()->gotoRange(d_->positionAt(v), false);
            return;
        }
        Reference<text::XTextRange> startPos = d_->cur()->getStart();
        // Collapsing to the old start first makes it the anchor from which the next call extends.
        d_->cur()->gotoRange(startPos, false);
        d_->cur()->gotoRange(d_->positionAt(v), true);
    });
}

QString Selection::Text() const
{
    needSelection(d_);
    return guarded(QStringLiteral("Selection.Text"), [&]() -> QString {
        if (!d_->cellMode)
            return d_->wordText(Reference<text::XTextRange>(d_->cur().get()));
        // A cell selection has no single text range, so a temporary Range over the same block does
        // the work and the rules for cell text stay in one place.
        RangeRef r;
        r.doc = d_;
        r.kind = RangeRef::Cells;
        r.table = d_->selTable;
        r.r1 = d_->selR1;
        r.r2 = d_->selR2;
        r.c1 = d_->selC1;
        r.c2 = d_->selC2;
        word::Range rg;
        rg.r_ = std::make_shared<RangeRef>(r);
        return rg.Text();
    });
}

// The result does not follow the selection: in cell mode the table and bounds are copied, a
// negative c2 included, and in text mode selectionRange supplies a cursor of its own.
Range Selection::Range() const
{
    needSelection(d_);
    word::Range r;
    r.r_ = std::make_shared<RangeRef>();
    r.r_->doc = d_;
    guarded(QStringLiteral("Selection.Range"), [&] {
        if (d_->cellMode) {
            r.r_->kind = RangeRef::Cells;
            r.r_->table = d_->selTable;
            r.r_->r1 = d_->selR1;
            r.r_->r2 = d_->selR2;
            r.r_->c1 = d_->selC1;
            r.r_->c2 = d_->selC2;
        } else {
            r.r_->range = d_->selectionRange();
        }
    });
    return r;
}

// Knows two targets, bookmarks and lines; others raise InvalidCall. For a bookmark, Which and
// Count are not looked at.
void Selection::GoTo(long What, long Which, long Count, const QString& Name)
{
    needSelection(d_);
    guarded(QStringLiteral("Selection.GoTo"), [&] {
        if (What == wdGoToBookmark) {
            Reference<css::container::XNameAccess> all =
                Reference<text::XBookmarksSupplier>(d_->doc, UNO_QUERY_THROW)->getBookmarks();
            if (!all->hasByName(toOU(Name)))
                raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("GoTo"));
            Reference<text::XTextRange> anchor = Reference<text::XTextContent>(all->getByName(toOU(Name)), UNO_QUERY_THROW)->getAnchor();
            d_->selectText(anchor->getText(), anchor->getStart(), anchor->getEnd());
            return;
        }
        if (What != wdGoToLine)
            raise(automation::err::InvalidCall, QStringLiteral("GoTo target not supported"), QStringLiteral("GoTo"));
        // The line moves below start from the view cursor, so it has to take over the model
        // cursor's position first.
        d_->syncView();
        if (Which == wdGoToAbsolute) {
            d_->cellMode = false;
            // From inside a table the office's start is the table's own start.
            if (!d_->tableOf(Reference<text::XTextRange>(d_->vc.get())).isEmpty())
                d_->vc->gotoRange(d_->body->getStart(), false);
            d_->vc->gotoStart(false);
            if (Count > 1)
                viewCursor(*d_)->goDown(static_cast<sal_Int16>(Count - 1), false);
        } else if (d_->cellMode) {
            // From a row of a table: the line below the table, where rows are appended.
            const QString name = toQ(Reference<css::container::XNamed>(d_->selTable, UNO_QUERY_THROW)->getName());
            Reference<css::container::XEnumeration> en =
                Reference<css::container::XEnumerationAccess>(d_->body, UNO_QUERY_THROW)->createEnumeration();
            // Walks the top level of the body until the selected table, known by its name, has
            // gone by; the element after it is the target. If that is again a table, its first
            // cell is entered.
            bool seen = false;
            while (en->hasMoreElements()) {
                Reference<css::uno::XInterface> el(en->nextElement(), UNO_QUERY);
                Reference<XTextTable> t(el, UNO_QUERY);
                if (seen) {
                    Reference<text::XTextRange> at = t.is() ? Reference<text::XText>(d_->cellAt(t, 0, 0), UNO_QUERY_THROW)->getStart()
                                                            : Reference<text::XTextRange>(el, UNO_QUERY_THROW)->getStart();
                    d_->selectRange(at);
                    d_->syncView();
                    // Returns without the move to the line start below, because the target already
                    // is the start of a paragraph.
                    return;
                }
                seen = t.is() && toQ(Reference<css::container::XNamed>(t, UNO_QUERY_THROW)->getName()) == name;
            }
            // Reached when no element follows the table, or when the table is not at the top level
            // of the body.
            d_->leaveCellMode(true);
            return;
        } else {
            // A relative move counts from the end of the selection, and a Count below 1 still goes
            // down one line.
            d_->cur()->collapseToEnd();
            d_->syncView();
            viewCursor(*d_)->goDown(static_cast<sal_Int16>(std::max(1L, Count)), false);
        }
        lineCursor(*d_)->gotoStartOfLine(false);
    });
}

// Extending a cell selection adds rows; otherwise the view cursor moves by lines. The result is
// the number of rows or lines moved.
long Selection::MoveDown(long Unit, long Count, long Extend)
{
    needSelection(d_);
    return guarded(QStringLiteral("Selection.MoveDown"), [&]() -> long {
        if (d_->cellMode && Extend == wdExtend) {
            const int rows = Reference<css::container::XIndexAccess>(d_->selTable->getRows(), UNO_QUERY_THROW)->getCount();
            // Stops at the last row. With four rows, selR2 = 2 and Count = 5, to is 3 and the
            // result is 1; at the last row already it is 0, which lets a caller's loop end.
            const int to = std::min<int>(d_->selR2 + Count, rows - 1);
            const long moved = to - d_->selR2;
            d_->selectCells(d_->selTable, d_->selR1, to, d_->selC1, d_->selC2);
            return moved;
        }
        d_->leaveCellMode(true);
        d_->syncView();
        if (viewCursor(*d_)->goDown(static_cast<sal_Int16>(Count), Extend == wdExtend))
            return Count;
        // With no line below, an extending move still takes in the rest of the current line, but
        // reports 0 because no line was crossed.
        if (Extend == wdExtend)
            lineCursor(*d_)->gotoEndOfLine(true);
        return 0;
    });
}

// In text mode, moves by characters. A cell selection is left through its last cell and counts as
// one move, whatever Count says.
long Selection::MoveRight(long Unit, long Count, long Extend)
{
    needSelection(d_);
    return guarded(QStringLiteral("Selection.MoveRight"), [&]() -> long {
        if (d_->cellMode) {
            // Leaving a cell selection: its text, or the end of its text.
            Reference<text::XText> cell(d_->cellAt(d_->selTable, d_->selR2, d_->selC2 < 0 ? d_->rowCellCount(d_->selTable, d_->selR2) - 1 : d_->selC2), UNO_QUERY_THROW);
            d_->selectText(cell, Extend == wdExtend ? cell->getStart() : cell->getEnd(), cell->getEnd());
            return 1;
        }
        long n = Count;
        // Without Extend, collapsing a selection uses up the first step. With Count = 3, n becomes
        // 2 and moved starts at 1.
        if (Extend != wdExtend && !d_->cur()->isCollapsed()) {
            d_->cur()->collapseToEnd();
            --n;
        }
        // Like Word, the result is how far the selection really moved: 0 at the end of the story.
        long moved = Count - n;
        // goRight answers only yes or no, so short moves go step by step to learn how many
        // succeeded: Count = 5 with three positions left returns 3.
        if (n > 0 && n <= 8) {
            for (long i = 0; i < n && d_->cur()->goRight(1, Extend == wdExtend); ++i)
                ++moved;
        } else if (n > 0) {
            moved = d_->cur()->goRight(static_cast<sal_Int16>(n), Extend == wdExtend) ? Count : moved;
        }
        return moved;
    });
}

// Mirrors MoveRight, but leaves a cell selection through its first cell.
long Selection::MoveLeft(long Unit, long Count, long Extend)
{
    needSelection(d_);
    return guarded(QStringLiteral("Selection.MoveLeft"), [&]() -> long {
        if (d_->cellMode) {
            Reference<text::XText> cell(d_->cellAt(d_->selTable, d_->selR1, d_->selC1), UNO_QUERY_THROW);
            // With Extend: the cell's content without its end mark.
            d_->selectText(cell, cell->getStart(), Extend == wdExtend ? cell->getEnd() : cell->getStart());
            return 1;
        }
        long n = Count;
        // Here too the collapse is the first step: Count = 1 on a selection just puts the cursor
        // at its start.
        if (Extend != wdExtend && !d_->cur()->isCollapsed()) {
            d_->cur()->collapseToStart();
            --n;
        }
        if (n > 0)
            d_->cur()->goLeft(static_cast<sal_Int16>(n), Extend == wdExtend);
        return Count;
    });
}

// Cells are emptied but the table keeps its rows and columns. In text mode, Count matters only for
// an insertion point; an existing selection is deleted as it stands.
long Selection::Delete(long Unit, long Count)
{
    needSelection(d_);
    return guarded(QStringLiteral("Selection.Delete"), [&]() -> long {
        d_->touched();
        if (d_->cellMode) {
            RangeRef r;
            r.doc = d_;
            r.kind = RangeRef::Cells;
            r.table = d_->selTable;
            r.r1 = d_->selR1;
            r.r2 = d_->selR2;
            r.c1 = d_->selC1;
            r.c2 = d_->selC2;
            for (const auto& c : r.cells())
                Reference<text::XText>(c, UNO_QUERY_THROW)->setString(rtl::OUString());
            return 1;
        }
        // An insertion point first grows to the right, by at least one character even when Count
        // is 0, so the deletion below has something to remove.
        if (d_->cur()->isCollapsed())
            d_->cur()->goRight(static_cast<sal_Int16>(std::max(1L, Count)), true);
        // The plain replacement by an empty string runs only if deleteUpToTable reports that it
        // did not handle the case.
        if (!deleteUpToTable(*d_))
            d_->cur()->setString(rtl::OUString());
        return 1;
    });
}

void Selection::WholeStory()
{
    needSelection(d_);
    guarded(QStringLiteral("Selection.WholeStory"), [&] {
        // Must come first: in cell mode selectionStory returns the body without looking at the
        // cursor.
        d_->cellMode = false;
        Reference<text::XText> story = d_->selectionStory();
        d_->selectText(story, story->getStart(), story->getEnd());
    });
}

// Both formats work on a fresh Range, so a cell selection passes on its whole block and not just
// the first cell.
Font Selection::Font() const { return Range().Font(); }
ParagraphFormat Selection::ParagraphFormat() const { return Range().ParagraphFormat(); }

InlineShapes Selection::InlineShapes() const
{
    needSelection(d_);
    word::InlineShapes s;
    // The collection receives the document alone; the place and extent of the selection are not
    // recorded in it.
    s.d_ = d_;
    return s;
}

} // namespace qm::office::word
