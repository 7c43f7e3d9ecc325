/*
 * Answers the print run's questions about the main window and passes its updates back by reading
 * and setting the widgets at the moment of the call. Nothing is kept between calls, so a change
 * made in the window during a run shows in the next answer. Widget pointers are tested first: a
 * missing widget gives 0, false, an empty text or an invalid date, and turns a setter into a
 * no-op.
 */
#include "merge/Form1RunHost.h"

#include "app/Form1.h"

namespace qm::merge {

int Form1RunHost::rowCount() const { return w_.List1 ? w_.List1->rowCount() : 0; }

bool Form1RunHost::rowSelected(int row) const
{
    // The run counts rows from 1 and the list from 0, so row 1 reads row(0); the other row methods
    // shift the same way. A null row reads as not selected.
    const app::ListRow* r = w_.List1 ? w_.List1->row(row - 1) : nullptr;
    return r && r->isSelected();
}

void Form1RunHost::setRowSelected(int row, bool selected)
{
    if (app::ListRow* r = w_.List1 ? w_.List1->row(row - 1) : nullptr)
        r->setSelected(selected);
}

QString Form1RunHost::rowKey(int row) const
{
    const app::ListRow* r = w_.List1 ? w_.List1->row(row - 1) : nullptr;
    return r ? r->key() : QString();
}

QString Form1RunHost::rowText(int row, int column) const
{
    const app::ListRow* r = w_.List1 ? w_.List1->row(row - 1) : nullptr;
    return r ? r->text(column) : QString();
}

void Form1RunHost::ensureRowVisible(int row)
{
    if (app::ListRow* r = w_.List1 ? w_.List1->row(row - 1) : nullptr)
        w_.List1->scrollToItem(r);
}

void Form1RunHost::focusList()
{
    if (w_.List1)
        w_.List1->setFocus();
}

int Form1RunHost::sortColumn() const { return w_.List1 ? w_.List1->SortKey : 0; }

QString Form1RunHost::templateName() const
{
    const QListWidgetItem* item = w_.List2 ? w_.List2->currentItem() : nullptr;
    // A list can keep a current item after its selection was taken away, so being current is not
    // enough to count as the chosen template.
    return item && item->isSelected() ? item->text() : QString();
}

void Form1RunHost::saveTemplateChoice() { w_.SaveTemplateChoice(); }

QDate Form1RunHost::selStart() const { return w_.MonthView1 ? w_.MonthView1->SelStart() : QDate(); }
QDate Form1RunHost::selEnd() const { return w_.MonthView1 ? w_.MonthView1->SelEnd() : QDate(); }
QString Form1RunHost::folderCaption() const { return w_.KALNAME ? w_.KALNAME->text() : QString(); }
bool Form1RunHost::saveDocs() const { return w_.SaveDocs && app::checkValue(w_.SaveDocs) == 1; }
bool Form1RunHost::separatorPage() const { return w_.Separator && app::checkValue(w_.Separator) == 1; }
QString Form1RunHost::labelCopies() const { return w_.LKOPIEN ? w_.LKOPIEN->cleanText() : QString(); }
// Handed on as typed; labelRowSetting turns it into a number and handles unusable input.
QString Form1RunHost::labelRow() const { return w_.LZEILE ? w_.LZEILE->cleanText() : QString(); }
QString Form1RunHost::pauseMs() const { return w_.MSEC ? w_.MSEC->text() : QString(); }
bool Form1RunHost::dateFiltered() const { return w_.DateFiltered; }

void Form1RunHost::setProgress(int percent)
{
    if (w_.ProgressBar1)
        w_.ProgressBar1->setValue(percent);
}

void Form1RunHost::setProgressVisible(bool visible)
{
    if (w_.ProgressBar1)
        w_.ProgressBar1->setVisible(visible);
}

void Form1RunHost::setCaptions(const QString& ok, const QString& show, const QString& exit)
{
    if (w_.Ok)
        w_.Ok->setText(ok);
    if (w_.ZEIGE)
        w_.ZEIGE->setText(show);
    if (w_.EXIT)
        w_.EXIT->setText(exit);
}

} // namespace qm::merge
