/*
 * Decides whether a list of token replace-alls may run as one search, then builds that search and
 * sorts its hits. make turns the list into groups or answers nothing; group numbers then go to
 * expression for the search and to groupOfHit, which tells whose value a hit gets. Both need the
 * same numbers, since groupOfHit looks among just those it is given. joins looks at the text
 * before a hit instead of at the groups.
 */
#include "TokenUnion.h"

#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>

using namespace ::com::sun::star;
using rtl::OUString;
using uno::Reference;

namespace qm::inoffice {

namespace {

bool wordChar(sal_Unicode c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// "#" and ASCII word characters only: every hit is this text, and no hit of it can hold another.
bool plainToken(const OUString& core)
{
    if (core.getLength() < 2 || core[0] != '#')
        return false;
    for (sal_Int32 i = 1; i < core.getLength(); ++i)
        if (!wordChar(core[i]))
            return false;
    return true;
}

} // namespace

std::optional<TokenUnion> TokenUnion::make(const std::vector<std::optional<Token>>& tokens)
{
    TokenUnion u;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i])
            continue;
        const Token& e = *tokens[i];
        // A regular expression must match case and a plain search must not; expression relies on
        // this when it writes the first as it stands and the second as (?i:core).
        const bool token = e.regex ? e.caseSensitive : (!e.caseSensitive && e.search == e.core);
        if (!token || !plainToken(e.core) || e.value.indexOf('#') >= 0)
            return std::nullopt;
        bool repeat = false;
        for (const Group& g : u.groups_) {
            const Token& o = g.token;
            const OUString lower = e.core.toAsciiLowerCase(), otherLower = o.core.toAsciiLowerCase();
            // A case-blind #na would also hit the start of #Name, so such a pair is refused
            // whichever of the two comes first.
            if ((!e.caseSensitive && otherLower.startsWith(lower)) || (!o.caseSensitive && lower.startsWith(otherLower)))
                return std::nullopt;
            repeat = repeat || (o.caseSensitive && e.caseSensitive && o.core == e.core);
        }
        if (!repeat)
            u.groups_.push_back({i, e, e.caseSensitive ? e.core : e.core.toAsciiLowerCase()});
    }
    return u;
}

OUString TokenUnion::expression(const std::vector<int>& present) const
{
    OUString expr;
    for (int g : present) {
        const Token& e = token(g);
        expr += (expr.isEmpty() ? OUString() : OUString("|")) + (e.regex ? "(?:" + e.search + ")" : "(?i:" + e.core + ")");
    }
    return expr;
}

int TokenUnion::groupOfHit(const OUString& found, const std::vector<int>& present) const
{
    for (int p : present)
        if (token(p).caseSensitive ? found == groups_[size_t(p)].key : found.equalsIgnoreAsciiCase(groups_[size_t(p)].key))
            return p;
    return -1;
}

bool TokenUnion::joins(const Reference<text::XTextRange>& hit)
{
    Reference<text::XTextCursor> before = hit->getText()->createTextCursorByRange(hit->getStart());
    if (!before->goLeft(1, true))
        return false;
    const OUString b = before->getString();
    // A step that selects no text counts as a blank, which joins nothing.
    const sal_Unicode c = b.isEmpty() ? ' ' : b[b.getLength() - 1];
    return wordChar(c) || c == '#' || c >= 0x80;
}

} // namespace qm::inoffice
