#pragma once

#include <QString>

#include <exception>
#include <string>

namespace qm::automation {

// Error numbers as the automation runtime reports them; callers test these.
namespace err {
constexpr long InvalidCall = 5;          // "Invalid procedure call or argument"
constexpr long Overflow = 6;
constexpr long SubscriptOutOfRange = 9;
constexpr long TypeMismatch = 13;
constexpr long FileNotFound = 53;
constexpr long PermissionDenied = 70;
constexpr long PathNotFound = 76;
constexpr long ObjectNotSet = 91;        // call through an empty reference
constexpr long CannotCreateObject = 429; // "ActiveX component can't create object"
constexpr long NoSuchMember = 438;       // "Object doesn't support this property or method"
constexpr long Automation = 440;         // a failure inside the called object
constexpr long Generic = -2147467259;    // 0x80004005, E_FAIL
}

// The failure of an automation call: a number and a description, as the caller's Err sees it.
class AutomationError : public std::exception {
public:
    AutomationError(long number, QString description, QString source = {});

    long number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const QString& source() const noexcept { return source_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    long number_;
    QString description_;
    QString source_;
    std::string what_;
};

[[noreturn]] void raise(long number, const QString& description, const QString& source = {});
[[noreturn]] void raiseNoSuchMember(const QString& typeName, const QString& member);
[[noreturn]] void raiseObjectNotSet(const QString& member = {});

} // namespace qm::automation
