#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qm::app {

// The text edit dialog of the Language tab: the row's description above a one-line field, Ok
// (Enter) and Cancel (Esc). Tag is "True" after Ok and "False" after Cancel or the close box.
class Form4 : public QDialog {
    Q_OBJECT
public:
    explicit Form4(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    QString Tag = QStringLiteral("False");

    bool confirmed() const { return Tag == QLatin1String("True"); }

    // Captions from the language texts (S26, S27, S24).
    void Form_Load();
    void Ok_Click();
    void Cancel_Click();
    void reject() override; // Esc and the close box
};

} // namespace qm::app
