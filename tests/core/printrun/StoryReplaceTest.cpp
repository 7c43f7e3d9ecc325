// An item's replace-alls made together inside the office against the same calls made one by one
// over the pipe (an office without the program's component).

#include "RunFixture.h"

#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "platform/automation/Error.h"
#include "platform/office/Uno.h"
#include "platform/office/word/Word.h"

#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFrame.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/util/XModifiable2.hpp>

using namespace qm;
using namespace qm::test;
namespace word = qm::office::word;
namespace css = qm::office::css;
using office::Any;
using office::OU;
using office::Reference;
using office::toQ;
using office::UNO_QUERY;
using office::UNO_QUERY_THROW;

namespace {

// UNO_QUERY_THROW raises when the component is gone or is no text document, so callers need not
// test the reference.
Reference<css::text::XTextDocument> unoDoc(const word::Document& d)
{
    return Reference<css::text::XTextDocument>(d.component(), UNO_QUERY_THROW);
}

Reference<css::beans::XPropertySet> pageStyle(const Reference<css::text::XTextDocument>& doc)
{
    // A new cursor stands at the start of the body, so this yields the style of the first page.
    // The name has to be read there because the style a new document uses is not fixed here.
    Reference<css::text::XTextCursor> c = doc->getText()->createTextCursor();
    rtl::OUString name;
    Reference<css::beans::XPropertySet>(c, UNO_QUERY_THROW)->getPropertyValue(OU("PageStyleName")) >>= name;
    Reference<css::container::XNameAccess> pages(
        Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName(OU("PageStyles")), UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(pages->getByName(name), UNO_QUERY_THROW);
}

// Main text (a bold token among plain ones), header, footer and two text frames.
QString makeStoriesTemplate(word::Application& app)
{
    word::Document d = app.Documents().Add();
    auto doc = unoDoc(d);
    Reference<css::text::XText> body = doc->getText();
    Reference<css::text::XTextCursor> c = body->createTextCursor();
    c->gotoEnd(false);
    // The text holds the awkward cases the calls below need: #Start as the beginning of
    // #StartDate, #CONTACTS in capitals, a name with a bracket, and #Sta#Xrt, which turns into
    // #Start once #X is removed.
    body->insertString(Reference<css::text::XTextRange>(c.get()), OU("Dear #Name, from #Start on #StartDate.\n#Empty| #CONTACTS in #Path; #Na(me.\n"
                             "Joins: #Sta#Xrt and #Date#Time.\nLast #Name"),
                       false);
    c->gotoStart(false);
    // Five steps skip "Dear " and the next five, with true, select "#Name". That token alone
    // becomes bold, so a replacement that loses the formatting shows up.
    c->goRight(5, false);
    c->goRight(5, true);
    Reference<css::beans::XPropertySet>(c, UNO_QUERY_THROW)->setPropertyValue(OU("CharWeight"), Any(css::awt::FontWeight::BOLD));
    Reference<css::beans::XPropertySet> page = pageStyle(doc);
    // Header and footer must be switched on before their texts are fetched; a style without them
    // has no text to hand out, and setString would meet an empty reference.
    page->setPropertyValue(OU("HeaderIsOn"), Any(true));
    page->setPropertyValue(OU("FooterIsOn"), Any(true));
    Reference<css::text::XText> header;
    page->getPropertyValue(OU("HeaderText")) >>= header;
    header->setString(OU("Head #Name #Start"));
    Reference<css::text::XText> footer;
    page->getPropertyValue(OU("FooterText")) >>= footer;
    footer->setString(OU("Foot #StartDate #Name"));
    Reference<css::text::XTextFrame> frame(
        Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)->createInstance(OU("com.sun.star.text.TextFrame")), UNO_QUERY_THROW);
    body->insertTextContent(body->getStart(), Reference<css::text::XTextContent>(frame, UNO_QUERY_THROW), false);
    frame->getText()->setString(OU("Frame #Name #Subject"));
    // A second frame is no story: its token stays.
    Reference<css::text::XTextFrame> second(
        Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)->createInstance(OU("com.sun.star.text.TextFrame")), UNO_QUERY_THROW);
    body->insertTextContent(body->getEnd(), Reference<css::text::XTextContent>(second, UNO_QUERY_THROW), false);
    second->getText()->setString(OU("Second #Subject"));
    const QString path = templateDir() + QStringLiteral("/Stories.ott");
    // storeToURL writes a copy and leaves the open document as it is. Overwrite is needed because
    // several tests store the template under this same path.
    Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
        ->storeToURL(office::toOU(office::fileUrl(path)),
                     office::props({office::prop("FilterName", Any(OU("writer8_template"))), office::prop("Overwrite", Any(true))}));
    // Closes without saving; the application stays open, as it belongs to the caller.
    d.Close(false);
    return path;
}

// Every paragraph of a story: its portions' text with their weight, and its page break.
QString look(const Reference<css::text::XText>& story)
{
    // The result is plain text so that two documents can be compared as strings. A bold token
    // appears as [#Name|b], a plain one within its run of text, and a paragraph starting a new
    // page as ¶[page].
    QString out;
    Reference<css::container::XEnumeration> paras = Reference<css::container::XEnumerationAccess>(story, UNO_QUERY_THROW)->createEnumeration();
    while (paras->hasMoreElements()) {
        Reference<css::container::XEnumerationAccess> para(paras->nextElement(), UNO_QUERY);
        // The enumeration can also yield tables, which are no paragraphs and are passed over.
        if (!para.is() || !Reference<css::lang::XServiceInfo>(para, UNO_QUERY_THROW)->supportsService(OU("com.sun.star.text.Paragraph")))
            continue;
        // Preset to no break, so a property that does not hold this type reads as none.
        css::style::BreakType br = css::style::BreakType_NONE;
        Reference<css::beans::XPropertySet>(para, UNO_QUERY_THROW)->getPropertyValue(OU("BreakType")) >>= br;
        out += QStringLiteral("\n¶") + (br == css::style::BreakType_PAGE_BEFORE ? QStringLiteral("[page]") : QString());
        Reference<css::container::XEnumeration> portions = para->createEnumeration();
        while (portions->hasMoreElements()) {
            Reference<css::text::XTextRange> p(portions->nextElement(), UNO_QUERY_THROW);
            float weight = 0;
            // Normal weight is 100 and bold 150, hence the limit below. Portions end where the
            // formatting changes, so text split up differently also makes a difference.
            Reference<css::beans::XPropertySet>(p, UNO_QUERY_THROW)->getPropertyValue(OU("CharWeight")) >>= weight;
            out += QLatin1Char('[') + toQ(p->getString()) + (weight > 100 ? QStringLiteral("|b]") : QStringLiteral("]"));
        }
    }
    return out;
}

// Header and footer must be on, as in the template made above: look raises on an empty reference.
QString everyStory(const word::Document& d)
{
    auto doc = unoDoc(d);
    Reference<css::beans::XPropertySet> page = pageStyle(doc);
    Reference<css::text::XText> header, footer;
    page->getPropertyValue(OU("HeaderText")) >>= header;
    page->getPropertyValue(OU("FooterText")) >>= footer;
    Reference<css::container::XIndexAccess> frames(Reference<css::text::XTextFramesSupplier>(doc, UNO_QUERY_THROW)->getTextFrames(), UNO_QUERY_THROW);
    QString out = QStringLiteral("main:") + look(doc->getText()) + QStringLiteral("\nheader:") + look(header) +
                  QStringLiteral("\nfooter:") + look(footer);
    // All frames are listed, including the second one, so a replacement that wrongly reaches it is
    // noticed.
    for (sal_Int32 i = 0; i < frames->getCount(); ++i)
        out += QStringLiteral("\nframe:") + look(Reference<css::text::XText>(frames->getByIndex(i), UNO_QUERY_THROW));
    return out;
}

// Both texts are UTF-8. In find, < and > are Word's marks for the start and end of a word:
// "#<Start>" matches #Start but not the beginning of #StartDate.
struct Call {
    const char* find;
    const char* value;
};

// The calls on a fresh document of the template; what every story then holds.
QString replaced(word::Application& app, const QString& templ, const QList<Call>& calls, QString* before = nullptr)
{
    // ReplaceText gets no document; it works on the one in the shared run state, which is why that
    // state is filled here and cleared again at the end.
    merge::PrintRunState& run = merge::printRun();
    run.IsWord = true;
    // No run has read the template, so its text is given by hand. #Missing is left out, which
    // makes it a token the template does not have.
    run.TemplateText = QStringLiteral("#Name #Start #StartDate #Empty #Contacts #Path #Na(me #Sta#Xrt #Date#Time #Subject");
    run.WordDoc = app.Documents().Add(templ);
    // Must be read before the first replacement, as the same document is changed afterwards.
    if (before)
        *before = everyStory(run.WordDoc);
    for (const Call& c : calls) {
        const QString find = QString::fromUtf8(c.find);
        // A find text with < is passed as a pattern, one without it as plain text; among the cases
        // below that is #Contacts and #X.
        merge::ReplaceText(find, QString::fromUtf8(c.value), find.contains(QLatin1Char('<')), true, true);
    }
    // everyStory reaches the document through component(), so replacements put off until then have
    // to be made by that point or the tokens would still be there.
    const QString out = everyStory(run.WordDoc);
    run.WordDoc.Close(false);
    // The shared state outlives this call and must not keep a handle on the closed document.
    run.WordDoc = word::Document();
    return out;
}

} // namespace

// The one-by-one office sets the standard: its result is taken as expected, and the office working
// on all calls together must give the same text, weights and page breaks.
TEST_F(PrintRunTest, ReplacementsMadeTogetherInTheOfficeEqualTheOneByOneCalls)
{
    auto together = word::Application::create();
    auto oneByOne = word::Application::create({.inOffice = false});
    // Both conditions matter. If the two offices worked in the same way, equal results would prove
    // nothing.
    ASSERT_TRUE(together->instance()->inOffice().is()) << "the program's component is not loaded";
    ASSERT_FALSE(oneByOne->instance()->inOffice().is());
    const QString templ = makeStoriesTemplate(*together);

    // The order of calls is part of each case. Removing #X turns #Sta#Xrt into #Start, which the
    // following call replaces by S9, giving "Joins: S9". Likewise a #Name brought in by the value
    // for #<Subject> stays when #<Name> came earlier, while a #Start brought in by the value for
    // #<Name> is still replaced by the later #<Start>. Making the calls in another order, or
    // matching against the original text, would give different results.
    const QList<QList<Call>> cases = {
        // Names that begin one another, a token the template does not hold, a case-blind plain token.
        {{"#<StartDate>", "1.2.2027"}, {"#<Start>", "9:00"}, {"#<Missing>", "x"}, {"#<Name>", "Ann"}, {"#Contacts", "Bob"}},
        {{"#<Start>", "9:00"}, {"#<StartDate>", "1.2.2027"}, {"#<Name>", "Ann"}, {"#<Name>", "again"}},
        // Values holding later and earlier tokens.
        {{"#<Name>", "Ann #<Subject> #Start"}, {"#<Subject>", "Hello #Name"}, {"#<Start>", "S"}},
        // A backslash, an empty value, a value put in twice over.
        {{"#<Path>", "C:\\dir\\file"}, {"#<Empty>", ""}, {"#<Name>", ""}, {"#<Subject>", "a\\b"}},
        // A pattern Word rejects: its text without brackets is replaced instead.
        {{"#<Na(me>", "fixed"}, {"#<Name>", "Ann"}},
        // Paragraphs, line breaks and a page break in values.
        {{"#<Name>", "Ann^pSecond line"}, {"#<Start>", "a\x0b" "b"}, {"#<Subject>", "x^mnext page"}, {"#<Empty>", "e"}},
        // Text that a value joins into a token, and a token a value makes end inside a word.
        {{"#X", ""}, {"#<Start>", "S9"}, {"#<Time>", "t"}, {"#<Date>", "d"}},
        {{"#<Date>", "d"}, {"#<Time>", "t"}, {"#<Xrt>", "u"}},
    };
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        QString untouched;
        const QString expected = replaced(*oneByOne, templ, cases[i], &untouched);
        const QString got = replaced(*together, templ, cases[i]);
        // Guards the comparison after it: if no call of a case replaced anything, both sides would
        // be equal without having been tested. The std::string form makes the difference readable
        // in the output.
        EXPECT_NE(expected.toStdString(), untouched.toStdString());
        EXPECT_EQ(got.toStdString(), expected.toStdString());
    }
    together->Quit();
    oneByOne->Quit();
}

// Whatever reads or changes the document after put-off replacements sees them made, in order.
TEST_F(PrintRunTest, ReplacementsPutOffAreMadeBeforeTheDocumentsNextCall)
{
    auto app = word::Application::create();
    ASSERT_TRUE(app->instance()->inOffice().is()) << "the program's component is not loaded";
    const QString templ = makeStoriesTemplate(*app);
    merge::PrintRunState& run = merge::printRun();
    run.IsWord = true;
    run.TemplateText = QStringLiteral("#Name #Start");
    run.WordDoc = app->Documents().Add(templ);
    merge::ReplaceText(QStringLiteral("#<Name>"), QStringLiteral("Ann"), true, true, true);
    // Typed at the start of the document. If the first replacement were made only after this, the
    // typed #Name would turn into Ann as well.
    run.WordDoc.Selection().TypeText(QStringLiteral("#Name typed "));
    // By now the template's own #Name tokens should read Ann, so the typed one is the only one
    // left for Bea in the main text.
    merge::ReplaceText(QStringLiteral("#<Name>"), QStringLiteral("Bea"), true, true, true);
    // Reading the text has to bring out the second replacement too. In order, the calls give "Bea
    // typed Dear Ann"; a late first call would give "Ann typed".
    const QString text = run.WordDoc.Content().Text();
    EXPECT_TRUE(text.startsWith(QLatin1String("Bea typed Dear Ann"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Last Ann"))) << text.toStdString();

    // A closed document: the calls fail quietly, as they do one by one; the handle raises 91.
    word::Document closed = run.WordDoc;
    // Closing through this copy leaves run.WordDoc in place but referring to a document that is
    // closed, which is the state the next call must cope with.
    closed.Close(false);
    // No resume around it: an error escaping from ReplaceText would fail the test.
    merge::ReplaceText(QStringLiteral("#<Start>"), QStringLiteral("x"), true, true, true);
    try {
        // The same request made on the handle itself does raise; 91 is Visual Basic's number for
        // an object variable that is not set.
        closed.ReplaceInStoriesLater(QStringLiteral("#<Start>"), QStringLiteral("x"), true);
        ADD_FAILURE() << "a closed document took a replacement";
    } catch (const automation::AutomationError& e) {
        EXPECT_EQ(e.number(), 91);
    }
    run.WordDoc = word::Document();

    // In a document the user can see, each call shows at once.
    app->setVisible(true);
    run.WordDoc = app->Documents().Add(templ);
    // Fetched before the replacement and read directly afterwards. Asking run.WordDoc again could
    // itself cause a put-off replacement to be made and hide that it was late.
    const Reference<css::text::XText> seen = unoDoc(run.WordDoc)->getText();
    merge::ReplaceText(QStringLiteral("#<Name>"), QStringLiteral("Cy"), true, true, true);
    EXPECT_TRUE(toQ(seen->getString()).startsWith(QLatin1String("Dear Cy"))) << toQ(seen->getString()).toStdString();
    run.WordDoc.Close(false);
    run.WordDoc = word::Document();
    app->Quit();
}

// The office tells the document's listeners of the replacements made together once, not per
// edit; the document comes out modified exactly when the calls one by one leave it so, and
// later edits still mark it.
TEST_F(PrintRunTest, ReplacementsMadeTogetherLeaveTheDocumentModifiedAsOneByOne)
{
    auto together = word::Application::create();
    auto oneByOne = word::Application::create({.inOffice = false});
    // Without the component both applications would work call by call and the comparison would be
    // empty.
    ASSERT_TRUE(together->instance()->inOffice().is()) << "the program's component is not loaded";
    const QString templ = makeStoriesTemplate(*together);
    merge::PrintRunState& run = merge::printRun();
    run.IsWord = true;
    // #Missing is listed although the template document does not hold it, so the text given here
    // does not reveal that the search will find nothing.
    run.TemplateText = QStringLiteral("#Name #Start #Missing");

    struct Case {
        QList<Call> calls;
        bool modified;
    };
    // A search without a hit must leave the document unmodified, and a miss followed by a hit must
    // still mark it.
    const QList<Case> cases = {
        {{{"#<Name>", "Ann"}, {"#<Start>", "9:00"}}, true},
        {{{"#<Missing>", "x"}}, false},
        {{{"#<Missing>", "x"}, {"#<Name>", "Ann^pnext"}}, true},
    };
    for (int i = 0; i < cases.size(); ++i) {
        // Both ways are held against the same expected value, so they are checked to agree with
        // each other as well. The fresh document per pass starts out unmodified.
        for (word::Application* app : {together.get(), oneByOne.get()}) {
            SCOPED_TRACE(testing::Message() << i << (app == together.get() ? " together" : " one by one"));
            run.WordDoc = app->Documents().Add(templ);
            for (const Call& c : cases[i].calls)
                merge::ReplaceText(QString::fromUtf8(c.find), QString::fromUtf8(c.value), true, true, true);
            // Obtained after the calls, through component(), so the flag is read with the
            // replacements made.
            Reference<css::util::XModifiable> doc(run.WordDoc.component(), UNO_QUERY_THROW);
            EXPECT_EQ(bool(doc->isModified()), cases[i].modified);
            // Setting the modified flag can be switched off on a document; it has to be on again
            // after the replacements, or later edits would go unmarked.
            EXPECT_TRUE(Reference<css::util::XModifiable2>(doc, UNO_QUERY_THROW)->isSetModifiedEnabled());
            // Only where the flag is still false can typing show that an edit sets it; in the
            // other cases it is true already.
            if (!cases[i].modified) {
                run.WordDoc.Selection().TypeText(QStringLiteral("typed "));
                EXPECT_TRUE(doc->isModified());
            }
            // Changes are dropped without a question, so the shared template is the same for the
            // next pass.
            run.WordDoc.Close(false);
            run.WordDoc = word::Document();
        }
    }
    together->Quit();
    oneByOne->Quit();
}
