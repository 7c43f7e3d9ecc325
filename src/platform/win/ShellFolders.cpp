/*
 * Finds folders from QStandardPaths, environment variables and fixed places, looking them up again
 * on each call and creating none of them.
 */
#include "platform/win/ShellFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qm::win {

namespace {

// The size test keeps the root "/" from being cut to nothing.
QString cleanFolder(const QString& p)
{
    if (p.isEmpty())
        return {};
    QString c = QDir::cleanPath(p);
    while (c.size() > 1 && c.endsWith(QLatin1Char('/')))
        c.chop(1);
    return c;
}

// A variable that is set but empty counts as unset, so callers move on to their next choice.
QString envPath(const char* name)
{
    return qEnvironmentVariableIsEmpty(name) ? QString() : qEnvironmentVariable(name);
}

} // namespace

QString shellFolderPath(int id)
{
    switch (id) {
    case csidl::Personal:
        return cleanFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    case csidl::AppData:
        return cleanFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    case csidl::CommonAppData: {
        QString shared = envPath("QUILLMAR_COMMON_APPDATA");
        if (!shared.isEmpty())
            return cleanFolder(shared);
        return cleanFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    }
    case csidl::ProgramFiles:
        return QStringLiteral("/opt");
    default:
        return {};
    }
}

// The text comes back as it was set, so unlike the result of shellFolderPath it may end in a
// slash.
QString tempPathFromEnvironment()
{
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        QString p = envPath(name);
        if (!p.isEmpty())
            return p;
    }
    return QStringLiteral("/tmp");
}

QString programFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    // The path is empty when no application object exists yet.
    if (dir.isEmpty())
        return QDir::currentPath();
    QDir d(dir);
    // A language folder beside the executable wins, even in a folder named bin. Otherwise /usr/bin
    // leads to /usr/share/quillmar, or stays /usr/bin if that folder is missing.
    if (d.dirName() == QLatin1String("bin") && !QFileInfo::exists(dir + QStringLiteral("/language"))) {
        QString share = QDir::cleanPath(dir + QStringLiteral("/../share/quillmar"));
        if (QFileInfo(share).isDir())
            return share;
    }
    return dir;
}

} // namespace qm::win
