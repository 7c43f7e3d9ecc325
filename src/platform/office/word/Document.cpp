#include "platform/office/word/Detail.h"
#include "platform/office/word/Wildcards.h"
#include "platform/office/HtmlClean.h"
#include "platform/spooler/Spooler.h"

#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/TableColumnSeparator.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XEndnotesSupplier.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>


#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

namespace qm::office::word {

using automation::raise;
using namespace detail;
namespace text = css::text;

namespace detail {

QString colName(int col)
{
    // A..Z, then a..z, as the office names table columns.
    if (col < 26)
        return QString(QChar('A' + col));
    if (col < 52)
        return QString(QChar('a' + col - 26));
    return colName(col / 52 - 1) + colName(col % 52);
}

void AppState::check() const
{
    if (quit || !inst)
        raise(err::ServerUnavailable, QStringLiteral("The remote server machine does not exist or is unavailable"),
              QStringLiteral("Application"));
    inst->checkAlive();
}

std::shared_ptr<DocState> AppState::activeDoc()
{
    auto d = active.lock();
    if (!d || d->closed) {
        d.reset();
        for (auto it = docs.rbegin(); it != docs.rend(); ++it)
            if (!(*it)->closed) {
                d = *it;
                break;
            }
    }
    if (!d)
        raise(4248, QStringLiteral("This command is not available because no document is open."), QStringLiteral("Application"));
    return d;
}

std::shared_ptr<DocState> AppState::adopt(Reference<css::lang::XComponent> comp, const QString& path)
{
    auto d = std::make_shared<DocState>();
    d->inst = inst;
    d->comp = comp;
    d->path = path;
    guarded(QStringLiteral("open document"), [&] {
        d->doc.set(comp, UNO_QUERY);
        if (!d->doc.is()) {
            Reference<css::util::XCloseable>(comp, UNO_QUERY_THROW)->close(true);
            raise(err::CannotOpen, QStringLiteral("The file is not a text document: %1").arg(path), QStringLiteral("Documents"));
        }
        d->model.set(comp, UNO_QUERY_THROW);
        d->ctrl = d->model->getCurrentController();
        d->vc = Reference<text::XTextViewCursorSupplier>(d->ctrl, UNO_QUERY_THROW)->getViewCursor();
        d->body = d->doc->getText();
        d->vc->gotoStart(false);
        if (!screenUpdating)
            d->model->lockControllers();
    });
    auto self = std::shared_ptr<DocState>(d);
    d->selFind.scope_ = std::make_shared<FindScope>();
    d->selFind.scope_->doc = d;
    docs.append(d);
    active = d;
    return d;
}

QList<Reference<css::table::XCell>> RangeRef::cells() const
{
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
        const int last = c2 < 0 ? n - 1 : std::min(c2, n - 1);
        for (int c = c1; c <= last; ++c)
            out.append(doc->cellAt(table, r, c));
    }
    return out;
}

SearchSpec makeSpec(const QString& text, bool wildcards, bool matchCase, bool wholeWord)
{
    SearchSpec s;
    s.wildcards = wildcards;
    if (wildcards) {
        s.pieces = translateWildcards(text).pieces;
        s.regex = true;
        s.caseSensitive = true; // wildcard searches always match case
        return s;
    }
    s.caseSensitive = matchCase;
    if (wholeWord) {
        QString e;
        for (QChar c : text)
            e += c.isLetterOrNumber() ? QString(c) : QStringLiteral("\\") + c;
        s.pieces << QStringLiteral("\\b") + e + QStringLiteral("\\b");
        s.regex = true;
    } else {
        // ^ codes in a plain search: the common ones, the rest as typed
        QString t = text;
        t.replace(QStringLiteral("^92"), QStringLiteral("\\"));
        t.replace(QStringLiteral("^t"), QStringLiteral("\t"));
        t.replace(QStringLiteral("^^"), QStringLiteral("^"));
        s.pieces << t;
    }
    return s;
}

void DocState::check() const
{
    if (closed)
        raise(automation::err::ObjectNotSet, QStringLiteral("The object has been deleted."), QStringLiteral("Document"));
    inst->checkAlive();
}

Reference<css::util::XReplaceDescriptor> DocState::descriptor(const QString& expr, bool regex, bool caseSensitive)
{
    const QString key = QString::number(int(regex) * 2 + int(caseSensitive)) + expr;
    if (!replaceable.is())
        replaceable.set(doc, UNO_QUERY_THROW);
    const std::shared_ptr<AppState> a = app.lock();
    auto& cache = a ? a->descriptors : descriptors;
    auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    // A replace descriptor serves both searching and replacing.
    Reference<css::util::XReplaceDescriptor> d = replaceable->createReplaceDescriptor();
    d->setSearchString(toOU(expr));
    Reference<css::beans::XPropertySet> ps(d, UNO_QUERY_THROW);
    ps->setPropertyValue(OU("SearchRegularExpression"), Any(regex));
    ps->setPropertyValue(OU("SearchCaseSensitive"), Any(caseSensitive));
    cache.insert(key, d);
    return d;
}

bool DocState::inStory(const Reference<XTextRange>& hit, const Reference<XText>& story)
{
    Reference<text::XTextRangeCompare> cmp(story, UNO_QUERY_THROW);
    try {
        cmp->compareRegionStarts(story->getStart(), hit);
        return true;
    } catch (const css::uno::Exception&) {
    }
    if (story != body)
        return false;
    // A table of the main text counts as main text; tables elsewhere (headers, frames) do not.
    Reference<XTextTable> t = getProp<Reference<XTextTable>>(hit, "TextTable");
    if (!t.is())
        return false;
    const QString name = toQ(Reference<css::container::XNamed>(t, UNO_QUERY_THROW)->getName());
    auto it = cellInBody.constFind(name);
    if (it != cellInBody.cend())
        return *it;
    bool in = false;
    try {
        Reference<XTextRange> anchor = Reference<text::XTextContent>(t, UNO_QUERY_THROW)->getAnchor();
        cmp->compareRegionStarts(body->getStart(), anchor);
        in = true;
    } catch (const css::uno::Exception&) {
    }
    cellInBody.insert(name, in);
    return in;
}

Reference<XTextRange> DocState::findFrom(const SearchSpec& spec, const Reference<XTextRange>& from,
                                         const Reference<XText>& story)
{
    Reference<css::util::XSearchable> s(doc, UNO_QUERY_THROW);
    Reference<css::uno::XInterface> start(from, UNO_QUERY);
    for (int skipped = 0;;) {
        Reference<XTextRange> first(start.is() ? s->findNext(start, descriptor(spec.pieces[0], spec.regex, spec.caseSensitive).get())
                                               : s->findFirst(descriptor(spec.pieces[0], spec.regex, spec.caseSensitive).get()),
                                    UNO_QUERY);
        // From the very beginning, hits in other stories may come first.
        if (first.is() && !from.is() && !inStory(first, story) && ++skipped < 10000) {
            start.set(first->getEnd(), UNO_QUERY);
            continue;
        }
        if (!first.is() || !inStory(first, story))
            return {};
        if (spec.pieces.size() == 1)
            return first;
        // The remaining pieces, each from where the one before ended, may cross paragraphs.
        Reference<XTextRange> last = first;
        bool ok = true;
        for (int k = 1; k < spec.pieces.size() && ok; ++k) {
            Reference<XTextRange> next(s->findNext(last->getEnd(), descriptor(spec.pieces[k], spec.regex, spec.caseSensitive).get()), UNO_QUERY);
            ok = next.is() && inStory(next, story);
            if (ok)
                last = next;
        }
        if (!ok)
            return {};
        Reference<XText> t = first->getText();
        try {
            Reference<text::XTextCursor> c = t->createTextCursorByRange(first->getStart());
            c->gotoRange(last->getEnd(), true);
            return Reference<XTextRange>(c.get());
        } catch (const css::uno::RuntimeException&) {
            // The end lies in another text (a cell): not one match; look further on.
            start.set(first->getEnd(), UNO_QUERY);
        }
    }
}

Reference<XTextRange> DocState::putReplacement(const Reference<XTextRange>& range, const QString& replacement,
                                               bool wildcards)
{
    const QString found = wildcards && replacement.contains(QLatin1String("^&")) ? toQ(range->getString()) : QString();
    const QList<ReplacementPart> parts = parseReplacement(replacement, wildcards, found);
    Reference<XText> t = range->getText();
    Reference<text::XTextCursor> c = t->createTextCursorByRange(range);
    const bool simple = parts.size() <= 1 && (parts.isEmpty() || parts[0].kind == ReplacementPart::Text);
    if (simple) {
        c->setString(parts.isEmpty() ? rtl::OUString() : toOU(parts[0].text));
        textAdded(parts.isEmpty() ? QString() : parts[0].text);
        return Reference<XTextRange>(c.get());
    }
    c->setString(rtl::OUString());
    Reference<text::XTextCursor> startMark = t->createTextCursorByRange(c->getStart());
    bool atParaStart = Reference<text::XParagraphCursor>(c, UNO_QUERY_THROW)->isStartOfParagraph();
    for (const auto& p : parts) {
        switch (p.kind) {
        case ReplacementPart::Text:
            t->insertString(c->getEnd(), toOU(p.text), false);
            c->gotoRange(c->getEnd(), false);
            c->goRight(static_cast<sal_Int16>(0), false);
            atParaStart = p.text.isEmpty() && atParaStart;
            break;
        case ReplacementPart::LineBreak:
            t->insertControlCharacter(c->getEnd(), text::ControlCharacter::LINE_BREAK, false);
            atParaStart = false;
            break;
        case ReplacementPart::Paragraph:
            t->insertControlCharacter(c->getEnd(), text::ControlCharacter::PARAGRAPH_BREAK, false);
            atParaStart = true;
            break;
        case ReplacementPart::PageBreak:
            // The office breaks pages before paragraphs: the text behind the break starts one.
            if (!atParaStart)
                t->insertControlCharacter(c->getEnd(), text::ControlCharacter::PARAGRAPH_BREAK, false);
            setProp(Reference<css::uno::XInterface>(c->getEnd(), UNO_QUERY), "BreakType", css::style::BreakType_PAGE_BEFORE);
            atParaStart = true;
            break;
        }
    }
    touched();
    Reference<text::XTextCursor> out = t->createTextCursorByRange(startMark->getStart());
    out->gotoRange(c->getEnd(), true);
    return Reference<XTextRange>(out.get());
}

int DocState::replaceAll(const SearchSpec& spec, const QString& replacement, const Reference<XTextRange>& from,
                         const Reference<XText>& story)
{
    int n = 0;
    Reference<XTextRange> pos = from;
    while (n < 100000) {
        Reference<XTextRange> hit = findFrom(spec, pos, story);
        if (!hit.is())
            break;
        Reference<XTextRange> put = putReplacement(hit, replacement, spec.wildcards);
        pos = put->getEnd();
        ++n;
    }
    return n;
}

QString DocState::wordText(const Reference<XTextRange>& r)
{
    const QString s = toQ(r->getString());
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
            if (!first && prevPara)
                out += QChar(13);
            first = false;
            Reference<XTextTable> t(el, UNO_QUERY);
            if (t.is()) {
                const int rows = Reference<css::container::XIndexAccess>(t->getRows(), UNO_QUERY_THROW)->getCount();
                for (int row = 0; row < rows; ++row) {
                    const int n = rowCellCount(t, row);
                    for (int c = 0; c < n; ++c)
                        out += cellText(cellAt(t, row, c));
                    out += QString(QChar(13)) + QChar(7);
                }
                prevPara = false;
                continue;
            }
            Reference<XTextRange> para(el, UNO_QUERY);
            QString p = para.is() ? toQ(para->getString()) : QString();
            p.replace(QChar(10), QChar(11));
            out += p;
            prevPara = true;
        }
        return out;
    }
    // Paragraph ends and line breaks both read as LF; walk the paragraphs to tell them apart.
    Reference<XText> t = r->getText();
    Reference<text::XTextRangeCompare> cmp(t, UNO_QUERY_THROW);
    Reference<text::XTextCursor> c = t->createTextCursorByRange(r->getStart());
    Reference<text::XParagraphCursor> pc(c, UNO_QUERY_THROW);
    QString out;
    for (int guard = 0; guard < 100000; ++guard) {
        pc->gotoEndOfParagraph(true);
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
        if (!pc->gotoNextParagraph(false))
            break;
    }
    return out;
}

QString DocState::cellText(const Reference<css::table::XCell>& cell)
{
    Reference<XText> t(cell, UNO_QUERY_THROW);
    return wordText(Reference<XTextRange>(t.get())) + QChar(13) + QChar(7);
}

long DocState::offsetOf(const Reference<XTextRange>& pos, bool atEnd)
{
    Reference<XTextRange> p = atEnd ? pos->getEnd() : pos->getStart();
    try {
        Reference<text::XTextCursor> c = body->createTextCursor();
        c->gotoStart(false);
        c->gotoRange(p, true);
        return toQ(c->getString()).size();
    } catch (const css::uno::Exception&) {
    }
    // Inside a table: the table's place in the main text, counted over the elements before it.
    const QString name = tableOf(p);
    if (name.isEmpty())
        return 0;
    long n = 0;
    Reference<css::container::XEnumeration> en = Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
    while (en->hasMoreElements()) {
        Reference<css::uno::XInterface> el(en->nextElement(), UNO_QUERY);
        Reference<XTextTable> t(el, UNO_QUERY);
        if (t.is()) {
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
    long left = std::max(0L, offset);
    while (left > 0) {
        const sal_Int16 step = static_cast<sal_Int16>(std::min(left, 30000L));
        if (!c->goRight(step, false))
            break;
        left -= step;
    }
    return Reference<XTextRange>(c.get());
}

void DocState::selectRange(const Reference<XTextRange>& r)
{
    cellMode = false;
    // Ranges handed out by enumerations carry a text object of their own; the body's is the one
    // that accepts insertions.
    Reference<XText> t = r->getText();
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
        if (!cc.is())
            throw;
    }
    Reference<css::view::XSelectionSupplier>(ctrl, UNO_QUERY_THROW)->select(Any(r));
}

void DocState::syncView()
{
    if (!cc.is())
        return;
    try {
        vc->gotoRange(cc->getStart(), false);
        vc->gotoRange(cc->getEnd(), true);
    } catch (const css::uno::Exception&) {
    }
    cc.clear();
}

void DocState::selectCells(const Reference<XTextTable>& t, int r1, int r2, int c1, int c2)
{
    const int n = rowCellCount(t, r2);
    const int last = c2 < 0 ? n - 1 : std::min(c2, n - 1);
    Reference<css::table::XCellRange> cr(t, UNO_QUERY_THROW);
    const QString name = colName(c1) + QString::number(r1 + 1) + QLatin1Char(':') + colName(last) + QString::number(r2 + 1);
    Reference<css::table::XCellRange> range;
    if (r1 == r2 && c1 == last)
        Reference<css::view::XSelectionSupplier>(ctrl, UNO_QUERY_THROW)->select(Any(cellAt(t, r1, c1)));
    else
        Reference<css::view::XSelectionSupplier>(ctrl, UNO_QUERY_THROW)->select(Any(cr->getCellRangeByName(toOU(name))));
    cellMode = true;
    cc.clear();
    selTable = t;
    selR1 = r1;
    selR2 = r2;
    selC1 = c1;
    selC2 = c2;
}

void DocState::leaveCellMode(bool atEnd)
{
    if (!cellMode)
        return;
    const int n = rowCellCount(selTable, atEnd ? selR2 : selR1);
    const int col = atEnd ? (selC2 < 0 ? n - 1 : std::min(selC2, n - 1)) : selC1;
    Reference<XText> cell(cellAt(selTable, atEnd ? selR2 : selR1, col), UNO_QUERY_THROW);
    // Moving the view cursor alone would leave the table selection in place.
    selectRange(cell->createTextCursorByRange(atEnd ? cell->getEnd() : cell->getStart()).get());
}

void DocState::selectText(const Reference<XText>& t, const Reference<XTextRange>& from, const Reference<XTextRange>& to)
{
    Reference<text::XTextCursor> c = t->createTextCursorByRange(from);
    c->gotoRange(to, true);
    selectRange(Reference<XTextRange>(c.get()));
}

Reference<XText> DocState::selectionStory()
{
    if (cellMode)
        return body;
    Reference<XTextRange> r(cur().get());
    if (inStory(r, body))
        return body;
    return cur()->getText();
}

Reference<XTextRange> DocState::selectionRange()
{
    if (cellMode) {
        Reference<XText> cell(cellAt(selTable, selR1, selC1), UNO_QUERY_THROW);
        return Reference<XTextRange>(cell.get());
    }
    Reference<XText> t = cur()->getText();
    return Reference<XTextRange>(t->createTextCursorByRange(cur().get()).get());
}

int DocState::rowCellCount(const Reference<XTextTable>& t, int row)
{
    Reference<css::container::XIndexAccess> rows(t->getRows(), UNO_QUERY_THROW);
    if (row < 0 || row >= rows->getCount())
        raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Rows"));
    Sequence<text::TableColumnSeparator> seps;
    Reference<css::beans::XPropertySet>(rows->getByIndex(row), UNO_QUERY_THROW)->getPropertyValue(OU("TableColumnSeparators")) >>= seps;
    return seps.getLength() + 1;
}

Reference<css::table::XCell> DocState::cellAt(const Reference<XTextTable>& t, int row, int col)
{
    Reference<css::table::XCell> c = t->getCellByName(toOU(colName(col) + QString::number(row + 1)));
    if (!c.is())
        raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Cells"));
    return c;
}

QString DocState::tableOf(const Reference<XTextRange>& r)
{
    Reference<XTextTable> t = getProp<Reference<XTextTable>>(r, "TextTable");
    return t.is() ? toQ(Reference<css::container::XNamed>(t, UNO_QUERY_THROW)->getName()) : QString();
}

Reference<XTextTable> DocState::tableByName(const QString& name)
{
    Reference<css::container::XNameAccess> tables(Reference<text::XTextTablesSupplier>(doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW);
    return Reference<XTextTable>(tables->getByName(toOU(name)), UNO_QUERY_THROW);
}

namespace {
// Writer's shapes; the one-page draw page has no other way in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
Reference<css::uno::XInterface> drawPage(const Reference<css::text::XTextDocument>& doc)
{
    return Reference<css::uno::XInterface>(Reference<css::drawing::XDrawPageSupplier>(doc, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY);
}
#pragma GCC diagnostic pop
} // namespace

QList<QPair<long, Reference<XText>>> DocState::stories()
{
    if (storiesAt == structure)
        return storyCache;
    QList<QPair<long, Reference<XText>>> out;
    out.append({wdMainTextStory, body});
    Reference<css::container::XIndexAccess> frames(Reference<text::XTextFramesSupplier>(doc, UNO_QUERY_THROW)->getTextFrames(), UNO_QUERY_THROW);
    if (frames->getCount() > 0) {
        Reference<XText> ft(frames->getByIndex(0), UNO_QUERY);
        if (ft.is())
            out.append({wdTextFrameStory, ft});
    } else {
        // Text boxes of Word files come in as shapes that carry a frame of their own.
        Reference<css::container::XIndexAccess> shapes(drawPage(doc), UNO_QUERY);
        for (sal_Int32 i = 0, n = shapes.is() ? shapes->getCount() : 0; i < n; ++i) {
            Reference<css::beans::XPropertySet> shape(shapes->getByIndex(i), UNO_QUERY);
            if (!shape.is() || !shape->getPropertySetInfo()->hasPropertyByName(OU("TextBox")) ||
                !getProp<bool>(shape, "TextBox"))
                continue;
            Reference<XText> box = getProp<Reference<XText>>(shape, "TextBoxContent");
            if (box.is()) {
                out.append({wdTextFrameStory, box});
                break;
            }
        }
    }
    // The first section's headers and footers: the page style of the first page, and the style
    // that follows it when the first page has a style of its own.
    Reference<css::container::XNameAccess> families = Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies();
    Reference<css::container::XNameAccess> pages(families->getByName(OU("PageStyles")), UNO_QUERY_THROW);
    Reference<text::XTextCursor> c = body->createTextCursor();
    c->gotoStart(false);
    rtl::OUString first = getProp<rtl::OUString>(c, "PageStyleName");
    Reference<css::uno::XInterface> s1(pages->getByName(first), UNO_QUERY_THROW);
    rtl::OUString followName = getProp<rtl::OUString>(s1, "FollowStyle");
    Reference<css::uno::XInterface> primary = s1;
    Reference<css::uno::XInterface> firstPage;
    if (!followName.isEmpty() && followName != first && pages->hasByName(followName)) {
        primary.set(pages->getByName(followName), UNO_QUERY_THROW);
        firstPage = s1;
    }
    auto add = [&](long type, const Reference<css::uno::XInterface>& style, const char* on, const char* textProp) {
        if (!style.is() || !getProp<bool>(style, on))
            return;
        Reference<XText> t = getProp<Reference<XText>>(style, textProp);
        if (t.is())
            out.append({type, t});
    };
    const bool headerShared = getProp<bool>(primary, "HeaderIsShared");
    const bool footerShared = getProp<bool>(primary, "FooterIsShared");
    if (!headerShared)
        add(wdEvenPagesHeaderStory, primary, "HeaderIsOn", "HeaderTextLeft");
    add(wdPrimaryHeaderStory, primary, "HeaderIsOn", "HeaderText");
    if (!footerShared)
        add(wdEvenPagesFooterStory, primary, "FooterIsOn", "FooterTextLeft");
    add(wdPrimaryFooterStory, primary, "FooterIsOn", "FooterText");
    Reference<css::beans::XPropertySetInfo> info = Reference<css::beans::XPropertySet>(primary, UNO_QUERY_THROW)->getPropertySetInfo();
    if (firstPage.is()) {
        add(wdFirstPageHeaderStory, firstPage, "HeaderIsOn", "HeaderText");
        add(wdFirstPageFooterStory, firstPage, "FooterIsOn", "FooterText");
    } else if (info->hasPropertyByName(OU("FirstIsShared")) && !getProp<bool>(primary, "FirstIsShared")) {
        add(wdFirstPageHeaderStory, primary, "HeaderIsOn", "HeaderTextFirst");
        add(wdFirstPageFooterStory, primary, "FooterIsOn", "FooterTextFirst");
    }
    storyCache = out;
    storiesAt = structure;
    return out;
}


bool DocState::mayContain(const Reference<XText>& story, const QString& core, bool caseSensitive)
{
    // A story's own string leaves its tables out, so with tables nothing can be ruled out here.
    if (hasTables())
        return true;
    auto it = storyTexts.find(story.get());
    if (it == storyTexts.end() || it->first != edits)
        it = storyTexts.insert(story.get(), {edits, toQ(story->getString())});
    return it->second.contains(core, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

bool DocState::hasTables()
{
    if (tablesAt == structure)
        return tables;
    Reference<text::XTextTablesSupplier> ts(doc, UNO_QUERY);
    tables = ts.is() && ts->getTextTables()->hasElements();
    tablesAt = structure;
    return tables;
}

bool DocState::mainTextOnly()
{
    if (mainOnlyAt == structure)
        return mainOnly;
    auto count = [](const Reference<css::uno::XInterface>& x) {
        Reference<css::container::XIndexAccess> ia(x, UNO_QUERY);
        return ia.is() ? ia->getCount() : 1;
    };
    bool only = count(Reference<text::XFootnotesSupplier>(doc, UNO_QUERY_THROW)->getFootnotes()) == 0 &&
                count(Reference<text::XEndnotesSupplier>(doc, UNO_QUERY_THROW)->getEndnotes()) == 0 &&
                count(Reference<text::XTextFramesSupplier>(doc, UNO_QUERY_THROW)->getTextFrames()) == 0 &&
                count(drawPage(doc)) == 0;
    if (only) {
        Reference<css::container::XEnumeration> fields =
            Reference<text::XTextFieldsSupplier>(doc, UNO_QUERY_THROW)->getTextFields()->createEnumeration();
        while (only && fields->hasMoreElements()) {
            Reference<css::lang::XServiceInfo> f(fields->nextElement(), UNO_QUERY);
            only = !(f.is() && f->supportsService(OU("com.sun.star.text.textfield.Annotation")));
        }
    }
    if (only) {
        Reference<css::container::XNameAccess> pages(
            Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName(OU("PageStyles")), UNO_QUERY_THROW);
        Sequence<rtl::OUString> onOff(2);
        onOff.getArray()[0] = OU("HeaderIsOn");
        onOff.getArray()[1] = OU("FooterIsOn");
        Reference<css::container::XIndexAccess> styles(pages, UNO_QUERY_THROW);
        for (sal_Int32 i = 0, n = styles->getCount(); i < n && only; ++i) {
            Reference<css::beans::XMultiPropertySet> st(styles->getByIndex(i), UNO_QUERY_THROW);
            for (const Any& v : st->getPropertyValues(onOff))
                only = only && !v.get<bool>();
        }
    }
    mainOnly = only;
    mainOnlyAt = structure;
    return only;
}

long DocState::paragraphCount()
{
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
                n += Reference<css::container::XIndexAccess>(t->getRows(), UNO_QUERY_THROW)->getCount();
            } else {
                ++n;
            }
        }
        return n;
    };
    parCount = count(Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW));
    parCountAt = edits;
    return parCount;
}

} // namespace detail

// ---- Application ----------------------------------------------------------------------------

std::shared_ptr<Application> Application::create()
{
    std::shared_ptr<Application> app(new Application);
    app->a_ = std::make_shared<AppState>();
    app->a_->inst = Instance::start();
    dropAtShutdown(app->a_, [w = std::weak_ptr<detail::AppState>(app->a_)] {
        if (auto a = w.lock()) {
            a->docs.clear();
            a->active.reset();
        }
    });
    return app;
}

std::shared_ptr<Application> Application::from(const automation::ObjectPtr& o)
{
    if (!o)
        automation::raiseObjectNotSet(QStringLiteral("Application"));
    auto a = std::dynamic_pointer_cast<Application>(o);
    if (!a)
        raise(automation::err::TypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("Application"));
    return a;
}

Application::~Application()
{
    if (!a_)
        return;
    // A visible instance is the user's now; a hidden one goes with our last reference.
    if (a_->inst && a_->visible && !a_->quit)
        a_->inst->setUserOwned(true);
    for (auto& d : a_->docs)
        d->closed = d->closed || !a_->visible;
    a_->docs.clear();
    a_->inst.reset();
}

automation::Variant Application::get(const QString& member, const automation::Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("visible"))
        return automation::Variant(Visible());
    if (m == QLatin1String("screenupdating"))
        return automation::Variant(ScreenUpdating());
    if (m == QLatin1String("backgroundprintingstatus"))
        return automation::Variant(static_cast<qint32>(BackgroundPrintingStatus()));
    if (m == QLatin1String("quit")) {
        Quit();
        return {};
    }
    return Object::get(member, args);
}

void Application::set(const QString& member, const automation::Variant& value, const automation::Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("visible"))
        return setVisible(value.toBool());
    if (m == QLatin1String("screenupdating"))
        return setScreenUpdating(value.toBool());
    Object::set(member, value, args);
}

automation::Variant Application::call(const QString& member, const automation::Args& args) { return get(member, args); }

bool Application::Visible() const { return a_->visible; }

void Application::setVisible(bool v)
{
    a_->check();
    a_->visible = v;
    if (a_->inst->headless())
        return; // nothing to show without a display
    for (auto& d : a_->docs) {
        if (d->closed)
            continue;
        guarded(QStringLiteral("Visible"), [&] { d->ctrl->getFrame()->getContainerWindow()->setVisible(v); });
    }
}

bool Application::ScreenUpdating() const { return a_->screenUpdating; }

void Application::setScreenUpdating(bool v)
{
    a_->check();
    if (v == a_->screenUpdating)
        return;
    a_->screenUpdating = v;
    for (auto& d : a_->docs) {
        if (d->closed)
            continue;
        guarded(QStringLiteral("ScreenUpdating"), [&] {
            if (v) {
                while (d->model->hasControllersLocked())
                    d->model->unlockControllers();
            } else {
                d->model->lockControllers();
            }
        });
    }
}

Documents Application::Documents()
{
    a_->check();
    word::Documents d;
    d.a_ = a_;
    return d;
}

Selection Application::Selection()
{
    a_->check();
    word::Selection s;
    s.d_ = a_->activeDoc();
    return s;
}

Document Application::ActiveDocument()
{
    a_->check();
    Document d;
    d.d_ = a_->activeDoc();
    return d;
}

Template& Application::NormalTemplate() { return a_->normalTemplate; }
Options& Application::Options() { return a_->options; }

long Application::BackgroundPrintingStatus() const
{
    // PrintOut waits until the job is handed over, so nothing is ever pending afterwards.
    a_->check();
    return 0;
}

void Application::Quit()
{
    if (a_->quit)
        return;
    a_->quit = true;
    for (auto& d : a_->docs)
        d->closed = true;
    a_->docs.clear();
    if (a_->inst)
        a_->inst->quit();
}

InstancePtr Application::instance() const { return a_->inst; }

// ---- Documents --------------------------------------------------------------------------------

Document Documents::Add(const QString& Template)
{
    a_->check();
    LoadOptions o;
    o.asTemplate = true;
    o.hidden = !a_->visible;
    Reference<css::lang::XComponent> c = Template.isEmpty() ? a_->inst->newDocument("private:factory/swriter", o.hidden)
                                                            : a_->inst->load(Template, o);
    Document d;
    d.d_ = a_->adopt(c, QString());
    d.d_->app = a_;
    d.d_->title = Template.isEmpty() ? QStringLiteral("Document") : QFileInfo(Template).fileName();
    return d;
}

Document Documents::Open(const QString& FileName, bool ConfirmConversions, bool ReadOnly)
{
    a_->check();
    LoadOptions o;
    o.readOnly = ReadOnly;
    o.hidden = !a_->visible;
    QString source = FileName;
    std::unique_ptr<QTemporaryFile> clean;
    if (QFileInfo(FileName).isFile() && looksLikeHtml(FileName)) {
        // HTML (whatever its name) is loaded from a copy without references the office would fetch.
        QFile raw(FileName);
        clean = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quillmar-XXXXXX.html"));
        if (!raw.open(QIODevice::ReadOnly) || !clean->open())
            raise(err::CannotOpen, QStringLiteral("The document cannot be opened: %1").arg(FileName), QStringLiteral("Documents"));
        clean->write(cleanHtml(raw.readAll(), localHtmlFolders()));
        clean->close();
        source = clean->fileName();
        o.filterName = QStringLiteral("HTML (StarWriter)");
    }
    Document d;
    d.d_ = a_->adopt(a_->inst->load(source, o), FileName);
    d.d_->app = a_;
    d.d_->title = QFileInfo(FileName).fileName();
    return d;
}

long Documents::Count() const
{
    long n = 0;
    for (auto& d : a_->docs)
        n += d->closed ? 0 : 1;
    return n;
}

Document Documents::Item(long i) const
{
    long n = 0;
    for (auto& d : a_->docs)
        if (!d->closed && ++n == i) {
            Document doc;
            doc.d_ = d;
            return doc;
        }
    raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Documents"));
}

// ---- Document ---------------------------------------------------------------------------------

namespace {
void need(const std::shared_ptr<DocState>& d)
{
    if (!d)
        automation::raiseObjectNotSet(QStringLiteral("Document"));
    d->check();
}
} // namespace

Range Document::Content() const
{
    need(d_);
    Range r;
    r.r_ = std::make_shared<RangeRef>();
    r.r_->doc = d_;
    r.r_->range.set(d_->body, UNO_QUERY);
    r.r_->storyType = wdMainTextStory;
    return r;
}

StoryRanges Document::StoryRanges() const
{
    need(d_);
    word::StoryRanges s;
    s.d_ = d_;
    return s;
}

Tables Document::Tables() const
{
    need(d_);
    word::Tables t;
    t.d_ = d_;
    return t;
}

Bookmarks Document::Bookmarks()
{
    need(d_);
    word::Bookmarks b;
    b.d_ = d_;
    return b;
}

Hyperlinks Document::Hyperlinks() const
{
    need(d_);
    word::Hyperlinks h;
    h.d_ = d_;
    return h;
}

Paragraphs Document::Paragraphs() const { return Content().Paragraphs(); }

Selection Document::Selection() const
{
    need(d_);
    word::Selection s;
    s.d_ = d_;
    return s;
}

void Document::UndoClear()
{
    need(d_);
    guarded(QStringLiteral("UndoClear"), [&] {
        Reference<css::document::XUndoManagerSupplier>(d_->model, UNO_QUERY_THROW)->getUndoManager()->clear();
    });
}

void Document::SaveAs(const QString& FileName)
{
    need(d_);
    QString path = FileName;
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty()) {
        path += QStringLiteral(".docx");
        suffix = QStringLiteral("docx");
    }
    QString filter = QStringLiteral("MS Word 2007 XML");
    if (suffix == QLatin1String("doc"))
        filter = QStringLiteral("MS Word 97");
    else if (suffix == QLatin1String("odt"))
        filter = QStringLiteral("writer8");
    else if (suffix == QLatin1String("pdf"))
        filter = QStringLiteral("writer_pdf_Export");
    else if (suffix == QLatin1String("rtf"))
        filter = QStringLiteral("Rich Text Format");
    Instance::Watch watch(*d_->inst, 120000);
    guarded(QStringLiteral("SaveAs %1").arg(FileName), [&] {
        Reference<css::frame::XStorable>(d_->model, UNO_QUERY_THROW)
            ->storeToURL(toOU(fileUrl(path)), props({prop("FilterName", Any(toOU(filter))), prop("Overwrite", Any(true))}));
    });
    d_->path = path;
    d_->title = QFileInfo(path).fileName();
}

long Document::PrintOut()
{
    need(d_);
    Instance::Watch watch(*d_->inst, 120000);
    return guarded(QStringLiteral("PrintOut"), [&] {
        return printOnDefaultPrinter(d_->model, {}, d_->title.isEmpty() ? QStringLiteral("Document") : d_->title);
    });
}

void Document::Close(bool SaveChanges)
{
    if (!d_ || d_->closed)
        return;
    d_->closed = true;
    if (SaveChanges && !d_->path.isEmpty())
        SaveAs(d_->path);
    Instance::Watch watch(*d_->inst, 30000);
    guarded(QStringLiteral("Close"), [&] {
        if (!d_->inst->alive())
            return;
        Reference<css::util::XCloseable>(d_->model, UNO_QUERY_THROW)->close(true);
    });
    if (auto a = d_->app.lock())
        a->docs.removeAll(d_);
}

void Document::Activate()
{
    need(d_);
    if (auto a = d_->app.lock())
        a->active = d_;
}

QString Document::FullName() const
{
    need(d_);
    return d_->path;
}

Reference<css::lang::XComponent> Document::component() const
{
    need(d_);
    // Whoever takes the office document may change it behind our back.
    d_->touched();
    ++d_->structure;
    return d_->comp;
}

// ---- StoryRanges, Bookmarks, Hyperlinks, Paragraphs ------------------------------------------

Range StoryRanges::Item(long storyType) const
{
    need(d_);
    const auto all = guarded(QStringLiteral("StoryRanges"), [&] { return d_->stories(); });
    for (const auto& s : all)
        if (s.first == storyType) {
            Range r;
            r.r_ = std::make_shared<RangeRef>();
            r.r_->doc = d_;
            r.r_->range.set(s.second, UNO_QUERY);
            r.r_->storyType = storyType;
            return r;
        }
    raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("StoryRanges"));
}

QList<Range> StoryRanges::all() const
{
    need(d_);
    QList<Range> out;
    const auto list = guarded(QStringLiteral("StoryRanges"), [&] { return d_->stories(); });
    for (const auto& s : list) {
        Range r;
        r.r_ = std::make_shared<RangeRef>();
        r.r_->doc = d_;
        r.r_->range.set(s.second, UNO_QUERY);
        r.r_->storyType = s.first;
        out.append(r);
    }
    return out;
}

Bookmark Bookmarks::Add(const QString& Name, const Range& Range)
{
    need(d_);
    guarded(QStringLiteral("Bookmarks.Add"), [&] {
        Reference<css::container::XNameAccess> all = Reference<text::XBookmarksSupplier>(d_->doc, UNO_QUERY_THROW)->getBookmarks();
        if (all->hasByName(toOU(Name))) {
            Reference<text::XTextContent> old(all->getByName(toOU(Name)), UNO_QUERY_THROW);
            old->getAnchor()->getText()->removeTextContent(old);
        }
        Reference<text::XTextContent> bm(Reference<css::lang::XMultiServiceFactory>(d_->doc, UNO_QUERY_THROW)
                                             ->createInstance(OU("com.sun.star.text.Bookmark")), UNO_QUERY_THROW);
        Reference<css::container::XNamed>(bm, UNO_QUERY_THROW)->setName(toOU(Name));
        Reference<XTextRange> at = Range.r_->kind == RangeRef::Text ? Range.r_->range : d_->selectionRange();
        const bool collapsed = at->getString().isEmpty();
        at->getText()->insertTextContent(at, bm, !collapsed);
    });
    Bookmark b;
    b.d_ = d_;
    b.name_ = Name;
    return b;
}

bool Bookmarks::Exists(const QString& name) const
{
    need(d_);
    return guarded(QStringLiteral("Bookmarks"), [&] {
        return Reference<text::XBookmarksSupplier>(d_->doc, UNO_QUERY_THROW)->getBookmarks()->hasByName(toOU(name));
    });
}

Bookmark Bookmarks::Item(const QString& name) const
{
    if (!Exists(name))
        raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Bookmarks"));
    Bookmark b;
    b.d_ = d_;
    b.name_ = name;
    return b;
}

long Bookmarks::Count() const
{
    need(d_);
    return guarded(QStringLiteral("Bookmarks"), [&] {
        return static_cast<long>(Reference<text::XBookmarksSupplier>(d_->doc, UNO_QUERY_THROW)->getBookmarks()->getElementNames().getLength());
    });
}

Range Bookmark::Range() const
{
    need(d_);
    word::Range r;
    r.r_ = std::make_shared<RangeRef>();
    r.r_->doc = d_;
    guarded(QStringLiteral("Bookmark"), [&] {
        Reference<css::container::XNameAccess> all = Reference<text::XBookmarksSupplier>(d_->doc, UNO_QUERY_THROW)->getBookmarks();
        if (!all->hasByName(toOU(name_)))
            raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Bookmarks"));
        r.r_->range = Reference<text::XTextContent>(all->getByName(toOU(name_)), UNO_QUERY_THROW)->getAnchor();
    });
    return r;
}

void Bookmark::Delete()
{
    need(d_);
    guarded(QStringLiteral("Bookmark.Delete"), [&] {
        Reference<css::container::XNameAccess> all = Reference<text::XBookmarksSupplier>(d_->doc, UNO_QUERY_THROW)->getBookmarks();
        if (!all->hasByName(toOU(name_)))
            raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Bookmarks"));
        Reference<text::XTextContent> bm(all->getByName(toOU(name_)), UNO_QUERY_THROW);
        bm->getAnchor()->getText()->removeTextContent(bm);
    });
}

void Hyperlinks::Add(const Range& Anchor, const QString& Address, const QString& SubAddress, const QString& ScreenTip,
                     const QString& TextToDisplay)
{
    need(d_);
    QString url = Address;
    const bool hasScheme = QUrl(Address).scheme().size() > 1;
    if (!hasScheme) {
        QString p = Address;
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        url = fileUrl(p);
    }
    if (!SubAddress.isEmpty())
        url += QLatin1Char('#') + SubAddress;
    guarded(QStringLiteral("Hyperlinks.Add"), [&] {
        Reference<XTextRange> at = Anchor.r_->kind == RangeRef::Text ? Anchor.r_->range : d_->selectionRange();
        Reference<XText> t = at->getText();
        Reference<text::XTextCursor> c = t->createTextCursorByRange(at);
        c->setString(toOU(TextToDisplay.isEmpty() ? Address : TextToDisplay));
        Reference<css::beans::XPropertySet> ps(c, UNO_QUERY_THROW);
        ps->setPropertyValue(OU("HyperLinkURL"), Any(toOU(url)));
        if (!ScreenTip.isEmpty())
            ps->setPropertyValue(OU("HyperLinkName"), Any(toOU(ScreenTip)));
        d_->touched();
        // The selection continues behind the link, outside it.
        d_->selectRange(c->getEnd());
    });
}

long Hyperlinks::Count() const
{
    need(d_);
    long n = 0;
    guarded(QStringLiteral("Hyperlinks"), [&] {
        for (const auto& s : d_->stories()) {
            if (s.first != wdMainTextStory)
                continue;
            Reference<css::container::XEnumeration> pe = Reference<css::container::XEnumerationAccess>(s.second, UNO_QUERY_THROW)->createEnumeration();
            while (pe->hasMoreElements()) {
                Reference<css::container::XEnumerationAccess> para(pe->nextElement(), UNO_QUERY);
                if (!para.is() || !Reference<css::lang::XServiceInfo>(para, UNO_QUERY_THROW)->supportsService(OU("com.sun.star.text.Paragraph")))
                    continue;
                rtl::OUString prev;
                Reference<css::container::XEnumeration> portions = para->createEnumeration();
                while (portions->hasMoreElements()) {
                    Reference<css::uno::XInterface> portion(portions->nextElement(), UNO_QUERY);
                    rtl::OUString u = getProp<rtl::OUString>(portion, "HyperLinkURL");
                    if (!u.isEmpty() && u != prev)
                        ++n;
                    prev = u;
                }
            }
        }
    });
    return n;
}

QString Hyperlinks::Address(long i) const
{
    need(d_);
    long n = 0;
    QString found;
    guarded(QStringLiteral("Hyperlinks"), [&] {
        Reference<css::container::XEnumeration> pe = Reference<css::container::XEnumerationAccess>(d_->body, UNO_QUERY_THROW)->createEnumeration();
        while (pe->hasMoreElements() && found.isEmpty()) {
            Reference<css::container::XEnumerationAccess> para(pe->nextElement(), UNO_QUERY);
            if (!para.is() || !Reference<css::lang::XServiceInfo>(para, UNO_QUERY_THROW)->supportsService(OU("com.sun.star.text.Paragraph")))
                continue;
            rtl::OUString prev;
            Reference<css::container::XEnumeration> portions = para->createEnumeration();
            while (portions->hasMoreElements()) {
                Reference<css::uno::XInterface> portion(portions->nextElement(), UNO_QUERY);
                rtl::OUString u = getProp<rtl::OUString>(portion, "HyperLinkURL");
                if (!u.isEmpty() && u != prev && ++n == i) {
                    found = toQ(u);
                    break;
                }
                prev = u;
            }
        }
    });
    if (found.isEmpty())
        raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Hyperlinks"));
    return found;
}

Range Paragraphs::operator()(long i) const { return Item(i); }

Range Paragraphs::Item(long i) const
{
    if (!r_)
        automation::raiseObjectNotSet(QStringLiteral("Paragraphs"));
    r_->doc->check();
    Range out;
    guarded(QStringLiteral("Paragraphs"), [&] {
        Reference<css::container::XEnumerationAccess> ea;
        if (r_->kind == RangeRef::Cells)
            ea.set(r_->cells().value(0), UNO_QUERY_THROW);
        else
            ea.set(r_->range, UNO_QUERY_THROW);
        Reference<css::container::XEnumeration> en = ea->createEnumeration();
        long n = 0;
        while (en->hasMoreElements()) {
            Reference<XTextRange> para(en->nextElement(), UNO_QUERY);
            Reference<XTextTable> table(para, UNO_QUERY);
            if (table.is() || !para.is())
                continue;
            if (++n == i) {
                out.r_ = std::make_shared<RangeRef>();
                out.r_->doc = r_->doc;
                out.r_->storyType = r_->storyType;
                Reference<XText> t = para->getText();
                out.r_->range.set(t->createTextCursorByRange(para).get());
                out.r_->wholeParagraph = true;
                return;
            }
        }
        raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Paragraphs"));
    });
    return out;
}

long Paragraphs::Count() const
{
    if (!r_)
        automation::raiseObjectNotSet(QStringLiteral("Paragraphs"));
    r_->doc->check();
    return guarded(QStringLiteral("Paragraphs.Count"), [&]() -> long {
        if (r_->kind == RangeRef::Text && Reference<XText>(r_->range, UNO_QUERY).get() == r_->doc->body.get())
            return r_->doc->paragraphCount();
        if (r_->kind == RangeRef::Cells) {
            long n = 0;
            for (const auto& c : r_->cells())
                n += r_->doc->cellText(c).count(QChar(13)); // the last one is the cell end
            return n;
        }
        return r_->doc->wordText(r_->range).count(QChar(13)) + 1;
    });
}

} // namespace qm::office::word
