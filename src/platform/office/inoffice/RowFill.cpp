#include "RowFill.h"

#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/util/XSearchable.hpp>

using namespace ::com::sun::star;
using uno::Reference;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace qm::inoffice {

std::optional<std::vector<sal_Int32>> replaceForwardTogether(const Reference<text::XTextDocument>& doc,
                                                             const std::vector<std::optional<Token>>& tokens,
                                                             const Reference<text::XTextRange>& from, const Reference<text::XText>& story,
                                                             const DescriptorFor& descriptor, const InStory& inStory)
{
    const std::optional<TokenUnion> u = TokenUnion::make(tokens);
    if (!u)
        return std::nullopt;
    std::vector<sal_Int32> counts(tokens.size(), 0);
    if (u->groups() == 0)
        return counts;
    std::vector<int> present;
    for (size_t g = 0; g < u->groups(); ++g)
        present.push_back(int(g));

    struct Hit {
        Reference<text::XTextRange> range;
        int group;
    };
    std::vector<Hit> found;
    try {
        Reference<util::XSearchable> searchable(doc, UNO_QUERY_THROW);
        const Reference<util::XSearchDescriptor> desc = descriptor(u->expression(present), true, true);
        // A token's own search ends at its first hit outside the story; the others go on.
        std::vector<bool> ended(u->groups(), false);
        size_t open = u->groups();
        Reference<uno::XInterface> pos(from->getStart(), UNO_QUERY);
        for (int n = 0; n < 200000 && open > 0; ++n) {
            Reference<text::XTextRange> hit(searchable->findNext(pos, desc), UNO_QUERY);
            if (!hit.is())
                break;
            pos.set(hit->getEnd(), UNO_QUERY);
            const int g = u->groupOfHit(hit->getString(), present);
            if (g < 0)
                return std::nullopt;
            if (ended[size_t(g)])
                continue;
            if (!inStory(hit, story)) {
                ended[size_t(g)] = true;
                --open;
                continue;
            }
            if (TokenUnion::joins(hit))
                return std::nullopt;
            found.push_back({hit, g});
        }
    } catch (const uno::Exception&) {
        return std::nullopt;
    }
    // From the back, so that no replacement moves a hit still to come.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        Reference<text::XTextCursor> c = it->range->getText()->createTextCursorByRange(it->range);
        c->setString(u->token(it->group).value);
        ++counts[u->entry(it->group)];
    }
    return counts;
}

} // namespace qm::inoffice
