/*
 * Checks the print layer against a running CUPS server: the printer list and its Windows-profile
 * view, the default printer, and jobs from submission to finished PDF. Tests that need the server
 * or its CUPS-PDF queue skip themselves when it is missing. The options file in the private HOME
 * is the shared state: tests write printer instances into it to steer what a job carries, and
 * several put its former content back at the end. Jobs held on purpose show which options were in
 * force, and have to be cancelled afterwards because they would never print.
 */
#include "platform/automation/Error.h"
#include "platform/spooler/Spooler.h"
#include "platform/spooler/Wmi.h"
#include "platform/automation/CreateObject.h"
#include "support/PrintedPdfs.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <pwd.h>

#include <vector>

using qm::automation::AutomationError;
using qm::automation::Variant;
namespace sp = qm::spooler;

using qm::test::cupsPdfFolder;
using qm::test::pdfText;
using qm::test::waitForPdf;

namespace {

// The user's options file: in the test's private HOME, so the machine's default stays as it was.
QString lpoptionsPath() { return QDir::homePath() + QStringLiteral("/.cups/lpoptions"); }

// Finds out by asking for the job list: an AutomationError is taken to mean that no server
// answers.
bool cupsdRunning()
{
    try {
        sp::printJobs();
        return true;
    } catch (const AutomationError&) {
        return false;
    }
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and let the test run on.
#define SKIP_WITHOUT_CUPSD()                                                                       \
    if (!cupsdRunning())                                                                           \
    GTEST_SKIP() << "no cupsd runs here (scripts/cups-setup.sh starts one as root)"

// Picks the first queue whose device URI has the cups-pdf: scheme, so the tests do not depend on
// what the queue is called.
std::optional<sp::Printer> pdfQueue()
{
    for (const auto& p : sp::printers())
        if (p.deviceUri.startsWith(QLatin1String("cups-pdf:")))
            return p;
    return std::nullopt;
}

// Declares pdf, the CUPS-PDF queue, or skips the test.
#define PDF_QUEUE_OR_SKIP(pdf)                                                                     \
    SKIP_WITHOUT_CUPSD();                                                                          \
    const auto pdf = pdfQueue();                                                                   \
    if (!pdf)                                                                                      \
    GTEST_SKIP() << "no CUPS-PDF queue (scripts/cups-setup.sh makes one)"

// Asks the server for the list on each call, so the result is a picture of the job at that moment
// and must be fetched again to see it move on.
std::optional<sp::PrintJob> findJob(int id)
{
    for (const auto& j : sp::printJobs())
        if (j.JobId == id)
            return j;
    return std::nullopt;
}

// Bounded: a job that never finishes fails the test instead of hanging it.
std::optional<sp::PrintJob> waitDone(int id, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        auto j = findJob(id);
        if (j && j->done())
            return j;
        QThread::msleep(100);
    }
    // Out of time: returns the job as it now stands, finished or not, or nothing if it has left
    // the list. Callers that care must check the state themselves.
    return findJob(id);
}

// The text goes into a PostScript string between parentheses without escaping, so callers must
// keep parentheses and backslashes out of it. It should also fit Latin-1.
QString writePostScript(const QString& path, const QString& text)
{
    return qm::test::writeFile(path, QByteArray("%!PS\n/Helvetica findfont 20 scalefont setfont\n"
                                                "72 700 moveto (")
                                         + text.toLatin1() + ") show\nshowpage\n");
}

} // namespace

TEST(Spooler, PrinterListAndProfileEntries)
{
    SKIP_WITHOUT_CUPSD();
    const auto list = sp::printers();
    ASSERT_FALSE(list.isEmpty()) << "cupsd runs but has no queue";

    int defaults = 0;
    QStringList names;
    for (const auto& p : list) {
        // Counts the defaults instead of stopping at the first, so that two printers both marked
        // as default are noticed.
        defaults += p.isDefault ? 1 : 0;
        names.append(p.name);
    }
    EXPECT_LE(defaults, 1);
    QStringList sorted = names;
    // Sorted regardless of case, so "alpha" comes before "Beta"; a plain comparison would put all
    // capitals first.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted) << "not in CUPS order";
    EXPECT_EQ(sp::printerPortsKeys(), names);
    // Section names are matched without regard to case: "printerports" here and "PRINTERPORTS"
    // below reach the same section.
    EXPECT_EQ(*sp::profileKeys(QStringLiteral("printerports")), names);
    // No value, as distinct from an empty list: this section does not offer its keys, although its
    // Device entry can be read.
    EXPECT_FALSE(sp::profileKeys(QStringLiteral("windows")).has_value());

    const auto pdf = pdfQueue();
    if (pdf) {
        // An entry reads "driver,port,15,45", with cups as the driver and the device URI as the
        // port.
        const QString value = QStringLiteral("cups,") + pdf->deviceUri + QStringLiteral(",15,45");
        EXPECT_EQ(sp::printerPortsValue(pdf->name), value);
        EXPECT_EQ(sp::printerPortsValue(pdf->name.toLower()), value) << "profile keys ignore case";
        EXPECT_EQ(*sp::profileString(QStringLiteral("PRINTERPORTS"), pdf->name), value);
    }
    EXPECT_EQ(sp::printerPortsValue(QStringLiteral("No such printer")), QString());

    const QString def = sp::defaultPrinter();
    if (defaults == 1) {
        // The list and defaultPrinter() answer the same question by two routes and have to agree.
        const auto it = std::find_if(list.begin(), list.end(), [](const auto& p) { return p.isDefault; });
        EXPECT_EQ(def, it->name);
        const QString device = sp::windowsDevice();
        EXPECT_TRUE(device.startsWith(def + QStringLiteral(",cups,"))) << device.toStdString();
        // The two values a caller splits: driver before the first comma, port after it.
        EXPECT_EQ(device.section(QLatin1Char(','), 2), it->deviceUri.isEmpty() ? def : it->deviceUri);
        EXPECT_EQ(*sp::profileString(QStringLiteral("Windows"), QStringLiteral("DEVICE")), device);
    } else {
        // With no default there is an empty name and an empty device entry, not an error.
        EXPECT_EQ(def, QString());
        EXPECT_EQ(sp::windowsDevice(), QString());
    }
    EXPECT_FALSE(sp::profileString(QStringLiteral("windows"), QStringLiteral("load")).has_value());
    EXPECT_FALSE(sp::profileString(QStringLiteral("Quillmar"), QStringLiteral("Device")).has_value());
}

TEST(Spooler, ChangingTheDefaultWritesTheUsersOptions)
{
    SKIP_WITHOUT_CUPSD();
    const auto pdf = pdfQueue();
    if (!pdf)
        GTEST_SKIP() << "no CUPS-PDF queue (scripts/cups-setup.sh makes one)";
    // A second destination of our own: an instance of the PDF queue in the private options file.
    const QString instance = pdf->name + QStringLiteral("/quillmar");
    // A "Dest queue/instance" line is how lpoptions declares an instance, so the test gets a
    // second printer without changing the server. The private file's former content is replaced.
    qm::test::writeFile(lpoptionsPath(), "Dest " + instance.toUtf8() + "\n");
    const QString before = sp::defaultPrinter();

    const auto list = sp::printers();
    // Gives the position in the list, or -1 for a name that is not there.
    const auto at = [&](const QString& n) {
        for (int i = 0; i < list.size(); ++i)
            if (list[i].name == n)
                return i;
        return -1;
    };
    // Has to hold before the next comparison, as position -1 would make "one after its queue"
    // meaningless.
    ASSERT_GE(at(instance), 0);
    EXPECT_EQ(at(instance), at(pdf->name) + 1) << "an instance follows its queue";

    sp::setDefaultPrinter(instance);
    EXPECT_EQ(sp::defaultPrinter(), instance);
    // Looks into the file as well, since the default must outlast this process and not merely be
    // remembered.
    EXPECT_TRUE(qm::test::readFile(lpoptionsPath()).contains("Default " + instance.toUtf8()));
    // The name in front is the instance's, but the port is the device URI of its queue, because an
    // instance has no device of its own.
    EXPECT_EQ(sp::windowsDevice(),
              instance + QStringLiteral(",cups,") + pdf->deviceUri);

    // The profile way back: "name,driver,port" as the printer dialog writes it.
    EXPECT_EQ(sp::writeProfileString(QStringLiteral("windows"), QStringLiteral("Device"),
                                     pdf->name + QStringLiteral(",cups,") + pdf->deviceUri),
              std::optional<bool>(true));
    // Only the first field selects the printer: writing "name,cups,uri" makes name the default
    // again.
    EXPECT_EQ(sp::defaultPrinter(), pdf->name);

    // The profile route reports an unknown printer by returning false, while setDefaultPrinter
    // below raises. Neither may touch the default already set.
    EXPECT_FALSE(sp::writeWindowsDevice(QStringLiteral("No such printer,cups,x")));
    EXPECT_EQ(sp::defaultPrinter(), pdf->name);
    try {
        sp::setDefaultPrinter(QStringLiteral("No such printer"));
        ADD_FAILURE() << "an unknown printer became the default";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.number(), qm::automation::err::InvalidCall);
    }
    EXPECT_EQ(sp::defaultPrinter(), pdf->name);

    // Puts back the default read after the options file was written, if there was one and it
    // differs from the queue now set.
    if (!before.isEmpty() && before != pdf->name)
        sp::setDefaultPrinter(before);
}

TEST(Spooler, PrintedFileShowsInTheJobListAndComesOutAsPdf)
{
    SKIP_WITHOUT_CUPSD();
    const auto pdf = pdfQueue();
    if (!pdf)
        GTEST_SKIP() << "no CUPS-PDF queue (scripts/cups-setup.sh makes one)";
    // Twelve hex digits of a new UUID go into both the file name and the printed page, so this job
    // and its PDF cannot be taken for those of an earlier run.
    const QString marker = QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
    const QString file = writePostScript(QDir::tempPath() + QStringLiteral("/Invoice ") + marker
                                             + QStringLiteral(".ps"),
                                         QStringLiteral("Quillmar print ") + marker);

    // The empty title makes the job carry the file's name, blank included, as the Document check
    // shows.
    const int id = sp::printFile(file, {}, pdf->name);
    ASSERT_GT(id, 0);
    const auto queued = findJob(id);
    ASSERT_TRUE(queued.has_value()) << "job not listed";
    EXPECT_EQ(queued->Document, QStringLiteral("Invoice ") + marker + QStringLiteral(".ps"));
    EXPECT_EQ(queued->HostPrinterName, pdf->name);
    // The form of Name on Windows: printer, comma, job number, such as "PDF, 12".
    EXPECT_EQ(queued->Name, pdf->name + QStringLiteral(", ") + QString::number(id));
    EXPECT_EQ(queued->Owner, QString::fromUtf8(cupsUser()));

    // Finished jobs stay in the list: short jobs are often done before anyone looks.
    const auto done = waitDone(id);
    ASSERT_TRUE(done.has_value());
    // Finished is not the same as printed, so the state is compared as well.
    EXPECT_EQ(done->state, sp::JobState::Completed) << done->Status.toStdString();
    EXPECT_EQ(done->Status, QStringLiteral("Completed"));
    EXPECT_TRUE(done->TimeCompleted.isValid());

    // A completed job does not yet prove that there is output, so the test waits for the file that
    // belongs to this job number.
    const QString out = waitForPdf(cupsPdfFolder(QString::fromUtf8(cupsUser())), id);
    ASSERT_FALSE(out.isEmpty()) << "no PDF of job " << id << " in "
                                << cupsPdfFolder(QString::fromUtf8(cupsUser())).toStdString();
    EXPECT_TRUE(pdfText(out).contains(QStringLiteral("Quillmar print ") + marker))
        << pdfText(out).toStdString();
}

TEST(Spooler, PrintingOnTheDefaultPrinterWithATitle)
{
    SKIP_WITHOUT_CUPSD();
    const QString def = sp::defaultPrinter();
    if (def.isEmpty())
        GTEST_SKIP() << "no default printer";
    const QString file = writePostScript(QDir::tempPath() + QStringLiteral("/plain.ps"),
                                         QStringLiteral("titled"));
    // No printer is named, so the job goes to the default one, and the title given replaces the
    // file name in the job list.
    const int id = sp::printFile(file, QStringLiteral("Memo 7.docx"));
    const auto job = findJob(id);
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->Document, QStringLiteral("Memo 7.docx"));
    // The default may be an instance, but the server knows only queues: with "PDF/quillmar" as the
    // default, the job is listed under "PDF".
    EXPECT_EQ(job->HostPrinterName, def.section(QLatin1Char('/'), 0, 0));
    // Lets the job finish before the test ends; its outcome is of no interest here.
    waitDone(id);
}

// A run reads a queue's options once: what an instance says when the run begins holds all its
// jobs, and the next run reads them afresh.
TEST(Spooler, QueueOptionsHoldForARunAndAreReadAgainAfterIt)
{
    SKIP_WITHOUT_CUPSD();
    const auto pdf = pdfQueue();
    if (!pdf)
        GTEST_SKIP() << "no CUPS-PDF queue (scripts/cups-setup.sh makes one)";
    const QString instance = pdf->name + QStringLiteral("/poolheld");
    // Held or not is the signal in this test: with job-hold-until=indefinite in force the server
    // keeps the job as Held, so a job's state tells which version of the options it was sent with.
    const QByteArray held = "Dest " + instance.toUtf8() + " job-hold-until=indefinite\n";
    const QByteArray free = "Dest " + instance.toUtf8() + "\n";
    const QString file = writePostScript(QDir::tempPath() + QStringLiteral("/options.ps"), QStringLiteral("options"));
    const QByteArray before = qm::test::readFile(lpoptionsPath());
    QList<int> jobs;
    // Notes each job for the clean-up. A job that is missing from the list counts as Aborted,
    // which cannot be mistaken for Held.
    const auto state = [&](int id) {
        jobs.append(id);
        const auto j = findJob(id);
        return j ? j->state : sp::JobState::Aborted;
    };
    qm::test::writeFile(lpoptionsPath(), held);
    {
        // The run lasts as long as this object. The first job reads the options, and they must
        // stay in force although the file changes before the second.
        const sp::DefaultPrinterScope run;
        EXPECT_EQ(state(sp::printFile(file, {}, instance)), sp::JobState::Held);
        qm::test::writeFile(lpoptionsPath(), free);
        EXPECT_EQ(state(sp::printFile(file, {}, instance)), sp::JobState::Held) << "read again during the run";
    }
    EXPECT_NE(state(sp::printFile(file, {}, instance)), sp::JobState::Held) << "the run's options outlived it";
    // Now the other way round: the job just printed used the free options, and the new run must
    // pick up the held ones.
    qm::test::writeFile(lpoptionsPath(), held);
    {
        const sp::DefaultPrinterScope run;
        EXPECT_EQ(state(sp::printFile(file, {}, instance)), sp::JobState::Held) << "the last run's options kept";
    }
    // Held jobs would stay on the server for good. The queue's own name is passed, without the
    // instance, and the final 1 also removes the job's data.
    for (int id : jobs)
        cupsCancelJob2(CUPS_HTTP_DEFAULT, pdf->name.toUtf8().constData(), id, 1);
    qm::test::writeFile(lpoptionsPath(), before);
}

namespace {

// A job's attributes as the server keeps them, each as "name=value,value" (the job's own
// identity and times left out: they differ from job to job by nature).
QStringList jobAttributes(int id)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[256];
    // The job is addressed by number alone, under /jobs/, so the function needs no queue name.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest frees the request itself, so only the response is released below. Without an
    // answer the loop finds no attribute and the list comes back empty.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    static const QRegularExpression own(
        QStringLiteral("^(job-id|job-uri|job-uuid|job-more-info|job-printer-up-time|job-printer-state-.*|job-state.*|"
                       "job-impressions-completed|job-media-sheets-completed|job-k-octets-processed|"
                       "time-at-.*|date-time-at-.*|number-of-intervening-jobs)$"));
    QStringList list;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        // Nameless entries are the separators between groups. The group test drops what describes
        // the reply itself, such as its character set.
        if (!name || ippGetGroupTag(a) != IPP_TAG_JOB || own.match(QString::fromUtf8(name)).hasMatch())
            continue;
        char value[2048];
        ippAttributeString(a, value, sizeof value);
        list.append(QString::fromUtf8(name) + QLatin1Char('=') + QString::fromUtf8(value));
    }
    ippDelete(response);
    // The server's order does not matter to the comparison, so both lists are put into the same
    // one.
    list.sort();
    return list;
}

} // namespace

// A queue of the server's own takes a job in one request; what CUPS makes on demand for a network
// printer (no queue URI yet, or a temporary queue) takes the two-step way.
TEST(Spooler, OnlyTheServersOwnQueuesTakeAJobInOneRequest)
{
    const struct {
        // The first pair of each case has to be the URI, because the checks below take their
        // expected value from it.
        std::vector<std::pair<const char*, const char*>> options;
        const char* resource; // nullptr: not a queue of the server's own
    } cases[] = {
        {{{"printer-uri-supported", "ipp://localhost/printers/PDF"}, {"printer-is-temporary", "false"}}, "/printers/PDF"},
        {{{"printer-uri-supported", "ipps://print.example:631/classes/All"}}, "/classes/All"},
        {{{"device-uri", "dnssd://Office%20Printer._ipp._tcp.local/"}}, nullptr},
        {{{"printer-uri-supported", "ipp://localhost/printers/Office"}, {"printer-is-temporary", "true"}}, nullptr},
        {{{"printer-uri-supported", ""}}, nullptr},
        {{{"printer-uri-supported", "http://localhost/admin"}}, nullptr},
        {{{"printer-uri-supported", "not a uri"}}, nullptr},
    };
    for (const auto& c : cases) {
        // The destination is built by hand, so these cases need no server. Only its options are
        // allocated, by cupsAddOption; the name is a literal.
        cups_dest_t d{};
        d.name = const_cast<char*>("Printer");
        for (const auto& [name, value] : c.options)
            d.num_options = cupsAddOption(name, value, d.num_options, &d.options);
        // Filled beforehand to show that a refusal clears both results instead of leaving old
        // values for the caller to use.
        QByteArray uri = "stale", resource = "stale";
        const bool local = sp::localQueueUri(d, uri, resource);
        const QByteArray first = c.options.front().second;
        EXPECT_EQ(local, c.resource != nullptr) << first.constData();
        EXPECT_EQ(uri, c.resource ? first : QByteArray()) << first.constData();
        EXPECT_EQ(resource, QByteArray(c.resource ? c.resource : "")) << first.constData();
        // Frees just the options: cupsFreeDests would also try to free the literal name and a
        // structure that lives on the stack.
        cupsFreeOptions(d.num_options, d.options);
    }

    // From here on a real queue is needed. Without one the test ends as skipped, after the cases
    // above have been checked.
    PDF_QUEUE_OR_SKIP(pdf);
    cups_dest_t* real = cupsGetNamedDest(CUPS_HTTP_DEFAULT, pdf->name.toUtf8().constData(), nullptr);
    ASSERT_NE(real, nullptr);
    QByteArray uri, resource;
    EXPECT_TRUE(sp::localQueueUri(*real, uri, resource));
    // The resource is the path part of the queue's URI, for example /printers/PDF.
    EXPECT_EQ(resource, "/printers/" + pdf->name.toUtf8());
    cupsFreeDests(1, real);
}

// The job of one request is the job libcups's own two-step print makes of the same file: same
// name, user, document, format and the instance's options, whether a run holds the queue or not.
TEST(Spooler, AJobInOneRequestCarriesWhatTheTwoStepJobCarries)
{
    PDF_QUEUE_OR_SKIP(pdf);
    const QString instance = pdf->name + QStringLiteral("/samejob");
    // Held, so that both jobs are looked at before they print.
    const QByteArray options = "copies=2 job-priority=70 number-up=2 job-hold-until=indefinite "
                               "job-sheets=none,none media=iso_a5_148x210mm";
    // Kept so that the end of the test can put the options file back as it was.
    const QByteArray before = qm::test::readFile(lpoptionsPath());
    qm::test::writeFile(lpoptionsPath(), "Dest " + instance.toUtf8() + " " + options + "\n");
    const QString file = writePostScript(QDir::tempPath() + QStringLiteral("/Same job.ps"), QStringLiteral("same"));
    const QByteArray path = QFile::encodeName(file);

    // Naming the instance makes libcups add its options from the lpoptions file to the
    // destination, so the reference job carries the same settings as the two jobs under test.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, pdf->name.toUtf8().constData(), "samejob");
    ASSERT_NE(dest, nullptr);
    const int reference = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, path.constData(), "Memo 3.docx",
                                         dest->num_options, dest->options);
    cupsFreeDests(1, dest);
    ASSERT_GT(reference, 0) << cupsLastErrorString();

    // The same file, title and printer twice: once by itself and once inside a run, where the
    // queue is looked up and kept.
    const int alone = sp::printFile(file, QStringLiteral("Memo 3.docx"), instance);
    int inRun = 0;
    {
        const sp::DefaultPrinterScope run;
        inRun = sp::printFile(file, QStringLiteral("Memo 3.docx"), instance);
    }
    const QStringList expected = jobAttributes(reference);
    // Guards the comparison: two empty lists, or two jobs that both lost their options, would
    // otherwise count as equal.
    EXPECT_TRUE(expected.contains(QStringLiteral("copies=2"))) << expected.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(expected.contains(QStringLiteral("job-name=Memo 3.docx")));
    // Joined into one text with a line per attribute, so that a failure shows the differing lines
    // instead of two long lists.
    const auto lines = [](const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); };
    EXPECT_EQ(lines(jobAttributes(alone)), lines(expected));
    EXPECT_EQ(lines(jobAttributes(inRun)), lines(expected));
    for (int id : {alone, inRun}) {
        const auto job = findJob(id);
        ASSERT_TRUE(job.has_value());
        EXPECT_EQ(job->state, sp::JobState::Held);
        EXPECT_EQ(job->Document, QStringLiteral("Memo 3.docx"));
        EXPECT_EQ(job->Owner, QString::fromUtf8(cupsUser()));
        EXPECT_EQ(job->HostPrinterName, pdf->name);
    }
    // All three jobs are held for good, the reference included, and have to be removed by hand.
    for (int id : {reference, alone, inRun})
        cupsCancelJob2(CUPS_HTTP_DEFAULT, pdf->name.toUtf8().constData(), id, 1);
    qm::test::writeFile(lpoptionsPath(), before);
}

// A job the server refuses raises with the server's reason, and the run looks the queue up afresh
// for its next job: the instance's mended options then hold.
TEST(Spooler, ARefusedJobRaisesAndTheRunReadsTheQueueAgain)
{
    PDF_QUEUE_OR_SKIP(pdf);
    const QString instance = pdf->name + QStringLiteral("/refused");
    const QByteArray before = qm::test::readFile(lpoptionsPath());
    const QString file = writePostScript(QDir::tempPath() + QStringLiteral("/refused.ps"), QStringLiteral("refused"));
    for (const QByteArray bad : {"document-format=application/x-quillmar-none"}) {
        // The bad option comes from the instance and not from the call, so the run keeps it
        // together with what it knows about the queue.
        qm::test::writeFile(lpoptionsPath(), "Dest " + instance.toUtf8() + " " + bad + "\n");
        const sp::DefaultPrinterScope run;
        // The highest job number so far. Anything above it was made by the attempt below, so an
        // older job with the same title is not blamed.
        const int last = [] {
            int id = 0;
            for (const auto& j : sp::printJobs())
                id = std::max(id, j.JobId);
            return id;
        }();
        try {
            sp::printFile(file, QStringLiteral("refused"), instance);
            ADD_FAILURE() << "a job with " << bad.constData() << " was taken";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.number(), qm::automation::err::Generic);
            // The message has to name the printer and also pass on the server's own words, since
            // the error number is the generic one.
            EXPECT_TRUE(e.description().contains(instance)) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QStringLiteral("Unsupported document-format")))
                << "not the server's reason: " << e.description().toStdString();
        }
        // When a job is created first and the document sent second, a refused document can leave
        // an empty job waiting. A job that has already ended is acceptable.
        for (const auto& j : sp::printJobs())
            EXPECT_FALSE(j.JobId > last && j.Document == QStringLiteral("refused") && !j.done())
                << "a refused job was left in the queue: " << j.JobId;
        // Mended while the run goes on. Normally a run ignores such a change, but after a failure
        // it must look again, and Held below proves that the new line was read.
        qm::test::writeFile(lpoptionsPath(), "Dest " + instance.toUtf8() + " job-hold-until=indefinite\n");
        const int id = sp::printFile(file, QStringLiteral("refused"), instance);
        ASSERT_GT(id, 0);
        const auto job = findJob(id);
        ASSERT_TRUE(job.has_value());
        EXPECT_EQ(job->state, sp::JobState::Held) << "the failed job's queue entry was kept";
        cupsCancelJob2(CUPS_HTTP_DEFAULT, pdf->name.toUtf8().constData(), id, 1);
    }
    qm::test::writeFile(lpoptionsPath(), before);
}

TEST(Spooler, MissingFileRaises)
{
    // Needs no server and so has no skip: the missing file must be reported as such even where no
    // printer could be reached.
    try {
        sp::printFile(QDir::tempPath() + QStringLiteral("/does-not-exist.ps"));
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.number(), qm::automation::err::FileNotFound);
        EXPECT_TRUE(e.description().contains(QStringLiteral("does-not-exist.ps")));
    }
}

// The late-bound route: GetObject of the service moniker, ExecQuery, For Each job, job.Document.
TEST(Spooler, JobQueryThroughTheServiceMoniker)
{
    SKIP_WITHOUT_CUPSD();
    // GetObject can resolve the moniker only after this registration.
    sp::RegisterWmiMoniker();
    const QString file = writePostScript(QDir::tempPath() + QStringLiteral("/Attachment ")
                                             + QUuid::createUuid().toString(QUuid::Id128).left(8)
                                             + QStringLiteral(".ps"),
                                         QStringLiteral("queued"));
    const QString name = QFileInfo(file).fileName();
    const int id = sp::printFile(file);

    auto wmi = qm::automation::GetObject(QString::fromLatin1(sp::wmiMoniker));
    const Variant jobs = wmi->call(QStringLiteral("ExecQuery"), {Variant("SELECT * FROM Win32_PrintJob")});
    const QList<Variant> all = jobs.toObject()->enumerate();
    // Count and For Each must agree on the same result object; a job list fetched again in between
    // could differ.
    EXPECT_EQ(jobs.get(QStringLiteral("Count")).toLong(), all.size());
    bool seen = false;
    // The property is asked for as "document", although the field is spelled Document: late-bound
    // names ignore case. The file name is compared the same way.
    for (const Variant& job : all)
        if (job.get(QStringLiteral("document")).toString().contains(name.toLower(), Qt::CaseInsensitive)) {
            seen = true;
            EXPECT_EQ(job.get(QStringLiteral("JobId")).toLong(), id);
        }
    EXPECT_TRUE(seen) << "job of " << name.toStdString() << " not in the query";

    try {
        wmi->call(QStringLiteral("ExecQuery"), {Variant("SELECT * FROM Win32_Process")});
        ADD_FAILURE() << "an unknown query gave no error";
    } catch (const AutomationError& e) {
        // The number is WMI's code for an invalid query, 0x80041017 read as a signed 32-bit value,
        // so a script that checks for it behaves as it would on Windows.
        EXPECT_EQ(e.number(), -2147217385L);
    }
    // The moniker names another computer, which must raise instead of quietly answering with the
    // local jobs.
    EXPECT_THROW(qm::automation::GetObject(QStringLiteral("winmgmts:\\\\other\\root")), AutomationError);
    waitDone(id);
}
