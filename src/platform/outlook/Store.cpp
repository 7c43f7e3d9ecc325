#include "platform/outlook/Store.h"

#include "platform/outlook/Collections.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

namespace qm::outlook {

using automation::Args;
using automation::Variant;

namespace {

const QString kMetaFile = QStringLiteral(".quillmar-folder");

QString sha1Hex(const QString& s)
{
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1).toHex()).toUpper();
}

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
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + QLatin1Char('/') + QDir(from).relativeFilePath(src);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(dst);
        } else {
            QDir().mkpath(QFileInfo(dst).path());
            if (!QFile::copy(src, dst))
                return false;
        }
    }
    return true;
}

} // namespace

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
    if (!QFileInfo(own).isDir()) {
        const QString sample = sampleStorePath();
        if (!sample.isEmpty() && !copyTree(sample, own))
            std::fprintf(stderr, "Quillmar: could not copy the sample store to %s\n", qPrintable(own));
        if (sample.isEmpty())
            std::fprintf(stderr, "Quillmar: no sample store found; starting with an empty store\n");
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
        ini.setIniCodec("UTF-8");
        name_ = ini.value(QStringLiteral("Folder/Name"), name_).toString();
        bool ok = false;
        const int t = ini.value(QStringLiteral("Folder/DefaultItemType")).toInt(&ok);
        if (ok)
            defaultItemType_ = t;
        const QString role = ini.value(QStringLiteral("Folder/Role")).toString();
        if (!role.isEmpty())
            role_ = role;
    }
}

QString Folder::entryId() const { return sha1Hex(relPath_); }
QString Folder::storeId() const { return storeId_; }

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
    if (m == QLatin1String("folderpath"))
        return QStringLiteral("\\\\") + QString(relPath_).replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (m == QLatin1String("folders")) {
        QList<Variant> list;
        for (const auto& f : subfolders_)
            list.append(Variant(f));
        return Variant(std::static_pointer_cast<automation::Object>(
            std::make_shared<SimpleCollection>(QStringLiteral("Folders"), list)));
    }
    if (m == QLatin1String("parent")) {
        if (auto p = parent_.lock())
            return Variant(p);
        return Variant::nothing();
    }
    return Object::get(member, args);
}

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

static Kind guessKind(const Folder& f, const QString& path)
{
    if (path.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive))
        return Kind::Contact;
    if (path.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive))
        return f.defaultItemType() == 5 ? Kind::Note : Kind::Appointment;
    return Kind::Mail;
}

QList<ItemPtr> Folder::items()
{
    if (!listed_) {
        listed_ = true;
        auto self = std::static_pointer_cast<Folder>(shared_from_this());
        for (const QString& path : itemFiles()) {
            auto item = std::make_shared<Item>(self, guessKind(*this, path), path);
            if (!item->ensureLoaded())
                continue;
            items_.append(item);
            byPath_.insert(path, item);
        }
    }
    return items_;
}

ItemsPtr Folder::itemsCollection()
{
    // A fresh Items sees what other programs did to the folder meanwhile.
    if (listed_)
        rescan();
    return std::make_shared<Items>(std::static_pointer_cast<Folder>(shared_from_this()));
}

void Folder::rescan()
{
    if (!listed_) {
        items();
        return;
    }
    auto self = std::static_pointer_cast<Folder>(shared_from_this());
    const QStringList files = itemFiles();
    QSet<QString> present(files.begin(), files.end());
    // Files that went away, or got a new name: a Maildir flag change keeps the item.
    QHash<QString, ItemPtr> gone;
    for (int i = items_.size() - 1; i >= 0; --i)
        if (!present.contains(items_[i]->filePath())) {
            byPath_.remove(items_[i]->filePath());
            gone.insert(items_[i]->fileKey(), items_[i]);
            items_.removeAt(i);
        }
    QList<ItemPtr> added;
    QList<ItemPtr> ordered;
    for (const QString& path : files) {
        if (ItemPtr known = byPath_.value(path)) {
            // Changed in place by another program: read it again.
            if (!known->isDirty() && QFileInfo(path).lastModified() != known->fileTime()) {
                known->reset();
                if (!known->ensureLoaded()) {
                    byPath_.remove(path);
                    continue;
                }
            }
            ordered.append(known);
            continue;
        }
        auto item = std::make_shared<Item>(self, guessKind(*this, path), path);
        if (ItemPtr renamed = gone.take(item->fileKey())) {
            renamed->relocate(path);
            renamed->reset();
            if (renamed->ensureLoaded()) {
                byPath_.insert(path, renamed);
                ordered.append(renamed);
            }
            continue;
        }
        if (!item->ensureLoaded())
            continue;
        byPath_.insert(path, item);
        ordered.append(item);
        added.append(item);
    }
    items_ = ordered;
    for (const auto& item : added)
        itemAdd_.raise(QStringLiteral("ItemAdd"), {Variant(item)});
}

QString Folder::fileDirFor(Kind kind) const
{
    if (kind == Kind::Mail)
        return dirPath_ + QStringLiteral("/cur");
    return dirPath_;
}

void Folder::addSaved(const ItemPtr& item)
{
    if (!listed_)
        return;
    if (byPath_.contains(item->filePath()))
        return;
    items_.append(item);
    byPath_.insert(item->filePath(), item);
    // Saved into the folder: the same event as a file delivered by another program.
    itemAdd_.raise(QStringLiteral("ItemAdd"), {automation::Variant(item)});
}

void Folder::forget(const Item* item)
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) {
            byPath_.remove(items_[i]->filePath());
            items_.removeAt(i);
            return;
        }
}

automation::Connection Folder::adviseItemAdd(automation::EventHandler handler)
{
    items();
    watch();
    return itemAdd_.advise(QStringLiteral("ItemAdd"), std::move(handler));
}

void Folder::watch()
{
    if (watcher_)
        return;
    watcher_ = new QFileSystemWatcher();
    QStringList dirs{dirPath_};
    if (isMaildir()) {
        QDir().mkpath(dirPath_ + QStringLiteral("/new"));
        QDir().mkpath(dirPath_ + QStringLiteral("/cur"));
        dirs << dirPath_ + QStringLiteral("/new") << dirPath_ + QStringLiteral("/cur");
    }
    watcher_->addPaths(dirs);
    std::weak_ptr<Folder> weak = std::static_pointer_cast<Folder>(shared_from_this());
    QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, watcher_, [weak](const QString&) {
        if (auto f = weak.lock())
            f->rescan();
    });
}

// ---------------------------------------------------------------- Store

Store::Store(const QString& root) : root_(QDir(root).absolutePath())
{
    storeId_ = sha1Hex(QFileInfo(root_).canonicalFilePath().isEmpty() ? root_
                                                                      : QFileInfo(root_).canonicalFilePath());
    scan(root_, QString(), nullptr);
}

Store::~Store()
{
    for (const auto& f : allFolders())
        f->detach();
}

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
        if (seen_.contains(canonical))
            continue;
        seen_.insert(canonical);
        bool isDefault = false;
        if (!parent)
            for (const auto& dn : kDefaults)
                isDefault |= s.compare(QLatin1String(dn.name), Qt::CaseInsensitive) == 0;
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

qm::outlook::Folder::~Folder() { delete watcher_; }
