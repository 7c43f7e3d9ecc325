/*
 * Edits the part of one story that lies ahead of a given point, in two ways: many tokens replaced
 * with a single search, or each match of a multi-piece pattern deleted. The joint replace first
 * collects its hits and touches the document only when the whole search has gone through, so an
 * empty answer leaves the caller free to run the tokens singly. The deletion searches and edits in
 * turn, going on from where the last match was removed.
 */
#include "RowFill.h"

#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/util/XSearchable.hpp>

using namespace ::com::sun::star;
using uno::Reference;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace qm::inoffice {

std::optional<std::vector<sal_Int32>> replaceForwardTogether(const Reference<text::XTextDocument>& doc,
                                                             const std::vector<std::optional<Token>>& tokens,
                                                             const Reference<text::XTextRange>& from, const Reference<text::XText>& story,
                                                             const DescriptorFor& descriptor, const InStory& inStory, QuietEdits& quiet)
{
    const std::optional<TokenUnion> u = TokenUnion::make(tokens);
    if (!u)
        return std::nullopt;
    std::vector<sal_Int32> counts(tokens.size(), 0);
    // No group to search for is a finished result with zero counts, unlike the empty answer above.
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
        // Counts the tokens still searching. With tokens A and B, an A outside the story takes it
        // from 2 to 1: later A hits are passed over while B hits are still collected.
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
            // Nothing has been edited yet, so giving up here discards only the collected hits.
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
        quiet.changed();
        // Groups have their own numbers; entry() leads back to the token's place in the caller's
        // list.
        ++counts[u->entry(it->group)];
    }
    return counts;
}

namespace {

// Finds the pieces in turn and returns one range from the first one's start to the last one's end,
// or nothing once a piece is missing or outside the story. desc must not be empty, which
// deleteForward makes sure of.
Reference<text::XTextRange> findPieces(const Reference<util::XSearchable>& searchable, const std::vector<Reference<util::XSearchDescriptor>>& desc,
                                       const Reference<text::XTextRange>& from, const Reference<text::XText>& story, const InStory& inStory)
{
    Reference<uno::XInterface> start(from, UNO_QUERY);
    for (;;) {
        Reference<text::XTextRange> first(searchable->findNext(start, desc[0]), UNO_QUERY);
        if (!first.is() || !inStory(first, story))
            return {};
        if (desc.size() == 1)
            return first;
        // The remaining pieces, each from where the one before ended, may cross paragraphs.
        Reference<text::XTextRange> last = first;
        for (size_t k = 1; k < desc.size(); ++k) {
            Reference<text::XTextRange> next(searchable->findNext(Reference<uno::XInterface>(last->getEnd(), UNO_QUERY), desc[k]), UNO_QUERY);
            if (!next.is() || !inStory(next, story))
                return {};
            last = next;
        }
        try {
            const Reference<text::XText> t = first->getText();
            // The result is not used: the comparison is made because it throws when the two ends
            // do not belong to the same text, and the catch below then moves the search on.
            Reference<text::XTextRangeCompare>(t, UNO_QUERY_THROW)->compareRegionStarts(t->getStart(), last->getEnd());
            Reference<text::XTextCursor> c = t->createTextCursorByRange(first->getStart());
            c->gotoRange(last->getEnd(), true);
            return Reference<text::XTextRange>(c.get());
        } catch (const uno::Exception&) {
            // The end lies in another text (a cell): not one match; look further on.
            start.set(first->getEnd(), UNO_QUERY);
        }
    }
}

} // namespace

sal_Int32 deleteForward(const Reference<text::XTextDocument>& doc, const std::vector<rtl::OUString>& pieces, const Reference<text::XTextRange>& from,
                        const Reference<text::XText>& story, const DescriptorFor& descriptor, const InStory& inStory, QuietEdits& quiet)
{
    if (pieces.empty())
        return 0;
    Reference<util::XSearchable> searchable(doc, UNO_QUERY_THROW);
    std::vector<Reference<util::XSearchDescriptor>> desc;
    for (const auto& p : pieces)
        desc.push_back(descriptor(p, true, true));
    sal_Int32 n = 0;
    Reference<text::XTextRange> pos = from;
    while (n < 100000) {
        Reference<text::XTextRange> hit = findPieces(searchable, desc, pos, story, inStory);
        if (!hit.is())
            break;
        Reference<text::XTextCursor> c = hit->getText()->createTextCursorByRange(hit);
        c->setString(rtl::OUString());
        quiet.changed();
        // The cursor has collapsed where the match stood, so the next search goes on from the gap
        // and not from the range that was just emptied.
        pos = c->getEnd();
        ++n;
    }
    return n;
}

} // namespace qm::inoffice
