#pragma once

#include "platform/automation/Error.h"
#include "platform/automation/Variant.h"

#include <QHash>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace qm::automation {

using EventHandler = std::function<void(const Args&)>;

// Keeps an event subscription alive; the handler is detached when the last copy goes.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> detach);
    void reset() { detach_.reset(); }
    bool connected() const { return detach_ != nullptr; }

private:
    struct Detacher;
    std::shared_ptr<Detacher> detach_;
};

// A late-bound automation object: members are reached by name, case-insensitively. A member the
// object does not have raises error 438; the base class raises for everything.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    virtual QString typeName() const = 0;
    virtual Variant get(const QString& member, const Args& args = {});
    virtual void set(const QString& member, const Variant& value, const Args& args = {});
    // Methods and parameterised properties are the same thing to a late-bound caller; by default
    // a call is a read.
    virtual Variant call(const QString& member, const Args& args = {});
    // For Each over a collection.
    virtual QList<Variant> enumerate();
    // Subscribes to one of the object's events.
    virtual Connection advise(const QString& event, EventHandler handler);
};

// Event storage for objects that raise events. Handlers run in subscription order; a handler that
// unsubscribes others during the raise does not disturb the raise.
class EventHub {
public:
    EventHub();
    Connection advise(const QString& event, EventHandler handler);
    void raise(const QString& event, const Args& args = {}) const;
    bool hasHandlers(const QString& event) const;

private:
    struct State {
        int nextId = 1;
        std::map<QString, std::map<int, EventHandler>> handlers;
    };
    std::shared_ptr<State> state_;
};

// A member table shared by all objects of one class T, so that objects stay small.
template <class T>
class DispatchTable {
public:
    using Getter = std::function<Variant(T&, const Args&)>;
    using Setter = std::function<void(T&, const Variant&, const Args&)>;

    DispatchTable& prop(const QString& name, Getter get, Setter set = {})
    {
        const QString key = name.toLower();
        auto& e = entries_[key];
        e.get = std::move(get);
        e.set = std::move(set);
        for (auto it = spelled_.begin(); it != spelled_.end(); ++it)
            if (it.key().toLower() == key)
                it.value() = e;
        spelled_[name] = e;
        return *this;
    }
    // A method is reached by call, and by get as the late-bound caller may read it without arguments.
    DispatchTable& method(const QString& name, Getter fn) { return prop(name, std::move(fn)); }

    bool has(const QString& name) const { return entries_.contains(name.toLower()); }

    Variant get(T& self, const QString& name, const Args& args) const
    {
        auto it = spelled_.constFind(name);
        if (it == spelled_.cend())
            it = entries_.constFind(name.toLower());
        if (it == entries_.cend() || !it->get)
            raiseNoSuchMember(self.typeName(), name);
        return it->get(self, args);
    }
    void set(T& self, const QString& name, const Variant& value, const Args& args) const
    {
        auto it = entries_.constFind(name.toLower());
        if (it == entries_.cend() || !it->set)
            raiseNoSuchMember(self.typeName(), name);
        it->set(self, value, args);
    }
    QStringList names() const { return entries_.keys(); }

private:
    struct Entry {
        Getter get;
        Setter set;
    };
    QHash<QString, Entry> entries_;
    QHash<QString, Entry> spelled_; // the same entries under the names as registered
};

// Argument i, or Empty when the caller passed fewer.
inline Variant arg(const Args& args, int i) { return i < args.size() ? args[i] : Variant(); }

} // namespace qm::automation
