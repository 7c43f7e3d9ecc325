#pragma once

// A loaded template kept for reuse: what it looks like, and bringing it back to that.

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Sequence.hxx>

namespace qm::inoffice {

// Document; Restore (bool): first undo the one undo context the document was handed out with.
// Answers the document's fingerprint, or an empty string when the undo did not come out whole.
::com::sun::star::uno::Any pristine(const ::com::sun::star::uno::Sequence<::com::sun::star::beans::NamedValue>& args);

} // namespace qm::inoffice
