#pragma once

// Small helpers shared by the Word and Excel stand-ins: string and URL conversion, property
// sequences, and the one place where office exceptions become automation errors.

#include "platform/automation/Error.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <rtl/ustring.hxx>

#include <QString>

#include <initializer_list>
#include <utility>

namespace qm::office {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// Error numbers the stand-ins raise beyond the automation core's own.
namespace err {
constexpr long ServerUnavailable = 462;  // the instance has gone away
constexpr long FileNotFound = 5174;      // a document file that does not exist
constexpr long CannotOpen = 5792;        // a file that is not a readable document
constexpr long BadParameter = 5941;      // "The requested member of the collection does not exist"
constexpr long CommandFailed = 4198;     // an edit the office refused
}

inline rtl::OUString toOU(const QString& s)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size());
}
inline rtl::OUString OU(const char* ascii) { return rtl::OUString::createFromAscii(ascii); }
inline QString toQ(const rtl::OUString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

// file:///... for a local path (already a URL stays as it is).
QString fileUrl(const QString& path);

inline css::beans::PropertyValue prop(const char* name, const Any& value)
{
    css::beans::PropertyValue p;
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}
inline Sequence<css::beans::PropertyValue> props(std::initializer_list<css::beans::PropertyValue> l)
{
    return Sequence<css::beans::PropertyValue>(l.begin(), static_cast<sal_Int32>(l.size()));
}

// Property access on any UNO object; raises like every other office failure.
template <class T>
T getProp(const Reference<css::uno::XInterface>& o, const char* name)
{
    Reference<css::beans::XPropertySet> ps(o, UNO_QUERY_THROW);
    T v{};
    ps->getPropertyValue(rtl::OUString::createFromAscii(name)) >>= v;
    return v;
}
template <class T>
void setProp(const Reference<css::uno::XInterface>& o, const char* name, const T& v)
{
    Reference<css::beans::XPropertySet> ps(o, UNO_QUERY_THROW);
    ps->setPropertyValue(rtl::OUString::createFromAscii(name), css::uno::Any(v));
}

// Turns an office exception into the automation error a caller can pass over. A dead instance
// (a disposed bridge) reads as "server unavailable".
[[noreturn]] void raiseFrom(const css::uno::Exception& e, const QString& what, bool runtime = false);
[[noreturn]] void raiseGone(const QString& what);

// Runs f and reports any office exception as an automation error; automation errors raised
// inside f pass unchanged.
template <class F>
auto guarded(const QString& what, F&& f) -> decltype(f())
{
    try {
        return std::forward<F>(f)();
    } catch (const css::lang::DisposedException&) {
        raiseGone(what);
    } catch (const css::uno::RuntimeException& e) {
        raiseFrom(e, what, true);
    } catch (const css::uno::Exception& e) {
        raiseFrom(e, what);
    }
}

} // namespace qm::office
