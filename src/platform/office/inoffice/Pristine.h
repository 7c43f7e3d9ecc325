#pragma once

// A loaded template kept for reuse: what it looks like, and bringing it back to that.

#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XInterface.hpp>
#include <rtl/ustring.hxx>

namespace qm::inoffice {

// Restore: first undo the one undo context the document was handed out with. Answers the
// document's fingerprint, or an empty string when the undo did not come out whole.
// Unlock: then let go of every controller lock, as a document back in the pool has none.
::com::sun::star::uno::Any pristine(const ::com::sun::star::uno::Reference<::com::sun::star::uno::XInterface>& model,
                                    bool restore, bool unlock);
// Context: the undo context it is handed out in; lock: lock its controllers. Also puts the view
// cursor at the start, as a freshly loaded document has it.
::com::sun::star::uno::Any handOut(const ::com::sun::star::uno::Reference<::com::sun::star::uno::XInterface>& model,
                                   const ::rtl::OUString& context, bool lock);

} // namespace qm::inoffice
