/*
 * Builds a small non-modal window with one centred, empty label; the caller sets the label's text,
 * then shows and closes the window.
 */
#include "app/Form2.h"

#include <QVBoxLayout>

namespace qm::app {

Form2::Form2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Quillmar"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setMinimumWidth(240);
    layout->addWidget(Label1);
}

} // namespace qm::app
