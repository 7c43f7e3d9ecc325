// Saved attachment copies from hostile mails: names that collide or hold control characters,
// links planted in the folder or standing for it, a Documents folder that does not exist yet, and
// programs that show mode must not open.

#include "PrinterFixture.h"

#include "merge/Attachments.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace qm;
using namespace qm::test;

namespace {

// Builds mails with chosen attachments, runs them through FillAttachments and checks what reaches
// the disk, the pending list, the message boxes and the shell. The part function encodes one
// attachment, mailWith joins the parts into a mail, and printMail stores that mail and fills a
// small template from it. The attachments folder outlasts a single test, so SetUp clears it, and
// tests that plant links do so before calling printMail.
QByteArray part(const QByteArray& disposition, const QByteArray& type, const QByteArray& content)
{
    return "--mixed\nContent-Type: " + type + "\nContent-Disposition: attachment; " + disposition +
           "\nContent-Transfer-Encoding: base64\n\n" + content.toBase64() + "\n";
}

// The boundary named in the header must match the "--mixed" line that part writes. Parts keep
// their list order, on which the numbering of equal names depends.
QByteArray mailWith(const QList<QByteArray>& parts)
{
    QByteArray m = "X-QM-Created: 2026-12-18T09:30:00\nFrom: Depot <ops@depot.example>\nTo: Sam <sam@depot.example>\n"
                   "Subject: Files\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"mixed\"\n\n"
                   "--mixed\nContent-Type: text/plain\n\nSee the files.\n";
    for (const QByteArray& p : parts)
        m += p;
    return m + "--mixed--\n";
}

// Hidden and System are included so that dot files and dangling links are counted as well; a plain
// Files filter would leave them out.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class AttachmentFilesTest : public PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        // A link in the folder's place is removed as a link first, since removing recursively
        // through it would empty the directory it points to.
        if (QFileInfo(folder()).isSymLink())
            QFile::remove(folder());
        QDir(folder()).removeRecursively();
    }
    // The store must be listed and the document open before FillAttachments runs, as it takes the
    // first listed item and fills the current document. The fixed time, 18 December 2026 at 9:30,
    // gives the saved files their "20261218-0930_" prefix. Mode 1 is show mode.
    void printMail(const QByteArray& raw, int mode = 0)
    {
        store.mail(QStringLiteral("1"), raw);
        store.open(false);
        store.list(6, 43, QStringLiteral("M"));
        newDocument(makeTemplate(app::state().settings.TemplateDir + QStringLiteral("MMemo.dotx"),
                                 paragraphs({QStringLiteral("[#Attachments]"), QStringLiteral("#AttachmentsPRINT")})));
        merge::FillAttachments(mode, app::state().items.item(1), QDateTime(QDate(2026, 12, 18), QTime(9, 30)), QString());
    }
    static QString folder() { return merge::AttachmentsFolder(); }
};

TEST_F(AttachmentFilesTest, NamesAreMadeSafeBeforeTheyAreCountedAndTheFolderIsMadeWithItsParents)
{
    // A fresh account: no Documents folder yet (the program's private HOME is ours to change).
    QDir(QFileInfo(folder()).path()).removeRecursively();
    // If the parent still existed, the test would not prove that missing parents are created.
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(folder()).path()));
    // The first two names differ as sent, but both become x.pdf once the directory part is
    // dropped, so the second is saved as 2x.pdf. Counting before cleaning would miss that clash.
    // In the third, %0A and %0D decode to line feed and carriage return, and both are dropped to
    // give newline.txt.
    printMail(mailWith({part("filename=\"a/x.pdf\"", "application/pdf", "first x"),
                        part("filename=\"b/x.pdf\"", "application/pdf", "second x"),
                        part("filename*=utf-8''new%0Aline%0D.txt", "text/plain", "control")}));
    const QString p = folder() + QStringLiteral("/20261218-0930_");
    const QStringList expected = {p + QStringLiteral("x.pdf"), p + QStringLiteral("2x.pdf"), p + QStringLiteral("newline.txt")};
    // The saved paths start at index 1 of the list, so the first entry is skipped.
    EXPECT_EQ(merge::printRun().PendingAttachments.mid(1), expected)
        << merge::printRun().PendingAttachments.join(QLatin1Char('|')).toStdString();
    const QList<QByteArray> contents = {"first x", "second x", "control"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(readFile(expected[i]), contents[i]) << expected[i].toStdString();
    EXPECT_EQ(filesIn(folder()).size(), 3) << filesIn(folder()).join(QLatin1Char(' ')).toStdString();
    // The pending list lives in printRun(), outside the fixture, so it is emptied here.
    merge::printRun().clearPending();
}

TEST_F(AttachmentFilesTest, LinksAtTheTargetNamesAreReplacedNotFollowed)
{
    ASSERT_TRUE(merge::PrepareAttachmentsFolder(folder()));
    const QString outside = writeFile(tempDir() + QStringLiteral("/outside/keep.txt"), "precious");
    const QString p = folder() + QStringLiteral("/20261218-0930_");
    // Writing through this link would overwrite the text of keep.txt.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(p + QStringLiteral("a.txt")).constData()), 0);
    const QString dangling = tempDir() + QStringLiteral("/outside/created.txt");
    // This link's target does not exist. An existence check that follows links would call the name
    // free, and writing to it would then create created.txt outside the folder.
    ASSERT_EQ(::symlink(QFile::encodeName(dangling).constData(), QFile::encodeName(p + QStringLiteral("b.txt")).constData()), 0);

    printMail(mailWith({part("filename=\"a.txt\"", "text/plain", "from the mail a"),
                        part("filename=\"b.txt\"", "text/plain", "from the mail b")}));

    EXPECT_EQ(readFile(outside), "precious");
    EXPECT_FALSE(QFileInfo::exists(dangling));
    for (const char* name : {"a.txt", "b.txt"}) {
        const QFileInfo saved(p + QLatin1String(name));
        // Both checks are needed, because isFile follows links and would also accept a link to a
        // regular file.
        EXPECT_FALSE(saved.isSymLink()) << name;
        EXPECT_TRUE(saved.isFile()) << name;
    }
    EXPECT_EQ(readFile(p + QStringLiteral("a.txt")), "from the mail a");
    EXPECT_EQ(readFile(p + QStringLiteral("b.txt")), "from the mail b");
    // Two files in all shows that the links gave up their names, rather than pushing the copies to
    // numbered ones such as 2a.txt.
    EXPECT_EQ(filesIn(folder()).size(), 2) << filesIn(folder()).join(QLatin1Char(' ')).toStdString();
    merge::printRun().clearPending();
}

TEST_F(AttachmentFilesTest, ALinkedAttachmentsFolderIsRefusedWithAMessage)
{
    const QString elsewhere = tempDir() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    // Only the parent is made, since the folder's own name must stay free for the link.
    QDir().mkpath(QFileInfo(folder()).path());
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(folder()).constData()), 0);
    // Both scripts must exist before printMail runs, so that what happens during the print is
    // recorded.
    win::MessageBoxScript boxes;
    win::ShellScript shell;
    printMail(mailWith({part("filename=\"a.txt\"", "text/plain", "a"), part("filename=\"b.txt\"", "text/plain", "b")}));
    EXPECT_TRUE(filesIn(elsewhere).isEmpty()) << filesIn(elsewhere).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(merge::printRun().pendingCount(), 0);
    // Two attachments but one box: the refusal concerns the folder and is not repeated for each
    // file.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.lastPrompt().contains(QStringLiteral("is a link to another place"))) << boxes.lastPrompt().toStdString();
    // The names are still listed.
    EXPECT_TRUE(finishedText().startsWith(QStringLiteral("[a.txt; b.txt]")));
    // Removes the link itself and leaves the directory behind it alone.
    QFile::remove(folder());
}

TEST_F(AttachmentFilesTest, ShowModeRefusesProgramsAndLaunchersAndOpensTheRest)
{
    win::MessageBoxScript boxes;
    win::ShellScript shell;
    // The refused parts are all declared as octet-stream, so the declared type does not tell them
    // apart. The "\x7f" literal is split from "ELF" because E is a hex digit and would be read
    // into the escape. Explicit lengths keep the bytes exact, including the closing zero of
    // notes.bin, which a plain string would lose.
    printMail(mailWith({
        part("filename=\"start.desktop\"", "application/octet-stream", "[Desktop Entry]\nType=Application\nExec=sh -c id\n"),
        part("filename=\"run.sh\"", "application/octet-stream", "#!/bin/sh\nid\n"),
        part("filename=\"tool.AppImage\"", "application/octet-stream", QByteArray("\x7f" "ELF\x02\x01\x01", 7)),
        part("filename=\"app.jar\"", "application/octet-stream", QByteArray("PK\x03\x04", 4)),
        part("filename=\"setup.exe\"", "application/octet-stream", "MZ\x90"),
        part("filename=\"notes.bin\"", "application/octet-stream", QByteArray("\x7f" "ELF\x02\x01\x01\x00", 8)),
        part("filename=\"letter.txt\"", "text/plain", "Dear Sam"),
        part("filename=\"plan.pdf\"", "application/pdf", "%PDF-1.4\n"),
    }), 1);
    QStringList opened;
    for (const auto& r : shell.requests())
        opened << QFileInfo(r.file).fileName();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("20261218-0930_letter.txt"), QStringLiteral("20261218-0930_plan.pdf")}));
    // Eight attachments less the two opened leave six, with one box for each refused file.
    ASSERT_EQ(boxes.count(), 6);
    for (const auto& b : boxes.boxes())
        EXPECT_TRUE(b.prompt.startsWith(QStringLiteral("This attachment is a program or a launcher and is not opened:")))
            << b.prompt.toStdString();
}
