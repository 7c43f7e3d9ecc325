#pragma once

// What a date-range filter needs of an appointment, kept on disk per calendar folder, so that a
// find over a range never parses the files whose items cannot meet it; and what a find's rows read
// of a single appointment, so that a find parses only the series it must expand.

#include "platform/outlook/Item.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace qm::outlook {

class Filter;

// Wall-clock keys (wallKey, milliseconds) of an appointment's Start and End as the item reads
// them; for a series also where its occurrences can lie.
struct ItemSpan {
    qint64 start = 0, end = 0;
    bool recurs = false;
    bool open = false;   // a series without a last occurrence
    qint64 lastEnd = 0;  // series: the end of the last occurrence (unused when open)
};

// The span of a parsed appointment; none for other kinds, an unreadable item, or a series whose
// occurrences can stand anywhere (dates of their own, changed occurrences, or very many).
std::optional<ItemSpan> spanOf(Item& item);

// True when the filters reject the item whose span this is, whatever else it holds; with expanded,
// every occurrence of the series. False whenever a filter would read anything else first that
// could raise.
bool spanFails(const QList<Filter>& filters, const ItemSpan& span, bool expanded);

// The values of a parsed single appointment that a find's rows and its filter read; none for a
// series (its occurrences need the parse) or other kinds. A member that raises or gives what the
// index cannot keep is left out, and so read from the parse.
std::optional<ItemValues> valuesOf(Item& item);

// The spans of one folder's calendar files, stored under the user's cache folder and valid per
// file as long as its size, modification time, inode and content are the same. A cache folder
// that cannot be written just means no index.
class SpanIndex {
public:
    explicit SpanIndex(const QString& folderDir);

    // The span recorded for the part of exactly this file content.
    std::optional<ItemSpan> lookup(const QString& fileName, const ItemFile& file, const QString& partKey);
    // The values recorded for the part of exactly this file content.
    std::shared_ptr<const ItemValues> values(const QString& fileName, const ItemFile& file, const QString& partKey);
    void record(const QString& fileName, const ItemFile& file, const QString& partKey, const ItemSpan& span,
                const std::optional<ItemValues>& values);
    // Writes the index when something was recorded, keeping only the files still present.
    void save(const QSet<QString>& present);

    QString path() const { return path_; }

private:
    struct Stamp {
        qint64 size = -1, mtimeNs = 0, inode = 0;
        QByteArray digest;
        bool operator==(const Stamp& o) const
        {
            return size == o.size && mtimeNs == o.mtimeNs && inode == o.inode && digest == o.digest;
        }
    };
    struct Entry {
        Stamp stamp;
        QHash<QString, ItemSpan> spans;
        QHash<QString, QByteArray> values; // as written, read out when an item asks
    };
    static Stamp stampOf(const ItemFile& file);
    const Entry* entryFor(const QString& fileName, const ItemFile& file);
    void load();

    QString path_;
    QByteArray zone_;
    bool loaded_ = false;
    bool dirty_ = false;
    QHash<QString, Entry> entries_;
};

} // namespace qm::outlook
