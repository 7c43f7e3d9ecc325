#pragma once

#include "platform/outlook/Item.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace qm::outlook {

// A calendar or address-book file cut into its items without the libraries: a folder lists from
// this alone, each item is parsed from its own text when first read, and a save replaces only the
// item's own bytes, so the file's other items stay as they were.
class ItemFile {
public:
    struct Part {
        Kind kind = Kind::Appointment;
        QByteArray uid;
        // "" for the file's first item (its EntryID is the file's), else "#<UID>" or "#<n>".
        QString key;
        // Byte ranges [first, second) of the item's components in the file (a series and its
        // changed occurrences may be apart).
        QList<QPair<qint64, qint64>> ranges;
    };

    // Reads and cuts the file; null with *error set when it is not one of ours or is malformed.
    // folderType 5 makes VJOURNALs without X-QM-KIND notes.
    static std::shared_ptr<const ItemFile> read(const QString& path, int folderType, QString* error);
    static std::shared_ptr<const ItemFile> fromBytes(QByteArray bytes, bool card, int folderType, QString* error);

    bool isCard() const { return card_; }
    // The file's size and modification time when it was read (read() only).
    qint64 fileSize() const { return size_; }
    QDateTime fileTime() const { return mtime_; }
    // read() only: the modification time in nanoseconds and the inode, as of before the read.
    qint64 fileTimeNs() const { return mtimeNs_; }
    qint64 inode() const { return inode_; }
    // A digest of the bytes, worked out once.
    const QByteArray& digest() const;
    const QByteArray& bytes() const { return bytes_; }
    const QList<Part>& parts() const { return parts_; }
    int indexOfKey(const QString& key) const;

    // The item alone as a file of its own, in UTF-8, ready for the library: an iCalendar item
    // inside the file's calendar (time zones included), a card with the guards applied.
    // *note gets what was cut or guessed (empty when nothing).
    QByteArray itemText(int part, QString* note = nullptr) const;
    // The file with the part's components replaced by replacement, or removed when it is empty.
    QByteArray replaced(int part, const QByteArray& replacement) const;
    // The item components (VEVENT/VTODO/VJOURNAL blocks, or VCARD blocks) of a serialised file.
    static QByteArray componentsOf(const QByteArray& serialised, bool card);

private:
    QByteArray bytes_;
    bool card_ = false;
    qint64 size_ = 0;
    QDateTime mtime_;
    qint64 mtimeNs_ = 0;
    qint64 inode_ = 0;
    mutable QByteArray digest_;
    QList<Part> parts_;
    // iCalendar: the file without any item component, and where the components go in it.
    QByteArray shell_;
    qint64 insertAt_ = 0;
};

// True when a line is longer than any real file needs (1 MiB).
bool hasHugeLine(const QByteArray& bytes);
// True when the bytes are valid UTF-8 through to the last byte.
bool isValidUtf8(const QByteArray& bytes);

} // namespace qm::outlook
