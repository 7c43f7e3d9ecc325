/*
 * Checks the helpers for special folders, text files, ini files and registry values against real
 * files and keys, comparing bytes on disk as well as what the readers return. The ini paths sit in
 * the shared state(), so a test can redirect reads and writes by changing that state before the
 * call. Failure shows in different ways: the readers give an empty string or the caller's default,
 * WriteTextFile returns false, and WriteIni raises an error whose number resume() hands back.
 */
#include "FoundationFixture.h"

#include "platform/automation/Resume.h"
#include "platform/win/Registry.h"

#include <QFileInfo>

using namespace qm::app;
using qm::test::readFile;
using qm::test::writeFile;
namespace win = qm::win;

using Settings = Foundation;

TEST_F(Settings, SpecialFoldersEndInASlash)
{
    EXPECT_EQ(GetSpecialFolder(Csidl::CommonAppData), home->dataHome() + QStringLiteral("/"));
    EXPECT_EQ(GetSpecialFolder(Csidl::AppData), home->configHome() + QStringLiteral("/"));
    EXPECT_EQ(GetSpecialFolder(Csidl::Personal), home->documents() + QStringLiteral("/"));
    EXPECT_EQ(GetSpecialFolder(Csidl::ProgramFiles), QStringLiteral("/opt/"));
    // An id without a folder gives an empty string, not a lone slash, so callers can tell it apart
    // from a real folder.
    EXPECT_EQ(GetSpecialFolder(0x2B), QString());
}

TEST_F(Settings, TempFolderIsComputedOnce)
{
    const QString first = home->path() + QStringLiteral("/own-temp");
    // Has to be set before the first GetTempFolder call, because that answer is kept. The folder
    // does not exist yet; the call itself creates it.
    qputenv("TEMP", first.toLocal8Bit());
    EXPECT_EQ(GetTempFolder(), first + QStringLiteral("/"));
    EXPECT_TRUE(QFileInfo(first).isDir());
    qputenv("TEMP", (home->path() + QStringLiteral("/other")).toLocal8Bit());
    EXPECT_EQ(GetTempFolder(), first + QStringLiteral("/"));
}

TEST_F(Settings, TextFiles)
{
    // The old content is longer than the text written next, so a write that failed to truncate
    // would leave a tail of z.
    const QString file = writeFile(home->path() + QStringLiteral("/t.txt"), QByteArray(500, 'z'));
    ASSERT_TRUE(WriteTextFile(file, QStringLiteral("Grüße\r\nzwei"), false));
    // The text is stored as UTF-8 and, with false as the last argument, gets a closing CRLF. The
    // literal is split because the e after \x9F would otherwise be read as another hex digit.
    EXPECT_EQ(readFile(file), QByteArray("Gr\xC3\xBC\xC3\x9F" "e\r\nzwei\r\n"));
    EXPECT_EQ(ReadTextFile(file), QStringLiteral("Grüße\r\nzwei\r\n"));

    // With true the text goes out exactly as given, without the closing line end.
    ASSERT_TRUE(WriteTextFile(file, QStringLiteral("{\\rtf1}"), true));
    EXPECT_EQ(readFile(file), QByteArray("{\\rtf1}"));

    EXPECT_FALSE(WriteTextFile(home->path() + QStringLiteral("/missing/t.txt"), QStringLiteral("x"), false));
    EXPECT_EQ(ReadTextFile(home->path() + QStringLiteral("/missing.txt")), QString());
    // Language files from Windows are Windows-1252.
    writeFile(file, "S26=Editer\r\nS58=\xCAtes-vous s\xFBr?");
    // The byte CA followed by a t is not valid UTF-8, so the reader has to fall back: CA becomes Ê
    // and FB becomes û.
    EXPECT_EQ(ReadTextFile(file), QStringLiteral("S26=Editer\r\nS58=Êtes-vous sûr?"));
}

TEST_F(Settings, ReadIniCutsAndDefaults)
{
    const QString user = state().settings.UserIniPath;
    writeFile(user, "[Attachments]\r\nSuppress=" + QByteArray(300, 's') + "\r\nWait=250\r\n");
    // A value of 300 characters comes back cut to its first 254, without an error.
    EXPECT_EQ(ReadIni(QStringLiteral("Attachments"), QStringLiteral("Suppress"), QString(), user), QString(254, QLatin1Char('s')));
    EXPECT_EQ(ReadIni(QStringLiteral("attachments"), QStringLiteral("WAIT"), QStringLiteral("0"), user), QStringLiteral("250"));
    // The section exists but the key does not; the default is returned with its blanks untouched.
    // The next check has no such section at all.
    EXPECT_EQ(ReadIni(QStringLiteral("Attachments"), QStringLiteral("First"), QStringLiteral(" 0 "), user), QStringLiteral(" 0 "));
    EXPECT_EQ(ReadIni(QStringLiteral("Monitor"), QStringLiteral("PrintAll"), QStringLiteral("0"), user), QStringLiteral("0"));
}

TEST_F(Settings, EmptyFileMeansTheCommonIni)
{
    WriteIni(QStringLiteral("Lang"), QStringLiteral("S21"), QStringLiteral("Print"));
    EXPECT_EQ(readFile(commonIni()), QByteArray("[Lang]\r\nS21=Print\r\n"));
    EXPECT_EQ(ReadIni(QStringLiteral("Lang"), QStringLiteral("s21"), QString()), QStringLiteral("Print"));
    EXPECT_EQ(GetIniPath(), commonIni());
    EXPECT_FALSE(QFileInfo::exists(state().settings.UserIniPath));
}

TEST_F(Settings, WriteIniRaisesError5WhenTheFolderIsMissing)
{
    const QString lost = home->path() + QStringLiteral("/gone/Quillmar.ini");
    // resume() catches what WriteIni raises and keeps its number, so the test can go on and show
    // that nothing was stored.
    auto outcome = qm::automation::resume([&] { WriteIni(QStringLiteral("Option"), QStringLiteral("ATemplate"), QStringLiteral("a.dotx"), lost); });
    EXPECT_EQ(outcome.number(), 5);
    EXPECT_EQ(ReadIni(QStringLiteral("Option"), QStringLiteral("ATemplate"), QStringLiteral("<unsaved>"), lost),
              QStringLiteral("<unsaved>"));

    // The default file is looked up at each call, so the changed path takes effect at once.
    state().settings.LangIniPath = lost;
    EXPECT_EQ(qm::automation::resume([] { WriteIni(QStringLiteral("Lang"), QStringLiteral("S1"), QStringLiteral("x")); }).number(), 5);
}

TEST_F(Settings, RegistryValuesAsText)
{
    const QString key = QStringLiteral("Software\\Test\\MailSettings");
    const auto hkcu = win::HKEY_CURRENT_USER;
    // The font record: style at 9, height at 13/14, name from 27; NULs read as blanks.
    QByteArray font(40, '\0');
    // The positions above count from 1, the array from 0: style 9 is font[8], and the name from 27
    // starts at offset 26.
    font[8] = 1;
    font[12] = char(0xDC); // 220 twips
    font.replace(26, 8, "Consolas");
    // The 40 bytes yield 39 characters, as the last byte is dropped. Bytes other than NUL keep
    // their code, so 0xDC turns into U+00DC.
    QString fontText(39, QLatin1Char(' '));
    fontText[8] = QChar(1);
    fontText[12] = QChar(0xDC);
    fontText.replace(26, 8, QStringLiteral("Consolas"));
    const QByteArray wide("H\0i\0\xE9\0\0\0", 8);

    // Text ends at its first NUL. Binary data of up to four bytes reads as a signed little-endian
    // number, so 10 00 gives 16 and four FF bytes give -1. Longer binary data reads as UTF-16,
    // except under the exact name TextFontSimple, where it is taken byte by byte. Dword and
    // ExpandSz values give an empty string.
    struct Case {
        const char* name;
        win::DWORD type;
        QByteArray data;
        QString expected;
    } cases[] = {
        {"Text", win::regtype::Sz, QByteArray("x64\0junk", 8), QStringLiteral("x64")},
        {"One", win::regtype::Binary, QByteArray("\x01\x00\x00\x00", 4), QStringLiteral("1")},
        {"Short", win::regtype::Binary, QByteArray("\x10\x00", 2), QStringLiteral("16")},
        {"Minus", win::regtype::Binary, QByteArray("\xFF\xFF\xFF\xFF", 4), QStringLiteral("-1")},
        {"Dword", win::regtype::Dword, QByteArray("\x01\x00\x00\x00", 4), QString()},
        {"Expand", win::regtype::ExpandSz, QByteArray("a\0", 2), QString()},
        {"TextFontSimple", win::regtype::Binary, font, fontText},
        {"Wide", win::regtype::Binary, wide, QStringLiteral("Hi\u00E9")},
        {"textfontsimple", win::regtype::Binary, wide, QStringLiteral("Hi\u00E9")}, // the name must match exactly
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(win::regSetValue(hkcu, key, QString::fromUtf8(c.name), c.type, c.data));
        EXPECT_EQ(RegReadString(hkcu, key, QString::fromUtf8(c.name)), c.expected) << c.name;
        // The last case differs from TextFontSimple only in letter case, so each value is removed
        // before the next one is written.
        win::regDeleteValue(hkcu, key, QString::fromUtf8(c.name));
    }
    ASSERT_TRUE(win::regSetString(hkcu, key, QStringLiteral("Name"), QStringLiteral("Grüße")));
    EXPECT_EQ(RegReadString(hkcu, key, QStringLiteral("Name")), QStringLiteral("Grüße"));
    EXPECT_EQ(RegReadString(hkcu, key, QStringLiteral("Missing")), QString());
    EXPECT_EQ(RegReadString(hkcu, QStringLiteral("Software\\Nowhere"), QStringLiteral("Name")), QString());
    EXPECT_EQ(RegQueryValueAsString(0, QStringLiteral("Name")), QString());
}
