#include "platform/automation/Variant.h"

#include "platform/automation/Error.h"
#include "platform/automation/Locale.h"
#include "platform/automation/Object.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace qm::automation {

namespace {
[[noreturn]] void mismatch() { raise(err::TypeMismatch, QStringLiteral("Type mismatch")); }
[[noreturn]] void invalidNull() { raise(94, QStringLiteral("Invalid use of Null")); }

const QDate kOleEpoch(1899, 12, 30);

double dateToOle(const QDateTime& d)
{
    // 29 Dec 1899 at 6:00 is day -1 with fraction 0.25 and gives -1.25, not -0.75.
    const double days = double(kOleEpoch.daysTo(d.date()));
    const double frac = d.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts away from zero, as the OLE date does.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime oleToDate(double v)
{
    if (!std::isfinite(v) || v < -657434.0 || v > 2958465.99999999)
        raise(err::Overflow, QStringLiteral("Overflow"));
    // Truncating towards zero mirrors dateToOle: -1.25 splits into day -1 and 0.25, which is 29
    // Dec 1899 at 6:00. Rounding down would give day -2.
    const double whole = std::trunc(v);
    const double frac = std::fabs(v - whole);
    const QDate d = kOleEpoch.addDays(qint64(whole));
    const int ms = int(std::llround(frac * 86400000.0));
    // Rounding to milliseconds can fill the whole day, which QTime cannot hold: 1.999999999999
    // comes to 86400000 ms and becomes midnight of the following day, 1 Jan 1900.
    if (ms >= 86400000)
        return QDateTime(d.addDays(1), QTime(0, 0));
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(ms));
}

QString numberText(double d)
{
    // Whole numbers below 1e15 print as plain integers. Others get 15 significant digits, which
    // hides binary noise: 0.1 + 0.2 prints as 0.3, with the system's decimal point and no group
    // separators.
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    QString s = QLocale::system().toString(d, 'g', 15);
    s.remove(QLocale::system().groupSeparator());
    return s;
}

// Banker's rounding, as CLng and CInt do.
double roundHalfEven(double d)
{
    // nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5
    // gives 4.
    const double r = std::nearbyint(d);
    return r;
}
} // namespace

// The amount is held as a count of ten-thousandths: 1.23456 is stored as 12346. Ties round away
// from zero here, unlike in roundHalfEven.
Currency Currency::fromDouble(double d) { return Currency{std::int64_t(std::llround(d * 10000.0))}; }

QDateTime noDate() { return QDateTime(QDate(4501, 1, 1), QTime(0, 0)); }

// Tests a range, not the exact value of noDate(): a valid date from year 3001 on counts as no
// date.
bool isNoDate(const QDateTime& d) { return d.isValid() && d.date().year() > 3000; }

VarKind Variant::kind() const
{
    // The numbers are positions in the variant's type list, so a type inserted there shifts the
    // later ones, and this switch must move with it. operator== relies on position 12 as well.
    switch (v_.index()) {
    case 0: return VarKind::Empty;
    case 1: return VarKind::Null;
    case 2: return VarKind::Bool;
    case 3: return VarKind::Long;
    case 4: return VarKind::LongLong;
    case 5: return VarKind::Double;
    case 6: return VarKind::Currency;
    case 7: return VarKind::Date;
    case 8: return VarKind::String;
    case 9: return VarKind::Bytes;
    case 10: return VarKind::Object;
    case 11: return VarKind::NotADate;
    default: return VarKind::Array;
    }
}

bool Variant::isNothing() const
{
    // Only an object variable without an object is Nothing; Empty and Null are not.
    auto p = std::get_if<ObjectPtr>(&v_);
    return p && !*p;
}

bool Variant::isNumeric() const
{
    switch (kind()) {
    case VarKind::Empty:
    case VarKind::Bool:
    case VarKind::Long:
    case VarKind::LongLong:
    case VarKind::Double:
    case VarKind::Currency:
        return true;
    case VarKind::String:
        return parseNumber(std::get<QString>(v_), nullptr);
    default:
        return false;
    }
}

bool Variant::isDate() const
{
    if (kind() == VarKind::Date)
        return std::get<QDateTime>(v_).isValid();
    // Text counts if it parses; a number does not, even though toDate() would accept it as a day
    // count.
    if (kind() == VarKind::String)
        return parseDateTime(std::get<QString>(v_)).isValid();
    return false;
}

QString Variant::toString() const
{
    switch (kind()) {
    case VarKind::Empty: return {};
    case VarKind::Null: invalidNull();
    case VarKind::Bool: return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
    case VarKind::Long: return QString::number(std::get<std::int32_t>(v_));
    case VarKind::LongLong: return QString::number(std::get<std::int64_t>(v_));
    case VarKind::Double: return numberText(std::get<double>(v_));
    case VarKind::Currency: return numberText(std::get<Currency>(v_).toDouble());
    case VarKind::Date: return formatDateTime(std::get<QDateTime>(v_));
    case VarKind::String: return std::get<QString>(v_);
    case VarKind::Bytes: {
        // Byte arrays become text byte by byte, as the ANSI conversion does.
        const QByteArray& b = std::get<QByteArray>(v_);
        // Each byte becomes the character with the same code, so toBytes() can turn the text back
        // into the same bytes.
        return QString::fromLatin1(b);
    }
    case VarKind::Object:
    case VarKind::NotADate:
    case VarKind::Array:
        break;
    }
    mismatch();
}

double Variant::toDouble() const
{
    switch (kind()) {
    case VarKind::Empty: return 0;
    case VarKind::Null: invalidNull();
    // True is -1 in automation arithmetic, so toLong() of True gives -1 too.
    case VarKind::Bool: return std::get<bool>(v_) ? -1 : 0;
    case VarKind::Long: return std::get<std::int32_t>(v_);
    case VarKind::LongLong: return double(std::get<std::int64_t>(v_));
    case VarKind::Double: return std::get<double>(v_);
    case VarKind::Currency: return std::get<Currency>(v_).toDouble();
    case VarKind::Date: return dateToOle(std::get<QDateTime>(v_));
    case VarKind::String: {
        double d = 0;
        if (parseNumber(std::get<QString>(v_), &d))
            return d;
        break;
    }
    default:
        break;
    }
    mismatch();
}

std::int64_t Variant::toLongLong() const
{
    // Returned directly because a double holds only 53 bits exactly: 9007199254740993 would come
    // back as 9007199254740992.
    if (kind() == VarKind::LongLong)
        return std::get<std::int64_t>(v_);
    const double d = roundHalfEven(toDouble());
    // The bound lies a little inside the 64-bit range, which ends near 9.223e18, so the largest
    // values raise 6 instead of reaching the cast.
    if (d > 9.2e18 || d < -9.2e18)
        raise(err::Overflow, QStringLiteral("Overflow"));
    return std::int64_t(d);
}

std::int32_t Variant::toLong() const
{
    const double d = kind() == VarKind::LongLong ? double(std::get<std::int64_t>(v_)) : roundHalfEven(toDouble());
    // Checked after rounding: 2147483647.4 rounds down and fits, while 2147483647.5 rounds up to
    // 2147483648 and overflows. A LongLong may lose digits as a double only at sizes far beyond
    // this range.
    if (d > double(std::numeric_limits<std::int32_t>::max()) || d < double(std::numeric_limits<std::int32_t>::min()))
        raise(err::Overflow, QStringLiteral("Overflow"));
    return std::int32_t(d);
}

bool Variant::toBool() const
{
    switch (kind()) {
    case VarKind::Bool: return std::get<bool>(v_);
    case VarKind::String: {
        const QString s = std::get<QString>(v_).trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (parseNumber(s, &d))
            return d != 0;
        mismatch();
    }
    default:
        return toDouble() != 0;
    }
}

QDateTime Variant::toDate() const
{
    switch (kind()) {
    case VarKind::Date: return std::get<QDateTime>(v_);
    case VarKind::String: {
        const QDateTime d = parseDateTime(std::get<QString>(v_));
        if (d.isValid())
            return d;
        mismatch();
    }
    case VarKind::Null: invalidNull();
    case VarKind::NotADate:
    case VarKind::Object:
    case VarKind::Bytes:
    case VarKind::Array:
        mismatch();
    default:
        // Numbers count days from 30 Dec 1899: 1.5 gives 31 Dec 1899 at noon, and Empty, being 0,
        // gives the epoch at midnight.
        return oleToDate(toDouble());
    }
}

QByteArray Variant::toBytes() const
{
    if (kind() == VarKind::Bytes)
        return std::get<QByteArray>(v_);
    // Characters outside Latin-1 do not survive this conversion.
    if (kind() == VarKind::String)
        return std::get<QString>(v_).toLatin1();
    if (kind() == VarKind::Empty)
        return {};
    mismatch();
}

ObjectPtr Variant::toObject() const
{
    if (auto p = std::get_if<ObjectPtr>(&v_)) {
        // An empty reference raises 91, a value that is no object 13; member access through
        // target() reports the latter as 424.
        if (!*p)
            raiseObjectNotSet();
        return *p;
    }
    mismatch();
}

QList<Variant> Variant::toArray() const
{
    // The caller gets its own list, so changing it leaves this value as it was; a null pointer
    // reads as an empty list.
    if (auto p = std::get_if<std::shared_ptr<QList<Variant>>>(&v_))
        return *p ? **p : QList<Variant>{};
    mismatch();
}

QString Variant::typeName() const
{
    switch (kind()) {
    case VarKind::Empty: return QStringLiteral("Empty");
    case VarKind::Null: return QStringLiteral("Null");
    case VarKind::Bool: return QStringLiteral("Boolean");
    case VarKind::Long: return QStringLiteral("Long");
    case VarKind::LongLong: return QStringLiteral("LongLong");
    case VarKind::Double: return QStringLiteral("Double");
    case VarKind::Currency: return QStringLiteral("Currency");
    case VarKind::Date: return QStringLiteral("Date");
    case VarKind::String: return QStringLiteral("String");
    case VarKind::Bytes: return QStringLiteral("Byte()");
    case VarKind::Object: {
        // A held object names its own type, so the result is not limited to the fixed names here.
        const ObjectPtr& o = std::get<ObjectPtr>(v_);
        return o ? o->typeName() : QStringLiteral("Nothing");
    }
    case VarKind::NotADate: return QStringLiteral("Error");
    case VarKind::Array: return QStringLiteral("Variant()");
    }
    return {};
}

namespace {
// The parameter spells out the full type of v_, so a change to the variant's type list must be
// repeated here. The member name goes into the error as its source.
Object& target(const std::variant<std::monostate, NullValue, bool, std::int32_t, std::int64_t, double, Currency,
                                  QDateTime, QString, QByteArray, ObjectPtr, NotADate,
                                  std::shared_ptr<QList<Variant>>>& v,
               const QString& member)
{
    auto p = std::get_if<ObjectPtr>(&v);
    if (!p)
        raise(424, QStringLiteral("Object required"), member);
    if (!*p)
        raiseObjectNotSet(member);
    return **p;
}
} // namespace

Variant Variant::get(const QString& member, const Args& args) const { return target(v_, member).get(member, args); }

Variant Variant::call(const QString& member, const Args& args) const { return target(v_, member).call(member, args); }

// Const because the assignment goes to the held object; the variant still refers to the same one
// afterwards.
void Variant::set(const QString& member, const Variant& value, const Args& args) const
{
    target(v_, member).set(member, value, args);
}

bool Variant::is(const Variant& other) const
{
    auto a = std::get_if<ObjectPtr>(&v_);
    auto b = std::get_if<ObjectPtr>(&other.v_);
    // Compares identity, not content. Two Nothings are the same, while values that are not objects
    // never are, even when equal.
    return a && b && *a == *b;
}

bool Variant::operator==(const Variant& other) const
{
    // Arrays sit behind shared pointers, which the variant would compare by address, so their
    // contents are compared here, null counting as empty. For the rest, kinds must match as well
    // as values: Long 1 does not equal Double 1.
    if (v_.index() == 12 && other.v_.index() == 12) {
        auto& a = std::get<12>(v_);
        auto& b = std::get<12>(other.v_);
        return (a ? *a : QList<Variant>{}) == (b ? *b : QList<Variant>{});
    }
    return v_ == other.v_;
}

} // namespace qm::automation
