// A template document is handed out again after its last user closed it, once everything done to
// it has been undone. The undo is proven by a fingerprint of what a reader of the document can
// see: every story's text with its paragraph and character look, tables, frames, pictures,
// fields, bookmarks, page setup, headers and footers, and the styles the document holds.

#include "Pristine.h"
#include "QuietEdits.h"

#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XEmbeddedObjectSupplier.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XEndnotesSupplier.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextEmbeddedObjectsSupplier.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>
#include <com/sun/star/text/XTextSectionsSupplier.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <rtl/ustrbuf.hxx>

using namespace ::com::sun::star;
using rtl::OUString;
using rtl::OUStringBuffer;
using uno::Any;
using uno::Reference;
using uno::Sequence;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace qm::inoffice {

namespace {

// Appends one property value as text plus a closing bar. The types are tried in turn because each
// extraction leaves its target alone and answers false when the value's type does not fit, so the
// first match decides the form.
void add(OUStringBuffer& b, const Any& v)
{
    OUString s;
    sal_Int32 i = 0;
    float f = 0;
    double d = 0;
    bool on = false;
    sal_Int16 i16 = 0;
    if (v >>= s)
        b.append(s);
    else if (v >>= on)
        b.appendAscii(on ? "1" : "0");
    else if (v >>= i16)
        b.append(sal_Int32(i16));
    else if (v >>= i)
        b.append(i);
    else if (v >>= f)
        b.append(f);
    else if (v >>= d)
        b.append(d);
    else if (v.getValueTypeClass() == uno::TypeClass_ENUM)
        b.append(*static_cast<const sal_Int32*>(v.getValue()));
    else if (v.hasValue())
        b.append(v.getValueTypeName());
    // Written even for a void value, which keeps the values in place: "1||0|" has an empty second
    // value and cannot be read as "1|0|".
    b.appendAscii("|");
}

// Appends the values of those listed properties the object has, in the order listed. An object
// without a property set, or without property info, adds nothing. A missing property leaves no
// bar, unlike one that is present but void.
void props(OUStringBuffer& b, const Reference<uno::XInterface>& o, std::initializer_list<const char*> names)
{
    Reference<beans::XPropertySet> ps(o, UNO_QUERY);
    if (!ps.is())
        return;
    Reference<beans::XPropertySetInfo> info = ps->getPropertySetInfo();
    Sequence<OUString> present(sal_Int32(names.size()));
    sal_Int32 n = 0;
    for (const char* name : names) {
        const OUString s = OUString::createFromAscii(name);
        if (info.is() && info->hasPropertyByName(s))
            present.getArray()[n++] = s;
    }
    // Cuts the list to the names found, since the unused slots hold empty names that would
    // otherwise be asked for. With eight names listed and six present, n is 6 and the last two
    // slots go.
    present.realloc(n);
    // Text portions and paragraphs read all their values from one attribute set this way, instead
    // of gathering it again for every value.
    Reference<beans::XMultiPropertySet> multi(o, UNO_QUERY);
    if (multi.is()) {
        for (const Any& v : multi->getPropertyValues(present))
            add(b, v);
        return;
    }
    for (const OUString& s : present)
        add(b, ps->getPropertyValue(s));
}

// Prefers the index count and falls back to the number of names. An object offering neither gives
// -1, so it stays distinct from an empty container, which gives 0.
sal_Int32 count(const Reference<uno::XInterface>& o)
{
    Reference<container::XIndexAccess> ia(o, UNO_QUERY);
    if (ia.is())
        return ia->getCount();
    Reference<container::XNameAccess> na(o, UNO_QUERY);
    return na.is() ? na->getElementNames().getLength() : -1;
}

// Writes the names in the order the container gives them, so a changed order changes the print as
// much as a changed name does. An empty container still writes its semicolon; a null one writes
// nothing.
void names(OUStringBuffer& b, const Reference<container::XNameAccess>& na)
{
    if (!na.is())
        return;
    for (const OUString& n : na->getElementNames())
        b.append(n).appendAscii(",");
    b.appendAscii(";");
}

// Declared ahead because the two functions call each other: a story can hold tables, and every
// table cell is a story again.
void text(OUStringBuffer& b, const Reference<text::XText>& t, int depth);

// Name and size come first, then each cell by its name: a table Table1 of three rows and two
// columns starts "<TTable1:3x2:". The cell text goes one level deeper, which is what makes the
// depth limit in text() take effect.
void table(OUStringBuffer& b, const Reference<text::XTextTable>& t, int depth)
{
    b.appendAscii("<T").append(Reference<container::XNamed>(t, UNO_QUERY_THROW)->getName()).appendAscii(":");
    b.append(count(t->getRows())).appendAscii("x").append(count(t->getColumns())).appendAscii(":");
    for (const OUString& name : t->getCellNames()) {
        Reference<uno::XInterface> cell(t->getCellByName(name), UNO_QUERY);
        b.append(name).appendAscii("=");
        props(b, cell, {"BackColor", "VertOrient"});
        text(b, Reference<text::XText>(cell, UNO_QUERY), depth + 1);
    }
    b.appendAscii("T>");
}

void text(OUStringBuffer& b, const Reference<text::XText>& t, int depth)
{
    // Bounds the recursion through nested tables. The body starts at depth 0 and each table adds
    // one, so cells eight tables deep are still read and those at depth 9 add nothing. Frames,
    // headers and footers start at 1 and reach one table less.
    if (!t.is() || depth > 8)
        return;
    Reference<container::XEnumerationAccess> ea(t, UNO_QUERY);
    // A text that cannot be enumerated still counts with its plain string, without paragraph or
    // character look.
    if (!ea.is()) {
        b.append(t->getString());
        return;
    }
    Reference<container::XEnumeration> en = ea->createEnumeration();
    while (en->hasMoreElements()) {
        Reference<uno::XInterface> el(en->nextElement(), UNO_QUERY);
        Reference<text::XTextTable> tt(el, UNO_QUERY);
        // The enumeration yields tables alongside paragraphs, and a table has to be recognised
        // before the paragraph branch writes its marks.
        if (tt.is()) {
            table(b, tt, depth);
            continue;
        }
        b.appendAscii("<P");
        props(b, el, {"ParaStyleName", "ParaAdjust", "ParaBottomMargin", "ParaLineSpacing", "BreakType", "PageDescName",
                      "ParaBackColor", "NumberingStyleName"});
        Reference<container::XEnumerationAccess> portions(el, UNO_QUERY);
        if (portions.is()) {
            Reference<container::XEnumeration> pe = portions->createEnumeration();
            while (pe->hasMoreElements()) {
                Reference<text::XTextRange> p(pe->nextElement(), UNO_QUERY);
                if (!p.is())
                    continue;
                // Each portion gets its own brackets, so where the text is split counts too: "ab"
                // in one portion and "a" followed by "b" in two give different prints. The portion
                // type leads, so a portion with an empty string still shows.
                b.appendAscii("[");
                props(b, p, {"TextPortionType", "HyperLinkURL", "CharStyleName", "CharFontName", "CharHeight", "CharWeight",
                             "CharPosture", "CharUnderline", "CharColor", "CharBackColor"});
                b.append(p->getString()).appendAscii("]");
            }
        }
        b.appendAscii("P>");
    }
}

void pageStyles(OUStringBuffer& b, const Reference<uno::XInterface>& model)
{
    Reference<container::XNameAccess> families =
        Reference<style::XStyleFamiliesSupplier>(model, UNO_QUERY_THROW)->getStyleFamilies();
    // Each family enters as its name and number of styles, which reveals a style added or removed.
    // Only the page styles are then read in detail.
    for (const OUString& family : families->getElementNames()) {
        // The table and cell styles are the office's table formats, filled in on first use.
        if (family == "TableStyles" || family == "CellStyles")
            continue;
        Reference<container::XNameAccess> styles(families->getByName(family), UNO_QUERY);
        b.append(family).appendAscii("#").append(count(styles)).appendAscii(";");
    }
    Reference<container::XNameAccess> pages(families->getByName(OUString("PageStyles")), UNO_QUERY_THROW);
    for (const OUString& name : pages->getElementNames()) {
        Reference<uno::XInterface> ps(pages->getByName(name), UNO_QUERY);
        b.appendAscii("<S").append(name).appendAscii(":");
        props(b, ps, {"Width", "Height", "IsLandscape", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin",
                      "HeaderIsOn", "FooterIsOn", "HeaderIsShared", "FooterIsShared", "FirstIsShared", "BackColor"});
        // The first-page and left-page variants are separate texts, each read under its own
        // property name. A property the style lacks, or one that holds no text, is passed over
        // without a mark.
        for (const char* h : {"HeaderText", "HeaderTextLeft", "HeaderTextFirst", "FooterText", "FooterTextLeft", "FooterTextFirst"}) {
            Reference<beans::XPropertySet> set(ps, UNO_QUERY);
            const OUString n = OUString::createFromAscii(h);
            if (!set->getPropertySetInfo()->hasPropertyByName(n))
                continue;
            Reference<text::XText> t(set->getPropertyValue(n), UNO_QUERY);
            if (t.is()) {
                b.append(n).appendAscii("=");
                text(b, t, 1);
            }
        }
        b.appendAscii("S>");
    }
}

// Builds the whole print as readable text, not a hash, so two prints can be compared to find where
// they part. It only reads the model. The labels and the order of the sections are part of the
// result, so prints are comparable only when made by the same form of this function.
OUString fingerprint(const Reference<uno::XInterface>& model)
{
    OUStringBuffer b(4096);
    Reference<text::XTextDocument> doc(model, UNO_QUERY_THROW);
    text(b, doc->getText(), 0);
    Reference<container::XNameAccess> frames = Reference<text::XTextFramesSupplier>(model, UNO_QUERY_THROW)->getTextFrames();
    for (const OUString& n : frames->getElementNames()) {
        Reference<uno::XInterface> f(frames->getByName(n), UNO_QUERY);
        b.appendAscii("<F").append(n).appendAscii(":");
        props(b, f, {"AnchorType", "HoriOrientPosition", "VertOrientPosition", "Width", "Height"});
        // A frame is a story of its own, so its text is read here under the frame's name, after
        // its anchor, position and size.
        text(b, Reference<text::XText>(f, UNO_QUERY), 1);
        b.appendAscii("F>");
    }
    // Tables enter here by number and the named objects below by name; the tables' contents come
    // from the walks through the stories.
    b.appendAscii("tables#").append(count(Reference<text::XTextTablesSupplier>(model, UNO_QUERY_THROW)->getTextTables()));
    b.appendAscii(";graphics:");
    names(b, Reference<text::XTextGraphicObjectsSupplier>(model, UNO_QUERY_THROW)->getGraphicObjects());
    b.appendAscii("objects:");
    names(b, Reference<text::XTextEmbeddedObjectsSupplier>(model, UNO_QUERY_THROW)->getEmbeddedObjects());
    b.appendAscii("bookmarks:");
    names(b, Reference<text::XBookmarksSupplier>(model, UNO_QUERY_THROW)->getBookmarks());
    b.appendAscii("sections:");
    names(b, Reference<text::XTextSectionsSupplier>(model, UNO_QUERY_THROW)->getTextSections());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // A text document has the one draw page of this (deprecated, still the only) interface.
    b.appendAscii("shapes#").append(count(Reference<drawing::XDrawPageSupplier>(model, UNO_QUERY_THROW)->getDrawPage()));
#pragma GCC diagnostic pop
    b.appendAscii(";footnotes#").append(count(Reference<text::XFootnotesSupplier>(model, UNO_QUERY_THROW)->getFootnotes()));
    b.appendAscii(";endnotes#").append(count(Reference<text::XEndnotesSupplier>(model, UNO_QUERY_THROW)->getEndnotes()));
    b.appendAscii(";fields:");
    Reference<container::XEnumeration> fe =
        Reference<text::XTextFieldsSupplier>(model, UNO_QUERY_THROW)->getTextFields()->createEnumeration();
    while (fe->hasMoreElements()) {
        Reference<text::XTextRange> f(fe->nextElement(), UNO_QUERY);
        // An element that gives no text range still adds its comma, so the number of fields stays
        // visible.
        b.append(f.is() ? f->getString() : OUString()).appendAscii(",");
    }
    b.appendAscii(";");
    pageStyles(b, model);
    return b.makeStringAndClear();
}

// Undoes the one context the document was handed out with; false when anything else is left on
// the stack or the undo refused.
bool undoContext(const Reference<uno::XInterface>& model)
{
    Reference<document::XUndoManager> um =
        Reference<document::XUndoManagerSupplier>(model, UNO_QUERY_THROW)->getUndoManager();
    // A locked undo manager does not record edits, so its stack could not account for everything
    // that was done.
    if (um->isLocked())
        return false;
    // Closes the context handOut() opened, which folds the edits made inside it into a single
    // step. A context with no edits in it leaves no step at all.
    um->leaveUndoContext();
    const sal_Int32 steps = um->getAllUndoActionTitles().getLength();
    // Three edits inside the context count as one step here, so a second step means something was
    // recorded outside it. This relies on the stack being empty when the document was handed out.
    if (steps > 1)
        return false;
    if (steps == 1) {
        QuietEdits quiet(model); // it is set unmodified below
        um->undo();
    }
    if (um->isUndoPossible())
        return false;
    // Drops the redo side as well, so the next user cannot bring the undone edits back, and leaves
    // the empty stack that the step count above needs next time.
    um->clear();
    Reference<util::XModifiable>(model, UNO_QUERY_THROW)->setModified(false);
    return true;
}

} // namespace

// Returns the document's print, or an empty string when the undo failed. The two cannot be
// confused, as a print always contains its section labels. With restore false the undo stack is
// not touched and the document is printed as it stands.
Any pristine(const Reference<uno::XInterface>& model, bool restore, bool unlock)
{
    if (!model.is())
        throw lang::IllegalArgumentException(OUString("Document"), {}, 0);
    // This return comes before the unlocking, so a document whose undo failed keeps its
    // controllers locked.
    if (restore && !undoContext(model))
        return Any(OUString());
    const OUString print = fingerprint(model);
    // A document that does not match is closed by the caller, so unlocking it does no harm.
    if (unlock) {
        Reference<frame::XModel> m(model, UNO_QUERY_THROW);
        // Controller locks are counted, so one unlock may not be enough; the loop runs until none
        // is left, whoever set them.
        while (m->hasControllersLocked())
            m->unlockControllers();
    }
    return Any(print);
}

// Opens the undo context that pristine() with restore later closes and undoes, so each call needs
// its counterpart before the next one. Success is a void answer; failures are raised as
// exceptions.
Any handOut(const Reference<uno::XInterface>& model, const OUString& context, bool lock)
{
    Reference<frame::XModel> m(model, UNO_QUERY);
    if (!m.is())
        throw lang::IllegalArgumentException(OUString("Document"), {}, 0);
    Reference<document::XUndoManagerSupplier>(m, UNO_QUERY_THROW)->getUndoManager()->enterUndoContext(context);
    // The cursor position is not in the fingerprint, so it is reset here for each user. Passing
    // false moves without extending, which also drops a selection left behind. It needs a current
    // controller and raises an exception without one.
    Reference<text::XTextViewCursorSupplier>(m->getCurrentController(), UNO_QUERY_THROW)->getViewCursor()->gotoStart(false);
    // Taken last, once the cursor has moved; pristine() with unlock set releases it.
    if (lock)
        m->lockControllers();
    return {};
}

} // namespace qm::inoffice
