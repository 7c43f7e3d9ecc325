/*
 * Turns a numeric style into a QMessageBox and the clicked button back into a result code. The
 * style packs three fields into one int: buttons in the low three bits, icon in bits 4 to 6,
 * default button from bit 8 up. buttonsOf() pairs Qt buttons with result codes and serves both the
 * real box and defaultAnswer(). While a MessageBoxScript is active, MsgBox goes to its respond()
 * and creates no widget.
 */
#include "platform/win/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace qm::win {

namespace {

MessageBoxScript* activeScript = nullptr;

// The order of the pairs matters: defaultIndex() picks by position in this list.
std::vector<std::pair<QMessageBox::StandardButton, int>> buttonsOf(int style)
{
    using B = QMessageBox;
    switch (style & 7) {
    case vb::OKCancel:
        return {{B::Ok, vb::OK}, {B::Cancel, vb::Cancel}};
    case vb::AbortRetryIgnore:
        return {{B::Abort, vb::Abort}, {B::Retry, vb::Retry}, {B::Ignore, vb::Ignore}};
    case vb::YesNoCancel:
        return {{B::Yes, vb::Yes}, {B::No, vb::No}, {B::Cancel, vb::Cancel}};
    case vb::YesNo:
        return {{B::Yes, vb::Yes}, {B::No, vb::No}};
    case vb::RetryCancel:
        return {{B::Retry, vb::Retry}, {B::Cancel, vb::Cancel}};
    default:
        return {{B::Ok, vb::OK}};
    }
}

int defaultIndex(int style, int count)
{
    // A position past the last button falls back to the first: YesNo with DefaultButton3 gives
    // index 2 of two buttons, so 0, which is Yes.
    int idx = (style & vb::DefaultButton3) ? 2 : (style & vb::DefaultButton2) ? 1 : 0;
    return idx < count ? idx : 0;
}

} // namespace

int defaultAnswer(int buttons)
{
    auto list = buttonsOf(buttons);
    return list[std::size_t(defaultIndex(buttons, int(list.size())))].second;
}

MessageBoxScript::MessageBoxScript() : previous_(activeScript)
{
    // The earlier script is remembered so that scripts can nest; they must end in reverse order of
    // creation.
    activeScript = this;
}

MessageBoxScript::~MessageBoxScript()
{
    activeScript = previous_;
}

int MessageBoxScript::respond(const ShownBox& box)
{
    // Recorded before answering, so a responder that looks at boxes() already finds this box
    // there.
    boxes_.append(box);
    if (!answers_.isEmpty())
        return answers_.takeFirst();
    if (responder_)
        return responder_(box);
    return defaultAnswer(box.buttons);
}

int MsgBox(const QString& prompt, int buttons, const QString& title)
{
    if (activeScript)
        return activeScript->respond(ShownBox{prompt, title, buttons});

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(prompt);
    // Exclamation (48) has the bits of Critical (16) and Question (32) together, so the field is
    // compared as a whole, not bit by bit.
    switch (buttons & 0x70) {
    case vb::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case vb::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case vb::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case vb::Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    auto list = buttonsOf(buttons);
    QMessageBox::StandardButtons set;
    for (auto& [b, r] : list)
        set |= b;
    box.setStandardButtons(set);
    box.setDefaultButton(list[std::size_t(defaultIndex(buttons, int(list.size())))].first);
    // Only boxes with a Cancel button may be closed without an answer; the others close as OK.
    if (set & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (list.size() == 1)
        box.setEscapeButton(list.front().first);
    box.exec();
    auto clicked = box.standardButton(box.clickedButton());
    for (auto& [b, r] : list)
        if (b == clicked)
            return r;
    return (set & QMessageBox::Cancel) ? vb::Cancel : list.front().second;
}

} // namespace qm::win
