#pragma once

#include "platform/automation/Object.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace qm::outlook {
class Item;
class Store;
struct AttachmentData;
} // namespace qm::outlook

namespace qm::mapi {

using automation::Args;
using automation::Variant;

// Error numbers the library raises, as its callers see them.
namespace mapiErr {
constexpr long NotFound = -2147221233;       // 0x8004010F: no such message or store
constexpr long NotInitialized = -2147221231; // 0x80040111: the session is not logged on
} // namespace mapiErr

// The library's root object: it works on the PIM program's logged-on profile once MAPIOBJECT is
// written with the profile's own MAPIOBJECT.
class RdoSession : public automation::Object {
public:
    RdoSession();
    ~RdoSession() override;

    QString typeName() const override { return QStringLiteral("RDOSession"); }
    Variant get(const QString& member, const Args& args = {}) override;
    void set(const QString& member, const Variant& value, const Args& args = {}) override;

    bool loggedOn() const { return store_ != nullptr; }
    // Forgets the profile (MAPIUtils.Cleanup).
    void disconnect();

    Variant getMessageFromId(const QString& entryId, const QString& storeId);

private:
    Variant mapiObject_;
    std::shared_ptr<outlook::Store> store_;
};

// One message of the store as the library sees it: its fields by property tag or named property,
// its bodies in every form, its attachments.
class RdoMessage : public automation::Object {
public:
    explicit RdoMessage(std::shared_ptr<outlook::Item> item);

    QString typeName() const override;
    Variant get(const QString& member, const Args& args = {}) override;

    // A field by property tag (a number, or its text "0x...") or by named property
    // ("{" + 32 hex digits of the set's GUID + "}0x" + id); Empty when the message has none.
    Variant field(const Variant& key) const;
    QString rtfBody() const;
    int bodyFormat() const;
    QString htmlBody() const;

private:
    QString plainBody() const;
    QList<outlook::AttachmentData> attachments() const;

    std::shared_ptr<outlook::Item> item_;
};

// The task recurrence blob for a recurrence rule, as the named task property holds it: reader and
// writer version, the frequency (byte 4 is its low byte: 0x0A daily, 0x0B weekly, 0x0C monthly,
// 0x0D yearly), pattern type, period, sliding flag, pattern data, end type and dates.
QByteArray taskRecurrenceBlob(const outlook::Item& task);

// The library's utility object; Cleanup lets every session let go of the profile.
class MapiUtils : public automation::Object {
public:
    QString typeName() const override { return QStringLiteral("MAPIUtils"); }
    Variant get(const QString& member, const Args& args = {}) override;
};

} // namespace qm::mapi
