/*
 * Gives late-bound objects their default behaviour and stores event handlers for those that raise
 * events. A class overrides the members it supports; the rest end in error 438. EventHub keeps its
 * handlers in shared state that connections and running raises refer to weakly, so either may
 * outlast the hub.
 */
#include "platform/automation/Object.h"

namespace qm::automation {

// Copying is barred because each copy would run fn again from its destructor; the shared_ptr in
// Connection runs it once.
struct Connection::Detacher {
    explicit Detacher(std::function<void()> f) : fn(std::move(f)) {}
    Detacher(const Detacher&) = delete;
    Detacher& operator=(const Detacher&) = delete;
    std::function<void()> fn;
    ~Detacher()
    {
        if (fn)
            fn();
    }
};

Connection::Connection(std::function<void()> detach) : detach_(std::make_shared<Detacher>(std::move(detach))) {}

Variant Object::get(const QString& member, const Args&) { raiseNoSuchMember(typeName(), member); }

void Object::set(const QString& member, const Variant&, const Args&) { raiseNoSuchMember(typeName(), member); }

Variant Object::call(const QString& member, const Args& args) { return get(member, args); }

QList<Variant> Object::enumerate() { raiseNoSuchMember(typeName(), QStringLiteral("_NewEnum")); }

Connection Object::advise(const QString& event, EventHandler) { raiseNoSuchMember(typeName(), event); }

EventHub::EventHub() : state_(std::make_shared<State>()) {}

Connection EventHub::advise(const QString& event, EventHandler handler)
{
    const QString key = event.toLower();
    const int id = state_->nextId++;
    state_->handlers[key][id] = std::move(handler);
    // A strong pointer here would keep the handlers alive as long as a Connection exists; with the
    // weak one, detaching after the hub has gone does nothing.
    std::weak_ptr<State> weak = state_;
    return Connection([weak, key, id] {
        if (auto s = weak.lock())
            s->handlers[key].erase(id);
    });
}

void EventHub::raise(const QString& event, const Args& args) const
{
    auto it = state_->handlers.find(event.toLower());
    if (it == state_->handlers.end())
        return;
    // Copy first: a handler may subscribe or unsubscribe while we raise.
    std::vector<std::pair<int, EventHandler>> copy(it->second.begin(), it->second.end());
    std::weak_ptr<State> weak = state_;
    for (auto& [id, h] : copy) {
        // Locked anew for each handler: the state stays alive while one runs, and if that one
        // destroyed the hub, the next lock fails and the raise ends.
        auto s = weak.lock();
        if (!s)
            return;
        auto& live = s->handlers[event.toLower()];
        // A handler removed by an earlier one is skipped; one added during the raise is not in the
        // copy and waits for the next.
        if (live.find(id) == live.end())
            continue;
        h(args);
    }
}

bool EventHub::hasHandlers(const QString& event) const
{
    auto it = state_->handlers.find(event.toLower());
    return it != state_->handlers.end() && !it->second.empty();
}

} // namespace qm::automation
