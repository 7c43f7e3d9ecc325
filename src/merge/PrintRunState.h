#pragma once

// The records of one print run, shared by the run, the layouts, the fillers and the item printers.
// One instance each for the whole process, read and written through mergeState().

#include "platform/automation/Ref.h"
#include "platform/automation/Variant.h"
#include "platform/office/excel/Excel.h"
#include "platform/office/word/Word.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <memory>

namespace qm::merge {

namespace word = office::word;
namespace excel = office::excel;

struct PrintRunState {
    bool IsWord = true;
    // OfficeApp: the run's own new instance; exactly one of the two is set during a run. A call
    // through an empty one raises 91.
    automation::Ref<word::Application> WordApp;
    automation::Ref<excel::Application> ExcelApp;
    // OfficeDoc: the current document (Word run) or workbook (Excel run); empty between documents.
    word::Document WordDoc;
    std::optional<excel::Workbook> ExcelDoc;

    // While an item of the run is filled: the run clears the document's undo after the item, so
    // its edits need no undo steps.
    bool undoClearedAfter = false;

    QString TemplateText;
    QString SelStartText;
    QString SelEndText;
    // Files waiting to be printed; entry 0 exists and is never used, so the queue is empty at size 1.
    QStringList PendingAttachments{QString()};
    // The item printed for list index 0 (a distribution-list member).
    automation::Variant CurrentItem;

    bool hasDocument() const { return IsWord ? !WordDoc.isNothing() : ExcelDoc.has_value(); }
    int pendingCount() const { return int(PendingAttachments.size()) - 1; }
    void clearPending() { PendingAttachments = QStringList{QString()}; }
};

struct GroupState {
    QDateTime LastItemDate;                // 1 January 3000 at the start of a run
    QString GroupValue = QStringLiteral("z#@");
    QString PrevGroupValue;
    bool GroupActive = false;
    int DefaultSortColumn = 0;

    static QDateTime runStartDate() { return QDateTime(QDate(3000, 1, 1), QTime(0, 0)); }
    // Ready for a new run.
    void resetForRun()
    {
        LastItemDate = runStartDate();
        GroupValue = QStringLiteral("z#@");
    }
};

// The formatting store of a table's row template, indexed (row, cell, slot), all from 0. Row 0 and
// cell 0 hold the header entries, since the office counts rows and cells from 1.
class TableFormat {
public:
    static constexpr int Slots = 13;

    // Anew for rows 0..rows and cells 0..cells, everything 0.
    void create(int rows, int cells)
    {
        rows_ = rows + 1;
        cells_ = cells + 1;
        v_ = QVector<double>(rows_ * cells_ * Slots, 0.0);
    }
    bool empty() const { return v_.isEmpty(); }
    int rowBound() const { return rows_ - 1; }
    int cellBound() const { return cells_ - 1; }
    bool contains(int row, int cell, int slot) const
    {
        return row >= 0 && row < rows_ && cell >= 0 && cell < cells_ && slot >= 0 && slot < Slots;
    }
    // 0 outside the bounds.
    double at(int row, int cell, int slot) const
    {
        return contains(row, cell, slot) ? v_[(row * cells_ + cell) * Slots + slot] : 0.0;
    }
    // Ignored outside the bounds.
    void set(int row, int cell, int slot, double value)
    {
        if (contains(row, cell, slot))
            v_[(row * cells_ + cell) * Slots + slot] = value;
    }

    // The header entries.
    int rowsPerItem() const { return int(at(0, 0, 0)); }
    int startRow() const { return int(at(0, 0, 1)); }
    int lastRow() const { return int(at(0, 0, 2)); }
    void setLastRow(int row) { set(0, 0, 2, row); }
    double topPadding() const { return at(0, 1, 0); }
    double bottomPadding() const { return at(0, 1, 1); }
    double leftPadding() const { return at(1, 0, 0); }
    double rightPadding() const { return at(1, 0, 1); }

private:
    int rows_ = 0;
    int cells_ = 0;
    QVector<double> v_;
};

struct DocLayout {
    bool TableMode = false;
    bool ReportMode = false;
    // Table: a row of table TableNo. Report: a character position of the document.
    long ItemStart = 0;
    int TableNo = 1;
    // Outlives a run: only a new save of a row template replaces it.
    merge::TableFormat TableFormat;
};

struct ExcelBlockState {
    long XlBlockFirst = 0;
    long XlBlockLast = 0;
    long XlOutRow = 0;
    long XlUsedRows = 0;
    long XlUsedCols = 0;
    // Index = column number: hidden in the template (index 0 unused).
    QVector<bool> XlHiddenCols;
    // The auxiliary Word instance for bodies in a sheet.
    automation::Ref<word::Application> XlWordApp;
};

struct MergeState {
    PrintRunState run;
    GroupState group;
    DocLayout layout;
    ExcelBlockState excel;
};

// The process-wide instance.
MergeState& mergeState();
inline PrintRunState& printRun() { return mergeState().run; }
inline GroupState& groupState() { return mergeState().group; }
inline DocLayout& docLayout() { return mergeState().layout; }
inline ExcelBlockState& excelBlock() { return mergeState().excel; }
// Back to a fresh state; for tests.
void resetMergeState();

// Whether the run's office process still runs; false without one.
bool OfficeAlive();

} // namespace qm::merge
