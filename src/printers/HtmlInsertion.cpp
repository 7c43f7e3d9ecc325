/*
 * Puts a mail's HTML or plain text into a Word document in place of a placeholder.
 * InsertHtmlAtPlaceholder turns plain text into a page, or points the inline pictures of an HTML
 * page at saved attachment copies, then writes the result as UTF-8 to a temporary file that Word
 * inserts and that is removed afterwards. Copies shown in the text this way are blanked in the
 * run's PendingAttachments.
 */
#include "printers/HtmlInsertion.h"

#include "app/SharedState.h"
#include "merge/Attachments.h"
#include "merge/FillSupport.h"
#include "merge/PrintRunState.h"
#include "platform/automation/Resume.h"
#include "platform/office/HtmlClean.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace qm::printers {

using automation::resume;
using automation::Variant;
namespace w = office::word;

namespace {
// Numbers the temporary files: the third call with "a.htm" writes "3a.htm". It goes up before the
// write, so a failed write uses up a number too.
int gHtmlFiles = 0;
} // namespace

int htmlFileCounter() { return gHtmlFiles; }

QString HtmlFromPlainText(QString text)
{
    text.remove(QChar(10));
    // Header lines carry addresses in angle brackets; as markup they would vanish.
    text = text.toHtmlEscaped();
    // The break tags go in after the escaping, which would otherwise turn them into visible text.
    // The line feeds are already gone, so a CR LF pair gives one break and an empty line gives a
    // second.
    text.replace(QChar(13), QStringLiteral("<br>"));
    return QStringLiteral("<html><body><font size=-1>") + text + QStringLiteral("</font></body></html>");
}

QString DeclaredAsUtf8(QString html)
{
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // The group keeps an opening quote and the match stops before the closing one, so
    // charset="iso-8859-1" becomes charset="utf-8" and an unquoted value stays unquoted.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*([\"']?)[^\"'\\s;/>]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The result is built from pieces because the match positions refer to the unchanged html;
    // replacing in place would shift those of the later tags.
    QString out;
    int from = 0;
    auto it = meta.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        QString tag = m.captured(0);
        tag.replace(charset, QStringLiteral("charset=\\1utf-8"));
        out += html.mid(from, m.capturedStart() - from) + tag;
        from = m.capturedEnd();
    }
    return out + html.mid(from);
}

QStringList PointInlinePicturesAtCopies(QString& html, const QList<QPair<QString, QString>>& attachments,
                                        const QDateTime& itemDate)
{
    QStringList used;
    const QString folder = merge::AttachmentsFolder();
    const QString datePrefix = merge::AttachmentDatePrefix(itemDate);
    const QString src = QStringLiteral("src=\"cid:");
    for (const auto& [fileName, contentId] : attachments) {
        if (contentId.isEmpty())
            continue;
        const QString name = merge::SafeAttachmentFileName(fileName.trimmed());
        QString path = folder + QLatin1Char('/') + datePrefix + QLatin1Char('_') + name;
        if (!QFileInfo::exists(path) || !html.contains(QLatin1Char(' ') + src + contentId))
            continue;
        // Attachments of the same name get numbered copies: the first "logo.png" is
        // prefix_logo.png, the second prefix_2logo.png. The number comes from the paths already
        // used in this call, so the attachments must arrive in the message's order.
        int n = 1;
        auto usedName = [&](int k) {
            return folder + QLatin1Char('/') + datePrefix + QLatin1Char('_') + (k == 1 ? QString() : QString::number(k)) + name;
        };
        while (used.contains(usedName(n)))
            ++n;
        path = usedName(n);
        used << path;
        // "file:" and the absolute path: a file address that the office's filter of remote
        // references lets through.
        const QString url = QStringLiteral("file:") + QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()).mid(7);
        html.replace(src + contentId, QStringLiteral("src=\"") + url, Qt::CaseSensitive);
    }
    return used;
}

bool InsertHtmlAtPlaceholder(const QString& placeholder, QString html, const QString& fileName, const Variant& item,
                             const QDateTime& itemDate, bool plain)
{
    const app::OutlookSession& session = app::state().session;
    merge::PrintRunState& run = merge::printRun();
    QStringList used;
    if (plain) {
        html = HtmlFromPlainText(html);
    } else if (html.contains(QStringLiteral("<img "), Qt::CaseInsensitive) && session.RdoActive) {
        // A failure while the message or its attachments are read leaves html as it came and used
        // empty; the text is still inserted.
        resume([&] {
            const QString entryId = item.get(QStringLiteral("EntryID")).toString();
            const QString storeId = item.get(QStringLiteral("Parent")).get(QStringLiteral("StoreID")).toString();
            const Variant msg = session.RdoSession.call(QStringLiteral("GetMessageFromID"), {entryId, storeId});
            QList<QPair<QString, QString>> atts;
            for (const Variant& a : msg.get(QStringLiteral("Attachments")).toObject()->enumerate()) {
                const auto cid = resume([&] { return a.call(QStringLiteral("Fields"), {Variant(0x3712001E)}).toString(); });
                if (cid.failed() || cid.value().isEmpty())
                    continue;
                const auto fn = resume([&] { return a.get(QStringLiteral("Filename")).toString(); });
                if (fn.ok())
                    atts.append({fn.value(), cid.value()});
            }
            used = PointInlinePicturesAtCopies(html, atts, itemDate);
        });
    }
    if (!html.contains(QStringLiteral("<body")))
        html = QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>");

    ++gHtmlFiles;
    // The declared charset and the bytes have to agree, so both are made UTF-8 in the same step.
    const QString file = merge::WritePrivateTempFile(QString::number(gHtmlFiles) + fileName, DeclaredAsUtf8(html).toUtf8());
    if (file.isEmpty())
        return false;

    bool result = false;
    if (run.IsWord && run.WordApp) {
        resume([&] {
            w::Selection sel = run.WordApp->Selection();
            if (!merge::LocateToken(sel, placeholder))
                return;
            // Taken before the insertion, which moves the selection; -1 when it cannot be read.
            const long before = resume([&] { return sel.Start(); }).valueOr(-1);
            // The inline pictures point at our own copies; every other reference is dropped.
            office::setLocalHtmlFolders({merge::AttachmentsFolder(), merge::PrivateTempFolder()});
            // Inserted without a link, so the document does not depend on the file removed below.
            resume([&] { sel.InsertFile(file, QString(), false, false, false); });
            merge::RemoveEndingParagraphMark(sel, before);
            result = true;
            // Entries are cleared, not removed, so the others keep their index. Entry 0 is left
            // out of the search.
            for (const QString& p : used)
                for (int i = 1; i < run.PendingAttachments.size(); ++i)
                    if (run.PendingAttachments[i] == p)
                        run.PendingAttachments[i].clear();
        });
    }
    QFile::remove(file);
    return result;
}

} // namespace qm::printers
