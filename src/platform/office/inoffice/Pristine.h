#pragma once

// A loaded template kept for reuse: what it looks like, and bringing it back to that.

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Sequence.hxx>

namespace qm::inoffice {

// Document; Restore (bool): first undo the one undo context the document was handed out with.
// Answers the document's fingerprint, or an empty string when the undo did not come out whole.
// Unlock (bool): then let go of every controller lock, as a document back in the pool has none.
::com::sun::star::uno::Any pristine(const ::com::sun::star::uno::Sequence<::com::sun::star::beans::NamedValue>& args);
// Document; Context: the undo context it is handed out in; Lock (bool): lock its controllers.
// Also puts the view cursor at the start, as a freshly loaded document has it.
::com::sun::star::uno::Any handOut(const ::com::sun::star::uno::Sequence<::com::sun::star::beans::NamedValue>& args);

} // namespace qm::inoffice
