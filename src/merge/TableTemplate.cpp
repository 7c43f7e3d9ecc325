#include "merge/TableTemplate.h"

#include "merge/PrintRunState.h"
#include "merge/TemplateRules.h"
#include "platform/automation/Resume.h"

namespace qm::merge {

using automation::resume;

namespace {

constexpr long sides[4] = {word::wdBorderLeft, word::wdBorderRight, word::wdBorderTop, word::wdBorderBottom};

word::Table currentTable()
{
    return printRun().WordDoc.Tables()(docLayout().TableNo);
}

} // namespace

void SaveTableTemplate(int startRow)
{
    // The first failing call ends the save; the caller carries on.
    resume([&] {
        DocLayout& layout = docLayout();
        word::Table table = currentTable();
        const long cells1 = table.Rows()(1).Cells().Count();
        const long rowCount = table.Rows().Count();

        TableFormat& tf = layout.TableFormat;
        tf.create(int(rowCount), int(cells1) + 10);
        tf.set(0, 0, 0, rowCount - startRow + 1);
        tf.set(0, 0, 1, startRow);
        tf.set(0, 0, 2, rowCount);
        tf.set(0, 1, 0, table.TopPadding());
        tf.set(0, 1, 1, table.BottomPadding());
        tf.set(1, 0, 0, table.LeftPadding());
        tf.set(1, 0, 1, table.RightPadding());

        for (long r = startRow; r <= rowCount; ++r) {
            word::Cells cells = table.Rows()(r).Cells();
            const long n = cells.Count();
            // Cells beyond the store's bound are not kept: they keep what the paste gives them.
            for (long c = 1; c <= n && c <= tf.cellBound(); ++c) {
                word::Cell cell = cells(c);
                tf.set(int(r), int(c), 0, cell.Shading().BackgroundPatternColor());
                for (int s = 0; s < 4; ++s) {
                    word::Border b = cell.Borders(sides[s]);
                    tf.set(int(r), int(c), 1 + 3 * s, b.LineStyle());
                    tf.set(int(r), int(c), 2 + 3 * s, b.LineWidth());
                    tf.set(int(r), int(c), 3 + 3 * s, b.Color());
                }
            }
        }

        // A table without rows below the start row has no template to copy.
        if (rowCount < startRow)
            return;
        word::Selection sel = printRun().WordDoc.Selection();
        table.Rows()(startRow).Select();
        for (long r = startRow + 1; r <= rowCount; ++r)
            sel.MoveDown(word::wdLine, 1, word::wdExtend);
        sel.Copy();
        layout.ItemStart = 1;
    });
}

void AppendTableTemplate(bool forceRestore, bool undoClearedAfter)
{
    DocLayout& layout = docLayout();
    TableFormat& tf = layout.TableFormat;
    const int last = tf.lastRow();
    const int start = tf.startRow();
    const int n = tf.rowsPerItem();
    layout.ItemStart = last + 1;
    if (n < 1)
        return; // nothing was copied by the save

    // Below the last row, then the paste; from the paste on, every failing call is passed over.
    bool placed = false;
    // The row loop's rows are laid out together when the run reads the document again.
    const auto pasted = resume([&] {
        printRun().WordDoc.PasteAppendTableBelowRow(layout.TableNo, last, placed, !undoClearedAfter, undoClearedAfter);
    });
    if (!placed)
        return;
    if (pasted.failed()) {
        WholeTextEdited(); // the paste goes where the selection was left
        resume([&] { printRun().WordDoc.Selection().Paste(); });
    }

    if (forceRestore || n >= 2) {
        for (int i = 1; i <= n; ++i) {
            const int row = last + i;
            const int tplRow = start + i - 1;
            const long count = resume([&] { return currentTable().Rows()(row).Cells().Count(); }).valueOr(0);
            const auto cells = resume([&] { return currentTable().Rows()(row).Cells(); });
            for (long c = 1; cells.ok() && c <= count && c <= tf.cellBound(); ++c) {
                // One look-up per cell: a long run appends many blocks.
                const auto cell = resume([&] { return cells.value()(c); });
                if (cell.failed())
                    continue;
                const long shade = long(tf.at(tplRow, int(c), 0));
                if (shade != word::wdColorAutomatic)
                    resume([&] { cell.value().Shading().setBackgroundPatternColor(shade); });
                for (int s = 0; s < 4; ++s) {
                    const long style = long(tf.at(tplRow, int(c), 1 + 3 * s));
                    const long width = long(tf.at(tplRow, int(c), 2 + 3 * s));
                    const long color = long(tf.at(tplRow, int(c), 3 + 3 * s));
                    resume([&] {
                        word::Border b = cell.value().Borders(sides[s]);
                        if (b.LineStyle() == style)
                            return;
                        b.setLineStyle(style);
                        if (style > 0) {
                            b.setLineWidth(width);
                            b.setColor(color);
                        }
                    });
                }
            }
        }
    }
    tf.setLastRow(last + n);
}

void TrimCellEndings()
{
    resume([&] {
        const int r = docLayout().TableFormat.lastRow();
        // A row whose cells cannot end in a break has nothing to trim: no cell is visited.
        if (!printRun().WordDoc.RowCellsMayEndInBreaks(docLayout().TableNo, r))
            return;
        word::Cells cells = currentTable().Rows()(r).Cells();
        const long n = cells.Count();
        word::Selection sel = printRun().WordDoc.Selection();
        for (long c = 1; c <= n; ++c) {
            currentTable().Rows()(r).Cells()(c).Select();
            const QString text = sel.Text();
            const QString tail = text.right(3);
            const bool emptyParagraph = tail == QStringLiteral("\r\r\x07");
            const bool lineBreak = tail == QStringLiteral("\x0b\r\x07");
            if (!emptyParagraph && !lineBreak)
                continue;
            sel.MoveLeft(word::wdCharacter, 1, word::wdExtend);
            sel.MoveRight(word::wdCharacter, 1);
            sel.MoveLeft(word::wdCharacter, 1, word::wdExtend);
            sel.Delete(word::wdCharacter, 1);
        }
    });
}

void RestoreTablePadding(int tableNo)
{
    resume([&] {
        const TableFormat& tf = docLayout().TableFormat;
        word::Table t = printRun().WordDoc.Tables()(tableNo);
        t.setTopPadding(tf.topPadding());
        t.setBottomPadding(tf.bottomPadding());
        t.setLeftPadding(tf.leftPadding());
        t.setRightPadding(tf.rightPadding());
    });
}

} // namespace qm::merge
