#include "platform/outlook/Collections.h"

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
        if (a.kind() == VarKind::String) {
            for (const Variant& v : items_) {
                auto o = v.toObject();
                try {
                    if (o && o->get(QStringLiteral("Name")).toString().compare(a.toString(), Qt::CaseInsensitive) == 0)
                        return v;
                } catch (const automation::AutomationError&) {
                }
            }
            automation::raise(err::Automation, QStringLiteral("The collection has no entry %1.").arg(a.toString()));
        }
        const int i = a.toLong();
        if (i < 1 || i > items_.size())
            automation::raise(err::Automation, QStringLiteral("Array index out of bounds."));
        return items_[i - 1];
    }
    return Object::get(member, args);
}

// ---------------------------------------------------------------- Filter

QDateTime parseFilterDate(const QString& text)
{
    const QString t = text.trimmed();
    const QLocale loc = QLocale::system();
    const int blank = t.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? t : t.left(blank);
    const QString timePart = blank < 0 ? QString() : t.mid(blank + 1).trimmed();
    QDate d = loc.toDate(datePart, automation::shortDatePattern());
    if (!d.isValid())
        d = loc.toDate(datePart, loc.dateFormat(QLocale::ShortFormat));
    if (!d.isValid()) {
        const QDateTime any = automation::parseDateTime(t);
        return any.isValid() ? any : QDateTime();
    }
    QTime tm(0, 0);
    if (!timePart.isEmpty()) {
        // "h:mmAM" as the filter date text writes it, or a 24-hour "H:mm[:ss]".
        static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?$"));
        const auto m = re.match(timePart);
        if (!m.hasMatch())
            return {};
        int h = m.captured(1).toInt();
        const int mi = m.captured(2).toInt();
        const QString ap = m.captured(4).toUpper();
        if (!ap.isEmpty()) {
            if (h < 1 || h > 12)
                return {};
            h = (h % 12) + (ap == QLatin1String("PM") ? 12 : 0);
        }
        tm = QTime(h, mi, m.captured(3).toInt());
        if (!tm.isValid())
            return {};
    }
    return QDateTime(d, tm);
}

namespace {
[[noreturn]] void refuse(const QString& text, const QString& at)
{
    automation::raise(err::Generic, QStringLiteral("Cannot parse condition. Error at \"%1\".").arg(at.isEmpty() ? text : at));
}
} // namespace

Filter Filter::parse(const QString& text)
{
    Filter f;
    static const QRegularExpression term(
        QStringLiteral("^\\s*\\[([^\\]]+)\\]\\s*(<=|>=|<>|<|>|=)\\s*(?:'([^']*)'|\"([^\"]*)\"|(-?\\d+))\\s*"));
    static const QRegularExpression joiner(QStringLiteral("^(and|or)\\s+"));
    QString rest = text;
    QList<Term> current;
    if (text.trimmed().isEmpty())
        refuse(text, text);
    while (true) {
        const auto m = term.match(rest);
        if (!m.hasMatch())
            refuse(text, rest);
        Term t;
        t.field = m.captured(1).trimmed();
        t.op = m.captured(2);
        if (m.capturedStart(5) >= 0) {
            t.isNumber = true;
            t.number = m.captured(5).toLongLong();
        } else {
            t.text = m.capturedStart(3) >= 0 ? m.captured(3) : m.captured(4);
            t.date = parseFilterDate(t.text);
        }
        current.append(t);
        rest = rest.mid(m.capturedLength());
        if (rest.trimmed().isEmpty())
            break;
        const auto j = joiner.match(rest);
        if (!j.hasMatch())
            refuse(text, rest);
        if (j.captured(1) == QLatin1String("or")) {
            f.alternatives_.append(current);
            current.clear();
        }
        rest = rest.mid(j.capturedLength());
    }
    f.alternatives_.append(current);
    return f;
}

namespace {
template <class T>
bool compare(const T& a, const T& b, const QString& op)
{
    if (op == QLatin1String("="))
        return a == b;
    if (op == QLatin1String("<>"))
        return a != b;
    if (op == QLatin1String("<"))
        return a < b;
    if (op == QLatin1String("<="))
        return a <= b;
    if (op == QLatin1String(">"))
        return a > b;
    return a >= b;
}

// Dates compare to the minute, on the wall clock.
qint64 toMinute(const QDateTime& d) { return wallKey(d) / 60000; }

bool termMatches(Item& item, const Filter::Term& t)
{
    Variant v;
    try {
        v = item.get(t.field);
    } catch (const automation::AutomationError&) {
        return false; // an item without the field does not match
    }
    if (v.isEmpty())
        return false;
    if (t.isNumber) {
        if (!v.isNumeric())
            return false;
        return compare(qint64(v.toLongLong()), t.number, t.op);
    }
    if (v.kind() == VarKind::Date) {
        if (!t.date.isValid())
            return false;
        return compare(toMinute(v.toDate()), toMinute(t.date), t.op);
    }
    if (v.kind() == VarKind::NotADate)
        return false;
    if (v.isNumeric()) {
        bool ok = false;
        const double n = t.text.toDouble(&ok);
        return ok && compare(v.toDouble(), n, t.op);
    }
    if (v.kind() == VarKind::Bool) {
        const bool b = t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.text == QLatin1String("1");
        return compare(int(v.toBool()), int(b), t.op);
    }
    return compare(v.toString().compare(t.text, Qt::CaseInsensitive), 0, t.op);
}
} // namespace

bool Filter::matches(Item& item) const
{
    for (const auto& alt : alternatives_) {
        bool all = true;
        for (const auto& t : alt)
            if (!termMatches(item, t)) {
                all = false;
                break;
            }
        if (all)
            return true;
    }
    return false;
}

void Filter::window(QDateTime* from, QDateTime* to) const
{
    *from = QDateTime();
    *to = QDateTime();
    if (alternatives_.size() != 1)
        return;
    for (const auto& t : alternatives_.first()) {
        if (!t.date.isValid())
            continue;
        const QString f = t.field.toLower();
        if (f != QLatin1String("start") && f != QLatin1String("end"))
            continue;
        if (t.op.startsWith(QLatin1Char('<')) && (!to->isValid() || t.date > *to))
            *to = t.date;
        if (t.op.startsWith(QLatin1Char('>')) && (!from->isValid() || t.date < *from))
            *from = t.date;
    }
}

// ---------------------------------------------------------------- occurrences

QList<ItemPtr> expandOccurrences(const ItemPtr& master, const QDateTime& from, const QDateTime& to)
{
    QList<ItemPtr> out;
    auto ev = master->incidence().dynamicCast<KCalendarCore::Event>();
    auto cal = master->calendar();
    if (!ev || !ev->recurs())
        return out;
    const bool allDay = ev->allDay();
    const qint64 len = ev->dtStart().secsTo(ev->dtEnd()) + (allDay ? 86400 : 0);
    const QDateTime lo = from.isValid() ? from : localTime(ev->dtStart(), allDay);
    const QDateTime hi = to.isValid() ? to : QDateTime();
    QHash<QDateTime, KCalendarCore::Incidence::Ptr> exceptions;
    for (const auto& ex : cal->instances(ev))
        exceptions.insert(ex->recurrenceId().toUTC(), ex);
    // Walked from the window's start, not the series', and cut: a rule by the minute or second
    // has tens of thousands of occurrences a month. Without an end an endless series is cut sooner.
    const int cap = hi.isValid() ? kMaxOccurrencesInWindow : kMaxOccurrencesOpen;
    QList<QDateTime> times;
    auto* rec = ev->recurrence();
    // In the series' own zone, so that the library compares without local-time lookups.
    const QTimeZone zone = ev->dtStart().timeSpec() == Qt::TimeZone ? ev->dtStart().timeZone() : QTimeZone::systemTimeZone();
    const qint64 hiKey = hi.isValid() ? wallKey(hi) : 0;
    QDateTime t = rec->getNextDateTime(lo.addSecs(-len - 1).toTimeZone(zone));
    bool cut = false;
    while (t.isValid() && (!hi.isValid() || wallKey(localTime(t, allDay)) <= hiKey)) {
        if (times.size() >= cap) {
            cut = true;
            break;
        }
        times.append(t);
        t = rec->getNextDateTime(t);
    }
    if (cut && hi.isValid())
        std::fprintf(stderr, "Quillmar: the series \"%s\" has more than %d occurrences from %s to %s; only the first %d are listed\n",
                     qPrintable(ev->summary()), cap, qPrintable(lo.toString(Qt::ISODate)), qPrintable(hi.toString(Qt::ISODate)), cap);
    for (const QDateTime& t : times) {
        if (!exceptions.isEmpty() && exceptions.contains(t.toUTC()))
            continue;
        const QDateTime start = localTime(t, allDay);
        const qint64 s = wallKey(start);
        const qint64 e = s + len * 1000;
        // Overlap with the window, as "Start <= to and End > from" asks.
        if (from.isValid() && e <= wallKey(from) && !(len == 0 && s >= wallKey(from)))
            continue;
        if (hi.isValid() && s > wallKey(hi))
            continue;
        out.append(Item::occurrence(master, t, start, start.addSecs(len)));
    }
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
    std::stable_sort(out.begin(), out.end(), [](const ItemPtr& a, const ItemPtr& b) {
        return wallKey(a->occurrenceStart()) < wallKey(b->occurrenceStart());
    });
    return out;
}

// ---------------------------------------------------------------- Items

Items::Items(FolderPtr folder) : folder_(std::move(folder)) {}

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
    };
    QList<Keyed> keyed;
    keyed.reserve(items.size());
    for (const auto& it : items) {
        Keyed k{it, {}, true};
        try {
            k.value = it->get(key);
        } catch (const automation::AutomationError&) {
            k.has = false; // e.g. a distribution list sorted by FullName
        }
        keyed.append(k);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.has != b.has)
            return !a.has;
        if (!a.has)
            return false;
        const bool ad = a.value.kind() == VarKind::Date, bd = b.value.kind() == VarKind::Date;
        if (ad || bd) {
            if (ad != bd)
                return !ad;
            return wallKey(a.value.toDate()) < wallKey(b.value.toDate());
        }
        if (a.value.isNumeric() && b.value.isNumeric())
            return a.value.toDouble() < b.value.toDouble();
        return QString::localeAwareCompare(a.value.toString(), b.value.toString()) < 0;
    });
    items.clear();
    for (const auto& k : keyed)
        items.append(k.item);
}

QList<ItemPtr> Items::list()
{
    if (cache_)
        return *cache_;
    // A folder whose directory went away is gone, as a deleted folder is.
    if (!QFileInfo(folder_->dirPath()).isDir())
        automation::raise(-2147221233, QStringLiteral("The operation failed. An object could not be found."));
    QList<ItemPtr> base = folder_->items();
    QList<ItemPtr> out;
    QDateTime from, to;
    if (!filters_.isEmpty())
        filters_.first().window(&from, &to);
    auto passes = [this](Item& item) {
        for (const auto& f : filters_)
            if (!f.matches(item))
                return false;
        return true;
    };
    for (const auto& item : base) {
        if (includeRecurrences_ && item->kind() == Kind::Appointment && item->incidence()->recurs()) {
            for (const auto& occ : expandOccurrences(item, from, to))
                if (passes(*occ))
                    out.append(occ);
            continue;
        }
        if (passes(*item))
            out.append(item);
    }
    sortList(out);
    cache_ = out;
    return out;
}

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
        if (cache_)
            sortList(*cache_);
        return {};
    }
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
        if (d_.entryId.isEmpty())
            return QStringLiteral("00000002") + QString::fromLatin1(d_.address.toUtf8().toHex()).toUpper();
        return d_.entryId;
    }
    if (m == QLatin1String("resolved"))
        return true;
    return Object::get(member, args);
}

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
    if (m == QLatin1String("type"))
        return d_.pathName.isEmpty() ? (d_.mimeType == QLatin1String("message/rfc822") ? 5 : 1) : 4;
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
        const QByteArray bytes = content();
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            automation::raise(err::PathNotFound, QStringLiteral("Cannot write %1.").arg(path));
        f.write(bytes);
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
