// What the print run reads from the main window and sets on it.

#include "app/Form1.h"

namespace qm::app {

int Form1::rowCount() const { return List1->rowCount(); }

// Callers count rows from 1 and List1 counts from 0, so row 1 reads List1->row(0). The other row
// methods here shift the same way. A row without an entry counts as unselected.
bool Form1::rowSelected(int row) const
{
    const ListRow* r = List1->row(row - 1);
    return r && r->isSelected();
}

void Form1::setRowSelected(int row, bool selected)
{
    if (ListRow* r = List1->row(row - 1))
        r->setSelected(selected);
}

QString Form1::rowKey(int row) const
{
    // A missing row gives an empty key, so a caller has to read an empty result as "no such row"
    // too.
    const ListRow* r = List1->row(row - 1);
    return r ? r->key() : QString();
}

QString Form1::rowText(int row, int column) const
{
    const ListRow* r = List1->row(row - 1);
    return r ? r->text(column) : QString();
}

void Form1::ensureRowVisible(int row)
{
    if (ListRow* r = List1->row(row - 1))
        List1->scrollToItem(r);
}

void Form1::focusList() { List1->setFocus(); }

int Form1::sortColumn() const { return List1->SortKey; }

// Order, key and flag are set before applySort() so that the sort works with the new values;
// sortColumn() reads the same SortKey back.
void Form1::sortRowsAscending(int column)
{
    List1->SortOrder = 0;
    List1->SortKey = column;
    List1->Sorted = true;
    List1->applySort();
    // The ascending mark on the header that sorts by the column.
    bool marked = false;
    for (int c = 0; c < List1->columnCount(); ++c) {
        // The match goes by the header's tag, not its position, and stops at the first hit.
        // Sorting by 3 with tags "1", "3", "3" sets the images 0, 2, 0, which also clears the mark
        // of an earlier sort.
        const bool here = !marked && List1->columnTag(c) == QString::number(column);
        List1->setHeaderImage(c, here ? 2 : 0);
        marked = marked || here;
    }
}

QString Form1::templateName() const
{
    const auto selected = List2->selectedItems();
    // With no row selected the name is empty; with several, the first in the selection list
    // counts.
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void Form1::saveTemplateChoice() { SaveTemplateChoice(); }

QDate Form1::selStart() const { return MonthView1->SelStart(); }

QDate Form1::selEnd() const { return MonthView1->SelEnd(); }

QString Form1::folderCaption() const { return KALNAME->text(); }

// State 1 alone counts as ticked; another value of the check box reads as false.
bool Form1::saveDocs() const { return checkValue(SaveDocs) == 1; }

bool Form1::separatorPage() const { return checkValue(Separator) == 1; }

QString Form1::labelCopies() const { return QString::number(LKOPIEN->value()); }

QString Form1::labelRow() const { return QString::number(LZEILE->value()); }

QString Form1::pauseMs() const { return MSEC->text(); }

bool Form1::dateFiltered() const { return DateFiltered; }

void Form1::setProgress(int percent) { ProgressBar1->setValue(percent); }

void Form1::setProgressVisible(bool visible) { ProgressBar1->setVisible(visible); }

void Form1::setCaptions(const QString& ok, const QString& show, const QString& exit)
{
    Ok->setText(ok);
    ZEIGE->setText(show);
    EXIT->setText(exit);
}

} // namespace qm::app
