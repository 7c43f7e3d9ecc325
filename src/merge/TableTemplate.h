#pragma once

// The row template of a Word table: its geometry and cell formatting are kept in TableFormat, the
// rows are on the copy buffer, and every following item appends a copy below the table's last row.
// All four work on table TableNo of the run's document.

namespace qm::merge {

// Rows startRow to the last row become the row template; ItemStart = 1.
void SaveTableTemplate(int startRow);
// One more copy of the row template below the table; ItemStart = its first row. The cell shading
// and borders the paste loses are put back for blocks of two or more rows, or always when
// forceRestore is set. `undoClearedAfter`: the caller clears the document's undo before anyone
// could undo the append, so the office need not record it.
void AppendTableTemplate(bool forceRestore, bool undoClearedAfter = false);
// Deletes a surplus paragraph mark or line break at the end of every cell of the table's last row.
void TrimCellEndings();
// Puts back the cell paddings saved with the row template.
void RestoreTablePadding(int tableNo);

} // namespace qm::merge
