#pragma once

// Message boxes titled "Quillmar", with the button, icon and result codes the callers expect.
// A MessageBoxScript answers boxes without showing them and records their texts, so code that
// asks questions can run offscreen.

#include <QList>
#include <QString>

#include <functional>

namespace qm::win {

namespace vb {
constexpr int OKOnly = 0;
constexpr int OKCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int DefaultButton1 = 0;
constexpr int DefaultButton2 = 256;
constexpr int DefaultButton3 = 512;
// Results.
constexpr int OK = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace vb

inline const QString& appTitle()
{
    static const QString t = QStringLiteral("Quillmar");
    return t;
}

// Shows a modal box over the active window and returns the button pressed. Closing the box
// counts as Cancel where there is one, else as the only or default button.
int MsgBox(const QString& prompt, int buttons = vb::OKOnly, const QString& title = appTitle());

// The result of the box's default button (vb::DefaultButton2 picks the second, ...).
int defaultAnswer(int buttons);

struct ShownBox {
    QString prompt;
    QString title;
    int buttons = 0;
};

// While one lives, MsgBox shows nothing: it records the box and answers with the next queued
// answer, else with what the responder returns, else with the box's default button.
class MessageBoxScript {
public:
    MessageBoxScript();
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    void answer(int result) { answers_.append(result); }
    void setResponder(std::function<int(const ShownBox&)> f) { responder_ = std::move(f); }

    const QList<ShownBox>& boxes() const { return boxes_; }
    int count() const { return int(boxes_.size()); }
    QString lastPrompt() const { return boxes_.isEmpty() ? QString() : boxes_.last().prompt; }
    void clear() { boxes_.clear(); }

private:
    friend int MsgBox(const QString&, int, const QString&);
    int respond(const ShownBox& box);

    QList<ShownBox> boxes_;
    QList<int> answers_;
    std::function<int(const ShownBox&)> responder_;
    MessageBoxScript* previous_ = nullptr;
};

} // namespace qm::win
