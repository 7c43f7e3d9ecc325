#pragma once

// What the print run needs from the main window. Form1 implements it over its controls; tests
// implement it over plain data.

#include <QDate>
#include <QString>

namespace qm::merge {

class PrintRunHost {
public:
    virtual ~PrintRunHost() = default;

    // The item list List1, rows 1-based in display order.
    virtual int rowCount() const = 0;
    virtual bool rowSelected(int row) const = 0;
    virtual void setRowSelected(int row, bool selected) = 0;
    virtual QString rowKey(int row) const = 0;
    // The text of a row in a column (column 0 is the row's own text).
    virtual QString rowText(int row, int column) const = 0;
    virtual void ensureRowVisible(int row) = 0;
    virtual void focusList() = 0;
    // The column the list is sorted by (SortKey).
    virtual int sortColumn() const = 0;
    // Sorts the list ascending by the column and marks its header so (the week grid's order).
    virtual void sortRowsAscending(int column) { (void)column; }

    // The template chosen in List2 (file name only); "" when none is chosen.
    virtual QString templateName() const = 0;
    // Stores the template choice for the listed kind.
    virtual void saveTemplateChoice() = 0;

    // The month view's range and the folder label.
    virtual QDate selStart() const = 0;
    virtual QDate selEnd() const = 0;
    virtual QString folderCaption() const = 0;

    // Options.
    virtual bool saveDocs() const = 0;     // SaveDocs is 1
    virtual bool separatorPage() const = 0; // Separator is 1
    virtual QString labelCopies() const = 0; // LKOPIEN
    virtual QString labelRow() const = 0;    // LZEILE
    virtual QString pauseMs() const = 0;     // MSEC
    virtual bool dateFiltered() const = 0;

    // ProgressBar1.
    virtual void setProgress(int percent) = 0;
    virtual void setProgressVisible(bool visible) = 0;
    // The captions of Ok, ZEIGE and EXIT.
    virtual void setCaptions(const QString& ok, const QString& show, const QString& exit) = 0;
};

// The window of the run in progress; nullptr outside a run.
PrintRunHost* activeRunHost();
void setActiveRunHost(PrintRunHost* host);

} // namespace qm::merge
