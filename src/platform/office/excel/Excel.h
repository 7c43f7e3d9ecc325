#pragma once

// The spreadsheet application's object model, as far as the merge code uses it, over the office's
// UNO API. Plain C++ handles named as the spreadsheet names them, taking its constants; every
// member raises an automation error when the office refuses it, so callers can pass over a
// failing call. The sheet of a workbook is always its active sheet.

#include "platform/automation/Object.h"
#include "platform/office/Instance.h"
#include "platform/office/excel/Constants.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qm::office::excel {

namespace detail {
struct AppState;
struct BookState;
struct RangeState;
struct Access; // builds the handles below
} // namespace detail

class Application;
class Range;
class Workbook;
class Worksheet;

class Font {
public:
    QString Name() const;
    void setName(const QString& v);
    double Size() const; // points
    void setSize(double v);
    bool Bold() const;
    void setBold(bool v);
    bool Italic() const;
    void setItalic(bool v);

private:
    friend struct detail::Access;
    std::shared_ptr<detail::RangeState> r_;
};

// Find's arguments; what is not given takes Find's defaults (values, part of a cell, by rows,
// case ignored).
struct FindArgs {
    QString What;
    long LookIn = xlValues;
    long LookAt = xlPart;
    long SearchOrder = xlByRows;
    bool MatchCase = false;
};

struct ReplaceArgs {
    QString What;
    QString Replacement;
    long LookAt = xlPart;
    long SearchOrder = xlByRows;
    bool MatchCase = false;
    // Accepted for the callers; cell formats are never searched or replaced.
    std::optional<bool> SearchFormat = std::nullopt;
    std::optional<bool> ReplaceFormat = std::nullopt;
};

// The look of a piece of a cell's text.
struct TextLook {
    QString Name;
    double Size = 0; // points
    bool Bold = false;
    bool Italic = false;
};

// A block of cells, whole rows or whole columns of the active sheet.
class Range {
public:
    long Row() const;    // first row, 1-based
    long Column() const; // first column, 1-based
    // As collections: UsedRange.Rows.Count, Rows(2) of a block, and so on.
    Range Rows() const;
    Range Rows(long index) const;
    Range Columns() const;
    Range Columns(long index) const;
    Range Cells(long row, long column) const; // relative to this range, 1-based
    long Count() const; // rows of Rows(), columns of Columns(), else cells

    // The first cell's value: Empty, a number (Double) or a text.
    automation::Variant Value() const;
    // Sets every cell. A text that reads as a number becomes a number, as typing it would; any
    // other text stays text (a leading "=" never makes a formula).
    void setValue(const automation::Variant& v);
    QString Text() const; // the first cell's shown text

    void Select();
    void Activate();
    // Puts the range in copy mode: the next Insert inserts these cells (until CutCopyMode = false).
    void Copy();
    // Shift xlShiftDown / xlShiftToRight; whole rows and columns always move down or right.
    void Insert(std::optional<long> Shift = std::nullopt);
    void Delete(std::optional<long> Shift = std::nullopt);

    // The first matching cell after the range's first cell (wrapping round to it), as the
    // spreadsheet searches; std::nullopt when nothing matches. Text is matched literally.
    std::optional<Range> Find(const FindArgs& args) const;
    bool Replace(const ReplaceArgs& args);

    excel::Font Font() const;
    long HorizontalAlignment() const;
    void setHorizontalAlignment(long v);
    long VerticalAlignment() const;
    void setVerticalAlignment(long v);
    bool WrapText() const;
    void setWrapText(bool v);
    // Of whole rows or columns: true when every one of them is hidden.
    bool Hidden() const;
    void setHidden(bool v);
    double RowHeight() const; // points, of the first row
    void setRowHeight(double points);
    // Characters(Start, Length).Font: the look of the first cell's text from character Start
    // (1-based), where it may differ from the cell's own Font (a pasted formatted text).
    TextLook CharactersFont(long Start, long Length) const;
    // The merged cells the first cell belongs to; the cell alone when it is not merged.
    Range MergeArea() const;
    // The first cell's distance from the sheet's top and left edge, in points.
    double Top() const;
    double Left() const;
    // "$A$1" style, or "12:14" for whole rows.
    QString Address() const;

    excel::Worksheet Parent() const;

private:
    friend struct detail::Access;
    std::shared_ptr<detail::RangeState> r_;
};

struct Picture {
    double Left = 0, Top = 0, Width = 0, Height = 0; // points
};

class Pictures {
public:
    // At the active cell, in the picture's own size.
    Picture Insert(const QString& Filename);
    long Count() const;
    Picture Item(long index) const; // 1-based

private:
    friend struct detail::Access;
    std::shared_ptr<detail::BookState> b_;
    long sheet_ = 0;
};

struct Hyperlink {
    QString Address;
    QString TextToDisplay;
    long Row = 0, Column = 0;
};

class Hyperlinks {
public:
    // The cell shows TextToDisplay (or Address) and links to Address: a local path becomes a file
    // URL. ScreenTip and SubAddress are accepted and not used.
    Hyperlink Add(const Range& Anchor, const QString& Address, const QString& SubAddress = {},
                  const QString& ScreenTip = {}, const QString& TextToDisplay = {});
    // The links of the used area, by rows.
    long Count() const;
    Hyperlink Item(long index) const;

private:
    friend struct detail::Access;
    std::shared_ptr<detail::BookState> b_;
    long sheet_ = 0;
};

class HPageBreaks {
public:
    // A manual page break above the row of Before.
    void Add(const Range& Before);
    long Count() const;        // manual breaks
    long Item(long index) const; // the row a manual break comes before, 1-based index

private:
    friend struct detail::Access;
    std::shared_ptr<detail::BookState> b_;
    long sheet_ = 0;
};

class Worksheet {
public:
    QString Name() const;
    // True when the sheet is protected. The office's API does not refuse changes to it, as the
    // spreadsheet would: callers ask first.
    bool ProtectContents() const;
    Range Cells() const;
    Range Cells(long row, long column) const;
    Range Rows(long row) const;
    Range Rows(const QString& rows) const; // "a:b" (or "a")
    Range Columns(long column) const;
    Range UsedRange() const;
    excel::Pictures Pictures() const;
    excel::Hyperlinks Hyperlinks() const;
    excel::HPageBreaks HPageBreaks() const;
    // Pastes the last copy (of any instance: a Word body, a sheet's cells) at the selection.
    void Paste();
    // Prints this sheet alone on the default printer; returns the spooler's job id once the job
    // is there, raises when no job reached it.
    long PrintOut();
    void Activate();

private:
    friend struct detail::Access;
    std::shared_ptr<detail::BookState> b_;
    long sheet_ = 0;
};

class Workbook {
public:
    QString Name() const;     // the file name, or the office's title of a new workbook
    QString FullName() const; // the path, or Name for a new workbook
    excel::Worksheet ActiveSheet() const;
    void Activate();
    // Format by extension: .xlsx, .xltx, .xls, .ods, .csv, .pdf.
    void SaveAs(const QString& FileName);
    void Close(bool SaveChanges = false);
    // Every sheet, on the default printer; the spooler's job id.
    long PrintOut();
    bool operator==(const Workbook& o) const { return b_ == o.b_; }
    bool operator!=(const Workbook& o) const { return b_ != o.b_; }

private:
    friend struct detail::Access;
    std::shared_ptr<detail::BookState> b_;
};

class Workbooks {
public:
    // A new workbook from a template (.xltx, .xlt, .xlsx, .xls); without one, an empty workbook.
    Workbook Add(const QString& Template = {});
    // UpdateLinks is accepted: links are never updated. Macros never run.
    Workbook Open(const QString& FileName, std::optional<long> UpdateLinks = std::nullopt,
                  bool ReadOnly = false);
    long Count() const;
    Workbook Item(long index) const; // 1-based

private:
    friend struct detail::Access;
    std::shared_ptr<detail::AppState> a_;
};

class Application : public automation::Object {
public:
    // A new instance: a new office process (raises 429 when none can be started).
    static std::shared_ptr<Application> create();
    // The typed application behind an object from CreateObject("Excel.Application"); raises 13
    // for any other object.
    static std::shared_ptr<Application> from(const automation::ObjectPtr& o);
    ~Application() override;

    QString typeName() const override { return QStringLiteral("Application"); }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;
    void set(const QString& member, const automation::Variant& value,
             const automation::Args& args = {}) override;
    automation::Variant call(const QString& member, const automation::Args& args = {}) override;

    bool Visible() const;
    void setVisible(bool v);
    bool ScreenUpdating() const;
    void setScreenUpdating(bool v);
    excel::Workbooks Workbooks();
    std::optional<Workbook> ActiveWorkbook();
    // Of the active workbook; raise 91 when no workbook is open.
    Worksheet ActiveSheet();
    Range ActiveCell();
    bool CutCopyMode() const;
    void setCutCopyMode(bool v);
    // Closes every workbook without saving and ends the instance.
    void Quit();

    InstancePtr instance() const;

private:
    Application() = default;
    std::shared_ptr<detail::AppState> a_;
};

// Makes CreateObject("Excel.Application") start a new instance.
void RegisterExcelProgId();

} // namespace qm::office::excel
