// Find and replace: search expressions, the story-bounded search, and replacement text.

#include "platform/office/word/Detail.h"
#include "platform/office/word/Wildcards.h"

#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/util/XReplaceDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <QRegularExpression>

namespace qm::office::word {

using automation::raise;
using namespace detail;
namespace text = css::text;

namespace {

// Whether a's end lies at or before b's end (same text); true when they cannot be compared.
bool endsWithin(const Reference<text::XTextRange>& a, const Reference<text::XTextRange>& b)
{
    // compareRegionEnds gives 1 if the first range ends earlier, 0 if both end together and -1 if
    // it ends later, so zero and above mean "within". The exception is raised for ranges of
    // different texts.
    try {
        Reference<text::XTextRangeCompare> cmp(b->getText(), UNO_QUERY_THROW);
        return cmp->compareRegionEnds(a, b) >= 0;
    } catch (const css::lang::IllegalArgumentException&) {
        return true;
    }
}

} // namespace

namespace detail {

// Turns the search text into one or more expressions. A wildcard search may yield several pieces,
// which findFrom matches one after the other; the other two forms yield exactly one.
SearchSpec makeSpec(const QString& text, bool wildcards, bool matchCase, bool wholeWord)
{
    SearchSpec s;
    s.wildcards = wildcards;
    if (wildcards) {
        s.pieces = translateWildcards(text).pieces;
        s.regex = true;
        s.caseSensitive = true; // wildcard searches always match case
        return s;
    }
    s.caseSensitive = matchCase;
    if (wholeWord) {
        QString e;
        // Each character that is not a letter or digit gets a backslash, so the expression takes
        // it literally. "a.b" becomes \ba\.b\b, where the dot no longer stands for any character.
        for (QChar c : text)
            e += c.isLetterOrNumber() ? QString(c) : QStringLiteral("\\") + c;
        s.pieces << QStringLiteral("\\b") + e + QStringLiteral("\\b");
        s.regex = true;
    } else {
        // ^ codes in a plain search: the common ones, the rest as typed
        QString t = text;
        t.replace(QStringLiteral("^92"), QStringLiteral("\\"));
        t.replace(QStringLiteral("^t"), QStringLiteral("\t"));
        t.replace(QStringLiteral("^^"), QStringLiteral("^"));
        s.pieces << t;
    }
    return s;
}

// Gives the plain text that must occur wherever the search matches, or an empty string if that is
// not known. The wildcard text "#<Name>" gives "#Name", while other wildcard texts give an empty
// string. Callers must not rule anything out on an empty result.
QString searchCore(const QString& text, bool wildcards, bool wholeWord)
{
    static const QRegularExpression plainWord(QStringLiteral("^#<(\\w+)>$"));
    if (wildcards) {
        const auto m = plainWord.match(text);
        return m.hasMatch() ? QLatin1Char('#') + m.captured(1) : QString();
    }
    return wholeWord || text.contains(QLatin1Char('^')) ? QString() : text;
}

Reference<css::util::XReplaceDescriptor> DocState::descriptor(const QString& expr, bool regex, bool caseSensitive)
{
    // The two flags form one digit from 0 to 3 in front of the expression: a regular expression
    // "abc" that ignores case gets the key "2abc". As the digit is always one character long,
    // different searches cannot share a key.
    const QString key = QString::number(int(regex) * 2 + int(caseSensitive)) + expr;
    // Done before the cache is consulted, so replaceable is set for this document even if the
    // descriptor comes from the cache. Find's bulk replacement counts on that.
    if (!replaceable.is())
        replaceable.set(doc, UNO_QUERY_THROW);
    const std::shared_ptr<AppState> a = app.lock();
    // Descriptors are shared through the application state while it exists, and kept with the
    // document otherwise. Since the same object is handed out again and again, a replace string
    // left in it by an earlier use must not be relied on.
    auto& cache = a ? a->descriptors : descriptors;
    auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    // A replace descriptor serves both searching and replacing.
    Reference<css::util::XReplaceDescriptor> d = replaceable->createReplaceDescriptor();
    d->setSearchString(toOU(expr));
    Reference<css::beans::XPropertySet> ps(d, UNO_QUERY_THROW);
    ps->setPropertyValue(OU("SearchRegularExpression"), Any(regex));
    ps->setPropertyValue(OU("SearchCaseSensitive"), Any(caseSensitive));
    cache.insert(key, d);
    return d;
}

// Tells whether a hit belongs to the story being searched. The office searches the whole document,
// so findFrom needs this to keep hits from headers, frames and the like out.
bool DocState::inStory(const Reference<XTextRange>& hit, const Reference<XText>& story)
{
    Reference<text::XTextRangeCompare> cmp(story, UNO_QUERY_THROW);
    try {
        // The result of the comparison does not matter. The call raises an exception when the hit
        // lies in a different text, and that is the actual test.
        cmp->compareRegionStarts(story->getStart(), hit);
        return true;
    } catch (const css::uno::Exception&) {
    }
    if (story != body)
        return false;
    // A table of the main text counts as main text; tables elsewhere (headers, frames) do not.
    Reference<XTextTable> t = getProp<Reference<XTextTable>>(hit, "TextTable");
    if (!t.is())
        return false;
    const QString name = toQ(Reference<css::container::XNamed>(t, UNO_QUERY_THROW)->getName());
    // The answer is kept per table name, so many hits in the same table cost one look at its
    // anchor.
    auto it = cellInBody.constFind(name);
    if (it != cellInBody.cend())
        return *it;
    bool in = false;
    // Same test as above, now with the place where the table is anchored. If that place is not in
    // the main text, the exception leaves the answer at false, which is stored as well.
    try {
        Reference<XTextRange> anchor = Reference<text::XTextContent>(t, UNO_QUERY_THROW)->getAnchor();
        cmp->compareRegionStarts(body->getStart(), anchor);
        in = true;
    } catch (const css::uno::Exception&) {
    }
    cellInBody.insert(name, in);
    return in;
}

// Returns the next match at or after a position, or an empty reference if there is none. An empty
// start position means the beginning of the document. For a search of several pieces, the result
// reaches from the start of the first piece to the end of the last.
Reference<XTextRange> DocState::findFrom(const SearchSpec& spec, const Reference<XTextRange>& from,
                                         const Reference<XText>& story)
{
    Reference<css::util::XSearchable> s(doc, UNO_QUERY_THROW);
    Reference<css::uno::XInterface> start(from, UNO_QUERY);
    // A further round is needed in two cases: a hit in another story is skipped, or a match of
    // several pieces turns out to end in a different text. In both, the search resumes behind the
    // first piece's hit.
    for (int skipped = 0;;) {
        Reference<XTextRange> first(start.is() ? s->findNext(start, descriptor(spec.pieces[0], spec.regex, spec.caseSensitive).get())
                                               : s->findFirst(descriptor(spec.pieces[0], spec.regex, spec.caseSensitive).get()),
                                    UNO_QUERY);
        // From the very beginning, hits in other stories may come first.
        if (first.is() && !from.is() && !inStory(first, story) && ++skipped < 10000) {
            start.set(first->getEnd(), UNO_QUERY);
            continue;
        }
        // With a start position given, the first hit outside the story ends the search. From the
        // very beginning, such hits are skipped instead, up to the limit above, and then the
        // search gives up here.
        if (!first.is() || !inStory(first, story))
            return {};
        if (spec.pieces.size() == 1)
            return first;
        // The remaining pieces, each from where the one before ended, may cross paragraphs.
        Reference<XTextRange> last = first;
        bool ok = true;
        // Each piece is searched from the end of the one before, and last moves along with it. A
        // piece that is missing, or found only in another story, ends the loop with ok false.
        for (int k = 1; k < spec.pieces.size() && ok; ++k) {
            Reference<XTextRange> next(s->findNext(last->getEnd(), descriptor(spec.pieces[k], spec.regex, spec.caseSensitive).get()), UNO_QUERY);
            ok = next.is() && inStory(next, story);
            if (ok)
                last = next;
        }
        // A later hit of the first piece would look for the rest in an even shorter stretch of
        // text, so there is no further round.
        if (!ok)
            return {};
        Reference<XText> t = first->getText();
        try {
            // The end must lie in the same text: a cursor taken across to another cell would not
            // give a range of that text.
            Reference<text::XTextRangeCompare>(t, UNO_QUERY_THROW)->compareRegionStarts(t->getStart(), last->getEnd());
            // Built from the first hit's text and then extended to the last piece's end. This is
            // why the comparison before it has to succeed first.
            Reference<text::XTextCursor> c = t->createTextCursorByRange(first->getStart());
            c->gotoRange(last->getEnd(), true);
            return Reference<XTextRange>(c.get());
        } catch (const css::uno::Exception&) {
            // The end lies in another text (a cell): not one match; look further on.
            start.set(first->getEnd(), UNO_QUERY);
        }
    }
}

// Puts the replacement in place of the range. Callers go on from the end of the returned range,
// which lies behind the inserted content: the replace loops search on from there, and typing sets
// the cursor there.
Reference<XTextRange> DocState::putReplacement(const Reference<XTextRange>& range, const QString& replacement,
                                               bool wildcards)
{
    // "^&" stands for the text found, which has to be read before the range is overwritten. It is
    // fetched only when the replacement uses it, to spare an office call for each hit.
    const QString found = wildcards && replacement.contains(QLatin1String("^&")) ? toQ(range->getString()) : QString();
    const QList<ReplacementPart> parts = parseReplacement(replacement, wildcards, found);
    Reference<XText> t = range->getText();
    Reference<text::XTextCursor> c = t->createTextCursorByRange(range);
    // No part at all means the hit is deleted, and a single text part can be set in one call.
    // Breaks, or several parts, need the step-by-step insertion below.
    const bool simple = parts.size() <= 1 && (parts.isEmpty() || parts[0].kind == ReplacementPart::Text);
    if (simple) {
        c->setString(parts.isEmpty() ? rtl::OUString() : toOU(parts[0].text));
        textAdded(parts.isEmpty() ? QString() : parts[0].text);
        return Reference<XTextRange>(c.get());
    }
    c->setString(rtl::OUString());
    Reference<text::XTextCursor> startMark = t->createTextCursorByRange(c->getStart());
    // Tracks whether the insertion point is at the beginning of a paragraph. Only the page break
    // uses it, but each kind of part has to keep it correct.
    bool atParaStart = Reference<text::XParagraphCursor>(c, UNO_QUERY_THROW)->isStartOfParagraph();
    for (const auto& p : parts) {
        switch (p.kind) {
        case ReplacementPart::Text:
            t->insertString(c->getEnd(), toOU(p.text), false);
            c->gotoRange(c->getEnd(), false);
            c->goRight(static_cast<sal_Int16>(0), false);
            // An empty text part inserts nothing and so leaves the state as it was; any other text
            // moves the point away from the paragraph's start.
            atParaStart = p.text.isEmpty() && atParaStart;
            break;
        case ReplacementPart::LineBreak:
            t->insertControlCharacter(c->getEnd(), text::ControlCharacter::LINE_BREAK, false);
            atParaStart = false;
            break;
        case ReplacementPart::Paragraph:
            t->insertControlCharacter(c->getEnd(), text::ControlCharacter::PARAGRAPH_BREAK, false);
            atParaStart = true;
            break;
        // For the parts "a", page break, "b", a new paragraph is opened after "a" and gets the
        // break before it, and "b" goes into that paragraph. If the point is already at a
        // paragraph's start, no extra paragraph is made and the break is set on the existing one.
        case ReplacementPart::PageBreak:
            // The office breaks pages before paragraphs: the text behind the break starts one.
            if (!atParaStart)
                t->insertControlCharacter(c->getEnd(), text::ControlCharacter::PARAGRAPH_BREAK, false);
            setProp(Reference<css::uno::XInterface>(c->getEnd(), UNO_QUERY), "BreakType", css::style::BreakType_PAGE_BEFORE);
            atParaStart = true;
            break;
        }
    }
    touched();
    Reference<text::XTextCursor> out = t->createTextCursorByRange(startMark->getStart());
    out->gotoRange(c->getEnd(), true);
    return Reference<XTextRange>(out.get());
}

// Replaces hit after hit and returns how many there were. The fixed upper bound makes sure that
// the loop ends.
int DocState::replaceAll(const SearchSpec& spec, const QString& replacement, const Reference<XTextRange>& from,
                         const Reference<XText>& story)
{
    int n = 0;
    Reference<XTextRange> pos = from;
    while (n < 100000) {
        Reference<XTextRange> hit = findFrom(spec, pos, story);
        if (!hit.is())
            break;
        Reference<XTextRange> put = putReplacement(hit, replacement, spec.wildcards);
        // The search goes on behind the inserted text, so a replacement that contains the search
        // text is not matched again: replacing "a" by "aa" touches each original "a" once.
        pos = put->getEnd();
        ++n;
    }
    return n;
}

// A cheap check ahead of a search. False means the text is certainly not in the story, true only
// that a search is needed.
bool DocState::mayContain(const Reference<XText>& story, const QString& core, bool caseSensitive)
{
    // A story's own string leaves its tables out, so with tables nothing can be ruled out here.
    if (hasTables())
        return true;
    auto it = storyTexts.find(story.get());
    // The story's text is stored together with the edit counter at the time of reading. When the
    // counter has moved on, the text is fetched again, so each edit has to be counted for this
    // check to stay correct.
    if (it == storyTexts.end() || it->first != edits)
        it = storyTexts.insert(story.get(), {edits, toQ(story->getString())});
    return it->second.contains(core, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

} // namespace detail

namespace {

// Text that every hit of the search holds (empty: none known), and whether it must match case
// (`cs`). A wildcard search holds the plain characters it starts with, less one a repeat or
// count follows, as that one may be left out; "#<Name>" holds "#Name". A plain search holds its
// text, "^^" standing for a caret; any other "^" code is not known.
QString textEveryHitHolds(const QString& findText, bool wildcards, bool matchCase, bool& cs)
{
    // Wildcard searches match case, so this holds for both returns of the wildcard branch. The
    // plain branch sets it to the caller's choice.
    cs = true;
    if (wildcards) {
        if (QString core = searchCore(findText, true, false); !core.isEmpty())
            return core;
        int n = 0;
        while (n < findText.size() && (findText[n].isLetterOrNumber() || findText[n] == QLatin1Char('#')))
            ++n;
        // In "ab@" the "@" belongs to the "b", so only "a" is certain; "abc{2}" gives "ab" in the
        // same way. In "ab?c" the plain start is followed by neither sign and "ab" is kept whole.
        if (n > 0 && n < findText.size() && (findText[n] == QLatin1Char('@') || findText[n] == QLatin1Char('{')))
            --n;
        return findText.left(n);
    }
    QString plain = findText;
    // Doubled carets are parked as character 1, so that any caret still present must belong to a
    // code. "a^^b" comes out as "a^b", while "a^tb" gives an empty result, meaning nothing is
    // known.
    plain.replace(QLatin1String("^^"), QString(QChar(1)));
    if (plain.contains(QLatin1Char('^')))
        return {};
    plain.replace(QChar(1), QLatin1Char('^'));
    cs = matchCase;
    return plain;
}

} // namespace

// ---- Find -------------------------------------------------------------------------------------

bool Find::Execute(const FindArgs& args)
{
    // A Find needs the scope it searches in; without one the call raises an error before any
    // argument is looked at.
    if (!scope_)
        automation::raiseObjectNotSet(QStringLiteral("Find"));
    return scope_->execute(*this, args);
}

// Carries out one search or replacement, either for a range or for the selection. Values given in
// the arguments take precedence over those set on the Find object, for this call only. A hit
// becomes the new range or selection; without one, both stay as they are and the result is false.
bool FindScope::execute(Find& f, const FindArgs& a)
{
    auto d = doc.lock();
    if (range)
        d = range->doc;
    needSelection(d);
    const QString findText = a.FindText.value_or(f.Text);
    const bool wildcards = a.MatchWildcards.value_or(f.MatchWildcards);
    const bool matchCase = a.MatchCase.value_or(f.MatchCase);
    const bool wholeWord = a.MatchWholeWord.value_or(f.MatchWholeWord);
    const long wrap = a.Wrap.value_or(f.Wrap);
    const QString replaceWith = a.ReplaceWith.value_or(f.Replacement.Text);
    // An empty search text finds nothing and replaces nothing, even if a replacement is given.
    if (findText.isEmpty())
        return false;
    const SearchSpec spec = makeSpec(findText, wildcards, matchCase, wholeWord);

    Instance::Watch watch(*d->inst, 60000);
    return guarded(QStringLiteral("Find.Execute"), [&]() -> bool {
        Reference<text::XTextRange> from;
        Reference<text::XText> story;
        Reference<text::XTextRange> limit; // hits must end within it
        if (range) {
            // A range of cells is searched from the start of its first cell. The story is the main
            // text because inStory counts the cells of its tables as part of it.
            if (range->kind == RangeRef::Cells) {
                Reference<text::XText> cell(range->cells().value(0), UNO_QUERY_THROW);
                story = d->body;
                from = cell->getStart();
            } else {
                // If the range object is itself a text, a whole story is meant and the search
                // begins at its start. Otherwise it is a stretch within a text, which then also
                // becomes the limit for hits.
                Reference<text::XText> whole(range->range, UNO_QUERY);
                story = whole.is() ? whole : range->range->getText();
                // A range marked as main text is mapped to the body object itself, because inStory
                // and the bulk replacement below compare the story with that object.
                if (whole.is() && story.get() != d->body.get() && range->storyType == wdMainTextStory)
                    story = d->body;
                from = whole.is() ? d->storyStart(story) : range->range->getStart();
                if (!whole.is())
                    limit = range->range;
            }
        } else {
            story = d->selectionStory();
            Reference<text::XTextRange> sel = d->selectionRange();
            // Selected cells are treated like a collapsed cursor, so they set no limit for
            // replacements.
            const bool collapsed = d->cellMode ? true : d->cur()->isCollapsed();
            // When replacing, the search starts at the selection's beginning and stays within it,
            // unless nothing is selected. With wdFindContinue the whole story is covered from its
            // start and the selection sets no bounds.
            if (a.Replace != wdReplaceNone) {
                if (wrap == wdFindContinue)
                    from = d->storyStart(story);
                else {
                    from = sel->getStart();
                    if (!collapsed)
                        limit = sel;
                }
            } else {
                // A plain search starts behind the current selection. After a hit has been
                // selected, the next call therefore moves on to the following one and does not
                // find the same one again.
                from = collapsed ? sel->getStart() : sel->getEnd();
            }
        }
        auto within = [&](const Reference<text::XTextRange>& hit) { return !limit.is() || endsWithin(hit, limit); };

        // A whole story that cannot hold the token is not searched at all.
        const bool wholeStory = range && range->kind == RangeRef::Text && !limit.is() &&
                                Reference<text::XText>(range->range, UNO_QUERY).is();
        // Only done when the search would cover the whole story, since the check says nothing
        // about a part of it. An empty core means no text is known that each hit must hold, so the
        // search goes ahead.
        if (wholeStory || (!range && wrap == wdFindContinue)) {
            bool cs = true;
            const QString core = textEveryHitHolds(findText, wildcards, matchCase, cs);
            if (!core.isEmpty() && !d->mayContain(story, core, cs))
                return false;
        }
        // The whole main text of a document that has no other text: one office call does it, as
        // long as the replacement is plain text.
        if (a.Replace == wdReplaceAll && range && range->kind == RangeRef::Text && !limit.is() &&
            story.get() == d->body.get() && spec.pieces.size() == 1 && d->mainTextOnly()) {
            const QList<ReplacementPart> parts = parseReplacement(replaceWith, wildcards, QString());
            // "^&" in a wildcard replacement depends on each single hit, so it cannot be one fixed
            // string and is left to the loop below. The same goes for breaks.
            if (parts.size() <= 1 && (parts.isEmpty() || parts[0].kind == ReplacementPart::Text) &&
                !(wildcards && replaceWith.contains(QLatin1String("^&")))) {
                QString plain = parts.isEmpty() ? QString() : parts[0].text;
                if (spec.regex) { // the office's own replacement notation
                    // In a regular expression replacement, "&" and "$" refer to found text, so
                    // they are escaped: "R&D" becomes "R\&D". Backslashes must come first, or
                    // those added for the other two signs would be doubled.
                    plain.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
                    plain.replace(QLatin1Char('&'), QStringLiteral("\\&"));
                    plain.replace(QLatin1Char('$'), QStringLiteral("\\$"));
                }
                Reference<css::util::XReplaceDescriptor> desc = d->descriptor(spec.pieces[0], spec.regex, spec.caseSensitive);
                // The descriptor comes from the shared cache and may still hold the replacement of
                // an earlier call, so it is set each time, even to an empty string.
                desc->setReplaceString(toOU(plain));
                const sal_Int32 n = d->replaceable->replaceAll(desc.get());
                if (n > 0)
                    d->textAdded(parts.isEmpty() ? QString() : parts[0].text);
                return n > 0;
            }
        }
        if (a.Replace == wdReplaceAll) {
            // Word's selection stays where it was; the office moves a cursor that stands where
            // a replacement goes in. Replacements run behind a Wrap 0 start, so its offset holds.
            long keepStart = -1, keepEnd = -1;
            // The position is kept as an offset only for a collapsed cursor. With text selected,
            // keepEnd stays at -1, the test after the loop fails and the selection is not set
            // again.
            if (!range && wrap != wdFindContinue && !d->cellMode) {
                keepStart = d->offsetOf(Reference<text::XTextRange>(d->cur().get()), false);
                keepEnd = d->cur()->isCollapsed() ? keepStart : -1;
            }
            int n = 0;
            Reference<text::XTextRange> pos = from;
            while (n < 100000) {
                Reference<text::XTextRange> hit = d->findFrom(spec, pos, story);
                // Hits come in document order, so the first one that reaches beyond the limit ends
                // the loop.
                if (!hit.is() || !within(hit))
                    break;
                pos = d->putReplacement(hit, replaceWith, wildcards)->getEnd();
                ++n;
            }
            if (n > 0 && keepEnd >= 0 && keepStart == keepEnd)
                d->selectRange(d->positionAt(keepStart));
            return n > 0;
        }
        Reference<text::XTextRange> hit = d->findFrom(spec, from, story);
        // A second try from the start of the story, so that text before the starting point is
        // covered too. It is left out when a limit is set, as the search is then confined to that
        // stretch.
        if ((!hit.is() || !within(hit)) && wrap == wdFindContinue && !limit.is())
            hit = d->findFrom(spec, d->storyStart(story), story);
        if (!hit.is() || !within(hit))
            return false;
        // The hit is exchanged for the range returned by the replacement, so that the range or
        // selection set below refers to the new text.
        if (a.Replace == wdReplaceOne)
            hit = d->putReplacement(hit, replaceWith, wildcards);
        // The range that was searched now stands for the hit itself, and a range of cells turns
        // into a text range. For a search from the selection, the hit is selected instead.
        if (range) {
            range->kind = RangeRef::Text;
            range->range = hit;
        } else {
            d->selectRange(hit);
        }
        return true;
    });
}

} // namespace qm::office::word
