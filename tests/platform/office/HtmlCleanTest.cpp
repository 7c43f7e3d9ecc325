// HTML from strangers in the office: ways of writing a remote reference that a filter over raw
// markup lets through, inserted and opened for real, against a local server that counts requests.

#include "OfficeFixture.h"

#include "platform/office/HtmlClean.h"
#include "platform/office/Instance.h"
#include "support/HttpCounter.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

using namespace qm::office;
using namespace qm::office::test;
using namespace qm::office::word;
using qm::test::HttpCounter;

namespace {

struct Vector {
    // Shown in the trace when a step fails for this vector.
    const char* name;
    QByteArray html; // "H" stands for the server's address
};

// The references have differing file numbers, so a request line printed on failure points back to
// its entry. A new entry should take an unused number.
QList<Vector> vectors()
{
    return {
        {"decimal entity in the scheme", "<img src=\"&#104;ttp://H/1.png\">"},
        {"entity colon", "<img src=\"http&#58;//H/2.png\">"},
        {"hex entity in the scheme", "<img src=\"&#x68;ttp://H/3.png\">"},
        {"slash instead of a blank", "<img/src=\"http://H/4.png\">"},
        {"newline inside the scheme", "<img src=\"ht\ntp://H/5.png\">"},
        {"tab inside the scheme", "<img src=\"ht&#9;tp://H/5b.png\">"},
        {"srcset", "<img srcset=\"http://H/6.png 1x, http://H/6b.png 2x\">"},
        {"body background", "<body background=\"http://H/7.png\"><p>x</p></body>"},
        {"cell background", "<table><tr><td background=\"http://H/8.png\">x</td></tr></table>"},
        {"link element", "<link rel=\"stylesheet\" href=\"http://H/9.css\"><p>x</p>"},
        {"svg xlink", "<svg><image xlink:href=\"http://H/10.png\" width=\"10\" height=\"10\"/></svg>"},
        {"style attribute url", "<p style=\"background-image:url(http://H/11.png)\">x</p>"},
        {"css escape in url", "<p style=\"background-image:u\\72 l(http://H/12.png)\">x</p>"},
        {"style element", "<style>@import url(http://H/13.css); p{background:url('http://H/14.png')}</style><p>x</p>"},
        {"import of a string", "<style>@import \"http://H/15.css\";</style><p>x</p>"},
        {"unclosed url", "<p style=\"background:url(http://H/16.png\">x</p>"},
        {"frame", "<iframe src=\"http://H/17.html\"></iframe>"},
        {"object and embed", "<object data=\"http://H/18.png\"></object><embed src=\"http://H/19.png\">"},
        {"protocol relative", "<img src=\"//127.0.0.1:PORT/20.png\">"},
        {"meta refresh", "<meta http-equiv=\"refresh\" content=\"0;url=http://H/21\"><p>x</p>"},
        {"uppercase scheme", "<IMG SRC=\"HTTP://H/22.png\">"},
        {"image input and poster", "<input type=\"image\" src=\"http://H/23.png\"><video poster=\"http://H/24.png\"></video>"},
        {"base for relative", "<base href=\"http://H/\"><img src=\"25.png\">"},
        {"lowsrc", "<img lowsrc=\"http://H/26.png\">"},
    };
}

QByteArray withServer(QByteArray html, const HttpCounter& server)
{
    html.replace("http://H", server.base());
    // Serves the protocol-relative vector, which has its host written out and no scheme for the
    // first replacement to find.
    html.replace("PORT", QByteArray::number(server.port()));
    return html;
}

// Keeps the Qt event loop turning while it waits, so that work depending on this thread's events
// goes on; a plain sleep would hold it up. The short pause in each round avoids a busy loop, and
// the wait may overrun slightly.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

} // namespace

// Loads the raw markup first and takes the number of requests as a baseline, then sends the
// vectors through insertion and opening and expects the number unchanged.
TEST(HtmlClean, HostileReferencesReachNoServerWhenInsertedOrOpened)
{
    HttpCounter server;
    ASSERT_TRUE(server.listening());
    // The link is the control for the other direction: a hyperlink is fetched when followed, not
    // on loading, so cleaning has to leave it in.
    QByteArray all = "<html><head></head><body><p>Kept <a href=\"http://H/link\">a link</a></p>";
    for (const Vector& v : vectors())
        all += v.html;
    all += "</body></html>";
    const QString allFile = qm::test::writeFile(tempPath(QStringLiteral("all-vectors.html")), withServer(all, server));

    // The vectors are real: the office fetches them from the markup as it stands.
    {
        // An instance of its own, with the network allowed. Without this control, silence later on
        // could simply mean that the office was offline.
        auto raw = Instance::start({.offline = false});
        LoadOptions o;
        // Names Writer's HTML import outright, so the choice does not depend on detecting the file
        // type.
        o.filterName = QStringLiteral("HTML (StarWriter)");
        auto doc = raw->load(allFile, o);
        // Requests may still arrive after the load returns. They have to be counted before the
        // baseline is read, or they would be blamed on the cleaned documents.
        settle(1500);
        raw->quit();
    }
    const int fetchedRaw = server.requests();
    EXPECT_GT(fetchedRaw, 0) << "the office fetched nothing even from the raw markup";

    auto app = sharedWord();
    for (const Vector& v : vectors()) {
        SCOPED_TRACE(v.name);
        // The same file name serves each round, which is why both documents are closed before the
        // next one.
        const QString file = qm::test::writeFile(tempPath(QStringLiteral("vector.html")),
                                                 withServer("<html><body><p>Before</p>" + v.html + "<p>After</p></body></html>", server));
        Document d = app->Documents().Add();
        // The placeholder marks the place of insertion: Find selects it, and InsertFile then works
        // on that selection.
        d.Content().setText(QStringLiteral("#HTMLBody"));
        Selection sel = app->Selection();
        // Wrapping lets the search succeed wherever the cursor stands. A miss ends the test, since
        // the file would otherwise go in at some other place.
        ASSERT_TRUE(sel.Find().Execute({.FindText = QStringLiteral("#HTMLBody"), .Wrap = wdFindContinue}));
        sel.InsertFile(file);
        // A PDF of it lays out every picture the document still refers to.
        d.SaveAs(tempPath(QStringLiteral("vector-inserted.pdf")));
        d.Close(false);
        // The second way in: the file is opened directly, without a conversion prompt and
        // read-only.
        Document opened = app->Documents().Open(file, false, true);
        opened.SaveAs(tempPath(QStringLiteral("vector-opened.pdf")));
        opened.Close(false);
    }
    // The whole collection, opened as an attachment would be, keeps its link.
    Document opened = app->Documents().Open(allFile, false, true);
    // Guards against a cleaner that passes by throwing everything away: the text and the hyperlink
    // must both survive.
    EXPECT_TRUE(opened.Content().Text().contains(QStringLiteral("Kept a link")));
    EXPECT_GE(opened.Hyperlinks().Count(), 1);
    opened.Close(false);
    settle(1500);
    // On failure only the requests beyond the baseline are printed: with 12 counted before, the
    // output starts at the thirteenth line.
    EXPECT_EQ(server.requests(), fetchedRaw) << server.lines().mid(fetchedRaw).join(QLatin1Char(' ')).toStdString();
}

TEST(HtmlClean, OnlyContentIdsDataAndTheOwnFolderStay)
{
    // The folders whose files a document may refer to, passed to both functions under test.
    const QStringList own{QStringLiteral("/home/u/Documents/AttachmentsQuillmar")};
    struct Case {
        const char* url;
        // Expected both of the bare decision and of the picture's source in the cleaned markup.
        bool kept;
    } cases[] = {
        {"cid:logo@depot", true},
        {"data:image/png;base64,iVBORw0KGgo=", true},
        {"file:///home/u/Documents/AttachmentsQuillmar/20261218-0930_a.png", true},
        {"file://localhost/home/u/Documents/AttachmentsQuillmar/a.png", true},
        {"file:///home/u/Documents/AttachmentsQuillmar/../../.ssh/id_rsa", false},
        {"file:///etc/passwd", false},
        {"file://server/share/a.png", false},
        {"file:///home/u/Documents/AttachmentsQuillmarX/a.png", false},
        {"http://example.org/a.png", false},
        {"a.png", false},
        {" c i d :x", true},
    };
    // The folder must match as a whole path, so AttachmentsQuillmarX is refused although it begins
    // alike. Dots are resolved first: the .ssh entry climbs two levels and ends at
    // /home/u/.ssh/id_rsa, outside the folder. An empty host and localhost both mean this machine,
    // another host does not. Blanks within the scheme do not hide cid.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isLocalReference(QString::fromLatin1(c.url), own), c.kept);
        // Runs the same address through the whole cleaner, so that the rule and its use on real
        // markup cannot drift apart.
        const QByteArray out = cleanHtml(QByteArray("<p>x<img src=\"") + c.url + "\"></p>", own);
        // Looks for the tag together with its source, so a refused picture may lose either the
        // attribute or the whole element.
        EXPECT_EQ(out.contains("<img src="), c.kept) << out.toStdString();
    }
    // Text and its letters survive the round trip through the parser.
    const QByteArray text = cleanHtml(QString::fromUtf8("<p onclick=\"x()\">Grüße <b>aus</b> Köln</p><!-- note -->").toUtf8(), own);
    EXPECT_TRUE(QString::fromUtf8(text).contains(QString::fromUtf8("Grüße <b>aus</b> Köln"))) << text.toStdString();
    // The handler must go while the paragraph carrying it keeps its text.
    EXPECT_FALSE(text.contains("onclick"));
    EXPECT_FALSE(text.contains("note"));
    // The output is UTF-8 and has to say so, or a reader could take the umlauts for another
    // encoding. Either spelling is accepted.
    EXPECT_TRUE(text.contains("charset=UTF-8") || text.contains("charset=utf-8")) << text.toStdString();
}
