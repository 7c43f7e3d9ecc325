#pragma once

#include "platform/outlook/Restrict.h"
#include "platform/outlook/Store.h"

#include <QString>
#include <QTimeZone>

#include <KCalendarCore/Incidence>
#include <KCalendarCore/Recurrence>

#include <memory>
#include <optional>

namespace qm::outlook {

// A read-only collection with Count, Item(i) from 1 and For Each.
class SimpleCollection : public automation::Object {
public:
    SimpleCollection(QString typeName, QList<automation::Variant> items)
        : typeName_(std::move(typeName)), items_(std::move(items))
    {
    }
    QString typeName() const override { return typeName_; }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;
    automation::Variant call(const QString& member, const automation::Args& args = {}) override
    {
        return get(member, args);
    }
    QList<automation::Variant> enumerate() override { return items_; }

protected:
    QString typeName_;
    QList<automation::Variant> items_;
};

// The Items of a folder: a view with its own order, recurrence flag and restriction.
class Items : public automation::Object {
public:
    explicit Items(FolderPtr folder);
    QString typeName() const override { return QStringLiteral("Items"); }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;
    void set(const QString& member, const automation::Variant& value, const automation::Args& args = {}) override;
    automation::Variant call(const QString& member, const automation::Args& args = {}) override;
    QList<automation::Variant> enumerate() override;
    automation::Connection advise(const QString& event, automation::EventHandler handler) override;

    // The items in this view's order (occurrences expanded when IncludeRecurrences is set).
    QList<ItemPtr> list();
    FolderPtr folder() const { return folder_; }

private:
    void sortList(QList<ItemPtr>& items) const;

    FolderPtr folder_;
    QString sortKey_;
    bool includeRecurrences_ = false;
    QList<Filter> filters_; // a Restrict of a Restrict must pass both
    std::optional<QList<ItemPtr>> cache_;
};

struct RecipientData {
    QString name;
    QString address;
    int type = 1;
    int responseStatus = 0;
    QString entryId;
    ItemPtr contact; // a store contact behind a list member
};

class Recipient : public automation::Object {
public:
    explicit Recipient(RecipientData d) : d_(std::move(d)) {}
    QString typeName() const override { return QStringLiteral("Recipient"); }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;
    const RecipientData& data() const { return d_; }

private:
    RecipientData d_;
};

class Attachment : public automation::Object {
public:
    Attachment(AttachmentData d, int index, std::weak_ptr<Item> parent)
        : d_(std::move(d)), index_(index), parent_(std::move(parent))
    {
    }
    QString typeName() const override { return QStringLiteral("Attachment"); }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;
    automation::Variant call(const QString& member, const automation::Args& args = {}) override
    {
        return get(member, args);
    }
    const AttachmentData& data() const { return d_; }
    QByteArray content() const;

private:
    AttachmentData d_;
    int index_;
    std::weak_ptr<Item> parent_;
};

// One entry of ItemProperties.
class ItemProperty : public automation::Object {
public:
    ItemProperty(std::weak_ptr<Item> item, QString name, int type, std::optional<automation::Variant> value)
        : item_(std::move(item)), name_(std::move(name)), type_(type), value_(std::move(value))
    {
    }
    QString typeName() const override { return QStringLiteral("ItemProperty"); }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;

private:
    std::weak_ptr<Item> item_;
    QString name_;
    int type_;
    std::optional<automation::Variant> value_; // user properties carry their value
};

// A series' RecurrencePattern; also the task's.
class RecurrencePattern : public automation::Object {
public:
    explicit RecurrencePattern(ItemPtr master) : master_(std::move(master)) {}
    QString typeName() const override { return QStringLiteral("RecurrencePattern"); }
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;

private:
    ItemPtr master_;
};

// A series' recurrence as it is walked: in the series' own zone, so that the library compares
// without local-time lookups (a series on local time as a copy in the system's zone, the same wall
// clock); where the zone's offset stays the same from the series' start to until (invalid: for
// ever), as that fixed offset: the same times without the zone's rules looked up at every step.
class SeriesWalk {
public:
    SeriesWalk(const KCalendarCore::Incidence& series, const QDateTime& until);
    const KCalendarCore::Recurrence* recurrence() const { return copy_ ? &*copy_ : rec_; }
    // The zone the walk's times are in, and a time of the walk back in the series' own zone.
    const QTimeZone& zone() const { return zone_; }
    QDateTime back(const QDateTime& t) const;

private:
    const KCalendarCore::Recurrence* rec_;
    Qt::TimeSpec spec_;
    QTimeZone own_, zone_;
    std::optional<KCalendarCore::Recurrence> copy_;
};

// How many occurrences one series gives at most: within a window with an end (beyond it a line on
// stderr tells what was left out), and from a start without an end.
constexpr int kMaxOccurrencesInWindow = 10000;
constexpr int kMaxOccurrencesOpen = 1000;

// The occurrences of master that overlap [from, to], exceptions applied, deleted ones left out;
// either end may be open (invalid). They are walked from the window's start.
QList<ItemPtr> expandOccurrences(const ItemPtr& master, const QDateTime& from, const QDateTime& to);

} // namespace qm::outlook
