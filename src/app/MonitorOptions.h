#pragma once

// The monitor's options dialog: which items to print, how often, and the upcoming appointments
// instead (for a calendar folder only). Its outcome is its Tag: true for OK.

#include "platform/automation/Variant.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace qm::app {

class Dialog : public QDialog {
    Q_OBJECT
public:
    // folder: the folder to watch, whose DefaultItemType decides whether Check3 can be set.
    explicit Dialog(const automation::Variant& folder, QWidget* parent = nullptr);

    QCheckBox* Check3 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* OKButton = nullptr;
    QLabel* Label1 = nullptr;
    bool Tag = false;

    void Form_Load();
    void Check3_Click();
    void OKButton_Click();
    void CancelButton_Click();

private:
    automation::Variant folder_;
};

} // namespace qm::app
