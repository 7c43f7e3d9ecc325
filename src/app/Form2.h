#pragma once

#include <QDialog>
#include <QLabel>

namespace qm::app {

// The small window of the timed messages: a title and one label, no logic of its own.
class Form2 : public QDialog {
    Q_OBJECT
public:
    explicit Form2(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
};

} // namespace qm::app
