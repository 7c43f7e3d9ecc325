/*
 * Exercises the queue of attachments that a print run sends to the printer. PrintAttachments
 * called with false only adds a file to the shared run state; called with true it works the queue
 * off in order. The first test prints real files through the spooler and reads the jobs back,
 * while the other two put a scripted shell in between to choose result codes or to keep jobs from
 * appearing. The tests watch the message boxes, the elapsed time and the number of entries still
 * pending.
 */
#include "RunFixture.h"

#include "app/SharedState.h"
#include "merge/PrintOutput.h"
#include "merge/PrintRunState.h"
#include "platform/office/word/Word.h"
#include "platform/win/Shell.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>

using namespace qm;
using namespace qm::test;
namespace word = qm::office::word;

namespace {

QString file(const QString& name, const QByteArray& content)
{
    return writeFile(QDir::homePath() + QStringLiteral("/att/") + name, content);
}

} // namespace

TEST_F(PrintRunTest, QueueSkipsBlankedEntryPrintsTextAndWordFilesWaitsAndPausesOnce)
{
    // Real print jobs are needed here, as the assertions read the printed pages.
    REQUIRE_CUPS();
    FakeHost host;
    // The length of the pause in milliseconds, checked below as the lower bound of the elapsed
    // time.
    host.msec = QStringLiteral("700");
    WordRun run(host);
    const QString text = file(QStringLiteral("first.txt"), "plain attachment\n");
    const QString blanked = file(QStringLiteral("blanked.txt"), "must not print\n");
    // Serves only as the source for the docx and is not queued itself.
    const QString rtf = file(QStringLiteral("letter.rtf"), "{\\rtf1\\ansi Word attachment text\\par}");
    const QString docx = convertFile(rtf, QDir::homePath() + QStringLiteral("/att/letter.docx"), QString(),
                                     QStringLiteral("MS Word 2007 XML"));
    const QString csv = file(QStringLiteral("sheet.csv"), "Sheet attachment cell\n");
    const QString xlsx = convertFile(csv, QDir::homePath() + QStringLiteral("/att/sheet.xlsx"),
                                     QStringLiteral("Text - txt - csv (StarCalc)"), QStringLiteral("Calc MS Excel 2007 XML"));
    merge::PrintAttachments(text, false);
    merge::PrintAttachments(blanked, false);
    merge::PrintAttachments(docx, false);
    merge::PrintAttachments(xlsx, false);
    ASSERT_EQ(merge::printRun().pendingCount(), 4);
    // The queue counts from 1, so index 2 is blanked.txt. The entry is emptied and not removed,
    // which leaves the positions of the others unchanged.
    merge::printRun().PendingAttachments[2].clear(); // placed inline, so not printed

    // Taken before the queue is printed, so that jobs from earlier tests are not mistaken for
    // these.
    const int before = lastJobId();
    QElapsedTimer t;
    t.start();
    merge::PrintAttachments(QString(), true);
    const qint64 ms = t.elapsed();

    EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
    EXPECT_EQ(merge::printRun().pendingCount(), 0);
    EXPECT_GE(ms, 700); // the pause after the queue
    EXPECT_LT(ms, 16000); // every file reached the spooler well before its wait ran out
    // Three jobs for four entries. They are compared in queue order, so a blanked file that was
    // printed would show up as a wrong second text.
    const auto pdfs = printedAfter(before, 3);
    ASSERT_EQ(pdfs.size(), 3);
    EXPECT_TRUE(pdfs[0].text.contains(QLatin1String("plain attachment")));
    EXPECT_TRUE(pdfs[1].text.contains(QLatin1String("Word attachment text"))) << pdfs[1].text.toStdString();
    EXPECT_TRUE(pdfs[2].text.contains(QLatin1String("Sheet attachment cell"))) << pdfs[2].text.toStdString();
}

TEST_F(PrintRunTest, ResultCodesGiveTheirMessagesAndPicturesNone)
{
    FakeHost host;
    WordRun run(host);
    // The script answers by file extension, so each file stands for one outcome. As with
    // ShellExecute, a result above 32 means success, hence 42 for the rest.
    win::ShellScript shell([](const win::ShellRequest& r) -> std::optional<int> {
        if (r.file.endsWith(QLatin1String(".pdf")))
            return 31;
        if (r.file.endsWith(QLatin1String(".xyz")))
            return 31;
        if (r.file.endsWith(QLatin1String(".abc")))
            return 32;
        if (r.file.endsWith(QLatin1String(".bad")))
            return 2;
        if (r.file.endsWith(QLatin1String(".jpeg")))
            return 31; // a picture's answer is not looked at
        return 42;
    });
    const QStringList files = {file(QStringLiteral("a.pdf"), "%PDF-1.4\n"), file(QStringLiteral("b.xyz"), "x"),
                               file(QStringLiteral("c.abc"), "c"), file(QStringLiteral("d.bad"), "d"),
                               file(QStringLiteral("e.jpeg"), "e")};
    for (const QString& f : files)
        merge::PrintAttachments(f, false);

    merge::PrintAttachments(QString(), true);

    // Four messages for five files: the picture got the same 31 as the PDF and stays silent.
    ASSERT_EQ(boxes.count(), 4);
    const QString crlf = QStringLiteral("\r\n");
    // The same code 31 gives two texts: a PDF gets the advice about the reader, another file the
    // one about "Open with".
    EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Associated program for") + crlf + files[0] + crlf
                                           + QStringLiteral("does not support PRINT. Update to Acrobat Reader 8...") + crlf
                                           + QStringLiteral("and for autoclosing Acrobat download \"Acrobat Wrapper 1.0.0.4\""));
    EXPECT_EQ(boxes.boxes()[1].prompt, QStringLiteral("Associated program for") + crlf + files[1] + crlf
                                           + QStringLiteral("does not support PRINT. Change \"Open with\".."));
    EXPECT_EQ(boxes.boxes()[2].prompt, QStringLiteral("Filename attachment not valid: ") + files[2]);
    EXPECT_EQ(boxes.boxes()[3].prompt, QStringLiteral("Error 2 printing attachment") + crlf + files[3]);
    EXPECT_EQ(boxes.boxes()[3].title, QStringLiteral("Quillmar"));
    // All five files were handed to the shell, so a failure does not keep the files after it from
    // being tried.
    ASSERT_EQ(shell.requests().size(), 5);
    EXPECT_EQ(shell.requests()[4].verb, QStringLiteral("print"));
    EXPECT_EQ(merge::printRun().pendingCount(), 0);
}

TEST_F(PrintRunTest, PictureWithoutJobIsWaitedForAtMostItsBudgetAndStopKeepsTheQueue)
{
    QString why;
    if (!cupsReady(&why))
        GTEST_SKIP() << why.toStdString();
    FakeHost host;
    WordRun run(host);
    win::ShellScript shell; // every file "printed" without reaching the spooler
    const QString picture = file(QStringLiteral("photo.png"), "not really a picture");
    merge::PrintAttachments(picture, false);

    // With the stop already requested, working off the queue must neither call the shell nor drop
    // the entry, so the same file can be printed by the second call.
    app::state().run.StopRequested = true;
    merge::PrintAttachments(QString(), true);
    EXPECT_EQ(merge::printRun().pendingCount(), 1);
    EXPECT_TRUE(shell.requests().isEmpty());
    app::state().run.StopRequested = false;

    QElapsedTimer t;
    t.start();
    merge::PrintAttachments(QString(), true);
    const qint64 ms = t.elapsed();
    EXPECT_EQ(boxes.count(), 0);
    ASSERT_EQ(shell.requests().size(), 1);
    EXPECT_EQ(shell.requests()[0].file, picture);
    // 40 times 200 ms is 8 seconds; the bound leaves one second of slack.
    EXPECT_GE(ms, 7000); // 40 polls of 200 ms
    EXPECT_LT(ms, 30000); // bounded by the poll count; each poll asks the spooler for its whole job list
    // The entry leaves the queue although no job was ever seen: running out of polls ends the wait
    // without a message and without another try.
    EXPECT_EQ(merge::printRun().pendingCount(), 0);
}
