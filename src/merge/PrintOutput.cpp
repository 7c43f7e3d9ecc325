#include "merge/PrintOutput.h"

#include "app/SharedState.h"
#include "merge/PrintRunHost.h"
#include "merge/PrintRunState.h"
#include "merge/RunPause.h"
#include "platform/automation/CreateObject.h"
#include "platform/automation/Resume.h"
#include "platform/automation/SameCpu.h"
#include "platform/office/Uno.h"
#include "platform/spooler/Spooler.h"
#include "platform/win/Events.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Shell.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace qm::merge {

using automation::resume;

namespace {

constexpr int codeFailedPrint = 30;
constexpr int codeDone = 33;

const QString programsFolder()
{
    return QStringLiteral("/opt/");
}

// A viewer that prints a file from its command line: looked up under the programs folder, then
// on PATH.
struct Viewer {
    QString optPath;   // below the programs folder
    QString pathName;  // the program's name on PATH
    bool fileFirst;    // "prog" "file" /print rather than "prog" /print "file"
    QString printFlag;
};

QString locate(const Viewer& v)
{
    const QString opt = programsFolder() + v.optPath;
    if (QFileInfo(opt).isFile() && QFileInfo(opt).isExecutable())
        return opt;
    return QStandardPaths::findExecutable(v.pathName);
}

const QList<Viewer>& pictureViewers()
{
    static const QList<Viewer> v = {
        {QStringLiteral("XnView/xnview"), QStringLiteral("xnview"), false, QStringLiteral("/print")},
        {QStringLiteral("IrfanView/i_view32"), QStringLiteral("i_view32"), true, QStringLiteral("/print")},
    };
    return v;
}

const Viewer& pdfViewer()
{
    static const Viewer v{QStringLiteral("Foxit Software/Foxit Reader/FoxitReader"), QStringLiteral("FoxitReader"),
                          true, QStringLiteral("/p")};
    return v;
}

// Starts the viewer hidden (it has no window of ours to show); true when a process came back.
bool startViewer(const Viewer& v, const QString& program, const QString& file)
{
    QStringList args;
    if (v.fileFirst)
        args << file << v.printFlag;
    else
        args << v.printFlag << file;
    qint64 pid = 0;
    const automation::SameCpuScope::Free free; // the viewer outlives the run
    return QProcess::startDetached(program, args, QString(), &pid) && pid > 0;
}

int shellPrint(const QString& file)
{
    return win::ShellExecute(nullptr, QStringLiteral("print"), file, QString(),
                             QCoreApplication::applicationDirPath(), win::sw::Hide);
}

bool typeIn(const QString& type, const char* list)
{
    return QString::fromLatin1(list).contains(type + QLatin1Char(','), Qt::CaseInsensitive);
}

void message(int code, const QString& file)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    if (code < 31) {
        text = QStringLiteral("Error ") + QString::number(code) + QStringLiteral(" printing attachment") + crlf + file;
    } else if (code == 31) {
        text = QStringLiteral("Associated program for") + crlf + file + crlf;
        if (file.right(4).toLower() == QLatin1String(".pdf"))
            text += QStringLiteral("does not support PRINT. Update to Acrobat Reader 8...") + crlf
                    + QStringLiteral("and for autoclosing Acrobat download \"Acrobat Wrapper 1.0.0.4\"");
        else
            text += QStringLiteral("does not support PRINT. Change \"Open with\"..");
    } else if (code == 32) {
        text = QStringLiteral("Filename attachment not valid: ") + file;
    } else {
        return;
    }
    win::MsgBox(text, win::vb::OKOnly, win::appTitle());
}

// What printing one file gave: the result code, and the spooler job when one is known.
struct Printed {
    int code = codeDone;
    int jobId = 0;
};

bool suffixIn(const QString& file, std::initializer_list<const char*> list)
{
    const QString suffix = file.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), -1).toLower();
    for (const char* s : list)
        if (suffix == QLatin1String(s))
            return true;
    return false;
}

// Text documents and HTML: the office's writer loads them.
bool isTextDocument(const QString& file)
{
    return suffixIn(file, {"doc", "docx", "docm", "dot", "dotx", "dotm", "odt", "ott", "fodt", "rtf", "htm", "html", "xhtml"});
}

bool isSpreadsheet(const QString& file)
{
    return suffixIn(file, {"xls", "xlsx", "xlsm", "xlt", "xltx", "xltm", "ods", "ots", "fods"});
}

Printed shellPrinted(const QString& file)
{
    Printed p;
    p.code = shellPrint(file);
    p.jobId = win::lastPrintJobId();
    return p;
}

// Through an office instance of the program: loaded hidden, read-only, macros never run, HTML
// without its remote references; in an Excel run a Word instance of its own.
Printed printTextDocument(const QString& file)
{
    PrintRunState& run = printRun();
    Printed p;
    std::shared_ptr<word::Application> own;
    word::Document opened;
    if (resume([&] {
            std::shared_ptr<word::Application> app = run.IsWord ? run.WordApp : nullptr;
            if (!app) {
                own = word::Application::from(automation::CreateObject(QStringLiteral("Word.Application")));
                app = own;
            }
            opened = app->Documents().Open(file, false, true);
            p.jobId = int(opened.PrintOut());
        }).failed())
        p.code = codeFailedPrint;
    WaitWordBackgroundPrint();
    resume([&] {
        if (!opened.isNothing())
            opened.Close(false);
    });
    resume([&] {
        if (own)
            own->Quit();
    });
    return p;
}

Printed printSpreadsheet(const QString& file)
{
    Printed p;
    std::shared_ptr<excel::Application> xl;
    std::optional<excel::Workbook> book;
    if (resume([&] {
            xl = excel::Application::from(automation::CreateObject(QStringLiteral("Excel.Application")));
            book = xl->Workbooks().Open(file, 0L, true);
            p.jobId = int(book->PrintOut());
        }).failed())
        p.code = codeFailedPrint;
    WaitWordBackgroundPrint();
    resume([&] {
        if (book)
            book->Close(false);
    });
    resume([&] {
        if (xl)
            xl->Quit();
    });
    return p;
}

Printed printOne(const QString& file)
{
    const QString type = file.right(4).toLower();

    if (typeIn(type, ".gif,.jpg,.bmp,.png,.tif,tiff,jpeg,")) {
        bool started = false;
        for (const Viewer& v : pictureViewers()) {
            const QString program = locate(v);
            if (program.isEmpty())
                continue;
            started = startViewer(v, program, file);
            break;
        }
        Printed p;
        if (!started)
            p.jobId = shellPrinted(file).jobId; // its answer is not looked at
        return p;
    }
    if (type == QLatin1String(".pdf")) {
        const QString program = locate(pdfViewer());
        if (!program.isEmpty()) {
            startViewer(pdfViewer(), program, file);
            return {};
        }
    }
    if (isTextDocument(file))
        return printTextDocument(file);
    if (isSpreadsheet(file))
        return printSpreadsheet(file);
    return shellPrinted(file);
}

// The newest job the spooler knows; 0 when it knows none or cannot be asked.
int newestJob()
{
    const auto jobs = resume([] { return spooler::printJobs(); });
    return jobs.ok() && !jobs.value().isEmpty() ? jobs.value().last().JobId : 0;
}

// For a file handed to a program of its own (a viewer): a job newer than `after` whose name holds
// the file name. Older jobs of the same name (an earlier run's) do not count.
bool jobArrived(const QString& fileName, int after, bool& queryFailed)
{
    const auto jobs = resume([] { return spooler::printJobs(); });
    queryFailed = jobs.failed();
    if (queryFailed)
        return false;
    for (const spooler::PrintJob& job : jobs.value()) {
        const bool found = job.JobId > after && job.Document.contains(fileName, Qt::CaseInsensitive);
        win::DoEvents();
        if (found)
            return true;
    }
    return false;
}

} // namespace

void WaitWordBackgroundPrint()
{
    PrintRunState& run = printRun();
    if (!run.IsWord || !run.WordApp)
        return;
    if (resume([&] { return run.WordApp->Options().PrintBackground; }).valueOr(false)) {
        for (int i = 0; i < 101; ++i) {
            const auto status = resume([&] { return run.WordApp->BackgroundPrintingStatus(); });
            if (status.ok() && status.value() == 0)
                break;
            win::DoEvents();
            win::Sleep(100);
            win::DoEvents();
        }
    }
    win::DoEvents();
}

void PrintDocument()
{
    PrintRunState& run = printRun();
    if (run.IsWord) {
        run.WordDoc.PrintOut(); // raises when no job reached the spooler
        WaitWordBackgroundPrint();
        run.WordApp->NormalTemplate().Saved = true;
    } else {
        if (!run.ExcelDoc)
            throw automation::AutomationError(91, QStringLiteral("Object variable not set"));
        run.ExcelDoc->ActiveSheet().PrintOut();
    }
}

bool PrintDocumentReported()
{
    const auto printed = resume([] { PrintDocument(); });
    if (printed.ok())
        return true;
    // An office that went away is reported by the run, with the items printed and not printed.
    if (printed.number() == office::err::ServerUnavailable)
        return false;
    // Once per run (per office instance of a run): a queue that refuses one document refuses
    // the next one too.
    static std::weak_ptr<void> reportedFor;
    PrintRunState& run = printRun();
    std::shared_ptr<void> current = run.IsWord ? std::shared_ptr<void>(run.WordApp.shared()) : std::shared_ptr<void>(run.ExcelApp.shared());
    const bool same = !reportedFor.expired() && !reportedFor.owner_before(current) && !current.owner_before(reportedFor);
    if (!same) {
        reportedFor = current;
        win::MsgBox(QStringLiteral("The document was not printed:") + QStringLiteral("\r\n") + printed.description(),
                    win::vb::OKOnly | win::vb::Exclamation, win::appTitle());
    }
    return false;
}

void PrintAttachments(const QString& file, bool printNow)
{
    PrintRunState& run = printRun();
    if (!printNow) {
        run.PendingAttachments.append(file);
        return;
    }
    if (app::state().run.StopRequested)
        return; // kept for the next printing of the queue

    const QStringList queue = run.PendingAttachments;
    if (queue.size() <= 1)
        return; // nothing queued: no need to ask the spooler
    const bool spoolerReachable = resume([] { return spooler::printJobs(); }).ok();

    for (int i = 1; i < queue.size(); ++i) {
        win::DoEvents();
        int budget = 80;
        const QString path = queue[i];
        if (path.isEmpty())
            continue;
        const int before = spoolerReachable ? newestJob() : 0;
        const Printed printed = printOne(path);
        if (printed.code < 33) {
            message(printed.code, path);
            budget = 0;
        }
        win::DoEvents();
        // A job this print made itself is at the spooler already: nothing to wait for.
        if (!spoolerReachable || printed.jobId > 0)
            continue;
        const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        while (budget > 0) {
            bool failed = false;
            if (jobArrived(fileName, before, failed))
                break;
            if (failed && budget == 80)
                budget = 40;
            win::Sleep(200);
            win::DoEvents();
            budget -= 2;
        }
    }

    {
        const PrintRunHost* host = activeRunHost();
        if (const int ms = AttachmentPauseMs(host ? host->pauseMs() : QString()); ms > 0)
            PauseUnlessStopped(ms);
    }
    run.clearPending();
}

} // namespace qm::merge
