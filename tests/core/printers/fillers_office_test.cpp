// The body, property and HTML fillers in the office: RTF in the placeholder's look by both
// routes, item properties by type, an HTML mail with its inline picture and no remote fetch,
// and bodies that are not what they claim to be.

#include "PrinterFixture.h"

#include "merge/Attachments.h"
#include "merge/Bodies.h"
#include "merge/FillProperties.h"
#include "merge/FillSupport.h"
#include "printers/MailPrinter.h"
#include "platform/win/Events.h"
#include "platform/win/Registry.h"
#include "platform/win/Shell.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QTcpServer>
#include <QUrl>

using namespace qm;
using namespace qm::test;
using automation::resume;

namespace {

// Encodes a single-colour PNG for a mail part. Even a picture of 3000 x 3000 points stays small in
// the message this way, because a flat colour compresses well.
QByteArray pngBase64(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // Lines of 76 characters, as mail programs write them.
    QByteArray b64 = bytes.toBase64(), out;
    for (int i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\n";
    return out;
}

// Wraps the text in a small RTF document and returns it as base64, the form in which X-QM-RTF
// holds it. \fs counts half points, so fs20 is Arial at 10 pt. The text goes in unescaped and must
// not hold braces or backslashes.
QByteArray rtfOf(const char* text)
{
    return (QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n\\pard\\f0\\fs20 ") + text +
            "\\par\r\n}\r\n").toBase64();
}

// Every event runs from 9:00 to 10:00 on 18 December 2026, and its plain description is "Agenda
// line". Tests rely on both: the duration prints as 60, and #Body gives that line. Lines in extra
// must end with a newline.
QByteArray event(const char* uid, const char* subject, const QByteArray& extra)
{
    return QByteArray("BEGIN:VEVENT\nUID:") + uid + "\nDTSTAMP:20261201T080000Z\nSUMMARY:" + subject +
           "\nDESCRIPTION:Agenda line\nDTSTART:20261218T090000\nDTEND:20261218T100000\n" + extra + "END:VEVENT\n";
}

// Makes paragraph marks and line breaks readable in failure messages; the checks themselves
// compare the raw text.
QString visible(QString t) { return t.replace(QChar(13), QStringLiteral("<CR>")).replace(QChar(11), QStringLiteral("<VT>")); }

// The look of the first occurrence of text in the run's document.
struct Look {
    // These defaults stand when the text is not found. An empty font name, size 0 and alignment -1
    // match none of the expected looks, so a missing text fails the checks as well.
    QString font;
    double size = 0;
    bool bold = false;
    long alignment = -1;
};
Look lookOf(const QString& text)
{
    Look l;
    // A successful find moves the selection onto the hit, and the font and paragraph format are
    // then read from the selection. Nothing is read when Execute fails, as the selection would be
    // somewhere else.
    auto sel = merge::printRun().WordApp->Selection();
    word::Find& f = sel.Find();
    f.Text = text;
    // The search continues at the start after reaching the end, so it does not matter where
    // earlier steps left the selection.
    f.Wrap = word::wdFindContinue;
    f.MatchWildcards = false;
    if (!f.Execute())
        return l;
    l.font = sel.Font().Name();
    l.size = sel.Font().Size();
    l.bold = sel.Font().Bold();
    l.alignment = sel.ParagraphFormat().Alignment();
    return l;
}

// Counts the files directly in the folder, without subfolders, and gives 0 for a folder that does
// not exist.
int filesIn(const QString& folder)
{
    return int(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).size());
}

} // namespace

// Adds nothing to the shared fixture and serves to group the tests under a name of their own. Some
// call one filler directly on a list item; those about HTML bodies go through PrintMail.
class FillersTest : public PrinterTest {};

// Prints one event body three times, changing the list class and the document mode, and compares
// the look of the inserted text with that of the placeholder.
TEST_F(FillersTest, RtfBodyTakesThePlaceholdersLookByPasteAndByFile)
{
    store.event(QStringLiteral("e1"), event("e1", "Planning", "X-QM-RTF:" + rtfOf("Agenda line") + "\n"));
    store.open();
    // P1 gives the placeholder its look: bold, centred and 12 pt. The lines before and after it
    // are plain, so the body must take the look from its own placeholder.
    const QString tpl = makeTemplate(app::state().settings.TemplateDir + QStringLiteral("AMemo.dotx"),
                                     paragraphs({QStringLiteral("Before")}) + paragraphs({QStringLiteral("#RTFBody")}, "P1") +
                                         paragraphs({QStringLiteral("After")}));
    struct Case {
        int listClass;
        int docMode;
        bool ownLook; // the placeholder's emphasis and alignment are written into the body
        double size;
    } cases[] = {
        {26, 0, true, 12},  // an appointment body: the placeholder's font, size, emphasis and alignment
        {26, 2, true, 12},  // the same through a file in a shared document
        {43, 0, false, 10}, // a mail body keeps its own size, takes only the font
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.listClass << "/" << c.docMode);
        // The stored item is the same event each time. Listing it under class 43 is the only
        // difference between the first and the last case, and it selects the treatment of a mail
        // body.
        store.list(9, c.listClass, QStringLiteral("A"));
        newDocument(tpl);
        // The counter runs on through the whole test, so only its growth within one case tells
        // whether a body file was used.
        const int filesBefore = merge::bodyFileCounter();
        merge::FillBody(app::state().items.item(1), c.docMode, QString(), false, QString());
        const QString text = finishedText();
        // The body ends with a paragraph of its own (\par), yet no empty paragraph may appear
        // between it and "After".
        EXPECT_TRUE(text.startsWith(QStringLiteral("Before\rAgenda line\rAfter"))) << visible(text).toStdString();
        const Look l = lookOf(QStringLiteral("Agenda line"));
        EXPECT_EQ(l.font, QStringLiteral("Liberation Serif"));
        // The RTF itself says Arial at 10 pt. An appointment body is raised to the placeholder's
        // 12 pt, while a mail body stays at 10 pt and changes only its font.
        EXPECT_DOUBLE_EQ(l.size, c.size);
        if (c.ownLook) {
            EXPECT_TRUE(l.bold);
        }
        // A file inserted inside a paragraph keeps that paragraph's alignment in the office.
        if (c.ownLook && c.docMode == 0) {
            EXPECT_EQ(l.alignment, 1);
        }
        // A shared document takes the body from a file of its own, deleted again.
        EXPECT_EQ(merge::bodyFileCounter() - filesBefore, c.docMode == 0 ? 0 : 1);
        EXPECT_EQ(filesIn(merge::PrivateTempFolder()), 0);
    }
}

// Checks the setting twice: as read by GetOutlookPlainTextFont, and as the look of a plain text
// mail printed through #HTMLBody.
TEST_F(FillersTest, PlainTextMailThroughHtmlBodyTakesThePlainTextFontOfTheSettings)
{
    // Consolas, 10 pt (200 twips), bold: the layout the PIM program keeps its setting in.
    QByteArray value(26, '\0');
    value[8] = 1;
    // 200 still fits in one byte, so the bytes after it can stay zero.
    value[12] = char(200);
    value += QByteArray("Consolas") + char(1) + QByteArray(40, '\0');
    // Without the stored value the remaining checks would say nothing, so the test stops here if
    // it cannot be written.
    ASSERT_TRUE(win::regSetBinary(win::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Microsoft\\Office\\15.0\\Common\\MailSettings"),
                                  QStringLiteral("TextFontSimple"), value));
    store.mail(QStringLiteral("1"), "From: Ana <ana@depot.example>\nSubject: Plain\nX-QM-Created: 2026-12-18T09:00:00\n"
                                    "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n\nPlain words\n");
    store.open();
    store.list(6, 43, QStringLiteral("M"));
    QString font;
    int size = 0;
    // Both flags start as the opposite of what is expected, so the call has to set each of them to
    // pass.
    bool bold = false, italic = true;
    merge::GetOutlookPlainTextFont(font, size, bold, italic);
    EXPECT_EQ(font, QStringLiteral("Consolas"));
    // The size comes back in half points: 200 twips are 10 pt, which is 20. In the document
    // further down the same size is read as 10.
    EXPECT_EQ(size, 20);
    EXPECT_TRUE(bold);
    EXPECT_FALSE(italic);

    // The placeholder carries the bold, centred P1 look at 12 pt. A size of 10 pt and the font
    // Consolas can therefore come only from the setting.
    newDocument(makeTemplate(app::state().settings.TemplateDir + QStringLiteral("MMemo.dotx"),
                             paragraphs({QStringLiteral("#HTMLBody")}, "P1") + paragraphs({QStringLiteral("End")})));
    int mode = 0, index = 1, docMode = 0;
    printers::PrintMail(mode, index, docMode, merge::printRun().WordDoc.FullName());
    EXPECT_TRUE(finishedText().startsWith(QStringLiteral("Plain words\rEnd"))) << visible(finishedText()).toStdString();
    const Look l = lookOf(QStringLiteral("Plain words"));
    EXPECT_EQ(l.font, QStringLiteral("Consolas"));
    EXPECT_DOUBLE_EQ(l.size, 10);
    EXPECT_TRUE(l.bold);
    // The value lies in the user's registry and not in the document, so leaving it would change
    // how plain text mails print in later tests.
    win::regDeleteValue(win::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Microsoft\\Office\\15.0\\Common\\MailSettings"),
                        QStringLiteral("TextFontSimple"));
}

// One attachment is contained in the event and one is only linked. Both must be listed and opened,
// but from different places.
TEST_F(FillersTest, ShowModeOpensEachAttachmentAndALinkedOneFromItsOwnPlace)
{
    // This file exists apart from the store, so that the link has a real target with a path that
    // can be compared.
    const QString own = writeFile(tempDir() + QStringLiteral("/shared/plan.pdf"), "%PDF-1.4");
    // The first ATTACH holds its bytes as base64 and takes its file name from X-LABEL; the second
    // is just a file URL.
    store.event(QStringLiteral("e1"), event("e1", "Planning",
                                           "ATTACH;VALUE=BINARY;ENCODING=BASE64;FMTTYPE=text/plain;X-LABEL=notes.txt:" +
                                               QByteArray("notes").toBase64() + "\nATTACH:" +
                                               QUrl::fromLocalFile(own).toEncoded() + "\n"));
    store.open(false);
    store.list(9, 26, QStringLiteral("A"));
    newDocument(makeTemplate(app::state().settings.TemplateDir + QStringLiteral("AMemo.dotx"),
                             paragraphs({QStringLiteral("[#Attachments|#AttachmentsCount|#AttachmentsPRINT]")})));
    // Must be in place before the attachments are filled: it records the requests to the shell,
    // which are compared below.
    win::ShellScript shell;
    merge::FillAttachments(1, app::state().items.item(1), QDateTime(QDate(2026, 12, 18), QTime(9, 0)), QString());
    // The names are joined by a semicolon and the count covers the linked file too.
    // #AttachmentsPRINT leaves no text behind.
    EXPECT_TRUE(finishedText().startsWith(QStringLiteral("[notes.txt; plan.pdf|2|]"))) << visible(finishedText()).toStdString();
    QStringList opened;
    for (const auto& r : shell.requests())
        opened << r.verb + QLatin1Char(' ') + r.file;
    // The contained file is first saved to the attachments folder, with the date and time passed
    // above in front of its name: 18 December 2026, 9:00 becomes 20261218-0900_. The linked file
    // is opened under its own path, without a copy.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("open ") + merge::AttachmentsFolder() + QStringLiteral("/20261218-0900_notes.txt"),
                                   QStringLiteral("open ") + own}));
    // Files that are shown must not also wait to be printed.
    EXPECT_EQ(merge::printRun().pendingCount(), 0);
}

// Two events go through the same template: one with good RTF and a template name that asks for the
// source, one whose RTF data is ordinary text.
TEST_F(FillersTest, DebugTextEchoesTheRtfAndABodyThatIsNotRtfStillLeavesTheItem)
{
    store.event(QStringLiteral("e1"), event("e1", "Echoed", "X-QM-RTF:" + rtfOf("Agenda line") + "\n"));
    // The base64 is valid, so the decoding succeeds and the fault is found only when the content
    // is used as RTF.
    store.event(QStringLiteral("e2"), event("e2", "Garbled", "X-QM-RTF:" + QByteArray("this is {not rtf").toBase64() + "\n"));
    store.open();
    store.list(9, 26, QStringLiteral("A"));
    const QString tpl = makeTemplate(app::state().settings.TemplateDir + QStringLiteral("AMemo.dotx"),
                                     paragraphs({QStringLiteral("Before"), QStringLiteral("#RTFBody"), QStringLiteral("#Body"),
                                                 QStringLiteral("After")}));
    newDocument(tpl);
    // The last argument is the template name, and "#rtfbody" in it makes the body print as RTF
    // source. The document itself still comes from tpl, so the name alone causes the difference.
    merge::FillBody(app::state().items.item(store.indexOf(QStringLiteral("Echoed"))), 0, QString(), false,
                    QStringLiteral("/templates/A#rtfbody.dotx"));
    QString text = finishedText();
    // The control words must be readable in the document, which shows that the RTF was put in as
    // text and not converted.
    EXPECT_TRUE(text.contains(QStringLiteral("{\\rtf1\\ansi"))) << visible(text).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\\pard\\f0\\fs20 Agenda line"))) << visible(text).toStdString();

    newDocument(tpl);
    // An empty template name asks for the normal way, in which the broken body has to be dealt
    // with.
    merge::FillBody(app::state().items.item(store.indexOf(QStringLiteral("Garbled"))), 0, QString(), false, QString());
    text = finishedText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Before\r"))) << visible(text).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Agenda line\rAfter"))) << visible(text).toStdString(); // #Body
    EXPECT_FALSE(text.contains(QStringLiteral("#RTFBody")));
}

// Fills one template from an event and one from a contact; the type of a property decides how its
// value is written.
TEST_F(FillersTest, ItemPropertiesByTypeWithATwoLineTextAsTwoLines)
{
    // Each user property reads type, name, value. Type 6 prints 1 as Yes, and type 12 prints 0.25
    // as 25.00%. Type 5 is a date: midnight exactly prints the day alone, one second later prints
    // the time as well, and a date in the year 4501, which stands for "none", prints nothing.
    store.event(QStringLiteral("e1"), event("e1", "Planning",
                                           "LOCATION:Room 4\nX-QM-USERPROP-1:6|Approved|1\nX-QM-USERPROP-2:12|Share|0.25\n"
                                           "X-QM-USERPROP-3:5|Due|2027-05-01T00:00:00\nX-QM-USERPROP-4:5|Never|4501-01-01T00:00:00\n"
                                           "X-QM-USERPROP-5:5|Tick|2027-05-01T00:00:01\n"));
    store.contact(QStringLiteral("c1"), "BEGIN:VCARD\nVERSION:3.0\nUID:c-1\nFN:Ana Lopes\nN:Lopes;Ana;;;\n"
                                        "ADR;TYPE=WORK:;;Main Street 1;Springfield;;12345;Portugal\nEND:VCARD\n");
    store.open();

    // Listing makes the event item 1, which is the number FillItemProperties is given; the contact
    // list further down replaces it.
    store.list(9, 26, QStringLiteral("A"));
    newDocument(makeTemplate(app::state().settings.TemplateDir + QStringLiteral("AMemo.dotx"),
                             paragraphs({QStringLiteral("[#Approved|#Share|#Due|#Never|#Tick]"),
                                         QStringLiteral("[#Start|#StartDate|#Duration|#Location|#Subject]")})));
    merge::FillItemProperties(1);
    QString text = finishedText();
    EXPECT_TRUE(text.contains(QStringLiteral("[Yes|25.00%|5/1/2027||5/1/2027 12:00 AM]"))) << visible(text).toStdString();
    // #Start is a whole word: #StartDate is not touched by it (and is not a property here).
    EXPECT_TRUE(text.contains(QStringLiteral("[12/18/2026 9:00 AM||60|Room 4|Planning]"))) << visible(text).toStdString();

    store.list(10, 40, QStringLiteral("C"));
    newDocument(makeTemplate(app::state().settings.TemplateDir + QStringLiteral("CMemo.dotx"),
                             paragraphs({QStringLiteral("Address: #MailingAddress"), QStringLiteral("End")})));
    merge::FillItemProperties(1);
    text = finishedText();
    // The address lines are parted by \v, so they stay in the paragraph that begins with
    // "Address:" and "End" follows as the next one.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Address: Main Street 1\v12345 Springfield\vPortugal\rEnd")))
        << visible(text).toStdString();
}

// Two contacts are linked to one event, and three placeholders print them with or without their
// mail addresses.
TEST_F(FillersTest, LinkedContactsWithAndWithoutTheirAddresses)
{
    store.contact(QStringLiteral("c1"), "BEGIN:VCARD\nVERSION:3.0\nUID:c-1\nFN:Ana Lopes\nN:Lopes;Ana;;;\nEMAIL:ana@depot.example\nEND:VCARD\n");
    store.contact(QStringLiteral("c2"), "BEGIN:VCARD\nVERSION:3.0\nUID:c-2\nFN:bo@depot.example\nEMAIL:bo@depot.example\nEND:VCARD\n");
    store.open(false);
    store.list(10, 40, QStringLiteral("C"));
    // The links are made of EntryIDs, which are read from the listed contacts. This is why the
    // contacts are stored and listed before the event can be written.
    const QString ids = app::state().items.item(store.indexOf(QStringLiteral("Ana Lopes"))).get(QStringLiteral("EntryID")).toString() +
                        QLatin1Char(',') +
                        app::state().items.item(store.indexOf(QStringLiteral("bo@depot.example"))).get(QStringLiteral("EntryID")).toString();
    // The calendar folder is read when first listed, after the contacts have their IDs.
    store.event(QStringLiteral("e1"), event("e1", "Planning", "X-QM-LINKS:" + ids.toLatin1() + "\n"));
    store.list(9, 26, QStringLiteral("A"));
    newDocument(makeTemplate(app::state().settings.TemplateDir + QStringLiteral("AMemo.dotx"),
                             paragraphs({QStringLiteral("[#ContactWithEmails|#ContactNames|#Contacts]")})));
    merge::FillContactLinks(app::state().items.item(1));
    const QString text = finishedText();
    // Only #ContactWithEmails adds the address in angle brackets; the other two give the same list
    // of names.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Ana Lopes <ana@depot.example>, bo@depot.example|Ana Lopes, bo@depot.example|"
                                               "Ana Lopes, bo@depot.example]")))
        << visible(text).toStdString();
}

// Prints a mail that holds a picture of its own, refers to two remote files and has a further
// attachment, then checks the text, the network and the print queue in turn.
TEST_F(FillersTest, HtmlMailShowsItsInlinePictureFetchesNothingRemoteAndDropsThePictureFromTheQueue)
{
    QTcpServer server;
    // No port is given, so the system picks a free one. The address built from it leads the
    // stylesheet and the second picture to this server, where any attempt to load them would be
    // noticed.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QByteArray remote = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
    // The outer part holds the attachment and the inner one keeps the HTML together with its
    // picture. The picture is tied to the text by its Content-ID: cid:logo@depot in the HTML
    // refers to the part marked <logo@depot>.
    store.mail(QStringLiteral("1"),
               "X-QM-Created: 2026-12-18T09:30:00\nX-QM-Received-Time: 2026-12-18T09:31:00\n"
               "From: Depot <ops@depot.example>\nTo: Sam <sam@depot.example>\nSubject: Timetable\nMIME-Version: 1.0\n"
               "Content-Type: multipart/mixed; boundary=\"mixed\"\n\n"
               "--mixed\nContent-Type: multipart/related; boundary=\"rel\"\n\n"
               "--rel\nContent-Type: text/html; charset=utf-8\n\n"
               "<html><head><script>document.title='x';</script><link rel=stylesheet href=\"" + remote + "/s.css\"></head>"
               "<body><p>Timetable <img src=\"cid:logo@depot\" width=\"40\" height=\"20\"> <img src=\"" + remote +
               "/remote.png\"> end</p><p>Bottom line</p></body></html>\n"
               "--rel\nContent-Type: image/png; name=\"image001.png\"\nContent-Disposition: inline; filename=\"image001.png\"\n"
               "Content-ID: <logo@depot>\nContent-Transfer-Encoding: base64\n\n" + pngBase64(40, 20, Qt::red) +
               "--rel--\n--mixed\nContent-Type: text/csv; name=\"rota.csv\"\nContent-Disposition: attachment; filename=\"rota.csv\"\n\n"
               "Mon;Tue\n--mixed--\n");
    store.open();
    store.list(6, 43, QStringLiteral("M"));
    auto doc = newDocument(makeTemplate(app::state().settings.TemplateDir + QStringLiteral("MMemo.dotx"),
                                        paragraphs({QStringLiteral("#Subject"), QStringLiteral("#HTMLBody"), QStringLiteral("#Body"),
                                                    QStringLiteral("#AttachmentsPRINT"), QStringLiteral("End")})));
    int mode = 0, index = 1, docMode = 0;
    printers::PrintMail(mode, index, docMode, merge::printRun().WordDoc.FullName());
    const QString text = finishedText();
    // Lets waiting events run, so that a load started late by the office has a chance to reach the
    // server before it is checked.
    for (int i = 0; i < 20; ++i)
        win::DoEvents();

    // The script in the head sets a title, and neither it nor any other head content may show up
    // between the subject and the body.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Timetable\rTimetable "))) << visible(text).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Bottom line"))) << visible(text).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("End"))) << visible(text).toStdString();
    // The inserted HTML stands for #Body too.
    EXPECT_EQ(text.count(QStringLiteral("Bottom line")), 1);
    EXPECT_GE(merge::printRun().WordApp->Selection().InlineShapes().Count(), 1);
    // Looks first for a connection that has already come in, then waits 300 ms more for a late
    // one.
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_FALSE(server.waitForNewConnection(300));
    // The picture printed in the body is not printed again; the other attachment is.
    const QString folder = merge::AttachmentsFolder();
    // The place of the picture in the queue is emptied, not removed, so the csv file keeps index
    // 2. Its name carries 0930, the time of creation, and not 0931, when the mail was received.
    EXPECT_EQ(merge::printRun().PendingAttachments,
              (QStringList{QString(), QString(), folder + QStringLiteral("/20261218-0930_rota.csv")}));
    // The csv file is still waiting in the run's queue and is dropped here, so that nothing prints
    // it later.
    merge::printRun().clearPending();
    (void)doc;
}

// The bytes of the letters have to be read in the charset that the mail names, and must survive
// the way into the document.
TEST_F(FillersTest, HtmlBodyInAnotherCharsetKeepsItsLetters)
{
    // In quoted-printable, =3D is an equals sign, while =FC, =DF and =F6 are the single bytes for
    // ü, ß and ö in iso-8859-1. Read as UTF-8 these bytes would be invalid and the letters lost.
    // The header and the meta tag name the same charset.
    store.mail(QStringLiteral("1"),
               "From: Ana <ana@depot.example>\nSubject: Greetings\nX-QM-Created: 2026-12-18T09:00:00\nMIME-Version: 1.0\n"
               "Content-Type: text/html; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
               "<html><head><meta http-equiv=3D\"Content-Type\" content=3D\"text/html; charset=3Diso-8859-1\"></head>"
               "<body><p>Gr=FC=DFe aus K=F6ln</p></body></html>\n");
    store.open();
    store.list(6, 43, QStringLiteral("M"));
    newDocument(makeTemplate(app::state().settings.TemplateDir + QStringLiteral("MMemo.dotx"),
                             paragraphs({QStringLiteral("#HTMLBody"), QStringLiteral("End")})));
    int mode = 0, index = 1, docMode = 0;
    printers::PrintMail(mode, index, docMode, merge::printRun().WordDoc.FullName());
    const QString text = finishedText();
    // fromUtf8 is needed because this source file holds the letters as UTF-8, unlike the mail.
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Grüße aus Köln\rEnd"))) << visible(text).toStdString();
}

// Nothing is said about the layout here; what counts is that the print ends and the text around
// the broken parts is still there.
TEST_F(FillersTest, HtmlWithScriptsHugePicturesAndBrokenMarkupStillPrints)
{
    // Several troubles in one body: tags that are never closed, a picture said to be 99999 wide
    // and high, a script that would never end if it were run, and an img tag that breaks off
    // within its address at the end of the part.
    store.mail(QStringLiteral("1"),
               "X-QM-Created: 2026-12-18T09:30:00\nFrom: Depot <ops@depot.example>\nTo: Sam <sam@depot.example>\n"
               "Subject: Broken\nMIME-Version: 1.0\nContent-Type: multipart/related; boundary=\"rel\"\n\n"
               "--rel\nContent-Type: text/html; charset=utf-8\n\n"
               "<html><body onload=\"alert(1)\"><p>Intro text</p><table><tr><td>cell one<td><b>bold <i>open <p>unclosed "
               "<img src=\"cid:big@depot\" width=\"99999\" height=\"99999\"><script>for(;;){}</script><img src=\"cid:\n"
               "--rel\nContent-Type: image/png; name=\"big.png\"\nContent-Disposition: inline; filename=\"big.png\"\n"
               "Content-ID: <big@depot>\nContent-Transfer-Encoding: base64\n\n" + pngBase64(3000, 3000, Qt::blue) + "--rel--\n");
    store.open();
    store.list(6, 43, QStringLiteral("M"));
    newDocument(makeTemplate(app::state().settings.TemplateDir + QStringLiteral("MMemo.dotx"),
                             paragraphs({QStringLiteral("#Subject"), QStringLiteral("#HTMLBody"), QStringLiteral("#AttachmentsLINK"),
                                         QStringLiteral("End")})));
    int mode = 0, index = 1, docMode = 0;
    printers::PrintMail(mode, index, docMode, merge::printRun().WordDoc.FullName());
    const QString text = finishedText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Broken\r"))) << visible(text).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Intro text"))) << visible(text).toStdString();
    // "End" stands after the body in the template, so finding it shows that the unclosed markup
    // did not swallow what follows.
    EXPECT_TRUE(text.contains(QStringLiteral("End"))) << visible(text).toStdString();
}

namespace {

// A store item whose collections answer Nothing, as a broken or half-read item may.
class HollowItem : public automation::Object {
public:
    QString typeName() const override { return QStringLiteral("MailItem"); }
    // Member names are compared in lower case, so any spelling of the caller matches. The three
    // collections exist but answer Nothing, which differs from a missing member; names not handled
    // here go on to the base class.
    Variant get(const QString& member, const automation::Args& args = {}) override
    {
        const QString m = member.toLower();
        // Class 43 lets the fillers treat the object as a mail.
        if (m == QLatin1String("class"))
            return 43;
        if (m == QLatin1String("subject"))
            return QStringLiteral("Hollow");
        if (m == QLatin1String("attachments") || m == QLatin1String("itemproperties") || m == QLatin1String("recipients"))
            return Variant::nothing();
        return automation::Object::get(member, args);
    }
};

} // namespace

// Runs three fillers on an item whose collections cannot be walked through; each must leave the
// document usable for the next.
TEST_F(FillersTest, CollectionsThatAreNothingArePassedOver)
{
    store.open(false);
    // The item goes straight into the list without passing through the store, so the list class
    // that store.list would otherwise set has to be set by hand as well.
    app::state().items.ItemList = {Variant(std::make_shared<HollowItem>())};
    app::state().items.ListClass = 43;
    newDocument(makeTemplate(app::state().settings.TemplateDir + QStringLiteral("MHollow.dotx"),
                             paragraphs({QStringLiteral("[#Attachments|#AttachmentsCount|#To|#Subject]")})));
    const Variant item = app::state().items.item(1);
    merge::FillAttachments(0, item, QDateTime(QDate(2026, 12, 18), QTime(9, 0)), QString());
    merge::FillRecipients(item);
    merge::FillItemProperties(1);
    const QString text = finishedText();
    // The opening bracket is ordinary text of the template, so this shows that the paragraph
    // survived the fillers; what the other placeholders turn into is left open.
    EXPECT_TRUE(text.startsWith(QLatin1Char('['))) << visible(text).toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("#Attachments"))) << visible(text).toStdString();
    // Without a collection there is nothing to save or print, so no entry may have been queued.
    EXPECT_EQ(merge::printRun().pendingCount(), 0);
}
