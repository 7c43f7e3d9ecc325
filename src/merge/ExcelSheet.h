#pragma once

// The spreadsheet side of a print run: one block of template rows, marked in column A, copied
// once per item below the previous copies and filled there; the template block itself goes at
// the end. The print run reaches it through the spreadsheet slots of the dispatch table.

#include "platform/office/excel/Excel.h"

#include <QString>

namespace qm::merge {

// Finds the block (from the first row whose column A begins with "#" or "^" down to the row
// before the next empty column A), notes its rows and the used columns, writes its text into
// TemplateText and shows its hidden columns while the run fills it.
void ExcelPrepareSheet();
// A copy of the block at XlOutRow.
void ExcelCopyBlock();
// XlOutRow to the row below the current item's copy.
void ExcelNextBlock();
// The run-wide placeholders on the whole sheet, every other one in the current item's copy.
// "<...>" = the whole cell must be the placeholder; without brackets it may be part of a cell.
void ExcelReplaceText(const QString& cAlt, const QString& cNeu, bool bWildcards, bool lTest, bool bRetry);
// A new day or group in a sheet: "#CRLF" in the item's copy becomes an empty row above it, and
// "#PAGEBREAK" a page break above the row that holds it.
void ExcelBreakMarkers();
// Deletes the template block, hides its columns again, cuts unfilled placeholders and removes the
// empty caret rows; stops at the next row when the user stops the run.
void ExcelFinishSheet();

// The active sheet of the run's workbook (raises 91 without one), and the current item's rows as
// their range text ("12:14").
office::excel::Worksheet ExcelActiveSheet();
QString ExcelItemArea();
// The first cell of the current item's rows that holds `what` (the whole cell with LookAt 1, part
// of it with 2); nothing when it is not there or the search fails.
std::optional<office::excel::Range> ExcelFindInItem(const QString& what, long lookAt);

// Fills the spreadsheet slots of the dispatch table.
void RegisterExcelEngine();

} // namespace qm::merge
