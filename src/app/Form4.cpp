/*
 * Lets the user edit one line of text and reports the outcome twice, in Tag and in the dialog's
 * result code. Form_Load replaces the built-in captions and has to run before the dialog is shown;
 * Label1 and Text1 start empty and are the caller's to fill.
 */
#include "app/Form4.h"

#include "app/Language.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm::app {

Form4::Form4(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Edit"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMinimumWidth(480);
    layout->addWidget(Label1);
    layout->addWidget(Text1);
    auto* buttons = new QHBoxLayout;
    Ok = new QPushButton(QStringLiteral("Speichern"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setDefault(true);
    Ok->setAutoDefault(true);
    Cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    // Kept out of auto-default, so Enter goes to Ok even while Cancel has the focus.
    Cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    connect(Ok, &QPushButton::clicked, this, [this] { Ok_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
}

void Form4::Form_Load()
{
    setWindowTitle(LangText(QStringLiteral("S26")));
    Ok->setText(LangText(QStringLiteral("S27")));
    Cancel->setText(LangText(QStringLiteral("S24")));
}

void Form4::Ok_Click()
{
    Tag = QStringLiteral("True");
    hide();
    done(QDialog::Accepted);
}

void Form4::Cancel_Click()
{
    Tag = QStringLiteral("False");
    hide();
    done(QDialog::Rejected);
}

// The base reject() is not needed: Cancel_Click sets Tag and ends the dialog through
// done(Rejected).
void Form4::reject() { Cancel_Click(); }

} // namespace qm::app
