// The .eml drop on the Options tab: every dropped mail file becomes a new item of Drafts.

#include "app/Form1.h"
#include "app/SharedState.h"
#include "platform/automation/CreateObject.h"
#include "platform/automation/Resume.h"
#include "platform/win/Events.h"
#include "platform/win/MessageBox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

namespace qm::app {

using automation::resume;

namespace {

// DraftsFolder goes to GetDefaultFolder and ImportFormatEml to Import as plain numbers, since both
// calls are late bound and bring no named constants with them.
constexpr int DraftsFolder = 16;
constexpr int ImportFormatEml = 1024;
// A mail this large is not read whole into the store; the file stays where it is.
constexpr qint64 MaxEmlBytes = 64LL * 1024 * 1024;

// Takes the file drops of a file manager (text/uri-list) for the drop box.
class EmlDropTarget : public QObject {
public:
    // The window is the parent and deletes this object with itself; installEventFilter takes no
    // ownership of a filter.
    EmlDropTarget(Form1* window) : QObject(window), window_(window) {}

protected:
    // Returning true keeps the event from the line edit, which would otherwise answer the drag
    // itself. A drag without URLs, such as selected text, gets false and goes on to the line edit
    // as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Qt derives QDragMoveEvent from QDropEvent and QDragEnterEvent from QDragMoveEvent,
            // so one cast serves both cases.
            auto* e = static_cast<QDropEvent*>(event);
            if (!e->mimeData()->hasUrls())
                return false;
            e->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            if (!e->mimeData()->hasUrls())
                return false;
            e->acceptProposedAction();
            const QList<QUrl> urls = e->mimeData()->urls();
            window_->EMLImport_OLEDragDrop(urls);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    Form1* window_;
};

} // namespace

void Form1::InstallEmlDrop()
{
    // Without this the widget is sent no drag events and the filter has nothing to catch.
    EMLImport->setAcceptDrops(true);
    EMLImport->installEventFilter(new EmlDropTarget(this));
}

// Works file by file: a failure is noted in refused with its reason and the loop goes on, so one
// bad mail does not stop the others. The user gets a single report after the last file.
void Form1::EMLImport_OLEDragDrop(const QList<QUrl>& files)
{
    QStringList refused;
    auto refuse = [&refused](const QString& name, const QString& why) { refused << name + QStringLiteral(": ") + why; };

    // Both objects are needed before the first file is touched. If both fail, the message gives
    // the reason for the mail object.
    auto safeMail = resume([] { return Variant(automation::CreateObject(QStringLiteral("RDOTovanel.SafeMailItem"))); });
    auto drafts = resume([] {
        return state().session.OutlookApp.call(QStringLiteral("GetNamespace"), {QStringLiteral("MAPI")})
            .call(QStringLiteral("GetDefaultFolder"), {DraftsFolder});
    });
    if (safeMail.failed() || drafts.failed()) {
        win::MsgBox(QStringLiteral("The Drafts folder cannot be reached; nothing was imported.\n") +
                        (safeMail.failed() ? safeMail.description() : drafts.description()),
                    win::vb::Exclamation);
        return;
    }
    const Variant wrapper = safeMail.value();
    const Variant folder = drafts.value();

    int count = 0;
    for (const QUrl& url : files) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        const QFileInfo fi(path);
        if (!url.isLocalFile()) {
            refuse(path, QStringLiteral("not a file on this computer"));
            continue;
        }
        // Tested before the extension, so a folder named old.eml is reported as a folder.
        if (fi.isDir()) {
            refuse(fi.fileName(), QStringLiteral("a folder, not a mail file"));
            continue;
        }
        // Other file types are passed over without a line in the report; a drop of nothing else
        // ends in a beep and no message.
        if (path.right(4).toLower() != QLatin1String(".eml"))
            continue;
        if (!fi.isFile()) {
            refuse(fi.fileName(), QStringLiteral("the file is gone"));
            continue;
        }
        // A file of exactly 67108864 bytes still passes; one byte more is refused as larger than
        // 64 MB.
        if (fi.size() > MaxEmlBytes) {
            refuse(fi.fileName(), QStringLiteral("larger than %1 MB").arg(MaxEmlBytes / (1024 * 1024)));
            continue;
        }
        // The new item has no file until SAVE, so a refused file leaves nothing behind.
        auto imported = resume([&] {
            // The order matters: the wrapper must hold the new item before Import fills it, and
            // SAVE comes last. A failing step skips the rest of the block and its description
            // becomes the reason in the report.
            const Variant item = folder.get(QStringLiteral("Items")).call(QStringLiteral("Add"));
            wrapper.set(QStringLiteral("Item"), item);
            wrapper.call(QStringLiteral("Import"), {path, ImportFormatEml});
            wrapper.call(QStringLiteral("SAVE"));
        });
        if (imported.failed()) {
            refuse(fi.fileName(), imported.description());
            continue;
        }
        ++count;
        win::DoEvents();
    }
    // One wrapper serves the whole loop and would go on holding the last item; a failure to let go
    // of it does not change the report.
    resume([&] { wrapper.set(QStringLiteral("Item"), Variant::nothing()); });

    QString text;
    if (count > 0)
        text = QString::number(count) + QStringLiteral(" messages imported => see Folder Drafts (German \"Entwürfe\")!");
    if (!refused.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + QStringLiteral("Not imported:\n") +
                refused.join(QLatin1Char('\n'));
    if (count == 0)
        win::Beep();
    // With 3 files imported and 1 refused, the text has both paragraphs and the exclamation style;
    // the plain style needs at least one import and no refusal.
    if (!text.isEmpty())
        win::MsgBox(text, count > 0 && refused.isEmpty() ? win::vb::OKOnly : win::vb::Exclamation);
}

} // namespace qm::app
