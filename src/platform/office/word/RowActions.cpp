// The print run's row steps, done by the program's component inside the office where it is loaded.

#include "platform/office/word/Detail.h"
#include "platform/office/word/Wildcards.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <cppuhelper/exc_hlp.hxx>

#include <vector>


namespace qm::office::word {

using automation::raise;
using namespace detail;
namespace text = css::text;

namespace {
// An action of the program's component on row `row` (from 1) of table `tableNo` (from 1).
Any rowAction(const Reference<css::task::XJob>& job, DocState& d, const char* action, long tableNo, long row,
              const std::vector<css::beans::NamedValue>& more)
{
    // Four arguments are common to the row actions and the caller's own follow them. The answer
    // comes back as a bare Any, so each caller must unpack it and check its shape.
    Sequence<css::beans::NamedValue> args(4 + static_cast<sal_Int32>(more.size()));
    auto* a = args.getArray();
    a[0] = {OU("Action"), Any(OU(action))};
    a[1] = {OU("Document"), Any(Reference<css::uno::XInterface>(d.doc, UNO_QUERY))};
    // Word counts from 1 and the component from 0: table 1, row 3 is sent as 0 and 2.
    a[2] = {OU("Table"), Any(sal_Int32(tableNo - 1))};
    a[3] = {OU("Row"), Any(sal_Int32(row - 1))};
    std::copy(more.begin(), more.end(), a + 4);
    return job->execute(args);
}

// What the program's component needs of a row replace-all it can do: one expression and a plain
// replacement text.
struct OfficeFind {
    // How to search. officeFind lets a spec through only with exactly one piece, so its users may
    // read pieces[0].
    SearchSpec spec;
    // What is put in for each match; it stays empty when the replacement has no parts, and the
    // match is then simply removed.
    QString text;
    QString core;
};

std::optional<OfficeFind> officeFind(const Find& f)
{
    // An empty search text, a search that wraps round and a backward search are left to the
    // ordinary Find, as is whatever else gives nullopt below.
    if (f.Text.isEmpty() || f.Wrap == wdFindContinue || !f.Forward)
        return std::nullopt;
    OfficeFind o{makeSpec(f.Text, f.MatchWildcards, f.MatchCase, f.MatchWholeWord), QString(),
                 searchCore(f.Text, f.MatchWildcards, f.MatchWholeWord)};
    const QList<ReplacementPart> parts = parseReplacement(f.Replacement.Text, f.MatchWildcards, QString());
    // Plain means no part at all or a single text part. With wildcards, a replacement containing
    // ^& is turned down by its raw text, however it was parsed.
    const bool plain = parts.size() <= 1 && (parts.isEmpty() || parts[0].kind == ReplacementPart::Text) &&
                       !(f.MatchWildcards && f.Replacement.Text.contains(QLatin1String("^&")));
    if (o.spec.pieces.size() != 1 || !plain)
        return std::nullopt;
    if (!parts.isEmpty())
        o.text = parts[0].text;
    return o;
}

// A pooled document goes back to the pool by undoing its hand-out, which its UndoClear leaves
// alone: its edits are recorded whatever the caller does with the undo.
bool recordsUndo(const DocState& d, bool undoable)
{
    // A document outside the pool records just what the caller asks for. A pooled one records
    // anyway, until undoUnsafe is set, as PasteAppendTableBelowRow does.
    return undoable || (d.pooled && !d.undoUnsafe);
}

// Paragraph ends and line breaks both read as a line feed in the office's string of a cell; an
// empty last paragraph or a closing line break leaves one at its end.
bool mayEndInBreaks(const Sequence<rtl::OUString>& cells)
{
    // One cell is enough. "a\n" counts and "a\nb" does not, since just the end of the string is
    // looked at.
    for (const auto& c : cells)
        if (c.endsWith(OU("\n")))
            return true;
    return false;
}

void setFind(Find& to, const Find& from)
{
    // The settings are copied one by one so that the target keeps its own scope_, which says where
    // it searches; assigning the whole Find would overwrite that as well.
    to.Text = from.Text;
    to.Replacement = from.Replacement;
    to.Forward = from.Forward;
    to.Wrap = from.Wrap;
    to.Format = from.Format;
    to.MatchCase = from.MatchCase;
    to.MatchWholeWord = from.MatchWholeWord;
    to.MatchWildcards = from.MatchWildcards;
    to.MatchSoundsLike = from.MatchSoundsLike;
    to.MatchAllWordForms = from.MatchAllWordForms;
}

Sequence<Any> findSpec(const std::optional<OfficeFind>& a, const std::optional<OfficeFind>& retry)
{
    // Ten values in a fixed order the component relies on: five for the find, in slots 0 to 4,
    // then the same five for its retry, in slots 5 to 9.
    Sequence<Any> s(10);
    auto* p = s.getArray();
    const OfficeFind none;
    // a must hold a value here, as it is dereferenced unchecked. A missing retry is sent as an
    // empty OfficeFind, so the second five slots are filled all the same.
    const OfficeFind* f[2] = {&*a, retry ? &*retry : &none};
    for (int i = 0; i < 2; ++i) {
        p[5 * i] <<= toOU(f[i]->spec.pieces.isEmpty() ? QString() : f[i]->spec.pieces[0]);
        p[5 * i + 1] <<= f[i]->spec.regex;
        p[5 * i + 2] <<= f[i]->spec.caseSensitive;
        p[5 * i + 3] <<= toOU(f[i]->text);
        p[5 * i + 4] <<= toOU(f[i]->core);
    }
    return s;
}

// The office's answer to a row fill, {each find's count and the way it ran, the selection}, in
// the document's state as each find leaves it.
void rowFillAnswered(DocState& d, const RowFill& f, const Sequence<Any>& out)
{
    // Two numbers for each find: the count of replacements, then the way it ran, 0 for the find
    // itself, 1 for its retry and negative when neither worked. The shape is checked before the
    // document's state is changed.
    Sequence<sal_Int32> ran;
    if (out.getLength() != 2 || !(out[0] >>= ran) || ran.getLength() != 2 * f.finds.size())
        raise(err::CommandFailed, QStringLiteral("The office's answer is not understood"), QStringLiteral("Find"));
    Find& sf = d.selFind;
    for (int i = 0; i < f.finds.size(); ++i) {
        const int way = ran[2 * i + 1];
        setFind(sf, f.finds[i].find);
        // selFind is left as separate runs would have left it: with the retry's settings when the
        // first try did not work, even if the retry failed too.
        if (way != 0 && f.finds[i].retry)
            setFind(sf, *f.finds[i].retry);
        // Each replacement is noted singly with the text it put in. texts holds a pair per find,
        // so if the second find ran its retry with a count of 3, texts[2 * 1 + 1] is noted three
        // times.
        for (sal_Int32 k = 0; way >= 0 && k < ran[2 * i]; ++k)
            d.textAdded(f.texts[2 * i + way]);
    }
    Reference<text::XTextCursor> cursor;
    // The selection is optional in this answer; without a cursor the document keeps the selection
    // it had.
    if (out[1] >>= cursor) {
        d.cellMode = false;
        d.cc = cursor;
    }
}

// Refused as a whole (no such row): each find and its retry failed alike.
void rowFillFailed(DocState& d, const RowFill& f)
{
    // Each pass overwrites the one before, so the last find's settings remain in selFind, just as
    // after running the finds one by one.
    for (const Document::RowFind& rf : f.finds)
        setFind(d.selFind, rf.retry ? *rf.retry : rf.find);
}

void sendRowFill(DocState& d, const Reference<css::task::XJob>& job, const RowFill& f)
{
    Instance::Watch watch(*d.inst, 60000);
    try {
        guarded(QStringLiteral("Find.Execute"), [&] {
            Sequence<Any> out;
            // If the answer is of another type, out stays empty and rowFillAnswered turns it down
            // by its length.
            rowAction(job, d, "ReplaceFromRowEach", f.tableNo, f.row, {{OU("Finds"), Any(f.specs)}, {OU("Undo"), Any(f.undo)}}) >>= out;
            rowFillAnswered(d, f, out);
        });
    } catch (const automation::AutomationError&) {
        rowFillFailed(d, f);
    }
}

} // namespace

bool Document::ReplaceAllFromRow(long tableNo, long row)
{
    needDocumentKeepingLayout(d_);
    // What to search for is taken from the selection's Find, so the caller must have filled it in
    // before.
    Find& f = d_->selFind;
    const auto stepByStep = [&] {
        Tables()(tableNo).Rows()(row).Select();
        word::Selection sel = Selection();
        // The selection is closed up to the row's start, so that the replacement runs on from
        // there and is not held to the selected row.
        sel.setEnd(sel.Start());
        FindArgs a;
        a.Replace = wdReplaceAll;
        return f.Execute(a);
    };
    // The component is used only when it is there and can do this find; otherwise the same work
    // goes through the selection.
    const std::optional<OfficeFind> o = officeFind(f);
    Reference<css::task::XJob> job(d_->inst->inOffice(), UNO_QUERY);
    if (!o || !job.is())
        return stepByStep();
    const SearchSpec& spec = o->spec;
    const QString& text = o->text;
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
        // Here the cursor is required, unlike in a row fill. The check comes before cellMode and
        // cc are set, so a bad answer leaves the selection as it was.
        if (out.getLength() != 2 || !(out[0] >>= n) || !(out[1] >>= cursor) || !cursor.is())
            raise(err::CommandFailed, QStringLiteral("The office's answer is not understood"), QStringLiteral("Find"));
        // The selection is now the text cursor that came back, so the mode for selected cells has
        // to be left along with it.
        d_->cellMode = false;
        d_->cc = cursor;
        for (sal_Int32 i = 0; i < n; ++i)
            d_->textAdded(text);
        return n > 0;
    });
}

void Document::ReplaceAllFromRowEach(long tableNo, long row, const QList<RowFind>& finds, bool undoable, bool later)
{
    needDocumentKeepingLayout(d_);
    Find& sf = d_->selFind;
    // The retry runs when the first find raises, not when it merely finds nothing. An error in the
    // retry is dropped, so the remaining finds still get their turn.
    const auto oneByOne = [&](const RowFind& rf) {
        try {
            setFind(sf, rf.find);
            ReplaceAllFromRow(tableNo, row);
        } catch (const automation::AutomationError&) {
            if (!rf.retry)
                return;
            try {
                setFind(sf, *rf.retry);
                ReplaceAllFromRow(tableNo, row);
            } catch (const automation::AutomationError&) {
            }
        }
    };
    Reference<css::task::XJob> job(d_->inst->inOffice(), UNO_QUERY);
    // The finds the component does together, with what each puts in.
    RowFill batch{tableNo, row, recordsUndo(*d_, undoable), {}, {}, {}};
    const auto send = [&] {
        if (batch.finds.isEmpty())
            return;
        sendRowFill(*d_, job, batch);
        batch.finds.clear();
        batch.texts.clear();
        batch.specs = {};
    };
    for (const RowFind& rf : finds) {
        // The short cut is open to a find only if the component can do its retry as well, since
        // the component decides by itself when to switch over.
        const std::optional<OfficeFind> a = job.is() ? officeFind(rf.find) : std::nullopt;
        const std::optional<OfficeFind> b = a && rf.retry ? officeFind(*rf.retry) : std::nullopt;
        if (!a || (rf.retry && !b)) {
            // What has been gathered goes out first, because later finds may work on text put in
            // by earlier ones. With A, B and D fit for the component and C not, the order is A and
            // B together, C alone, then D.
            send();
            oneByOne(rf);
            continue;
        }
        batch.finds.append(rf);
        // Without a retry an empty string still takes its place, which keeps the pairs that
        // rowFillAnswered finds by 2 * i + way.
        batch.texts << a->text << (b ? b->text : QString());
        batch.specs.realloc(batch.specs.getLength() + 1);
        batch.specs.getArray()[batch.specs.getLength() - 1] = findSpec(a, b);
    }
    // What the user watches is not left waiting for a next call that may never come.
    const std::shared_ptr<AppState> app = d_->app.lock();
    // Putting off applies to the last batch alone; earlier ones are sent by now. DeleteAllFromRow
    // takes it along when it is called for the same table and row, and flushRowFill sends it
    // otherwise.
    if (later && !batch.finds.isEmpty() && !d_->shown && !(app && app->visible)) {
        d_->pendingRowFill = std::move(batch);
        return;
    }
    send();
}

bool Document::RowCellsMayEndInBreaks(long tableNo, long row)
{
    needDocumentKeepingLayout(d_);
    // The answer kept by DeleteAllFromRow holds for that very table and row, and only while the
    // edit number is the same.
    if (d_->rowCells.at == d_->edits && d_->rowCells.table == tableNo && d_->rowCells.row == row)
        return d_->rowCells.mayEndInBreaks;
    Reference<css::task::XJob> job(d_->inst->inOffice(), UNO_QUERY);
    if (!job.is()) {
        // A cell's Word text ends in its own tail, so an ending not in the row's text is in none
        // of its cells.
        const QString text = Tables()(tableNo).Rows()(row).Range().Text();
        // The first pattern is an empty last paragraph before the tail CR BEL, the second a
        // closing line break. An empty cell or the row end mark cannot match the first, as there a
        // BEL stands between the two CRs.
        return text.contains(QStringLiteral("\r\r\x07")) || text.contains(QStringLiteral("\x0b\r\x07"));
    }
    Instance::Watch watch(*d_->inst, 60000);
    return guarded(QStringLiteral("Row"), [&] {
        Sequence<rtl::OUString> cells;
        if (!(rowAction(job, *d_, "RowCellStrings", tableNo, row, {}) >>= cells))
            raise(err::CommandFailed, QStringLiteral("The office's answer is not understood"), QStringLiteral("Row"));
        return mayEndInBreaks(cells);
    });
}

bool Document::DeleteAllFromRow(long tableNo, long row, const QString& find, bool undoable, AfterRowDelete after)
{
    // The same row's fill put off until now goes into the office with it, and is made first.
    std::optional<RowFill> fill;
    // The fill is taken out of the document before anything can raise, so from here on each way
    // out has to send it or mark it as failed.
    if (d_ && d_->pendingRowFill && d_->pendingRowFill->tableNo == tableNo && d_->pendingRowFill->row == row)
        fill.swap(d_->pendingRowFill);
    // job and spec are declared outside the try so that the handler can tell how far the
    // preparation got.
    Reference<css::task::XJob> job;
    SearchSpec spec;
    try {
        needDocumentKeepingLayout(d_);
        job.set(d_->inst->inOffice(), UNO_QUERY);
        // Without the component the pattern is not looked at here; the ordinary Find gets it as
        // text.
        if (job.is())
            spec = makeSpec(find, true, false, false); // raises for a pattern Word rejects
    } catch (const automation::AutomationError&) {
        // The fill belongs to an earlier call, so a bad pattern in this one must not lose it: it
        // is still sent if the office can be reached, and the error goes on to the caller
        // afterwards.
        if (fill && job.is())
            sendRowFill(*d_, job, *fill);
        else if (fill)
            rowFillFailed(*d_, *fill);
        throw;
    }
    if (fill && !job.is()) {
        rowFillFailed(*d_, *fill);
        fill.reset();
    }
    if (!job.is()) {
        word::Range from = Tables()(tableNo).Rows()(row).Range();
        // The Find belongs to this Range, so from has to live until Execute is done.
        Find& f = from.Find();
        f.Text = find;
        f.Replacement.Text = QString();
        f.MatchWildcards = true;
        f.Wrap = wdFindStop;
        FindArgs a;
        a.Replace = wdReplaceAll;
        return f.Execute(a);
    }
    // Unlike a row fill, a deletion may consist of several pieces, and they are sent in their
    // order.
    Sequence<rtl::OUString> pieces(spec.pieces.size());
    for (int i = 0; i < spec.pieces.size(); ++i)
        pieces.getArray()[i] = toOU(spec.pieces[i]);
    Instance::Watch watch(*d_->inst, 60000);
    // A pooled document's UndoClear leaves its hand-out's undo context alone.
    const bool clearUndo = after.undoClear && !d_->pooled;
    // Set once the office has answered for the fill. An error after that concerns the deletion,
    // and the outer handler must not mark the fill as failed over the results already taken in.
    bool fillAnswered = false;
    try {
        return guarded(QStringLiteral("Find.Execute"), [&] {
            std::vector<css::beans::NamedValue> more{{OU("Pieces"), Any(pieces)},
                                                     {OU("Undo"), Any(recordsUndo(*d_, undoable))},
                                                     {OU("ClearUndo"), Any(clearUndo)},
                                                     {OU("CellsOfRow"), Any(sal_Int32(after.cellsRow - 1))}};
            // These two arguments are added only with a fill, and the answer then has six values
            // in place of at least four: slot 4 for the fill and slot 5 for an error of the
            // deletion.
            if (fill) {
                more.push_back({OU("Fill"), Any(fill->specs)});
                more.push_back({OU("FillUndo"), Any(fill->undo)});
            }
            Sequence<Any> out;
            rowAction(job, *d_, "DeleteFromRow", tableNo, row, more) >>= out;
            if (fill) {
                fillAnswered = true;
                Sequence<Any> filled;
                try {
                    if (out.getLength() != 6 || !(out[4] >>= filled))
                        raise(err::CommandFailed, QStringLiteral("The office's row fill failed"), QStringLiteral("Find"));
                    rowFillAnswered(*d_, *fill, filled);
                } catch (const automation::AutomationError&) {
                    rowFillFailed(*d_, *fill);
                }
                // The office hands an error of the deletion back as a value, so that the fill's
                // answer is not lost with it. It is thrown only now, with the fill taken in, and
                // guarded then sees it like an error of the call itself.
                if (out.getLength() == 6 && out[5].hasValue())
                    cppu::throwException(out[5]);
            }
            sal_Int32 n = 0;
            bool cleared = false, read = false;
            Sequence<rtl::OUString> cells;
            if (out.getLength() < 4 || !(out[0] >>= n) || !(out[1] >>= cleared) || !(out[2] >>= read) || !(out[3] >>= cells))
                raise(err::CommandFailed, QStringLiteral("The office's answer is not understood"), QStringLiteral("Find"));
            // A deletion puts nothing in, so each one is noted with an empty text.
            for (sal_Int32 i = 0; i < n; ++i)
                d_->textAdded(QString());
            // This stamp and the one in rowCells are taken after the deletions have been noted, so
            // they carry the edit number the document is left with.
            if (cleared)
                d_->undoClearedAt = d_->edits;
            if (read)
                d_->rowCells = {tableNo, after.cellsRow, d_->edits, mayEndInBreaks(cells)};
            return n > 0;
        });
    } catch (const automation::AutomationError&) {
        // The call failed before an answer to the fill was there, so the fill counts as failed as
        // well.
        if (fill && !fillAnswered)
            rowFillFailed(*d_, *fill);
        throw;
    }
}

void Document::PasteAppendTableBelowRow(long tableNo, long row, bool& placed, bool undoable, bool holdLayout)
{
    needDocumentKeepingLayout(d_);
    // placed tells the caller how far things got when an error is raised: it is true once the
    // place below the row was reached, even if the paste then fails.
    placed = false;
    const ClipContent clip = clipboard();
    Reference<css::task::XJob> job(d_->inst->inOffice(), UNO_QUERY);
    // A copy from another office would be read over the pipe, and one without rows is refused
    // by the paste.
    if (!job.is() || !clip.transferable.is() || clip.tableRows <= 0 || clip.source.lock() != d_->inst) {
        Tables()(tableNo).Rows()(row).Select();
        word::Selection sel = Selection();
        sel.GoTo(wdGoToLine, wdGoToNext, 1);
        // Set before the paste and not after it, so that it stays true when PasteAppendTable
        // raises.
        placed = true;
        sel.PasteAppendTable();
        return;
    }
    Instance::Watch watch(*d_->inst, 60000);
    guarded(QStringLiteral("Selection.PasteAppendTable"), [&] {
        // The old selection is dropped before the call, so after an error there is no selection
        // left from before the rows were touched.
        d_->cellMode = false;
        d_->cc.clear();
        Sequence<Any> out;
        rowAction(job, *d_, "AppendRowsBelow", tableNo, row,
                  {{OU("Rows"), Any(sal_Int32(clip.tableRows))},
                   {OU("Copy"), Any(clip.transferable)},
                   {OU("Undo"), Any(undoable)},
                   {OU("Hold"), Any(holdLayout)},
                   {OU("Held"), Any(d_->layoutHeld)}}) >>= out;
        sal_Int32 stage = 0;
        Reference<text::XTextCursor> cursor;
        bool held = d_->layoutHeld;
        // The cursor in slot 1 is not checked, as an early stage may have none to give.
        if (out.getLength() != 3 || !(out[0] >>= stage) || !(out[2] >>= held))
            raise(err::CommandFailed, QStringLiteral("The office's answer is not understood"), QStringLiteral("PasteAppendTable"));
        // The hold on the layout is recorded before the stage is judged, because it may have
        // changed even though no rows were added.
        d_->layoutHeld = held;
        out[1] >>= cursor;
        // Stage 0 means the row was not found, and placed stays false. Stage 1 means the place was
        // reached but no table lies above it. Other stages count as done.
        if (stage == 0)
            raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Rows"));
        placed = true;
        d_->cc = cursor;
        if (stage == 1)
            raise(err::CommandFailed, QStringLiteral("There is no table above the selection"), QStringLiteral("PasteAppendTable"));
        d_->touched();
        // From here recordsUndo no longer insists on recording for a pooled document and follows
        // the caller's wish.
        d_->undoUnsafe = true;
    });
}

namespace detail {

void DocState::flushRowFill()
{
    if (!pendingRowFill)
        return;
    RowFill f = std::move(*pendingRowFill);
    // Moving from the optional leaves it holding an emptied fill, so it is reset. This comes
    // before sending, so a call back into this method meanwhile finds nothing to send again.
    pendingRowFill.reset();
    Reference<css::task::XJob> job(inst->inOffice(), UNO_QUERY);
    // With the document closed or the component gone nothing is replaced, but selFind still gets
    // the settings the finds would have left.
    if (closed || !job.is())
        rowFillFailed(*this, f);
    else
        sendRowFill(*this, job, f);
}

} // namespace detail

} // namespace qm::office::word
