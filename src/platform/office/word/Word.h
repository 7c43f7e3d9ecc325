#pragma once

// Word's object model, as far as the merge code uses it, over the office's UNO API. The classes are
// plain C++ handles named as Word names them and taking Word's constants; every member raises an
// automation error when the office refuses it, so callers can pass over a failing call.

#include "platform/automation/Object.h"
#include "platform/office/Instance.h"
#include "platform/office/word/Constants.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qm::office::word {

namespace detail {
struct AppState;
struct DocState;
struct FindScope;
struct RangeRef;
} // namespace detail

class Application;
class Document;
class Documents;
class Selection;
class Range;
class Find;
class Font;
class Shading;
class ParagraphFormat;
class Paragraphs;
class Border;
class Cell;
class Cells;
class Row;
class Rows;
class Columns;
class Table;
class Tables;
class Bookmark;
class Bookmarks;
class Hyperlinks;
class InlineShape;
class InlineShapes;
class StoryRanges;


struct Replacement {
    QString Text;
    void ClearFormatting() {}
};

// The arguments of Find.Execute; unset ones take the Find object's properties.
struct FindArgs {
    std::optional<QString> FindText = std::nullopt;
    std::optional<bool> MatchCase = std::nullopt;
    std::optional<bool> MatchWholeWord = std::nullopt;
    std::optional<bool> MatchWildcards = std::nullopt;
    std::optional<bool> MatchSoundsLike = std::nullopt;
    std::optional<bool> MatchAllWordForms = std::nullopt;
    std::optional<bool> Forward = std::nullopt;
    std::optional<long> Wrap = std::nullopt;
    std::optional<bool> Format = std::nullopt;
    std::optional<QString> ReplaceWith = std::nullopt;
    long Replace = wdReplaceNone;
};

class Find {
public:
    QString Text;
    word::Replacement Replacement;
    bool Forward = true;
    long Wrap = wdFindStop;
    bool Format = false;
    bool MatchCase = false;
    bool MatchWholeWord = false;
    bool MatchWildcards = false;
    bool MatchSoundsLike = false;
    bool MatchAllWordForms = false;

    void ClearFormatting() {}
    // True when something was found. A locate (no replace) selects the hit when this Find belongs
    // to the selection, or moves its range onto the hit.
    bool Execute(const FindArgs& args = {});

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::FindScope> scope_;
};

class Font {
public:
    QString Name() const;
    void setName(const QString& v);
    double Size() const;
    void setSize(double v);
    bool Bold() const;
    void setBold(bool v);
    bool Italic() const;
    void setItalic(bool v);

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::RangeRef> r_;
};

class Shading {
public:
    long BackgroundPatternColor() const;
    void setBackgroundPatternColor(long bgr);
    long ForegroundPatternColor() const;
    void setForegroundPatternColor(long bgr);
    long Texture() const;
    void setTexture(long v);

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::RangeRef> r_;
};

class ParagraphFormat {
public:
    long Alignment() const;
    void setAlignment(long v);
    double SpaceAfter() const;
    void setSpaceAfter(double pt);
    long LineSpacingRule() const;
    void setLineSpacingRule(long v);
    word::Shading Shading() const;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::RangeRef> r_;
};

class Paragraphs {
public:
    long Count() const;
    // The i-th paragraph (1-based) of a cell, a story or a range of whole paragraphs; its text
    // is set without its paragraph mark (a value ending in CR keeps the mark once).
    word::Range Item(long i) const;
    word::Range operator()(long i) const;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::RangeRef> r_;
};

class Range {
public:
    word::Find& Find();
    QString Text() const;
    void setText(const QString& v);
    long Start() const;
    long End() const;
    long StoryType() const;
    word::Font Font() const;
    word::ParagraphFormat ParagraphFormat() const;
    word::Paragraphs Paragraphs() const;
    void InsertParagraphAfter();
    void Select();

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::RangeRef> r_;
    std::shared_ptr<word::Find> find_;
};

class Border {
public:
    long LineStyle() const;
    void setLineStyle(long v);
    long LineWidth() const;
    void setLineWidth(long v);
    long Color() const;
    void setColor(long bgr);

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::RangeRef> r_;
    long side_ = wdBorderTop;
};

class Cell {
public:
    void Select();
    word::Shading Shading() const;
    word::Border Borders(long side) const;
    double Width() const;
    word::Range Range() const;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::RangeRef> r_;
};

// The cells of one row.
class Cells {
public:
    long Count() const;
    Cell Item(long i) const;
    Cell operator()(long i) const { return Item(i); }
    word::Shading Shading() const;
    word::Border Borders(long side) const;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::RangeRef> r_;
};

class Row {
public:
    void Select();
    void Delete();
    word::Cells Cells() const;
    word::Range Range() const;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::RangeRef> r_;
};

class Rows {
public:
    long Count() const;
    Row Item(long i) const;
    Row operator()(long i) const { return Item(i); }

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::RangeRef> r_;
};

class Columns {
public:
    long Count() const;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::RangeRef> r_;
};

class Table {
public:
    word::Rows Rows() const;
    word::Columns Columns() const;
    word::Cell Cell(long row, long column) const;
    word::Range Range() const;
    double TopPadding() const;
    void setTopPadding(double pt);
    double BottomPadding() const;
    void setBottomPadding(double pt);
    double LeftPadding() const;
    void setLeftPadding(double pt);
    double RightPadding() const;
    void setRightPadding(double pt);

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::RangeRef> r_;
};

class Tables {
public:
    long Count() const;
    Table Item(long i) const;
    Table operator()(long i) const { return Item(i); }

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::DocState> d_;
};

class Bookmark {
public:
    QString Name() const { return name_; }
    word::Range Range() const;
    void Delete();

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::DocState> d_;
    QString name_;
};

class Bookmarks {
public:
    Bookmark Add(const QString& Name, const word::Range& Range);
    Bookmark Item(const QString& name) const;
    Bookmark operator()(const QString& name) const { return Item(name); }
    bool Exists(const QString& name) const;
    long Count() const;
    bool ShowHidden = false;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::DocState> d_;
};

class Hyperlinks {
public:
    // Puts TextToDisplay in place of the anchor's text as a link to Address (a local path, "\" or
    // "/" separated, or a URL); the selection ends up behind the link.
    void Add(const word::Range& Anchor, const QString& Address, const QString& SubAddress = {},
             const QString& ScreenTip = {}, const QString& TextToDisplay = {});
    long Count() const;
    // Address of the i-th link, 1-based, as the office stores it (a URL).
    QString Address(long i) const;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::DocState> d_;
};

class InlineShape {
public:
    double Width() const;
    void setWidth(double pt);
    double Height() const;
    void setHeight(double pt);
    bool LockAspectRatio() const { return lockAspect_; }
    void setLockAspectRatio(bool v) { lockAspect_ = v; }

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::DocState> d_;
    Reference<css::uno::XInterface> shape_;
    bool lockAspect_ = true;
};

class InlineShapes {
public:
    // An embedded picture in place of the selection.
    InlineShape AddPicture(const QString& FileName, bool LinkToFile = false, bool SaveWithDocument = true);
    long Count() const;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::DocState> d_;
};

class StoryRanges {
public:
    // The first range of a story type; raises 5941 when the document has no such story.
    word::Range Item(long storyType) const;
    word::Range operator()(long storyType) const { return Item(storyType); }
    // The first range of each story the document has, in story-type order.
    QList<word::Range> all() const;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::DocState> d_;
};

class Selection {
public:
    word::Find& Find();
    long Start() const;
    void setStart(long v);
    long End() const;
    void setEnd(long v);
    QString Text() const;
    word::Range Range() const;

    // What 3 (line) with Which 1 (absolute) or 2 (next); What -1 (bookmark) with Name.
    void GoTo(long What, long Which = wdGoToAbsolute, long Count = 1, const QString& Name = {});
    long MoveDown(long Unit = wdLine, long Count = 1, long Extend = wdMove);
    long MoveRight(long Unit = wdCharacter, long Count = 1, long Extend = wdMove);
    long MoveLeft(long Unit = wdCharacter, long Count = 1, long Extend = wdMove);
    long Delete(long Unit = wdCharacter, long Count = 1);

    void Copy();
    void Cut();
    void Paste();
    void PasteAndFormat(long Type = wdPasteDefault);
    // The copied table rows as new rows of the table right above the selection.
    void PasteAppendTable();

    void TypeText(const QString& Text);
    void TypeParagraph();
    void TypeBackspace();
    // RTF, HTML (remote references taken out first) or a document or template; a template whose
    // table lands right below a table continues that table.
    void InsertFile(const QString& FileName, const QString& Range = {}, bool ConfirmConversions = false,
                    bool Link = false, bool Attachment = false);
    void WholeStory();

    word::Font Font() const;
    word::ParagraphFormat ParagraphFormat() const;
    word::InlineShapes InlineShapes() const;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Documents;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::DocState> d_;
};

class Document {
public:
    word::Range Content() const;
    word::StoryRanges StoryRanges() const;
    word::Tables Tables() const;
    word::Bookmarks Bookmarks();
    word::Hyperlinks Hyperlinks() const;
    word::Paragraphs Paragraphs() const;
    word::Selection Selection() const;
    void UndoClear();
    // Tables(tableNo).Rows(row).Select, Selection.End = Selection.Start, then the selection's Find
    // executed as a replace-all (as set on it: forward, Wrap stop). One call into the office when
    // the search is one expression and the replacement plain text; otherwise those calls.
    bool ReplaceAllFromRow(long tableNo, long row);
    // Each find in turn set on the selection's Find, then ReplaceAllFromRow; one that fails is set
    // and run once more as its retry, when it has one, and a failing retry is passed over. The
    // selection's Find is left as the last one set. One call into the office for consecutive finds
    // it can do. `undoable` false: the caller clears the undo before anyone reads it, so the office
    // records no undo steps for the edits of that call. `later`: the office call may be put off
    // until the document's next call (the same row's DeleteAllFromRow takes it along); the caller
    // passes over failures, as they are then not raised.
    struct RowFind {
        word::Find find;
        std::optional<word::Find> retry;
    };
    void ReplaceAllFromRowEach(long tableNo, long row, const QList<RowFind>& finds, bool undoable = true, bool later = false);
    // A replace-all of `find` over every story StoryRanges holds, as each story's Find executes
    // it (MatchCase and MatchWholeWord off, Wrap continue): put off, and made with the ones after
    // it in one call into the office before anything else reads or changes the document. When
    // that search fails, `retryFind` (plain text; empty: none) is replaced instead. False when it
    // cannot be put off (no component in the office, or a search or replacement only the
    // stand-in's own steps do); nothing was done then. Raises as Find.Execute does for a pattern
    // it rejects.
    bool ReplaceInStoriesLater(const QString& find, const QString& replacement, bool wildcards,
                               const QString& retryFind = {});
    // False when no cell of the row can end in an empty paragraph or a line break: none of the
    // cells' own strings ends with a line feed. One call into the office when it can.
    bool RowCellsMayEndInBreaks(long tableNo, long row);
    // Tables(tableNo).Rows(row).Range.Find with `find` (wildcards), a replace-all with nothing: from
    // the row's first cell to the end of the main text; the selection stays. One call into the
    // office when it can. True when something was deleted. `undoable` as for ReplaceAllFromRowEach.
    // In the same call, where the office can: `after.undoClear` the undo cleared as UndoClear
    // clears it (which then has nothing left to do until the next edit), and the cells of row
    // `after.cellsRow` (0: none) read for RowCellsMayEndInBreaks until the next edit.
    struct AfterRowDelete {
        bool undoClear;
        long cellsRow;
    };
    bool DeleteAllFromRow(long tableNo, long row, const QString& find, bool undoable = true, AfterRowDelete after = {false, 0});
    // Tables(tableNo).Rows(row).Select and Selection.GoTo(wdGoToLine, wdGoToNext, 1), then
    // Selection.PasteAppendTable: one call into the office when it can. `placed` tells whether the
    // first two succeeded; a failing paste raises as PasteAppendTable does. `undoable` false: the
    // caller clears the undo right after, so the office records no undo steps for it.
    // `holdLayout`: the new rows are not laid out until a call other than these row steps (the
    // row replace-alls and deletions, the cell endings, UndoClear) reads the document.
    void PasteAppendTableBelowRow(long tableNo, long row, bool& placed, bool undoable = true, bool holdLayout = false);
    // Without an extension the file gets ".docx", as Word's default format.
    void SaveAs(const QString& FileName);
    // The whole document to the default printer.
    // Returns the spooler's job id; raises when no job reached the spooler.
    long PrintOut();
    void Close(bool SaveChanges = false);
    void Activate();
    QString FullName() const;
    bool isNothing() const { return !d_; }
    bool operator==(const Document& o) const { return d_ == o.d_; }
    bool operator!=(const Document& o) const { return d_ != o.d_; }
    // Tells this document apart from others without keeping it or its office alive.
    std::weak_ptr<const void> identity() const { return d_; }

    // The office document, for code that needs more than Word offers (export, tests).
    Reference<css::lang::XComponent> component() const;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Documents;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::DocState> d_;
};

class Documents {
public:
    // A new untitled document from a .dot/.dotx (or any document); without a path, a blank one.
    Document Add(const QString& Template = {});
    Document Open(const QString& FileName, bool ConfirmConversions = false, bool ReadOnly = false);
    long Count() const;
    Document Item(long i) const;

private:
    // The handles share their internals with each other and with the implementation only.
    friend class Application;
    friend class Document;
    friend class Selection;
    friend class Range;
    friend class Find;
    friend class Font;
    friend class Shading;
    friend class ParagraphFormat;
    friend class Paragraphs;
    friend class Border;
    friend class Cell;
    friend class Cells;
    friend class Row;
    friend class Rows;
    friend class Columns;
    friend class Table;
    friend class Tables;
    friend class Bookmark;
    friend class Bookmarks;
    friend class Hyperlinks;
    friend class InlineShape;
    friend class InlineShapes;
    friend class StoryRanges;
    friend struct detail::AppState;
    friend struct detail::DocState;
    friend struct detail::FindScope;
    friend struct detail::RangeRef;
    std::shared_ptr<detail::AppState> a_;
};

struct Template {
    bool Saved = true; // there is no normal template to save; kept for the callers
};
struct Options {
    bool PrintBackground = true;
};

class Application : public automation::Object {
public:
    // A new instance: a new office process (raises 429 when none can be started).
    static std::shared_ptr<Application> create(const InstanceOptions& options = {});
    // The typed application behind an object from CreateObject("Word.Application"); raises 13 for
    // any other object.
    static std::shared_ptr<Application> from(const automation::ObjectPtr& o);
    ~Application() override;

    QString typeName() const override { return QStringLiteral("Application"); }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;
    void set(const QString& member, const automation::Variant& value, const automation::Args& args = {}) override;
    automation::Variant call(const QString& member, const automation::Args& args = {}) override;

    bool Visible() const;
    void setVisible(bool v);
    bool ScreenUpdating() const;
    void setScreenUpdating(bool v);
    word::Documents Documents();
    word::Selection Selection();
    word::Document ActiveDocument();
    word::Template& NormalTemplate();
    word::Options& Options();
    // Number of print jobs still being handed to the spooler.
    long BackgroundPrintingStatus() const;
    void Activate() {}
    void Quit();

    InstancePtr instance() const;

private:
    Application() = default;
    std::shared_ptr<detail::AppState> a_;
};





} // namespace qm::office::word
