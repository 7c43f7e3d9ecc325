/*
 * Presents a directory tree as a store of folders and items. The Store settles the time zone and
 * its id, then scans the tree once into Folder objects. A Folder lists its files on first use and
 * keeps two views in step: items_ in listing order, and files_ from path to items, time and size.
 * rescan compares these with the disk, reuses the Item objects callers may hold, and raises
 * ItemAdd for new ones. Saving and deleting adjust the same two views through addSaved and forget,
 * and the span methods pass calendar items on to a SpanIndex.
 */
#include "platform/outlook/Store.h"

#include "platform/automation/CallPump.h"

#include "platform/outlook/Collections.h"
#include "platform/outlook/ItemFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>

#include <cstdio>

#include <sys/stat.h>

namespace qm::outlook {

using automation::Args;
using automation::Variant;

namespace {

const QString kMetaFile = QStringLiteral(".quillmar-folder");

// Gives 40 upper-case hex digits, used for the ids of folders and of the store.
QString sha1Hex(const QString& s)
{
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1).toHex()).toUpper();
}

// A directory called name gets the role and the item type; number is what defaultFolder is asked
// for. The two texts can differ: the directory "Sent Items" has the role "SentMail".
struct DefaultName {
    const char* name;
    const char* role;
    int number;
    int type;
};
const DefaultName kDefaults[] = {
    {"Calendar", "Calendar", defaultFolder::Calendar, 1},   {"Contacts", "Contacts", defaultFolder::Contacts, 2},
    {"Tasks", "Tasks", defaultFolder::Tasks, 3},            {"Journal", "Journal", defaultFolder::Journal, 4},
    {"Notes", "Notes", defaultFolder::Notes, 5},            {"Inbox", "Inbox", defaultFolder::Inbox, 0},
    {"Sent Items", "SentMail", defaultFolder::SentMail, 0}, {"Drafts", "Drafts", defaultFolder::Drafts, 0},
    {"Deleted Items", "DeletedItems", defaultFolder::DeletedItems, 0},
};

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillmar/store.ini");
}

bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    // Hidden entries must come along: the metadata file starts with a dot, and scan passes over a
    // folder of its own name that lacks it.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + QLatin1Char('/') + QDir(from).relativeFilePath(src);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(dst);
        } else {
            QDir().mkpath(QFileInfo(dst).path());
            // QFile::copy does not overwrite, so a file already at the destination ends the copy
            // just as a read error does.
            if (!QFile::copy(src, dst))
                return false;
        }
    }
    return true;
}

// The system's zone for TZ: its name under the zone folder when /etc/localtime links there.
QByteArray systemZoneSetting()
{
    const QString zoneDir = QStringLiteral("/usr/share/zoneinfo/");
    const QString target = QFileInfo(QStringLiteral("/etc/localtime")).canonicalFilePath();
    // A link to /usr/share/zoneinfo/Europe/Paris gives "Europe/Paris". A plain file, or a name Qt
    // does not know, falls through to the file itself.
    if (target.startsWith(zoneDir)) {
        const QByteArray id = target.mid(zoneDir.size()).toUtf8();
        if (QTimeZone(id).isValid())
            return id;
    }
    // The leading colon makes the C library read the zone from that path.
    return QByteArrayLiteral(":/etc/localtime");
}

} // namespace

// The environment goes first and is taken without a look at the disk; the two places near the
// program count if they are directories. An empty result means there is no sample.
QString sampleStorePath()
{
    const QString env = qEnvironmentVariable("QUILLMAR_SAMPLE_STORE");
    if (!env.isEmpty())
        return env;
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/sample-store");
    if (QFileInfo(beside).isDir())
        return beside;
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillmar/sample-store");
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    return {};
}

// The environment wins over the settings file, and that over the user's own store.
QString configuredStorePath()
{
    const QString env = qEnvironmentVariable("QUILLMAR_STORE");
    if (!env.isEmpty())
        return env;
    QSettings ini(settingsFile(), QSettings::IniFormat);
    const QString path = ini.value(QStringLiteral("Store/Path")).toString();
    if (!path.isEmpty())
        return path;
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/quillmar-pim/store");
    // The sample is copied while the user's store directory does not exist yet, so later starts
    // leave its contents alone.
    if (!QFileInfo(own).isDir()) {
        const QString sample = sampleStorePath();
        if (!sample.isEmpty() && !copyTree(sample, own))
            std::fprintf(stderr, "Quillmar: could not copy the sample store to %s\n", qPrintable(own));
        if (sample.isEmpty())
            std::fprintf(stderr, "Quillmar: no sample store found; starting with an empty store\n");
        // Makes sure the returned path is there even when there was no sample to copy.
        QDir().mkpath(own);
    }
    return own;
}

QString configuredVersion()
{
    QSettings ini(settingsFile(), QSettings::IniFormat);
    return ini.value(QStringLiteral("Application/Version"), QStringLiteral("15.0.0.0")).toString();
}

// ---------------------------------------------------------------- Folder

Folder::Folder(Store* store, QString dirPath, QString relPath)
    : store_(store), storeId_(store->storeId()), dirPath_(std::move(dirPath)), relPath_(std::move(relPath))
{
    readMetadata();
}

// The directory's name gives the first guess, and the metadata file then overrides it field by
// field. The name sets the item type at any depth but the role at the top level alone:
// "Work/Tasks" holds items of type 3 without being the default Tasks folder, unless its metadata
// names that role.
void Folder::readMetadata()
{
    name_ = QFileInfo(dirPath_).fileName();
    defaultItemType_ = 0;
    for (const auto& d : kDefaults)
        if (name_.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0) {
            defaultItemType_ = d.type;
            if (!relPath_.contains(QLatin1Char('/')))
                role_ = QLatin1String(d.role);
        }
    const QString meta = dirPath_ + QLatin1Char('/') + kMetaFile;
    if (QFileInfo::exists(meta)) {
        QSettings ini(meta, QSettings::IniFormat);
        // Without this Qt 5 would not read plain non-ASCII names in the file as UTF-8.
        ini.setIniCodec("UTF-8");
        name_ = ini.value(QStringLiteral("Folder/Name"), name_).toString();
        bool ok = false;
        const int t = ini.value(QStringLiteral("Folder/DefaultItemType")).toInt(&ok);
        // A missing or non-numeric entry leaves ok false and keeps the type guessed from the name;
        // a plain toInt would turn it into 0.
        if (ok)
            defaultItemType_ = t;
        const QString role = ini.value(QStringLiteral("Folder/Role")).toString();
        if (!role.isEmpty())
            role_ = role;
    }
}

// Depends on the relative path alone, so the id survives a move of the whole store but changes
// when the folder is renamed or moved within it.
QString Folder::entryId() const { return sha1Hex(relPath_); }
QString Folder::storeId() const { return storeId_; }

// Member names are matched without regard to case, and names not handled here go on to the base
// class.
Variant Folder::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("class"))
        return 2;
    if (m == QLatin1String("name"))
        return name_;
    if (m == QLatin1String("entryid"))
        return entryId();
    if (m == QLatin1String("storeid"))
        return storeId();
    if (m == QLatin1String("defaultitemtype"))
        return defaultItemType_;
    if (m == QLatin1String("items"))
        return Variant(std::static_pointer_cast<automation::Object>(itemsCollection()));
    // "Inbox/Work" becomes "\\Inbox\Work". The copy is needed because replace changes the string
    // it is called on.
    if (m == QLatin1String("folderpath"))
        return QStringLiteral("\\\\") + QString(relPath_).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // The collection is built anew at each call, from the subfolders known at that moment.
    if (m == QLatin1String("folders")) {
        QList<Variant> list;
        for (const auto& f : subfolders_)
            list.append(Variant(f));
        return Variant(std::static_pointer_cast<automation::Object>(
            std::make_shared<SimpleCollection>(QStringLiteral("Folders"), list)));
    }
    if (m == QLatin1String("parent")) {
        // The parent is held weakly, so a top-level folder and one whose parent is gone both
        // answer Nothing.
        if (auto p = parent_.lock())
            return Variant(p);
        return Variant::nothing();
    }
    return Object::get(member, args);
}

// The order here becomes the order of items(): cur before new, by name within each. A Maildir's
// tmp is left out, since messages there are still being written.
QStringList Folder::itemFiles() const
{
    QStringList out;
    auto add = [&](const QString& dir, const QStringList& filters) {
        QDir d(dir);
        const QStringList names = d.entryList(filters, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& n : names)
            out.append(dir + QLatin1Char('/') + n);
    };
    if (isMaildir()) {
        add(dirPath_ + QStringLiteral("/cur"), {});
        add(dirPath_ + QStringLiteral("/new"), {});
    }
    // Deleted Items keeps deleted calendar and address items as their own files.
    if (!isMaildir() || role_ == QLatin1String("DeletedItems"))
        add(dirPath_, {QStringLiteral("*.ics"), QStringLiteral("*.vcf")});
    return out;
}

// Goes by the extension alone, without opening the file. An .ics file is a note in a folder of
// type 5, otherwise an appointment, and what is neither .ics nor .vcf is mail.
static Kind guessKind(const Folder& f, const QString& path)
{
    if (path.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive))
        return Kind::Contact;
    if (path.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive))
        return f.defaultItemType() == 5 ? Kind::Note : Kind::Appointment;
    return Kind::Mail;
}

// Mail gives one item for a file, other files one item for each part, all sharing the parsed file.
// The entry receives the time and size but not the items, which the caller puts in. An empty
// result keeps the file out of files_, so the next rescan tries it again.
QList<ItemPtr> Folder::readFile(const QString& path, Listed* entry)
{
    auto self = std::static_pointer_cast<Folder>(shared_from_this());
    const Kind kind = guessKind(*this, path);
    if (kind == Kind::Mail) {
        auto item = std::make_shared<Item>(self, kind, path);
        if (!item->ensureLoaded())
            return {};
        entry->mtime = item->fileTime();
        entry->size = item->fileSize();
        return {item};
    }
    QString error;
    const auto file = ItemFile::read(path, defaultItemType_, &error);
    if (!file) {
        std::fprintf(stderr, "Quillmar: skipped unreadable item file %s (%s)\n", qPrintable(path), qPrintable(error));
        return {};
    }
    // Taken from the file object and not from a new look at the disk, so that a write after the
    // read still shows as a difference in rescan.
    entry->mtime = file->fileTime();
    entry->size = file->fileSize();
    QList<ItemPtr> out;
    for (int i = 0; i < file->parts().size(); ++i)
        out.append(std::make_shared<Item>(self, path, file, i));
    return out;
}

// Two numbers for each directory, modification time in nanoseconds and inode, with -1 for both if
// it cannot be read. A directory's time moves when names are added, removed or changed, not when a
// file is rewritten in place.
QList<qint64> Folder::directoryStamp() const
{
    QList<qint64> out;
    auto add = [&out](const QString& dir) {
        struct stat st;
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0) {
            out << -1 << -1;
            return;
        }
        out << qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec << qint64(st.st_ino);
    };
    add(dirPath_);
    if (isMaildir()) {
        add(dirPath_ + QStringLiteral("/cur"));
        add(dirPath_ + QStringLiteral("/new"));
    }
    return out;
}

// Answers true when in doubt: a needless rescan costs time, a missed one hides items.
bool Folder::directoryChanged() const { return !listed_ || !stampTrusted_ || directoryStamp() != stamp_; }

namespace {
// A directory changed within the clock's granularity of its listing may change again unseen.
bool settled(const QList<qint64>& stamp)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000LL;
    // Steps by two to look at the times and skip the inodes. A directory changed 1.5 seconds ago
    // is not settled, one changed 3 seconds ago is; a missing one (-1) or a time in the future is
    // not.
    for (int i = 0; i < stamp.size(); i += 2)
        if (stamp[i] < 0 || now - stamp[i] < 2000000000LL)
            return false;
    return true;
}
} // namespace

QList<ItemPtr> Folder::items()
{
    if (!listed_) {
        listed_ = true;
        // Taken before the files are listed, so that a change during the listing leaves a stamp
        // that no longer fits.
        stamp_ = directoryStamp();
        stampTrusted_ = settled(stamp_);
        int n = 0;
        const QStringList files = itemFiles();
        for (const QString& path : files) {
            // Reports at every 256th file, so a folder of 255 files is read without a pump. As
            // listed_ is already true, a call that comes back into items() meanwhile gets what has
            // been read so far and starts no second listing.
            if (++n % 256 == 0) {
                try {
                    automation::pumpLongCall(n, int(files.size()));
                } catch (const automation::AutomationError&) {
                    // Cancelled: the next listing starts over.
                    listed_ = false;
                    items_.clear();
                    files_.clear();
                    throw;
                }
            }
            Listed entry;
            entry.items = readFile(path, &entry);
            if (entry.items.isEmpty())
                continue;
            items_.append(entry.items);
            files_.insert(path, entry);
        }
    }
    return items_;
}

ItemsPtr Folder::itemsCollection()
{
    // A fresh Items sees what other programs did to the folder meanwhile.
    if (listed_ && directoryChanged())
        rescan();
    return std::make_shared<Items>(std::static_pointer_cast<Folder>(shared_from_this()));
}

// Brings the listing up to date while keeping Item objects alive across it. Files that vanished
// are set aside first, so that the second pass can match new paths to them as renames. A folder
// not listed yet is just listed, which raises no ItemAdd.
void Folder::rescan(bool settle)
{
    if (!listed_) {
        items();
        return;
    }
    stamp_ = directoryStamp();
    stampTrusted_ = settled(stamp_);
    const QStringList files = itemFiles();
    QSet<QString> present(files.begin(), files.end());
    // Files that went away, or got a new name: a Maildir flag change keeps the item.
    QHash<QString, ItemPtr> gone;
    for (auto it = files_.begin(); it != files_.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        for (const auto& item : it->items)
            gone.insert(item->fileKey(), item);
        it = files_.erase(it);
    }
    QList<ItemPtr> added;
    QList<ItemPtr> ordered;
    for (const QString& path : files) {
        auto known = files_.find(path);
        if (known != files_.end()) {
            const QFileInfo fi(path);
            // Same time and size: the file is taken as unchanged and its items stay without a
            // read.
            if (fi.lastModified() == known->mtime && fi.size() == known->size) {
                ordered.append(known->items);
                continue;
            }
            // Changed in place by another program: read it again, keeping the items it still holds.
            Listed entry;
            const QList<ItemPtr> fresh = readFile(path, &entry);
            QHash<QString, ItemPtr> old;
            for (const auto& item : known->items)
                old.insert(item->partKey(), item);
            for (const auto& item : fresh) {
                // Parts are matched by key. An item with unsaved changes stays as it is, a clean
                // one takes the new data in the same object, and a key not seen before counts as
                // added. What remains in old is no longer in the file and drops out of the
                // listing.
                ItemPtr keep = old.take(item->partKey());
                if (keep && keep->isDirty()) {
                    entry.items.append(keep);
                } else if (keep) {
                    if (guessKind(*this, path) == Kind::Mail)
                        keep->reset();
                    else
                        keep->reload(item->fileData(), item->filePart());
                    entry.items.append(keep);
                } else {
                    entry.items.append(item);
                    added.append(item);
                }
            }
            // Without an entry, the path is treated as new at the next rescan.
            if (entry.items.isEmpty()) {
                files_.erase(known);
                continue;
            }
            *known = entry;
            ordered.append(entry.items);
            continue;
        }
        Listed entry;
        if (guessKind(*this, path) == Kind::Mail) {
            // The probe serves to work out the key for the new path; on a match the old object
            // moves there and the probe is dropped.
            auto probe = std::make_shared<Item>(std::static_pointer_cast<Folder>(shared_from_this()), Kind::Mail, path);
            if (ItemPtr renamed = gone.take(probe->fileKey())) {
                renamed->relocate(path);
                renamed->reset();
                if (renamed->ensureLoaded()) {
                    const QFileInfo fi(path);
                    entry.mtime = fi.lastModified();
                    entry.size = fi.size();
                    entry.items = {renamed};
                    files_.insert(path, entry);
                    ordered.append(renamed);
                }
                // A renamed message is never announced as added, even if it could not be loaded
                // and was left out.
                continue;
            }
        }
        // A file passed over here gets no entry, so a later rescan meets it as new.
        if (!readyToRead(path, settle))
            continue;
        entry.items = readFile(path, &entry);
        if (entry.items.isEmpty())
            continue;
        files_.insert(path, entry);
        ordered.append(entry.items);
        added.append(entry.items);
    }
    // Both views are complete before the events go out, so a handler that asks the folder finds
    // the new item. The loop runs over a local list, which a rescan started by a handler does not
    // touch.
    items_ = ordered;
    recheckPending();
    for (const auto& item : added)
        itemAdd_.raise(QStringLiteral("ItemAdd"), {Variant(item)});
}

// Serves items from calendar files under this folder. The index knows a file by its path relative
// to the folder: with the folder "/s/Calendar", "/s/Calendar/a.ics" becomes "a.ics". recordSpan
// and saveSpans must cut the path the same way.
std::optional<ItemSpan> Folder::indexedSpan(const Item& item)
{
    const auto file = item.fileData();
    if (!file || file->isCard() || !item.filePath().startsWith(dirPath_))
        return std::nullopt;
    if (!spans_)
        spans_ = std::make_unique<SpanIndex>(dirPath_);
    return spans_->lookup(item.filePath().mid(dirPath_.size() + 1), *file, item.partKey());
}

std::shared_ptr<const ItemValues> Folder::indexedValues(const Item& item)
{
    const auto file = item.fileData();
    if (!file || file->isCard() || !item.filePath().startsWith(dirPath_))
        return nullptr;
    if (!spans_)
        spans_ = std::make_unique<SpanIndex>(dirPath_);
    return spans_->values(item.filePath().mid(dirPath_.size() + 1), *file, item.partKey());
}

// Needs an item that can be loaded, as it reads the members themselves. An item without a usable
// span is not recorded, so the next lookup finds nothing for it either.
void Folder::recordSpan(Item& item)
{
    const auto file = item.fileData();
    if (!file || file->isCard() || !item.filePath().startsWith(dirPath_))
        return;
    const auto span = spanOf(item);
    if (!span)
        return;
    if (!spans_)
        spans_ = std::make_unique<SpanIndex>(dirPath_);
    // A series goes in without values: its rows come from its occurrences, which need the parsed
    // rule.
    spans_->record(item.filePath().mid(dirPath_.size() + 1), *file, item.partKey(), *span,
                   span->recurs ? std::nullopt : valuesOf(item));
}

// The names in files_ decide what the index keeps, so the listing must be complete when this runs;
// entries for files not named are dropped at the write.
void Folder::saveSpans()
{
    if (!spans_)
        return;
    QSet<QString> present;
    for (auto it = files_.cbegin(); it != files_.cend(); ++it)
        if (it.key().startsWith(dirPath_))
            present.insert(it.key().mid(dirPath_.size() + 1));
    spans_->save(present);
}

QString Folder::fileDirFor(Kind kind) const
{
    if (kind == Kind::Mail)
        return dirPath_ + QStringLiteral("/cur");
    return dirPath_;
}

// Before the first listing there is nothing to adjust: the file is found when the folder is
// listed, and no event is raised.
void Folder::addSaved(const ItemPtr& item)
{
    if (!listed_)
        return;
    const QString path = item->filePath();
    const QFileInfo fi(path);
    auto known = files_.find(path);
    if (known != files_.end()) {
        // Our own write: the listing stays; the file's other items keep what they read.
        known->mtime = fi.lastModified();
        known->size = fi.size();
        // Saving an item that is already listed is no addition, so it raises no event.
        if (known->items.contains(item))
            return;
        known->items.append(item);
    } else {
        Listed entry;
        entry.mtime = fi.lastModified();
        entry.size = fi.size();
        entry.items = {item};
        files_.insert(path, entry);
    }
    items_.append(item);
    // Saved into the folder: the same event as a file delivered by another program.
    itemAdd_.raise(QStringLiteral("ItemAdd"), {automation::Variant(item)});
}

// Finds the item by address and its entry by path, so the item must still carry the path it was
// listed under. The file on disk is left to the caller: were it still there with no entry, the
// next rescan would read it as new.
void Folder::forget(const Item* item)
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) {
            auto known = files_.find(items_[i]->filePath());
            if (known != files_.end()) {
                known->items.removeAll(items_[i]);
                if (known->items.isEmpty()) {
                    files_.erase(known);
                } else { // the file was written without the item
                    const QFileInfo fi(known.key());
                    known->mtime = fi.lastModified();
                    known->size = fi.size();
                }
            }
            items_.removeAt(i);
            return;
        }
}

automation::Connection Folder::adviseItemAdd(automation::EventHandler handler)
{
    // Listing comes first: otherwise the first rescan would merely list the folder, and a file
    // that arrived in between would raise no event.
    items();
    watch();
    return itemAdd_.advise(QStringLiteral("ItemAdd"), std::move(handler));
}

// Runs once for each folder; later calls find the watcher and return.
void Folder::watch()
{
    if (watcher_)
        return;
    watcher_ = new QFileSystemWatcher();
    QStringList dirs{dirPath_};
    if (isMaildir()) {
        // The watcher cannot watch a path that does not exist, so both Maildir directories are
        // made first.
        QDir().mkpath(dirPath_ + QStringLiteral("/new"));
        QDir().mkpath(dirPath_ + QStringLiteral("/cur"));
        dirs << dirPath_ + QStringLiteral("/new") << dirPath_ + QStringLiteral("/cur");
    }
    watcher_->addPaths(dirs);
    // The watcher belongs to the folder; a strong pointer in its handler would be a cycle that
    // keeps the folder alive for good.
    std::weak_ptr<Folder> weak = std::static_pointer_cast<Folder>(shared_from_this());
    QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, watcher_, [weak](const QString&) {
        if (auto f = weak.lock())
            f->rescan(true);
    });
    startPolling();
}

// ---------------------------------------------------------------- Store

Store::Store(const QString& root) : root_(QDir(root).absolutePath())
{
    // Every local date of the store goes through the C library's zone, which checks the zone file
    // on disk at each conversion unless TZ names it; the same zone, read once. By its name when
    // /etc/localtime links to one: the time-zone lookups of local dates then skip the link too.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", systemZoneSetting());
    // Must be set before the scan, because each Folder copies it when it is built. The canonical
    // path gives the same id whether the store is opened directly or through a link.
    storeId_ = sha1Hex(QFileInfo(root_).canonicalFilePath().isEmpty() ? root_
                                                                      : QFileInfo(root_).canonicalFilePath());
    scan(root_, QString(), nullptr);
}

// Folders are shared and can outlive the store, yet hold a plain pointer to it, so they are
// detached first.
Store::~Store()
{
    for (const auto& f : allFolders())
        f->detach();
}

// Depth first and in name order. A directory passed over here is not searched either, so a folder
// below it does not appear even if it has metadata.
void Store::scan(const QString& dir, const QString& rel, const FolderPtr& parent)
{
    QDir d(dir);
    const QStringList subs = d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& s : subs) {
        if (s == QLatin1String("cur") || s == QLatin1String("new") || s == QLatin1String("tmp"))
            continue;
        const QString path = dir + QLatin1Char('/') + s;
        // A link back up the tree would never end.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // A directory that can be reached by two paths is taken at the first one met.
        if (seen_.contains(canonical))
            continue;
        seen_.insert(canonical);
        bool isDefault = false;
        if (!parent)
            for (const auto& dn : kDefaults)
                isDefault |= s.compare(QLatin1String(dn.name), Qt::CaseInsensitive) == 0;
        // "Calendar" at the top level is accepted by its name; "Calendar/Old" needs the metadata
        // file.
        if (!isDefault && !QFileInfo::exists(path + QLatin1Char('/') + kMetaFile))
            continue;
        const QString r = rel.isEmpty() ? s : rel + QLatin1Char('/') + s;
        auto f = std::make_shared<Folder>(this, path, r);
        if (parent) {
            f->setParentFolder(parent);
            parent->addSubfolder(f);
        } else {
            top_.append(f);
        }
        scan(path, r, f);
    }
}

// A parent comes before its subfolders, and the searches below return the first match in this
// order.
QList<FolderPtr> Store::allFolders() const
{
    QList<FolderPtr> out;
    std::function<void(const QList<FolderPtr>&)> walk = [&](const QList<FolderPtr>& l) {
        for (const auto& f : l) {
            out.append(f);
            walk(f->subfolders());
        }
    };
    walk(top_);
    return out;
}

// Goes from number to role and from role to folder, so a directory of another name serves as the
// default when its metadata gives it the role. An unknown number gives nullptr.
FolderPtr Store::defaultFolder(int number) const
{
    QString role;
    for (const auto& d : kDefaults)
        if (d.number == number)
            role = QLatin1String(d.role);
    if (role.isEmpty())
        return nullptr;
    for (const auto& f : allFolders())
        if (f->role().compare(role, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

FolderPtr Store::folderByEntryId(const QString& id) const
{
    for (const auto& f : allFolders())
        if (f->entryId().compare(id, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

FolderPtr Store::folderByPath(const QString& relPath) const
{
    for (const auto& f : allFolders())
        if (f->relPath() == relPath)
            return f;
    return nullptr;
}

// An item's id has 48 digits and starts with the first 8 of its folder's id. Comparing those first
// spares listing the other folders, as items() reads a folder's files on first use. Two folders
// could share the 8 digits, so the search goes on after a folder without a match.
ItemPtr Store::itemFromId(const QString& entryId) const
{
    if (entryId.size() != 48)
        return nullptr;
    const QString prefix = entryId.left(8).toUpper();
    for (const auto& f : allFolders()) {
        if (f->entryId().left(8) != prefix)
            continue;
        for (const auto& item : f->items())
            if (item->entryId().compare(entryId, Qt::CaseInsensitive) == 0)
                return item;
    }
    return nullptr;
}

// Looks in folders of item types 2 and 7 and lists those not read yet, so the first call can be
// slow. The uid must match exactly, case included.
ItemPtr Store::contactByUid(const QString& uid) const
{
    for (const auto& f : allFolders()) {
        if (f->defaultItemType() != 2 && f->defaultItemType() != 7)
            continue;
        for (const auto& item : f->items())
            if (auto a = item->addressee(); a && a->uid() == uid)
                return item;
    }
    return nullptr;
}

} // namespace qm::outlook

qm::outlook::Folder::~Folder()
{
    delete watcher_;
    // The last holder may let go inside a timer's own timeout.
    for (QTimer* t : {pendingTimer_, pollTimer_})
        if (t) {
            // Stopped at once, since deleteLater leaves the timer alive until the event loop runs
            // again and it could fire in between.
            t->stop();
            t->deleteLater();
        }
}
