/*
 * Checks an INI reader and writer modelled on the Windows profile calls, together with the text
 * decoding and whole-file helpers they sit beside. The tests work on files in temporary folders of
 * their own, so they share nothing but the messy sample, which is constant. Reads go through the
 * local read() helper, which also checks the returned length; written files are compared byte for
 * byte or read back. Together the cases fix how keys are found, trimmed and cut, and what a write
 * must leave alone.
 */
#include "platform/win/Profile.h"
#include "platform/win/TextFile.h"
#include "support/TestEnv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm::win;
using qm::test::readFile;
using qm::test::writeFile;

namespace {

// Reads one key and checks on every call that the returned number equals the length of the text
// handed back. The text starts as "untouched", so a call that never wrote its result would show up
// instead of passing for an empty value. No test file contains "<d>", so getting it back means the
// key was not found.
QString read(const QString& file, const QString& section, const QString& key, const QString& def = QStringLiteral("<d>"),
             int size = 255)
{
    QString out = QStringLiteral("untouched");
    int n = GetPrivateProfileString(section, key, def, &out, size, file);
    EXPECT_EQ(n, out.size());
    return out;
}

// A file as users and older versions leave them: comments, blank lines, junk, odd spacing,
// a repeated section and key, CR LF line ends.
const QByteArray messy = "junk before any section\r\n"
                         "orphan=not in a section\r\n"
                         "\r\n"
                         "[Lang]\r\n"
                         "; a comment line\r\n"
                         "S21=Drucken\r\n"
                         "  s22  =   Sprache  \r\n"
                         "this line has no equals sign\r\n"
                         "S23=\r\n"
                         "S24=\"Quoted value\"\r\n"
                         "S25='x\"\r\n"
                         "[not a section\r\n"
                         "S27=still in Lang\r\n"
                         "S21=second occurrence\r\n"
                         "=no key\r\n"
                         "[ other ]\r\n"
                         "Key=Other section\r\n"
                         "[lang]\r\n"
                         "S26=from the repeated section\r\n";

} // namespace

// The expected texts depend on the line order in messy. If "S21=second occurrence" moved above
// "S21=Drucken", for example, the first two rows would change, so new sample lines need a look at
// all rows.
TEST(Profile, ReadsLikeTheSystemDoes)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath(QStringLiteral("a.ini")), messy);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Lang", "S21", "Drucken"},                // the first of two equal keys wins
        {"LANG", "s21", "Drucken"},                // section and key ignore letter case
        {"Lang", "S22", "Sprache"},                // blanks around key and value are dropped
        {"Lang", "S23", ""},                       // present but empty: empty, not the default
        {"Lang", "S24", "Quoted value"},           // matching quotes are removed
        {"Lang", "S25", "'x\""},                   // unmatched quotes stay
        {"Lang", "S26", "<d>"},                    // only the first of two equal sections counts
        {"Lang", "S27", "still in Lang"},          // an unclosed bracket opens no section
        {"Lang", "this line has no equals sign", "<d>"}, // junk lines are no keys
        {"other", "key", "Other section"},         // blanks inside the brackets are dropped
        {"Lang", "orphan", "<d>"},                 // keys before the first section belong to none
        {"Missing", "S21", "<d>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(file, QString::fromUtf8(c.section), QString::fromUtf8(c.key)), QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
}

// An absent file, one with keys but no section header, an empty one and a null path must all act
// alike: no error, just the default.
TEST(Profile, MissingFileOrNoSectionsGiveTheDefaultExactly)
{
    QTemporaryDir dir;
    const QString none = writeFile(dir.filePath(QStringLiteral("none.ini")), "a=1\nb=2\njust text\n");
    const QString empty = writeFile(dir.filePath(QStringLiteral("empty.ini")), "");
    for (const QString& file : {dir.filePath(QStringLiteral("missing.ini")), none, empty, QString()}) {
        // Stored values lose their outer blanks, but a default is handed back as given, with both
        // blanks on either side.
        EXPECT_EQ(read(file, QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("  spaced default  ")),
                  QStringLiteral("  spaced default  "))
            << file.toStdString();
        // A null default counts as an empty one.
        EXPECT_EQ(read(file, QStringLiteral("S"), QStringLiteral("a"), QString()), QString());
    }
}

// The size counts a closing zero as the C call does, so 255 leaves room for 254 characters.
TEST(Profile, ValuesAreCutToTheBufferLessOne)
{
    QTemporaryDir dir;
    const QString longValue(300, QLatin1Char('x'));
    const QString file = writeFile(dir.filePath(QStringLiteral("a.ini")),
                                   "[S]\nlong=" + longValue.toUtf8() + "\nshort=abc\n");
    EXPECT_EQ(read(file, QStringLiteral("S"), QStringLiteral("long")), QString(254, QLatin1Char('x')));
    // Size 3 keeps two characters of "abc".
    EXPECT_EQ(read(file, QStringLiteral("S"), QStringLiteral("short"), {}, 3), QStringLiteral("ab"));
    // The default obeys the same limit as a stored value: 300 characters become 254.
    EXPECT_EQ(read(file, QStringLiteral("S"), QStringLiteral("none"), longValue), QString(254, QLatin1Char('x')));
    // With no room at all the result is empty and the length 0; there is no negative count from
    // "size less one".
    EXPECT_EQ(read(file, QStringLiteral("S"), QStringLiteral("short"), {}, 0), QString());
}

TEST(Profile, ReadsByteOrderMarksAndWindowsText)
{
    QTemporaryDir dir;
    // Without its mark skipped, the first line would not start with a bracket and [Lang] would be
    // missed.
    const QString utf8Bom = writeFile(dir.filePath(QStringLiteral("bom.ini")), "\xEF\xBB\xBF[Lang]\r\nS26=\xC3\x84ndern\r\n");
    // The byte C4 followed by "n" is not valid UTF-8, which is what makes the reader fall back to
    // Windows-1252.
    const QString cp1252 = writeFile(dir.filePath(QStringLiteral("cp.ini")), "[Lang]\r\nS26=\xC4ndern\r\nS58=\x80 5\r\n");
    QByteArray utf16("\xFF\xFE", 2);
    // Writes each character low byte first, to match the FF FE mark: "Ä" (U+00C4) becomes C4 00.
    for (QChar c : QStringLiteral("[Lang]\r\nS26=Ändern\r\n"))
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    const QString wide = writeFile(dir.filePath(QStringLiteral("wide.ini")), utf16);
    for (const QString& f : {utf8Bom, cp1252, wide})
        EXPECT_EQ(read(f, QStringLiteral("Lang"), QStringLiteral("S26")), QStringLiteral("Ändern")) << f.toStdString();
    // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so this tells
    // the two decoders apart.
    EXPECT_EQ(read(cp1252, QStringLiteral("Lang"), QStringLiteral("S58")), QStringLiteral("€ 5"));
}

// The third write names "option" in lower case after [Find] already exists. It must join the first
// section rather than append a new one, so CTemplate lands above [Find]. A new file gets CR LF
// line ends and UTF-8 without a mark.
TEST(Profile, WriteCreatesFileSectionAndKey)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("new.ini"));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Option"), QStringLiteral("ATemplate"), QStringLiteral("Ä.dotx"), file));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Find"), QStringLiteral("AField"), QStringLiteral("3"), file));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("option"), QStringLiteral("CTemplate"), QStringLiteral("c.dot"), file));
    EXPECT_EQ(readFile(file), QByteArray("[Option]\r\nATemplate=\xC3\x84.dotx\r\nCTemplate=c.dot\r\n[Find]\r\nAField=3\r\n"));
    EXPECT_EQ(read(file, QStringLiteral("OPTION"), QStringLiteral("atemplate")), QStringLiteral("Ä.dotx"));
}

// The calls pass "a" and "X", yet the file keeps its own spelling, [A] and x. Only the changed
// line is rewritten, which drops the blanks around its equals sign; the comment and the junk line
// survive.
TEST(Profile, WriteChangesOnlyItsKey)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath(QStringLiteral("a.ini")),
                                   "; kept\n[A]\nx = 1\njunk line\n\n[B]\ny=2\n");
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("new"), file));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3"), file));
    // LF files stay LF; a new key goes after the section's last line, before the blank line.
    EXPECT_EQ(readFile(file), QByteArray("; kept\n[A]\nx=new\njunk line\nz=3\n\n[B]\ny=2\n"));
}

TEST(Profile, WriteKeepsTheByteOrderMarkAndRefusesBadTargets)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath(QStringLiteral("bom.ini")), "\xEF\xBB\xBF[A]\r\nx=1\r\n");
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"), file));
    EXPECT_EQ(readFile(file), QByteArray("\xEF\xBB\xBF[A]\r\nx=2\r\n"));

    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"),
                                           dir.filePath(QStringLiteral("no/such/folder/a.ini"))));
    // The failed write must not have created part of the folder path either.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
    EXPECT_FALSE(WritePrivateProfileString(QString(), QStringLiteral("x"), QStringLiteral("1"), file));
    // On Windows a null key deletes the whole section; here the call is refused.
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("A"), QString(), QStringLiteral("1"), file));
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"), QString()));
}

// Line breaks in a value become blanks, CR LF counting as one, so "1\r\n[B]\ny=2" is stored on a
// single line and no section [B] appears.
TEST(Profile, AValueCannotAddLinesToTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.ini"));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1\r\n[B]\ny=2"), file));
    EXPECT_EQ(read(file, QStringLiteral("B"), QStringLiteral("y")), QStringLiteral("<d>"));
    EXPECT_EQ(read(file, QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("1 [B] y=2"));
}

TEST(TextFile, DecodesUtf8ElseWindows1252)
{
    // The literal is split because a hex escape takes every hex digit that follows, and the "a" of
    // "ais" is one.
    EXPECT_EQ(ansiToText("Fran\xC3\xA7" "ais"), QStringLiteral("Français"));
    EXPECT_EQ(ansiToText("Fran\xE7" "ais"), QStringLiteral("Français"));
    EXPECT_EQ(ansiToText("\xEF\xBB\xBF" "abc"), QStringLiteral("abc"));
    // Encoding is not the mirror of decoding: text always goes out as UTF-8, even if it came from
    // Windows-1252.
    EXPECT_EQ(textToAnsi(QStringLiteral("ä")), QByteArray("\xC3\xA4"));
}

TEST(TextFile, WholeFileReadAndWrite)
{
    QTemporaryDir dir;
    // The old content is longer than the new, so a write that did not cut the file would leave 997
    // old bytes behind.
    const QString file = writeFile(dir.filePath(QStringLiteral("t.txt")), QByteArray(1000, 'o'));
    ASSERT_TRUE(writeWholeFile(file, "new"));
    EXPECT_EQ(readWholeFile(file).value_or("?"), QByteArray("new"));
    // A missing file gives no value at all, which callers can tell from an empty file.
    EXPECT_FALSE(readWholeFile(dir.filePath(QStringLiteral("missing"))).has_value());
    EXPECT_FALSE(writeWholeFile(dir.filePath(QStringLiteral("missing/t.txt")), "x"));
}
