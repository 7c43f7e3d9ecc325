/*
 * Adapts the main window to the PrintRunHost interface, so that run code holding only a
 * PrintRunHost pointer, as RunLocals does, can work without knowing the window class. The object
 * has no state beyond its reference to the window.
 */
#pragma once

// The main window as the print run sees it.

#include "merge/PrintRunHost.h"

namespace qm::app {
// The declaration is enough for a reference member; the full class is needed only where the
// methods are defined.
class Form1;
}

namespace qm::merge {

class Form1RunHost : public PrintRunHost {
public:
    explicit Form1RunHost(app::Form1& window) : w_(window) {}

    int rowCount() const override;
    bool rowSelected(int row) const override;
    void setRowSelected(int row, bool selected) override;
    QString rowKey(int row) const override;
    QString rowText(int row, int column) const override;
    void ensureRowVisible(int row) override;
    void focusList() override;
    int sortColumn() const override;
    QString templateName() const override;
    void saveTemplateChoice() override;
    QDate selStart() const override;
    QDate selEnd() const override;
    QString folderCaption() const override;
    bool saveDocs() const override;
    bool separatorPage() const override;
    QString labelCopies() const override;
    QString labelRow() const override;
    QString pauseMs() const override;
    bool dateFiltered() const override;
    void setProgress(int percent) override;
    void setProgressVisible(bool visible) override;
    void setCaptions(const QString& ok, const QString& show, const QString& exit) override;

private:
    // Not owned: the window has to outlive this object.
    app::Form1& w_;
};

} // namespace qm::merge
