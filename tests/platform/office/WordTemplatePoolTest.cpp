/*
 * Drives a real office through print-run items on documents made from a template, and checks which
 * document the next Add of that template gives out. letterTemplate writes the template, fillItem
 * edits a document made from it, and observe turns a document's state into strings that can be
 * compared. Reuse is told from loading by component identity: the tests keep the UNO reference of
 * the first document and compare later ones with it. A document has to be closed before a later
 * Add can return it, and every test here creates its own Application instead of the shared one.
 */
#include "OfficeFixture.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/view/XPrintable.hpp>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <csignal>

#include "platform/spooler/Spooler.h"
#include "support/PrintedPdfs.h"

using namespace qm::office;
using namespace qm::office::test;
using namespace qm::office::word;
using qm::automation::AutomationError;

namespace {

// A letter with a header, a line to drop, a table of a heading row and a template row, and an end.
QString letterTemplate(const QString& name, const QString& endText = QStringLiteral("End"))
{
    return makeTemplate(name, [&](Document& d) {
        type(d, cr(QStringLiteral("Dear #Name\n^Dropped #Gone\nText\n") + endText));
        auto doc = unoDoc(d);
        Reference<css::container::XNameAccess> pages(
            Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName(OU("PageStyles")),
            UNO_QUERY_THROW);
        Reference<css::uno::XInterface> standard(pages->getByName(OU("Standard")), UNO_QUERY_THROW);
        // The header has a text object only while it is switched on, so this must come before
        // HeaderText is read.
        setProp(standard, "HeaderIsOn", true);
        getProp<Reference<css::text::XText>>(standard, "HeaderText")->setString(OU("Head #Name"));
        Reference<css::text::XTextTable> t(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                                               ->createInstance(OU("com.sun.star.text.TextTable")), UNO_QUERY_THROW);
        t->initialize(2, 2);
        Reference<css::text::XText> body = doc->getText();
        // The cursor goes to the start of the last paragraph, so the table lands between "Text"
        // and the end text. Inserted at the body's end it would follow the end text instead.
        Reference<css::text::XTextCursor> c = body->createTextCursorByRange(body->getEnd());
        Reference<css::text::XParagraphCursor>(c, UNO_QUERY_THROW)->gotoStartOfParagraph(false);
        body->insertTextContent(c->getStart(), t.get(), false);
        Reference<css::text::XText>(t->getCellByName(OU("A1")), UNO_QUERY_THROW)->setString(OU("Subject"));
        // Only column A is filled. fillItem writes its own text into the empty cell at row 2,
        // column 2.
        Reference<css::text::XText>(t->getCellByName(OU("A2")), UNO_QUERY_THROW)->setString(OU("#Name"));
    });
}

// What printers and tests can read of a document.
QStringList observe(Document& d)
{
    // The state is kept as separate strings, not one block, so that a failed comparison shows
    // which part differs. The number of entries varies with the stories and tables found.
    QStringList o;
    o << d.Content().Text();
    // The story type is put before the text, so the same words in the header and in the main text
    // do not compare equal.
    for (Range r : d.StoryRanges().all())
        o << QString::number(r.StoryType()) + QLatin1Char(':') + r.Text();
    o << QStringLiteral("tables %1").arg(d.Tables().Count());
    for (long i = 1; i <= d.Tables().Count(); ++i)
        o << QStringLiteral("rows %1").arg(d.Tables()(i).Rows().Count());
    o << QStringLiteral("bookmarks %1 links %2 paragraphs %3")
             .arg(d.Bookmarks().Count())
             .arg(d.Hyperlinks().Count())
             .arg(d.Paragraphs().Count());
    // A caret left where the previous item stopped typing would show here, even with all the text
    // back in place.
    o << QStringLiteral("selection %1-%2").arg(d.Selection().Start()).arg(d.Selection().End());
    auto comp = d.component();
    o << QStringLiteral("pictures %1").arg(Reference<css::container::XIndexAccess>(
                                               Reference<css::text::XTextGraphicObjectsSupplier>(comp, UNO_QUERY_THROW)->getGraphicObjects(),
                                               UNO_QUERY_THROW)
                                               ->getCount());
    // These two catch what the text cannot show: a reused document that still counts as changed,
    // or still offers undo steps of an earlier item.
    o << QStringLiteral("modified %1 undo %2")
             .arg(Reference<css::util::XModifiable>(comp, UNO_QUERY_THROW)->isModified())
             .arg(Reference<css::document::XUndoManagerSupplier>(comp, UNO_QUERY_THROW)->getUndoManager()->isUndoPossible());
    return o;
}

// Runs one replace-all for each story, so a token in the header is reached as well as one in the
// body. The result of Execute is ignored because a story without the token is no failure.
void replaceEverywhere(Document& d, const QString& token, const QString& value)
{
    for (Range r : d.StoryRanges().all())
        r.Find().Execute({.FindText = token, .MatchWildcards = true, .Wrap = wdFindContinue, .ReplaceWith = value,
                          .Replace = wdReplaceAll});
}

// An item that changes every kind of thing a print run changes short of pastes and inserted
// files (those documents are not handed out again).
void fillItem(Document& d, const QString& name, const QString& picture)
{
    Selection sel = d.Selection();
    // In a wildcard search < and > stand for the start and end of a word, so this finds "#Name"
    // but not "#Names".
    replaceEverywhere(d, QStringLiteral("#<Name>"), name);
    // After the replacement the header already reads "Head Alice" for the name Alice; here its
    // whole text is set anew.
    d.StoryRanges()(wdPrimaryHeaderStory).setText(QStringLiteral("Header of ") + name);
    // the caret line goes
    sel.GoTo(wdGoToLine, wdGoToAbsolute, 2);
    sel.MoveDown(wdLine, 1, wdExtend);
    sel.Delete();
    d.Tables()(1).Cell(2, 2).Range().setText(QStringLiteral("cell of ") + name);
    // A failed ASSERT in a helper leaves only the helper, so the calling test would go on with a
    // half-filled document.
    ASSERT_TRUE(sel.Find().Execute({.FindText = QStringLiteral("End"), .Wrap = wdFindContinue}));
    sel.TypeText(QStringLiteral("Typed\rlines of ") + name);
    // The caret is now in the last lines of the document, below "Text"; wdFindContinue lets the
    // search go on from the start.
    ASSERT_TRUE(sel.Find().Execute({.FindText = QStringLiteral("Text"), .Wrap = wdFindContinue}));
    sel.Font().setBold(true);
    // The flags mean not linked to the file and saved with the document, so the picture becomes
    // part of the document itself.
    sel.InlineShapes().AddPicture(picture, false, true);
    d.Hyperlinks().Add(d.Paragraphs()(1), QStringLiteral("https://example.invalid/") + name, {}, {}, name);
    d.Bookmarks().Add(QStringLiteral("Item"), d.Paragraphs()(1));
    // With the undo list emptied, the caller can no longer step back through the item. Getting the
    // document back to its loaded state has to work all the same.
    d.UndoClear();
}

// The member initialisers set both paths before the constructor body writes to them. The names are
// fixed, so each test that makes a Files writes the same two files again, and nothing here deletes
// them.
struct Files {
    QString rtf = tempPath(QStringLiteral("pool-insert.rtf"));
    QString picture = tempPath(QStringLiteral("pool-picture.png"));
    Files()
    {
        QFile f(rtf);
        f.open(QIODevice::WriteOnly);
        f.write("{\\rtf1\\ansi Inserted {\\b bold} text\\par Second inserted line\\par}");
        f.close();
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(Qt::blue);
        img.save(picture, "PNG");
    }
};

} // namespace

// Compares a reused document with a second one loaded beside it, first untouched and then with the
// same item filled into both, so that a difference in behaviour shows as well as one in state.
TEST(WordTemplatePool, ADocumentHandedOutAgainIsWhatAFreshLoadIs)
{
    const QString tpl = letterTemplate(QStringLiteral("pool-letter.dotx"));
    Files files;
    auto app = Application::create();
    Document first = app->Documents().Add(tpl);
    // Held beyond Close, so that later documents can be compared with it. While the reference
    // lives, a new component cannot pass for this one.
    const Reference<css::lang::XComponent> comp = first.component();
    fillItem(first, QStringLiteral("Alice"), files.picture);
    ASSERT_TRUE(first.Content().Text().contains(QStringLiteral("lines of Alice")));
    EXPECT_GT(first.PrintOut(), 0);
    first.Close(false);

    Document second = app->Documents().Add(tpl);
    ASSERT_TRUE(second.component() == comp) << "the template was loaded again";
    // Another document of the same template at the same time is loaded from the file.
    Document fresh = app->Documents().Add(tpl);
    ASSERT_FALSE(fresh.component() == comp);
    EXPECT_EQ(observe(second), observe(fresh));
    EXPECT_FALSE(observe(second).join(QLatin1Char('\n')).contains(QStringLiteral("Alice")));
    const QString pristineText = fresh.Content().Text();
    // The two documents being equal would prove little if both lacked this line, so the line that
    // fillItem deletes is looked for by its text.
    EXPECT_TRUE(pristineText.contains(QStringLiteral("^Dropped #Gone")));

    // The second item behaves as on a fresh load, and the document comes back again after it.
    fillItem(second, QStringLiteral("Bob"), files.picture);
    fillItem(fresh, QStringLiteral("Bob"), files.picture);
    EXPECT_EQ(observe(second), observe(fresh));
    EXPECT_EQ(app->Documents().Count(), 2);
    second.Close(false);
    fresh.Close(false);
    // Count covers open documents only: two before the closes and none after, although the office
    // still keeps one that the next Add returns.
    EXPECT_EQ(app->Documents().Count(), 0);
    Document third = app->Documents().Add(tpl);
    EXPECT_TRUE(third.component() == comp);
    EXPECT_EQ(third.Content().Text(), pristineText);
    // A closed handle differs from an empty one: isNothing stays false, while using the document
    // throws.
    EXPECT_FALSE(second.isNothing());
    EXPECT_THROW(second.Content(), AutomationError) << "a closed handle stays closed when its document is reused";
    app->Quit();
}

// Whatever may have left the document other than it was loaded: the next Add loads the file.
namespace {

QString officePrinter(Document& d)
{
    // getPrinter returns its sequence by value and the loop keeps that alive, so the temporary
    // reference it was called on may go. Without a "Name" entry the result is an empty string.
    for (const auto& v : Reference<css::view::XPrintable>(d.component(), UNO_QUERY_THROW)->getPrinter())
        if (v.Name == "Name")
            return toQ(v.Value.get<rtl::OUString>());
    return {};
}

// The queue job id went to, and the text of what it printed ("" when nothing came).
std::pair<QString, QString> printed(int id)
{
    QString queue;
    // A job that is not in the list leaves the queue name empty, which the callers' comparisons
    // then report.
    for (const auto& j : qm::spooler::printJobs())
        if (j.JobId == id)
            queue = j.HostPrinterName;
    const QString pdf = qm::test::waitForPdf(qm::test::cupsPdfFolder(qm::test::currentUser()), id);
    return {queue, pdf.isEmpty() ? QString() : qm::test::pdfText(pdf)};
}

} // namespace

// A document handed out again keeps the office printer it was printed on: it prints on the queue
// that is the default when it prints, and what it prints is what a fresh load of it prints.
TEST(WordTemplatePool, AHandedOutDocumentPrintsOnTheDefaultOfTheMoment)
{
    // Both queues exist before the office starts: it reads the printers once.
    const QString own = qm::test::ownPdfQueue();
    bool shared = false;
    for (const auto& p : qm::spooler::printers())
        shared = shared || p.name == QLatin1String("PDF");
    if (own.isEmpty() || !shared)
        GTEST_SKIP() << "needs the CUPS-PDF queue PDF and a queue of this program's own (scripts/cups-setup.sh, root)";
    const QString tpl = letterTemplate(QStringLiteral("pool-print.dotx"));
    Files files;
    qm::spooler::setDefaultPrinter(QStringLiteral("PDF"));
    auto app = Application::create();

    Document first = app->Documents().Add(tpl);
    const Reference<css::lang::XComponent> comp = first.component();
    fillItem(first, QStringLiteral("Alice"), files.picture);
    const auto [firstQueue, firstText] = printed(int(first.PrintOut()));
    // Compared as std::string so that a failure prints readable names.
    EXPECT_EQ(firstQueue.toStdString(), "PDF");
    EXPECT_TRUE(firstText.contains(QStringLiteral("lines of Alice"))) << firstText.toStdString();
    first.Close(false);

    // The default changes while the document is closed and waiting, so the queue of its first
    // print is no longer the right answer for the next one.
    qm::spooler::setDefaultPrinter(own);
    // Two rounds start from different states: before Bob the document was last printed on PDF,
    // before Carol already on the new default.
    for (const QString& name : {QStringLiteral("Bob"), QStringLiteral("Carol")}) {
        Document pooled = app->Documents().Add(tpl);
        ASSERT_TRUE(pooled.component() == comp) << "the template was loaded again";
        Document fresh = app->Documents().Add(tpl);
        ASSERT_FALSE(fresh.component() == comp);
        fillItem(pooled, name, files.picture);
        fillItem(fresh, name, files.picture);
        const auto [pooledQueue, pooledText] = printed(int(pooled.PrintOut()));
        const auto [freshQueue, freshText] = printed(int(fresh.PrintOut()));
        EXPECT_EQ(officePrinter(pooled).toStdString(), own.toStdString()) << name.toStdString();
        EXPECT_EQ(pooledQueue.toStdString(), own.toStdString()) << name.toStdString();
        EXPECT_EQ(freshQueue.toStdString(), own.toStdString()) << name.toStdString();
        EXPECT_TRUE(pooledText.contains(QStringLiteral("lines of ") + name)) << pooledText.toStdString();
        // Form feeds mark the page ends in the extracted text, so a different count means a
        // different number of pages. It is checked apart from the full text to make such a failure
        // easy to recognise.
        EXPECT_EQ(pooledText.count(QLatin1Char('\f')), freshText.count(QLatin1Char('\f'))) << "pages";
        EXPECT_EQ(pooledText.toStdString(), freshText.toStdString()) << name.toStdString();
        pooled.Close(false);
        fresh.Close(false);
    }
    qm::spooler::setDefaultPrinter(QStringLiteral("PDF"));
    app->Quit();
}

// Each case first proves that its document really was handed out again, then spoils and closes it,
// and expects the next Add to give another component. Without that first proof, an application
// that never reused anything would pass.
TEST(WordTemplatePool, DocumentsThatCannotBeProvenBackAreLoadedAgain)
{
    struct Case {
        const char* what;
        std::function<void(Application&, Document&, const QString& tpl)> item;
        QString expected; // the next document's text
    };
    const QString changed = QStringLiteral("Changed on disk");
    Files files;
    // The lambdas that capture by reference use changed and files, so both are declared before the
    // list and outlive it. Writing the template again under its own file name is what changes it
    // on disk.
    const QList<Case> cases = {
        {"the template changed on disk",
         [&](Application&, Document&, const QString& tpl) { letterTemplate(QFileInfo(tpl).fileName(), changed); }, changed},
        {"saved", [](Application&, Document& d, const QString&) { d.SaveAs(tempPath(QStringLiteral("pool-saved.odt"))); }, {}},
        {"shown",
         [](Application& a, Document& d, const QString&) {
             d.Selection().TypeText(QStringLiteral("leaked "));
             a.setVisible(true);
             a.setVisible(false);
         },
         {}},
        {"an edit the office's undo did not record",
         [](Application&, Document& d, const QString&) {
             auto um = Reference<css::document::XUndoManagerSupplier>(d.component(), UNO_QUERY_THROW)->getUndoManager();
             // While the undo manager is locked it records nothing, so the typed text leaves no
             // step by which it could be taken back.
             um->lock();
             d.Selection().TypeText(QStringLiteral("leaked "));
             um->unlock();
         },
         {}},
        {"a character look the office's undo did not record",
         [](Application&, Document& d, const QString&) {
             auto um = Reference<css::document::XUndoManagerSupplier>(d.component(), UNO_QUERY_THROW)->getUndoManager();
             Selection sel = d.Selection();
             // The search comes before the lock: should it fail, the lambda returns without
             // leaving the undo manager locked.
             ASSERT_TRUE(sel.Find().Execute({.FindText = QStringLiteral("Text"), .Wrap = wdFindContinue}));
             um->lock();
             // Bold leaves the text as it was, so the text comparison below cannot notice it; only
             // the check for another component can.
             sel.Font().setBold(true);
             um->unlock();
         },
         {}},
        {"a paragraph look the office's undo did not record",
         [](Application&, Document& d, const QString&) {
             auto um = Reference<css::document::XUndoManagerSupplier>(d.component(), UNO_QUERY_THROW)->getUndoManager();
             um->lock();
             d.Selection().ParagraphFormat().setAlignment(wdAlignParagraphCenter);
             um->unlock();
         },
         {}},
        {"a file inserted", [&](Application&, Document& d, const QString&) { d.Selection().InsertFile(files.rtf); }, {}},
        {"a table row pasted",
         [](Application&, Document& d, const QString&) {
             Selection sel = d.Selection();
             d.Tables()(1).Rows()(2).Select();
             sel.Copy();
             sel.GoTo(wdGoToLine, wdGoToNext, 1);
             sel.PasteAppendTable();
         },
         {}},
        {"closed behind our back",
         [](Application&, Document& d, const QString&) {
             // The component is closed directly through UNO, so the Document handle has no part in
             // it and its own Close comes afterwards.
             Reference<css::util::XCloseable>(d.component(), UNO_QUERY_THROW)->close(true);
         },
         {}},
    };
    auto app = Application::create();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a template file of its own, pool-fallback1.dotx, pool-fallback2.dotx and
        // so on, so a document left by one case cannot be handed to the next.
        const QString tpl = letterTemplate(QStringLiteral("pool-fallback%1.dotx").arg(++n));
        Document warm = app->Documents().Add(tpl);
        // Read before the item runs, because one case rewrites the template.
        const QString pristineText = warm.Content().Text();
        const Reference<css::lang::XComponent> comp = warm.component();
        warm.Close(false);
        Document d = app->Documents().Add(tpl);
        ASSERT_TRUE(d.component() == comp) << "not handed out from the pool";
        c.item(*app, d, tpl);
        try {
            d.Close(false);
        } catch (const AutomationError&) {
            // a document closed behind our back may say so; it must not come back
        }
        Document next = app->Documents().Add(tpl);
        EXPECT_FALSE(next.component() == comp);
        const QString text = next.Content().Text();
        // An empty expectation stands for the text before the item. The changed template is only
        // searched for its new end text, since the rest of the letter surrounds it.
        if (c.expected.isEmpty())
            EXPECT_EQ(text, pristineText);
        else
            EXPECT_TRUE(text.contains(c.expected)) << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("leaked")));
        next.Close(false);
    }
    app->Quit();
}

// A killed office leaves pooled and open documents without a process: nothing crashes, and the
// application says the server is gone.
TEST(WordTemplatePool, AKilledOfficeLeavesNoHandleToCrashOn)
{
    const QString tpl = letterTemplate(QStringLiteral("pool-killed.dotx"));
    auto app = Application::create();
    app->Documents().Add(tpl).Close(false); // now idle in the pool
    Document open = app->Documents().Add(tpl);
    // The pid is taken while the office is alive. Negated in the kill below, it addresses the
    // whole process group, so the office's child processes end as well.
    const pid_t pid = app->instance()->pid();
    ::kill(-pid, SIGKILL);
    QElapsedTimer t;
    t.start();
    // The signal takes effect with a delay, so this looks every 50 ms for up to 10 seconds. Going
    // on earlier might still reach a living office.
    while (Instance::groupRunning(pid) && t.elapsed() < 10000)
        QThread::msleep(50);
    ASSERT_FALSE(Instance::groupRunning(pid));
    // Close and Quit have to go through without a server, whereas Add, which must deliver a
    // document, has to throw.
    EXPECT_NO_THROW(open.Close(false));
    try {
        app->Documents().Add(tpl);
        // Reached only when Add returned normally.
        ADD_FAILURE() << "a document from a killed office";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.number(), err::ServerUnavailable);
    }
    EXPECT_NO_THROW(app->Quit());
}
