/*
 * Offers the spooler's printers in a modal dialog and makes the confirmed one the default printer.
 * Form_Load fills the list and remembers the present default in current_, and Ok_Click calls
 * SetDefaultPrinterByProfile only when the choice differs from it. Drucker_Click must therefore
 * call Form_Load before exec(). It ignores the result, since the switch has already happened
 * inside the dialog.
 */
#include "app/ListPrinters.h"

#include "app/Form1.h"
#include "app/Language.h"
#include "platform/automation/Error.h"
#include "platform/spooler/Spooler.h"
#include "platform/win/MessageBox.h"

#include <QVBoxLayout>

namespace qm::app {

ListPrinters::ListPrinters(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ListPrinters"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setMinimumWidth(320);
    layout->addWidget(List1, 1);
    Ok = new QPushButton(this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setDefault(true);
    layout->addWidget(Ok);
    connect(Ok, &QPushButton::clicked, this, [this] { Ok_Click(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
}

void ListPrinters::FillPrinterList(QListWidget* list, const QStringList& keys, const QString& current)
{
    // Entries are added without clearing the list, so a second call would show them twice. When no
    // key equals current exactly, nothing is preselected.
    for (const QString& key : keys) {
        if (key.trimmed().isEmpty())
            continue;
        // Passing the list to the constructor appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(key, list);
        if (key == current)
            list->setCurrentItem(item);
    }
}

void ListPrinters::SplitDriverAndPort(const QString& buffer, QString* driver, QString* port)
{
    // For "winspool,Ne00:,15,45" the driver is "winspool" and the port "Ne00:". The port counts
    // only when a second comma ends it, so "winspool,Ne00:" leaves it empty.
    const int first = buffer.indexOf(QLatin1Char(','));
    *driver = first < 0 ? QString() : buffer.left(first);
    const int second = first < 0 ? -1 : buffer.indexOf(QLatin1Char(','), first + 1);
    *port = second < 0 ? QString() : buffer.mid(first + 1, second - first - 1);
}

void ListPrinters::Form_Load()
{
    setWindowTitle(LangText(QStringLiteral("S91")));
    Ok->setText(LangText(QStringLiteral("S91")));
    // The spooler's current default is the program's printer: every print goes to it.
    current_ = spooler::defaultPrinter();
    FillPrinterList(List1, spooler::printerPortsKeys(), current_);
}

QString ListPrinters::SetDefaultPrinterByProfile(const QString& name)
{
    // An empty result means there is nothing to report. That covers success, an empty name, and an
    // entry without driver or port, where the default is left alone.
    if (name.isEmpty())
        return {};
    QString driver, port;
    SplitDriverAndPort(spooler::printerPortsValue(name), &driver, &port);
    if (driver.isEmpty() || port.isEmpty())
        return {};
    try {
        // The device entry is written as name, driver and port, for example
        // "Office,winspool,Ne00:".
        if (!spooler::writeWindowsDevice(name + QLatin1Char(',') + driver + QLatin1Char(',') + port))
            return QStringLiteral("The printer \"%1\" is no longer there.").arg(name);
    } catch (const automation::AutomationError& e) {
        return e.description();
    }
    // Reached only after a successful write, so after a failure current_ still names the old
    // default.
    current_ = name;
    return {};
}

void ListPrinters::Ok_Click()
{
    // Both controls stay disabled until the dialog closes, so a further click cannot start a
    // second switch while this one or its message is running.
    Ok->setEnabled(false);
    List1->setEnabled(false);
    // A current item need not be selected. Without a selection the name is empty, and
    // SetDefaultPrinterByProfile then returns at once without changing anything.
    const QString chosen = List1->currentItem() && List1->currentItem()->isSelected() ? List1->currentItem()->text()
                                                                                      : QString();
    if (chosen != current_) {
        const QString problem = SetDefaultPrinterByProfile(chosen);
        if (!problem.isEmpty())
            win::MsgBox(QStringLiteral("The default printer stays as it was: ") + problem, win::vb::Exclamation);
    }
    Tag = QStringLiteral("True");
    hide();
    done(QDialog::Accepted);
}

void ListPrinters::List1_DblClick() { Ok_Click(); }

// Escape and the window's close button both end here, and the default printer is not touched.
void ListPrinters::reject()
{
    Tag = QStringLiteral("False");
    QDialog::reject();
}

void Form1::Drucker_Click()
{
    ListPrinters dialog(this);
    dialog.Form_Load();
    // An empty list is reported before exec(), so the user never faces a dialog with nothing to
    // choose.
    if (dialog.List1->count() == 0) {
        win::MsgBox(QStringLiteral("No printer is set up (the print system lists none)."), win::vb::Exclamation);
        return;
    }
    dialog.exec();
}

} // namespace qm::app
