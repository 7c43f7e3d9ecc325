/*
 * Answers automation members of a folder's items and of their recipients, attachments and
 * properties: member names arrive as text, are matched without regard to case, and unmatched ones
 * go on to the base Object. Items::list does the main work: it takes the folder's items, replaces
 * a recurring appointment by its occurrences when IncludeRecurrences is on, keeps what the filters
 * accept, then sorts and caches the result. Count, Item, GetFirst and enumeration read that list.
 * Sort reorders the cache in place, while setting IncludeRecurrences or an ItemAdd event advised
 * through the collection drops it. SeriesWalk gives expandOccurrences a recurrence that is cheaper
 * to step through.
 */
#include "platform/outlook/Collections.h"

#include "platform/outlook/SpanIndex.h"

#include "platform/automation/CallPump.h"
#include "platform/automation/Locale.h"

#include <KCalendarCore/Event>
#include <KCalendarCore/Recurrence>

#include <QFile>
#include <QTimeZone>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <optional>
#include <cstdio>

namespace qm::outlook {

using automation::Args;
using automation::Variant;
using automation::VarKind;
namespace err = automation::err;

// ---------------------------------------------------------------- SimpleCollection

Variant SimpleCollection::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("count"))
        return int(items_.size());
    if (m == QLatin1String("item")) {
        const Variant a = automation::arg(args, 0);
        // A string argument is taken as a name even when it holds digits, so "2" looks for an
        // entry named 2 and not for the second one. The first match in list order wins.
        if (a.kind() == VarKind::String) {
            for (const Variant& v : items_) {
                auto o = v.toObject();
                // An entry that raises when asked for its Name is passed over, so it cannot stop
                // the search from reaching a later match.
                try {
                    if (o && o->get(QStringLiteral("Name")).toString().compare(a.toString(), Qt::CaseInsensitive) == 0)
                        return v;
                } catch (const automation::AutomationError&) {
                }
            }
            automation::raise(err::Automation, QStringLiteral("The collection has no entry %1.").arg(a.toString()));
        }
        // Positions count from 1: with three entries 1 to 3 are valid, and 0 or 4 raises.
        const int i = a.toLong();
        if (i < 1 || i > items_.size())
            automation::raise(err::Automation, QStringLiteral("Array index out of bounds."));
        return items_[i - 1];
    }
    return Object::get(member, args);
}

// ---------------------------------------------------------------- occurrences

SeriesWalk::SeriesWalk(const KCalendarCore::Incidence& series, const QDateTime& until)
    : rec_(series.recurrence()), spec_(series.dtStart().timeSpec())
{
    const QDateTime first = series.dtStart();
    // A floating series has no zone of its own and is walked in the system's zone.
    own_ = spec_ == Qt::TimeZone ? first.timeZone() : QTimeZone::systemTimeZone();
    zone_ = own_;
    // Not a copy of a series with dates and times of its own: the library's shift of those fails
    // on a copy.
    if ((spec_ != Qt::LocalTime && spec_ != Qt::TimeZone) || !rec_->rDateTimes().isEmpty())
        return;
    // One day before the start leaves room for a walk that begins slightly ahead of the first
    // occurrence.
    const QDateTime a = first.toTimeZone(own_).addDays(-1);
    // Steady means that the zone's offset does not change over the stretch walked, up to until or
    // for good when there is no until. Only then can a fixed offset stand in for the zone without
    // moving an occurrence.
    const bool steady = until.isValid() ? a < until && own_.transitions(a, until.toTimeZone(own_)).isEmpty()
                                        : !own_.nextTransition(a).atUtc.isValid();
    if (steady)
        zone_ = QTimeZone(own_.offsetFromUtc(a));
    // The shift keeps the clock reading and changes the zone it is read in. A floating series is
    // copied even when not steady, so that its times carry an explicit zone. The series' own
    // recurrence stays untouched because the shift works on the copy.
    if (spec_ == Qt::LocalTime || zone_ != own_) {
        copy_.emplace(*rec_);
        copy_->shiftTimes(own_, zone_);
    }
}

// Undoes the constructor's change of clock, so that callers see an occurrence in the series' own
// terms: local time for a floating series that was copied, its own zone for one walked at a fixed
// offset, and t unchanged otherwise.
QDateTime SeriesWalk::back(const QDateTime& t) const
{
    if (spec_ == Qt::LocalTime && copy_)
        return t.toLocalTime();
    return zone_ != own_ ? t.toTimeZone(own_) : t;
}

// Lists the occurrences of master that overlap the window, sorted by start; an invalid from or to
// leaves that side open. It collects the regular times first, leaves out those that have an
// exception, then adds the exceptions by their own times. A master that is no event or does not
// recur gives an empty list.
QList<ItemPtr> expandOccurrences(const ItemPtr& master, const QDateTime& from, const QDateTime& to)
{
    QList<ItemPtr> out;
    auto ev = master->incidence().dynamicCast<KCalendarCore::Event>();
    auto cal = master->calendar();
    if (!ev || !ev->recurs())
        return out;
    const bool allDay = ev->allDay();
    // The end of an all-day event is its last day, inclusive, so a day is added: an event that
    // starts and ends on the same date gets 0 + 86400 seconds.
    const qint64 len = ev->dtStart().secsTo(ev->dtEnd()) + (allDay ? 86400 : 0);
    const QDateTime lo = from.isValid() ? from : localTime(ev->dtStart(), allDay);
    const QDateTime hi = to.isValid() ? to : QDateTime();
    // Keyed in UTC so that an exception matches its slot whatever zone either time is expressed
    // in.
    QHash<QDateTime, KCalendarCore::Incidence::Ptr> exceptions;
    for (const auto& ex : cal->instances(ev))
        exceptions.insert(ex->recurrenceId().toUTC(), ex);
    // Walked from the window's start, not the series', and cut: a rule by the minute or second
    // has tens of thousands of occurrences a month. Without an end an endless series is cut sooner.
    const int cap = hi.isValid() ? kMaxOccurrencesInWindow : kMaxOccurrencesOpen;
    struct Slot {
        QDateTime original, start;
    };
    QList<Slot> times;
    // The offset must hold for the whole walk, so this limit lies beyond the furthest time asked
    // for below, which is one day past the window's end.
    const SeriesWalk walk(*ev, hi.isValid() ? QDateTime(hi.date().addDays(2), QTime(0, 0), Qt::LocalTime) : QDateTime());
    const KCalendarCore::Recurrence* rec = walk.recurrence();
    const QTimeZone& zone = walk.zone();
    const qint64 hiKey = hi.isValid() ? wallKey(hi) : 0;
    bool cut = false;
    // Takes one time and returns false when the walk must stop. The window is tested before the
    // cap, so a series with exactly cap occurrences inside the window does not count as cut.
    const auto take = [&](const QDateTime& t) {
        // The same instant back in the series' own clock, whose offset the walk's clock shares.
        const QDateTime original = walk.back(t);
        const QDateTime start = localTime(original, allDay);
        if (hi.isValid() && wallKey(start) > hiKey)
            return false;
        if (times.size() >= cap) {
            cut = true;
            return false;
        }
        times.append({original, start});
        return true;
    };
    // The search is strictly after the given time, so it starts one second before the earliest
    // start that could still touch the window. With a one-hour meeting and a window from 10:00 it
    // looks after 08:59:59 and finds the one at 9:00, which the overlap test below then drops.
    QDateTime t = rec->getNextDateTime(lo.addSecs(-len - 1).toTimeZone(zone));
    if (hi.isValid() && t.isValid() && take(t)) {
        // Within a window with an end the rest come by the span, which the library works out far
        // faster than one occurrence at a time; the span grows from about 256 occurrences.
        const QDateTime second = rec->getNextDateTime(t);
        // The gap between the first two occurrences sets the span: a daily series gets 256 days, a
        // rule by the minute 15360 seconds, and a weekly one would get 1792 days but is held to
        // 366.
        qint64 span = second.isValid() ? qBound<qint64>(3600, t.secsTo(second) * 256, 366LL * 86400) : 0;
        // A day past the window's end, so that a zone's offset cannot hide its last day.
        const QDateTime stop = QDateTime(hi.date().addDays(1), hi.time(), Qt::LocalTime).toTimeZone(zone);
        // Times are whole seconds; the library counts a sub-daily rule from the span's start.
        QDateTime from = t.addSecs(1);
        bool more = second.isValid();
        while (more && from <= stop) {
            // Both ends of the interval are inclusive. Ending at from + span - 1 and going on at
            // until + 1 lists no second twice and skips none.
            const QDateTime until = std::min(from.addSecs(span - 1), stop);
            QList<QDateTime> got = rec->timesInInterval(from, until);
            // The library's own limit ends the list with an invalid time: go on after the last.
            const bool limited = !got.isEmpty() && !got.last().isValid();
            if (limited)
                got.removeLast();
            // The result of take is kept in more, so that a refusal ends the outer loop as well as
            // this one.
            for (const QDateTime& g : got)
                if (!(more = take(g)))
                    break;
            if (!more)
                break;
            if (limited && !got.isEmpty()) {
                from = got.last().addSecs(1);
                continue;
            }
            from = until.addSecs(1);
            span = std::min<qint64>(span * 2, 366LL * 86400);
        }
    } else {
        // Without a window end the times come one by one until the series ends or the cap is
        // reached. A first time refused above also lands here and is simply refused again.
        while (t.isValid() && take(t))
            t = rec->getNextDateTime(t);
    }
    // An open-ended listing is cut without a message.
    if (cut && hi.isValid())
        std::fprintf(stderr, "Quillmar: the series \"%s\" has more than %d occurrences from %s to %s; only the first %d are listed\n",
                     qPrintable(ev->summary()), cap, qPrintable(lo.toString(Qt::ISODate)), qPrintable(hi.toString(Qt::ISODate)), cap);
    for (const Slot& slot : times) {
        // The regular slot gives way to its exception, which is added in the next loop if its own
        // times fit.
        if (!exceptions.isEmpty() && exceptions.contains(slot.original.toUTC()))
            continue;
        const QDateTime& start = slot.start;
        // Keys are in milliseconds, hence len * 1000. For a window from 10:00 to 12:00, a meeting
        // from 9:00 to 10:00 is dropped, one starting at 12:00 is kept, and one of zero length at
        // 10:00 is kept by the extra condition.
        const qint64 s = wallKey(start);
        const qint64 e = s + len * 1000;
        // Overlap with the window, as "Start <= to and End > from" asks.
        if (from.isValid() && e <= wallKey(from) && !(len == 0 && s >= wallKey(from)))
            continue;
        if (hi.isValid() && s > wallKey(hi))
            continue;
        out.append(Item::occurrence(master, slot.original, start, len));
    }
    // Exceptions are judged by where they now lie and not by their original slot: one moved into
    // the window is listed, and one moved out of it is not.
    for (auto it = exceptions.cbegin(); it != exceptions.cend(); ++it) {
        auto occ = Item::occurrence(master, it.value()->recurrenceId(), it.value());
        const qint64 s = wallKey(occ->occurrenceStart());
        const qint64 e = wallKey(occ->occurrenceEnd());
        if (from.isValid() && e <= wallKey(from) && !(s == e && s >= wallKey(from)))
            continue;
        if (hi.isValid() && s > wallKey(hi))
            continue;
        out.append(occ);
    }
    // Exceptions were appended last and in hash order, so the whole list has to be put in order of
    // start.
    std::stable_sort(out.begin(), out.end(), [](const ItemPtr& a, const ItemPtr& b) {
        return wallKey(a->occurrenceStart()) < wallKey(b->occurrenceStart());
    });
    return out;
}

// ---------------------------------------------------------------- Items

Items::Items(FolderPtr folder) : folder_(std::move(folder)) {}

// Sorts ascending by the sort key, given with or without brackets ("[Start]" or "Start"). Without
// a key the order is left alone.
void Items::sortList(QList<ItemPtr>& items) const
{
    if (sortKey_.isEmpty())
        return;
    QString key = sortKey_.trimmed();
    if (key.startsWith(QLatin1Char('[')) && key.endsWith(QLatin1Char(']')))
        key = key.mid(1, key.size() - 2);
    struct Keyed {
        ItemPtr item;
        Variant value;
        bool has;
        qint64 wall = 0;
    };
    // Each value is read once beforehand, since a comparison sort would otherwise ask an item for
    // it many times.
    QList<Keyed> keyed;
    keyed.reserve(items.size());
    for (const auto& it : items) {
        Keyed k{it, {}, true};
        try {
            k.value = it->get(key);
            if (k.value.kind() == VarKind::Date)
                k.wall = wallKey(k.value.toDate());
        } catch (const automation::AutomationError&) {
            k.has = false; // e.g. a distribution list sorted by FullName
        }
        keyed.append(k);
    }
    // Items that lack the property come first and keep their order among themselves, then values
    // that are not dates, then dates. Numbers compare as numbers, and other pairs as text by the
    // locale's rules. Equal items keep their previous order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.has != b.has)
            return !a.has;
        if (!a.has)
            return false;
        const bool ad = a.value.kind() == VarKind::Date, bd = b.value.kind() == VarKind::Date;
        if (ad || bd) {
            if (ad != bd)
                return !ad;
            return a.wall < b.wall;
        }
        if (a.value.isNumeric() && b.value.isNumeric())
            return a.value.toDouble() < b.value.toDouble();
        return QString::localeAwareCompare(a.value.toString(), b.value.toString()) < 0;
    });
    items.clear();
    for (const auto& k : keyed)
        items.append(k.item);
}

// Builds the list on first use and returns the cached one afterwards, without looking at the
// folder again.
QList<ItemPtr> Items::list()
{
    if (cache_)
        return *cache_;
    // A folder whose directory went away is gone, as a deleted folder is.
    if (!QFileInfo(folder_->dirPath()).isDir())
        automation::raise(-2147221233, QStringLiteral("The operation failed. An object could not be found."));
    QList<ItemPtr> base = folder_->items();
    QList<ItemPtr> out;
    // Only the first filter sets the window for expanding a series; the later ones still test each
    // occurrence. Without a filter both ends stay invalid, and an endless series is bounded by the
    // cap for open listings.
    QDateTime from, to;
    if (!filters_.isEmpty())
        filters_.first().window(&from, &to);
    // An item must satisfy all the filters, so nested Restrict calls narrow the result.
    auto passes = [this](Item& item) {
        for (const auto& f : filters_)
            if (!f.matches(item))
                return false;
        return true;
    };
    int seen = 0;
    for (const auto& item : base) {
        // Once every 256 items a filtered listing reports its progress to the call pump.
        if (!filters_.isEmpty() && ++seen % 256 == 0)
            automation::pumpLongCall(seen, int(base.size()));
        // An item not read yet whose span the filters reject is never parsed; one without a
        // span in the index gives it one once read.
        const bool unread = !filters_.isEmpty() && !item->isLoaded();
        bool indexed = false;
        if (unread) {
            const auto span = folder_->indexedSpan(*item);
            if (span && spanFails(filters_, *span, includeRecurrences_))
                continue;
            indexed = span.has_value();
            // A single appointment's row then needs no parse either.
            if (span && !span->recurs)
                item->useValues(folder_->indexedValues(*item));
        }
        // An item that answers unread takes the other branch before its incidence is asked for.
        // Index values are handed out above only for spans that do not recur, so no series misses
        // its expansion that way.
        if (includeRecurrences_ && !item->answersUnread() && item->kind() == Kind::Appointment && item->incidence() &&
            item->incidence()->recurs()) {
            // The occurrences stand in for the series, whose master is not listed itself. With
            // IncludeRecurrences off the master goes through the filters as a single item.
            for (const auto& occ : expandOccurrences(item, from, to))
                if (passes(*occ))
                    out.append(occ);
        } else if (passes(*item)) {
            out.append(item);
        }
        if (unread && !indexed)
            folder_->recordSpan(*item);
    }
    if (!filters_.isEmpty())
        folder_->saveSpans();
    sortList(out);
    cache_ = out;
    return out;
}

// Serves properties and methods alike, as call() forwards here. Item counts from 1, and GetFirst
// on an empty list gives Nothing where Item raises.
Variant Items::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("count"))
        return int(list().size());
    if (m == QLatin1String("item")) {
        const auto l = list();
        const int i = automation::arg(args, 0).toLong();
        if (i < 1 || i > l.size())
            automation::raise(err::Automation, QStringLiteral("Array index out of bounds."));
        return Variant(l[i - 1]);
    }
    if (m == QLatin1String("getfirst")) {
        const auto l = list();
        return l.isEmpty() ? Variant::nothing() : Variant(l.first());
    }
    if (m == QLatin1String("includerecurrences"))
        return includeRecurrences_;
    if (m == QLatin1String("parent"))
        return Variant(folder_);
    if (m == QLatin1String("sort")) {
        sortKey_ = automation::arg(args, 0).toString();
        // A list already built is reordered at once, so positions change without reading the
        // folder again.
        if (cache_)
            sortList(*cache_);
        return {};
    }
    // Returns a new collection with the same sort key, recurrence setting and filters plus the new
    // one. The cache is not copied, so the result builds its own list on first use and this
    // collection stays as it was.
    if (m == QLatin1String("restrict")) {
        auto r = std::make_shared<Items>(folder_);
        r->sortKey_ = sortKey_;
        r->includeRecurrences_ = includeRecurrences_;
        r->filters_ = filters_;
        r->filters_.append(Filter::parse(automation::arg(args, 0).toString()));
        return Variant(std::static_pointer_cast<automation::Object>(r));
    }
    if (m == QLatin1String("add")) {
        Kind k = kindOfDefaultItemType(folder_->defaultItemType());
        // A numeric argument chooses the kind of item; without one the folder's default kind is
        // used.
        const Variant a = automation::arg(args, 0);
        if (!a.isEmpty() && a.isNumeric())
            k = kindOfDefaultItemType(a.toLong());
        return Variant(Item::createNew(folder_, k));
    }
    return Object::get(member, args);
}

void Items::set(const QString& member, const Variant& value, const Args& args)
{
    if (member.compare(QLatin1String("IncludeRecurrences"), Qt::CaseInsensitive) == 0) {
        includeRecurrences_ = value.toBool();
        // The setting changes which entries exist and not just their order, so the list must be
        // built anew.
        cache_.reset();
        return;
    }
    Object::set(member, value, args);
}

Variant Items::call(const QString& member, const Args& args) { return get(member, args); }

QList<Variant> Items::enumerate()
{
    QList<Variant> out;
    for (const auto& i : list())
        out.append(Variant(i));
    return out;
}

automation::Connection Items::advise(const QString& event, automation::EventHandler handler)
{
    if (event.compare(QLatin1String("ItemAdd"), Qt::CaseInsensitive) != 0)
        return Object::advise(event, std::move(handler));
    // The folder's subscription holds the collection weakly and so does not keep it alive. The
    // cache is dropped before the handler runs, so a handler that reads Count gets a fresh list.
    // If the collection is gone, the handler is still called.
    std::weak_ptr<Items> weak = std::static_pointer_cast<Items>(shared_from_this());
    return folder_->adviseItemAdd([weak, handler](const Args& args) {
        if (auto self = weak.lock())
            self->cache_.reset();
        handler(args);
    });
}

// ---------------------------------------------------------------- Recipient, Attachment, ItemProperty

Variant Recipient::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("name"))
        return d_.name;
    if (m == QLatin1String("address"))
        return d_.address;
    if (m == QLatin1String("type"))
        return d_.type;
    if (m == QLatin1String("meetingresponsestatus"))
        return d_.responseStatus;
    if (m == QLatin1String("entryid")) {
        // Without a stored id one is derived from the address as the prefix plus the upper-case
        // hex of its UTF-8 bytes, so "a@b" gives 00000002614062. The same address thus gives the
        // same id each time.
        if (d_.entryId.isEmpty())
            return QStringLiteral("00000002") + QString::fromLatin1(d_.address.toUtf8().toHex()).toUpper();
        return d_.entryId;
    }
    if (m == QLatin1String("resolved"))
        return true;
    return Object::get(member, args);
}

// Finds the bytes in order of preference: a linked file is read from disk at each call, otherwise
// data held here is used, otherwise the parent item is asked. The item counts attachments from 0
// and index_ from 1. If the parent is gone the result is empty.
QByteArray Attachment::content() const
{
    if (d_.pathName.isEmpty()) {
        if (!d_.data.isEmpty())
            return d_.data;
        auto item = parent_.lock();
        return item ? item->attachmentContent(index_ - 1) : QByteArray();
    }
    QFile f(d_.pathName);
    if (!f.open(QIODevice::ReadOnly))
        automation::raise(err::FileNotFound, QStringLiteral("Cannot open the linked file %1.").arg(d_.pathName));
    return f.readAll();
}

Variant Attachment::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("filename") || m == QLatin1String("displayname"))
        return d_.fileName;
    if (m == QLatin1String("pathname"))
        return d_.pathName;
    if (m == QLatin1String("index"))
        return index_;
    // A path decides first and gives 4 whatever the MIME type. Without one an attached message
    // gives 5 and anything else 1.
    if (m == QLatin1String("type"))
        return d_.pathName.isEmpty() ? (d_.mimeType == QLatin1String("message/rfc822") ? 5 : 1) : 4;
    // A linked file's size comes from the file system without opening it, so a missing file gives
    // 0 here, while content() raises.
    if (m == QLatin1String("size"))
        return int(d_.pathName.isEmpty() ? content().size() : QFileInfo(d_.pathName).size());
    if (m == QLatin1String("parent")) {
        if (auto p = parent_.lock())
            return Variant(p);
        return Variant::nothing();
    }
    if (m == QLatin1String("saveasfile")) {
        const QString path = automation::arg(args, 0).toString();
        if (path.isEmpty())
            automation::raise(err::InvalidCall, QStringLiteral("No file name given."));
        // The bytes are fetched before the target is opened, so a linked file that cannot be read
        // raises with the target untouched.
        const QByteArray bytes = content();
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            automation::raise(err::PathNotFound, QStringLiteral("Cannot write %1.").arg(path));
        f.write(bytes);
        // QSaveFile replaces the target only on commit, which also fails after a failed write. An
        // existing file therefore survives an error, and the write above needs no check of its
        // own.
        if (!f.commit())
            automation::raise(err::PermissionDenied, QStringLiteral("Cannot write %1.").arg(path));
        return {};
    }
    return Object::get(member, args);
}

Variant ItemProperty::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("name"))
        return name_;
    if (m == QLatin1String("type"))
        return type_;
    if (m == QLatin1String("value")) {
        // A value held here wins and works without the item. Otherwise the item is asked by name
        // at each read, so the answer follows its current state, and a vanished item raises.
        if (value_)
            return *value_;
        auto item = item_.lock();
        if (!item)
            automation::raiseObjectNotSet(member);
        return item->get(name_);
    }
    if (m == QLatin1String("isuserproperty"))
        return value_.has_value();
    return Object::get(member, args);
}

} // namespace qm::outlook
