/*
 * Runs a list of replace-alls over the searched stories of a text document and returns one count
 * per entry. The entries are decoded first, then the stories are gathered, each with its plain
 * text where that can be relied on to skip hopeless searches. A Batch tries to do everything with
 * joint searches and, if that cannot give the result of the entries run in order, falls back to
 * running them one by one. The joint way edits only after all its searching is done, so the
 * fallback starts from an unchanged document. One QuietEdits spans both ways.
 */
#include "StoryReplace.h"
#include "QuietEdits.h"
#include "TokenUnion.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

using namespace ::com::sun::star;
using rtl::OUString;
using uno::Any;
using uno::Reference;
using uno::Sequence;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace qm::inoffice {

namespace {

// These numbers come in from the caller as plain integers, so changing one changes the meaning of
// the entries it sends.
enum PartKind : sal_Int32 { Text = 0, LineBreak = 1, Paragraph = 2, PageBreak = 3 };

// One replace-all. The replacement is a list of kind and text pairs, where an empty list deletes
// the match; core is the plain text looked up in a story to tell whether a search is worth making.
struct Entry {
    OUString search;
    bool regex = false;
    bool caseSensitive = false;
    OUString core;
    std::vector<std::pair<sal_Int32, OUString>> parts;
    bool retryOnly = false;

    // True when a single setString can make the replacement: no parts at all, or one text part.
    // Only such entries can take part in the joint search.
    bool simple() const { return parts.size() <= 1 && (parts.empty() || parts[0].first == Text); }
    OUString plain() const { return parts.empty() ? OUString() : parts[0].second; }
    // The replacement as a story's string would roughly show it, each break as a newline: text
    // "A", a paragraph break and text "B" give "A\nB". It only feeds Story::known.
    OUString inserted() const
    {
        OUString s;
        for (const auto& p : parts)
            s += p.first == Text ? p.second : OUString("\n");
        return s;
    }
};

// Decodes the seven positional values of an entry. A wrong count, a value of the wrong type, or
// kinds and texts of different lengths throws, and since all entries are read before any edit, a
// malformed list leaves the document as it was.
Entry readEntry(const Sequence<Any>& e)
{
    if (e.getLength() != 7)
        throw lang::IllegalArgumentException("Replacements", {}, 0);
    Entry out;
    Sequence<sal_Int32> kinds;
    Sequence<OUString> texts;
    if (!(e[0] >>= out.search) || !(e[1] >>= out.regex) || !(e[2] >>= out.caseSensitive) || !(e[3] >>= out.core) ||
        !(e[4] >>= kinds) || !(e[5] >>= texts) || !(e[6] >>= out.retryOnly) || kinds.getLength() != texts.getLength())
        throw lang::IllegalArgumentException("Replacements", {}, 0);
    for (sal_Int32 i = 0; i < kinds.getLength(); ++i)
        out.parts.emplace_back(kinds[i], texts[i]);
    return out;
}

// body marks the main text, whose searches begin at the document's start instead of at the story's
// own. Without known, no entry can be ruled out for the story.
struct Story {
    Reference<text::XText> text;
    bool body = false;
    std::optional<OUString> known; // a superset of its text, when one can be had
};

// Carries out the entries on one document. It keeps references to the descriptor maker, the story
// test and the QuietEdits, so all three have to outlive it.
class Batch {
public:
    Batch(const Reference<text::XTextDocument>& doc, const DescriptorFor& descriptor, const InStory& inStory, QuietEdits& quiet)
        : searchable_(doc, UNO_QUERY_THROW), descriptor_(descriptor), inStory_(inStory), quiet_(quiet)
    {
    }

    // The stand-in's findFrom for one expression: from the document's start (an empty `from`)
    // hits in other stories are passed over until the first in this one.
    Reference<text::XTextRange> findFrom(const Reference<util::XSearchDescriptor>& desc, const Reference<text::XTextRange>& from,
                                         const Reference<text::XText>& story)
    {
        Reference<uno::XInterface> start(from, UNO_QUERY);
        // Passing over happens only with an empty `from`. Given a position, the first hit outside
        // the story ends the search, and the limit of 10000 keeps a document full of foreign hits
        // from holding it up.
        for (int skipped = 0;;) {
            Reference<text::XTextRange> hit(start.is() ? searchable_->findNext(start, desc) : searchable_->findFirst(desc), UNO_QUERY);
            if (hit.is() && !from.is() && !inStory_(hit, story) && ++skipped < 10000) {
                start.set(hit->getEnd(), UNO_QUERY);
                continue;
            }
            if (!hit.is() || !inStory_(hit, story))
                return {};
            return hit;
        }
    }

    // The stand-in's putReplacement.
    Reference<text::XTextRange> put(const Reference<text::XTextRange>& range, const Entry& e)
    {
        // Noted before the edit, so that a replacement that throws halfway still leaves the
        // document marked as modified.
        quiet_.changed();
        Reference<text::XText> t = range->getText();
        Reference<text::XTextCursor> c = t->createTextCursorByRange(range);
        if (e.simple()) {
            c->setString(e.plain());
            return Reference<text::XTextRange>(c.get());
        }
        c->setString(OUString());
        // Holds the place where the match began; the range handed back is built from here to the
        // last insertion.
        Reference<text::XTextCursor> startMark = t->createTextCursorByRange(c->getStart());
        // Tracks whether the insertion point is at the start of a paragraph, which decides if a
        // page break needs a new paragraph of its own.
        bool atParaStart = Reference<text::XParagraphCursor>(c, UNO_QUERY_THROW)->isStartOfParagraph();
        for (const auto& [kind, value] : e.parts) {
            switch (kind) {
            case Text:
                t->insertString(c->getEnd(), value, false);
                c->gotoRange(c->getEnd(), false);
                c->goRight(0, false);
                // An empty text part inserts nothing, so it leaves the paragraph start as it was.
                atParaStart = value.isEmpty() && atParaStart;
                break;
            case LineBreak:
                t->insertControlCharacter(c->getEnd(), text::ControlCharacter::LINE_BREAK, false);
                atParaStart = false;
                break;
            case Paragraph:
                t->insertControlCharacter(c->getEnd(), text::ControlCharacter::PARAGRAPH_BREAK, false);
                atParaStart = true;
                break;
            case PageBreak:
                // A page break is a property of the paragraph that follows it. After text "A" a
                // paragraph break is put in first, so that A stays on the old page; after a
                // Paragraph part the fresh paragraph is used and no extra empty one appears.
                if (!atParaStart)
                    t->insertControlCharacter(c->getEnd(), text::ControlCharacter::PARAGRAPH_BREAK, false);
                Reference<beans::XPropertySet>(c->getEnd(), UNO_QUERY_THROW)->setPropertyValue("BreakType", Any(style::BreakType_PAGE_BEFORE));
                atParaStart = true;
                break;
            }
        }
        Reference<text::XTextCursor> out = t->createTextCursorByRange(startMark->getStart());
        out->gotoRange(c->getEnd(), true);
        return Reference<text::XTextRange>(out.get());
    }

    // Whether the search can be skipped because the story cannot hold the entry's core. This takes
    // a known text, a case-sensitive entry and a core that is not empty; in any other case the
    // answer is no and the search is made.
    static bool ruledOut(const Story& s, const Entry& e)
    {
        return s.known && e.caseSensitive && !e.core.isEmpty() && s.known->indexOf(e.core) < 0;
    }

    sal_Int32 replaceAll(const Entry& e, Story& s)
    {
        if (ruledOut(s, e))
            return 0;
        const Reference<util::XSearchDescriptor> desc = descriptor_(e.search, e.regex, e.caseSensitive);
        // An empty position makes findFrom start at the document's beginning and pass over other
        // stories until the first hit in the main text. Other stories start at their own
        // beginning.
        Reference<text::XTextRange> pos = s.body ? Reference<text::XTextRange>() : s.text->getStart();
        sal_Int32 n = 0;
        while (n < 100000) {
            Reference<text::XTextRange> hit = findFrom(desc, pos, s.text);
            if (!hit.is())
                break;
            // Going on from the end of what was put in keeps a value that contains its own token
            // from being replaced again and again, as with "x" replaced by "xx".
            pos = put(hit, e)->getEnd();
            ++n;
        }
        // The old text stays and the inserted text is added, since a later entry may look for
        // something an earlier one brought in. With "Dear [A]" and [A] replaced by [B], known
        // becomes "Dear [A]\n[B]", and an entry for [B] is still searched for.
        if (n > 0 && s.known)
            *s.known += "\n" + e.inserted();
        return n;
    }

    // The replace-alls one after another, each over every story; a failing one gives way to its
    // retry.
    std::vector<sal_Int32> sequential(const std::vector<Entry>& entries, std::vector<Story>& stories)
    {
        std::vector<sal_Int32> counts(entries.size(), 0);
        bool lastFailed = false;
        for (size_t i = 0; i < entries.size(); ++i) {
            // A retry runs only if the last entry that ran failed; a skipped one leaves lastFailed
            // alone, so several retries in a row are all skipped after a success. A retry that
            // fails itself lets the next one run.
            if (entries[i].retryOnly && !lastFailed)
                continue;
            bool failed = false;
            for (Story& s : stories) {
                try {
                    counts[i] += replaceAll(entries[i], s);
                } catch (const uno::Exception&) {
                    // A failure in one story does not keep the entry from the remaining ones; it
                    // only opens the way for the retry.
                    failed = true;
                }
            }
            lastFailed = failed;
        }
        return counts;
    }

    // One search per story for all the tokens at once, each hit replaced by its own token's value,
    // where that is the sequence's result (TokenUnion.h). Anything else, and any failing search:
    // nothing is replaced and the caller goes one by one.
    std::optional<std::vector<sal_Int32>> together(const std::vector<Entry>& entries, std::vector<Story>& stories)
    {
        std::vector<std::optional<Token>> tokens;
        for (const Entry& e : entries) {
            if (e.retryOnly) {
                // An empty token holds the retry's place, so that token indexes and entry indexes
                // stay the same. Retries have no part in the joint search, and their counts stay
                // 0.
                tokens.emplace_back();
                continue;
            }
            // Breaks need put(), while the joint way replaces with setString alone.
            if (!e.simple())
                return std::nullopt;
            tokens.push_back(Token{e.search, e.regex, e.caseSensitive, e.core, e.plain()});
        }
        const std::optional<TokenUnion> u = TokenUnion::make(tokens);
        if (!u)
            return std::nullopt;
        struct Group {
            size_t entry;
        };
        std::vector<Group> groups;
        for (size_t g = 0; g < u->groups(); ++g)
            groups.push_back({u->entry(int(g))});
        if (groups.empty())
            return std::vector<sal_Int32>(entries.size(), 0);

        struct Hit {
            Reference<text::XTextRange> range;
            int group;
        };
        auto expression = [&](const std::vector<int>& present) { return descriptor_(u->expression(present), true, true); };
        auto groupOfHit = [&](const Reference<text::XTextRange>& hit, const std::vector<int>& present) {
            return u->groupOfHit(hit->getString(), present);
        };
        const auto joins = &TokenUnion::joins;
        // Found: the hits can be used. NotSure: the whole-document search does not settle it, but
        // searching story by story may. Unlike: the joint way cannot stand for the sequence, so
        // the entries go one by one.
        enum Outcome { Found, NotSure, Unlike };

        // One search of the whole document: when every hit lies in one of the stories, each
        // story's own search would have found just its hits, in this order.
        auto atOnce = [&](std::vector<std::vector<Hit>>& found) {
            std::vector<int> present;
            // A token is searched for if at least one story might hold it; the check against the
            // particular story comes with each hit.
            for (size_t g = 0; g < groups.size(); ++g)
                if (std::any_of(stories.begin(), stories.end(), [&](const Story& s) { return !ruledOut(s, entries[groups[g].entry]); }))
                    present.push_back(int(g));
            if (present.empty())
                return Found;
            Reference<container::XIndexAccess> all = searchable_->findAll(expression(present));
            for (sal_Int32 k = 0, n = all.is() ? all->getCount() : 0; k < n; ++k) {
                Reference<text::XTextRange> hit(all->getByIndex(k), UNO_QUERY_THROW);
                size_t si = 0;
                while (si < stories.size() && !inStory_(hit, stories[si].text))
                    ++si;
                const int g = groupOfHit(hit, present);
                // A hit outside the stories could end a token's own search early, and a hit in a
                // story that rules its token out would not have been looked for there. Neither can
                // be judged from one overall search.
                if (si == stories.size() || g < 0 || ruledOut(stories[si], entries[groups[g].entry]))
                    return NotSure;
                if (joins(hit))
                    return Unlike;
                found[si].push_back({hit, g});
            }
            return Found;
        };

        // Each story searched from its start as the stand-in does it, for every token at once.
        auto storyByStory = [&](std::vector<std::vector<Hit>>& found) {
            for (size_t si = 0; si < stories.size(); ++si) {
                Story& s = stories[si];
                std::vector<int> present;
                for (size_t g = 0; g < groups.size(); ++g)
                    if (!ruledOut(s, entries[groups[g].entry]))
                        present.push_back(int(g));
                if (present.empty())
                    continue;
                const Reference<util::XSearchDescriptor> desc = expression(present);
                std::vector<int> state(groups.size(), 0); // 0 none yet, 1 in this story, 2 stopped
                std::vector<int> skipped(groups.size(), 0);
                // Tokens ruled out for this story count as stopped from the outset, so the loop
                // ends when the last searched one stops. With 5 groups and 3 present it starts at
                // 2 and ends at 5.
                size_t stopped = groups.size() - present.size();
                Reference<uno::XInterface> pos;
                if (!s.body)
                    pos.set(s.text->getStart(), UNO_QUERY);
                for (int n = 0; n < 200000 && stopped < groups.size(); ++n) {
                    Reference<text::XTextRange> hit(pos.is() ? searchable_->findNext(pos, desc) : searchable_->findFirst(desc), UNO_QUERY);
                    if (!hit.is())
                        break;
                    pos.set(hit->getEnd(), UNO_QUERY);
                    const int g = groupOfHit(hit, present);
                    if (g < 0)
                        return Unlike;
                    if (state[g] == 2)
                        continue;
                    if (!inStory_(hit, s.text)) {
                        // The same rule and limit as in findFrom, kept for each token: in the main
                        // text, foreign hits are passed over until the token's first own hit, and
                        // after that the next foreign one stops it. In other stories the first
                        // foreign hit stops it at once.
                        if (s.body && state[g] == 0 && ++skipped[g] < 10000)
                            continue;
                        state[g] = 2;
                        ++stopped;
                        continue;
                    }
                    if (joins(hit))
                        return Unlike;
                    state[g] = 1;
                    found[si].push_back({hit, g});
                }
            }
            return Found;
        };

        std::vector<std::vector<Hit>> found(stories.size());
        try {
            Outcome o = atOnce(found);
            if (o == NotSure) {
                // The first search may have stored hits before it gave up; left in, they would be
                // replaced and counted twice.
                found.assign(stories.size(), {});
                o = storyByStory(found);
            }
            if (o != Found)
                return std::nullopt;
        } catch (const uno::Exception&) {
            return std::nullopt;
        }

        std::vector<sal_Int32> counts(entries.size(), 0);
        for (size_t si = 0; si < stories.size(); ++si) {
            // Backwards through each story, so that a value of another length does not shift the
            // hits still waiting.
            for (auto it = found[si].rbegin(); it != found[si].rend(); ++it) {
                const Entry& e = entries[groups[it->group].entry];
                Reference<text::XTextCursor> c = it->range->getText()->createTextCursorByRange(it->range);
                quiet_.changed();
                c->setString(e.plain());
                ++counts[groups[it->group].entry];
            }
        }
        return counts;
    }

private:
    Reference<util::XSearchable> searchable_;
    const DescriptorFor& descriptor_;
    const InStory& inStory_;
    QuietEdits& quiet_;
};

// Writer's shapes; the one-page draw page has no other way in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
Reference<container::XIndexAccess> shapes(const Reference<text::XTextDocument>& doc)
{
    return Reference<container::XIndexAccess>(Reference<drawing::XDrawPageSupplier>(doc, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY);
}
#pragma GCC diagnostic pop

// Reads a property by name. A value of another type leaves the default, such as false or an empty
// reference, while an object without properties throws.
template <class T>
T prop(const Reference<uno::XInterface>& x, const char* name)
{
    T v{};
    Reference<beans::XPropertySet>(x, UNO_QUERY_THROW)->getPropertyValue(OUString::createFromAscii(name)) >>= v;
    return v;
}

// The stand-in's searched stories (DocState::stories), in its order: the main text, the first
// text frame (or a Word file's first text box), the first page's headers and footers.
std::vector<Reference<text::XText>> searchedStories(const Reference<text::XTextDocument>& doc)
{
    std::vector<Reference<text::XText>> out{doc->getText()};
    Reference<container::XIndexAccess> frames(Reference<text::XTextFramesSupplier>(doc, UNO_QUERY_THROW)->getTextFrames(), UNO_QUERY_THROW);
    // A document with frames has its text boxes left out, even if the first frame gives no text.
    if (frames->getCount() > 0) {
        Reference<text::XText> ft(frames->getByIndex(0), UNO_QUERY);
        if (ft.is())
            out.push_back(ft);
    } else {
        Reference<container::XIndexAccess> all = shapes(doc);
        for (sal_Int32 i = 0, n = all.is() ? all->getCount() : 0; i < n; ++i) {
            Reference<beans::XPropertySet> shape(all->getByIndex(i), UNO_QUERY);
            // Not every shape has the TextBox property, so its presence is checked before it is
            // read; asking for an unknown property would throw.
            if (!shape.is() || !shape->getPropertySetInfo()->hasPropertyByName("TextBox") || !prop<bool>(shape, "TextBox"))
                continue;
            Reference<text::XText> box = prop<Reference<text::XText>>(shape, "TextBoxContent");
            if (box.is()) {
                out.push_back(box);
                break;
            }
        }
    }
    Reference<container::XNameAccess> pages(
        Reference<style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
    // The page style in force at the very start of the text tells which headers and footers belong
    // to the first page.
    Reference<text::XTextCursor> c = doc->getText()->createTextCursor();
    c->gotoStart(false);
    const OUString first = prop<OUString>(c, "PageStyleName");
    Reference<uno::XInterface> s1(pages->getByName(first), UNO_QUERY_THROW);
    const OUString followName = prop<OUString>(s1, "FollowStyle");
    Reference<uno::XInterface> primary = s1;
    Reference<uno::XInterface> firstPage;
    // A style followed by a different one covers just the first page, so the follower becomes the
    // primary style. If style P is followed by Q, Q's headers and footers are listed first and P's
    // come last; a style that follows itself is primary alone.
    if (!followName.isEmpty() && followName != first && pages->hasByName(followName)) {
        primary.set(pages->getByName(followName), UNO_QUERY_THROW);
        firstPage = s1;
    }
    // Adds a header or footer only when it is switched on and has a text, so the list holds no
    // empty references.
    auto add = [&](const Reference<uno::XInterface>& style, const char* on, const char* textProp) {
        if (!style.is() || !prop<bool>(style, on))
            return;
        Reference<text::XText> t = prop<Reference<text::XText>>(style, textProp);
        if (t.is())
            out.push_back(t);
    };
    // Left pages have a text of their own only when it is not shared; adding a shared one would
    // search the same header twice.
    if (!prop<bool>(primary, "HeaderIsShared"))
        add(primary, "HeaderIsOn", "HeaderTextLeft");
    add(primary, "HeaderIsOn", "HeaderText");
    if (!prop<bool>(primary, "FooterIsShared"))
        add(primary, "FooterIsOn", "FooterTextLeft");
    add(primary, "FooterIsOn", "FooterText");
    if (firstPage.is()) {
        add(firstPage, "HeaderIsOn", "HeaderText");
        // A separate first-page style takes precedence; the primary style's own first-page texts
        // are used only without one, and only where the property exists and says they are not
        // shared.
        add(firstPage, "FooterIsOn", "FooterText");
    } else if (Reference<beans::XPropertySet>(primary, UNO_QUERY_THROW)->getPropertySetInfo()->hasPropertyByName("FirstIsShared") &&
               !prop<bool>(primary, "FirstIsShared")) {
        add(primary, "HeaderIsOn", "HeaderTextFirst");
        add(primary, "FooterIsOn", "FooterTextFirst");
    }
    return out;
}

} // namespace

// Entry order matters, since a later entry may work on what an earlier one inserted. The counts
// come back in the same order, with 0 for a retry that did not run.
Sequence<sal_Int32> replaceInStories(const Reference<text::XTextDocument>& doc, const Sequence<Sequence<Any>>& entryList,
                                     const DescriptorFor& descriptor, const InStory& inStory)
{
    std::vector<Entry> entries;
    for (const auto& e : entryList)
        entries.push_back(readEntry(e));
    // A story's own string leaves its tables out: with tables, no token can be ruled out.
    const bool tables = Reference<text::XTextTablesSupplier>(doc, UNO_QUERY_THROW)->getTextTables()->hasElements();
    const Reference<text::XText> body = doc->getText();
    std::vector<Story> stories;
    for (const auto& t : searchedStories(doc)) {
        Story s;
        s.text = t;
        // Compares object identity, so exactly the main text gets the search from the document's
        // start.
        s.body = t == body;
        if (!tables)
            s.known = t->getString();
        stories.push_back(std::move(s));
    }
    // Declared before the batch that refers to it, and so destroyed after it: the listeners hear
    // of the change once, when all replacing is over or an exception leaves the function.
    QuietEdits quiet(doc);
    Batch batch(doc, descriptor, inStory, quiet);
    std::optional<std::vector<sal_Int32>> counts = batch.together(entries, stories);
    if (!counts)
        counts = batch.sequential(entries, stories);
    return Sequence<sal_Int32>(counts->data(), sal_Int32(counts->size()));
}

} // namespace qm::inoffice
