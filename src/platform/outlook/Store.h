#pragma once

#include "platform/outlook/Item.h"
#include "platform/outlook/SpanIndex.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QFileSystemWatcher;
class QTimer;

namespace qm::outlook {

class Items;
using ItemsPtr = std::shared_ptr<Items>;

// Where the store lives: QUILLMAR_STORE, else [Store] Path of $XDG_CONFIG_HOME/Quillmar/store.ini,
// else $XDG_DATA_HOME/quillmar-pim/store, filled from the bundled sample store on first use.
QString configuredStorePath();
// The stand-in's [Application] Version setting, "15.0.0.0" by default.
QString configuredVersion();
// The bundled sample store: beside the executable, under the install prefix, or QUILLMAR_SAMPLE_STORE.
QString sampleStorePath();

// The default folder numbers of GetDefaultFolder.
namespace defaultFolder {
constexpr int DeletedItems = 3;
constexpr int SentMail = 5;
constexpr int Inbox = 6;
constexpr int Calendar = 9;
constexpr int Contacts = 10;
constexpr int Journal = 11;
constexpr int Notes = 12;
constexpr int Tasks = 13;
constexpr int Drafts = 16;
}

// A folder of the store (class 2). Its item list is read when first asked for (calendar and
// address-book files cut into items, each parsed when first read; mail heads only) and kept until
// the folder's directory changes.
class Folder : public automation::Object {
public:
    Folder(Store* store, QString dirPath, QString relPath);
    ~Folder() override;

    QString typeName() const override { return QStringLiteral("MAPIFolder"); }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;

    Store* store() const { return store_; }
    QString dirPath() const { return dirPath_; }
    QString relPath() const { return relPath_; }
    QString name() const { return name_; }
    QString role() const { return role_; }
    int defaultItemType() const { return defaultItemType_; }
    bool isMaildir() const { return defaultItemType_ == 0; }
    QString entryId() const;
    QString storeId() const;
    QList<FolderPtr> subfolders() const { return subfolders_; }
    FolderPtr parentFolder() const { return parent_.lock(); }

    // The folder's items in file order, loaded (malformed files left out).
    QList<ItemPtr> items();
    // A fresh Items collection over the folder (the directory read again when it changed).
    ItemsPtr itemsCollection();
    // Reads the directory again; new files are added and reported through ItemAdd. With settle (a
    // change the watcher saw), a new file waits until it has rested, as another program may still
    // be writing it.
    void rescan(bool settle = false);
    // True when the directory may have changed since it was last listed.
    bool directoryChanged() const;
    // The directory an item of kind goes to (Maildir: cur/).
    QString fileDirFor(Kind kind) const;
    // An item was written: a new one joins the list (and raises ItemAdd), a known file keeps its listing.
    void addSaved(const ItemPtr& item);
    void forget(const Item* item);

    // How often a watched folder is read for deliveries its watcher did not report (a minute; tests
    // shorten it).
    static void setPollInterval(int ms);

    // ItemAdd subscriptions of the folder's Items collections.
    automation::Connection adviseItemAdd(automation::EventHandler handler);

    // The span index of the folder's calendar files: what it holds for an item not read yet,
    // what a read item adds to it, and the write of what was added.
    std::optional<ItemSpan> indexedSpan(const Item& item);
    // What the index keeps of the item's parse for exactly its file content; null when nothing.
    std::shared_ptr<const ItemValues> indexedValues(const Item& item);
    void recordSpan(Item& item);
    void saveSpans();

    void setParentFolder(const FolderPtr& p) { parent_ = p; }
    // The store is going away; the folder lives on for whoever still holds it, without it.
    void detach() { store_ = nullptr; }
    void addSubfolder(const FolderPtr& f) { subfolders_.append(f); }
    void readMetadata();

private:
    struct Listed {
        QDateTime mtime;
        qint64 size = -1;
        QList<ItemPtr> items;
    };
    QStringList itemFiles() const;
    // The items of one file: a mail (head read), or every item of a calendar or address-book file.
    QList<ItemPtr> readFile(const QString& path, Listed* entry);
    QList<qint64> directoryStamp() const;
    void watch();
    // Delivery.cpp: whether a new file may be read now; else it is kept pending and looked at again.
    bool readyToRead(const QString& path, bool settle);
    void recheckPending();
    void startPolling();

    Store* store_;
    QString storeId_;
    QString dirPath_, relPath_, name_, role_;
    int defaultItemType_ = 0;
    std::weak_ptr<Folder> parent_;
    QList<FolderPtr> subfolders_;
    bool listed_ = false;
    QList<ItemPtr> items_;
    QHash<QString, Listed> files_;
    QList<qint64> stamp_;
    bool stampTrusted_ = false;
    automation::EventHub itemAdd_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* pendingTimer_ = nullptr;   // looks again at files still being written
    QTimer* pollTimer_ = nullptr;      // reads the directory now and then, for events the watcher missed
    QHash<QString, qint64> pending_;   // file -> when it was first seen unready (ms since the epoch)
    std::unique_ptr<SpanIndex> spans_;
};

class Store {
public:
    explicit Store(const QString& root);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    QString root() const { return root_; }
    QString storeId() const { return storeId_; }
    QList<FolderPtr> topFolders() const { return top_; }
    QList<FolderPtr> allFolders() const;
    // GetDefaultFolder; null when the store has no such folder.
    FolderPtr defaultFolder(int number) const;
    FolderPtr folderByEntryId(const QString& id) const;
    FolderPtr folderByPath(const QString& relPath) const;
    // GetItemFromID / GetMessageFromID: a 48-digit item EntryID; null when no item has it.
    ItemPtr itemFromId(const QString& entryId) const;
    // A contact by its vCard UID (distribution-list members).
    ItemPtr contactByUid(const QString& uid) const;

private:
    void scan(const QString& dir, const QString& rel, const FolderPtr& parent);

    QString root_, storeId_;
    QList<FolderPtr> top_;
    QSet<QString> seen_;
};

} // namespace qm::outlook
