/*
 * Shared helpers of the fillers: they turn values into text in the system's formats, find and tidy
 * places in a Word document, and keep the run's temporary files. The file helpers build on
 * PrivateTempFolder, which makes one folder on first use and hands it out again; an empty path
 * from any of them means failure.
 */
#include "merge/FillSupport.h"

#include "merge/ReplaceText.h"
#include "merge/TemplateRules.h"

#include "app/Settings.h"
#include "platform/automation/Locale.h"
#include "platform/automation/Resume.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::merge {

QString ShortDateText(const QDateTime& d) { return automation::formatShortDate(d.date()); }

QString ShortTimeText(const QDateTime& d) { return QLocale::system().toString(d.time(), QLocale::ShortFormat); }

QString ShortDateTimeText(const QDateTime& d) { return ShortDateText(d) + QLatin1Char(' ') + ShortTimeText(d); }

// Digits from the largest unit to the smallest, so that names with this prefix sort by time
// whatever the system's date format.
QString AttachmentDatePrefix(const QDateTime& d) { return d.toString(QStringLiteral("yyyyMMdd-HHmm")); }

QString NumberText(double x, int decimals)
{
    QLocale l = QLocale::system();
    // 1234.5 with two decimals becomes "1234.50", with the system's decimal sign but no thousands
    // separator.
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(x, 'f', decimals);
}

QString ValueText(const automation::Variant& v)
{
    using automation::VarKind;
    switch (v.kind()) {
    case VarKind::Double: {
        QLocale l = QLocale::system();
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        // Fifteen significant digits hide binary rounding: 0.30000000000000004 is written as 0.3.
        // Very large or small values switch to exponent form.
        return l.toString(v.toDouble(), 'g', 15);
    }
    default: return v.toString();
    }
}

bool LocateToken(office::word::Selection& sel, const QString& token)
{
    namespace w = office::word;
    // What the caller puts in there may lie anywhere in the text.
    WholeTextEdited();
    // A hit moves the selection onto the token, ready for the caller to overwrite. Comparing the
    // text confirms it, since a search without a hit leaves the selection where it was.
    return automation::resume([&] {
               w::Find& f = sel.Find();
               PrepareFind(f, token, QString(), false, w::wdFindContinue);
               f.Execute();
               return sel.Text() == token;
           })
        .value();
}

void RemoveEndingParagraphMark(office::word::Selection& sel, long before)
{
    using automation::resume;
    // `before` is the selection's start before an insertion; a negative value switches that check
    // off. With before 40 and a start of 58, the character at 57 is examined; with a start of 40
    // nothing was inserted and nothing may be deleted.
    const long at = resume([&] { return sel.Start(); }).valueOr(-1);
    if (at < 0 || (before >= 0 && at <= before) || at == 0)
        return;
    if (resume([&] { sel.setStart(at - 1); }).failed())
        return;
    if (resume([&] { return sel.Text(); }).value() == QString(QChar(13)))
        resume([&] { sel.Delete(office::word::wdCharacter, 1); });
    else
        resume([&] { sel.setStart(at); });
}

// The folder lasts as long as the program: QTemporaryDir deletes it with its contents when the
// static is destroyed.
QString PrivateTempFolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    // A folder that went away (a cleaner of the TEMP folder, a new TEMP) is made anew.
    if (!dir || !dir->isValid() || !QFileInfo(dir->path()).isDir()) {
        // The TEMP folder itself may have gone too.
        QDir().mkpath(app::GetTempFolder());
        // QTemporaryDir makes the folder with mkdtemp: a fresh name, owner-only access.
        dir = std::make_unique<QTemporaryDir>(app::GetTempFolder() + QStringLiteral("quillmar-XXXXXX"));
        // The invalid object stays in dir, and the test above makes the next call try again.
        if (!dir->isValid())
            return {};
    }
    return dir->path() + QLatin1Char('/');
}

QString ContactPictureFile()
{
    // Always the same path, whether or not the file exists, so that the code writing the picture
    // and the code inserting it agree on it.
    const QString folder = PrivateTempFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("ContactPicture.jpg");
}

QString WritePrivateTempFile(const QString& name, const QByteArray& bytes)
{
    const QString folder = PrivateTempFolder();
    // Only a plain file name is accepted, so the file cannot land outside the private folder.
    if (folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") ||
        name == QLatin1String("."))
        return {};
    const QString path = folder + name;
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    // O_EXCL refuses an existing file, hence the unlink just before, which lets a name be used
    // again. Mode 0600 gives access to the owner alone.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    qsizetype done = 0;
    bool ok = true;
    // write may take less than it is given: if 4096 of 10000 bytes go out, the next round starts
    // at 4096 with 5904 left.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            ok = false;
            break;
        }
        done += n;
    }
    // A write error may be reported only on closing, so a failing close also counts as a failed
    // file and the file is removed.
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(native.constData());
        return {};
    }
    return path;
}

} // namespace qm::merge
