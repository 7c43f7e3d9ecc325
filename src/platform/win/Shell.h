#pragma once

// The shell verbs "open" and "print", answering with the result codes the callers test:
// above 32 success, 2 file not found, 31 no program for the verb, 32 not a valid address,
// 29 a print request the spooler refused.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qm::win {

namespace sw {
constexpr int Hide = 0;
constexpr int ShowNormal = 1;
} // namespace sw

namespace shellresult {
constexpr int FileNotFound = 2;
constexpr int RequestFailed = 29;
constexpr int NoAssociation = 31;
constexpr int InvalidAddress = 32;
constexpr int Success = 42;
} // namespace shellresult

// "open": a file or folder with its associated program, or an address (http:, mailto:, file:)
// with its handler, through xdg-open; does not wait for the program.
// "print": PDF, PostScript, pictures and text go to the default printer (an instance with its
// options) through the spooler; a refused job is 29. Office documents and HTML are not printed
// here (31): an office of the user's own would run with their profile and fetch remote references.
// Relative files are taken from directory. owner and showCommand have nothing to steer here.
int ShellExecute(QWidget* owner, const QString& verb, const QString& file, const QString& parameters,
                 const QString& directory, int showCommand);

// The user's default CUPS destination ("queue/instance" for an instance), the spooler's answer;
// "" when there is none.
QString defaultPrinterName();
// The spooler job of the last "print" verb; 0 when it made none (a script answered, or it failed).
int lastPrintJobId();

struct ShellRequest {
    QString verb;
    QString file;
    QString parameters;
    QString directory;
    int showCommand = 0;
};

// While one lives, every ShellExecute call is recorded and offered to the answer function first;
// a result from it is returned without starting anything, nullopt lets the call go through.
// Without an answer function, every call is answered with Success.
class ShellScript {
public:
    explicit ShellScript(std::function<std::optional<int>(const ShellRequest&)> answer = {});
    ~ShellScript();
    ShellScript(const ShellScript&) = delete;
    ShellScript& operator=(const ShellScript&) = delete;

    const QList<ShellRequest>& requests() const { return requests_; }

private:
    friend int ShellExecute(QWidget*, const QString&, const QString&, const QString&, const QString&, int);
    std::function<std::optional<int>(const ShellRequest&)> answer_;
    QList<ShellRequest> requests_;
    ShellScript* previous_ = nullptr;
};

} // namespace qm::win
