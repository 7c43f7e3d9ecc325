#pragma once

// The find dialog: the date range and the field filter of the next find.

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qm::app {

class Form3 : public QDialog {
    Q_OBJECT
public:
    explicit Form3(QWidget* parent = nullptr);

    // In control order.
    QLineEdit* Text2 = nullptr; // contains
    QLineEdit* Text1 = nullptr; // begins with
    QComboBox* Combo1 = nullptr; // field name
    QPushButton* Cancel = nullptr;
    QPushButton* Find = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QDateEdit* VON = nullptr;
    QDateEdit* BIS = nullptr;

    bool Tag = false; // true for Find, false for Cancel

    // Fills the field list from a sample item of the list or of the current folder, and the
    // choice and the texts from the user INI file. Failing calls are passed over.
    void Form_Load();
    void Find_Click();
    void Cancel_Click();

    // Shows the dialog modally; either button ends it.
    void showModal();
    void reject() override; // the close box counts as Cancel
};

} // namespace qm::app
