// The stories a search walks, and the document's collections: story ranges, bookmarks, hyperlinks, paragraphs.

#include "platform/office/word/Detail.h"

#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XEndnotesSupplier.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>

#include <QUrl>

namespace qm::office::word {

using automation::raise;
using namespace detail;
namespace text = css::text;

namespace detail {

namespace {
// Writer's shapes; the one-page draw page has no other way in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
Reference<css::uno::XInterface> drawPage(const Reference<css::text::XTextDocument>& doc)
{
    return Reference<css::uno::XInterface>(Reference<css::drawing::XDrawPageSupplier>(doc, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY);
}
#pragma GCC diagnostic pop
} // namespace

// Lists the texts that exist as pairs of story type and text, the main text first, then a frame,
// headers and footers. A story that is switched off or absent is left out, so callers must search
// by type and not by position.
QList<QPair<long, Reference<XText>>> DocState::stories()
{
    // The list is good as long as structure still has the value noted when it was built. hasTables
    // and mainTextOnly keep their results by the same rule, each with a stamp of its own.
    if (storiesAt == structure)
        return storyCache;
    QList<QPair<long, Reference<XText>>> out;
    out.append({wdMainTextStory, body});
    Reference<css::container::XIndexAccess> frames(Reference<text::XTextFramesSupplier>(doc, UNO_QUERY_THROW)->getTextFrames(), UNO_QUERY_THROW);
    // One frame at most becomes a story: the first real text frame, or, in a document without
    // frames, the first shape that holds a text box.
    if (frames->getCount() > 0) {
        Reference<XText> ft(frames->getByIndex(0), UNO_QUERY);
        if (ft.is())
            out.append({wdTextFrameStory, ft});
    } else {
        // Text boxes of Word files come in as shapes that carry a frame of their own.
        Reference<css::container::XIndexAccess> shapes(drawPage(doc), UNO_QUERY);
        // A draw page without index access gives n = 0, and the loop is skipped.
        for (sal_Int32 i = 0, n = shapes.is() ? shapes->getCount() : 0; i < n; ++i) {
            Reference<css::beans::XPropertySet> shape(shapes->getByIndex(i), UNO_QUERY);
            // The order of the tests matters: reading a property that a shape does not have
            // throws, so its presence is asked first.
            if (!shape.is() || !shape->getPropertySetInfo()->hasPropertyByName(OU("TextBox")) ||
                !getProp<bool>(shape, "TextBox"))
                continue;
            Reference<XText> box = getProp<Reference<XText>>(shape, "TextBoxContent");
            if (box.is()) {
                out.append({wdTextFrameStory, box});
                break;
            }
        }
    }
    // The first section's headers and footers: the page style of the first page, and the style
    // that follows it when the first page has a style of its own.
    Reference<css::container::XNameAccess> families = Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies();
    Reference<css::container::XNameAccess> pages(families->getByName(OU("PageStyles")), UNO_QUERY_THROW);
    Reference<text::XTextCursor> c = body->createTextCursor();
    c->gotoStart(false);
    // The page style is read at the very start of the body, which makes it the style of page one.
    rtl::OUString first = getProp<rtl::OUString>(c, "PageStyleName");
    Reference<css::uno::XInterface> s1(pages->getByName(first), UNO_QUERY_THROW);
    rtl::OUString followName = getProp<rtl::OUString>(s1, "FollowStyle");
    Reference<css::uno::XInterface> primary = s1;
    Reference<css::uno::XInterface> firstPage;
    // If the first style is followed by a different one, that one becomes primary and the first
    // describes page one only. A style that follows itself, or names a follower that does not
    // exist, stays primary and firstPage stays empty.
    if (!followName.isEmpty() && followName != first && pages->hasByName(followName)) {
        primary.set(pages->getByName(followName), UNO_QUERY_THROW);
        firstPage = s1;
    }
    // Adds a story only if its header or footer is switched on and really has a text object. An
    // empty style adds nothing.
    auto add = [&](long type, const Reference<css::uno::XInterface>& style, const char* on, const char* textProp) {
        if (!style.is() || !getProp<bool>(style, on))
            return;
        Reference<XText> t = getProp<Reference<XText>>(style, textProp);
        if (t.is())
            out.append({type, t});
    };
    // Shared means that left and right pages show the same text. The left text is a story of its
    // own only when this is false; otherwise one text would be listed twice.
    const bool headerShared = getProp<bool>(primary, "HeaderIsShared");
    const bool footerShared = getProp<bool>(primary, "FooterIsShared");
    if (!headerShared)
        add(wdEvenPagesHeaderStory, primary, "HeaderIsOn", "HeaderTextLeft");
    add(wdPrimaryHeaderStory, primary, "HeaderIsOn", "HeaderText");
    if (!footerShared)
        add(wdEvenPagesFooterStory, primary, "FooterIsOn", "FooterTextLeft");
    add(wdPrimaryFooterStory, primary, "FooterIsOn", "FooterText");
    Reference<css::beans::XPropertySetInfo> info = Reference<css::beans::XPropertySet>(primary, UNO_QUERY_THROW)->getPropertySetInfo();
    // A different first page can come about in two ways: a page style of its own, whose ordinary
    // header and footer are then taken, or one style whose first page does not share its texts
    // with the rest. The property is looked up before it is read, as in the shape test above.
    if (firstPage.is()) {
        add(wdFirstPageHeaderStory, firstPage, "HeaderIsOn", "HeaderText");
        add(wdFirstPageFooterStory, firstPage, "FooterIsOn", "FooterText");
    } else if (info->hasPropertyByName(OU("FirstIsShared")) && !getProp<bool>(primary, "FirstIsShared")) {
        add(wdFirstPageHeaderStory, primary, "HeaderIsOn", "HeaderTextFirst");
        add(wdFirstPageFooterStory, primary, "FooterIsOn", "FooterTextFirst");
    }
    // Stored at the very end, so an exception on the way leaves no half-built list marked as
    // current.
    storyCache = out;
    storiesAt = structure;
    return out;
}

// Answers from the noted result while structure is unchanged. A document that offers no table
// supplier counts as having no tables.
bool DocState::hasTables()
{
    if (tablesAt == structure)
        return tables;
    Reference<text::XTextTablesSupplier> ts(doc, UNO_QUERY);
    tables = ts.is() && ts->getTextTables()->hasElements();
    tablesAt = structure;
    return tables;
}

// True only if there is no text outside the body: no notes, frames, shapes or comments, and no
// page style with a header or footer. The checks run in turn, and the first hit spares the rest.
bool DocState::mainTextOnly()
{
    if (mainOnlyAt == structure)
        return mainOnly;
    auto count = [](const Reference<css::uno::XInterface>& x) {
        Reference<css::container::XIndexAccess> ia(x, UNO_QUERY);
        // A container that cannot be counted is taken as having one element, so in doubt the
        // answer is false and no text is overlooked.
        return ia.is() ? ia->getCount() : 1;
    };
    bool only = count(Reference<text::XFootnotesSupplier>(doc, UNO_QUERY_THROW)->getFootnotes()) == 0 &&
                count(Reference<text::XEndnotesSupplier>(doc, UNO_QUERY_THROW)->getEndnotes()) == 0 &&
                count(Reference<text::XTextFramesSupplier>(doc, UNO_QUERY_THROW)->getTextFrames()) == 0 &&
                count(drawPage(doc)) == 0;
    // Writer keeps comments as text fields of the Annotation service, so they have to be looked
    // for among the fields; other kinds of field do not matter here.
    if (only) {
        Reference<css::container::XEnumeration> fields =
            Reference<text::XTextFieldsSupplier>(doc, UNO_QUERY_THROW)->getTextFields()->createEnumeration();
        while (only && fields->hasMoreElements()) {
            Reference<css::lang::XServiceInfo> f(fields->nextElement(), UNO_QUERY);
            only = !(f.is() && f->supportsService(OU("com.sun.star.text.textfield.Annotation")));
        }
    }
    if (only) {
        Reference<css::container::XNameAccess> pages(
            Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName(OU("PageStyles")), UNO_QUERY_THROW);
        Sequence<rtl::OUString> onOff(2);
        onOff.getArray()[0] = OU("HeaderIsOn");
        onOff.getArray()[1] = OU("FooterIsOn");
        Reference<css::container::XIndexAccess> styles(pages, UNO_QUERY_THROW);
        // Goes through the page styles whether or not a page uses them. One style with a header or
        // footer switched on is enough for false, even if its text is empty.
        for (sal_Int32 i = 0, n = styles->getCount(); i < n && only; ++i) {
            Reference<css::beans::XMultiPropertySet> st(styles->getByIndex(i), UNO_QUERY_THROW);
            for (const Any& v : st->getPropertyValues(onOff))
                only = only && !v.get<bool>();
        }
    }
    mainOnly = only;
    mainOnlyAt = structure;
    return only;
}

} // namespace detail

// ---- StoryRanges, Bookmarks, Hyperlinks, Paragraphs ------------------------------------------

Range StoryRanges::Item(long storyType) const
{
    // Fails if the document has no such story, for instance when the header asked for is switched
    // off.
    needDocument(d_);
    const auto all = guarded(QStringLiteral("StoryRanges"), [&] { return d_->stories(); });
    for (const auto& s : all)
        if (s.first == storyType) {
            Range r;
            r.r_ = std::make_shared<RangeRef>();
            r.r_->doc = d_;
            // A text is itself a range over its whole content, so the story needs no cursor.
            // storyType goes along because the range alone does not tell which story it is.
            r.r_->range.set(s.second, UNO_QUERY);
            r.r_->storyType = storyType;
            return r;
        }
    raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("StoryRanges"));
}

QList<Range> StoryRanges::all() const
{
    needDocument(d_);
    QList<Range> out;
    // The same list that Item searches, so the ranges come in the order of stories(), with the
    // main text first.
    const auto list = guarded(QStringLiteral("StoryRanges"), [&] { return d_->stories(); });
    for (const auto& s : list) {
        Range r;
        r.r_ = std::make_shared<RangeRef>();
        r.r_->doc = d_;
        r.r_->range.set(s.second, UNO_QUERY);
        r.r_->storyType = s.first;
        out.append(r);
    }
    return out;
}

Bookmark Bookmarks::Add(const QString& Name, const Range& Range)
{
    needDocument(d_);
    guarded(QStringLiteral("Bookmarks.Add"), [&] {
        Reference<css::container::XNameAccess> all = Reference<text::XBookmarksSupplier>(d_->doc, UNO_QUERY_THROW)->getBookmarks();
        // Bookmark names are unique in a document, so an old one has to go before the new one can
        // take its name. Its text stays; only the mark is removed.
        if (all->hasByName(toOU(Name))) {
            Reference<text::XTextContent> old(all->getByName(toOU(Name)), UNO_QUERY_THROW);
            old->getAnchor()->getText()->removeTextContent(old);
        }
        Reference<text::XTextContent> bm(Reference<css::lang::XMultiServiceFactory>(d_->doc, UNO_QUERY_THROW)
                                             ->createInstance(OU("com.sun.star.text.Bookmark")), UNO_QUERY_THROW);
        // The name is set before insertion, so the mark enters the document under its final name.
        Reference<css::container::XNamed>(bm, UNO_QUERY_THROW)->setName(toOU(Name));
        Reference<XTextRange> at = Range.r_->kind == RangeRef::Text ? Range.r_->range : d_->selectionRange();
        // The last argument of insertTextContent decides the shape of the mark: true lets it span
        // the range, false sets it as a point. An empty range has nothing to span and so gets a
        // point.
        const bool collapsed = at->getString().isEmpty();
        at->getText()->insertTextContent(at, bm, !collapsed);
    });
    // A Bookmark holds just the document and a name. The mark itself is looked up anew on each
    // use, so the object stays usable if the bookmark is replaced by another of that name.
    Bookmark b;
    b.d_ = d_;
    b.name_ = Name;
    return b;
}

bool Bookmarks::Exists(const QString& name) const
{
    needDocument(d_);
    return guarded(QStringLiteral("Bookmarks"), [&] {
        return Reference<text::XBookmarksSupplier>(d_->doc, UNO_QUERY_THROW)->getBookmarks()->hasByName(toOU(name));
    });
}

Bookmark Bookmarks::Item(const QString& name) const
{
    // Exists also checks the document, which is why needDocument is not called here.
    if (!Exists(name))
        raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Bookmarks"));
    Bookmark b;
    b.d_ = d_;
    b.name_ = name;
    return b;
}

long Bookmarks::Count() const
{
    needDocument(d_);
    return guarded(QStringLiteral("Bookmarks"), [&] {
        return static_cast<long>(Reference<text::XBookmarksSupplier>(d_->doc, UNO_QUERY_THROW)->getBookmarks()->getElementNames().getLength());
    });
}

Range Bookmark::Range() const
{
    needDocument(d_);
    word::Range r;
    r.r_ = std::make_shared<RangeRef>();
    r.r_->doc = d_;
    guarded(QStringLiteral("Bookmark"), [&] {
        Reference<css::container::XNameAccess> all = Reference<text::XBookmarksSupplier>(d_->doc, UNO_QUERY_THROW)->getBookmarks();
        // Asked again although Item has checked the name, since the bookmark may have been deleted
        // after this object was made.
        if (!all->hasByName(toOU(name_)))
            raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Bookmarks"));
        r.r_->range = Reference<text::XTextContent>(all->getByName(toOU(name_)), UNO_QUERY_THROW)->getAnchor();
    });
    return r;
}

void Bookmark::Delete()
{
    needDocument(d_);
    guarded(QStringLiteral("Bookmark.Delete"), [&] {
        Reference<css::container::XNameAccess> all = Reference<text::XBookmarksSupplier>(d_->doc, UNO_QUERY_THROW)->getBookmarks();
        if (!all->hasByName(toOU(name_)))
            raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Bookmarks"));
        // Removal goes through the text that holds the anchor, because a bookmark can also stand
        // in a cell, header or frame and the body would not accept it.
        Reference<text::XTextContent> bm(all->getByName(toOU(name_)), UNO_QUERY_THROW);
        bm->getAnchor()->getText()->removeTextContent(bm);
    });
}

// Replaces the anchor's text by the display text, puts the link on it and moves the selection
// behind it. An Address without a scheme is treated as a file path.
void Hyperlinks::Add(const Range& Anchor, const QString& Address, const QString& SubAddress, const QString& ScreenTip,
                     const QString& TextToDisplay)
{
    needDocument(d_);
    QString url = Address;
    // The length test sorts out Windows drives: in C:\a.docx the letter before the colon would
    // pass for a scheme of one character, while https has five. The path then goes to fileUrl as
    // C:/a.docx.
    const bool hasScheme = QUrl(Address).scheme().size() > 1;
    if (!hasScheme) {
        QString p = Address;
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        url = fileUrl(p);
    }
    // The place inside the target follows as a fragment: SubAddress part2 adds #part2 to the
    // address.
    if (!SubAddress.isEmpty())
        url += QLatin1Char('#') + SubAddress;
    guarded(QStringLiteral("Hyperlinks.Add"), [&] {
        Reference<XTextRange> at = Anchor.r_->kind == RangeRef::Text ? Anchor.r_->range : d_->selectionRange();
        Reference<XText> t = at->getText();
        Reference<text::XTextCursor> c = t->createTextCursorByRange(at);
        // The text comes before the attributes, since the cursor then spans the new text and the
        // link covers exactly that. With no display text, the address as passed in is shown, not
        // the converted URL.
        c->setString(toOU(TextToDisplay.isEmpty() ? Address : TextToDisplay));
        Reference<css::beans::XPropertySet> ps(c, UNO_QUERY_THROW);
        ps->setPropertyValue(OU("HyperLinkURL"), Any(toOU(url)));
        if (!ScreenTip.isEmpty())
            ps->setPropertyValue(OU("HyperLinkName"), Any(toOU(ScreenTip)));
        d_->touched();
        // The selection continues behind the link, outside it.
        d_->selectRange(c->getEnd());
    });
}

// Counts the links in the top-level paragraphs of the main text; tables do not offer the Paragraph
// service and are passed over.
long Hyperlinks::Count() const
{
    needDocument(d_);
    long n = 0;
    guarded(QStringLiteral("Hyperlinks"), [&] {
        for (const auto& s : d_->stories()) {
            if (s.first != wdMainTextStory)
                continue;
            Reference<css::container::XEnumeration> pe = Reference<css::container::XEnumerationAccess>(s.second, UNO_QUERY_THROW)->createEnumeration();
            while (pe->hasMoreElements()) {
                Reference<css::container::XEnumerationAccess> para(pe->nextElement(), UNO_QUERY);
                if (!para.is() || !Reference<css::lang::XServiceInfo>(para, UNO_QUERY_THROW)->supportsService(OU("com.sun.star.text.Paragraph")))
                    continue;
                // Starts empty in each paragraph, so a link that goes on in the next paragraph
                // counts again there.
                rtl::OUString prev;
                Reference<css::container::XEnumeration> portions = para->createEnumeration();
                while (portions->hasMoreElements()) {
                    Reference<css::uno::XInterface> portion(portions->nextElement(), UNO_QUERY);
                    rtl::OUString u = getProp<rtl::OUString>(portion, "HyperLinkURL");
                    // A link with mixed formatting comes as several portions with one URL, so only
                    // a change of URL starts a new link. Portions with a, a, none, a make two
                    // links.
                    if (!u.isEmpty() && u != prev)
                        ++n;
                    prev = u;
                }
            }
        }
    });
    return n;
}

// Finds link i, counted from 1, by the same walk and the same rule as Count. The two must be
// changed together, or the numbers up to Count would no longer match.
QString Hyperlinks::Address(long i) const
{
    needDocument(d_);
    long n = 0;
    QString found;
    guarded(QStringLiteral("Hyperlinks"), [&] {
        Reference<css::container::XEnumeration> pe = Reference<css::container::XEnumerationAccess>(d_->body, UNO_QUERY_THROW)->createEnumeration();
        while (pe->hasMoreElements() && found.isEmpty()) {
            Reference<css::container::XEnumerationAccess> para(pe->nextElement(), UNO_QUERY);
            if (!para.is() || !Reference<css::lang::XServiceInfo>(para, UNO_QUERY_THROW)->supportsService(OU("com.sun.star.text.Paragraph")))
                continue;
            rtl::OUString prev;
            Reference<css::container::XEnumeration> portions = para->createEnumeration();
            while (portions->hasMoreElements()) {
                Reference<css::uno::XInterface> portion(portions->nextElement(), UNO_QUERY);
                rtl::OUString u = getProp<rtl::OUString>(portion, "HyperLinkURL");
                // n grows only where a link begins, as the tests before it must hold first. An i
                // below 1 is never met and ends in the error after the loop.
                if (!u.isEmpty() && u != prev && ++n == i) {
                    found = toQ(u);
                    break;
                }
                prev = u;
            }
        }
    });
    // Raised after the whole body has been walked without a hit; an empty string serves as the
    // sign for that, as found is set only from a URL that is not empty.
    if (found.isEmpty())
        raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Hyperlinks"));
    return found;
}

Range Paragraphs::operator()(long i) const { return Item(i); }

// Returns paragraph i, counted from 1, of the range. Tables between the paragraphs are neither
// counted nor entered.
Range Paragraphs::Item(long i) const
{
    if (!r_)
        automation::raiseObjectNotSet(QStringLiteral("Paragraphs"));
    r_->doc->check();
    Range out;
    guarded(QStringLiteral("Paragraphs"), [&] {
        Reference<css::container::XEnumerationAccess> ea;
        if (r_->kind == RangeRef::Cells)
            ea.set(r_->cells().value(0), UNO_QUERY_THROW);
        else
            ea.set(r_->range, UNO_QUERY_THROW);
        Reference<css::container::XEnumeration> en = ea->createEnumeration();
        long n = 0;
        while (en->hasMoreElements()) {
            Reference<XTextRange> para(en->nextElement(), UNO_QUERY);
            Reference<XTextTable> table(para, UNO_QUERY);
            if (table.is() || !para.is())
                continue;
            if (++n == i) {
                out.r_ = std::make_shared<RangeRef>();
                out.r_->doc = r_->doc;
                out.r_->storyType = r_->storyType;
                Reference<XText> t = para->getText();
                // A cursor over the paragraph is stored in place of the enumerated element, so the
                // result behaves like other text ranges. The story type is taken over from the
                // parent range.
                out.r_->range.set(t->createTextCursorByRange(para).get());
                out.r_->wholeParagraph = true;
                // Leaves the lambda only; out is returned below. The raise after the loop is thus
                // reached just when there are fewer than i paragraphs.
                return;
            }
        }
        raise(err::BadParameter, QStringLiteral("The requested member of the collection does not exist."), QStringLiteral("Paragraphs"));
    });
    return out;
}

// Chooses among three ways to count: the document's own count for the entire body, paragraph marks
// per cell for cells, and paragraph marks in the text for other ranges.
long Paragraphs::Count() const
{
    if (!r_)
        automation::raiseObjectNotSet(QStringLiteral("Paragraphs"));
    r_->doc->check();
    return guarded(QStringLiteral("Paragraphs.Count"), [&]() -> long {
        // Holds only if the range is the body object itself. A cursor is no XText, so the query
        // gives an empty reference and the text is counted below, even if the cursor spans the
        // whole body.
        if (r_->kind == RangeRef::Text && Reference<XText>(r_->range, UNO_QUERY).get() == r_->doc->body.get())
            return r_->doc->paragraphCount();
        if (r_->kind == RangeRef::Cells) {
            long n = 0;
            for (const auto& c : r_->cells())
                n += r_->doc->cellText(c).count(QChar(13)); // the last one is the cell end
            return n;
        }
        // Marks separate paragraphs here, so there is one paragraph more than marks: two lines
        // with one mark between them give 2, and an empty range gives 1.
        return r_->doc->wordText(r_->range).count(QChar(13)) + 1;
    });
}

} // namespace qm::office::word
