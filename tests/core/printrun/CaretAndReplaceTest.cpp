/*
 * Checks what a run does to the text of a Word template: caret lines that vanish, placeholders
 * replaced as whole words, the stories a replacement reaches, and the rules that read a layout or
 * a save path from a template name. The text tests build a template, run it in show mode over a
 * single mail, and then read the document from the instance the run left open. The name tests call
 * the rule functions directly and need no run.
 */
#include "RunFixture.h"

#include "app/Settings.h"
#include "app/SharedState.h"
#include "merge/Layouts.h"
#include "merge/CaretLines.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "merge/TemplateRules.h"
#include "platform/office/Uno.h"
#include "platform/office/word/Word.h"

#include <QRegularExpression>

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>

using namespace qm;
using namespace qm::test;
namespace word = qm::office::word;
namespace css = qm::office::css;

namespace {

// A run in show mode over one mail; the text of its document.
QString shownText(const QString& templ, const QStringList& paragraphs, const QString& subject,
                  const QString& body)
{
    // The host lives only for this call; the document is read from the office instance that the
    // run leaves open, so it can still be reached after the run returns.
    FakeHost host;
    makePlainTemplate(templ, paragraphs);
    setUpMailList(host, {subject}, {body});
    registerTestMailPrinter();
    host.templ = templ;
    int mode = app::PrintMode::Show;
    merge::PrintSelectedItems(host, mode);
    // A run that left nothing open gives a marker text, so the caller's comparison fails readably
    // instead of indexing an empty list.
    return merge::instancesLeftOpen().isEmpty() ? QStringLiteral("<no document>") : documentText(0, 1);
}

} // namespace

TEST_F(PrintRunTest, CaretLinesVanishWhenEmptyAndCollapseInRuns)
{
    // Three blanks after the tab count as empty and four do not, so "Blanks" goes and "Four" stays
    // without its caret. The empty paragraph and the two bare carets after it come out as one
    // empty line, and so do the two carets before the empty body line.
    const QString text = shownText(
        QStringLiteral("MCaret.dotx"),
        {QStringLiteral("^Phone:\t#Phone"), QStringLiteral("^Name:\t#Subject"), QStringLiteral("^Blanks:\t   "),
         QStringLiteral("^Four:\t    "), QString(), QStringLiteral("^"), QStringLiteral("^"), QStringLiteral("Text line"),
         QStringLiteral("^"), QStringLiteral("^"), QStringLiteral("^Body:\t#Body"), QStringLiteral("End")},
        QStringLiteral("Alpha"), QString());
    // The unfilled phone and body lines, the three-blank line and the surplus bare carets are gone.
    EXPECT_EQ(text, QStringLiteral("Name:\tAlpha\rFour:\t    \r\rText line\r\rEnd"))
        << QString(text).replace(QLatin1Char('\r'), QLatin1Char('|')).toStdString();
}

// Caret lines right before and right after a table: the line before goes, not the table; the
// lines after the table are each read once, in order.
TEST_F(PrintRunTest, CaretLinesBesideATableLeaveTheTableAndEveryLineBelowIt)
{
    // The unfilled fax line touches the table directly, so removing it must not take the first
    // table row along.
    QByteArray b = "\\pard Title #Subject\\par\n\\pard ^Fax:\\tab #Fax\\par\n";
    for (const char* row : {"Cell one", "Cell two"})
        b += QByteArray("\\trowd\\cellx4000\\pard\\intbl ") + row + "\\cell\\row\n";
    // An unfilled line comes first after the table and a filled one right behind it; a pass that
    // skipped a line after a removal would leave the caret before "Name".
    b += "\\pard ^Phone:\\tab #Phone\\par\n\\pard ^Name:\\tab #Subject\\par\n\\pard End\\par\n";
    makeTemplate(QStringLiteral("MCaretGrid.dotx"), b);
    FakeHost host;
    setUpMailList(host, {QStringLiteral("Alpha")});
    registerTestMailPrinter();
    host.templ = QStringLiteral("MCaretGrid.dotx");
    int mode = app::PrintMode::Show;
    merge::PrintSelectedItems(host, mode);
    // Fatal, since the next line takes the first open instance.
    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);

    auto app = word::Application::from(merge::instancesLeftOpen().at(0));
    word::Document doc = app->Documents().Item(1);
    ASSERT_EQ(doc.Tables().Count(), 1);
    EXPECT_EQ(doc.Tables().Item(1).Rows().Count(), 2);
    const QString text = doc.Content().Text();
    // Paragraph marks are shown as bars, so that a failure prints on one line.
    const std::string shown = QString(text).replace(QLatin1Char('\r'), QLatin1Char('|')).toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Cell one")) && text.contains(QLatin1String("Cell two"))) << shown;
    EXPECT_FALSE(text.contains(QLatin1String("Fax"))) << shown;
    EXPECT_FALSE(text.contains(QLatin1String("Phone"))) << shown;
    EXPECT_TRUE(text.contains(QLatin1String("Name:\tAlpha"))) << shown;
    EXPECT_FALSE(text.contains(QLatin1Char('^'))) << shown;
    EXPECT_TRUE(text.startsWith(QLatin1String("Title Alpha"))) << shown;
    EXPECT_TRUE(text.endsWith(QLatin1String("End"))) << shown;
}

TEST_F(PrintRunTest, WholeWordPlaceholdersKeepBackslashesAndLeaveLongerNamesAlone)
{
    FakeHost host;
    // "#SubjectLine" begins with a placeholder that has a value, and "#subject" differs from it
    // only in case; neither may receive that value. "Q7Q" is plain text that the callback below
    // can find and turn into a new placeholder.
    makeTemplate(QStringLiteral("MWords.dotx"),
                 rtfParagraphs({QStringLiteral("A #Subject B #SubjectLine C"), QStringLiteral("D #subject E"),
                                QStringLiteral("Path #Body"), QStringLiteral("Q7Q")}));
    // The backslashes must arrive as they are, not be read as escapes in the replacement text.
    setUpMailList(host, {QStringLiteral("S1")}, {QStringLiteral("C:\\Users\\me\\file.txt")});
    registerTestMailPrinter([](int) {
        // "#Missing" reaches the document only now: the template does not have it, so the template
        // test keeps the search from replacing it (the leftover clean-up removes it later).
        merge::ReplaceText(QStringLiteral("Q7Q"), QStringLiteral("#Missing"), false, false, true);
        // Without this check the test could pass for the wrong reason: if "#Missing" were not in
        // the document, "never" would be absent anyway. A fatal failure here leaves only the
        // callback; the run goes on.
        ASSERT_TRUE(merge::printRun().WordDoc.Content().Text().contains(QLatin1String("#Missing")));
        merge::ReplaceText(QStringLiteral("#<Missing>"), QStringLiteral("never"), true, true, true);
    });
    host.templ = QStringLiteral("MWords.dotx");
    int mode = app::PrintMode::Show;
    merge::PrintSelectedItems(host, mode);
    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    const QString text = documentText(0, 1);
    // Had the short name matched inside the long one, "S1Line" would stand here. The two blanks
    // are those on either side of the removed placeholder.
    EXPECT_TRUE(text.contains(QLatin1String("A S1 B  C"))) << text.toStdString(); // #SubjectLine: leftover
    EXPECT_TRUE(text.contains(QLatin1String("D #subject E")));
    EXPECT_TRUE(text.contains(QLatin1String("Path C:\\Users\\me\\file.txt")));
    EXPECT_FALSE(text.contains(QLatin1String("never")));
}

TEST_F(PrintRunTest, ReplacementReachesHeadersButNotFootnotesAndTakesLongValuesWhole)
{
    // Primary header and footer, a footnote; a value far beyond one replacement step.
    QByteArray b = "{\\header\\pard Head #Subject\\par}{\\footer\\pard Foot #Subject\\par}\n"
                   "\\pard Main #Subject{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Note #Subject}\\par\n"
                   "\\pard Long #Body\\par\n";
    FakeHost host;
    makeTemplate(QStringLiteral("MStories.dotx"), b);
    // 60 times ten digits and "END" make 603 characters; the ending shows that the tail was not
    // cut off.
    const QString longValue = QString(QStringLiteral("0123456789")).repeated(60) + QStringLiteral("END");
    setUpMailList(host, {QStringLiteral("Visible")}, {longValue});
    registerTestMailPrinter();
    host.templ = QStringLiteral("MStories.dotx");
    int mode = app::PrintMode::Show;
    merge::PrintSelectedItems(host, mode);
    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);

    auto app = word::Application::from(merge::instancesLeftOpen().at(0));
    word::Document doc = app->Documents().Item(1);
    // Header and footer are separate stories and do not appear in the text of Content, so each is
    // read by itself.
    EXPECT_TRUE(doc.StoryRanges()(word::wdPrimaryHeaderStory).Text().contains(QLatin1String("Head Visible")));
    EXPECT_TRUE(doc.StoryRanges()(word::wdPrimaryFooterStory).Text().contains(QLatin1String("Foot Visible")));
    // Footnotes are not searched: read through the office itself.
    office::Reference<css::text::XFootnotesSupplier> notes(doc.component(), office::UNO_QUERY_THROW);
    // Fatal, because getByIndex throws when there is no such footnote.
    ASSERT_EQ(notes->getFootnotes()->getCount(), 1);
    office::Reference<css::text::XTextRange> note(notes->getFootnotes()->getByIndex(0), office::UNO_QUERY_THROW);
    EXPECT_TRUE(office::toQ(note->getString()).contains(QLatin1String("Note #Subject")))
        << office::toQ(note->getString()).toStdString();
    const QString text = doc.Content().Text();
    EXPECT_TRUE(text.contains(QLatin1String("Main Visible")));
    // On failure only the length is printed, which is enough to tell a cut value from a missing
    // one.
    EXPECT_TRUE(text.contains(QStringLiteral("Long ") + longValue)) << text.size();
}

TEST(TemplateNames, LayoutWordsAndTheirPrecedence)
{
    // The cases pair words that compete. Table wins over Report, and Report over Label, whatever
    // their order in the name. A spreadsheet extension wins over any of the layout words here, in
    // either case, so "MTable.XLS" is an ExcelBlock, while "xl" in the name proper counts for
    // nothing and "Mxl.dotx" is a Memo.
    struct Case {
        const char* name;
        merge::Layout layout;
    } cases[] = {
        {"AReportTable.dotx", merge::Layout::Table}, {"MReport.dot", merge::Layout::Report},
        {"CLabelReport.dotx", merge::Layout::Report}, {"clabels.dotx", merge::Layout::Label},
        {"ACalendar.dotx", merge::Layout::WeekGrid}, {"MMemo.dotx", merge::Layout::Memo},
        {"ACalendar.xltx", merge::Layout::ExcelBlock}, {"MTable.XLS", merge::Layout::ExcelBlock},
        {"Mxl.dotx", merge::Layout::Memo},
    };
    // Compared as int, so that a failure prints the numbers of the two layouts.
    for (const auto& c : cases)
        EXPECT_EQ(int(merge::TemplateLayout(QString::fromLatin1(c.name))), int(c.layout)) << c.name;
    // The word is found in the folder "Breakfast", not in the file name: the whole path is
    // searched, and case does not matter.
    EXPECT_TRUE(merge::NameKeyword(QStringLiteral("/home/u/Breakfast/ATable.dotx"), QStringLiteral("break")));
}

TEST(SavedNames, StayInTheirFolderWithTimeTemplateAndRow)
{
    const QString folder = app::GetSpecialFolder(app::Csidl::Personal) + QStringLiteral("AttachmentsQuillmar/");
    const QString plain = merge::SavePath(QStringLiteral("MMe?mo*.dotx"), 7);
    EXPECT_TRUE(plain.startsWith(folder));
    // The question mark and the star each become an underscore and the extension is dropped, so
    // "MMe?mo*.dotx" with row 7 ends in "MMe_mo_" followed by "_7".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}-\\d{4}_MMe_mo__7$")).match(plain.mid(folder.size())).hasMatch())
        << plain.toStdString();
    // Names with separators or parent steps: what follows the folder must be a single name, with
    // no slash and no double dot left in it.
    for (const char* hostile : {"../../evil.dotx", "sub/dir.dotx", "..\\up.dotx"}) {
        const QString p = merge::SavePath(QString::fromLatin1(hostile), 1);
        const QString rest = p.mid(folder.size());
        EXPECT_TRUE(p.startsWith(folder)) << hostile;
        EXPECT_FALSE(rest.contains(QLatin1Char('/')) || rest.contains(QLatin1String(".."))) << rest.toStdString();
    }
}
