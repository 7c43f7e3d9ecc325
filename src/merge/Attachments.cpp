#include "merge/Attachments.h"

#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/TextHelpers.h"
#include "merge/FillSupport.h"
#include "merge/PrintOutput.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "platform/automation/Resume.h"

#include <QDir>
#include <QFileInfo>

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

bool IsExcludedAttachment(const QString& preparedList, const QString& fileName)
{
    return preparedList.contains(QLatin1Char(',') + fileName + QLatin1Char(','), Qt::CaseInsensitive);
}

QString SafeAttachmentFileName(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    s = s.section(QLatin1Char('/'), -1);
    s.remove(QChar(0));
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
        s = QStringLiteral("attachment");
    return s;
}

namespace {

// The run's document in front again after an attachment's own program took over.
void reactivateDocument()
{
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

    const QString tokPrint = QStringLiteral("#") + prefix + QStringLiteral("AttachmentsPRINT");
    const QString tokLink = QStringLiteral("#") + prefix + QStringLiteral("AttachmentsLINK");
    const bool wantPrint = run.TemplateText.contains(tokPrint);
    const bool wantLink = run.TemplateText.contains(tokLink);

    const QString folder = AttachmentsFolder();
    const QString datePrefix = AttachmentDatePrefix(itemDate);
    QString names, lastSaved;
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
                name = name.trimmed();
                int n = 1;
                while (savedNames.contains(QLatin1Char('\\') + (n == 1 ? QString() : QString::number(n)) + name +
                                           QLatin1Char('\\')))
                    ++n;
                if (n > 1)
                    name = QString::number(n) + name;
                savedNames += name + QLatin1Char('\\');
                if (!QFileInfo(folder).isDir())
                    QDir().mkdir(folder);
                const QString saved = datePrefix + QLatin1Char('_') + SafeAttachmentFileName(name);
                lastSaved = saved;
                resume([&] { att.call(QStringLiteral("SaveAsFile"), {folder + QLatin1Char('/') + saved}); });
                links << folder << saved << saved.mid(14);
                file = folder + QLatin1Char('/') + saved;
            } else {
                QString native = pathName;
                QString linkFolder = pathName;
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
        if (!lastSaved.isEmpty())
            ReplaceText(QStringLiteral("#") + prefix + QStringLiteral("AttachmentsPath"),
                        folder + QLatin1Char('/') + datePrefix + QStringLiteral("_*.*"), false, true, true);
        if (run.IsWord && run.WordApp) {
            resume([&] {
                w::Selection sel = run.WordApp->Selection();
                if (!LocateToken(sel, tokLink))
                    return;
                for (int k = 0; k + 2 < links.size(); k += 3) {
                    resume([&] {
                        run.WordDoc.Hyperlinks().Add(sel.Range(), links[k] + QLatin1Char('/') + links[k + 1], QString(),
                                                     QString(), links[k + 2]);
                    });
                    resume([&] { sel.TypeParagraph(); });
                }
            });
        }
        // The sheet form of the links is the sheet engine's.
    }

    ReplaceText(QStringLiteral("#<") + prefix + QStringLiteral("Attachments>"), names, true, true, true);
    ReplaceText(QStringLiteral("#") + prefix + QStringLiteral("AttachmentsCount"), count == 0 ? QString() : QString::number(count),
                false, true, true);
}

} // namespace qm::merge
