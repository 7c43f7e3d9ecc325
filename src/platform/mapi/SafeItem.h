#pragma once

#include "platform/automation/Object.h"

#include <QString>

namespace qm::mapi {

using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

// A safe item wrapper: once its Item is set it answers every read, write, call, enumeration and
// event subscription as the wrapped item would. One wrapper is pointed at item after item.
class SafeItem : public automation::Object {
public:
    // typeName is the wrapper's own ("SafeMailItem", ...); it always contains "Safe".
    explicit SafeItem(QString typeName);

    QString typeName() const override { return typeName_; }
    Variant get(const QString& member, const Args& args = {}) override;
    void set(const QString& member, const Variant& value, const Args& args = {}) override;
    Variant call(const QString& member, const Args& args = {}) override;
    QList<Variant> enumerate() override;
    automation::Connection advise(const QString& event, automation::EventHandler handler) override;

    const Variant& item() const { return item_; }

protected:
    // The wrapped item; raises 91 (object not set) before Item was given one.
    ObjectPtr target(const QString& member) const;
    // Members of the wrapper itself, before the item is asked; true when handled.
    virtual bool callOwn(const QString& member, const Args& args, Variant* result);

private:
    QString typeName_;
    Variant item_;
};

// The mail wrapper also loads an internet message file into its item and saves it.
class SafeMailItem : public SafeItem {
public:
    SafeMailItem();

protected:
    bool callOwn(const QString& member, const Args& args, Variant* result) override;
};

// Format code of Import for an internet message (.eml) file.
constexpr int ImportFormatEml = 1024;

} // namespace qm::mapi
