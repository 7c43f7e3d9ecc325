// The program's own component inside the office process: loops that would cost a round trip per
// step over the pipe run here, where a call costs microseconds. It knows nothing of Word: each
// action repeats, step for step, what the stand-in does over the pipe, and hands back what the
// stand-in needs to keep its own bookkeeping (counts, the new selection).
//
// One service, "org.quillmar.InOffice", a com.sun.star.task.XJob: execute() takes the action and
// its arguments as named values.

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/text/TableColumnSeparator.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XReplaceDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include "MainThreadRun.h"
#include "Pristine.h"
#include "QuietEdits.h"
#include "RowFill.h"
#include "SheetRows.h"
#include "StoryReplace.h"

#include <cppuhelper/exc_hlp.hxx>
#include <rtl/ref.hxx>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/implementationentry.hxx>
#include <cppuhelper/supportsservice.hxx>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

using namespace ::com::sun::star;
using rtl::OUString;
using uno::Any;
using uno::Reference;
using uno::Sequence;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace {

const char* const kName = "org.quillmar.InOffice";

[[noreturn]] void refuse(const char* what) { throw lang::IllegalArgumentException(OUString::createFromAscii(what), {}, 0); }

OUString colName(int col)
{
    if (col < 26)
        return OUString(sal_Unicode('A' + col));
    if (col < 52)
        return OUString(sal_Unicode('a' + col - 26));
    return colName(col / 52 - 1) + colName(col % 52);
}

// One text document, with the stand-in's helpers of the same names.
struct Doc {
    Reference<text::XTextDocument> doc;
    Reference<text::XText> body;
    Reference<frame::XController> ctrl;
    std::map<OUString, bool> cellInBody;

    explicit Doc(const Reference<uno::XInterface>& model) : doc(model, UNO_QUERY_THROW)
    {
        body = doc->getText();
        ctrl = Reference<frame::XModel>(doc, UNO_QUERY_THROW)->getCurrentController();
    }

    // Tables(index + 1).
    Reference<text::XTextTable> tableAt(sal_Int32 index)
    {
        Reference<container::XIndexAccess> tables(Reference<text::XTextTablesSupplier>(doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW);
        if (index < 0 || index >= tables->getCount())
            refuse("The requested member of the collection does not exist.");
        return Reference<text::XTextTable>(tables->getByIndex(index), UNO_QUERY_THROW);
    }

    int rowCellCount(const Reference<text::XTextTable>& t, int row)
    {
        Reference<container::XIndexAccess> rows(t->getRows(), UNO_QUERY_THROW);
        if (row < 0 || row >= rows->getCount())
            refuse("The requested member of the collection does not exist.");
        Sequence<text::TableColumnSeparator> seps;
        Reference<beans::XPropertySet>(rows->getByIndex(row), UNO_QUERY_THROW)->getPropertyValue("TableColumnSeparators") >>= seps;
        return seps.getLength() + 1;
    }

    Reference<table::XCell> cellAt(const Reference<text::XTextTable>& t, int row, int col)
    {
        Reference<table::XCell> c = t->getCellByName(colName(col) + OUString::number(row + 1));
        if (!c.is())
            refuse("The requested member of the collection does not exist.");
        return c;
    }

    OUString tableOf(const Reference<text::XTextRange>& r)
    {
        Reference<text::XTextTable> t;
        Reference<beans::XPropertySet>(r, UNO_QUERY_THROW)->getPropertyValue("TextTable") >>= t;
        return t.is() ? Reference<container::XNamed>(t, UNO_QUERY_THROW)->getName() : OUString();
    }

    long offsetOf(const Reference<text::XTextRange>& pos, bool atEnd)
    {
        Reference<text::XTextRange> p = atEnd ? pos->getEnd() : pos->getStart();
        try {
            Reference<text::XTextCursor> c = body->createTextCursor();
            c->gotoStart(false);
            c->gotoRange(p, true);
            return c->getString().getLength();
        } catch (const uno::Exception&) {
        }
        const OUString name = tableOf(p);
        if (name.isEmpty())
            return 0;
        long n = 0;
        Reference<container::XEnumeration> en = Reference<container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
        while (en->hasMoreElements()) {
            Reference<uno::XInterface> el(en->nextElement(), UNO_QUERY);
            Reference<text::XTextTable> t(el, UNO_QUERY);
            if (t.is()) {
                if (Reference<container::XNamed>(t, UNO_QUERY_THROW)->getName() == name)
                    return n;
                for (const auto& cn : t->getCellNames())
                    n += Reference<text::XText>(t->getCellByName(cn), UNO_QUERY_THROW)->getString().getLength() + 1;
            } else {
                Reference<text::XTextRange> para(el, UNO_QUERY);
                n += (para.is() ? para->getString().getLength() : 0) + 1;
            }
        }
        return n;
    }

    Reference<text::XTextRange> positionAt(long offset)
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
        return Reference<text::XTextRange>(c.get());
    }

    // The model cursor the selection becomes; the view shows the range.
    Reference<text::XTextCursor> selectRange(const Reference<text::XTextRange>& r)
    {
        Reference<text::XTextCursor> cc = cursorFor(r);
        Reference<view::XSelectionSupplier>(ctrl, UNO_QUERY_THROW)->select(Any(r));
        return cc;
    }

    // The model cursor a selection of r would be, without showing it: a selection that a later
    // step replaces need not cost the view its work.
    Reference<text::XTextCursor> cursorFor(const Reference<text::XTextRange>& r)
    {
        Reference<text::XText> t = r->getText();
        try {
            Reference<text::XTextRangeCompare>(body, UNO_QUERY_THROW)->compareRegionStarts(body->getStart(), r);
            t = body;
        } catch (const uno::Exception&) {
        }
        Reference<text::XTextCursor> cc;
        try {
            cc = t->createTextCursorByRange(r);
        } catch (const uno::Exception&) {
            cc.set(r, UNO_QUERY);
            if (!cc.is())
                throw;
        }
        return cc;
    }

    // Selects whole cells (rows r1..r2) as the stand-in's cell selection does.
    void selectCells(const Reference<text::XTextTable>& t, int r1, int r2)
    {
        const int n = rowCellCount(t, r2);
        Reference<view::XSelectionSupplier> ss(ctrl, UNO_QUERY_THROW);
        if (r1 == r2 && n == 1)
            ss->select(Any(cellAt(t, r1, 0)));
        else
            ss->select(Any(Reference<table::XCellRange>(t, UNO_QUERY_THROW)
                               ->getCellRangeByName("A" + OUString::number(r1 + 1) + ":" + colName(n - 1) + OUString::number(r2 + 1))));
    }

    Reference<text::XTextViewCursor> viewCursor()
    {
        return Reference<text::XTextViewCursorSupplier>(ctrl, UNO_QUERY_THROW)->getViewCursor();
    }

    bool inStory(const Reference<text::XTextRange>& hit, const Reference<text::XText>& story)
    {
        Reference<text::XTextRangeCompare> cmp(story, UNO_QUERY_THROW);
        try {
            cmp->compareRegionStarts(story->getStart(), hit);
            return true;
        } catch (const uno::Exception&) {
        }
        if (story != body)
            return false;
        Reference<text::XTextTable> t;
        Reference<beans::XPropertySet>(hit, UNO_QUERY_THROW)->getPropertyValue("TextTable") >>= t;
        if (!t.is())
            return false;
        const OUString name = Reference<container::XNamed>(t, UNO_QUERY_THROW)->getName();
        auto it = cellInBody.find(name);
        if (it != cellInBody.end())
            return it->second;
        bool in = false;
        try {
            Reference<text::XTextRange> anchor = Reference<text::XTextContent>(t, UNO_QUERY_THROW)->getAnchor();
            cmp->compareRegionStarts(body->getStart(), anchor);
            in = true;
        } catch (const uno::Exception&) {
        }
        cellInBody.emplace(name, in);
        return in;
    }
};

// The office lays out and updates the view after every edit through its API; the row's
// replacements and the selection after them are laid out once, at the end.
class LayoutOnce {
public:
    explicit LayoutOnce(const Reference<text::XTextDocument>& doc) : model_(doc, UNO_QUERY_THROW) { model_->lockControllers(); }
    ~LayoutOnce()
    {
        try {
            model_->unlockControllers();
        } catch (const uno::Exception&) {
        }
    }
    LayoutOnce(const LayoutOnce&) = delete;
    LayoutOnce& operator=(const LayoutOnce&) = delete;

private:
    Reference<frame::XModel> model_;
};

// Keeps the office from recording undo steps while it lives: for edits whose undo the caller
// clears right after, recording them costs the office a copy of the whole table per row.
class NoUndo {
public:
    NoUndo(const Reference<text::XTextDocument>& doc, bool active)
    {
        if (active) {
            um_ = Reference<document::XUndoManagerSupplier>(doc, UNO_QUERY_THROW)->getUndoManager();
            um_->lock();
        }
    }
    ~NoUndo()
    {
        try {
            if (um_.is())
                um_->unlock();
        } catch (const uno::Exception&) {
        }
    }
    NoUndo(const NoUndo&) = delete;
    NoUndo& operator=(const NoUndo&) = delete;

private:
    Reference<document::XUndoManager> um_;
};

template <class T>
T arg(const Sequence<beans::NamedValue>& args, const char* name)
{
    for (const auto& a : args)
        if (a.Name.equalsAscii(name)) {
            T v{};
            if (a.Value >>= v)
                return v;
            break;
        }
    refuse(name);
}

bool has(const Sequence<beans::NamedValue>& args, const char* name)
{
    for (const auto& a : args)
        if (a.Name.equalsAscii(name))
            return true;
    return false;
}

template <class T>
T arg(const Sequence<beans::NamedValue>& args, const char* name, T otherwise)
{
    return has(args, name) ? arg<T>(args, name) : otherwise;
}

// Search descriptors hold only the expression and its flags; made once, they serve every
// document of the office.
class Descriptors {
public:
    Reference<util::XSearchDescriptor> get(const Reference<text::XTextDocument>& doc, const OUString& search, bool regex, bool caseSensitive)
    {
        const OUString key = OUString::number(int(regex) * 2 + int(caseSensitive)) + search;
        std::lock_guard<std::mutex> lock(m_);
        auto it = made_.find(key);
        if (it != made_.end())
            return it->second;
        Reference<util::XReplaceDescriptor> desc = Reference<util::XReplaceable>(doc, UNO_QUERY_THROW)->createReplaceDescriptor();
        desc->setSearchString(search);
        Reference<beans::XPropertySet> ps(desc, UNO_QUERY_THROW);
        ps->setPropertyValue("SearchRegularExpression", Any(regex));
        ps->setPropertyValue("SearchCaseSensitive", Any(caseSensitive));
        return made_.emplace(key, Reference<util::XSearchDescriptor>(desc.get())).first->second;
    }

private:
    std::mutex m_;
    std::map<OUString, Reference<util::XSearchDescriptor>> made_;
};

// One expression and its plain replacement.
struct RowFind {
    OUString search;
    bool regex = false;
    bool caseSensitive = false;
    OUString replacement;
    OUString core; // the literal every hit is; empty: not known
};

// Where one row replace-all leaves the selection: the row's collapsed start, or where the stand-in
// reads it back after replacements.
struct RowFindResult {
    sal_Int32 count = 0;
    Reference<text::XTextRange> firstStart;
    long keepStart = 0;
};

RowFindResult replaceOnceFromRow(Doc& d, const Reference<text::XTextTable>& t, sal_Int32 row, const RowFind& f, Descriptors& descriptors,
                                qm::inoffice::QuietEdits& quiet)
{
    RowFindResult r;
    // The row's selection is replaced by the collapsed one at its first cell's start, and that by
    // where the replacements leave it: only the last one is shown.
    Reference<text::XText> first(d.cellAt(t, row, 0), UNO_QUERY_THROW);
    r.firstStart.set(first->createTextCursorByRange(first->getStart()).get());
    Reference<text::XTextCursor> cc = d.cursorFor(r.firstStart);

    // The replace-all from the selection, which is collapsed: its start is where its end is.
    Reference<text::XTextRange> ccRange(cc.get());
    const Reference<text::XText> story = d.inStory(ccRange, d.body) ? d.body : cc->getText();
    Reference<text::XTextRange> sel(cc->getText()->createTextCursorByRange(ccRange).get());
    r.keepStart = d.offsetOf(ccRange, false);

    const Reference<util::XSearchDescriptor> desc = descriptors.get(d.doc, f.search, f.regex, f.caseSensitive);
    Reference<util::XSearchable> searchable(d.doc, UNO_QUERY_THROW);
    Reference<text::XTextRange> pos = sel->getStart();
    while (r.count < 100000) {
        Reference<text::XTextRange> hit(searchable->findNext(Reference<uno::XInterface>(pos, UNO_QUERY), desc), UNO_QUERY);
        if (!hit.is() || !d.inStory(hit, story))
            break;
        Reference<text::XTextCursor> c = hit->getText()->createTextCursorByRange(hit);
        c->setString(f.replacement);
        quiet.changed();
        pos = c->getEnd();
        ++r.count;
    }
    return r;
}

Reference<text::XTextCursor> selectAfter(Doc& d, const RowFindResult& r)
{
    return r.count > 0 ? d.selectRange(d.positionAt(r.keepStart)) : d.selectRange(r.firstStart);
}

// The row's replace-alls with one search, where that gives what replaceOnceFromRow one after the
// other gives (RowFill.h): each one's count, and the last one's result for the selection.
struct RowFillResult {
    std::vector<sal_Int32> counts;
    RowFindResult last;
};

std::optional<RowFillResult> replaceTogetherFromRow(Doc& d, const Reference<text::XTextTable>& t, sal_Int32 row,
                                                    const std::vector<RowFind>& finds, Descriptors& descriptors,
                                                    qm::inoffice::QuietEdits& quiet)
{
    std::vector<std::optional<qm::inoffice::Token>> tokens;
    for (const RowFind& f : finds)
        tokens.push_back(qm::inoffice::Token{f.search, f.regex, f.caseSensitive, f.core, f.replacement});
    if (!qm::inoffice::TokenUnion::make(tokens))
        return std::nullopt;
    RowFillResult r;
    // Every one of them starts where the first does: nothing before the row's start changes.
    Reference<text::XText> first(d.cellAt(t, row, 0), UNO_QUERY_THROW);
    r.last.firstStart.set(first->createTextCursorByRange(first->getStart()).get());
    Reference<text::XTextCursor> cc = d.cursorFor(r.last.firstStart);
    Reference<text::XTextRange> ccRange(cc.get());
    const Reference<text::XText> story = d.inStory(ccRange, d.body) ? d.body : cc->getText();
    Reference<text::XTextRange> sel(cc->getText()->createTextCursorByRange(ccRange).get());
    r.last.keepStart = d.offsetOf(ccRange, false);
    std::optional<std::vector<sal_Int32>> counts = qm::inoffice::replaceForwardTogether(
        d.doc, tokens, sel, story,
        [&](const OUString& search, bool regex, bool caseSensitive) { return descriptors.get(d.doc, search, regex, caseSensitive); },
        [&](const Reference<text::XTextRange>& hit, const Reference<text::XText>& s) { return d.inStory(hit, s); }, quiet);
    if (!counts)
        return std::nullopt;
    r.counts = std::move(*counts);
    r.last.count = r.counts.back();
    return r;
}

Reference<text::XTextTable> tableRow(Doc& d, sal_Int32 tableIndex, sal_Int32 row)
{
    Reference<text::XTextTable> t = d.tableAt(tableIndex);
    if (row < 0 || row >= Reference<container::XIndexAccess>(t->getRows(), UNO_QUERY_THROW)->getCount())
        refuse("The requested member of the collection does not exist.");
    return t;
}

// Selects a row of a table, collapses the selection to its start and replaces every hit from
// there to the end of the story with plain text: Rows(n).Select, Selection.End =
// Selection.Start, then a forward replace-all that stops at the end, with one expression.
// Returns {count, the selection's model cursor}.
Any replaceFromRow(const Sequence<beans::NamedValue>& args, Descriptors& descriptors)
{
    Doc d(arg<Reference<uno::XInterface>>(args, "Document"));
    const sal_Int32 row = arg<sal_Int32>(args, "Row");
    const RowFind f{arg<OUString>(args, "Search"), arg<bool>(args, "Regex"), arg<bool>(args, "CaseSensitive"), arg<OUString>(args, "Replace")};
    Reference<text::XTextTable> t = tableRow(d, arg<sal_Int32>(args, "Table"), row);

    LayoutOnce layout(d.doc);
    qm::inoffice::QuietEdits quiet(d.doc);
    const RowFindResult r = replaceOnceFromRow(d, t, row, f, descriptors, quiet);
    Sequence<Any> out(2);
    out.getArray()[0] <<= r.count;
    out.getArray()[1] <<= selectAfter(d, r);
    return Any(out);
}

// Several row replace-alls one after the other, each as replaceFromRow does it; one that the office
// refuses is tried again as its retry, when it has one. `finds` holds for each one its primary and
// its retry as {search, regex, caseSensitive, replacement, core} twice (a retry with an empty
// search: none; core: the literal every hit is, empty when not known). Where one search of the
// union of the tokens is provably the sequence's result (RowFill.h), that is made instead: every
// primary then runs, and no retry is needed.
// Returns {for each one its count and which of the two ran (0, 1; -1 neither), the selection's
// model cursor after the last one that ran, or nothing when none ran}.
Sequence<Any> fillRow(Doc& d, const Reference<text::XTextTable>& t, sal_Int32 row, const Sequence<Sequence<Any>>& finds,
                      Descriptors& descriptors, qm::inoffice::QuietEdits& quiet)
{
    const auto findAt = [](const Sequence<Any>& spec, sal_Int32 at) {
        RowFind f;
        if (spec.getLength() < at + 5 || !(spec[at] >>= f.search) || !(spec[at + 1] >>= f.regex) || !(spec[at + 2] >>= f.caseSensitive) ||
            !(spec[at + 3] >>= f.replacement) || !(spec[at + 4] >>= f.core))
            refuse("Finds");
        return f;
    };
    std::vector<RowFind> primaries, retries;
    for (const auto& spec : finds) {
        primaries.push_back(findAt(spec, 0));
        retries.push_back(findAt(spec, 5));
    }
    Sequence<sal_Int32> ran(2 * finds.getLength());
    if (!primaries.empty()) {
        if (const std::optional<RowFillResult> r = replaceTogetherFromRow(d, t, row, primaries, descriptors, quiet)) {
            for (size_t i = 0; i < primaries.size(); ++i) {
                ran.getArray()[2 * i] = r->counts[i];
                ran.getArray()[2 * i + 1] = 0;
            }
            Sequence<Any> out(2);
            out.getArray()[0] <<= ran;
            out.getArray()[1] <<= selectAfter(d, r->last);
            return out;
        }
    }
    RowFindResult last;
    bool any = false;
    for (size_t i = 0; i < primaries.size(); ++i) {
        ran.getArray()[2 * i] = 0;
        ran.getArray()[2 * i + 1] = -1;
        for (int way = 0; way < 2; ++way) {
            if (way == 1 && retries[i].search.isEmpty())
                break;
            try {
                last = replaceOnceFromRow(d, t, row, way == 0 ? primaries[i] : retries[i], descriptors, quiet);
                any = true;
                ran.getArray()[2 * i] = last.count;
                ran.getArray()[2 * i + 1] = way;
                break;
            } catch (const lang::DisposedException&) {
                throw; // the document is gone: every further step would fail alike
            } catch (const uno::Exception&) {
            }
        }
    }
    Sequence<Any> out(2);
    out.getArray()[0] <<= ran;
    if (any)
        out.getArray()[1] <<= selectAfter(d, last);
    return out;
}

// fillRow of the "Finds" given, without undo steps when "Undo" is false.
Any replaceFromRowEach(const Sequence<beans::NamedValue>& args, Descriptors& descriptors)
{
    Doc d(arg<Reference<uno::XInterface>>(args, "Document"));
    const sal_Int32 row = arg<sal_Int32>(args, "Row");
    const auto finds = arg<Sequence<Sequence<Any>>>(args, "Finds");
    Reference<text::XTextTable> t = tableRow(d, arg<sal_Int32>(args, "Table"), row);
    LayoutOnce layout(d.doc);
    NoUndo noUndo(d.doc, !arg<bool>(args, "Undo", true));
    qm::inoffice::QuietEdits quiet(d.doc);
    return Any(fillRow(d, t, row, finds, descriptors, quiet));
}

// The office's own string of every cell of a table row, in cell order.
Sequence<OUString> cellStrings(Doc& d, const Reference<text::XTextTable>& t, sal_Int32 row)
{
    const int n = d.rowCellCount(t, row);
    Sequence<OUString> out(n);
    for (int c = 0; c < n; ++c)
        out.getArray()[c] = Reference<text::XText>(d.cellAt(t, row, c), UNO_QUERY_THROW)->getString();
    return out;
}

// Tables(n).Rows(r).Range.Find's replace-all with nothing, for a search in pieces (RowFill.h):
// from the row's first cell to the end of the main text. After it, what the caller would ask
// next: "ClearUndo" the undo cleared, "CellsOfRow" (-1: none) that row's cell strings. Before
// it, what the caller put off until then: "Fill" the row's replace-alls (fillRow; undo steps as
// "FillUndo" says), which may fail without failing the deletion.
// Returns {the number deleted, whether the undo was cleared, whether the cells were read, the
// cells}; what comes after the deletion may fail without failing it. With "Fill" also {what
// fillRow answered, or nothing when it failed; the deletion's own failure, or nothing}.
Any deleteFromRow(const Sequence<beans::NamedValue>& args, Descriptors& descriptors)
{
    Doc d(arg<Reference<uno::XInterface>>(args, "Document"));
    const sal_Int32 row = arg<sal_Int32>(args, "Row");
    const auto pieces = arg<Sequence<OUString>>(args, "Pieces");
    const sal_Int32 cellsOfRow = arg<sal_Int32>(args, "CellsOfRow", -1);
    std::optional<Sequence<Sequence<Any>>> fill;
    if (has(args, "Fill"))
        fill = arg<Sequence<Sequence<Any>>>(args, "Fill");
    Reference<text::XTextTable> t = tableRow(d, arg<sal_Int32>(args, "Table"), row);
    Reference<text::XText> first(d.cellAt(t, row, 0), UNO_QUERY_THROW);
    LayoutOnce layout(d.doc);
    qm::inoffice::QuietEdits quiet(d.doc);
    Sequence<Any> out(fill ? 6 : 4);
    if (fill) {
        try {
            NoUndo noUndo(d.doc, !arg<bool>(args, "FillUndo", true));
            out.getArray()[4] <<= fillRow(d, t, row, *fill, descriptors, quiet);
        } catch (const lang::DisposedException&) {
            throw;
        } catch (const uno::Exception&) {
        }
    }
    sal_Int32 n = 0;
    try {
        NoUndo noUndo(d.doc, !arg<bool>(args, "Undo", true));
        n = qm::inoffice::deleteForward(
            d.doc, std::vector<OUString>(pieces.begin(), pieces.end()), first->getStart(), d.body,
            [&](const OUString& search, bool regex, bool caseSensitive) { return descriptors.get(d.doc, search, regex, caseSensitive); },
            [&](const Reference<text::XTextRange>& hit, const Reference<text::XText>& s) { return d.inStory(hit, s); }, quiet);
    } catch (const uno::Exception&) {
        // The caller learns of the fill before the deletion's failure.
        if (!fill)
            throw;
        out.getArray()[5] = cppu::getCaughtException();
        return Any(out);
    }
    out.getArray()[0] <<= n;
    out.getArray()[1] <<= false;
    out.getArray()[2] <<= false;
    out.getArray()[3] <<= Sequence<OUString>();
    if (arg<bool>(args, "ClearUndo", false)) {
        try {
            Reference<document::XUndoManagerSupplier>(d.doc, UNO_QUERY_THROW)->getUndoManager()->clear();
            out.getArray()[1] <<= true;
        } catch (const uno::Exception&) {
        }
    }
    if (cellsOfRow >= 0) {
        try {
            out.getArray()[3] <<= cellStrings(d, d.tableAt(arg<sal_Int32>(args, "Table")), cellsOfRow);
            out.getArray()[2] <<= true;
        } catch (const uno::Exception&) {
        }
    }
    return Any(out);
}

// A document's queued replace-alls over its searched stories (StoryReplace.h), laid out once.
Any replaceInStories(const Sequence<beans::NamedValue>& args, Descriptors& descriptors)
{
    Doc d(arg<Reference<uno::XInterface>>(args, "Document"));
    const auto entries = arg<Sequence<Sequence<Any>>>(args, "Replacements");
    LayoutOnce layout(d.doc);
    return Any(qm::inoffice::replaceInStories(
        d.doc, entries,
        [&](const OUString& search, bool regex, bool caseSensitive) { return descriptors.get(d.doc, search, regex, caseSensitive); },
        [&](const Reference<text::XTextRange>& hit, const Reference<text::XText>& story) { return d.inStory(hit, story); }));
}

// The program's hold on a document's layout: one level of controller lock that outlives the call,
// taken or given back here and released by the program before anything else reads the document.
// A call that fails leaves the hold as it found it.
class LayoutHold {
public:
    LayoutHold(const Reference<text::XTextDocument>& doc, bool held) : model_(doc, UNO_QUERY_THROW), was_(held), now_(held) {}
    void set(bool on)
    {
        if (on == now_)
            return;
        if (on)
            model_->lockControllers();
        else
            model_->unlockControllers();
        now_ = on;
    }
    bool held() const { return now_; }
    void keep() { was_ = now_; }
    ~LayoutHold()
    {
        try {
            set(was_);
        } catch (const uno::Exception&) {
        }
    }
    LayoutHold(const LayoutHold&) = delete;
    LayoutHold& operator=(const LayoutHold&) = delete;

private:
    Reference<frame::XModel> model_;
    bool was_, now_;
};

// Below a table row, the copied rows appended to its table: Rows(n).Select, GoTo the next line
// (below the table), PasteAppendTable (the table above the selection gets the rows, the copy is
// pasted into them, the selection goes back). Returns {stage, cursor, held}: stage 0 the place
// below could not be taken (nothing pasted), 1 no table above it, 2 done, with the selection's
// model cursor; an exception from the paste itself passes. "Undo" false: no undo steps are
// recorded for it. "Hold" true: the layout is held after the call when a paragraph stands right
// below the table ("Held": the program holds it already); held answers whether it is.
Any appendRowsBelow(const Sequence<beans::NamedValue>& args)
{
    Doc d(arg<Reference<uno::XInterface>>(args, "Document"));
    const sal_Int32 row = arg<sal_Int32>(args, "Row");
    const sal_Int32 rows = arg<sal_Int32>(args, "Rows");
    const Reference<datatransfer::XTransferable> copy(arg<Reference<uno::XInterface>>(args, "Copy"), UNO_QUERY_THROW);
    const bool undo = arg<bool>(args, "Undo", true);
    const bool hold = arg<bool>(args, "Hold", false);
    LayoutHold holding(d.doc, arg<bool>(args, "Held", false));
    Sequence<Any> out(3);
    out.getArray()[0] <<= sal_Int32(0);
    out.getArray()[2] <<= holding.held();
    // The walk below the table and the row insert are laid out together; unheld, the new rows'
    // cell selection needs their layout, so the paste is made with the controllers free.
    std::optional<LayoutOnce> layout(std::in_place, d.doc);
    NoUndo noUndo(d.doc, !undo);
    Reference<text::XTextTable> t;
    Reference<text::XTextViewCursor> vc = d.viewCursor();
    Reference<text::XTextCursor> cc; // the model cursor; empty: the view cursor is the selection
    Reference<text::XTextTable> above;
    Reference<text::XTextRange> back; // where the selection goes after the paste
    Reference<text::XTextRange> below; // the paragraph right below the table, when there is one
    try {
        t = d.tableAt(arg<sal_Int32>(args, "Table"));
        if (row < 0 || row >= Reference<container::XIndexAccess>(t->getRows(), UNO_QUERY_THROW)->getCount())
            refuse("The requested member of the collection does not exist.");
        // The row's own selection is replaced by the place below the table before anything reads it.
        const OUString name = Reference<container::XNamed>(t, UNO_QUERY_THROW)->getName();
        Reference<container::XEnumeration> en = Reference<container::XEnumerationAccess>(d.body, UNO_QUERY_THROW)->createEnumeration();
        bool seen = false, placed = false;
        while (en->hasMoreElements()) {
            Reference<uno::XInterface> el(en->nextElement(), UNO_QUERY);
            Reference<text::XTextTable> other(el, UNO_QUERY);
            if (seen) {
                if (!other.is()) {
                    // A paragraph right below the table: its start is the place, and the table
                    // above it is this one. Nothing on the way needs the view.
                    above = t;
                    below.set(el, UNO_QUERY_THROW);
                    back.set(d.body->createTextCursorByRange(below->getStart()), UNO_QUERY_THROW);
                    placed = true;
                    break;
                }
                cc = d.selectRange(Reference<text::XText>(d.cellAt(other, 0, 0), UNO_QUERY_THROW)->getStart());
                try {
                    vc->gotoRange(cc->getStart(), false);
                    vc->gotoRange(cc->getEnd(), true);
                } catch (const uno::Exception&) {
                }
                cc.clear();
                placed = true;
                break;
            }
            seen = other.is() && Reference<container::XNamed>(other, UNO_QUERY_THROW)->getName() == name;
        }
        if (!placed) {
            // The table ends the text: the end of the row's last cell.
            const int n = d.rowCellCount(t, row);
            Reference<text::XText> cell(d.cellAt(t, row, n - 1), UNO_QUERY_THROW);
            cc = d.selectRange(cell->createTextCursorByRange(cell->getEnd()).get());
        }
    } catch (const uno::Exception&) {
        return Any(out);
    }
    out.getArray()[0] <<= sal_Int32(1);

    if (!above.is()) {
        // The walk below needs the view: the rows held so far are laid out first.
        if (holding.held()) {
            holding.set(false);
            layout.reset();
            layout.emplace(d.doc);
        }
        // The table above the selection.
        Reference<text::XTextCursor> cur = cc.is() ? cc : Reference<text::XTextCursor>(vc.get());
        Reference<text::XText> text = cur->getText();
        Reference<text::XTextCursor> para = text->createTextCursorByRange(cur->getStart());
        Reference<text::XParagraphCursor>(para, UNO_QUERY_THROW)->gotoStartOfParagraph(false);
        Reference<text::XTextCursor> keep = text->createTextCursorByRange(cur.get());
        vc->gotoRange(para->getStart(), false);
        if (d.tableOf(Reference<text::XTextRange>(vc.get())).isEmpty() && vc->goLeft(1, false)) {
            const OUString n = d.tableOf(Reference<text::XTextRange>(vc.get()));
            if (!n.isEmpty())
                above.set(Reference<container::XNameAccess>(Reference<text::XTextTablesSupplier>(d.doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW)->getByName(n), UNO_QUERY_THROW);
        }
        cc = d.selectRange(Reference<text::XTextRange>(keep.get()));
        if (!above.is()) {
            out.getArray()[1] <<= cc;
            return Any(out);
        }
        back.set(cc->getText()->createTextCursorByRange(cc->getStart()), UNO_QUERY);
    }

    Reference<table::XTableRows> tr = above->getRows();
    const sal_Int32 at = tr->getCount();
    tr->insertByIndex(at, rows);
    // Held, nothing is laid out until the program reads the document otherwise: the office runs
    // none of its idle work over the whole document between the rows' calls either. The new rows
    // then have no cell selection; the paste from their first cell fills them as one does.
    holding.set(hold && below.is());
    layout.reset();
    if (holding.held())
        vc->gotoRange(Reference<text::XText>(d.cellAt(above, at, 0), UNO_QUERY_THROW)->getStart(), false);
    else
        d.selectCells(above, at, at + rows - 1);
    Reference<datatransfer::XTransferableSupplier>(d.ctrl, UNO_QUERY_THROW)->insertTransferable(copy);
    // That paste takes cursors standing right below the table into it; the paragraph stays.
    if (holding.held())
        back.set(d.body->createTextCursorByRange(below->getStart()), UNO_QUERY_THROW);
    cc = d.selectRange(back);
    holding.keep();
    out.getArray()[0] <<= sal_Int32(2);
    out.getArray()[1] <<= cc;
    out.getArray()[2] <<= holding.held();
    return Any(out);
}

// RowCellStrings: cellStrings of a table row.
Any rowCellStrings(const Sequence<beans::NamedValue>& args)
{
    Doc d(arg<Reference<uno::XInterface>>(args, "Document"));
    const sal_Int32 tableIndex = arg<sal_Int32>(args, "Table");
    const sal_Int32 row = arg<sal_Int32>(args, "Row");
    return Any(cellStrings(d, d.tableAt(tableIndex), row));
}

// Whole rows of a sheet copied into room made for them (SheetRows.h); the copied rows' address
// after the move.
Any insertRowsCopy(const Sequence<beans::NamedValue>& args)
{
    Reference<sheet::XSpreadsheetDocument> doc(arg<Reference<uno::XInterface>>(args, "Document"), UNO_QUERY_THROW);
    const auto from = arg<table::CellRangeAddress>(args, "From");
    const auto room = arg<table::CellRangeAddress>(args, "Room");
    Reference<container::XIndexAccess> sheets(doc->getSheets(), UNO_QUERY_THROW);
    Reference<sheet::XSpreadsheet> s(sheets->getByIndex(room.Sheet), UNO_QUERY_THROW);
    return Any(qm::sheetrows::insertRowsCopy(s, from, room, arg<sal_Int32>(args, "LastColumn")));
}

class InOffice : public cppu::WeakImplHelper2<task::XJob, lang::XServiceInfo> {
public:
    explicit InOffice(const Reference<uno::XComponentContext>& context) : context_(context) {}

    Any SAL_CALL execute(const Sequence<beans::NamedValue>& args) override
    {
        const rtl::Reference<qm::inoffice::MainThreadRun> job(new qm::inoffice::MainThreadRun([&] { return act(args); }));
        const Reference<uno::XComponentContext> context = context_;
        return job->wait([context](const Reference<awt::XCallback>& c) { awt::AsyncCallback::create(context)->addCallback(c, Any()); },
                         std::chrono::seconds(5));
    }

    OUString SAL_CALL getImplementationName() override { return OUString::createFromAscii(kName); }
    sal_Bool SAL_CALL supportsService(const OUString& name) override { return cppu::supportsService(this, name); }
    Sequence<OUString> SAL_CALL getSupportedServiceNames() override
    {
        const OUString n = OUString::createFromAscii(kName);
        return Sequence<OUString>(&n, 1);
    }

private:
    Any act(const Sequence<beans::NamedValue>& args)
    {
        const OUString action = arg<OUString>(args, "Action");
        if (action == "ReplaceFromRow")
            return replaceFromRow(args, descriptors_);
        if (action == "ReplaceFromRowEach")
            return replaceFromRowEach(args, descriptors_);
        if (action == "DeleteFromRow")
            return deleteFromRow(args, descriptors_);
        if (action == "ReplaceInStories")
            return replaceInStories(args, descriptors_);
        if (action == "AppendRowsBelow")
            return appendRowsBelow(args);
        if (action == "RowCellStrings")
            return rowCellStrings(args);
        if (action == "Pristine")
            return qm::inoffice::pristine(arg<Reference<uno::XInterface>>(args, "Document"), arg<bool>(args, "Restore"),
                                          arg<bool>(args, "Unlock"));
        if (action == "HandOut")
            return qm::inoffice::handOut(arg<Reference<uno::XInterface>>(args, "Document"), arg<OUString>(args, "Context"),
                                         arg<bool>(args, "Lock"));
        if (action == "InsertRowsCopy")
            return insertRowsCopy(args);
        refuse("Action");
    }

    Reference<uno::XComponentContext> context_;
    Descriptors descriptors_;
};

Reference<uno::XInterface> SAL_CALL create(const Reference<uno::XComponentContext>& context)
{
    return static_cast<cppu::OWeakObject*>(new InOffice(context));
}
OUString SAL_CALL implementationName() { return OUString::createFromAscii(kName); }
Sequence<OUString> SAL_CALL serviceNames()
{
    const OUString n = OUString::createFromAscii(kName);
    return Sequence<OUString>(&n, 1);
}

const cppu::ImplementationEntry entries[] = {
    {create, implementationName, serviceNames, cppu::createSingleComponentFactory, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0}};

} // namespace

extern "C" SAL_DLLPUBLIC_EXPORT void* component_getFactory(const char* name, void* serviceManager, void* registryKey)
{
    return cppu::component_getFactoryHelper(name, serviceManager, registryKey, entries);
}
