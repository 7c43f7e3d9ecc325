/*
 * Builds the find dialog and carries its field choice and two texts between the widgets and the
 * user INI file. Form_Load has to run before showModal, as it fills the field list and restores
 * the last entries, under keys that start with the list's TypeLetter. Find_Click stores them
 * again; both buttons end the modal loop by hiding the dialog, so the caller tells them apart by
 * Tag. The dates are neither loaded nor stored here.
 */
#include "app/Form3.h"

#include "app/Settings.h"
#include "app/SharedState.h"
#include "platform/automation/Object.h"
#include "platform/automation/Resume.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace qm::app {

using automation::resume;

namespace {
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

const QString FindSection = QStringLiteral("Find");

bool isSet(const Variant& v) { return v.isObject() && !v.isNothing(); }
} // namespace

Form3::Form3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Quillmar: Find"));
    setModal(true);
    Text2 = named(new QLineEdit(this), "Text2");
    Text1 = named(new QLineEdit(this), "Text1");
    Combo1 = named(new QComboBox(this), "Combo1");
    Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "Cancel");
    Find = named(new QPushButton(QStringLiteral("Find"), this), "Find");
    Label5 = named(new QLabel(QStringLiteral("Contains:"), this), "Label5");
    Label4 = named(new QLabel(QStringLiteral("Begins with:"), this), "Label4");
    Label3 = named(new QLabel(QStringLiteral("Field:"), this), "Label3");
    Label2 = named(new QLabel(QStringLiteral("To:"), this), "Label2");
    Label1 = named(new QLabel(QStringLiteral("From:"), this), "Label1");
    VON = named(new QDateEdit(this), "VON");
    BIS = named(new QDateEdit(this), "BIS");
    for (QDateEdit* d : {VON, BIS})
        d->setCalendarPopup(true);
    Find->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(VON, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(BIS, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Combo1, 2, 1);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(Text1, 3, 1);
    grid->addWidget(Label5, 4, 0);
    grid->addWidget(Text2, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Find);
    buttons->addWidget(Cancel);
    grid->addLayout(buttons, 5, 0, 1, 2);
    // Qt tabs in order of creation, which here starts with Text2 and ends with BIS; this chain
    // puts the inputs in the order they are seen.
    setTabOrder(VON, BIS);
    setTabOrder(BIS, Combo1);
    setTabOrder(Combo1, Text1);
    setTabOrder(Text1, Text2);

    connect(Find, &QPushButton::clicked, this, [this] { Find_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
}

void Form3::Form_Load()
{
    Tag = false;
    const SharedState& s = state();
    // The list's first item is the sample, or else the first of the current folder; with neither,
    // reading the properties fails and no field is added.
    Variant sample = s.items.item(1);
    if (!isSet(sample)) {
        auto first = resume([&] { return s.context.CurFolder.get(QStringLiteral("Items")).call(QStringLiteral("GetFirst")); });
        sample = first.ok() ? first.value() : Variant::nothing();
    }
    // An occurrence lists no fields of its own; its series has them.
    resume([&] {
        const Variant parent = sample.get(QStringLiteral("Parent"));
        if (isSet(parent) && parent.typeName() == QLatin1String("AppointmentItem"))
            sample = parent;
    });
    resume([&] {
        const Variant props = sample.get(QStringLiteral("ItemProperties"));
        for (const Variant& p : props.toObject()->enumerate()) {
            // Only a property whose Type reads as 1 is offered; one that fails to answer is
            // skipped without ending the loop.
            auto type = resume([&] { return p.get(QStringLiteral("Type")).toLong(); });
            if (type.failed() || type.value() != 1)
                continue;
            resume([&] { Combo1->addItem(p.get(QStringLiteral("Name")).toString()); });
        }
    });
    const QString letter = s.items.TypeLetter;
    const QString ini = s.settings.UserIniPath;
    bool isNumber = false;
    // The stored number is a position in Combo1, so the list must be filled first. A missing entry
    // gives 0, the first field; with 12 fields a stored 5 is selected, while 12, -1 or a
    // non-number selects nothing.
    const int pos = ReadIni(FindSection, letter + QStringLiteral("Field"), QStringLiteral("0"), ini).toInt(&isNumber);
    Combo1->setCurrentIndex(isNumber && pos >= 0 && pos < Combo1->count() ? pos : -1);
    Text1->setText(ReadIni(FindSection, letter + QStringLiteral("Start"), QString(), ini));
    Text2->setText(ReadIni(FindSection, letter + QStringLiteral("Contain"), QString(), ini));
}

void Form3::Find_Click()
{
    Tag = true;
    const QString letter = state().items.TypeLetter;
    const QString ini = state().settings.UserIniPath;
    // Each write stands alone, so one that fails stops neither the others nor the hiding. With no
    // field chosen the index is -1, which Form_Load reads back as no choice.
    resume([&] { WriteIni(FindSection, letter + QStringLiteral("Field"), QString::number(Combo1->currentIndex()), ini); });
    resume([&] { WriteIni(FindSection, letter + QStringLiteral("Start"), Text1->text(), ini); });
    resume([&] { WriteIni(FindSection, letter + QStringLiteral("Contain"), Text2->text(), ini); });
    hide();
}

void Form3::Cancel_Click()
{
    Tag = false;
    hide();
}

void Form3::reject()
{
    // Tag must be false before the base class ends the dialog with its Rejected result.
    Cancel_Click();
    QDialog::reject();
}

void Form3::showModal()
{
    // The buttons hide the dialog, which ends the modal loop.
    exec();
}

} // namespace qm::app
