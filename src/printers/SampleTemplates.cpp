/*
 * Copies the sample templates into the user's template folder, skipping names that are already
 * taken there.
 */
#include "printers/SampleTemplates.h"

#include "platform/win/ShellFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm::printers {

int InstallSampleTemplates(const QString& templateDir, const QString& sourceDir)
{
    const QString from = sourceDir.isEmpty() ? win::programFolder() + QStringLiteral("/templates") : sourceDir;
    QDir src(from);
    if (!src.exists() || templateDir.isEmpty())
        return 0;
    // Comes after the source check, so a missing source folder does not leave a new empty target
    // behind.
    QDir().mkpath(templateDir);
    int copied = 0;
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Readable)) {
        if (fi.fileName().startsWith(QLatin1Char('.')))
            continue;
        const QString target = QDir(templateDir).filePath(fi.fileName());
        // exists() follows links and is false for a broken one, so the link itself is tested too.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (QFile::copy(fi.filePath(), target)) {
            // The copy takes over the source's permissions; this makes it writable for the owner
            // even if the source was read-only.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            ++copied;
        }
    }
    return copied;
}

} // namespace qm::printers
