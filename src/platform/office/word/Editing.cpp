// Editing at the selection: the copy buffer, typing, inserted files and pictures.

#include "platform/office/word/Detail.h"
#include "platform/office/HtmlClean.h"

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

namespace qm::office::word {

using automation::raise;
using namespace detail;
namespace text = css::text;

// Collects everything in a local ClipContent and stores it only in the last step, so a copy that
// fails leaves the former clipboard content as it was. Cut relies on this method running to its
// end before it removes anything.
void Selection::Copy()
{
    needSelection(d_);
    guarded(QStringLiteral("Selection.Copy"), [&] {
        Reference<css::datatransfer::XTransferableSupplier> ts(d_->ctrl, UNO_QUERY_THROW);
        // getTransferable takes what the controller has selected, so a text selection held by the
        // model cursor must first be handed to the view. In cell mode this is skipped, as it would
        // replace the cell selection with a text range.
        if (!d_->cellMode && d_->cc.is())
            Reference<css::view::XSelectionSupplier>(d_->ctrl, UNO_QUERY_THROW)->select(Any(Reference<text::XTextRange>(d_->cc.get())));
        ClipContent c;
        c.transferable.set(ts->getTransferable(), UNO_QUERY);
        c.source = d_->inst;
        // A first column of 0 with a negative last column marks whole rows. Rows 2 to 4 then give
        // 4 - 2 + 1 = 3 table rows. PasteAppendTable accepts a copy only when this count is above
        // zero.
        if (d_->cellMode && d_->selC1 == 0 && d_->selC2 < 0) {
            c.tableRows = d_->selR2 - d_->selR1 + 1;
            c.tableColumns = d_->rowCellCount(d_->selTable, d_->selR1);
        }
        c.text = Text();
        // This check comes before the assignment below, so a selection that yields no transferable
        // raises an error and does not overwrite the clipboard with an empty entry.
        if (!c.transferable.is())
            raise(err::CommandFailed, QStringLiteral("Nothing to copy"), QStringLiteral("Copy"));
        clipboard() = c;
    });
}

// Copies first, outside its own guarded block, so an error raised by Copy ends the method with the
// document unchanged. What follows depends on the selection: whole rows are removed from the
// table, other cell selections go through Delete, and text is replaced by an empty string.
void Selection::Cut()
{
    Copy();
    guarded(QStringLiteral("Selection.Cut"), [&] {
        d_->touched();
        if (d_->cellMode && d_->selC1 == 0 && d_->selC2 < 0) {
            Reference<XTextTable> t = d_->selTable;
            // The table, first row and row count are saved before cell mode is left, so the
            // removal below does not depend on the selection fields any more.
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

// Inserts the transferable that Copy stored. An empty clipboard raises an error before the
// document or its state is marked as changed.
void Selection::PasteAndFormat(long Type)
{
    needSelection(d_);
    Reference<css::datatransfer::XTransferable> t(clipboard().transferable, UNO_QUERY);
    if (!t.is())
        raise(err::CommandFailed, QStringLiteral("The clipboard is empty"), QStringLiteral("Paste"));
    guarded(QStringLiteral("Selection.Paste"), [&] {
        d_->touched();
        // insertTransferable works at the view's selection, not at the model cursor, so the view
        // must be brought to the current position first. Without this the content could land where
        // the view last stood.
        d_->syncView();
        ++d_->structure;
        d_->undoUnsafe = true;
        Reference<css::datatransfer::XTransferableSupplier>(d_->ctrl, UNO_QUERY_THROW)->insertTransferable(t);
        d_->cellMode = false;
        d_->cc.clear(); // the paste moved the view's cursor behind the pasted text
    });
}

namespace detail {

// The table that ends right above the selection's paragraph, or none.
Reference<XTextTable> tableAbove(DocState& d)
{
    // Whole cells are selected here, so there is no paragraph to look above. Callers that accept
    // cell mode use the selected table itself.
    if (d.cellMode)
        return {};
    Reference<text::XText> t = d.cur()->getText();
    Reference<text::XTextCursor> para = t->createTextCursorByRange(d.cur()->getStart());
    Reference<text::XParagraphCursor>(para, UNO_QUERY_THROW)->gotoStartOfParagraph(false);
    // The walk below moves the view cursor. This separate cursor remembers the selection, both its
    // ends included, so that it can be put back afterwards.
    Reference<text::XTextCursor> keep = t->createTextCursorByRange(d.cur().get());
    d.vc->gotoRange(para->getStart(), false);
    Reference<XTextTable> found;
    const QString here = d.tableOf(Reference<text::XTextRange>(d.vc.get()));
    // One step left from the start of a paragraph lands in the table if one ends right above, and
    // in the preceding paragraph otherwise, which gives an empty table name. The step fails at the
    // very start of the document. A selection already inside a table is not walked, so the result
    // is none there too.
    if (here.isEmpty() && d.vc->goLeft(1, false)) {
        const QString name = d.tableOf(Reference<text::XTextRange>(d.vc.get()));
        if (!name.isEmpty())
            found = d.tableByName(name);
    }
    // Reached whether or not a table was found, so that looking for one does not move the
    // selection.
    d.selectRange(Reference<text::XTextRange>(keep.get()));
    return found;
}

// Appends rows to a table and pastes a copy of whole rows into them.
void appendRows(DocState& d, const Reference<XTextTable>& table, const Reference<css::datatransfer::XTransferable>& t,
                int rows, int columns)
{
    // The rows are created first and then selected, because the paste fills the view's selection.
    // Both callers choose the final selection themselves, since this helper leaves it at the
    // pasted cells.
    d.undoUnsafe = true;
    Reference<css::table::XTableRows> tr = table->getRows();
    // The old row count is also the zero-based index of the first new row. With 5 rows and 3 to
    // add, rows go in at index 5 and the selection below covers rows 5 to 7.
    const int at = tr->getCount();
    tr->insertByIndex(at, rows);
    d.selectCells(table, at, at + rows - 1, 0, -1);
    Reference<css::datatransfer::XTransferableSupplier>(d.ctrl, UNO_QUERY_THROW)->insertTransferable(t);
    d.cellMode = false;
    d.touched();
}

} // namespace detail

// Adds the copied rows to the end of a table. It needs a copy made from whole rows, so copied text
// or single cells are refused before anything is changed.
void Selection::PasteAppendTable()
{
    needSelection(d_);
    const ClipContent clip = clipboard();
    Reference<css::datatransfer::XTransferable> t(clip.transferable, UNO_QUERY);
    if (!t.is() || clip.tableRows <= 0)
        raise(err::CommandFailed, QStringLiteral("The clipboard holds no table rows"), QStringLiteral("PasteAppendTable"));
    guarded(QStringLiteral("Selection.PasteAppendTable"), [&] {
        // In cell mode the table with the selected cells is extended. Otherwise it must be the
        // table that ends directly above the selection's paragraph.
        Reference<XTextTable> table = d_->cellMode ? d_->selTable : tableAbove(*d_);
        if (!table.is())
            raise(err::CommandFailed, QStringLiteral("There is no table above the selection"), QStringLiteral("PasteAppendTable"));
        // appendRows moves the selection into the new rows, so the place to return to is taken
        // beforehand. It is the start of the selection, so a selected stretch of text ends up as a
        // plain cursor. In cell mode it stays empty and nothing is restored.
        Reference<text::XTextRange> back;
        if (!d_->cellMode)
            back.set(d_->cur()->getText()->createTextCursorByRange(d_->cur()->getStart()), UNO_QUERY);
        appendRows(*d_, table, t, clip.tableRows, clip.tableColumns);
        if (back.is())
            d_->selectRange(back);
    });
}

// Typing uses the same putReplacement as Find. A selected stretch is replaced by the new text, and
// the cursor is then collapsed behind it, so that repeated calls write one after the other.
void Selection::TypeText(const QString& Text)
{
    needSelection(d_);
    guarded(QStringLiteral("Selection.TypeText"), [&] {
        d_->leaveCellMode(false);
        Reference<text::XTextRange> put = d_->putReplacement(Reference<text::XTextRange>(d_->cur().get()), literalAsReplacement(Text), false);
        d_->cur()->gotoRange(put->getEnd(), false);
        d_->syncView();
    });
}

// Works like TypeText with the single character 13 as its content, so a selected stretch is
// replaced here as well.
void Selection::TypeParagraph()
{
    needSelection(d_);
    guarded(QStringLiteral("Selection.TypeParagraph"), [&] {
        d_->leaveCellMode(false);
        Reference<text::XTextRange> put = d_->putReplacement(Reference<text::XTextRange>(d_->cur().get()), QString(QChar(13)), false);
        d_->cur()->gotoRange(put->getEnd(), false);
        d_->syncView();
    });
}

void Selection::TypeBackspace()
{
    needSelection(d_);
    guarded(QStringLiteral("Selection.TypeBackspace"), [&] {
        d_->leaveCellMode(false);
        d_->touched();
        // With text selected, just that text is deleted. A collapsed cursor is first extended over
        // the character to its left; at the start of the text this step fails and there is nothing
        // to delete.
        if (d_->cur()->isCollapsed() && !d_->cur()->goLeft(1, true))
            return;
        d_->cur()->setString(rtl::OUString());
    });
}

// Inserts a file in place of the selection and leaves the cursor behind it. If a table ends right
// above the insertion point and the file brings a table, the new table's rows are moved to the end
// of the old one and the new table is removed.
void Selection::InsertFile(const QString& FileName, const QString& Range, bool ConfirmConversions, bool Link, bool Attachment)
{
    needSelection(d_);
    if (!QFileInfo::exists(FileName))
        raise(err::FileNotFound, QStringLiteral("This file could not be found: %1").arg(FileName), QStringLiteral("InsertFile"));
    QString source = FileName;
    // Declared at method level because QTemporaryFile deletes its file when destroyed. The cleaned
    // copy must still exist when the office loads it further down.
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
        // Closing writes out buffered data, so the office reads the complete copy. The file itself
        // stays until the object is destroyed.
        clean->close();
        source = clean->fileName();
    }
    Instance::Watch watch(*d_->inst, 60000);
    guarded(QStringLiteral("Selection.InsertFile"), [&] {
        d_->leaveCellMode(false);
        d_->touched();
        ++d_->structure;
        d_->undoUnsafe = true;
        // Must be found before the insertion, since afterwards the inserted content stands between
        // the old table and the cursor.
        Reference<XTextTable> above = tableAbove(*d_);
        Reference<css::container::XNameAccess> tables(Reference<text::XTextTablesSupplier>(d_->doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW);
        // The names of the tables already present are noted so that an inserted one can be told
        // apart later. They matter only if there is a table to continue.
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
        // With "ab" before the insertion point and "cdef" behind it, this is 4. After the
        // insertion, 4 steps back from the end of the text lead to the place right behind the new
        // content.
        const sal_Int32 toEnd = probe->getString().getLength();
        Reference<css::document::XDocumentInsertable>(c, UNO_QUERY_THROW)->insertDocumentFromURL(toOU(fileUrl(source)), props({}));
        Reference<text::XTextCursor> end = t->createTextCursor();
        end->gotoEnd(false);
        // goLeft takes a 16-bit count, at most 32767, so long distances are split up: 70000
        // becomes 30000, 30000 and 10000. The loop also ends when the cursor cannot move further.
        for (sal_Int32 left = toEnd; left > 0;) {
            const sal_Int16 step = static_cast<sal_Int16>(std::min<sal_Int32>(left, 30000));
            if (!end->goLeft(step, false))
                break;
            left -= step;
        }
        // Kept beyond this selection, because merging the tables below moves the selection and it
        // must return here at the end.
        Reference<text::XTextRange> afterMark(end.get());
        d_->selectRange(afterMark);

        if (!above.is())
            return;
        // A template whose table lands right below the table continues it.
        QString fresh;
        // Stops at the first name that was not there before, so one inserted table at most is
        // merged. If the file brought none, the insertion is already complete.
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
        // Takes the selected rows straight from the controller and does not go through Copy, so
        // the content of clipboard() survives the insertion.
        Reference<css::datatransfer::XTransferable> tr = Reference<css::datatransfer::XTransferableSupplier>(d_->ctrl, UNO_QUERY_THROW)->getTransferable();
        // Read before appendRows adds to the table. Row r of the new table corresponds to row base
        // + r of the old one: with 4 old rows, new row 0 becomes row 4.
        const int base = Reference<css::container::XIndexAccess>(above->getRows(), UNO_QUERY_THROW)->getCount();
        appendRows(*d_, above, tr, rows, cols);
        // These properties are set directly from the source cells after the paste, so background
        // and borders do not depend on what the paste carried over. The source table must
        // therefore exist until this loop is done.
        static const char* const cellProps[] = {"BackColor", "BackTransparent", "LeftBorder", "RightBorder", "TopBorder", "BottomBorder"};
        for (int r = 0; r < rows; ++r) {
            const int n = d_->rowCellCount(added, r);
            // The two tables may differ in width, even from row to row. If the new row has 5 cells
            // and the old table's row has 3, only columns 0 to 2 are handled.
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

// ---- InlineShapes -----------------------------------------------------------------------------

InlineShape InlineShapes::AddPicture(const QString& FileName, bool LinkToFile, bool SaveWithDocument)
{
    needSelection(d_);
    if (!QFileInfo::exists(FileName))
        raise(err::FileNotFound, QStringLiteral("This file could not be found: %1").arg(FileName), QStringLiteral("AddPicture"));
    InlineShape shape;
    shape.d_ = d_;
    guarded(QStringLiteral("InlineShapes.AddPicture"), [&] {
        auto provider = css::graphic::GraphicProvider::create(d_->inst->context());
        // The graphic is loaded before the document is touched, so an unreadable picture raises an
        // error and leaves text and selection alone.
        Reference<css::graphic::XGraphic> g = provider->queryGraphic(props({prop("URL", Any(toOU(fileUrl(FileName))))}));
        if (!g.is())
            raise(err::CannotOpen, QStringLiteral("The picture cannot be read: %1").arg(FileName), QStringLiteral("AddPicture"));
        Reference<text::XTextContent> obj(Reference<css::lang::XMultiServiceFactory>(d_->doc, UNO_QUERY_THROW)
                                              ->createInstance(OU("com.sun.star.text.TextGraphicObject")), UNO_QUERY_THROW);
        // The object is not part of the text until insertTextContent. Its anchor type is set
        // before that, so it goes in as a character within the line.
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
            // Without a usable physical size, the pixel size is converted at 96 pixels per inch,
            // an inch being 2540 hundredths of a millimetre. 192 pixels become 192 * 2540 / 96 =
            // 5080.
            size.Width = px.Width * 2540 / 96;
            size.Height = px.Height * 2540 / 96;
        }
        // When neither source gives a positive size, no size is set, as zero would otherwise be
        // written to the object.
        if (size.Width > 0 && size.Height > 0) {
            ps->setPropertyValue(OU("Width"), Any(size.Width));
            ps->setPropertyValue(OU("Height"), Any(size.Height));
        }
        d_->leaveCellMode(false);
        Reference<text::XText> t = d_->cur()->getText();
        // The last argument makes the picture replace the selected text. With a collapsed cursor
        // it is simply inserted.
        t->insertTextContent(Reference<text::XTextRange>(d_->cur().get()), obj, !d_->cur()->isCollapsed());
        d_->touched();
        shape.shape_ = obj;
    });
    return shape;
}

long InlineShapes::Count() const
{
    needSelection(d_);
    return guarded(QStringLiteral("InlineShapes.Count"), [&] {
        Reference<css::container::XIndexAccess> all(Reference<css::lang::XMultiServiceFactory>(d_->doc, UNO_QUERY_THROW), UNO_QUERY);
        // The number is worked out anew on each call by walking the paragraphs of the main text
        // and the portions within them.
        Reference<css::container::XEnumeration> pe = Reference<css::container::XEnumerationAccess>(d_->body, UNO_QUERY_THROW)->createEnumeration();
        long n = 0;
        while (pe->hasMoreElements()) {
            // An element that offers no enumeration of portions, such as a table, is passed over,
            // so its content does not add to the count.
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

// The office keeps sizes in hundredths of a millimetre, while callers work in points; 2540 units
// correspond to 72 points.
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
        // Both sides are read before either is written, because the ratio has to come from the old
        // size.
        const sal_Int32 w = getProp<sal_Int32>(shape_, "Width"), h = getProp<sal_Int32>(shape_, "Height");
        const sal_Int32 nw = static_cast<sal_Int32>(pt * kHmmPerPt + 0.5);
        setProp(shape_, "Width", nw);
        // A shape of 4000 by 2000 set to width 3000 gets the height 2000 * 3000 / 4000 = 1500. The
        // width test avoids a division by zero, and calculating in double keeps the product from
        // overflowing 32 bits.
        if (lockAspect_ && w > 0)
            setProp(shape_, "Height", static_cast<sal_Int32>(double(h) * nw / w + 0.5));
    });
}
// The counterpart of setWidth: the height is given and the width follows if the aspect ratio is
// locked. With an old height of zero there is no ratio, so the width stays as it is.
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

} // namespace qm::office::word
