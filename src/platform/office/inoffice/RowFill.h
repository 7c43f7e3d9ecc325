#pragma once

// A table row's replace-alls, each from the row's start forward to the end of its story, made
// with one search where that is provably their one-by-one result.

#include "QuietEdits.h"
#include "StoryReplace.h"
#include "TokenUnion.h"

#include <optional>
#include <vector>

namespace qm::inoffice {

// Each token's count, as its own forward replace-all from `from` would have made it after the ones
// before it (a hit outside `story` ends that token's search). Nothing, and nothing replaced, when
// the union cannot stand for the sequence (TokenUnion::make, TokenUnion::joins) or its search
// fails.
std::optional<std::vector<sal_Int32>> replaceForwardTogether(const css::uno::Reference<css::text::XTextDocument>& doc,
                                                             const std::vector<std::optional<Token>>& tokens,
                                                             const css::uno::Reference<css::text::XTextRange>& from,
                                                             const css::uno::Reference<css::text::XText>& story,
                                                             const DescriptorFor& descriptor, const InStory& inStory, QuietEdits& quiet);

// A replace-all with nothing of a search made of pieces (regular expressions that match case),
// each found from where the one before ended, the whole match in one text: from `from` forward,
// hits outside `story` ending it, as the stand-in's own search does it. The number deleted.
sal_Int32 deleteForward(const css::uno::Reference<css::text::XTextDocument>& doc, const std::vector<rtl::OUString>& pieces,
                        const css::uno::Reference<css::text::XTextRange>& from, const css::uno::Reference<css::text::XText>& story,
                        const DescriptorFor& descriptor, const InStory& inStory, QuietEdits& quiet);

} // namespace qm::inoffice
