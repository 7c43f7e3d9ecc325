// The text work of the fillers and the mail printer that needs no office: the RTF rework, the
// plain-text mail font, the exclusion list, header fields, inline pictures, private temporary
// files and the installation of the sample templates.

#include "merge/Attachments.h"
#include "merge/Bodies.h"
#include "merge/FillSupport.h"
#include "printers/HtmlInsertion.h"
#include "printers/MailPrinter.h"
#include "printers/SampleTemplates.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qm;
using merge::PlaceholderLook;
using merge::PlainTextFont;

namespace {

// Feeds small hand-written strings and files to the merge and printer functions and compares the
// results. The RTF tests pass sampleRtf() or a short literal, together with a look(), to
// merge::ReworkRtf, and show how its two flags and the list class decide whether sizes, alignment
// and emphasis change, only the font names, or neither. The header, escaping, charset and name
// tests work on strings alone. The inline picture, temporary file and template tests touch real
// folders, partly through the TEMP variable, so they need that environment in place. No test hands
// a value on to another.
const QString kCrLf = QStringLiteral("\r\n");

// An RTF as a mail program writes it: one font, sizes, a centred and a plain paragraph.
QString sampleRtf()
{
    // Only the first paragraph carries \qc and \b, and the two differ in font and size, so a test
    // can tell a value that was put in from one that was there already.
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Tahoma;}}\r\n"
                          "\\pard\\qc\\b\\f0\\fs20 Title\\par\r\n"
                          "\\pard\\f1\\fs28 Body text\\par\r\n"
                          "}\r\n");
}

// The size is in points while \fs counts half points, so 12 is expected as \fs24. Alignment 1
// stands for \qc and 2 for \qr in the tests below.
PlaceholderLook look(const char* font, double size, bool bold, bool italic, long alignment)
{
    PlaceholderLook l;
    l.fontName = QString::fromLatin1(font);
    l.fontSize = size;
    l.bold = bold;
    l.italic = italic;
    l.alignment = alignment;
    return l;
}

} // namespace

// With both flags false and list class 26 the look wins over the body: 12 points give \fs24 for
// both \fs20 and \fs28, and alignment 1 with bold gives \qc\b after each \pard. The title has
// \qc\b already and must show them once, not twice.
TEST(RtfRework, AppointmentBodyTakesThePlaceholdersFontSizeAlignmentAndEmphasis)
{
    const QString out = merge::ReworkRtf(sampleRtf(), look("Liberation Serif", 12, true, false, 1), false, false, {}, 26);
    SCOPED_TRACE(out.toStdString());
    // Every font of the table, every size from 12 to 60 half points, every paragraph.
    EXPECT_TRUE(out.contains(QStringLiteral("\\fcharset0 Liberation Serif;}{\\f1\\fnil\\fcharset0 Liberation Serif;}")));
    EXPECT_FALSE(out.contains(QStringLiteral("\\fs20")));
    EXPECT_FALSE(out.contains(QStringLiteral("\\fs28")));
    // Counting two shows that both sizes were rewritten, not that one was merely dropped.
    EXPECT_EQ(out.count(QStringLiteral("\\fs24")), 2);
    EXPECT_TRUE(out.contains(QStringLiteral("\\pard\\qc\\b\\f0\\fs24 Title")));
    EXPECT_TRUE(out.contains(QStringLiteral("\\pard\\qc\\b\\f1\\fs24 Body text")));
    // The last paragraph mark before the closing brace goes.
    EXPECT_TRUE(out.endsWith(QStringLiteral("Body text\r\n}\r\n")));
}

// For these five list classes a centred, bold, italic look of 12 points leaves \fs20, \fs28 and
// the second paragraph's bare \pard alone; only font names give way.
TEST(RtfRework, MailKeepsItsSizesAndAlignmentAndOtherKindsOnlyChangeFontNames)
{
    const PlaceholderLook centredBold = look("Liberation Serif", 12, true, true, 1);
    struct Case {
        int listClass;
        bool arialReplaced; // "\fswiss Arial;" outside the font table's own rule
    } cases[] = {{43, true}, {40, false}, {44, false}, {42, false}, {69, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listClass);
        // The added entry has no \fcharset0 before its name, unlike those in the sample's table.
        // Only list class 43 is expected to change it; the other four keep Arial there.
        const QString rtf = sampleRtf() + QStringLiteral("{\\f2\\fswiss Arial; }");
        const QString out = merge::ReworkRtf(rtf, centredBold, false, false, {}, c.listClass);
        EXPECT_TRUE(out.contains(QStringLiteral("\\fs20 Title")));
        EXPECT_TRUE(out.contains(QStringLiteral("\\pard\\f1\\fs28 Body text")));
        EXPECT_TRUE(out.contains(QStringLiteral("\\fcharset0 Liberation Serif;}")));
        EXPECT_EQ(out.contains(QStringLiteral("\\fswiss Liberation Serif;")), c.arialReplaced);
    }
}

TEST(RtfRework, PlainTextMailThroughHtmlTakesThePlainTextFontAndOtherHtmlBodiesAreOnlyCleaned)
{
    PlainTextFont consolas;
    consolas.name = QStringLiteral("Consolas");
    consolas.size = 20;
    consolas.bold = true;
    // Both flags are true here, so the plain-text font is used instead of the look. Its size is
    // already in half points, so 20 gives \fs20 and not \fs40. The look's centring is not applied:
    // the body's \pard is followed by \b alone.
    const QString plain = merge::ReworkRtf(sampleRtf(), look("Liberation Serif", 12, false, false, 1), true, true, consolas, 43);
    EXPECT_TRUE(plain.contains(QStringLiteral("\\fcharset0 Consolas;}")));
    EXPECT_EQ(plain.count(QStringLiteral("\\fs20")), 2);
    EXPECT_TRUE(plain.contains(QStringLiteral("\\pard\\b\\f1\\fs20 Body text")));

    // With the second flag false neither font is applied, even for list class 26, which takes the
    // whole look when the first flag is false too. Comparing the whole string shows that only the
    // last \par goes.
    const QString html = merge::ReworkRtf(sampleRtf(), look("Liberation Serif", 12, true, false, 1), true, false, consolas, 26);
    EXPECT_EQ(html, QString(sampleRtf()).replace(QStringLiteral("Body text\\par\r\n}"), QStringLiteral("Body text\r\n}")));
}

// The title's \qc is replaced by \qr, but its own \b stays although the look is not bold: a look
// adds emphasis and does not take it away. Ten points are \fs20, so only the body's \fs28 changes.
TEST(RtfRework, ItalicAndRightAlignmentOfAnAppointmentPlaceholder)
{
    const QString out = merge::ReworkRtf(sampleRtf(), look("Liberation Sans", 10, false, true, 2), false, false, {}, 48);
    EXPECT_TRUE(out.contains(QStringLiteral("\\pard\\qr\\i\\b\\f0\\fs20 Title")));
    EXPECT_TRUE(out.contains(QStringLiteral("\\pard\\qr\\i\\f1\\fs20 Body text")));
}

TEST(RtfRework, EmptyParagraphsOfHtmlDerivedRtfCollapse)
{
    // The marker holds a \par between \htmlrtf words too, but with no line ends around it, and
    // must come through unchanged.
    const QString marker = QStringLiteral("{\\*\\htmltag92 </span>}\\htmlrtf }\\htmlrtf0 \\htmlrtf\\par}\\htmlrtf0");
    // Three line ends and a \par lie between a and b; one line end is left, so the two texts still
    // stand on separate lines.
    const QString rtf = QStringLiteral("{\\rtf1 a") + kCrLf + QStringLiteral("\\htmlrtf \\par") + kCrLf + QStringLiteral("\\htmlrtf0 ") +
                        kCrLf + QStringLiteral("b ") + marker + QStringLiteral("}");
    const QString out = merge::ReworkRtf(rtf, look("X", 10, false, false, 0), true, false, {}, 43);
    EXPECT_EQ(out, QStringLiteral("{\\rtf1 a") + kCrLf + QStringLiteral("b ") + marker + QStringLiteral("}"));
}

TEST(PlainTextFont, ReadFromTheSettingOrTheVersionsDefault)
{
    // Style at character 9, height in twips at 13 and 14, the name from 27 up to a character 1.
    auto setting = [](char style, int twips, const char* name) {
        QString v(26, QLatin1Char(' '));
        v[8] = QChar(style);
        v[12] = QChar(twips & 0xFF);
        // Below 256 twips there is no high byte and a space stands in its place, which the reader
        // must take as zero: 200 is 0xC8 and a space, and still means 10 points. 300 is 0x2C
        // followed by 1.
        v[13] = (twips >> 8) ? QChar(twips >> 8) : QLatin1Char(' ');
        return v + QString::fromLatin1(name) + QChar(1) + QStringLiteral("rest");
    };
    // Twips are twentieths of a point and the result is in half points, so the size is a tenth of
    // the twips: 300 gives 30. Style 1 is bold, 2 italic, 3 both, and blanks after the name are
    // dropped. With an empty value the version alone picks the font; its 21 for version 12 shows
    // that defaults are not rounded to even.
    struct Case {
        QString value;
        QString version;
        QString name;
        int size;
        bool bold, italic;
    } cases[] = {
        {setting(0, 200, "Consolas  "), QStringLiteral("15"), QStringLiteral("Consolas"), 20, false, false},
        {setting(3, 300, "Courier"), QStringLiteral("15"), QStringLiteral("Courier"), 30, true, true},
        {setting(2, 50, "Mono"), QStringLiteral("15"), QStringLiteral("Mono"), 20, false, true}, // below 10 half points
        {setting(1, 265, "Mono"), QStringLiteral("15"), QStringLiteral("Mono"), 26, true, false},  // 26.5 to the even 26
        {QString(), QStringLiteral("15"), QStringLiteral("Calibri"), 22, false, false},
        {QString(), QStringLiteral("12"), QStringLiteral("Consolas"), 21, false, false},
        {QString(), QStringLiteral("11"), QStringLiteral("Courier New"), 20, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const PlainTextFont f = merge::PlainTextFontFrom(c.value, c.version);
        EXPECT_EQ(f.name, c.name);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.bold, c.bold);
        EXPECT_EQ(f.italic, c.italic);
    }
}

TEST(Attachments, ExclusionListIgnoresCaseAndSeparatorsButNotLongerNames)
{
    const QString list = merge::PrepareExclusionList(QStringLiteral("  image001.jpg; logo.png ,sig.gif  "));
    EXPECT_TRUE(merge::IsExcludedAttachment(list, QStringLiteral("IMAGE001.JPG")));
    EXPECT_TRUE(merge::IsExcludedAttachment(list, QStringLiteral("logo.png")));
    EXPECT_TRUE(merge::IsExcludedAttachment(list, QStringLiteral("SIG.gif")));
    // A listed name is the start of this one, so searching for it inside the file name would
    // exclude too much.
    EXPECT_FALSE(merge::IsExcludedAttachment(list, QStringLiteral("image001.jpg.bak")));
    EXPECT_FALSE(merge::IsExcludedAttachment(list, QStringLiteral("report.pdf")));
    // An empty list excludes nothing.
    EXPECT_FALSE(merge::IsExcludedAttachment(merge::PrepareExclusionList(QString()), QStringLiteral("a.pdf")));
}

TEST(Attachments, SavedNamesStayInTheirFolder)
{
    // What follows the last slash or backslash is kept, so Windows paths lose their folders too,
    // while a leading dot stays. If nothing usable remains, the name falls back to attachment.
    EXPECT_EQ(merge::SafeAttachmentFileName(QStringLiteral("report.pdf")), QStringLiteral("report.pdf"));
    EXPECT_EQ(merge::SafeAttachmentFileName(QStringLiteral("../../.bashrc")), QStringLiteral(".bashrc"));
    EXPECT_EQ(merge::SafeAttachmentFileName(QStringLiteral("C:\\Users\\x\\evil.exe")), QStringLiteral("evil.exe"));
    EXPECT_EQ(merge::SafeAttachmentFileName(QStringLiteral("..")), QStringLiteral("attachment"));
    EXPECT_EQ(merge::SafeAttachmentFileName(QStringLiteral("dir/")), QStringLiteral("attachment"));
    // "/" and "./" are one name once safe, so they are counted as repeats of each other.
    EXPECT_EQ(merge::SafeAttachmentFileName(QStringLiteral("/")), QStringLiteral("attachment"));
    EXPECT_EQ(merge::SafeAttachmentFileName(QStringLiteral("./")), QStringLiteral("attachment"));
    // Control characters are removed, the DEL at the end included, with no space put in their
    // place.
    EXPECT_EQ(merge::SafeAttachmentFileName(QStringLiteral("new\nline\t.txt\x7f")), QStringLiteral("newline.txt"));
    EXPECT_EQ(merge::SafeAttachmentFileName(QStringLiteral(" \r\n ")), QStringLiteral("attachment"));
}

TEST(MailHeaders, FieldsAreFoundInAnyCaseAndCutAtTheirFirstLineEnd)
{
    // Lines end here in \r\n, \n, \r and \n\r, and the last field has no line end at all, so each
    // of these must stop a value.
    const QString headers = QStringLiteral("Received: from a by b\r\n\tfolded part\r\nReceived: second\r\n"
                                           "subject: Hello\r\nFrom: Ana <ana@depot.example>\nMIME-Version: 1.0\r"
                                           "X-MSMail-Priority: High\n\rMessage-ID: <1@x>");
    const auto values = printers::HeaderFieldValues(headers);
    // insert replaces an earlier value under the same key, so finding the first Received value
    // below also shows that no later pair carries the second one.
    QMap<QString, QString> m;
    for (const auto& [k, v] : values)
        m.insert(k, v);
    EXPECT_EQ(m.value(QStringLiteral("Received")), QStringLiteral("from a by b"));
    // The text has subject in lower case; the key still comes back in its usual spelling.
    EXPECT_EQ(m.value(QStringLiteral("Subject")), QStringLiteral("Hello"));
    EXPECT_EQ(m.value(QStringLiteral("From")), QStringLiteral("Ana <ana@depot.example>"));
    EXPECT_EQ(m.value(QStringLiteral("MIME-Version")), QStringLiteral("1.0"));
    EXPECT_EQ(m.value(QStringLiteral("X-MSMail-Priority")), QStringLiteral("High"));
    EXPECT_EQ(m.value(QStringLiteral("Message-ID")), QStringLiteral("<1@x>"));
    EXPECT_FALSE(m.contains(QStringLiteral("To")));
    EXPECT_EQ(values.first().first, QStringLiteral("Received")); // in the fields' own order
}

TEST(HtmlInsertion, PlainTextBecomesOneEscapedLinePerSourceLineInASmallerFont)
{
    // Unescaped, <a@b> would be read as a tag and not be shown. The line end after the last line
    // gives a <br> as well.
    EXPECT_EQ(printers::HtmlFromPlainText(QStringLiteral("From: A <a@b>\r\nTo: c & d\r\n")),
              QStringLiteral("<html><body><font size=-1>From: A &lt;a@b&gt;<br>To: c &amp; d<br></font></body></html>"));
}

TEST(HtmlInsertion, InlinePicturesPointAtTheSavedCopiesWithRepeatNumbers)
{
    const QDateTime date(QDate(2012, 3, 2), QTime(14, 5));
    const QString folder = merge::AttachmentsFolder();
    QDir().mkpath(folder);
    // The copy's name is the date and time, an underscore and the attachment's name. Only this one
    // is written here; the second picture of that name is expected with a 2 before it.
    test::writeFile(folder + QStringLiteral("/20120302-1405_image001.png"), "png");
    QString html = QStringLiteral("<p><img src=\"cid:one\"> <img src=\"cid:two\"> <img src=\"cid:gone\"></p>");
    // The html is changed in place and the paths used come back in attachment order. The picture
    // without a file keeps its cid link, and neither it nor the one with an empty id adds a path.
    const auto used = printers::PointInlinePicturesAtCopies(
        html, {{QStringLiteral("image001.png"), QStringLiteral("one")}, {QStringLiteral("image001.png"), QStringLiteral("two")},
               {QStringLiteral("missing.png"), QStringLiteral("gone")}, {QStringLiteral("x.png"), QString()}},
        date);
    const QString first = folder + QStringLiteral("/20120302-1405_image001.png");
    const QString second = folder + QStringLiteral("/20120302-1405_2image001.png");
    EXPECT_EQ(used, (QStringList{first, second}));
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"file:") + first + QLatin1Char('"')));
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"file:") + second + QLatin1Char('"')));
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"cid:gone\"")));
}

TEST(HtmlInsertion, CharsetDeclarationsNameTheUtf8ThePageIsWrittenIn)
{
    // Both ways of declaring a charset are changed, whatever the tag's case or the quotes; the
    // same words in the paragraph are plain text and stay.
    EXPECT_EQ(printers::DeclaredAsUtf8(QStringLiteral("<META http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
                                                       "<meta charset='windows-1252'/><p>charset=latin1</p>")),
              QStringLiteral("<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                             "<meta charset='utf-8'/><p>charset=latin1</p>"));
}

TEST(PrivateTempFiles, OwnerOnlyFreshFilesInAnOwnerOnlyFolder)
{
    const QString folder = merge::PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link planted under the next name is replaced, not followed.
    const QString victim = test::writeFile(qEnvironmentVariable("TEMP") + QStringLiteral("/victim.txt"), "keep");
    QFile::link(victim, folder + QStringLiteral("7body.rtf"));
    const QString path = merge::WritePrivateTempFile(QStringLiteral("7body.rtf"), "{\\rtf1 x}");
    // The name is joined on without a slash, so the folder's path must end in one.
    ASSERT_EQ(path, folder + QStringLiteral("7body.rtf"));
    EXPECT_EQ(test::readFile(victim), QByteArray("keep"));
    EXPECT_EQ(test::readFile(path), QByteArray("{\\rtf1 x}"));
    // stat would follow a link that had stayed and report victim.txt, itself a regular file; lstat
    // looks at the path itself.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A name that leads out of the folder is refused with an empty path.
    EXPECT_TRUE(merge::WritePrivateTempFile(QStringLiteral("../escape.rtf"), "x").isEmpty());
}

TEST(SampleTemplates, InstalledBesideTheUsersOwnWithoutReplacingThem)
{
    const QString src = qEnvironmentVariable("TEMP") + QStringLiteral("/bundled");
    const QString dst = qEnvironmentVariable("TEMP") + QStringLiteral("/Quillmar-templates");
    test::writeFile(src + QStringLiteral("/MMemo.dotx"), "memo");
    test::writeFile(src + QStringLiteral("/MTable.dotx"), "table");
    test::writeFile(dst + QStringLiteral("/MMemo.dotx"), "mine");
    // The result counts the files newly copied: MTable.dotx only, as MMemo.dotx is there already.
    EXPECT_EQ(printers::InstallSampleTemplates(dst, src), 1);
    EXPECT_EQ(test::readFile(dst + QStringLiteral("/MMemo.dotx")), QByteArray("mine"));
    EXPECT_EQ(test::readFile(dst + QStringLiteral("/MTable.dotx")), QByteArray("table"));
    // A second run finds both in place, and a source folder that does not exist also gives 0.
    EXPECT_EQ(printers::InstallSampleTemplates(dst, src), 0);
    EXPECT_EQ(printers::InstallSampleTemplates(dst, qEnvironmentVariable("TEMP") + QStringLiteral("/none")), 0);
}
