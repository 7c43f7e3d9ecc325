#include "support/PrintedPdfs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <pwd.h>

namespace qm::test {

QString cupsPdfFolder(const QString& user)
{
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        const QRegularExpression line(QStringLiteral("^Out\\s+(\\S.*)$"));
        for (const QByteArray& raw : conf.readAll().split('\n')) {
            const auto m = line.match(QString::fromUtf8(raw).trimmed());
            if (m.hasMatch())
                out = m.captured(1).trimmed();
        }
    }
    const passwd* pw = getpwnam(user.toUtf8().constData());
    out.replace(QStringLiteral("${USER}"), user);
    out.replace(QStringLiteral("${HOME}"), pw ? QString::fromUtf8(pw->pw_dir) : QString());
    return out;
}

QString currentUser()
{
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
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace qm::test
