/*
 * Answers range finds from a per-folder binary cache, so that files whose items cannot match need
 * no parse. spanOf and valuesOf read a parsed item, record files the result under the file's name
 * and part key, and save writes the cache back. On the way in, load runs lazily, lookup and values
 * go through entryFor, and an entry counts while its stamp still fits the file. spanFails then
 * puts the span to the filters. The object holds the entries in memory, and an empty path_ turns
 * recording and saving off.
 */
#include "platform/outlook/SpanIndex.h"

#include "platform/automation/Error.h"
#include "platform/outlook/Item.h"
#include "platform/outlook/ItemFile.h"
#include "platform/outlook/Restrict.h"

#include <KCalendarCore/Event>
#include <KCalendarCore/Recurrence>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>
#include <limits>

#include <sys/stat.h>

namespace qm::outlook {

using automation::Variant;
using automation::VarKind;

namespace {

constexpr quint32 kMagic = 0x514d5350; // "QMSP"
constexpr quint32 kVersion = 3;
// A series counted further than this is taken as open: the library walks every occurrence to
// find the last.
constexpr int kMaxCounted = 5000;
// Occurrences of a series in a zone with a change of offset can stand off the wall clock of its
// first by that change; two days cover every zone.
constexpr qint64 kMargin = 2 * 86400000LL;
// A quarter of the 64-bit range stands for infinity, so that negating it or adding a few terms to
// it cannot overflow.
constexpr qint64 kUnbounded = std::numeric_limits<qint64>::max() / 4;

// Gives nanoseconds, or 0 when the path cannot be read, so that a missing zone file still makes a
// stable part of the key.
qint64 statTime(const char* path)
{
    struct stat st {};
    if (::stat(path, &st) != 0)
        return 0;
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Wall-clock keys depend on the local zone and its rules: the index is only good under the same.
QByteArray zoneKey()
{
    // stat follows links, so an update of the zone's rules in place changes the key just as a
    // switch to another zone does; load then drops the stored index.
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return qgetenv("TZ") + '|' + id + '|' + QByteArray::number(statTime("/etc/localtime")) + '|' +
           QByteArray::number(statTime(("/usr/share/zoneinfo/" + id).constData()));
}

// What a find reads of each single appointment it lists: its filter and sort, its row and its
// hour totals.
const char* const kRowMembers[] = {"Start", "End", "AllDayEvent", "Duration", "Subject", "Categories", "IsRecurring"};

// The kind goes first as its enum number and tells readValue what follows. Renumbering VarKind
// therefore calls for a new kVersion. A kind without a case writes that one byte and nothing else,
// which readValue rejects; keepsExactly keeps such values out beforehand.
void writeValue(QDataStream& out, const Variant& v)
{
    out << quint8(v.kind());
    switch (v.kind()) {
    case VarKind::Bool: out << v.toBool(); break;
    case VarKind::Long: out << qint32(v.toLong()); break;
    case VarKind::LongLong: out << qint64(v.toLongLong()); break;
    case VarKind::Double: out << v.toDouble(); break;
    case VarKind::String: out << v.toString(); break;
    case VarKind::Date: out << qint64(v.toDate().toMSecsSinceEpoch()) << quint8(v.toDate().timeSpec()); break;
    default: break;
    }
}

std::optional<Variant> readValue(QDataStream& in)
{
    quint8 kind = 0;
    in >> kind;
    switch (VarKind(kind)) {
    case VarKind::Bool: {
        bool b = false;
        in >> b;
        return Variant(b);
    }
    case VarKind::Long: {
        qint32 n = 0;
        in >> n;
        return Variant(int(n));
    }
    case VarKind::LongLong: {
        qint64 n = 0;
        in >> n;
        return Variant((long long)n);
    }
    case VarKind::Double: {
        double d = 0;
        in >> d;
        return Variant(d);
    }
    case VarKind::String: {
        QString t;
        in >> t;
        return Variant(t);
    }
    case VarKind::Date: {
        qint64 ms = 0;
        quint8 spec = 0;
        in >> ms >> spec;
        // Other specs would need a zone or an offset that was not written, so they leave the
        // switch and count as damage.
        if (spec != Qt::LocalTime && spec != Qt::UTC)
            break;
        return Variant(QDateTime::fromMSecsSinceEpoch(ms, Qt::TimeSpec(spec)));
    }
    default: break;
    }
    // Marking the stream ends the loop in decodeValues: after an unknown kind the position of the
    // next value is not known.
    in.setStatus(QDataStream::ReadCorruptData);
    return std::nullopt;
}

QByteArray encodeValues(const ItemValues& values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version is pinned on both sides, so that the bytes do not depend on the Qt the
    // program runs with.
    out.setVersion(QDataStream::Qt_5_15);
    out << quint32(values.size());
    for (auto m = values.cbegin(); m != values.cend(); ++m) {
        out << m.key();
        writeValue(out, m.value());
    }
    return bytes;
}

// All or nothing: a cut or damaged block gives nullptr rather than a partial set. A count larger
// than the data ends at the first read that fails, not after count rounds.
std::shared_ptr<const ItemValues> decodeValues(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 count = 0;
    in >> count;
    auto values = std::make_shared<ItemValues>();
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString member;
        in >> member;
        if (const auto v = readValue(in))
            values->insert(member, *v);
    }
    if (in.status() != QDataStream::Ok)
        return nullptr;
    return values;
}

// True when the value comes back from the index exactly as it went in: a date is kept as its
// instant, which must give back its own clock.
bool keepsExactly(const Variant& v)
{
    switch (v.kind()) {
    case VarKind::Bool:
    case VarKind::Long:
    case VarKind::LongLong:
    case VarKind::Double:
    case VarKind::String: return true;
    case VarKind::Date: {
        const QDateTime a = v.toDate();
        if (!a.isValid() || (a.timeSpec() != Qt::LocalTime && a.timeSpec() != Qt::UTC))
            return false;
        const QDateTime b = QDateTime::fromMSecsSinceEpoch(a.toMSecsSinceEpoch(), a.timeSpec());
        return a.date() == b.date() && a.time() == b.time();
    }
    default: return false;
    }
}

} // namespace

std::optional<ItemValues> valuesOf(Item& item)
{
    // An item with unsaved changes no longer shows what its file holds, and the index is stamped
    // with the file's content, so it gives nothing here.
    if (item.isOccurrence() || item.isNew() || item.isDirty() || !item.ensureLoaded() || item.kind() != Kind::Appointment)
        return std::nullopt;
    if (!item.incidence() || item.incidence()->recurs() || item.incidence()->hasRecurrenceId())
        return std::nullopt;
    ItemValues out;
    for (const char* member : kRowMembers) {
        try {
            const Variant v = item.get(QString::fromLatin1(member));
            if (keepsExactly(v))
                out.insert(QString::fromLatin1(member).toLower(), v);
        } catch (const automation::AutomationError&) {
        }
    }
    return out;
}

std::optional<ItemSpan> spanOf(Item& item)
{
    if (item.isOccurrence() || item.isNew() || item.isDirty() || !item.ensureLoaded() || item.kind() != Kind::Appointment)
        return std::nullopt;
    const auto ev = item.incidence().dynamicCast<KCalendarCore::Event>();
    const auto cal = item.calendar();
    if (!ev || !cal)
        return std::nullopt;
    ItemSpan s;
    try {
        const Variant a = item.get(QStringLiteral("Start"));
        const Variant b = item.get(QStringLiteral("End"));
        // A Start or End that is not a date leaves no range to compare.
        if (a.kind() != VarKind::Date || b.kind() != VarKind::Date)
            return std::nullopt;
        s.start = wallKey(a.toDate());
        s.end = wallKey(b.toDate());
    } catch (const automation::AutomationError&) {
        return std::nullopt;
    }
    if (!ev->recurs())
        return s;
    const KCalendarCore::Recurrence* rec = ev->recurrence();
    if (!rec->rDateTimes().isEmpty() || !rec->rDates().isEmpty() || !cal->instances(ev).isEmpty())
        return std::nullopt;
    s.recurs = true;
    // A count of 5000 is still walked to its end, 5001 makes the series open. A rule without limit
    // has duration -1 and passes here; the invalid end below catches it.
    for (const auto* rule : rec->rRules())
        s.open = s.open || rule->duration() > kMaxCounted;
    if (s.open)
        return s;
    const QDateTime last = rec->endDateTime();
    if (!last.isValid()) {
        s.open = true;
        return s;
    }
    const bool allDay = ev->allDay();
    // An all-day event's end is its last day, inclusive, so a day is added: a one-day event has 0
    // seconds between its dates and gets 86400. An end before the start counts as no length.
    // wallKey is in milliseconds, hence the factor below.
    const qint64 len = ev->dtStart().secsTo(ev->dtEnd()) + (allDay ? 86400 : 0);
    s.lastEnd = wallKey(localTime(last, allDay)) + std::max<qint64>(len, 0) * 1000;
    return s;
}

// Compares in whole minutes: a start key of 600000 becomes minute 10. A single item, or a series
// judged as itself, gives ranges of one point. An expanded series gives the stretch from its first
// start less two days (2880 minutes) to its last end plus two days, and no lower bound for the
// ends. A wider range can cost a needless parse; a narrower one could drop a match.
bool spanFails(const QList<Filter>& filters, const ItemSpan& span, bool expanded)
{
    qint64 startLo, startHi, endLo, endHi;
    if (expanded && span.recurs) {
        startLo = (span.start - kMargin) / 60000;
        startHi = endHi = span.open ? kUnbounded : (span.lastEnd + kMargin) / 60000;
        endLo = -kUnbounded;
    } else {
        startLo = startHi = span.start / 60000;
        endLo = endHi = span.end / 60000;
    }
    for (const Filter& f : filters) {
        switch (f.judgeSpan(startLo, startHi, endLo, endHi)) {
        case Filter::Verdict::Fails: return true;
        // The order of the filters counts: an undecided one stops the search even if a later one
        // would fail, since the item itself must then be read.
        case Filter::Verdict::Unknown: return false;
        case Filter::Verdict::Open: break;
        }
    }
    return false;
}

// ---------------------------------------------------------------- SpanIndex

SpanIndex::SpanIndex(const QString& folderDir)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return;
    // The canonical path lets a folder reached through a link share one index. It is empty for a
    // folder that does not exist, and the path as given is hashed instead.
    const QString canonical = QFileInfo(folderDir).canonicalFilePath();
    const QByteArray id = QCryptographicHash::hash((canonical.isEmpty() ? folderDir : canonical).toUtf8(),
                                                   QCryptographicHash::Sha1)
                              .toHex();
    path_ = cache + QStringLiteral("/quillmar/spans/") + QString::fromLatin1(id) + QStringLiteral(".idx");
}

// The digest stays empty here: entryFor asks for it after the other three fields match, and record
// fills it in.
SpanIndex::Stamp SpanIndex::stampOf(const ItemFile& file)
{
    Stamp s;
    s.size = file.fileSize();
    s.mtimeNs = file.fileTimeNs();
    s.inode = file.inode();
    return s;
}

void SpanIndex::load()
{
    if (loaded_)
        return;
    // Set before reading, so that a missing or rejected file is not tried again. The zone is taken
    // even when there is no file, because save writes it out.
    loaded_ = true;
    zone_ = zoneKey();
    if (path_.isEmpty())
        return;
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0, version = 0, count = 0;
    QByteArray zone;
    in >> magic >> version >> zone >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || zone != zone_)
        return;
    QHash<QString, Entry> entries;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString name;
        Entry e;
        quint32 spans = 0;
        in >> name >> e.stamp.size >> e.stamp.mtimeNs >> e.stamp.inode >> e.stamp.digest >> spans;
        for (quint32 j = 0; j < spans && in.status() == QDataStream::Ok; ++j) {
            QString key;
            ItemSpan s;
            quint8 flags = 0;
            in >> key >> s.start >> s.end >> flags >> s.lastEnd;
            // Bit 0 is recurs and bit 1 is open, so an endless series is stored as 3.
            s.recurs = flags & 1;
            s.open = flags & 2;
            e.spans.insert(key, s);
        }
        quint32 valued = 0;
        in >> valued;
        for (quint32 j = 0; j < valued && in.status() == QDataStream::Ok; ++j) {
            QString key;
            QByteArray bytes;
            in >> key >> bytes;
            e.values.insert(key, bytes);
        }
        entries.insert(name, e);
    }
    // A cut or damaged index is no index.
    if (in.status() == QDataStream::Ok)
        entries_ = std::move(entries);
}

// The pointer leads into entries_ and holds until the next record or save changes that hash. An
// inode of 0 is no usable identity, so such files are neither found nor recorded.
const SpanIndex::Entry* SpanIndex::entryFor(const QString& fileName, const ItemFile& file)
{
    load();
    if (file.inode() == 0)
        return nullptr;
    const auto e = entries_.constFind(fileName);
    if (e == entries_.constEnd())
        return nullptr;
    Stamp s = stampOf(file);
    if (s.size != e->stamp.size || s.mtimeNs != e->stamp.mtimeNs || s.inode != e->stamp.inode)
        return nullptr;
    // The same time and size may still hide a change within the clock's tick.
    if (file.digest() != e->stamp.digest)
        return nullptr;
    return &*e;
}

std::optional<ItemSpan> SpanIndex::lookup(const QString& fileName, const ItemFile& file, const QString& partKey)
{
    const Entry* e = entryFor(fileName, file);
    if (!e)
        return std::nullopt;
    const auto span = e->spans.constFind(partKey);
    if (span == e->spans.constEnd())
        return std::nullopt;
    return *span;
}

std::shared_ptr<const ItemValues> SpanIndex::values(const QString& fileName, const ItemFile& file, const QString& partKey)
{
    const Entry* e = entryFor(fileName, file);
    if (!e)
        return nullptr;
    const auto v = e->values.constFind(partKey);
    return v == e->values.constEnd() ? nullptr : decodeValues(*v);
}

void SpanIndex::record(const QString& fileName, const ItemFile& file, const QString& partKey, const ItemSpan& span,
                       const std::optional<ItemValues>& values)
{
    load();
    if (file.inode() == 0 || path_.isEmpty())
        return;
    Stamp s = stampOf(file);
    s.digest = file.digest();
    Entry& e = entries_[fileName];
    // A new entry starts with size -1 and so differs from the file's stamp. For a changed file the
    // parts noted from the old content all go, since the one stamp vouches for the whole entry.
    if (!(e.stamp == s)) {
        e.stamp = s;
        e.spans.clear();
        e.values.clear();
    }
    e.spans.insert(partKey, span);
    if (values)
        e.values.insert(partKey, encodeValues(*values));
    else
        e.values.remove(partKey);
    dirty_ = true;
}

// The names in present must be formed as those given to record, or their entries are dropped.
// After a failed write path_ is emptied: nothing more is recorded or written, but entries in
// memory still answer lookups.
void SpanIndex::save(const QSet<QString>& present)
{
    if (!dirty_ || path_.isEmpty())
        return;
    dirty_ = false;
    for (auto it = entries_.begin(); it != entries_.end();)
        it = present.contains(it.key()) ? std::next(it) : entries_.erase(it);
    if (!QDir().mkpath(QFileInfo(path_).path())) {
        path_.clear(); // no cache folder: no index
        return;
    }
    // QSaveFile writes beside the target and renames on commit, so a reader meets the old index or
    // the new one, never half of one.
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) {
        path_.clear();
        return;
    }
    QDataStream out(&f);
    out.setVersion(QDataStream::Qt_5_15);
    // The order and widths of the fields from here on must mirror load; a change in either needs a
    // new kVersion.
    out << kMagic << kVersion << zone_ << quint32(entries_.size());
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        const Entry& e = it.value();
        out << it.key() << e.stamp.size << e.stamp.mtimeNs << e.stamp.inode << e.stamp.digest << quint32(e.spans.size());
        for (auto s = e.spans.cbegin(); s != e.spans.cend(); ++s)
            out << s.key() << s->start << s->end << quint8((s->recurs ? 1 : 0) | (s->open ? 2 : 0)) << s->lastEnd;
        out << quint32(e.values.size());
        for (auto v = e.values.cbegin(); v != e.values.cend(); ++v)
            out << v.key() << v.value();
    }
    if (!f.commit())
        path_.clear();
}

} // namespace qm::outlook
