#pragma once

// Several replace-alls of placeholder tokens made with one search of the union of the tokens, each
// hit replaced by its own token's value: the test whether that gives the one-by-one result, and
// the pieces both the story and the row replacements use.

#include <com/sun/star/text/XTextRange.hpp>

#include <optional>
#include <vector>

namespace qm::inoffice {

// One replace-all: its expression, and the literal every hit of it is (empty: none known).
struct Token {
    rtl::OUString search;
    bool regex = false;
    bool caseSensitive = false;
    rtl::OUString core;
    rtl::OUString value;
};

class TokenUnion {
public:
    // The union stands for the sequence when every token is "#" and ASCII word characters found as
    // itself, every value is plain text without "#", and no case-blind token begins another. A
    // repeat of a case-sensitive token joins the first one's group: it finds nothing left. Empty
    // entries (a retry that runs only after a failure) are passed over. Nothing when the union
    // cannot stand in.
    static std::optional<TokenUnion> make(const std::vector<std::optional<Token>>& tokens);

    size_t groups() const { return groups_.size(); }
    // The token that stands for group g, and its index in the list given to make.
    const Token& token(int g) const { return groups_[size_t(g)].token; }
    size_t entry(int g) const { return groups_[size_t(g)].entry; }
    // The search of the groups present: a regular expression that matches case by itself.
    rtl::OUString expression(const std::vector<int>& present) const;
    // The group among those present whose token the found text is; -1 none.
    int groupOfHit(const rtl::OUString& found, const std::vector<int>& present) const;

    // A hit right after a word character, a non-ASCII character or "#": a value put in before it
    // could join that text into a token, or end a word a token must end, so the sequence's result
    // may differ.
    static bool joins(const css::uno::Reference<css::text::XTextRange>& hit);

private:
    struct Group {
        size_t entry;
        Token token;
        rtl::OUString key;
    };
    std::vector<Group> groups_;
};

} // namespace qm::inoffice
