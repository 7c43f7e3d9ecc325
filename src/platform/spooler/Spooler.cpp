#include "platform/spooler/Spooler.h"

#include "platform/automation/Error.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <memory>

#include <cups/cups.h>

#include <cstring>

namespace qm::spooler {

namespace {

using automation::raise;
namespace err = automation::err;

const QString source = QStringLiteral("Spooler");

[[noreturn]] void raisePrintSystem(const QString& what)
{
    raise(err::Generic, what + QStringLiteral(": ") + QString::fromUtf8(cupsLastErrorString()),
          source);
}

// The destination list, freed on scope exit.
class Dests {
public:
    Dests() { count_ = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_); }
    ~Dests() { cupsFreeDests(count_, dests_); }
    Dests(const Dests&) = delete;
    Dests& operator=(const Dests&) = delete;

    int count() const { return count_; }
    cups_dest_t* data() const { return dests_; }
    cups_dest_t& at(int i) const { return dests_[i]; }

private:
    int count_ = 0;
    cups_dest_t* dests_ = nullptr;
};

QString destName(const cups_dest_t& d)
{
    QString name = QString::fromUtf8(d.name);
    if (d.instance)
        name += QLatin1Char('/') + QString::fromUtf8(d.instance);
    return name;
}

Printer toPrinter(const cups_dest_t& d)
{
    Printer p;
    p.name = destName(d);
    p.deviceUri = QString::fromUtf8(cupsGetOption("device-uri", d.num_options, d.options));
    p.isDefault = d.is_default != 0;
    return p;
}

std::optional<Printer> findPrinter(const QString& name)
{
    for (const Printer& p : printers())
        if (p.name == name)
            return p;
    return std::nullopt;
}

// The "driver,port" part of a profile value: there is no driver to name, so "cups", and the
// device the queue prints to stands in for the port.
QString driverAndPort(const Printer& p)
{
    QString port = p.deviceUri.isEmpty() ? p.name : p.deviceUri;
    return QStringLiteral("cups,") + port;
}

bool is(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

JobState toState(ipp_jstate_t s)
{
    switch (s) {
    case IPP_JSTATE_PENDING: return JobState::Pending;
    case IPP_JSTATE_HELD: return JobState::Held;
    case IPP_JSTATE_PROCESSING: return JobState::Processing;
    case IPP_JSTATE_STOPPED: return JobState::Stopped;
    case IPP_JSTATE_CANCELED: return JobState::Canceled;
    case IPP_JSTATE_ABORTED: return JobState::Aborted;
    case IPP_JSTATE_COMPLETED: return JobState::Completed;
    }
    return JobState::Pending;
}

QString stateText(JobState s)
{
    switch (s) {
    case JobState::Pending: return QStringLiteral("Pending");
    case JobState::Held: return QStringLiteral("Held");
    case JobState::Processing: return QStringLiteral("Processing");
    case JobState::Stopped: return QStringLiteral("Stopped");
    case JobState::Canceled: return QStringLiteral("Canceled");
    case JobState::Aborted: return QStringLiteral("Aborted");
    case JobState::Completed: return QStringLiteral("Completed");
    }
    return {};
}

QDateTime fromTime(time_t t)
{
    return t > 0 ? QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t)) : QDateTime();
}

} // namespace

QList<Printer> printers()
{
    Dests dests;
    QList<Printer> list;
    list.reserve(dests.count());
    bool marked = false;
    for (int i = 0; i < dests.count(); ++i) {
        list.append(toPrinter(dests.at(i)));
        marked = marked || list.last().isDefault;
    }
    // An options file without a Default line leaves every destination unmarked, while the server
    // still has its default: the lookup that lpstat -d makes names it.
    if (!marked && !list.isEmpty()) {
        if (cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)) {
            const QString name = destName(*d);
            cupsFreeDests(1, d);
            for (Printer& p : list)
                p.isDefault = p.name == name;
        }
    }
    return list;
}

namespace {
// A queue as a print run submits to it: its destination (an instance's options with it) and the
// server's description of it, read once per run instead of three lookups for every job.
struct Queue {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    QByteArray uri;      // the server's own queue, for a job in one request; empty otherwise
    QByteArray resource; // its path on the server
    Queue() = default;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;
    ~Queue()
    {
        cupsFreeDestInfo(info);
        if (dest)
            cupsFreeDests(1, dest);
    }
};
struct HeldDefault {
    int depth = 0;
    QString name;
    std::map<QString, std::unique_ptr<Queue>> queues; // only while a scope lives
};
HeldDefault& heldDefault()
{
    static HeldDefault h;
    return h;
}
QString lookUpDefault()
{
    for (const Printer& p : printers())
        if (p.isDefault)
            return p.name;
    return {};
}

} // namespace

bool localQueueUri(const cups_dest_t& dest, QByteArray& uri, QByteArray& resource)
{
    uri.clear();
    resource.clear();
    // A destination the server lists as its own queue carries the queue's URI; one that CUPS
    // makes on demand (a network printer) names only its device until its temporary queue exists,
    // and that queue may go away between two jobs.
    const char* supported = cupsGetOption("printer-uri-supported", dest.num_options, dest.options);
    const char* temporary = cupsGetOption("printer-is-temporary", dest.num_options, dest.options);
    if (!supported || !*supported || (temporary && strcmp(temporary, "true") == 0))
        return false;
    char scheme[32], user[256], host[256], path[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, supported, scheme, sizeof scheme, user, sizeof user, host,
                        sizeof host, &port, path, sizeof path)
            < HTTP_URI_STATUS_OK
        || (strcmp(scheme, "ipp") != 0 && strcmp(scheme, "ipps") != 0)
        || (strncmp(path, "/printers/", 10) != 0 && strncmp(path, "/classes/", 9) != 0))
        return false;
    uri = supported;
    resource = path;
    return true;
}

namespace {

std::unique_ptr<Queue> lookUpQueue(const QString& printer)
{
    const QByteArray queueName = printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray instance = printer.section(QLatin1Char('/'), 1).toUtf8();
    auto q = std::make_unique<Queue>();
    q->dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queueName.constData(),
                               instance.isEmpty() ? nullptr : instance.constData());
    if (!q->dest)
        return q;
    // Only the two-step way needs the server's description of the queue.
    if (!localQueueUri(*q->dest, q->uri, q->resource))
        q->info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, q->dest);
    return q;
}
} // namespace

QString defaultPrinter()
{
    const HeldDefault& h = heldDefault();
    return h.depth > 0 ? h.name : lookUpDefault();
}

DefaultPrinterScope::DefaultPrinterScope()
{
    HeldDefault& h = heldDefault();
    if (h.depth == 0)
        h.name = lookUpDefault();
    ++h.depth;
}

DefaultPrinterScope::~DefaultPrinterScope()
{
    HeldDefault& h = heldDefault();
    if (--h.depth == 0)
        h.queues.clear();
}

void setDefaultPrinter(const QString& name)
{
    Dests dests;
    int found = -1;
    for (int i = 0; i < dests.count(); ++i)
        if (destName(dests.at(i)) == name)
            found = i;
    if (found < 0)
        raise(err::InvalidCall, QStringLiteral("No printer named \"%1\"").arg(name), source);
    for (int i = 0; i < dests.count(); ++i)
        dests.at(i).is_default = i == found;
    if (cupsSetDests2(CUPS_HTTP_DEFAULT, dests.count(), dests.data()) != 0)
        raise(err::PermissionDenied,
              QStringLiteral("The default printer could not be saved: %1")
                  .arg(QString::fromUtf8(cupsLastErrorString())),
              source);
    if (heldDefault().depth > 0)
        heldDefault().name = name;
}

QStringList printerPortsKeys()
{
    QStringList keys;
    for (const Printer& p : printers())
        keys.append(p.name);
    return keys;
}

QString printerPortsValue(const QString& name)
{
    // Profile keys are case-insensitive; queue names in CUPS are too.
    for (const Printer& p : printers())
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return driverAndPort(p) + QStringLiteral(",15,45");
    return {};
}

QString windowsDevice()
{
    for (const Printer& p : printers())
        if (p.isDefault)
            return p.name + QLatin1Char(',') + driverAndPort(p);
    return {};
}

bool writeWindowsDevice(const QString& value)
{
    const QString name = value.section(QLatin1Char(','), 0, 0);
    const auto p = findPrinter(name);
    if (!p)
        return false;
    setDefaultPrinter(p->name);
    return true;
}

std::optional<QString> profileString(const QString& section, const QString& key)
{
    if (is(section, "PrinterPorts"))
        return printerPortsValue(key);
    if (is(section, "windows") && is(key, "Device"))
        return windowsDevice();
    return std::nullopt;
}

std::optional<QStringList> profileKeys(const QString& section)
{
    if (is(section, "PrinterPorts"))
        return printerPortsKeys();
    return std::nullopt;
}

std::optional<bool> writeProfileString(const QString& section, const QString& key,
                                       const QString& value)
{
    if (is(section, "windows") && is(key, "Device"))
        return writeWindowsDevice(value);
    return std::nullopt;
}

namespace {

// What cupsPrintFile2 does, on a destination already looked up: create the job, send the file as
// its one document, cancel the job when the file does not get through.
// On failure, why holds the server's answer, taken before the cancel replaces it.
int submit(const Queue& q, const QByteArray& file, const QByteArray& name, const QByteArray& docName,
           int numOptions, cups_option_t* options, QString& why)
{
    int id = 0;
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, q.dest, q.info, &id, name.constData(), numOptions, options)
            > IPP_STATUS_OK_CONFLICTING
        || id <= 0) {
        why = QString::fromUtf8(cupsLastErrorString());
        return 0;
    }
    const char* format = cupsGetOption("document-format", numOptions, options);
    if (!format)
        format = cupsGetOption("raw", numOptions, options) ? CUPS_FORMAT_RAW : CUPS_FORMAT_AUTO;
    QFile in(QString::fromLocal8Bit(file));
    bool sent = in.open(QIODevice::ReadOnly)
        && cupsStartDestDocument(CUPS_HTTP_DEFAULT, q.dest, q.info, id, docName.constData(), format, 0, nullptr, 1)
            == HTTP_STATUS_CONTINUE;
    if (sent) {
        char buffer[65536];
        qint64 n = 0;
        while (sent && (n = in.read(buffer, sizeof buffer)) > 0)
            sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer, size_t(n)) == HTTP_STATUS_CONTINUE;
        sent = sent && n == 0;
        // Finishing also reads the server's answer to a document cut short.
        sent = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, q.dest, q.info) <= IPP_STATUS_OK_CONFLICTING && sent;
    }
    if (!sent) {
        why = QString::fromUtf8(cupsLastErrorString());
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, q.dest, id);
        return 0;
    }
    return id;
}

// The job in one Print-Job request on the server's own queue, with what the two-step way sends:
// job name, the user, the options, the document's name and format.
int submitAtOnce(const Queue& q, const QByteArray& file, const QByteArray& name, const QByteArray& docName,
                 int numOptions, cups_option_t* options, QString& why)
{
    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, q.uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, name.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, docName.constData());
    // Also the format: the one asked for, raw, or for the server to find out.
    cupsEncodeOptions(request, numOptions, options);
    ipp_t* response = cupsDoFileRequest(CUPS_HTTP_DEFAULT, request, q.resource.constData(), file.constData());
    int id = 0;
    if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING && response)
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
            id = ippGetInteger(a, 0);
    ippDelete(response);
    if (id <= 0)
        why = QString::fromUtf8(cupsLastErrorString());
    return id;
}

} // namespace

int printFile(const QString& path, const QString& title, const QString& printer)
{
    const QFileInfo info(path);
    if (!info.isFile())
        raise(err::FileNotFound, QStringLiteral("File not found: %1").arg(path), source);
    QString queue = printer.isEmpty() ? defaultPrinter() : printer;
    if (queue.isEmpty())
        raise(err::Generic, QStringLiteral("There is no default printer"), source);
    HeldDefault& held = heldDefault();
    std::unique_ptr<Queue> own;
    const Queue* q = nullptr;
    if (held.depth > 0) {
        auto& slot = held.queues[queue];
        if (!slot)
            slot = lookUpQueue(queue);
        q = slot.get();
    } else {
        own = lookUpQueue(queue);
        q = own.get();
    }
    // An instance prints on its queue with the instance's own options.
    int numOptions = 0;
    cups_option_t* options = nullptr;
    if (q->dest)
        for (int i = 0; i < q->dest->num_options; ++i)
            numOptions = cupsAddOption(q->dest->options[i].name, q->dest->options[i].value, numOptions,
                                       &options);
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    const QByteArray name = (title.isEmpty() ? info.fileName() : title).toUtf8();
    const QByteArray queueName = queue.section(QLatin1Char('/'), 0, 0).toUtf8();
    QString why;
    int id = 0;
    if (q->dest && !q->uri.isEmpty()) {
        id = submitAtOnce(*q, file, name, QFile::encodeName(info.fileName()), numOptions, options, why);
    } else if (q->dest && q->info) {
        id = submit(*q, file, name, QFile::encodeName(info.fileName()), numOptions, options, why);
    } else {
        id = cupsPrintFile2(CUPS_HTTP_DEFAULT, queueName.constData(), file.constData(), name.constData(), numOptions,
                            options);
        why = QString::fromUtf8(cupsLastErrorString());
    }
    cupsFreeOptions(numOptions, options);
    if (id <= 0) {
        // A queue that went away or changed is looked up afresh by the next job.
        if (held.depth > 0)
            held.queues.erase(queue);
        raise(err::Generic, QStringLiteral("Printing %1 on %2 failed: %3").arg(path, queue, why), source);
    }
    return id;
}

QList<PrintJob> printJobs()
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    if (n < 0)
        raisePrintSystem(QStringLiteral("The print jobs could not be listed"));
    QList<PrintJob> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        const cups_job_t& j = jobs[i];
        PrintJob job;
        job.JobId = j.id;
        job.Document = QString::fromUtf8(j.title);
        job.HostPrinterName = QString::fromUtf8(j.dest);
        job.Name = job.HostPrinterName + QStringLiteral(", ") + QString::number(j.id);
        job.Owner = QString::fromUtf8(j.user);
        job.state = toState(j.state);
        job.Status = stateText(job.state);
        job.Size = j.size;
        job.TimeSubmitted = fromTime(j.creation_time);
        job.TimeCompleted = job.done() ? fromTime(j.completed_time) : QDateTime();
        list.append(job);
    }
    cupsFreeJobs(n, jobs);
    std::sort(list.begin(), list.end(),
              [](const PrintJob& a, const PrintJob& b) { return a.JobId < b.JobId; });
    return list;
}

} // namespace qm::spooler
