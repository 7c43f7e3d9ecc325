/*
 * Shows the monitor's options and hands them back through the check boxes and Tag; StartMonitor
 * reads both after the dialog closes and saves the choices itself. The constructor builds and
 * connects the widgets, then Form_Load sets the texts in German or English and loads the last
 * choices from the Monitor section of the user's ini file. The folder's item type decides whether
 * the appointments box is available, and that box in turn governs Check1.
 */
#include "app/MonitorOptions.h"

#include "app/Form1.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "platform/automation/Resume.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm::app {

namespace {
const char* const LabelEnglish[] = {
    "Beta! Default Printer will be used!",
    "All new items wil be printed directly on e.g. a memoformat template.",
    "In Outlook you have first to choose the folder, and then click on",
    "[Get Outlook Selection!].",
    "",
    "Now a MDB will be created for existing items (to prevent printing of them).",
};
const char* const LabelGerman[] = {
    "Beta! Der Standarddrucker wird verwendet!",
    "Alle neuen Elemente des Ordners werden direkt gedruckt, zb. auf Memovorlage.",
    "Vorgängig muss in Outlook ein Ordner gewählt sein, und mittels [Outlook-Selektion lesen!] hier übernommen werden.",
    "",
    "Zuerst muss nun eine MDB aufgebaut werden, um die bestehenden Elemente zu bestimmen (damit diese nicht gedruckt werden).",
};

// N is deduced from the array, so the two texts may differ in their number of lines. An empty
// entry becomes a blank line: "a", "", "b" gives a, two line breaks, then b, with no break at the
// end.
template <std::size_t N>
QString lines(const char* const (&l)[N])
{
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out.join(QStringLiteral("\r\n"));
}
} // namespace

Dialog::Dialog(const automation::Variant& folder, QWidget* parent) : QDialog(parent), folder_(folder)
{
    setObjectName(QStringLiteral("Dialog"));
    setWindowTitle(QStringLiteral("Quillmar"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Check3 = new QCheckBox(this);
    Check2 = new QCheckBox(this);
    Check1 = new QCheckBox(this);
    CancelButton = new QPushButton(this);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    Check3->setObjectName(QStringLiteral("Check3"));
    Check2->setObjectName(QStringLiteral("Check2"));
    Check1->setObjectName(QStringLiteral("Check1"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    OKButton->setObjectName(QStringLiteral("OKButton"));
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    layout->addWidget(Check1);
    layout->addWidget(Check2);
    layout->addWidget(Check3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    connect(Check3, &QCheckBox::stateChanged, this, [this] { Check3_Click(); });
    // Has to come after the widgets are created, as it writes to them.
    Form_Load();
}

void Dialog::Form_Load()
{
    Tag = false;
    if (state().settings.LangIndex == LangIndexValue::German) {
        CancelButton->setText(QStringLiteral("Abbrechen"));
        Check1->setText(QStringLiteral("Alle zugefügten Elemente drucken (und nicht nur neu erhaltene/kreierte Elemente)"));
        Check1->setToolTip(QStringLiteral("Langsamer.. je nach Menge der Elemente im Ordner"));
        Check2->setText(QStringLiteral("Nur alle 5 Minuten drucken (sonst nach Zugefügen neuer Elemente)"));
        Check3->setText(QStringLiteral("Autodruck Termine (Start in den nächsten 30 Min., nur BESETZT und nicht PRIVAT)"));
        Label1->setText(lines(LabelGerman));
    } else {
        CancelButton->setText(QStringLiteral("Cancel"));
        Check1->setText(QStringLiteral("Print all newly added items (and not only new received or new created items)"));
        Check1->setToolTip(QStringLiteral("Slower.. depends on items count"));
        Check2->setText(QStringLiteral("Print only every 5 minutes (otherwise on item add..)"));
        Check3->setText(QStringLiteral("Print upcoming appointments (in next 30 min., BUSY and non PRIVATE)"));
        Label1->setText(lines(LabelEnglish));
    }
    const QString ini = state().settings.UserIniPath;
    const auto value = [&](const char* key) {
        // Text that is not a number becomes 0, the same as the default.
        return ReadIni(QStringLiteral("Monitor"), QString::fromLatin1(key), QStringLiteral("0"), ini).toInt();
    };
    setCheckValue(Check1, value("PrintAll"));
    setCheckValue(Check2, value("PrintMin"));
    // A type that cannot be read becomes -1 and is treated like a folder without appointments;
    // only 1, the appointment type, opens Check3.
    const int type = automation::resume([&] { return folder_.get(QStringLiteral("DefaultItemType")).toLong(); }).valueOr(-1);
    if (type != 1) {
        Check3->setEnabled(false);
        setCheckValue(Check3, 0);
    } else {
        Check3->setEnabled(true);
        setCheckValue(Check3, value("PrintEvents"));
    }
    // stateChanged is not emitted when a box is set to the state it already has, so Check1 is
    // brought in line here in either case.
    Check3_Click();
}

// A disabled Check1 keeps its mark, so StartMonitor still saves it as PrintAll; a run for upcoming
// appointments does not look at that value.
void Dialog::Check3_Click() { Check1->setEnabled(checkValue(Check3) == 0); }

void Dialog::OKButton_Click()
{
    // Hiding the dialog ends exec(), and the caller goes by Tag rather than by a result code.
    Tag = true;
    hide();
}

// Tag keeps the false from Form_Load, so the caller returns without saving or starting.
void Dialog::CancelButton_Click() { hide(); }

} // namespace qm::app
