#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>

namespace qm::automation {

class Object;
class Variant;
using ObjectPtr = std::shared_ptr<Object>;
using Args = QList<Variant>;

// Fixed-point money value, scaled by 10,000 like the automation Currency type.
struct Currency {
    std::int64_t scaled = 0;
    static Currency fromDouble(double d);
    double toDouble() const { return double(scaled) / 10000.0; }
    bool operator==(const Currency&) const = default;
};

// The "not a date" state of a date property that has never been set by its owner
// (a draft's ReceivedTime). It is neither a date nor the no-date value.
struct NotADate {
    bool operator==(const NotADate&) const = default;
};

struct NullValue {
    bool operator==(const NullValue&) const = default;
};

enum class VarKind {
    Empty,
    Null,
    Bool,
    Long,     // 32-bit
    LongLong, // 64-bit
    Double,
    Currency,
    Date,
    String,
    Bytes,
    Object, // possibly an empty reference (Nothing)
    NotADate,
    Array,
};

// A late-bound value as automation passes it. Conversions follow the runtime's rules and raise
// a type mismatch (13) where it would; they never invent a default.
class Variant {
public:
    Variant() = default;
    Variant(bool b) : v_(b) {}
    Variant(int i) : v_(std::int32_t(i)) {}
    Variant(long i) : v_(std::int64_t(i)) {}
    Variant(long long i) : v_(std::int64_t(i)) {}
    Variant(unsigned i) : v_(std::int64_t(i)) {}
    Variant(double d) : v_(d) {}
    Variant(Currency c) : v_(c) {}
    Variant(const QDateTime& d) : v_(d) {}
    Variant(const QDate& d) : v_(QDateTime(d, QTime(0, 0))) {}
    Variant(const QString& s) : v_(s) {}
    Variant(const char* s) : v_(QString::fromUtf8(s)) {}
    Variant(const QByteArray& b) : v_(b) {}
    Variant(ObjectPtr o) : v_(std::move(o)) {}
    template <class T>
        requires std::is_base_of_v<Object, T>
    Variant(std::shared_ptr<T> o) : v_(ObjectPtr(std::move(o)))
    {
    }
    Variant(NotADate n) : v_(n) {}
    Variant(NullValue n) : v_(n) {}
    Variant(const QList<Variant>& a) : v_(std::make_shared<QList<Variant>>(a)) {}

    static Variant null() { return Variant(NullValue{}); }
    static Variant nothing() { return Variant(ObjectPtr{}); }
    static Variant notADate() { return Variant(NotADate{}); }

    VarKind kind() const;
    bool isEmpty() const { return kind() == VarKind::Empty; }
    bool isNull() const { return kind() == VarKind::Null; }
    bool isObject() const { return kind() == VarKind::Object; }
    // An object reference that is empty (Nothing).
    bool isNothing() const;
    bool isNumeric() const;
    // IsDate: a date, or a text that reads as one in the system's formats.
    bool isDate() const;

    QString toString() const;            // CStr
    double toDouble() const;             // CDbl
    std::int32_t toLong() const;         // CLng (rounds half to even)
    std::int64_t toLongLong() const;
    bool toBool() const;                 // CBool
    QDateTime toDate() const;            // CDate
    QByteArray toBytes() const;
    ObjectPtr toObject() const;          // raises 13 for a non-object, 91 for Nothing; never null
    QList<Variant> toArray() const;

    // VB TypeName: "String", "Date", "Long", ..., the object's own name, or "Nothing".
    QString typeName() const;

    // Late-bound member access through an object value; raises 91 for Nothing or a non-object.
    Variant get(const QString& member, const Args& args = {}) const;
    Variant call(const QString& member, const Args& args = {}) const;
    void set(const QString& member, const Variant& value, const Args& args = {}) const;

    // Same object (the automation "Is" test); false unless both are objects.
    bool is(const Variant& other) const;

    bool operator==(const Variant& other) const;

private:
    using Storage = std::variant<std::monostate, NullValue, bool, std::int32_t, std::int64_t, double, Currency,
                                 QDateTime, QString, QByteArray, ObjectPtr, NotADate,
                                 std::shared_ptr<QList<Variant>>>;
    Storage v_;
};

// The no-date value Outlook reports for an unset date.
QDateTime noDate();
// True for a year after 3000, which is how the callers recognise the no-date value.
bool isNoDate(const QDateTime& d);

} // namespace qm::automation
