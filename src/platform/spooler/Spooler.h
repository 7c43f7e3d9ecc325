#pragma once

// Printers, the default printer and print jobs, over CUPS. Failures of the print system raise
// qm::automation::AutomationError, so callers handle them like every other automation call.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct cups_dest_s;
using cups_dest_t = cups_dest_s;

namespace qm::spooler {

struct Printer {
    QString name;      // queue, or "queue/instance" for an instance from lpoptions
    QString deviceUri; // empty when the server does not tell it (remote queues)
    bool isDefault = false;
};

// Every destination in CUPS order (by name, instances after their queue), the default marked.
// An unreachable print system lists no printer, as a machine without printers does.
QList<Printer> printers();
// The default destination's name; "" when there is none.
QString defaultPrinter();
// While one lives, defaultPrinter() answers what it read when the first one began: a print run
// asks for the default once, not for every document it prints.
class DefaultPrinterScope {
public:
    DefaultPrinterScope();
    ~DefaultPrinterScope();
    DefaultPrinterScope(const DefaultPrinterScope&) = delete;
    DefaultPrinterScope& operator=(const DefaultPrinterScope&) = delete;
};
// Makes a listed destination the user's default (~/.cups/lpoptions, as lpoptions -d does).
// Raises for a name that is not listed or when the options file cannot be written.
void setDefaultPrinter(const QString& name);

// The printer entries of the system profile, as the Windows profile would hold them:
//   [PrinterPorts] <name>=cups,<device URI or queue>,15,45
//   [windows]      Device=<default name>,cups,<device URI or queue>
QStringList printerPortsKeys();
QString printerPortsValue(const QString& name); // "" for a name that is not listed
QString windowsDevice();                        // "" when there is no default
// Takes "name,driver,port" and makes name the default; false when name is not a listed printer.
bool writeWindowsDevice(const QString& value);

// For a profile layer: answers the sections and keys above (case-insensitively) and nothing else;
// std::nullopt means "not a printer entry, look in the profile file".
std::optional<QString> profileString(const QString& section, const QString& key);
std::optional<QStringList> profileKeys(const QString& section);
std::optional<bool> writeProfileString(const QString& section, const QString& key,
                                       const QString& value);

// Prints a file on the default printer (or the named one) and returns the job id. The job name
// is title, or the file's name when title is empty.
int printFile(const QString& path, const QString& title = {}, const QString& printer = {});

// Whether dest is a queue of the server's own (not one CUPS makes on demand for a network printer),
// and then its URI and path on the server. Jobs for such a queue go in one request.
bool localQueueUri(const cups_dest_t& dest, QByteArray& uri, QByteArray& resource);

enum class JobState { Pending, Held, Processing, Stopped, Canceled, Aborted, Completed };

// One print job, named as the management interface of the other platform names its fields.
struct PrintJob {
    int JobId = 0;
    QString Document;  // the job name
    QString Name;      // "<printer>, <id>"
    QString Owner;
    QString HostPrinterName;
    JobState state = JobState::Pending;
    QString Status;    // state as text: "Pending", ..., "Completed"
    int Size = 0;      // kilobytes
    QDateTime TimeSubmitted;
    QDateTime TimeCompleted; // invalid while the job is not done

    bool done() const
    {
        return state == JobState::Canceled || state == JobState::Aborted
            || state == JobState::Completed;
    }
};

// Every job of every user on every queue, whatever its state (completed ones included, since short
// jobs leave the queue fast), oldest first. Raises when the print system cannot be asked.
QList<PrintJob> printJobs();

} // namespace qm::spooler
