// Text in Word's form, character offsets in the main text, and the Range handle.

#include "platform/office/word/Detail.h"

#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>


namespace qm::office::word {

using automation::raise;
using namespace detail;
namespace text = css::text;

namespace detail {

// The column counts from 0. RangeRef::cells() joins the result to a row number from 1 to get a
// cell name, such as C1 for row 0, column 2.
QString colName(int col)
{
    // A..Z, then a..z, as the office names table columns.
    if (col < 26)
        return QString(QChar('A' + col));
    if (col < 52)
        return QString(QChar('a' + col - 26));
    // There is no zero digit in these names, hence the -1: 52 gives AA, 103 gives Az and 104 gives
    // BA. Without it, 52 would come out as BA.
    return colName(col / 52 - 1) + colName(col % 52);
}

// Typed text: CR is a paragraph, chr 11 a line break, chr 12 a page break; nothing else is special.
QString literalAsReplacement(const QString& s)
{
    // putReplacement reads a caret as the start of a code, so each caret is doubled to stay a
    // plain character: "50^t" becomes "50^^t" and does not turn into a tab.
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('^'))
            out += QStringLiteral("^^");
        else
            out += c;
    }
    return out;
}

QList<Reference<css::table::XCell>> RangeRef::cells() const
{
    // Rows and columns count from 0 and both ends are included. A negative c2 means up to the end
    // of each row.
    QList<Reference<css::table::XCell>> out;
    if (r1 == r2 && c1 == c2 && c1 >= 0) {
        // One cell, by its name: counting the row's cells first would cost three more calls on
        // every read of its formatting. A cell beyond the row has no name.
        Reference<css::table::XCell> c = table->getCellByName(toOU(colName(c1) + QString::number(r1 + 1)));
        if (c.is())
            out.append(c);
        return out;
    }
    for (int r = r1; r <= r2; ++r) {
        const int n = doc->rowCellCount(table, r);
        // Rows can differ in length, so the last column is cut to what this row has: columns 1 to
        // 4 of a three-cell row give cells 1 and 2. A row shorter than c1 adds nothing.
        const int last = c2 < 0 ? n - 1 : std::min(c2, n - 1);
        for (int c = c1; c <= last; ++c)
            out.append(doc->cellAt(table, r, c));
    }
    return out;
}

QString DocState::wordText(const Reference<XTextRange>& r)
{
    // There are three ways from here: a string without line feeds or tables is returned as it is,
    // a whole text is walked by its elements, and a part of a text is walked by its paragraphs.
    const QString s = toQ(r->getString());
    // The query succeeds when r is itself a whole text, such as a table cell, and gives null for a
    // mere stretch of one.
    Reference<XText> whole(r, UNO_QUERY);
    // A story's own string leaves its tables out, so a story with tables is always walked.
    if (!s.contains(QChar(10)) && !(whole.is() && this->hasTables()))
        return s;
    if (whole.is()) {
        // A whole story: its paragraphs and tables in order, a table as its cells and row ends.
        QString out;
        bool first = true, prevPara = false;
        Reference<css::container::XEnumeration> en = Reference<css::container::XEnumerationAccess>(whole, UNO_QUERY_THROW)->createEnumeration();
        while (en->hasMoreElements()) {
            Reference<css::uno::XInterface> el(en->nextElement(), UNO_QUERY);
            // CR is put between paragraphs, not after the last one: "a" and "b" give "a", CR, "b".
            // After a table none is added, because its last row end has already closed the line.
            if (!first && prevPara)
                out += QChar(13);
            first = false;
            Reference<XTextTable> t(el, UNO_QUERY);
            if (t.is()) {
                const int rows = Reference<css::container::XIndexAccess>(t->getRows(), UNO_QUERY_THROW)->getCount();
                for (int row = 0; row < rows; ++row) {
                    const int n = rowCellCount(t, row);
                    // cellText calls wordText again, so a table nested in a cell is written out
                    // too. A row with x and y gives x CR BEL y CR BEL, then the row's own CR BEL.
                    for (int c = 0; c < n; ++c)
                        out += cellText(cellAt(t, row, c));
                    out += QString(QChar(13)) + QChar(7);
                }
                prevPara = false;
                continue;
            }
            Reference<XTextRange> para(el, UNO_QUERY);
            QString p = para.is() ? toQ(para->getString()) : QString();
            // Inside one paragraph's string a line feed can only be a line break, so it becomes
            // chr 11.
            p.replace(QChar(10), QChar(11));
            out += p;
            prevPara = true;
        }
        return out;
    }
    // Paragraph ends and line breaks both read as LF; walk the paragraphs to tell them apart.
    Reference<XText> t = r->getText();
    Reference<text::XTextRangeCompare> cmp(t, UNO_QUERY_THROW);
    // The cursor starts at the range's start, which may be in the middle of a paragraph, so the
    // first piece is just the rest of that paragraph.
    Reference<text::XTextCursor> c = t->createTextCursorByRange(r->getStart());
    Reference<text::XParagraphCursor> pc(c, UNO_QUERY_THROW);
    QString out;
    // The counter bounds the walk: at most 100000 paragraphs are read.
    for (int guard = 0; guard < 100000; ++guard) {
        pc->gotoEndOfParagraph(true);
        // compareRegionEnds gives 1 when the first range ends before the second, 0 for the same
        // end and -1 when it ends after, so zero or less means there is nothing left beyond this
        // paragraph.
        bool last = cmp->compareRegionEnds(c.get(), r) <= 0; // the paragraph reaches the range's end
        if (last) {
            // Expanding onto a point inside the cursor's span keeps the span: start afresh.
            c->collapseToStart();
            c->gotoRange(r->getEnd(), true);
        }
        QString piece = toQ(c->getString());
        piece.replace(QChar(10), QChar(11));
        out += piece;
        if (last)
            break;
        out += QChar(13);
        // The cursor is moved without expanding, so the next piece starts empty at the new
        // paragraph. A false result means the text has no further paragraph.
        if (!pc->gotoNextParagraph(false))
            break;
    }
    return out;
}

QString DocState::cellText(const Reference<css::table::XCell>& cell)
{
    // Even an empty cell yields the two-character tail CR BEL. RowCellsMayEndInBreaks looks for
    // breaks right before this tail, so the two must stay in step.
    Reference<XText> t(cell, UNO_QUERY_THROW);
    return wordText(Reference<XTextRange>(t.get())) + QChar(13) + QChar(7);
}

long DocState::offsetOf(const Reference<XTextRange>& pos, bool atEnd)
{
    Reference<XTextRange> p = atEnd ? pos->getEnd() : pos->getStart();
    try {
        // The offset is the length of the string from the start of the body to the position. A
        // cursor of the body cannot be stretched into another text, so for a position in a cell
        // gotoRange throws and the count by elements below takes over.
        Reference<text::XTextCursor> c = body->createTextCursor();
        c->gotoStart(false);
        c->gotoRange(p, true);
        return toQ(c->getString()).size();
    } catch (const css::uno::Exception&) {
    }
    // Inside a table: the table's place in the main text, counted over the elements before it.
    const QString name = tableOf(p);
    // The position is neither in the body nor in a table, and 0 stands for having no place in the
    // main text.
    if (name.isEmpty())
        return 0;
    long n = 0;
    Reference<css::container::XEnumeration> en = Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
    while (en->hasMoreElements()) {
        Reference<css::uno::XInterface> el(en->nextElement(), UNO_QUERY);
        Reference<XTextTable> t(el, UNO_QUERY);
        if (t.is()) {
            // The offset of the table itself is returned, so positions in different cells of one
            // table give the same number.
            if (toQ(Reference<css::container::XNamed>(t, UNO_QUERY_THROW)->getName()) == name)
                return n;
            for (const auto& cn : t->getCellNames())
                n += Reference<XText>(t->getCellByName(cn), UNO_QUERY_THROW)->getString().getLength() + 1;
        } else {
            Reference<XTextRange> para(el, UNO_QUERY);
            n += (para.is() ? para->getString().getLength() : 0) + 1;
        }
    }
    return n;
}

Reference<XTextRange> DocState::positionAt(long offset)
{
    Reference<text::XTextCursor> c = body->createTextCursor();
    c->gotoStart(false);
    // A negative offset is taken as the start of the text.
    long left = std::max(0L, offset);
    while (left > 0) {
        // goRight takes a 16-bit count, at most 32767, so a long way is made in steps: 70000 goes
        // as 30000, 30000 and 10000. The loop ends early when the cursor can go no further.
        const sal_Int16 step = static_cast<sal_Int16>(std::min(left, 30000L));
        if (!c->goRight(step, false))
            break;
        left -= step;
    }
    return Reference<XTextRange>(c.get());
}

long DocState::paragraphCount()
{
    // The count walks the whole document, so it is kept with the edit number it was made at and
    // used again until that number changes.
    if (parCountAt == edits)
        return parCount;
    // Word counts every paragraph, those in table cells included, and one end mark per row.
    std::function<long(const Reference<css::container::XEnumerationAccess>&)> count =
        [&](const Reference<css::container::XEnumerationAccess>& ea) -> long {
        long n = 0;
        Reference<css::container::XEnumeration> en = ea->createEnumeration();
        while (en->hasMoreElements()) {
            Reference<css::lang::XServiceInfo> el(en->nextElement(), UNO_QUERY);
            if (el.is() && el->supportsService(OU("com.sun.star.text.TextTable"))) {
                Reference<XTextTable> t(el, UNO_QUERY_THROW);
                const Sequence<rtl::OUString> names = t->getCellNames();
                for (const auto& nm : names)
                    n += count(Reference<css::container::XEnumerationAccess>(t->getCellByName(nm), UNO_QUERY_THROW));
                // Two body paragraphs and a two by two table with one paragraph in each cell give
                // 2 + 4 cell paragraphs + 2 row ends = 8.
                n += Reference<css::container::XIndexAccess>(t->getRows(), UNO_QUERY_THROW)->getCount();
            } else {
                ++n;
            }
        }
        return n;
    };
    parCount = count(Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW));
    // The stamp is set after the count has succeeded; if the walk throws, the old count keeps its
    // old stamp and is not taken for a new one.
    parCountAt = edits;
    return parCount;
}

} // namespace detail

// ---- Range ------------------------------------------------------------------------------------

Find& Range::Find()
{
    needRange(r_);
    // The Find is made on the first call and kept, so settings made through one call are still
    // there at the next. Its scope shares r_, so it follows the range when setText replaces it.
    if (!find_) {
        find_ = std::make_shared<word::Find>();
        find_->scope_ = std::make_shared<FindScope>();
        find_->scope_->range = r_;
    }
    return *find_;
}

QString Range::Text() const
{
    needRange(r_);
    return guarded(QStringLiteral("Range.Text"), [&]() -> QString {
        if (r_->kind == RangeRef::Text)
            return r_->doc->wordText(r_->range);
        QString out;
        // A range that starts at the first column and is open to the right covers full rows, and
        // just then does Word's text carry a row end mark.
        const bool wholeRows = r_->c1 == 0 && r_->c2 < 0;
        for (int r = r_->r1; r <= r_->r2; ++r) {
            // cells() gives one flat list, so each row is asked for through a copy narrowed to it;
            // otherwise there would be no telling where to put the row's mark.
            RangeRef one = *r_;
            one.r1 = one.r2 = r;
            for (const auto& c : one.cells())
                out += r_->doc->cellText(c);
            if (wholeRows)
                out += QString(QChar(13)) + QChar(7);
        }
        return out;
    });
}

void Range::setText(const QString& v)
{
    needRange(r_);
    guarded(QStringLiteral("Range.Text"), [&] {
        if (r_->kind == RangeRef::Text) {
            QString text = v;
            if (r_->wholeParagraph && text.endsWith(QChar(13)))
                text.chop(1); // the paragraph keeps its own mark
            // The range is replaced by the one putReplacement returns. As r_ is shared, the Font,
            // Find and other handles taken from this Range then work on the new text.
            r_->range = r_->doc->putReplacement(r_->range, literalAsReplacement(text), false);
            return;
        }
        // Each cell gets the full text in place of its contents. The text is not shortened here,
        // so a closing CR is passed on as typed.
        for (const auto& c : r_->cells()) {
            Reference<text::XText> t(c, UNO_QUERY_THROW);
            Reference<text::XTextCursor> all = t->createTextCursor();
            all->gotoStart(false);
            all->gotoEnd(true);
            r_->doc->putReplacement(Reference<text::XTextRange>(all.get()), literalAsReplacement(v), false);
        }
    });
}

long Range::Start() const
{
    needRange(r_);
    return guarded(QStringLiteral("Range.Start"), [&] {
        // A cell range starts where its first cell does. If it has no cell, value(0) is null and
        // the throwing query raises.
        if (r_->kind == RangeRef::Cells)
            return r_->doc->offsetOf(Reference<text::XText>(r_->cells().value(0), UNO_QUERY_THROW)->getStart(), false);
        return r_->doc->offsetOf(r_->range, false);
    });
}

long Range::End() const
{
    needRange(r_);
    return guarded(QStringLiteral("Range.End"), [&] {
        // With no cells the index is -1, for which QList::value gives a null reference, so the
        // query raises here too.
        if (r_->kind == RangeRef::Cells)
            return r_->doc->offsetOf(Reference<text::XText>(r_->cells().value(r_->cells().size() - 1), UNO_QUERY_THROW)->getEnd(), true);
        return r_->doc->offsetOf(r_->range, true);
    });
}

long Range::StoryType() const
{
    needRange(r_);
    return r_->storyType;
}

Font Range::Font() const
{
    needRange(r_);
    // The handle shares r_ and does not copy it. The word:: prefix is needed because inside Range
    // the plain name means this method.
    word::Font f;
    f.r_ = r_;
    return f;
}

ParagraphFormat Range::ParagraphFormat() const
{
    needRange(r_);
    word::ParagraphFormat p;
    p.r_ = r_;
    return p;
}

Paragraphs Range::Paragraphs() const
{
    needRange(r_);
    word::Paragraphs p;
    p.r_ = r_;
    return p;
}

void Range::InsertParagraphAfter()
{
    needRange(r_);
    guarded(QStringLiteral("Range.InsertParagraphAfter"), [&] {
        Reference<text::XTextRange> end;
        if (r_->kind == RangeRef::Cells)
            end = Reference<text::XText>(r_->cells().value(r_->cells().size() - 1), UNO_QUERY_THROW)->getEnd();
        else
            end = r_->range->getEnd();
        // The text is taken from the position and not from the document, because the end may lie
        // in a cell. For a cell range just the last cell gets the new paragraph.
        end->getText()->insertControlCharacter(end, text::ControlCharacter::PARAGRAPH_BREAK, false);
        r_->doc->touched();
    });
}

void Range::Select()
{
    needRange(r_);
    guarded(QStringLiteral("Range.Select"), [&] {
        if (r_->kind == RangeRef::Cells)
            r_->doc->selectCells(r_->table, r_->r1, r_->r2, r_->c1, r_->c2);
        else
            r_->doc->selectRange(r_->range);
    });
}

} // namespace qm::office::word
