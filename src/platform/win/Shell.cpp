/*
 * Runs the verbs "open" and "print": opening ends in xdg-open, printing in the spooler, and both
 * answer with the codes of shellresult. ShellExecute is the entry; it clears the job number,
 * offers the call to the newest living ShellScript and only then goes by the verb's name. An open
 * first tells addresses from paths, and a local path must exist and have a default program before
 * anything is started. The active script and the last job number are plain globals without a lock,
 * so calls and scripts have to stay on one thread.
 */
#include "platform/win/Shell.h"

#include "platform/automation/Resume.h"
#include "platform/automation/SameCpu.h"
#include "platform/spooler/Spooler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>


namespace qm::win {

namespace {

// Top of a stack of living scripts, chained through previous_; null when there is none.
ShellScript* activeScript = nullptr;
int gLastPrintJob = 0;

// At least two characters must stand before the colon, so "mailto:x" is an address and a drive
// path such as "C:\x" is not.
bool looksLikeAddress(const QString& target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}

// With no directory given, a relative file is taken from the process's current folder.
QString resolve(const QString& file, const QString& directory)
{
    QFileInfo fi(file);
    if (fi.isAbsolute() || directory.isEmpty())
        return fi.absoluteFilePath();
    return QDir(directory).absoluteFilePath(file);
}

// Whether xdg-mime names a default program for the type or one of the types it derives from.
// Without xdg-mime the answer is left to xdg-open.
bool hasAssociation(const QString& path)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true;
    QMimeDatabase db;
    QMimeType type = db.mimeTypeForFile(path);
    QStringList names{type.name()};
    names += type.allAncestors();
    for (const QString& name : names) {
        // The type itself is asked first, then its ancestors, so a source file without a program
        // of its own can still open with the one for text/plain.
        QProcess p;
        p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), name});
        // A query that hangs is killed after 5 seconds and waited for, so that p is not destroyed
        // with its process still running; the next type is then tried.
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(1000);
            continue;
        }
        if (!p.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    return false;
}

int startDetached(const QString& program, const QStringList& args, const QString& directory)
{
    QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return shellresult::NoAssociation;
    // A folder that does not exist would make the start fail, so it is dropped and the program
    // inherits the current one.
    QString wd = QFileInfo(directory).isDir() ? directory : QString();
    const automation::SameCpuScope::Free free; // the program outlives the run
    // Success means that the program was started, not that it managed to open the target.
    return QProcess::startDetached(exe, args, wd) ? shellresult::Success : shellresult::NoAssociation;
}

int openVerb(const QString& file, const QString& directory)
{
    if (file.isEmpty())
        return shellresult::FileNotFound;
    QString local;
    // A file name may itself look like an address, such as "notes:1.txt"; an existing file wins.
    if (looksLikeAddress(file) && !QFileInfo::exists(resolve(file, directory))) {
        QUrl url(file, QUrl::StrictMode);
        if (!url.isValid())
            return shellresult::InvalidAddress;
        const QString scheme = url.scheme().toLower();
        // A web or ftp address can parse without a host and still lead nowhere. Others, such as
        // mailto:, have no host by nature and are not held to this.
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")) &&
            url.host().isEmpty())
            return shellresult::InvalidAddress;
        if (!url.isLocalFile())
            return startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}, directory);
        // A file: address joins the plain paths here and has to pass the same two checks below.
        local = url.toLocalFile();
    } else {
        local = resolve(file, directory);
    }
    if (!QFileInfo::exists(local))
        return shellresult::FileNotFound;
    if (!hasAssociation(local))
        return shellresult::NoAssociation;
    return startDetached(QStringLiteral("xdg-open"), {local}, directory);
}

// Goes by the suffix, because csv and html files derive from text/plain and would otherwise pass
// isSpoolerFile.
bool isOfficeFile(const QString& path)
{
    static const QStringList suffixes{
        QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("docm"), QStringLiteral("dot"),
        QStringLiteral("dotx"), QStringLiteral("dotm"), QStringLiteral("rtf"),  QStringLiteral("odt"),
        QStringLiteral("ott"),  QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("xlsm"),
        QStringLiteral("xlt"),  QStringLiteral("xltx"), QStringLiteral("xltm"), QStringLiteral("ods"),
        QStringLiteral("ots"),  QStringLiteral("csv"),  QStringLiteral("ppt"),  QStringLiteral("pptx"),
        QStringLiteral("odp"),  QStringLiteral("htm"),  QStringLiteral("html")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

bool isSpoolerFile(const QString& path)
{
    QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList names{type.name()};
    names += type.allAncestors();
    for (const QString& n : names)
        if (n == QLatin1String("application/pdf") || n == QLatin1String("application/postscript") ||
            n.startsWith(QLatin1String("image/")) || n == QLatin1String("text/plain"))
            return true;
    return false;
}

int printVerb(const QString& file, const QString& directory)
{
    gLastPrintJob = 0;
    if (file.isEmpty())
        return shellresult::FileNotFound;
    const QString path = resolve(file, directory);
    if (!QFileInfo(path).isFile())
        return shellresult::FileNotFound;
    // Office files and HTML are not handed to an office of the user's own (their profile, their
    // macro settings, remote references fetched): whoever prints them does so through an office
    // instance of the program.
    if (isOfficeFile(path) || !isSpoolerFile(path))
        return shellresult::NoAssociation;
    // Having no printer counts as having no program for the verb (31); 29 is kept for a job that
    // was tried and failed.
    if (spooler::defaultPrinter().isEmpty())
        return shellresult::NoAssociation;
    const auto job = automation::resume([&] { return spooler::printFile(path, QFileInfo(path).fileName()); });
    if (job.failed())
        return shellresult::RequestFailed;
    // Stored only on success, so every failure above leaves 0.
    gLastPrintJob = job.value();
    return shellresult::Success;
}

} // namespace

ShellScript::ShellScript(std::function<std::optional<int>(const ShellRequest&)> answer)
    : answer_(std::move(answer)), previous_(activeScript)
{
    activeScript = this;
}

// Scripts must end in the reverse order of their making, as nested locals do, or activeScript
// would be left pointing at the wrong one.
ShellScript::~ShellScript()
{
    activeScript = previous_;
}

QString defaultPrinterName() { return spooler::defaultPrinter(); }

int lastPrintJobId() { return gLastPrintJob; }

int ShellExecute(QWidget* owner, const QString& verb, const QString& file, const QString& parameters,
                 const QString& directory, int showCommand)
{
    // Cleared for every verb, so an "open" or a call answered by a script also leaves 0 behind.
    gLastPrintJob = 0;
    if (activeScript) {
        ShellRequest r{verb, file, parameters, directory, showCommand};
        // Recorded before the answer is known, so requests() also holds the calls that go through.
        // Outer scripts are neither told nor asked.
        activeScript->requests_.append(r);
        if (!activeScript->answer_)
            return shellresult::Success;
        if (auto result = activeScript->answer_(r))
            return *result;
    }
    if (verb.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0 || verb.isEmpty())
        return openVerb(file, directory);
    if (verb.compare(QLatin1String("print"), Qt::CaseInsensitive) == 0)
        return printVerb(file, directory);
    return shellresult::NoAssociation;
}

} // namespace qm::win
