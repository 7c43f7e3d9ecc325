#pragma once

#include "platform/automation/Error.h"

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

namespace qm::automation {

// "Carry on past a failing call": runs one automation call and keeps its error instead of
// letting it propagate. Only automation errors are caught; our own bugs still surface.
template <class T>
class Outcome {
public:
    Outcome() = default;
    explicit Outcome(T value) : value_(std::move(value)) {}
    Outcome(long number, QString description) : number_(number), description_(std::move(description)) {}

    bool ok() const { return number_ == 0; }
    bool failed() const { return number_ != 0; }
    long number() const { return number_; }
    const QString& description() const { return description_; }
    // The value; a default-constructed T after a failure.
    T value() const { return value_ ? *value_ : T{}; }
    T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }

private:
    std::optional<T> value_;
    long number_ = 0;
    QString description_;
};

template <>
class Outcome<void> {
public:
    Outcome() = default;
    Outcome(long number, QString description) : number_(number), description_(std::move(description)) {}
    bool ok() const { return number_ == 0; }
    bool failed() const { return number_ != 0; }
    long number() const { return number_; }
    const QString& description() const { return description_; }

private:
    long number_ = 0;
    QString description_;
};

template <class F>
auto resume(F&& f) -> Outcome<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    try {
        if constexpr (std::is_void_v<R>) {
            std::forward<F>(f)();
            return Outcome<void>();
        } else {
            return Outcome<R>(std::forward<F>(f)());
        }
    } catch (const AutomationError& e) {
        return Outcome<R>(e.number(), e.description());
    }
}

// The caller's Err for a procedure that carries on past several calls and looks at the last
// error afterwards: run() records a failure and returns whether the call went through.
class Err {
public:
    template <class F>
    bool run(F&& f)
    {
        auto o = resume(std::forward<F>(f));
        if (o.failed()) {
            Number = o.number();
            Description = o.description();
        }
        return o.ok();
    }
    void Clear()
    {
        Number = 0;
        Description.clear();
    }
    explicit operator bool() const { return Number != 0; }

    long Number = 0;
    QString Description;
};

} // namespace qm::automation
