/*
 * Sets up a print queue for the test program, finds the folder its jobs land in, waits for a job's
 * PDF and extracts the text. The work is done through the CUPS command line tools and pdftotext,
 * and failures come back as empty strings rather than exceptions.
 */
#include "support/PrintedPdfs.h"

#include "platform/automation/Error.h"
#include "platform/automation/Shutdown.h"
#include "platform/spooler/Spooler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>

#include <pwd.h>
#include <unistd.h>

namespace qm::test {

QString cupsPdfFolder(const QString& user)
{
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        // Anchored at the start, so a commented-out "#Out" line does not match; when several lines
        // match, the last one wins.
        const QRegularExpression line(QStringLiteral("^Out\\s+(\\S.*)$"));
        for (const QByteArray& raw : conf.readAll().split('\n')) {
            const auto m = line.match(QString::fromUtf8(raw).trimmed());
            if (m.hasMatch())
                out = m.captured(1).trimmed();
        }
    }
    const passwd* pw = getpwnam(user.toUtf8().constData());
    out.replace(QStringLiteral("${USER}"), user);
    // With "Out ${HOME}/PDF" and a home of /home/u the result is /home/u/PDF. A user without a
    // passwd entry gets an empty home, which leaves /PDF.
    out.replace(QStringLiteral("${HOME}"), pw ? QString::fromUtf8(pw->pw_dir) : QString());
    return out;
}

QString ownPdfQueue()
{
    // The static runs the setup once per process, so later calls return the same name, or the same
    // empty string after a failure.
    static const QString queue = [] {
        // The process id keeps test programs that run side by side from claiming the same queue.
        const QString name = QStringLiteral("QuillmarTest_%1").arg(::getpid());
        QProcess p;
        p.start(QStringLiteral("lpadmin"),
                {QStringLiteral("-p"), name, QStringLiteral("-v"), QStringLiteral("cups-pdf:/"), QStringLiteral("-E"),
                 QStringLiteral("-P"), QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"), QStringLiteral("-o"),
                 QStringLiteral("pdftops-renderer-default=pdftocairo")});
        if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QString();
        // Registered as soon as the queue exists, so it is removed even when setting the default
        // printer fails below.
        automation::atShutdown([name] { QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}); });
        QProcess::execute(QStringLiteral("cupsenable"), {name});
        QProcess::execute(QStringLiteral("cupsaccept"), {name});
        try {
            spooler::setDefaultPrinter(name); // the test HOME's options file, never the system's
        } catch (const automation::AutomationError&) {
            return QString();
        }
        return name;
    }();
    return queue;
}

QString currentUser()
{
    // LOGNAME counts only when USER is unset; a USER that is set but empty goes on to the passwd
    // lookup.
    const QString user = qEnvironmentVariable("USER", QString::fromLocal8Bit(qgetenv("LOGNAME")));
    if (!user.isEmpty())
        return user;
    const passwd* pw = getpwuid(getuid());
    return pw ? QString::fromUtf8(pw->pw_name) : QStringLiteral("root");
}

QString waitForPdf(const QString& folder, int jobId, int ms)
{
    QElapsedTimer t;
    t.start();
    // The "-job_" before the number keeps job 12 from matching a file that ends in "-job_112.pdf".
    const QString suffix = QStringLiteral("-job_%1.pdf").arg(jobId);
    while (t.elapsed() < ms) {
        for (const QString& f : QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files))
            if (f.endsWith(suffix))
                return folder + QLatin1Char('/') + f;
        QThread::msleep(100);
    }
    return {};
}

QString pdfText(const QString& pdf, bool keepLayout)
{
    QStringList args{pdf, QStringLiteral("-")};
    if (keepLayout)
        args.prepend(QStringLiteral("-layout"));
    // A loaded machine can fail the fork or the read for a moment; an empty text would then look
    // like a document that printed nothing.
    QString why;
    // Up to four attempts with half a second between them; the first clean exit ends the loop,
    // even if its text is empty.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0)
            QThread::msleep(500);
        QProcess p;
        p.start(QStringLiteral("pdftotext"), args);
        if (!p.waitForStarted(10000)) {
            why = p.errorString();
            continue;
        }
        if (!p.waitForFinished(30000)) {
            // Kills the hung process and waits for it to end before the next attempt starts a new
            // one.
            p.kill();
            p.waitForFinished(1000);
            why = QStringLiteral("no end within 30 s");
            continue;
        }
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return QString::fromUtf8(p.readAllStandardOutput());
        why = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    }
    // Callers get the same empty string for a failure as for a PDF without text, so the last
    // reason goes to stderr.
    std::fprintf(stderr, "pdftotext %s: %s\n", qPrintable(pdf), qPrintable(why));
    return {};
}

} // namespace qm::test
