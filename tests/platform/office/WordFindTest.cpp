/*
 * Exercises Word-style find and replace on documents that are also reachable as UNO office
 * documents. Tests fill a document by typing or from a template, run a Find from a range, the
 * selection or the story loop, then compare the text that results. Text comes back with a carriage
 * return between paragraphs, which is why expected strings pass through cr() or spell it out. What
 * the Word object model does not expose, such as footnote text or paragraph break types, is set up
 * and read through UNO. The tests share one application, so they open their own documents and
 * close them without saving.
 */
#include "OfficeFixture.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XFootnote.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>

using namespace qm::office;
using namespace qm::office::test;
using namespace qm::office::word;

namespace {

// What the merge code does with a token over the stories it searches.
void replaceEverywhere(Document& d, const QString& token, const QString& value, bool wildcards)
{
    // Ranges are taken story by story because a Find on the main text does not reach headers,
    // footers or text frames.
    for (Range r : d.StoryRanges().all()) {
        // Word numbers its header and footer stories 6 to 11 (even, primary and first page).
        // Footnotes, endnotes and comments are 2 to 4, so tokens in them stay untouched.
        const long t = r.StoryType();
        if (t != wdMainTextStory && t != wdTextFrameStory && (t < 6 || t > 11))
            continue;
        // The result is dropped, so a token that a story does not hold is no failure. MatchCase
        // false matters only for literal searches: a wildcard search is case-sensitive regardless.
        r.Find().Execute({.FindText = token, .MatchCase = false, .MatchWildcards = wildcards, .Wrap = wdFindContinue,
                          .ReplaceWith = value, .Replace = wdReplaceAll});
    }
}

// The mark of the last paragraph is not part of the text, so expectations end with the last
// visible character.
QString mainText(Document& d) { return d.Content().Text(); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// Handed out as a bare XInterface, so the caller queries the interface it needs. UNO_QUERY gives
// an empty reference on a mismatch, and the caller's UNO_QUERY_THROW then turns that into an
// exception.
Reference<css::uno::XInterface> drawPage(const Document& d)
{
    return Reference<css::uno::XInterface>(Reference<css::drawing::XDrawPageSupplier>(d.component(), UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY);
}
#pragma GCC diagnostic pop

} // namespace

// In a wildcard pattern "<" and ">" anchor to the start and end of a word, so "#<Start>" replaces
// only "#Start" and leaves "#StartDate" and "#start" alone. The literal "#Start" also hits
// prefixes and other letter cases: "#StartDate" becomes "SDate" and "#start" becomes "S".
TEST(WordFind, WholeWordAgainstLiteralMatching)
{
    const QString tpl = makeTemplate(QStringLiteral("match.dotx"), [](Document& d) {
        type(d, cr(QStringLiteral("#Start #StartDate #StartTime #start\nDuration #DurationMin #Duration")));
    });
    struct Case {
        const char* token;
        bool wildcards;
        const char* value;
        const char* expected;
    } cases[] = {
        {"#<Start>", true, "S", "S #StartDate #StartTime #start\rDuration #DurationMin #Duration"},
        {"#Start", false, "S", "S SDate STime S\rDuration #DurationMin #Duration"},
        {"#<Duration>", true, "5", "#Start #StartDate #StartTime #start\rDuration #DurationMin 5"},
        {"#DurationMin", false, "7", "#Start #StartDate #StartTime #start\rDuration 7 #Duration"},
        {"#<start>", true, "s", "#Start #StartDate #StartTime s\rDuration #DurationMin #Duration"},
    };
    auto app = sharedWord();
    for (const auto& c : cases) {
        // A replace changes the document, so each case starts from a new copy of the template.
        Document d = app->Documents().Add(tpl);
        replaceEverywhere(d, QString::fromUtf8(c.token), QString::fromUtf8(c.value), c.wildcards);
        EXPECT_EQ(mainText(d), QString::fromUtf8(c.expected)) << c.token;
        d.Close(false);
    }
}

TEST(WordFind, LeftoverPatternRemovesUnfilledPlaceholdersOnly)
{
    auto app = sharedWord();
    Document d = app->Documents().Add();
    type(d, cr(QStringLiteral("a #Unfilled b #123 c #lower d #Name, e #X9 f #A\n#Zed")));
    // The pattern wants "#", a capital at a word start, then at least one more listed character
    // just before a word end. "#123" and "#lower" fail on the capital, while "#X9" fits with "*"
    // matching nothing. The comma after "#Name" survives because the match already ends at the
    // "e".
    EXPECT_TRUE(d.Content().Find().Execute({.FindText = QStringLiteral("#<([A-Z])*([A-Z,1-9,a-z])>"), .MatchWildcards = true,
                                            .Wrap = wdFindContinue, .ReplaceWith = QString(), .Replace = wdReplaceAll}));
    // "#A" alone has no second character before its word end: Word's lazy "*" runs on to the next
    // word end, so it takes the following word with it.
    EXPECT_EQ(mainText(d), cr(QStringLiteral("a  b #123 c #lower d , e  f ")));
    d.Close(false);
}

TEST(WordFind, MarkedBlockIsFoundAcrossParagraphs)
{
    auto app = sharedWord();
    Document d = app->Documents().Add();
    type(d, cr(QStringLiteral("Title\nbefore <% #Name\n#Street\n#City %> after\nend")));
    Selection sel = app->Selection();
    sel.GoTo(wdGoToLine, wdGoToAbsolute, 1);
    // The settings stay on this Find object, so the later Execute() without arguments uses them.
    // ClearFormatting first drops formatting conditions an earlier search may have left behind.
    Find& f = sel.Find();
    f.ClearFormatting();
    // ^60 and ^62 are the character codes of "<" and ">". Written plainly, a wildcard search would
    // read them as word anchors. The "*" between the percent signs crosses paragraph marks, so one
    // hit spans three paragraphs.
    f.Text = QStringLiteral("[^60]%*%[^62]");
    f.Replacement.Text = QString();
    f.Forward = true;
    f.Wrap = wdFindContinue;
    f.MatchWildcards = true;
    // No Replace argument is given, so the empty replacement text is not applied; the hit is only
    // selected.
    EXPECT_TRUE(f.Execute());
    EXPECT_EQ(sel.Text(), cr(QStringLiteral("<% #Name\n#Street\n#City %>")));
    // The markers go literally, the block's text stays.
    d.Content().Find().Execute({.FindText = QStringLiteral("<%"), .MatchWildcards = false, .Wrap = wdFindContinue,
                                .ReplaceWith = QString(), .Replace = wdReplaceAll});
    // Wildcards are off here, so ">" counts as an ordinary character. The spaces next to the
    // markers stay, which leaves two in a row before "#Name" and before "after".
    d.Content().Find().Execute({.FindText = QStringLiteral("%>"), .MatchWildcards = false, .Wrap = wdFindContinue,
                                .ReplaceWith = QString(), .Replace = wdReplaceAll});
    EXPECT_EQ(mainText(d), cr(QStringLiteral("Title\nbefore  #Name\n#Street\n#City  after\nend")));
    // No block: the locate fails.
    f.Text = QStringLiteral("[^60]%*%[^62]");
    // Both markers are gone by now, so even a search that wraps round the whole document has
    // nothing to hit.
    EXPECT_FALSE(f.Execute());
    d.Close(false);
}

TEST(WordFind, StoryScopeReachesHeaderButNotFootnote)
{
    const QString tpl = makeTemplate(QStringLiteral("stories.dotx"), [](Document& d) {
        type(d, QStringLiteral("Body #User here"));
        auto doc = unoDoc(d);
        Reference<css::container::XNameAccess> pages(
            Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName(OU("PageStyles")), UNO_QUERY_THROW);
        Reference<css::uno::XInterface> std(pages->getByName(OU("Standard")), UNO_QUERY_THROW);
        // The header and footer have to be switched on first, because the page style offers their
        // text objects only while they are enabled.
        setProp(std, "HeaderIsOn", true);
        setProp(std, "FooterIsOn", true);
        getProp<Reference<css::text::XText>>(std, "HeaderText")->setString(OU("Head #User"));
        getProp<Reference<css::text::XText>>(std, "FooterText")->setString(OU("Foot #User"));
        Reference<css::text::XTextContent> fn(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                                                  ->createInstance(OU("com.sun.star.text.Footnote")), UNO_QUERY_THROW);
        // The footnote must be inserted before its text is set, as it has no text of its own until
        // it is anchored in the document. The frames below follow the same order. The false
        // argument inserts at the range instead of replacing it.
        doc->getText()->insertTextContent(doc->getText()->getEnd(), fn, false);
        Reference<css::text::XText>(fn, UNO_QUERY_THROW)->setString(OU("Note #User"));
        // Two text frames: only the first is searched.
        for (const char* text : {"Box #User", "Second box #User"}) {
            Reference<css::text::XTextContent> frame(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                                                         ->createInstance(OU("com.sun.star.text.TextFrame")), UNO_QUERY_THROW);
            doc->getText()->insertTextContent(doc->getText()->getEnd(), frame, false);
            Reference<css::text::XText>(frame, UNO_QUERY_THROW)->setString(OU(text));
        }
    });
    auto app = sharedWord();
    Document d = app->Documents().Add(tpl);
    replaceEverywhere(d, QStringLiteral("#<User>"), QStringLiteral("Ann"), true);
    // Only the beginning is compared, since the footnote and both frames are anchored behind
    // "here".
    EXPECT_TRUE(mainText(d).startsWith(QStringLiteral("Body Ann here")));
    EXPECT_EQ(d.StoryRanges()(wdPrimaryHeaderStory).Text(), QStringLiteral("Head Ann"));
    EXPECT_EQ(d.StoryRanges()(wdPrimaryFooterStory).Text(), QStringLiteral("Foot Ann"));
    Reference<css::container::XIndexAccess> notes(
        Reference<css::text::XFootnotesSupplier>(d.component(), UNO_QUERY_THROW)->getFootnotes(), UNO_QUERY_THROW);
    ASSERT_EQ(notes->getCount(), 1);
    // Read through UNO because the footnote story cannot be had from StoryRanges, as the next
    // check shows.
    EXPECT_EQ(toQ(Reference<css::text::XText>(notes->getByIndex(0), UNO_QUERY_THROW)->getString()), QStringLiteral("Note #User"));
    EXPECT_THROW(d.StoryRanges()(wdFootnotesStory), qm::automation::AutomationError);
    // The Word file brings its text boxes back as shapes with a text of their own.
    QStringList boxes;
    Reference<css::container::XIndexAccess> shapes(drawPage(d), UNO_QUERY_THROW);
    for (int i = 0; i < shapes->getCount(); ++i)
        boxes << toQ(Reference<css::text::XText>(shapes->getByIndex(i), UNO_QUERY_THROW)->getString());
    // Sorted so that the comparison does not depend on the order of shapes on the draw page.
    boxes.sort();
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Box Ann"), QStringLiteral("Second box #User")}));
    // The text frame story stands for the first box alone, which is why the loop in
    // replaceEverywhere leaves the second box unfilled.
    EXPECT_EQ(d.StoryRanges()(wdTextFrameStory).Text(), QStringLiteral("Box Ann"));
    d.Close(false);
}

TEST(WordFind, ReplacementCodesBackslashLineBreakParagraphAndPageBreak)
{
    auto app = sharedWord();
    Document d = app->Documents().Add();
    type(d, cr(QStringLiteral("Path: #Path\nAddress: #Address\nDay #CRLF end\nNext#PAGEBREAK")));
    QString path = QStringLiteral("C:\\data\\file.txt");
    // In a wildcard replacement a backslash introduces group references such as \1, so it goes in
    // by its character code: "C:\data" is passed as "C:^92data".
    path.replace(QStringLiteral("\\"), QStringLiteral("^92")); // as the merge code escapes a whole-word value
    replaceEverywhere(d, QStringLiteral("#<Path>"), path, true);
    replaceEverywhere(d, QStringLiteral("#<Address>"), QStringLiteral("Main St 1^lSpringfield"), true);
    replaceEverywhere(d, QStringLiteral("#CRLF"), QString(QChar(13)), true);
    // The carriage return ends the "Next" paragraph and character 12 asks for the page break. The
    // break does not show up in the text, only as a property of the paragraph that follows.
    replaceEverywhere(d, QStringLiteral("#PAGEBREAK"), QString(QChar(13)) + QChar(12), false);
    EXPECT_EQ(mainText(d), QStringLiteral("Path: C:\\data\\file.txt\rAddress: Main St 1") + QChar(11) +
                               QStringLiteral("Springfield\rDay \r end\rNext\r"));
    // The paragraph behind the page break starts a new page.
    Reference<css::container::XEnumeration> en =
        Reference<css::container::XEnumerationAccess>(unoDoc(d)->getText(), UNO_QUERY_THROW)->createEnumeration();
    QList<css::style::BreakType> breaks;
    while (en->hasMoreElements()) {
        Reference<css::beans::XPropertySet> p(en->nextElement(), UNO_QUERY_THROW);
        // The extraction leaves the variable as it is when the types do not match, so it needs a
        // defined starting value.
        css::style::BreakType b = css::style::BreakType_NONE;
        p->getPropertyValue(OU("BreakType")) >>= b;
        breaks << b;
    }
    // Four typed paragraphs plus one split by #CRLF and one by #PAGEBREAK make six. Index 4 is
    // "Next" and index 5 the empty paragraph behind the break. The assertion also guards the
    // indexing below.
    ASSERT_EQ(breaks.size(), 6);
    EXPECT_EQ(breaks[5], css::style::BreakType_PAGE_BEFORE);
    EXPECT_EQ(breaks[4], css::style::BreakType_NONE);
    d.Close(false);
}

TEST(WordFind, SelectionFindFromItemStartLeavesEarlierTextAlone)
{
    auto app = sharedWord();
    Document d = app->Documents().Add();
    type(d, cr(QStringLiteral("#Name first\n#Name second\n#Name third")));
    Selection sel = app->Selection();
    sel.GoTo(wdGoToLine, wdGoToAbsolute, 2);
    const long itemStart = sel.Start();
    // "#Name first" has 11 characters and its paragraph mark is one more, so the second line
    // starts at 12.
    EXPECT_EQ(itemStart, 12);
    sel.GoTo(wdGoToLine, wdGoToAbsolute, 1);
    sel.setStart(itemStart);
    // Collapses the selection to an insertion point at the item, so the search runs from there
    // onward. Together with wdFindStop, which prevents wrapping to the top, this keeps the first
    // "#Name" as it is.
    sel.setEnd(sel.Start());
    EXPECT_TRUE(sel.Find().Execute({.FindText = QStringLiteral("#<Name>"), .MatchWildcards = true, .Wrap = wdFindStop,
                                    .ReplaceWith = QStringLiteral("B"), .Replace = wdReplaceAll}));
    EXPECT_EQ(mainText(d), cr(QStringLiteral("#Name first\nB second\nB third")));
    // A replace-all does not move the selection.
    EXPECT_EQ(sel.Start(), itemStart);
    // A locate with wrap finds the earlier one and selects it; the Text check of the callers holds.
    EXPECT_TRUE(sel.Find().Execute({.FindText = QStringLiteral("#Name"), .MatchWildcards = false, .Wrap = wdFindContinue}));
    // The one "#Name" left lies before the selection at 12, so it is reached only by wrapping.
    EXPECT_EQ(sel.Text(), QStringLiteral("#Name"));
    EXPECT_EQ(sel.Start(), 0);
    // Text changed directly in the office document is searched too.
    unoDoc(d)->getText()->setString(OU("fresh #Token"));
    EXPECT_TRUE(d.Content().Find().Execute({.FindText = QStringLiteral("#<Token>"), .MatchWildcards = true,
                                            .Wrap = wdFindContinue, .ReplaceWith = QStringLiteral("T"), .Replace = wdReplaceAll}));
    EXPECT_EQ(mainText(d), QStringLiteral("fresh T"));
    // A token the text does not hold is not found, in any letter case.
    EXPECT_FALSE(d.Content().Find().Execute({.FindText = QStringLiteral("#<token>"), .MatchWildcards = true,
                                             .Wrap = wdFindContinue, .ReplaceWith = QStringLiteral("x"), .Replace = wdReplaceAll}));
    // MatchCase is not set, and the literal "FRESH" still hits "fresh".
    EXPECT_TRUE(d.Content().Find().Execute({.FindText = QStringLiteral("FRESH"), .MatchWildcards = false,
                                            .Wrap = wdFindContinue, .ReplaceWith = QStringLiteral("new"), .Replace = wdReplaceAll}));
    EXPECT_EQ(mainText(d), QStringLiteral("new T"));
    d.Close(false);
}

// A search the stand-in knows cannot hit, from the text every hit must hold, is not made; what
// it can hit is still found, also after edits put that text in.
TEST(WordFind, SearchesThatCannotHitAreSkippedAndTheRestFound)
{
    // Here "^^" stands for one literal caret, "@" for one or more of the preceding character and
    // "?" for exactly one character of any kind. So "ab@c" hits "abbbc" but not "ac", and "a1?" is
    // satisfied by the space after "a1".
    struct Case {
        const char* text;
        const char* find;
        bool wildcards;
        bool matchCase;
        bool found;
    } cases[] = {
        {"a ^ b", "^^", false, false, true},
        {"a b", "^^", false, false, false},
        {"x ac y", "ab{0,1}c", true, true, true}, // the counted "b" may be left out
        {"x abbbc y", "ab@c", true, true, true},
        {"x ac y", "ab@c", true, true, false},
        {"left #Zed over", "#<([A-Z])*([A-Z,1-9,a-z])>", true, true, true},
        {"all filled in", "#<([A-Z])*([A-Z,1-9,a-z])>", true, true, false},
        {"x ab y", "Ab", true, true, false}, // a wildcard search matches case
        {"x ab y", "Ab", false, false, true},
        {"x a1 y", "a1?", true, true, true},
    };
    auto app = sharedWord();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        Document d = app->Documents().Add();
        type(d, cr(QString::fromUtf8(c.text)));
        // Without a replacement the search only locates, so the return value alone tells whether
        // there was a hit.
        EXPECT_EQ(d.Content().Find().Execute({.FindText = QString::fromUtf8(c.find), .MatchCase = c.matchCase,
                                              .MatchWildcards = c.wildcards, .Wrap = wdFindStop}),
                  c.found);
        d.Close(false);
    }

    // The text read for a first search does not hide what a later edit puts in.
    const FindArgs leftover{.FindText = QStringLiteral("#<([A-Z])*([A-Z,1-9,a-z])>"), .MatchWildcards = true,
                            .Wrap = wdFindContinue, .ReplaceWith = QString(), .Replace = wdReplaceAll};
    Document d = app->Documents().Add();
    type(d, cr(QStringLiteral("no caret\nyet")));
    EXPECT_FALSE(d.Content().Find().Execute({.FindText = QStringLiteral("^^"), .Wrap = wdFindStop}));
    // Both searches must miss before anything is typed. That way the text has been read once
    // without "^" or "#", and the later hits prove that the edits are noticed.
    EXPECT_FALSE(d.Content().Find().Execute(leftover));
    d.Selection().TypeText(QStringLiteral("^ "));
    EXPECT_TRUE(d.Content().Find().Execute({.FindText = QStringLiteral("^^"), .Wrap = wdFindStop}));
    d.Selection().TypeText(QStringLiteral("#Late "));
    EXPECT_TRUE(d.Content().Find().Execute(leftover));
    // Only the absence of the token is checked, so the test does not depend on the exact text
    // around it.
    EXPECT_FALSE(mainText(d).contains(QLatin1String("#Late"))) << mainText(d).toStdString();
    d.Close(false);
}
