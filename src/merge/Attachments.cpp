/*
 * Fills the attachment placeholders for one item. FillAttachments passes over the attachments
 * once, leaves out the excluded ones, gathers names and count, and turns each into a file path
 * only when the template holds the PRINT or LINK placeholder. Files are printed or opened during
 * that pass, while links are collected and inserted afterwards, when the placeholders are
 * replaced. The helpers clean a file name, prepare the folder and save a copy under a temporary
 * name before it gets its real one. Which document is filled, and whether by Word or Excel, comes
 * from printRun().
 */
#include "merge/Attachments.h"

#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/TextHelpers.h"
#include "merge/ExcelSpecials.h"
#include "merge/FillSupport.h"
#include "merge/PrintOutput.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "platform/automation/Resume.h"
#include "platform/win/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::merge {

using automation::resume;
using automation::Variant;
namespace w = office::word;

QString AttachmentsFolder() { return app::GetSpecialFolder(app::Csidl::Personal) + QStringLiteral("AttachmentsQuillmar"); }

QString PrepareExclusionList(const QString& text)
{
    QString s = text.trimmed();
    s.replace(QLatin1Char(';'), QLatin1Char(','));
    s.replace(QStringLiteral(", "), QStringLiteral(","));
    s.replace(QStringLiteral(" ,"), QStringLiteral(","));
    return QLatin1Char(',') + s + QLatin1Char(',');
}

// The commas around the name make it match whole entries only: "x.pdf" is not found in
// ",max.pdf,".
bool IsExcludedAttachment(const QString& preparedList, const QString& fileName)
{
    return preparedList.contains(QLatin1Char(',') + fileName + QLatin1Char(','), Qt::CaseInsensitive);
}

QString SafeAttachmentFileName(const QString& name)
{
    QString s = name;
    // With backslashes turned round, the cut below works on both kinds of path: "C:\tmp\a.pdf"
    // becomes "a.pdf". A name ending in a separator leaves an empty piece and ends up as
    // "attachment".
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    s = s.section(QLatin1Char('/'), -1);
    // Control characters (a newline, say) make names that nobody can type or see.
    for (int i = s.size() - 1; i >= 0; --i)
        if (s[i].category() == QChar::Other_Control)
            s.remove(i, 1);
    // Trimming comes after the control characters are gone, as blanks may have stood behind them,
    // and before the test, so that " .. " is caught.
    s = s.trimmed();
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
        s = QStringLiteral("attachment");
    return s;
}

bool PrepareAttachmentsFolder(const QString& folder)
{
    QDir().mkpath(folder);
    // The folder itself must not lead elsewhere: copies would land wherever the link points.
    struct stat st {};
    // lstat describes a link itself, where stat would describe its target. mkpath is content with
    // a link to a directory, so the test is needed even after it.
    return !(::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISLNK(st.st_mode));
}

// The folder is held open by a descriptor, so creating, checking and renaming act on the same
// directory even if its path changes meanwhile; only save works by path. Each step runs only while
// ok holds, and an existing file called name is untouched until the final rename.
bool SaveWithoutFollowingLinks(const QString& folder, const QString& name,
                               const std::function<void(const QString&)>& save)
{
    // The name must be a single path piece, because renameat resolves it from dirFd and a "/" or
    // ".." would lead out of the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    const QByteArray dir = QFile::encodeName(folder);
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    // A fresh name of our own, made with O_EXCL, takes the content; renaming it then replaces
    // whatever has the target's name (a planted or dangling link included) instead of following it.
    QByteArray fresh;
    int fd = -1;
    // A name that is taken makes openat fail, and the next round draws another. Other failures,
    // such as a folder without write permission, also use up the 100 tries and end in false.
    for (int i = 0; i < 100 && fd < 0; ++i) {
        fresh = QByteArray(".quillmar-") + QByteArray::number(::getpid()) + '-' +
                QByteArray::number(QRandomGenerator::global()->generate64() + i, 36);
        fd = ::openat(dirFd, fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        ::close(dirFd);
        return false;
    }
    ::close(fd);
    const QString freshPath = folder + QLatin1Char('/') + QFile::decodeName(fresh);
    bool ok = automation::resume([&] { save(freshPath); }).ok();
    struct stat st {};
    // save may have put something else at that path, so what lies there now must still be a
    // regular file before it gets the final name.
    ok = ok && ::fstatat(dirFd, fresh.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    ok = ok && ::renameat(dirFd, fresh.constData(), dirFd, QFile::encodeName(name).constData()) == 0;
    if (!ok)
        ::unlinkat(dirFd, fresh.constData(), 0);
    ::close(dirFd);
    return ok;
}

bool IsProgramOrLauncher(const QString& path)
{
    // What a desktop would run or install rather than show.
    static const QStringList refused = {
        QStringLiteral("application/x-executable"), QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-sharedlib"), QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-shellscript"), QStringLiteral("application/x-csh"),
        QStringLiteral("application/x-perl"), QStringLiteral("text/x-python"), QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-ruby"), QStringLiteral("application/javascript"),
        QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-ms-ne-executable"), QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-ms-shortcut"), QStringLiteral("application/x-bat"),
        QStringLiteral("application/x-java-archive"), QStringLiteral("application/x-java-jnlp-file"),
        QStringLiteral("application/vnd.appimage"), QStringLiteral("application/x-iso9660-appimage"),
        QStringLiteral("application/x-appimage"), QStringLiteral("application/vnd.flatpak.ref"),
        QStringLiteral("application/vnd.flatpak"), QStringLiteral("application/vnd.debian.binary-package"),
        QStringLiteral("application/x-rpm"), QStringLiteral("application/x-desktop-launcher"),
        QStringLiteral("application/x-executable-script"), QStringLiteral("application/x-mswinurl"),
        QStringLiteral("application/x-powershell"), QStringLiteral("text/vbscript"),
    };
    QMimeDatabase db;
    // One file name can belong to several types, and the content may say something else again. All
    // answers are tested, so a script named "x.pdf" can still be refused by its content.
    QList<QMimeType> types = db.mimeTypesForFileName(QFileInfo(path).fileName());
    types << db.mimeTypeForFile(path, QMimeDatabase::MatchContent) << db.mimeTypeForFile(path);
    for (const QMimeType& t : types) {
        // Ancestors and aliases count as well, so a type derived from a refused one is refused
        // without being in the list.
        QStringList names = t.allAncestors();
        names << t.name() << t.aliases();
        for (const QString& n : names)
            if (refused.contains(n))
                return true;
    }
    return false;
}

namespace {

// The run's document in front again after an attachment's own program took over.
void reactivateDocument()
{
    // Later steps type into the application's Selection, which belongs to the active document.
    // Nothing is activated when the run's document is in front already, and errors are ignored.
    PrintRunState& run = printRun();
    resume([&] {
        if (run.IsWord) {
            if (run.WordApp && run.WordApp->ActiveDocument() != run.WordDoc)
                run.WordDoc.Activate();
        } else if (run.ExcelApp && run.ExcelDoc) {
            const auto active = run.ExcelApp->ActiveWorkbook();
            if (!active || !(*active == *run.ExcelDoc))
                run.ExcelDoc->Activate();
        }
    });
}

} // namespace

void FillAttachments(int mode, const Variant& item, const QDateTime& itemDate, const QString& prefix)
{
    PrintRunState& run = printRun();
    const QString userIni = app::state().settings.UserIniPath;
    const QString excluded = PrepareExclusionList(app::ReadIni(QStringLiteral("Attachments"), QStringLiteral("Suppress"),
                                                               QString(), userIni));
    const bool printFirst = app::ReadIni(QStringLiteral("Attachments"), QStringLiteral("First"), QStringLiteral("0"), userIni)
                                .trimmed() == QLatin1String("1");

    // With the prefix "DL" this is "#DLAttachmentsPRINT". This placeholder and the LINK one act as
    // switches: without either, no attachment is saved, printed or opened.
    const QString tokPrint = QStringLiteral("#") + prefix + QStringLiteral("AttachmentsPRINT");
    const QString tokLink = QStringLiteral("#") + prefix + QStringLiteral("AttachmentsLINK");
    const bool wantPrint = run.TemplateText.contains(tokPrint);
    const bool wantLink = run.TemplateText.contains(tokLink);

    const QString folder = AttachmentsFolder();
    std::optional<bool> folderUsable; // checked when the first copy is saved
    const QString datePrefix = AttachmentDatePrefix(itemDate);
    QString names, lastSaved;
    // The names given out so far, each between backslashes. SafeAttachmentFileName leaves no
    // backslash in a name, so the separator cannot be mistaken for part of one.
    QString savedNames = QStringLiteral("\\");
    QStringList links; // folder, file, text: three per attachment
    bool linkFlag = false;
    long count = 0;

    const auto cls = resume([&] { return item.get(QStringLiteral("Class")).toLong(); });
    if (cls.ok() && cls.value() == 47) {
        count = resume([&] { return long(item.get(QStringLiteral("Attachments")).get(QStringLiteral("Count")).toLong()); }).value();
    } else {
        const auto list = resume([&] { return item.get(QStringLiteral("Attachments")).toObject()->enumerate(); });
        for (const Variant& att : list.value()) {
            const auto fn = resume([&] { return att.get(QStringLiteral("Filename")).toString(); });
            if (fn.failed())
                continue;
            QString name = fn.value();
            if (IsExcludedAttachment(excluded, name))
                continue;
            names += name + QStringLiteral("; ");
            ++count;
            if (!wantLink && !wantPrint)
                continue;

            QString file;
            const QString pathName = resume([&] { return att.get(QStringLiteral("PathName")).toString(); }).value();
            if (pathName.isEmpty()) {
                // Safe first, then counted: "a/x.pdf" and "b/x.pdf" are two copies of x.pdf.
                name = SafeAttachmentFileName(name);
                // Three attachments called x.pdf become "x.pdf", "2x.pdf" and "3x.pdf". A real
                // "2x.pdf" after them finds its name taken and becomes "22x.pdf". Letter case
                // counts in this comparison.
                int n = 1;
                while (savedNames.contains(QLatin1Char('\\') + (n == 1 ? QString() : QString::number(n)) + name +
                                           QLatin1Char('\\')))
                    ++n;
                if (n > 1)
                    name = QString::number(n) + name;
                savedNames += name + QLatin1Char('\\');
                if (!folderUsable) {
                    folderUsable = PrepareAttachmentsFolder(folder);
                    if (!*folderUsable)
                        win::MsgBox(QStringLiteral("Attachments are not saved: the folder") + QStringLiteral("\r\n") + folder +
                                        QStringLiteral("\r\n") + QStringLiteral("is a link to another place."),
                                    win::vb::OKOnly | win::vb::Exclamation, win::appTitle());
                }
                if (!*folderUsable)
                    continue; // nothing of it may be printed, opened or linked from there
                const QString saved = datePrefix + QLatin1Char('_') + name;
                lastSaved = saved;
                SaveWithoutFollowingLinks(folder, saved, [&](const QString& path) {
                    att.call(QStringLiteral("SaveAsFile"), {path});
                });
                // The link text drops 14 characters, which gives the bare name only while
                // datePrefix and the underscore are 14 long together; a change to one needs a
                // change to the other.
                links << folder << saved << saved.mid(14);
                file = folder + QLatin1Char('/') + saved;
            } else {
                QString native = pathName;
                QString linkFolder = pathName;
                // PathName may end in the file name: "/srv/docs/plan.pdf" with "plan.pdf" gives
                // the folder "/srv/docs". Otherwise PathName is taken as the folder itself.
                // Nothing is copied in this branch.
                if (native.endsWith(name)) {
                    linkFolder = native.left(native.size() - name.size());
                    if (linkFolder.endsWith(QLatin1Char('/')) || linkFolder.endsWith(QLatin1Char('\\')))
                        linkFolder.chop(1);
                }
                links << linkFolder << name << name;
                file = linkFolder + QLatin1Char('/') + name;
            }

            if (wantPrint) {
                if (mode != 0) {
                    if (IsProgramOrLauncher(file))
                        win::MsgBox(QStringLiteral("This attachment is a program or a launcher and is not opened:") +
                                        QStringLiteral("\r\n") + file,
                                    win::vb::OKOnly | win::vb::Exclamation, win::appTitle());
                    else
                        app::ShellOpen(file);
                } else {
                    PrintAttachments(file, false);
                    if (printFirst)
                        PrintAttachments(QString(), true);
                }
                reactivateDocument();
            }
            if (wantLink)
                linkFlag = true;
        }
        if (!names.isEmpty())
            names.chop(2);
    }

    ReplaceText(tokPrint, QString(), false, true, true);

    if (linkFlag) {
        // A pattern for the copies that share this item's date prefix, filled in only when the
        // pass came to saving a copy; attachments linked in place do not lead here.
        if (!lastSaved.isEmpty())
            ReplaceText(QStringLiteral("#") + prefix + QStringLiteral("AttachmentsPath"),
                        folder + QLatin1Char('/') + datePrefix + QStringLiteral("_*.*"), false, true, true);
        if (run.IsWord && run.WordApp) {
            resume([&] {
                w::Selection sel = run.WordApp->Selection();
                if (!LocateToken(sel, tokLink))
                    return;
                // links holds three entries per attachment, hence the step. Each link and each
                // paragraph has its own resume, so one that fails does not cost the others.
                for (int k = 0; k + 2 < links.size(); k += 3) {
                    resume([&] {
                        run.WordDoc.Hyperlinks().Add(sel.Range(), links[k] + QLatin1Char('/') + links[k + 1], QString(),
                                                     QString(), links[k + 2]);
                    });
                    resume([&] { sel.TypeParagraph(); });
                }
            });
        } else if (!run.IsWord) {
            ExcelAttachmentLinks(tokLink, links);
        }
    }

    ReplaceText(QStringLiteral("#<") + prefix + QStringLiteral("Attachments>"), names, true, true, true);
    // A count of 0 appears as nothing instead of "0".
    ReplaceText(QStringLiteral("#") + prefix + QStringLiteral("AttachmentsCount"), count == 0 ? QString() : QString::number(count),
                false, true, true);
}

} // namespace qm::merge
