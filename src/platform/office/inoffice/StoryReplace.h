#pragma once

// A document's run of replace-alls over its searched stories, done in one call.

#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>

#include <functional>

namespace qm::inoffice {

using DescriptorFor = std::function<css::uno::Reference<css::util::XSearchDescriptor>(const rtl::OUString& search, bool regex,
                                                                                      bool caseSensitive)>;
using InStory = std::function<bool(const css::uno::Reference<css::text::XTextRange>& hit,
                                   const css::uno::Reference<css::text::XText>& story)>;

// Each entry: {Search, Regex, CaseSensitive, Core, Kinds, Texts, RetryOnly}. Search is one
// expression; Core the literal every hit of it is (empty: none known); Kinds/Texts the
// replacement's parts (0 text, 1 line break, 2 paragraph, 3 page break); a RetryOnly entry runs
// only when the entry before it failed. Every entry is replaced in every story the stand-in
// searches, one after another, as its replace-alls do it. Returns the number of replacements of
// each entry.
css::uno::Sequence<sal_Int32> replaceInStories(const css::uno::Reference<css::text::XTextDocument>& doc,
                                               const css::uno::Sequence<css::uno::Sequence<css::uno::Any>>& entries,
                                               const DescriptorFor& descriptor, const InStory& inStory);

} // namespace qm::inoffice
