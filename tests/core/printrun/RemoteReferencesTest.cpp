// Office attachments from strangers: documents and sheets that refer to remote pictures, sections,
// objects and styles, printed through the program's own office, against a local server that counts
// requests.

#include "RunFixture.h"

#include "merge/PrintOutput.h"
#include "platform/office/Instance.h"
#include "platform/office/Uno.h"
#include "support/HttpCounter.h"
#include "support/TestEnv.h"

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XLinkUpdate.hpp>

#include <KZip>

#include <QDir>
#include <QFileInfo>
#include <QUrl>

using namespace qm;
using namespace qm::test;
namespace css = office::css;

namespace {

// Goes inside the root start tag of content.xml and of styles.xml. It ends with the office:version
// attribute, so a caller can add further attributes after it but must close the tag itself;
// writeOds appends the table namespace that way.
const QByteArray odfNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.3\"";
// Follows an xlink:href in the same start tag. The show and actuate values mark the target as part
// of the document, to be fetched on loading rather than on a click.
const QByteArray embedLink = "xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"";

// The frame is anchored as a character in a paragraph of its own, so it takes part in the text
// flow wherever it is put, in the body or in a header.
QByteArray frame(const QByteArray& inner)
{
    return "<text:p><draw:frame draw:name=\"f\" text:anchor-type=\"as-char\" svg:width=\"2cm\" svg:height=\"2cm\">" + inner +
           "</draw:frame></text:p>";
}

// Returns true only when the archive opened, every entry was written and the closing succeeded.
// Entries land in the archive in list order, which writeOpenDocument relies on for its first
// entry.
bool writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    KZip zip(path);
    if (!zip.open(QIODevice::WriteOnly))
        return false;
    bool ok = true;
    for (const auto& e : entries) {
        // An OpenDocument's type comes first and stored, as readers expect it.
        zip.setCompression(e.first == QLatin1String("mimetype") ? KZip::NoCompression : KZip::DeflateCompression);
        // The write stands left of the && so that it runs for each entry even after an earlier one
        // failed; the failure stays recorded in ok.
        ok = zip.writeFile(e.first, e.second) && ok;
    }
    // Closing writes the archive's directory, so it too comes before the && and is not skipped
    // after a failed entry.
    return zip.close() && ok;
}

// An OpenDocument package of the given type from its XML parts (content.xml, styles.xml, ...).
bool writeOpenDocument(const QString& path, const QByteArray& type, const QList<QPair<QString, QByteArray>>& parts)
{
    // The manifest is built up while the parts are gathered: an entry for the package itself, then
    // one per part. The entry with the full path / has to carry the same type as the mimetype
    // entry.
    QByteArray manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
                          "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
                          "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" + type + "\"/>";
    QList<QPair<QString, QByteArray>> entries{{QStringLiteral("mimetype"), type}};
    for (const auto& part : parts) {
        manifest += "<manifest:file-entry manifest:full-path=\"" + part.first.toUtf8() + "\" manifest:media-type=\"text/xml\"/>";
        entries.append(part);
    }
    // Added last because its text is complete only after the loop over the parts; it lists neither
    // itself nor mimetype.
    entries.append({QStringLiteral("META-INF/manifest.xml"), manifest + "</manifest:manifest>"});
    return writeZip(path, entries);
}

// The parts of a text document that a reference can sit in; "URL" stands for the remote address.
struct OdtParts {
    // body goes between the Before and After paragraphs, and autoStyles into the automatic styles
    // of content.xml. The others go to styles.xml: styles into the common styles, pageStyles for
    // the page layouts, and masterPage for the master page that names one of them. A part left
    // empty leaves its section empty.
    QByteArray body, autoStyles, styles, pageStyles, masterPage;
};

// Takes the parts by value because the placeholder is replaced in place, leaving the caller's
// parts as they were. A failed write is recorded as a test failure, yet the path is still
// returned.
QString writeOdt(const QString& path, const QByteArray& tag, OdtParts p, const QByteArray& url)
{
    // Each occurrence of the capitals URL is replaced, so a part must not use them for anything
    // else.
    for (QByteArray* part : {&p.body, &p.autoStyles, &p.styles, &p.pageStyles, &p.masterPage})
        part->replace("URL", url);
    // The two tagged paragraphs surround the body so that the print can be checked on both sides
    // of the remote reference: a missing After would show that the text broke off there.
    const QByteArray content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + odfNamespaces +
                               "><office:automatic-styles>" + p.autoStyles +
                               "</office:automatic-styles><office:body><office:text><text:p>Before " + tag + "</text:p>" +
                               p.body + "<text:p>After " + tag + "</text:p></office:text></office:body></office:document-content>";
    const QByteArray styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles " + odfNamespaces +
                              "><office:styles>" + p.styles + "</office:styles><office:automatic-styles>" + p.pageStyles +
                              "</office:automatic-styles><office:master-styles>" + p.masterPage +
                              "</office:master-styles></office:document-styles>";
    EXPECT_TRUE(writeOpenDocument(path, "application/vnd.oasis.opendocument.text",
                                  {{QStringLiteral("content.xml"), content}, {QStringLiteral("styles.xml"), styles}}));
    return path;
}

// A spreadsheet with a linked picture beside two cells of text.
QString writeOds(const QString& path, const QByteArray& tag, const QByteArray& url)
{
    // The picture is among the sheet's shapes, 5 cm from the left, and not inside a cell, so the
    // two text cells do not depend on it. There is no styles.xml here; content.xml is the one part
    // of the package.
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + odfNamespaces +
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"S\"><table:shapes><draw:frame draw:name=\"g\" svg:x=\"5cm\" svg:y=\"1cm\" "
        "svg:width=\"2cm\" svg:height=\"2cm\"><draw:image xlink:href=\"" + url + "\" " + embedLink +
        "/></draw:frame></table:shapes><table:table-row><table:table-cell office:value-type=\"string\"><text:p>Before " +
        tag + "</text:p></table:table-cell></table:table-row><table:table-row><table:table-cell "
              "office:value-type=\"string\"><text:p>After " + tag +
        "</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
        "</office:document-content>";
    EXPECT_TRUE(writeOpenDocument(path, "application/vnd.oasis.opendocument.spreadsheet", {{QStringLiteral("content.xml"), content}}));
    return path;
}

const QByteArray docxNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
// Stem of the relationship types: /image, /header and /officeDocument are appended to it.
const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray docxPara(const QByteArray& text)
{
    // The text goes in unescaped, so it must hold no markup characters; the tags used here are
    // plain words.
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// A picture that the document links to rather than holds.
QByteArray linkedBlip(const QByteArray& rel)
{
    // r:link, unlike r:embed, names a relationship whose target may lie outside the package. The
    // id in rel is looked up in the relationships of the part that holds the drawing, so it must
    // be listed there. The extents are in EMU, 360000 to the centimetre: 720000 gives a picture of
    // 2 by 2 cm.
    return "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"720000\" cy=\"720000\"/><wp:docPr id=\"1\" name=\"p\"/>"
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:nvPicPr><pic:cNvPr id=\"1\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:link=\"" +
           rel + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                 "<a:ext cx=\"720000\" cy=\"720000\"/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic>"
                 "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

QByteArray relationships(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + inner + "</Relationships>";
}

QByteArray externalPicture(const QByteArray& id, const QByteArray& url)
{
    // TargetMode External is what makes the target an address; without it the target would be read
    // as the name of a part in the package.
    return "<Relationship Id=\"" + id + "\" Type=\"" + relNs + "/image\" Target=\"" + url + "\" TargetMode=\"External\"/>";
}

// A Word document whose body (or header) holds a picture linked to url.
QString writeDocx(const QString& path, const QByteArray& tag, bool inHeader, const QByteArray& url)
{
    // The header variant keeps the body free of pictures, so its one remote reference can be
    // reached only through the header. The Before and After paragraphs are in the body in both
    // variants.
    QByteArray body = docxPara("Before " + tag);
    QByteArray rels;
    if (!inHeader) {
        body += linkedBlip("rId9");
        rels = externalPicture("rId9", url);
    } else {
        // document.xml then refers just to the header part; the picture's address goes into the
        // header's own relationships further down.
        rels = "<Relationship Id=\"rId3\" Type=\"" + relNs + "/header\" Target=\"header1.xml\"/>";
    }
    body += docxPara("After " + tag);
    // The section properties have to be the last element of the body, hence after the After
    // paragraph.
    if (inHeader)
        body += "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId3\"/></w:sectPr>";
    QList<QPair<QString, QByteArray>> entries{
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
         "<Override PartName=\"/word/header1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/></Types>"},
        {QStringLiteral("_rels/.rels"),
         relationships("<Relationship Id=\"rId1\" Type=\"" + relNs + "/officeDocument\" Target=\"word/document.xml\"/>")},
        {QStringLiteral("word/document.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document " +
                                                  docxNamespaces + "><w:body>" + body + "</w:body></w:document>"},
        {QStringLiteral("word/_rels/document.xml.rels"), relationships(rels)},
    };
    // Relationship ids count per part: rId5 is resolved in header1.xml.rels, not in
    // document.xml.rels, so the linked picture needs this second relationships file beside the
    // header.
    if (inHeader) {
        entries.append({QStringLiteral("word/header1.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:hdr " +
                                                                docxNamespaces + ">" + linkedBlip("rId5") + "</w:hdr>"});
        entries.append({QStringLiteral("word/_rels/header1.xml.rels"), relationships(externalPicture("rId5", url))});
    }
    EXPECT_TRUE(writeZip(path, entries));
    return path;
}

// Holds what both halves of the test expect of one attachment: path is checked against the
// server's requests, tag and kept against the printed text.
struct Attachment {
    QString file;
    QByteArray tag;       // the words "Before <tag>" and "After <tag>" that must print
    QByteArray path;      // what the server is asked for
    QByteArray kept = {}; // further text the print keeps
};

// One attachment per way of referring to something remote; each has an address of its own.
QList<Attachment> makeAttachments(const HttpCounter& server)
{
    const QString dir = QDir::homePath() + QStringLiteral("/att/");
    QDir().mkpath(dir);
    const QByteArray base = server.base();
    const QByteArray port = QByteArray::number(server.port());
    const QByteArray img = "<draw:image xlink:href=\"URL\" " + embedLink + "/>";
    QList<Attachment> out;
    // Writes one text document and records what to expect of it. An empty url means the server's
    // base plus path; the package and WebDAV cases pass an address of their own, while path still
    // says what the server gets asked for.
    auto odt = [&](const char* name, const QByteArray& tag, const OdtParts& parts, const QByteArray& path,
                   const QByteArray& url = {}, const QByteArray& kept = {}) {
        out.append({writeOdt(dir + QLatin1String(name), tag, parts, url.isEmpty() ? base + path : url), tag, path, kept});
    };
    odt("picture.odt", "linked picture", {.body = frame(img)}, "/picture.png");
    // The section carries stored text beside its source. Printing must keep that text, whereas
    // updating the link could replace it.
    odt("section.odt", "linked section",
        {.body = "<text:section text:name=\"S1\"><text:section-source xlink:href=\"URL\" xlink:type=\"simple\" "
                 "xlink:show=\"embed\"/><text:p>Section text kept</text:p></text:section>"},
        "/section.odt", {}, "Section text kept");
    odt("object.odt", "linked object", {.body = frame("<draw:object xlink:href=\"URL\" " + embedLink + "/>")}, "/object");
    odt("paragraph.odt", "paragraph background",
        {.body = "<text:p text:style-name=\"P1\">styled</text:p>",
         .autoStyles = "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties>"
                       "<style:background-image xlink:href=\"URL\" " + embedLink +
                       "/></style:paragraph-properties></style:style>"},
        "/paragraph.png");
    // The bullet image sits in a list style, so the reference takes effect through the list that
    // names L1, not through a frame in the text.
    odt("bullet.odt", "picture bullet",
        {.body = "<text:list text:style-name=\"L1\"><text:list-item><text:p>item</text:p></text:list-item></text:list>",
         .autoStyles = "<text:list-style style:name=\"L1\"><text:list-level-style-image text:level=\"1\" xlink:href=\"URL\" " +
                       embedLink + "><style:list-level-properties fo:width=\"0.3cm\" fo:height=\"0.3cm\"/>"
                                   "</text:list-level-style-image></text:list-style>"},
        "/bullet.png");
    // The background hangs on the page layout pm1, which takes effect because the master page
    // Standard names it. The body stays empty: Before and After alone fill the page.
    odt("page.odt", "page background",
        {.pageStyles = "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"21cm\" "
                       "fo:page-height=\"29.7cm\"><style:background-image xlink:href=\"URL\" " + embedLink +
                       "/></style:page-layout-properties></style:page-layout>",
         .masterPage = "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>"},
        "/page.png");
    odt("header.odt", "header picture",
        {.pageStyles = "<style:page-layout style:name=\"pm1\"/>",
         .masterPage = "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:header>" + frame(img) +
                       "</style:header></style:master-page>"},
        "/header.png");
    // The package address is percent-encoded whole, so its : and / become %3A and %2F and it fits
    // where a URL has its host; the rest is the path inside that package. The server is therefore
    // asked for /package.odt, not for the picture.
    odt("package.odt", "picture of a remote package", {.body = frame(img)}, "/package.odt",
        "vnd.sun.star.pkg://" + QUrl::toPercentEncoding(QString::fromLatin1(base + "/package.odt")) + "/Pictures/p.png");
    // The same server under another scheme, so the port has to be spelled out; the request still
    // names /webdav.png.
    odt("webdav.odt", "picture over WebDAV", {.body = frame(img)}, "/webdav.png", "webdav://127.0.0.1:" + port + "/webdav.png");
    for (bool inHeader : {false, true}) {
        const QByteArray tag = inHeader ? "word header picture" : "word linked picture";
        const QByteArray path = inHeader ? "/word-header.png" : "/word-picture.png";
        out.append({writeDocx(dir + (inHeader ? QStringLiteral("header.docx") : QStringLiteral("picture.docx")), tag, inHeader,
                              base + path),
                    tag, path});
    }
    // The older binary format keeps a linked picture as well.
    const QString source = writeOdt(QDir::tempPath() + QStringLiteral("/old-word.odt"), "old word picture",
                                    {.body = frame(img)}, base + "/old-word.png");
    out.append({convertFile(source, dir + QStringLiteral("picture.doc"), QString(), QStringLiteral("MS Word 97")),
                "old word picture", "/old-word.png"});
    out.append({writeOds(dir + QStringLiteral("sheet.ods"), "spreadsheet picture", base + "/sheet.png"), "spreadsheet picture",
                "/sheet.png"});
    return out;
}

// What an office that may fetch makes of the file: links updated, every picture laid out.
void openCarelessly(const office::Instance& inst, const QString& file)
{
    // The exported PDF is never looked at; what counts is the requests made on the way to it.
    office::LoadOptions o;
    o.readOnly = true;
    o.allowMacros = true;
    auto doc = inst.load(file, o);
    // UNO_QUERY gives an empty reference when the document lacks the interface, so such a document
    // skips this step; the queries below throw instead.
    if (office::Reference<css::util::XLinkUpdate> links(doc, office::UNO_QUERY); links.is())
        links->updateLinks(); // text documents
    // The export has to lay out the whole document, so headers, backgrounds and bullets are needed
    // too, not just what loading touches. The PDF lands beside the attachment, as in
    // sheet.ods.pdf.
    office::Reference<css::frame::XStorable>(doc, office::UNO_QUERY_THROW)
        ->storeToURL(office::toOU(office::fileUrl(file + QStringLiteral(".pdf"))),
                     office::props({office::prop("FilterName", office::Any(office::toOU(
                                                                   file.endsWith(QLatin1String(".ods")) ? QStringLiteral("calc_pdf_Export")
                                                                                                        : QStringLiteral("writer_pdf_Export"))))}));
    // With true, whoever objects to the closing becomes responsible for closing the document
    // later.
    office::Reference<css::util::XCloseable>(doc, office::UNO_QUERY_THROW)->close(true);
}

} // namespace

// Works in two halves over the same files. The first shows that each reference does cause a
// request; without it, a count that stays put in the second half would prove little, since a
// malformed file might ask for nothing either.
TEST_F(PrintRunTest, RemoteReferencesInOfficeAttachmentsReachNoServerAndTheAttachmentsStillPrint)
{
    REQUIRE_CUPS();
    HttpCounter server;
    ASSERT_TRUE(server.listening());
    const QList<Attachment> attachments = makeAttachments(server);

    // Each reference is real: an office left to itself asks the server for it.
    {
        auto careless = office::Instance::start({.offline = false});
        for (const Attachment& a : attachments) {
            SCOPED_TRACE(a.file.toStdString());
            // Counted per file, so a request made for one attachment cannot stand in for
            // another's.
            const int before = server.requests();
            openCarelessly(*careless, a.file);
            EXPECT_GT(server.requests(), before);
            // The lines from index before onwards are this file's requests; its own path must be
            // among them, as a request for something else would raise the count too.
            EXPECT_TRUE(server.lines().mid(before).join(QLatin1Char(' ')).contains(QString::fromLatin1(a.path)))
                << server.lines().mid(before).join(QLatin1Char(' ')).toStdString();
        }
        // This office may fetch, so it is ended before the printing half takes its count.
        careless->quit();
    }

    // Printed as attachments through the run's own office: nothing is asked for, all is printed.
    FakeHost host;
    // Declared after host, so it is destroyed first and lets go of the host while that still
    // exists.
    WordRun wordRun(host);
    // The requests of the first half are in this count already; a single one more during printing
    // breaks the equality below.
    const int asked = server.requests();
    const int before = lastJobId();
    for (const Attachment& a : attachments)
        merge::PrintAttachments(a.file, false);
    // The calls with false leave the files pending; this one, without a file, prints them.
    merge::PrintAttachments(QString(), true);
    EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
    EXPECT_EQ(server.requests(), asked) << server.lines().mid(asked).join(QLatin1Char(' ')).toStdString();
    // Waits for 13 jobs newer than before: nine .odt files, two .docx, one .doc and one .ods.
    const auto pdfs = printedAfter(before, int(attachments.size()));
    // Has to stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(pdfs.size(), attachments.size());
    // printedAfter sorts by job id and the files were handed over in list order, so entry i of one
    // list belongs to entry i of the other.
    for (int i = 0; i < attachments.size(); ++i) {
        const Attachment& a = attachments[i];
        SCOPED_TRACE(a.file.toStdString());
        EXPECT_EQ(pdfs[i].jobName, QFileInfo(a.file).fileName());
        // Collapses line breaks and runs of spaces, so a phrase that the layout wrapped is still
        // found.
        const QString text = pdfs[i].text.simplified();
        EXPECT_TRUE(text.contains(QLatin1String("Before ") + QLatin1String(a.tag))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("After ") + QLatin1String(a.tag))) << text.toStdString();
        if (!a.kept.isEmpty())
            EXPECT_TRUE(text.contains(QLatin1String(a.kept))) << text.toStdString();
    }
}
