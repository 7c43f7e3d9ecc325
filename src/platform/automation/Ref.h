#pragma once

#include "platform/automation/Error.h"

#include <memory>
#include <utility>

namespace qm::automation {

// An object variable of a typed object: empty is Nothing, and a call through Nothing raises 91
// as the late-bound world does, so that resume() carries on instead of the program crashing.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(std::shared_ptr<T> p) : p_(std::move(p)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(std::shared_ptr<U> p) : p_(std::move(p))
    {
    }

    T* operator->() const { return &get(); }
    T& operator*() const { return get(); }
    T& get() const
    {
        if (!p_)
            raiseObjectNotSet();
        return *p_;
    }

    explicit operator bool() const { return bool(p_); }
    bool isNothing() const { return !p_; }
    void reset() { p_.reset(); }
    const std::shared_ptr<T>& shared() const { return p_; }
    operator std::shared_ptr<T>() const { return p_; }

    bool operator==(const Ref& o) const { return p_ == o.p_; }

private:
    std::shared_ptr<T> p_;
};

} // namespace qm::automation
