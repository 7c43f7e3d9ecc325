#pragma once

// Internal state behind the Word handles. Not for callers.

#include "platform/office/word/Wildcards.h"
#include "platform/office/word/Word.h"

#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/util/XReplaceDescriptor.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <functional>

namespace qm::office::word::detail {

using css::text::XText;
using css::text::XTextRange;
using css::text::XTextTable;

// A template document kept loaded after its document was closed: the next document from the same
// file is this one, brought back to how it was loaded (TemplatePool.cpp).
// Beyond this many edits through us an undo costs more than a fresh load; such documents (a whole
// table or report run) also clear their undo stack when asked.
constexpr long kPoolEditLimit = 1000;

// A loaded office document's parts, asked for once.
struct DocParts {
    Reference<css::lang::XComponent> comp;
    Reference<css::text::XTextDocument> doc;
    Reference<css::frame::XModel> model;
    Reference<css::frame::XController> ctrl;
    Reference<css::text::XTextViewCursor> vc;
    Reference<XText> body;
};

// Its parts are as the first document of it found them: they stay the same objects while the
// office document lives, so a hand-out does not ask for them again.
struct PooledTemplate : DocParts {
    QString path; // absolute
    QDateTime modified;
    qint64 size = -1;
    QString pristine; // the office's fingerprint of it as loaded
    bool inUse = false;
    QString printer;  // the office printer its prints were set to; undoing leaves it set
};

struct AppState {
    InstancePtr inst;
    QList<std::shared_ptr<DocState>> docs;
    std::weak_ptr<DocState> active;
    bool visible = false;
    bool screenUpdating = true;
    word::Template normalTemplate;
    word::Options options;
    bool quit = false;
    // Search descriptors hold only what is searched for, not a document: made once per
    // application, they serve every document of a run.
    QHash<QString, Reference<css::util::XReplaceDescriptor>> descriptors;

    QList<std::shared_ptr<PooledTemplate>> pool;
    QSet<QString> unpooled; // templates whose documents could not be brought back

    void check() const;
    std::shared_ptr<DocState> activeDoc();
    std::shared_ptr<DocState> adopt(Reference<css::lang::XComponent> comp, const QString& path);
    // Makes a document with its parts filled in one of the application's, and the active one.
    std::shared_ptr<DocState> track(std::shared_ptr<DocState> d);

    // A document from the pool for `path`, or null (none idle, file changed, pooling off).
    std::shared_ptr<DocState> fromPool(const QString& path);
    // A freshly loaded document of `path` becomes the pool's, when it can be brought back later.
    void enrol(const std::shared_ptr<DocState>& d, const QString& path);
    // At Close without saving: true when the document went back to the pool instead.
    bool giveBack(DocState& d);
    // The document leaves the pool (shown, or too many edits to undo); it closes for real.
    void keepOut(DocState& d);
    // The pooled documents nobody uses are closed; all are forgotten when the office is gone.
    void dropPool();
};

// A place in a document: a text range in one story, or a block of table cells.
struct RangeRef {
    std::shared_ptr<DocState> doc;
    enum Kind { Text, Cells } kind = Text;
    Reference<XTextRange> range; // Text: the range (a whole story is its XText)
    long storyType = wdMainTextStory;
    Reference<XTextTable> table; // Cells
    int r1 = 0, r2 = 0, c1 = 0, c2 = -1; // 0-based, inclusive; c2 -1 = to the row's last cell
    bool paragraphOnly = false;
    bool wholeParagraph = false; // the range is one paragraph without its mark

    // The cells covered, row by row.
    QList<Reference<css::table::XCell>> cells() const;
};

struct SearchSpec {
    QStringList pieces; // one expression, or the pieces of a wildcard pattern
    bool regex = false;
    bool caseSensitive = false;
    bool wildcards = false;
};
SearchSpec makeSpec(const QString& text, bool wildcards, bool matchCase, bool wholeWord);
// The literal every hit of a search is, where that is plain: "#<Name>" with wildcards, a plain
// text without ^ codes; empty otherwise.
QString searchCore(const QString& text, bool wildcards, bool wholeWord);

// A replace-all over every story, waiting for the document's next call (StoryReplace.cpp).
struct StoryReplace {
    SearchSpec spec;
    QString core; // the literal every hit is, when known (case as the spec's)
    QList<ReplacementPart> parts;
    bool retryOnly = false; // runs only when the one before it failed
};

// A table row's replace-alls made in one call into the office, put off until the document's next
// call (Document::ReplaceAllFromRowEach): the clean-up of the same row takes them along.
struct RowFill {
    long tableNo = 0, row = 0;
    bool undo = true; // the office records undo steps for them
    QList<Document::RowFind> finds;
    QList<QString> texts; // what each find and its retry put in
    Sequence<Sequence<Any>> specs;
};

struct DocState : DocParts, std::enable_shared_from_this<DocState> {
    std::weak_ptr<AppState> app;
    InstancePtr inst;
    // The selection as a model cursor: the view cursor does not follow selections inside table
    // cells, so the selection is kept here and the view cursor is moved along where it can be.
    Reference<css::text::XTextCursor> cc;
    Reference<css::text::XTextCursor> cur() const
    {
        return cc.is() ? cc : Reference<css::text::XTextCursor>(vc.get());
    }
    void syncView();
    QString path;
    QString title; // the name its print jobs carry
    QString printer; // the office printer its prints were set to (the pool's, for a pooled one)
    bool closed = false;
    // A pooled template document, handed out inside one undo context; shown or saved ones are
    // never handed out again.
    std::shared_ptr<PooledTemplate> pooled;
    bool shown = false;
    bool saved = false;
    // Pastes and inserted files: the office's undo of them has left documents other than they were
    // and crashed the office, so such a document is closed for real.
    bool undoUnsafe = false;
    // What a row clean-up in the office answered besides (Document::DeleteAllFromRow), valid
    // while `edits` stands where it stood then: the undo it cleared, and whether a cell of that
    // row may end in a break.
    long undoClearedAt = -1;
    struct RowCells {
        long table = 0, row = 0, at = -1;
        bool mayEndInBreaks = true;
    } rowCells;

    word::Find selFind;

    // A selection of whole table cells (a row, several rows, a cell); otherwise the view cursor is
    // the selection.
    bool cellMode = false;
    Reference<XTextTable> selTable;
    int selR1 = 0, selR2 = 0, selC1 = 0, selC2 = -1;

    long edits = 0;       // bumped by every edit through us
    long structure = 0;   // bumped by edits that may add stories (inserted files, pastes)
    long storiesAt = -1;
    QList<QPair<long, Reference<XText>>> storyCache;
    long parCountAt = -1; // paragraph count cache
    long parCount = 0;
    QHash<QString, Reference<css::util::XReplaceDescriptor>> descriptors; // when there is no application
    Reference<css::util::XReplaceable> replaceable;
    QHash<QString, bool> cellInBody; // table name -> the table stands in the main text

    // Raises 91 for a closed document, 462 for a gone office; then lets the layout go and makes
    // the replace-alls put off so far, so that whatever follows sees them.
    void check();
    // check() for a table run's row steps, which read and edit only the model: the layout stays
    // held across them.
    void checkKeepingLayout();
    // A table run's rows are laid out once, when something else reads the document: the office
    // keeps one controller lock for us meanwhile.
    bool layoutHeld = false;
    void releaseLayout();
    void checkOpen() const;
    QList<StoryReplace> pendingReplaces;
    bool flushingReplaces = false;
    // Makes what is put off: the row fill, then the story replace-alls.
    void flushReplaces();
    std::optional<RowFill> pendingRowFill;
    void flushRowFill();
    void touched() { ++edits; }
    // An edit that only put `text` in somewhere: the story copies stay usable as supersets.
    void textAdded(const QString& text)
    {
        const long was = edits++;
        for (auto it = storyTexts.begin(); it != storyTexts.end(); ++it)
            if (it->first == was) {
                it->first = edits;
                it->second += QChar(10) + text;
            }
    }

    // Where a search of a whole story starts: empty for the main text, which the office's own
    // start position may place behind a table that opens the document.
    Reference<XTextRange> storyStart(const Reference<XText>& story) const
    {
        return story.get() == body.get() ? Reference<XTextRange>() : story->getStart();
    }
    // Searching. from: where to start (empty: the beginning of the document) (a range; its end for a forward search). Returns the hit or
    // an empty reference; the hit is limited to story (the main text includes its tables).
    Reference<XTextRange> findFrom(const SearchSpec& spec, const Reference<XTextRange>& from,
                                   const Reference<XText>& story);
    bool inStory(const Reference<XTextRange>& hit, const Reference<XText>& story);
    Reference<css::util::XReplaceDescriptor> descriptor(const QString& expr, bool regex, bool caseSensitive);
    // Replaces every hit from `from` to the story's end; returns the count.
    int replaceAll(const SearchSpec& spec, const QString& replacement, const Reference<XTextRange>& from,
                   const Reference<XText>& story);
    // Puts Word replacement text in place of range; returns the range of what was put there.
    Reference<XTextRange> putReplacement(const Reference<XTextRange>& range, const QString& replacement,
                                         bool wildcards);

    // The text of a story or of table cells in Word's form: CR per paragraph, chr 11 per line
    // break, CR + chr 7 at each cell's end.
    QString wordText(const Reference<XTextRange>& r);
    QString cellText(const Reference<css::table::XCell>& cell);

    // Character offsets in the main text.
    long offsetOf(const Reference<XTextRange>& pos, bool atEnd);
    Reference<XTextRange> positionAt(long offset);

    // Selection helpers.
    void selectRange(const Reference<XTextRange>& r);
    void selectCells(const Reference<XTextTable>& t, int r1, int r2, int c1, int c2);
    void leaveCellMode(bool atEnd);
    void selectText(const Reference<XText>& t, const Reference<XTextRange>& from, const Reference<XTextRange>& to);
    Reference<XText> selectionStory(); // the story the selection stands in (main text for its tables)
    Reference<XTextRange> selectionRange(); // a text range for the selection (first cell in cell mode)
    int rowCellCount(const Reference<XTextTable>& t, int row);
    Reference<css::table::XCell> cellAt(const Reference<XTextTable>& t, int row, int col);
    QString tableOf(const Reference<XTextRange>& r); // table name of a position, "" outside tables
    Reference<XTextTable> tableByName(const QString& name);

    // Stories.
    QList<QPair<long, Reference<XText>>> stories();

    long paragraphCount();

    // Whether the document has tables; only pastes and inserted files add them.
    bool hasTables();
    long tablesAt = -1;
    bool tables = false;

    // True when the document has no text outside the main text (no headers or footers, frames,
    // shapes, notes or comments): a search of the whole document then is a search of the main
    // text, and one office call can replace every hit.
    bool mainTextOnly();

    // A copy of a story's text as of the last edit through us: a token whose letters it does not
    // hold cannot be found, so no search is sent.
    QHash<const void*, QPair<long, QString>> storyTexts;
    bool mayContain(const Reference<XText>& story, const QString& core, bool caseSensitive);
    long mainOnlyAt = -1;
    bool mainOnly = false;
};

struct FindScope {
    std::weak_ptr<DocState> doc;
    std::shared_ptr<RangeRef> range; // null: the selection
    bool execute(word::Find& f, const FindArgs& a);
};

// A handle without a document (or range) raises 91 naming what it stands for.
void needDocument(const std::shared_ptr<DocState>& d);
void needSelection(const std::shared_ptr<DocState>& d);
void needDocumentKeepingLayout(const std::shared_ptr<DocState>& d);
void needRange(const std::shared_ptr<RangeRef>& r);
// Typed text: CR is a paragraph, chr 11 a line break, chr 12 a page break; nothing else is special.
QString literalAsReplacement(const QString& s);

QString colName(int col);
// Deletes a selection that runs from the text into a table without the table (Table.cpp);
// false when the selection does not reach into one.
bool deleteUpToTable(DocState& d);
// 0x00BBGGRR <-> 0x00RRGGBB
inline long bgrFromRgb(sal_Int32 rgb)
{
    if (rgb < 0)
        return wdColorAutomatic;
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
inline sal_Int32 rgbFromBgr(long bgr)
{
    if (bgr == wdColorAutomatic || bgr < 0)
        return -1;
    return static_cast<sal_Int32>(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}
constexpr double kHmmPerPt = 2540.0 / 72.0;

} // namespace qm::office::word::detail
