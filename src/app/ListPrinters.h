#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

namespace qm::app {

// The default-printer dialog: the printers in the spooler's order with the current default
// selected; Ok (or a double click) makes the chosen one this user's default. Tag is "True"
// after Ok and "False" after the close box.
class ListPrinters : public QDialog {
    Q_OBJECT
public:
    explicit ListPrinters(QWidget* parent = nullptr);

    QListWidget* List1 = nullptr;
    QPushButton* Ok = nullptr;
    QString Tag = QStringLiteral("False");

    void Form_Load();
    void Ok_Click();
    void List1_DblClick();

    // Adds the names of the keys to the list; the one equal to current becomes the selection.
    static void FillPrinterList(QListWidget* list, const QStringList& keys, const QString& current);
    // driver: the text before the first comma ("" without one); port: between the first and the
    // second comma ("" without a second).
    static void SplitDriverAndPort(const QString& buffer, QString* driver, QString* port);
    void reject() override; // the close box and Esc

private:
    // Makes the chosen printer the default through its profile entry; "" or a message text.
    QString SetDefaultPrinterByProfile(const QString& name);
    QString current_;
};

} // namespace qm::app
