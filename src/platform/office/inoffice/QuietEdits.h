#pragma once

// Each edit of a text document tells the document's listeners that it changed, and in a file of
// a foreign word processor's format the office then looks for a macro event handler every time,
// which costs more than the edit itself. Edits made together in one call tell them once, at the
// end, and leave the document's modified state as the edits one by one would.

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XInterface.hpp>
#include <com/sun/star/util/XModifiable2.hpp>

namespace qm::inoffice {

class QuietEdits {
public:
    explicit QuietEdits(const css::uno::Reference<css::uno::XInterface>& model) : doc_(model, css::uno::UNO_QUERY)
    {
        if (doc_.is())
            wasEnabled_ = doc_->disableSetModified();
    }
    QuietEdits(const QuietEdits&) = delete;
    QuietEdits& operator=(const QuietEdits&) = delete;
    ~QuietEdits()
    {
        if (!doc_.is() || !wasEnabled_)
            return; // an outer caller had it off already: it tells the listeners
        try {
            doc_->enableSetModified();
            if (changed_)
                doc_->setModified(true);
        } catch (const css::uno::Exception&) {
        }
    }
    // Something was edited: the document ends up modified.
    void changed() { changed_ = true; }

private:
    css::uno::Reference<css::util::XModifiable2> doc_;
    bool wasEnabled_ = false;
    bool changed_ = false;
};

} // namespace qm::inoffice
