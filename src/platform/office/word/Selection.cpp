#include "platform/office/word/Detail.h"
#include "platform/office/word/Wildcards.h"
#include "platform/office/HtmlClean.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/LineSpacing.hpp>
#include <com/sun/star/style/LineSpacingMode.hpp>
#include <com/sun/star/style/ParagraphAdjust.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XReplaceDescriptor.hpp>
#include <com/sun/star/view/XLineCursor.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/view/XViewCursor.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QTextCodec>

namespace qm::office::word {

using automation::raise;
using namespace detail;
namespace text = css::text;

namespace {

void need(const std::shared_ptr<DocState>& d)
{
    if (!d)
        automation::raiseObjectNotSet(QStringLiteral("Selection"));
    d->check();
}

void needRange(const std::shared_ptr<RangeRef>& r)
{
    if (!r || !r->doc)
        automation::raiseObjectNotSet(QStringLiteral("Range"));
    r->doc->check();
}

Reference<css::view::XViewCursor> viewCursor(DocState& d) { return Reference<css::view::XViewCursor>(d.vc, UNO_QUERY_THROW); }
Reference<css::view::XLineCursor> lineCursor(DocState& d) { return Reference<css::view::XLineCursor>(d.vc, UNO_QUERY_THROW); }

// Whether a's end lies at or before b's end (same text); true when they cannot be compared.
bool endsWithin(const Reference<text::XTextRange>& a, const Reference<text::XTextRange>& b)
{
    try {
        Reference<text::XTextRangeCompare> cmp(b->getText(), UNO_QUERY_THROW);
        return cmp->compareRegionEnds(a, b) >= 0;
    } catch (const css::lang::IllegalArgumentException&) {
        return true;
    }
}

// Typed text: CR is a paragraph, chr 11 a line break, chr 12 a page break; nothing else is special.
QString literalAsReplacement(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('^'))
            out += QStringLiteral("^^");
        else
            out += c;
    }
    return out;
}

} // namespace

// ---- Find -------------------------------------------------------------------------------------

bool Find::Execute(const FindArgs& args)
{
    if (!scope_)
        automation::raiseObjectNotSet(QStringLiteral("Find"));
    return scope_->execute(*this, args);
}

bool FindScope::execute(Find& f, const FindArgs& a)
{
    auto d = doc.lock();
    if (range)
        d = range->doc;
    need(d);
    const QString findText = a.FindText.value_or(f.Text);
    const bool wildcards = a.MatchWildcards.value_or(f.MatchWildcards);
    const bool matchCase = a.MatchCase.value_or(f.MatchCase);
    const bool wholeWord = a.MatchWholeWord.value_or(f.MatchWholeWord);
    const long wrap = a.Wrap.value_or(f.Wrap);
    const QString replaceWith = a.ReplaceWith.value_or(f.Replacement.Text);
    if (findText.isEmpty())
        return false;
    const SearchSpec spec = makeSpec(findText, wildcards, matchCase, wholeWord);

    Instance::Watch watch(*d->inst, 60000);
    return guarded(QStringLiteral("Find.Execute"), [&]() -> bool {
        Reference<text::XTextRange> from;
        Reference<text::XText> story;
        Reference<text::XTextRange> limit; // hits must end within it
        if (range) {
            if (range->kind == RangeRef::Cells) {
                Reference<text::XText> cell(range->cells().value(0), UNO_QUERY_THROW);
                story = d->body;
                from = cell->getStart();
            } else {
                Reference<text::XText> whole(range->range, UNO_QUERY);
                story = whole.is() ? whole : range->range->getText();
                if (whole.is() && story.get() != d->body.get() && range->storyType == wdMainTextStory)
                    story = d->body;
                from = whole.is() ? d->storyStart(story) : range->range->getStart();
                if (!whole.is())
                    limit = range->range;
            }
        } else {
            story = d->selectionStory();
            Reference<text::XTextRange> sel = d->selectionRange();
            const bool collapsed = d->cellMode ? true : d->cur()->isCollapsed();
            if (a.Replace != wdReplaceNone) {
                if (wrap == wdFindContinue)
                    from = d->storyStart(story);
                else {
                    from = sel->getStart();
                    if (!collapsed)
                        limit = sel;
                }
            } else {
                from = collapsed ? sel->getStart() : sel->getEnd();
            }
        }
        auto within = [&](const Reference<text::XTextRange>& hit) { return !limit.is() || endsWithin(hit, limit); };

        // A whole story that cannot hold the token is not searched at all.
        const bool wholeStory = range && range->kind == RangeRef::Text && !limit.is() &&
                                Reference<text::XText>(range->range, UNO_QUERY).is();
        if (wholeStory || (!range && wrap == wdFindContinue)) {
            static const QRegularExpression plainWord(QStringLiteral("^#<(\\w+)>$"));
            QString core;
            bool cs = true;
            if (wildcards) {
                const auto m = plainWord.match(findText);
                if (m.hasMatch())
                    core = QLatin1Char('#') + m.captured(1);
            } else if (!findText.contains(QLatin1Char('^'))) {
                core = findText;
                cs = matchCase;
            }
            if (!core.isEmpty() && !d->mayContain(story, core, cs))
                return false;
        }
        // The whole main text of a document that has no other text: one office call does it, as
        // long as the replacement is plain text.
        if (a.Replace == wdReplaceAll && range && range->kind == RangeRef::Text && !limit.is() &&
            story.get() == d->body.get() && spec.pieces.size() == 1 && d->mainTextOnly()) {
            const QList<ReplacementPart> parts = parseReplacement(replaceWith, wildcards, QString());
            if (parts.size() <= 1 && (parts.isEmpty() || parts[0].kind == ReplacementPart::Text) &&
                !(wildcards && replaceWith.contains(QLatin1String("^&")))) {
                QString plain = parts.isEmpty() ? QString() : parts[0].text;
                if (spec.regex) { // the office's own replacement notation
                    plain.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
                    plain.replace(QLatin1Char('&'), QStringLiteral("\\&"));
                    plain.replace(QLatin1Char('$'), QStringLiteral("\\$"));
                }
                Reference<css::util::XReplaceDescriptor> desc = d->descriptor(spec.pieces[0], spec.regex, spec.caseSensitive);
                desc->setReplaceString(toOU(plain));
                const sal_Int32 n = d->replaceable->replaceAll(desc.get());
                if (n > 0)
                    d->textAdded(parts.isEmpty() ? QString() : parts[0].text);
                return n > 0;
            }
        }
        if (a.Replace == wdReplaceAll) {
            // Word's selection stays where it was; the office moves a cursor that stands where
            // a replacement goes in. Replacements run behind a Wrap 0 start, so its offset holds.
            long keepStart = -1, keepEnd = -1;
            if (!range && wrap != wdFindContinue && !d->cellMode) {
                keepStart = d->offsetOf(Reference<text::XTextRange>(d->cur().get()), false);
                keepEnd = d->cur()->isCollapsed() ? keepStart : -1;
            }
            int n = 0;
            Reference<text::XTextRange> pos = from;
            while (n < 100000) {
                Reference<text::XTextRange> hit = d->findFrom(spec, pos, story);
                if (!hit.is() || !within(hit))
                    break;
                pos = d->putReplacement(hit, replaceWith, wildcards)->getEnd();
                ++n;
            }
            if (n > 0 && keepEnd >= 0 && keepStart == keepEnd)
                d->selectRange(d->positionAt(keepStart));
            return n > 0;
        }
        Reference<text::XTextRange> hit = d->findFrom(spec, from, story);
        if ((!hit.is() || !within(hit)) && wrap == wdFindContinue && !limit.is())
            hit = d->findFrom(spec, d->storyStart(story), story);
        if (!hit.is() || !within(hit))
            return false;
        if (a.Replace == wdReplaceOne)
            hit = d->putReplacement(hit, replaceWith, wildcards);
        if (range) {
            range->kind = RangeRef::Text;
            range->range = hit;
        } else {
            d->selectRange(hit);
        }
        return true;
    });
}

namespace {
// An action of the program's component on row `row` (from 1) of table `tableNo` (from 1).
Any rowAction(const Reference<css::task::XJob>& job, DocState& d, const char* action, long tableNo, long row,
              std::initializer_list<css::beans::NamedValue> more)
{
    Sequence<css::beans::NamedValue> args(4 + static_cast<sal_Int32>(more.size()));
    auto* a = args.getArray();
    a[0] = {OU("Action"), Any(OU(action))};
    a[1] = {OU("Document"), Any(Reference<css::uno::XInterface>(d.doc, UNO_QUERY))};
    a[2] = {OU("Table"), Any(sal_Int32(tableNo - 1))};
    a[3] = {OU("Row"), Any(sal_Int32(row - 1))};
    std::copy(more.begin(), more.end(), a + 4);
    return job->execute(args);
}
} // namespace

bool Document::ReplaceAllFromRow(long tableNo, long row)
{
    need(d_);
    Find& f = d_->selFind;
    const auto stepByStep = [&] {
        Tables()(tableNo).Rows()(row).Select();
        word::Selection sel = Selection();
        sel.setEnd(sel.Start());
        FindArgs a;
        a.Replace = wdReplaceAll;
        return f.Execute(a);
    };
    if (f.Text.isEmpty() || f.Wrap == wdFindContinue || !f.Forward)
        return stepByStep();
    const SearchSpec spec = makeSpec(f.Text, f.MatchWildcards, f.MatchCase, f.MatchWholeWord);
    const QList<ReplacementPart> parts = parseReplacement(f.Replacement.Text, f.MatchWildcards, QString());
    const bool plain = parts.size() <= 1 && (parts.isEmpty() || parts[0].kind == ReplacementPart::Text) &&
                       !(f.MatchWildcards && f.Replacement.Text.contains(QLatin1String("^&")));
    Reference<css::task::XJob> job(d_->inst->inOffice(), UNO_QUERY);
    if (spec.pieces.size() != 1 || !plain || !job.is())
        return stepByStep();
    const QString text = parts.isEmpty() ? QString() : parts[0].text;
    Instance::Watch watch(*d_->inst, 60000);
    return guarded(QStringLiteral("Find.Execute"), [&] {
        Sequence<Any> out;
        rowAction(job, *d_, "ReplaceFromRow", tableNo, row,
                  {{OU("Search"), Any(toOU(spec.pieces[0]))},
                   {OU("Regex"), Any(spec.regex)},
                   {OU("CaseSensitive"), Any(spec.caseSensitive)},
                   {OU("Replace"), Any(toOU(text))}}) >>= out;
        sal_Int32 n = 0;
        Reference<text::XTextCursor> cursor;
        if (out.getLength() != 2 || !(out[0] >>= n) || !(out[1] >>= cursor) || !cursor.is())
            raise(err::CommandFailed, QStringLiteral("The office's answer is not understood"), QStringLiteral("Find"));
        d_->cellMode = false;
        d_->cc = cursor;
        for (sal_Int32 i = 0; i < n; ++i)
            d_->textAdded(text);
        return n > 0;
    });
}

bool Document::RowCellsMayEndInBreaks(long tableNo, long row)
{
    need(d_);
    Reference<css::task::XJob> job(d_->inst->inOffice(), UNO_QUERY);
    if (!job.is()) {
        // A cell's Word text ends in its own tail, so an ending not in the row's text is in none
        // of its cells.
        const QString text = Tables()(tableNo).Rows()(row).Range().Text();
        return text.contains(QStringLiteral("\r\r\x07")) || text.contains(QStringLiteral("\x0b\r\x07"));
    }
    Instance::Watch watch(*d_->inst, 60000);
    return guarded(QStringLiteral("Row"), [&] {
        Sequence<rtl::OUString> cells;
        if (!(rowAction(job, *d_, "RowCellStrings", tableNo, row, {}) >>= cells))
            raise(err::CommandFailed, QStringLiteral("The office's answer is not understood"), QStringLiteral("Row"));
        // Paragraph ends and line breaks both read as a line feed in the office's string; an
        // empty last paragraph or a closing line break leaves one at the end.
        for (const auto& c : cells)
            if (c.endsWith(OU("\n")))
                return true;
        return false;
    });
}

void Document::PasteAppendTableBelowRow(long tableNo, long row, bool& placed)
{
    need(d_);
    placed = false;
    const ClipContent clip = clipboard();
    Reference<css::task::XJob> job(d_->inst->inOffice(), UNO_QUERY);
    // A copy from another office would be read over the pipe, and one without rows is refused
    // by the paste.
    if (!job.is() || !clip.transferable.is() || clip.tableRows <= 0 || clip.source.lock() != d_->inst) {
        Tables()(tableNo).Rows()(row).Select();
        word::Selection sel = Selection();
        sel.GoTo(wdGoToLine, wdGoToNext, 1);
        placed = true;
        sel.PasteAppendTable();
        return;
    }
    Instance::Watch watch(*d_->inst, 60000);
    guarded(QStringLiteral("Selection.PasteAppendTable"), [&] {
        d_->cellMode = false;
        d_->cc.clear();
        Sequence<Any> out;
        rowAction(job, *d_, "AppendRowsBelow", tableNo, row,
                  {{OU("Rows"), Any(sal_Int32(clip.tableRows))}, {OU("Copy"), Any(clip.transferable)}}) >>= out;
        sal_Int32 stage = 0;
        Reference<text::XTextCursor> cursor;
        if (out.getLength() != 2 || !(out[0] >>= stage))
            raise(err::CommandFailed, QStringLiteral("The office's answer is not understood"), QStringLiteral("PasteAppendTable"));
        out[1] >>= cursor;
        if (stage == 0)
            raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Rows"));
        placed = true;
        d_->cc = cursor;
        if (stage == 1)
            raise(err::CommandFailed, QStringLiteral("There is no table above the selection"), QStringLiteral("PasteAppendTable"));
        d_->touched();
    });
}

// ---- Selection --------------------------------------------------------------------------------

Find& Selection::Find()
{
    need(d_);
    return d_->selFind;
}

long Selection::Start() const
{
    need(d_);
    return guarded(QStringLiteral("Selection.Start"), [&] { return d_->offsetOf(d_->selectionRange(), false); });
}

long Selection::End() const
{
    need(d_);
    return guarded(QStringLiteral("Selection.End"), [&] {
        if (d_->cellMode) {
            const int n = d_->rowCellCount(d_->selTable, d_->selR2);
            Reference<text::XText> cell(d_->cellAt(d_->selTable, d_->selR2, d_->selC2 < 0 ? n - 1 : d_->selC2), UNO_QUERY_THROW);
            return d_->offsetOf(cell->getEnd(), true) + 1;
        }
        return d_->offsetOf(Reference<text::XTextRange>(d_->cur().get()), true);
    });
}

void Selection::setStart(long v)
{
    need(d_);
    guarded(QStringLiteral("Selection.Start"), [&] {
        d_->leaveCellMode(false);
        const long end = d_->offsetOf(Reference<text::XTextRange>(d_->cur().get()), true);
        Reference<text::XTextRange> endPos = d_->cur()->getEnd();
        Reference<text::XTextRange> target = d_->positionAt(v);
        d_->cur()->gotoRange(target, false);
        if (v < end)
            d_->cur()->gotoRange(endPos, true);
    });
}

void Selection::setEnd(long v)
{
    need(d_);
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
        d_->cur()->gotoRange(startPos, false);
        d_->cur()->gotoRange(d_->positionAt(v), true);
    });
}

QString Selection::Text() const
{
    need(d_);
    return guarded(QStringLiteral("Selection.Text"), [&]() -> QString {
        if (!d_->cellMode)
            return d_->wordText(Reference<text::XTextRange>(d_->cur().get()));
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

Range Selection::Range() const
{
    need(d_);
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

void Selection::GoTo(long What, long Which, long Count, const QString& Name)
{
    need(d_);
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
            bool seen = false;
            while (en->hasMoreElements()) {
                Reference<css::uno::XInterface> el(en->nextElement(), UNO_QUERY);
                Reference<XTextTable> t(el, UNO_QUERY);
                if (seen) {
                    Reference<text::XTextRange> at = t.is() ? Reference<text::XText>(d_->cellAt(t, 0, 0), UNO_QUERY_THROW)->getStart()
                                                            : Reference<text::XTextRange>(el, UNO_QUERY_THROW)->getStart();
                    d_->selectRange(at);
                    d_->syncView();
                    return;
                }
                seen = t.is() && toQ(Reference<css::container::XNamed>(t, UNO_QUERY_THROW)->getName()) == name;
            }
            d_->leaveCellMode(true);
            return;
        } else {
            d_->cur()->collapseToEnd();
            d_->syncView();
            viewCursor(*d_)->goDown(static_cast<sal_Int16>(std::max(1L, Count)), false);
        }
        lineCursor(*d_)->gotoStartOfLine(false);
    });
}

long Selection::MoveDown(long Unit, long Count, long Extend)
{
    need(d_);
    return guarded(QStringLiteral("Selection.MoveDown"), [&]() -> long {
        if (d_->cellMode && Extend == wdExtend) {
            const int rows = Reference<css::container::XIndexAccess>(d_->selTable->getRows(), UNO_QUERY_THROW)->getCount();
            const int to = std::min<int>(d_->selR2 + Count, rows - 1);
            const long moved = to - d_->selR2;
            d_->selectCells(d_->selTable, d_->selR1, to, d_->selC1, d_->selC2);
            return moved;
        }
        d_->leaveCellMode(true);
        d_->syncView();
        if (viewCursor(*d_)->goDown(static_cast<sal_Int16>(Count), Extend == wdExtend))
            return Count;
        if (Extend == wdExtend)
            lineCursor(*d_)->gotoEndOfLine(true);
        return 0;
    });
}

long Selection::MoveRight(long Unit, long Count, long Extend)
{
    need(d_);
    return guarded(QStringLiteral("Selection.MoveRight"), [&]() -> long {
        if (d_->cellMode) {
            // Leaving a cell selection: its text, or the end of its text.
            Reference<text::XText> cell(d_->cellAt(d_->selTable, d_->selR2, d_->selC2 < 0 ? d_->rowCellCount(d_->selTable, d_->selR2) - 1 : d_->selC2), UNO_QUERY_THROW);
            d_->selectText(cell, Extend == wdExtend ? cell->getStart() : cell->getEnd(), cell->getEnd());
            return 1;
        }
        long n = Count;
        if (Extend != wdExtend && !d_->cur()->isCollapsed()) {
            d_->cur()->collapseToEnd();
            --n;
        }
        // Like Word, the result is how far the selection really moved: 0 at the end of the story.
        long moved = Count - n;
        if (n > 0 && n <= 8) {
            for (long i = 0; i < n && d_->cur()->goRight(1, Extend == wdExtend); ++i)
                ++moved;
        } else if (n > 0) {
            moved = d_->cur()->goRight(static_cast<sal_Int16>(n), Extend == wdExtend) ? Count : moved;
        }
        return moved;
    });
}

long Selection::MoveLeft(long Unit, long Count, long Extend)
{
    need(d_);
    return guarded(QStringLiteral("Selection.MoveLeft"), [&]() -> long {
        if (d_->cellMode) {
            Reference<text::XText> cell(d_->cellAt(d_->selTable, d_->selR1, d_->selC1), UNO_QUERY_THROW);
            // With Extend: the cell's content without its end mark.
            d_->selectText(cell, cell->getStart(), Extend == wdExtend ? cell->getEnd() : cell->getStart());
            return 1;
        }
        long n = Count;
        if (Extend != wdExtend && !d_->cur()->isCollapsed()) {
            d_->cur()->collapseToStart();
            --n;
        }
        if (n > 0)
            d_->cur()->goLeft(static_cast<sal_Int16>(n), Extend == wdExtend);
        return Count;
    });
}

long Selection::Delete(long Unit, long Count)
{
    need(d_);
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
        if (d_->cur()->isCollapsed())
            d_->cur()->goRight(static_cast<sal_Int16>(std::max(1L, Count)), true);
        if (!deleteUpToTable(*d_))
            d_->cur()->setString(rtl::OUString());
        return 1;
    });
}

void Selection::Copy()
{
    need(d_);
    guarded(QStringLiteral("Selection.Copy"), [&] {
        Reference<css::datatransfer::XTransferableSupplier> ts(d_->ctrl, UNO_QUERY_THROW);
        if (!d_->cellMode && d_->cc.is())
            Reference<css::view::XSelectionSupplier>(d_->ctrl, UNO_QUERY_THROW)->select(Any(Reference<text::XTextRange>(d_->cc.get())));
        ClipContent c;
        c.transferable.set(ts->getTransferable(), UNO_QUERY);
        c.source = d_->inst;
        if (d_->cellMode && d_->selC1 == 0 && d_->selC2 < 0) {
            c.tableRows = d_->selR2 - d_->selR1 + 1;
            c.tableColumns = d_->rowCellCount(d_->selTable, d_->selR1);
        }
        c.text = Text();
        if (!c.transferable.is())
            raise(err::CommandFailed, QStringLiteral("Nothing to copy"), QStringLiteral("Copy"));
        clipboard() = c;
    });
}

void Selection::Cut()
{
    Copy();
    guarded(QStringLiteral("Selection.Cut"), [&] {
        d_->touched();
        if (d_->cellMode && d_->selC1 == 0 && d_->selC2 < 0) {
            Reference<XTextTable> t = d_->selTable;
            const int r1 = d_->selR1, n = d_->selR2 - d_->selR1 + 1;
            d_->leaveCellMode(false);
            t->getRows()->removeByIndex(r1, n);
            return;
        }
        if (d_->cellMode) {
            Delete();
            return;
        }
        d_->cur()->setString(rtl::OUString());
    });
}

void Selection::Paste() { PasteAndFormat(wdPasteDefault); }

void Selection::PasteAndFormat(long Type)
{
    need(d_);
    Reference<css::datatransfer::XTransferable> t(clipboard().transferable, UNO_QUERY);
    if (!t.is())
        raise(err::CommandFailed, QStringLiteral("The clipboard is empty"), QStringLiteral("Paste"));
    guarded(QStringLiteral("Selection.Paste"), [&] {
        d_->touched();
        d_->syncView();
        ++d_->structure;
        Reference<css::datatransfer::XTransferableSupplier>(d_->ctrl, UNO_QUERY_THROW)->insertTransferable(t);
        d_->cellMode = false;
        d_->cc.clear(); // the paste moved the view's cursor behind the pasted text
    });
}

namespace detail {

// The table that ends right above the selection's paragraph, or none.
Reference<XTextTable> tableAbove(DocState& d)
{
    if (d.cellMode)
        return {};
    Reference<text::XText> t = d.cur()->getText();
    Reference<text::XTextCursor> para = t->createTextCursorByRange(d.cur()->getStart());
    Reference<text::XParagraphCursor>(para, UNO_QUERY_THROW)->gotoStartOfParagraph(false);
    Reference<text::XTextCursor> keep = t->createTextCursorByRange(d.cur().get());
    d.vc->gotoRange(para->getStart(), false);
    Reference<XTextTable> found;
    const QString here = d.tableOf(Reference<text::XTextRange>(d.vc.get()));
    if (here.isEmpty() && d.vc->goLeft(1, false)) {
        const QString name = d.tableOf(Reference<text::XTextRange>(d.vc.get()));
        if (!name.isEmpty())
            found = d.tableByName(name);
    }
    d.selectRange(Reference<text::XTextRange>(keep.get()));
    return found;
}

// Appends rows to a table and pastes a copy of whole rows into them.
void appendRows(DocState& d, const Reference<XTextTable>& table, const Reference<css::datatransfer::XTransferable>& t,
                int rows, int columns)
{
    Reference<css::table::XTableRows> tr = table->getRows();
    const int at = tr->getCount();
    tr->insertByIndex(at, rows);
    d.selectCells(table, at, at + rows - 1, 0, -1);
    Reference<css::datatransfer::XTransferableSupplier>(d.ctrl, UNO_QUERY_THROW)->insertTransferable(t);
    d.cellMode = false;
    d.touched();
}

} // namespace detail

void Selection::PasteAppendTable()
{
    need(d_);
    const ClipContent clip = clipboard();
    Reference<css::datatransfer::XTransferable> t(clip.transferable, UNO_QUERY);
    if (!t.is() || clip.tableRows <= 0)
        raise(err::CommandFailed, QStringLiteral("The clipboard holds no table rows"), QStringLiteral("PasteAppendTable"));
    guarded(QStringLiteral("Selection.PasteAppendTable"), [&] {
        Reference<XTextTable> table = d_->cellMode ? d_->selTable : tableAbove(*d_);
        if (!table.is())
            raise(err::CommandFailed, QStringLiteral("There is no table above the selection"), QStringLiteral("PasteAppendTable"));
        Reference<text::XTextRange> back;
        if (!d_->cellMode)
            back.set(d_->cur()->getText()->createTextCursorByRange(d_->cur()->getStart()), UNO_QUERY);
        appendRows(*d_, table, t, clip.tableRows, clip.tableColumns);
        if (back.is())
            d_->selectRange(back);
    });
}

void Selection::TypeText(const QString& Text)
{
    need(d_);
    guarded(QStringLiteral("Selection.TypeText"), [&] {
        d_->leaveCellMode(false);
        Reference<text::XTextRange> put = d_->putReplacement(Reference<text::XTextRange>(d_->cur().get()), literalAsReplacement(Text), false);
        d_->cur()->gotoRange(put->getEnd(), false);
        d_->syncView();
    });
}

void Selection::TypeParagraph()
{
    need(d_);
    guarded(QStringLiteral("Selection.TypeParagraph"), [&] {
        d_->leaveCellMode(false);
        Reference<text::XTextRange> put = d_->putReplacement(Reference<text::XTextRange>(d_->cur().get()), QString(QChar(13)), false);
        d_->cur()->gotoRange(put->getEnd(), false);
        d_->syncView();
    });
}

void Selection::TypeBackspace()
{
    need(d_);
    guarded(QStringLiteral("Selection.TypeBackspace"), [&] {
        d_->leaveCellMode(false);
        d_->touched();
        if (d_->cur()->isCollapsed() && !d_->cur()->goLeft(1, true))
            return;
        d_->cur()->setString(rtl::OUString());
    });
}

void Selection::InsertFile(const QString& FileName, const QString& Range, bool ConfirmConversions, bool Link, bool Attachment)
{
    need(d_);
    if (!QFileInfo::exists(FileName))
        raise(err::FileNotFound, QStringLiteral("This file could not be found: %1").arg(FileName), QStringLiteral("InsertFile"));
    QString source = FileName;
    std::unique_ptr<QTemporaryFile> clean;
    if (looksLikeHtml(FileName)) {
        // The office fetches remote references while it inserts; it gets a copy without them.
        QFile raw(FileName);
        if (!raw.open(QIODevice::ReadOnly))
            raise(err::FileNotFound, QStringLiteral("This file could not be found: %1").arg(FileName), QStringLiteral("InsertFile"));
        clean = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quillmar-XXXXXX.html"));
        if (!clean->open())
            raise(automation::err::PermissionDenied, QStringLiteral("Cannot write a temporary file"), QStringLiteral("InsertFile"));
        clean->write(cleanHtml(raw.readAll(), localHtmlFolders()));
        clean->close();
        source = clean->fileName();
    }
    Instance::Watch watch(*d_->inst, 60000);
    guarded(QStringLiteral("Selection.InsertFile"), [&] {
        d_->leaveCellMode(false);
        d_->touched();
        ++d_->structure;
        Reference<XTextTable> above = tableAbove(*d_);
        Reference<css::container::XNameAccess> tables(Reference<text::XTextTablesSupplier>(d_->doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW);
        QSet<QString> before;
        if (above.is())
            for (const auto& n : tables->getElementNames())
                before.insert(toQ(n));

        Reference<text::XText> t = d_->cur()->getText();
        Reference<text::XTextCursor> c = t->createTextCursorByRange(d_->cur().get());
        if (!c->isCollapsed())
            c->setString(rtl::OUString());
        // What follows the insertion point, counted from the story's end: the inserted content
        // ends where that much is left.
        Reference<text::XTextCursor> probe = t->createTextCursorByRange(c->getEnd());
        probe->gotoEnd(true);
        const sal_Int32 toEnd = probe->getString().getLength();
        Reference<css::document::XDocumentInsertable>(c, UNO_QUERY_THROW)->insertDocumentFromURL(toOU(fileUrl(source)), props({}));
        Reference<text::XTextCursor> end = t->createTextCursor();
        end->gotoEnd(false);
        for (sal_Int32 left = toEnd; left > 0;) {
            const sal_Int16 step = static_cast<sal_Int16>(std::min<sal_Int32>(left, 30000));
            if (!end->goLeft(step, false))
                break;
            left -= step;
        }
        Reference<text::XTextRange> afterMark(end.get());
        d_->selectRange(afterMark);

        if (!above.is())
            return;
        // A template whose table lands right below the table continues it.
        QString fresh;
        for (const auto& n : tables->getElementNames())
            if (!before.contains(toQ(n))) {
                fresh = toQ(n);
                break;
            }
        if (fresh.isEmpty())
            return;
        Reference<XTextTable> added = d_->tableByName(fresh);
        const int rows = Reference<css::container::XIndexAccess>(added->getRows(), UNO_QUERY_THROW)->getCount();
        const int cols = d_->rowCellCount(added, 0);
        // Copy the new table's rows, with their cell formatting, into the old one.
        d_->selectCells(added, 0, rows - 1, 0, -1);
        Reference<css::datatransfer::XTransferable> tr = Reference<css::datatransfer::XTransferableSupplier>(d_->ctrl, UNO_QUERY_THROW)->getTransferable();
        const int base = Reference<css::container::XIndexAccess>(above->getRows(), UNO_QUERY_THROW)->getCount();
        appendRows(*d_, above, tr, rows, cols);
        static const char* const cellProps[] = {"BackColor", "BackTransparent", "LeftBorder", "RightBorder", "TopBorder", "BottomBorder"};
        for (int r = 0; r < rows; ++r) {
            const int n = d_->rowCellCount(added, r);
            for (int col = 0; col < n && col < d_->rowCellCount(above, base + r); ++col) {
                Reference<css::beans::XPropertySet> from(d_->cellAt(added, r, col), UNO_QUERY_THROW);
                Reference<css::beans::XPropertySet> to(d_->cellAt(above, base + r, col), UNO_QUERY_THROW);
                for (const char* p : cellProps)
                    to->setPropertyValue(OU(p), from->getPropertyValue(OU(p)));
            }
        }
        // The copied table goes; the text that followed it stays below the continued table.
        Reference<css::lang::XComponent>(added, UNO_QUERY_THROW)->dispose();
        d_->selectRange(afterMark);
        d_->cellMode = false;
    });
}

void Selection::WholeStory()
{
    need(d_);
    guarded(QStringLiteral("Selection.WholeStory"), [&] {
        d_->cellMode = false;
        Reference<text::XText> story = d_->selectionStory();
        d_->selectText(story, story->getStart(), story->getEnd());
    });
}

Font Selection::Font() const { return Range().Font(); }
ParagraphFormat Selection::ParagraphFormat() const { return Range().ParagraphFormat(); }

InlineShapes Selection::InlineShapes() const
{
    need(d_);
    word::InlineShapes s;
    s.d_ = d_;
    return s;
}

// ---- InlineShapes -----------------------------------------------------------------------------

InlineShape InlineShapes::AddPicture(const QString& FileName, bool LinkToFile, bool SaveWithDocument)
{
    need(d_);
    if (!QFileInfo::exists(FileName))
        raise(err::FileNotFound, QStringLiteral("This file could not be found: %1").arg(FileName), QStringLiteral("AddPicture"));
    InlineShape shape;
    shape.d_ = d_;
    guarded(QStringLiteral("InlineShapes.AddPicture"), [&] {
        auto provider = css::graphic::GraphicProvider::create(d_->inst->context());
        Reference<css::graphic::XGraphic> g = provider->queryGraphic(props({prop("URL", Any(toOU(fileUrl(FileName))))}));
        if (!g.is())
            raise(err::CannotOpen, QStringLiteral("The picture cannot be read: %1").arg(FileName), QStringLiteral("AddPicture"));
        Reference<text::XTextContent> obj(Reference<css::lang::XMultiServiceFactory>(d_->doc, UNO_QUERY_THROW)
                                              ->createInstance(OU("com.sun.star.text.TextGraphicObject")), UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> ps(obj, UNO_QUERY_THROW);
        ps->setPropertyValue(OU("Graphic"), Any(g));
        ps->setPropertyValue(OU("AnchorType"), Any(text::TextContentAnchorType_AS_CHARACTER));
        css::awt::Size size;
        Reference<css::beans::XPropertySet> gp(g, UNO_QUERY);
        if (gp.is())
            gp->getPropertyValue(OU("Size100thMM")) >>= size;
        if (size.Width <= 0 || size.Height <= 0) {
            css::awt::Size px;
            if (gp.is())
                gp->getPropertyValue(OU("SizePixel")) >>= px;
            size.Width = px.Width * 2540 / 96;
            size.Height = px.Height * 2540 / 96;
        }
        if (size.Width > 0 && size.Height > 0) {
            ps->setPropertyValue(OU("Width"), Any(size.Width));
            ps->setPropertyValue(OU("Height"), Any(size.Height));
        }
        d_->leaveCellMode(false);
        Reference<text::XText> t = d_->cur()->getText();
        t->insertTextContent(Reference<text::XTextRange>(d_->cur().get()), obj, !d_->cur()->isCollapsed());
        d_->touched();
        shape.shape_ = obj;
    });
    return shape;
}

long InlineShapes::Count() const
{
    need(d_);
    return guarded(QStringLiteral("InlineShapes.Count"), [&] {
        Reference<css::container::XIndexAccess> all(Reference<css::lang::XMultiServiceFactory>(d_->doc, UNO_QUERY_THROW), UNO_QUERY);
        Reference<css::container::XEnumeration> pe = Reference<css::container::XEnumerationAccess>(d_->body, UNO_QUERY_THROW)->createEnumeration();
        long n = 0;
        while (pe->hasMoreElements()) {
            Reference<css::container::XEnumerationAccess> para(pe->nextElement(), UNO_QUERY);
            if (!para.is())
                continue;
            Reference<css::container::XEnumeration> portions = para->createEnumeration();
            while (portions->hasMoreElements()) {
                Reference<css::uno::XInterface> portion(portions->nextElement(), UNO_QUERY);
                if (getProp<rtl::OUString>(portion, "TextPortionType") == OU("Frame"))
                    ++n;
            }
        }
        return n;
    });
}

double InlineShape::Width() const
{
    return guarded(QStringLiteral("InlineShape.Width"), [&] { return getProp<sal_Int32>(shape_, "Width") / kHmmPerPt; });
}
double InlineShape::Height() const
{
    return guarded(QStringLiteral("InlineShape.Height"), [&] { return getProp<sal_Int32>(shape_, "Height") / kHmmPerPt; });
}
void InlineShape::setWidth(double pt)
{
    guarded(QStringLiteral("InlineShape.Width"), [&] {
        const sal_Int32 w = getProp<sal_Int32>(shape_, "Width"), h = getProp<sal_Int32>(shape_, "Height");
        const sal_Int32 nw = static_cast<sal_Int32>(pt * kHmmPerPt + 0.5);
        setProp(shape_, "Width", nw);
        if (lockAspect_ && w > 0)
            setProp(shape_, "Height", static_cast<sal_Int32>(double(h) * nw / w + 0.5));
    });
}
void InlineShape::setHeight(double pt)
{
    guarded(QStringLiteral("InlineShape.Height"), [&] {
        const sal_Int32 w = getProp<sal_Int32>(shape_, "Width"), h = getProp<sal_Int32>(shape_, "Height");
        const sal_Int32 nh = static_cast<sal_Int32>(pt * kHmmPerPt + 0.5);
        setProp(shape_, "Height", nh);
        if (lockAspect_ && h > 0)
            setProp(shape_, "Width", static_cast<sal_Int32>(double(w) * nh / h + 0.5));
    });
}

// ---- Range ------------------------------------------------------------------------------------

Find& Range::Find()
{
    needRange(r_);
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
        const bool wholeRows = r_->c1 == 0 && r_->c2 < 0;
        for (int r = r_->r1; r <= r_->r2; ++r) {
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
            r_->range = r_->doc->putReplacement(r_->range, literalAsReplacement(text), false);
            return;
        }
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
        if (r_->kind == RangeRef::Cells)
            return r_->doc->offsetOf(Reference<text::XText>(r_->cells().value(0), UNO_QUERY_THROW)->getStart(), false);
        return r_->doc->offsetOf(r_->range, false);
    });
}

long Range::End() const
{
    needRange(r_);
    return guarded(QStringLiteral("Range.End"), [&] {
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

// ---- Font, ParagraphFormat, paragraph shading -------------------------------------------------

namespace {

// The text ranges a formatting object works on: the range itself, or each cell's whole text.
QList<Reference<css::uno::XInterface>> targets(const std::shared_ptr<RangeRef>& r)
{
    needRange(r);
    QList<Reference<css::uno::XInterface>> out;
    if (r->kind == RangeRef::Text) {
        out.append(Reference<css::uno::XInterface>(r->range, UNO_QUERY));
        return out;
    }
    for (const auto& c : r->cells()) {
        Reference<text::XText> t(c, UNO_QUERY_THROW);
        Reference<text::XTextCursor> all = t->createTextCursor();
        all->gotoStart(false);
        all->gotoEnd(true);
        out.append(Reference<css::uno::XInterface>(all, UNO_QUERY));
    }
    return out;
}

template <class T>
T readFirst(const std::shared_ptr<RangeRef>& r, const char* name)
{
    return guarded(QStringLiteral("format"), [&] { return getProp<T>(targets(r).value(0), name); });
}
template <class T>
void writeAll(const std::shared_ptr<RangeRef>& r, const char* name, const T& v)
{
    guarded(QStringLiteral("format"), [&] {
        for (const auto& t : targets(r))
            setProp(t, name, v);
        r->doc->touched();
    });
}

} // namespace

QString Font::Name() const { return toQ(readFirst<rtl::OUString>(r_, "CharFontName")); }
void Font::setName(const QString& v) { writeAll(r_, "CharFontName", toOU(v)); }
double Font::Size() const { return readFirst<float>(r_, "CharHeight"); }
void Font::setSize(double v) { writeAll(r_, "CharHeight", static_cast<float>(v)); }
bool Font::Bold() const { return readFirst<float>(r_, "CharWeight") >= css::awt::FontWeight::SEMIBOLD; }
void Font::setBold(bool v) { writeAll(r_, "CharWeight", v ? css::awt::FontWeight::BOLD : css::awt::FontWeight::NORMAL); }
bool Font::Italic() const
{
    return guarded(QStringLiteral("Font.Italic"), [&] {
        css::awt::FontSlant s = css::awt::FontSlant_NONE;
        Reference<css::beans::XPropertySet>(targets(r_).value(0), UNO_QUERY_THROW)->getPropertyValue(OU("CharPosture")) >>= s;
        return s == css::awt::FontSlant_ITALIC || s == css::awt::FontSlant_OBLIQUE;
    });
}
void Font::setItalic(bool v) { writeAll(r_, "CharPosture", v ? css::awt::FontSlant_ITALIC : css::awt::FontSlant_NONE); }

long ParagraphFormat::Alignment() const
{
    const sal_Int16 a = readFirst<sal_Int16>(r_, "ParaAdjust");
    switch (a) {
    case css::style::ParagraphAdjust_CENTER: return wdAlignParagraphCenter;
    case css::style::ParagraphAdjust_RIGHT: return wdAlignParagraphRight;
    case css::style::ParagraphAdjust_BLOCK:
    case css::style::ParagraphAdjust_STRETCH: return wdAlignParagraphJustify;
    default: return wdAlignParagraphLeft;
    }
}
void ParagraphFormat::setAlignment(long v)
{
    css::style::ParagraphAdjust a = css::style::ParagraphAdjust_LEFT;
    if (v == wdAlignParagraphCenter)
        a = css::style::ParagraphAdjust_CENTER;
    else if (v == wdAlignParagraphRight)
        a = css::style::ParagraphAdjust_RIGHT;
    else if (v == wdAlignParagraphJustify)
        a = css::style::ParagraphAdjust_BLOCK;
    writeAll(r_, "ParaAdjust", static_cast<sal_Int16>(a));
}
double ParagraphFormat::SpaceAfter() const { return readFirst<sal_Int32>(r_, "ParaBottomMargin") / kHmmPerPt; }
void ParagraphFormat::setSpaceAfter(double pt) { writeAll(r_, "ParaBottomMargin", static_cast<sal_Int32>(pt * kHmmPerPt + 0.5)); }
long ParagraphFormat::LineSpacingRule() const
{
    const css::style::LineSpacing ls = readFirst<css::style::LineSpacing>(r_, "ParaLineSpacing");
    switch (ls.Mode) {
    case css::style::LineSpacingMode::PROP:
        return ls.Height == 100 ? wdLineSpaceSingle : ls.Height == 150 ? wdLineSpace1pt5 : ls.Height == 200 ? wdLineSpaceDouble : wdLineSpaceMultiple;
    case css::style::LineSpacingMode::MINIMUM: return wdLineSpaceAtLeast;
    case css::style::LineSpacingMode::FIX: return wdLineSpaceExactly;
    default: return wdLineSpaceMultiple;
    }
}
void ParagraphFormat::setLineSpacingRule(long v)
{
    css::style::LineSpacing ls = readFirst<css::style::LineSpacing>(r_, "ParaLineSpacing");
    switch (v) {
    case wdLineSpaceSingle: ls.Mode = css::style::LineSpacingMode::PROP; ls.Height = 100; break;
    case wdLineSpace1pt5: ls.Mode = css::style::LineSpacingMode::PROP; ls.Height = 150; break;
    case wdLineSpaceDouble: ls.Mode = css::style::LineSpacingMode::PROP; ls.Height = 200; break;
    case wdLineSpaceAtLeast: ls.Mode = css::style::LineSpacingMode::MINIMUM; break;
    case wdLineSpaceExactly: ls.Mode = css::style::LineSpacingMode::FIX; break;
    default: break; // multiple: the height stays
    }
    writeAll(r_, "ParaLineSpacing", ls);
}
Shading ParagraphFormat::Shading() const
{
    word::Shading s;
    auto r = std::make_shared<RangeRef>(*r_);
    r->paragraphOnly = true;
    s.r_ = r;
    return s;
}

} // namespace qm::office::word
