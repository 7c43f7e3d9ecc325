// Files that other programs deliver into a watched folder: a file is read only once it is whole,
// and the folder is read now and then for deliveries the watcher did not report.

#include "platform/outlook/Store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace qm::outlook {

namespace {
constexpr int SettleMs = 500;    // a file untouched this long counts as written
constexpr int GiveUpMs = 10000;  // a file still not whole after this is read as it is (and refused when malformed)
int pollMs = 60000;

// An iCalendar or vCard file that a writer has finished ends with the END line of its object;
// a mail comes whole by the Maildir rule (written in tmp/, then moved).
bool endsWhole(const QString& path)
{
    const bool ics = path.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive);
    const bool vcf = path.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive);
    if (!ics && !vcf)
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
        return false;
    f.seek(std::max<qint64>(0, f.size() - 256));
    return f.readAll().trimmed().toUpper().endsWith(ics ? "END:VCALENDAR" : "END:VCARD");
}
} // namespace

bool Folder::readyToRead(const QString& path, bool settle)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    bool ready = endsWhole(path);
    // What the watcher reports may still be in the writing: it must have rested a moment.
    if (ready && (settle || pending_.contains(path)))
        ready = QFileInfo(path).lastModified().toMSecsSinceEpoch() <= now - SettleMs;
    if (ready) {
        pending_.remove(path);
        return true;
    }
    auto it = pending_.find(path);
    if (it == pending_.end())
        it = pending_.insert(path, now);
    if (now - *it < GiveUpMs)
        return false;
    pending_.remove(path);
    return true;
}

void Folder::recheckPending()
{
    // Files that went away meanwhile are not waited for.
    for (auto it = pending_.begin(); it != pending_.end();)
        it = QFileInfo::exists(it.key()) ? std::next(it) : pending_.erase(it);
    if (pending_.isEmpty() || !watcher_)
        return;
    if (!pendingTimer_) {
        pendingTimer_ = new QTimer();
        pendingTimer_->setSingleShot(true);
        std::weak_ptr<Folder> weak = std::static_pointer_cast<Folder>(shared_from_this());
        QObject::connect(pendingTimer_, &QTimer::timeout, pendingTimer_, [weak] {
            if (auto f = weak.lock())
                f->rescan(true);
        });
    }
    if (!pendingTimer_->isActive())
        pendingTimer_->start(SettleMs);
}

void Folder::setPollInterval(int ms) { pollMs = ms; }

void Folder::startPolling()
{
    if (pollTimer_)
        return;
    pollTimer_ = new QTimer();
    pollTimer_->setInterval(pollMs);
    std::weak_ptr<Folder> weak = std::static_pointer_cast<Folder>(shared_from_this());
    QObject::connect(pollTimer_, &QTimer::timeout, pollTimer_, [weak] {
        auto f = weak.lock();
        if (!f)
            return;
        // A directory that was removed and made again has lost its watch.
        QStringList dirs{f->dirPath_};
        if (f->isMaildir())
            dirs << f->dirPath_ + QStringLiteral("/new") << f->dirPath_ + QStringLiteral("/cur");
        for (const QString& d : dirs)
            if (QFileInfo(d).isDir() && !f->watcher_->directories().contains(d))
                f->watcher_->addPath(d);
        f->rescan(true);
    });
    pollTimer_->start();
}

} // namespace qm::outlook
