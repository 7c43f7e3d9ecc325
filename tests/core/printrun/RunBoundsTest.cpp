// The bounds of a run's loops and waits: the caret-line walk up to the document's last line,
// label copies that a stop ends, and the pause after attachments.

#include "RunFixture.h"

#include "app/SharedState.h"
#include "merge/PrintOutput.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunState.h"
#include "merge/RunPause.h"
#include "platform/office/word/Word.h"
#include "platform/spooler/Spooler.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace qm;
using namespace qm::test;
namespace word = qm::office::word;

namespace {

// Ends the test program when a call does not return in time: a hang must fail, not stall the suite.
class Deadline {
public:
    // Starts a thread that looks at done_ every 100 ms: 120 seconds make up to 1200 rounds. The
    // destructor ends the watch, so the guarded call has to sit in the same scope as the object.
    // The text behind what must outlive the thread, which a string literal does.
    Deadline(int seconds, const char* what)
        : thread_([this, seconds, what] {
              for (int i = 0; i < seconds * 10 && !done_; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!done_) {
                  std::fprintf(stderr, "FAILED: %s did not end within %d s\n", what, seconds);
                  // The main thread is still inside the blocked call, so the process is ended from
                  // here; _Exit runs no destructors or exit handlers, which could wait for that
                  // call.
                  std::_Exit(1);
              }
          })
    {
    }
    ~Deadline()
    {
        // The flag has to be set before the join, or the destructor would wait out the full time.
        // The thread notices it after about 100 ms at most.
        done_ = true;
        thread_.join();
    }

private:
    // Must stay declared before thread_: members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace

// #Last gets no value from the mail, so its caret line is dropped with its label although no
// paragraph follows it. The #Subject line loses just its caret and stays.
TEST_F(PrintRunTest, EmptyCaretLineThatEndsTheDocumentGoesWithItsLabel)
{
    FakeHost host;
    makePlainTemplate(QStringLiteral("MCaretEnd.dotx"),
                      {QStringLiteral("Title #Subject"), QStringLiteral("^Name:\t#Subject"), QStringLiteral("^Last:\t#Last")});
    setUpMailList(host, {QStringLiteral("Alpha")});
    registerTestMailPrinter();
    host.templ = QStringLiteral("MCaretEnd.dotx");
    int mode = app::PrintMode::Show;
    {
        Deadline d(120, "the caret-line walk");
        merge::PrintSelectedItems(host, mode);
    }
    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    QString text = documentText(0, 1);
    // The paragraph ends are carriage returns, which would garble the failure output.
    const std::string shown = QString(text).replace(QLatin1Char('\r'), QLatin1Char('|')).toStdString();
    EXPECT_TRUE(text.startsWith(QLatin1String("Title Alpha\rName:\tAlpha\r"))) << shown;
    EXPECT_FALSE(text.contains(QLatin1String("Last"))) << shown;
    EXPECT_FALSE(text.contains(QLatin1Char('^'))) << shown;
}

// A template that records changes: the office keeps what is deleted as a marked deletion, so
// deleting a caret line never makes the document shorter.
TEST_F(PrintRunTest, CaretLineDeletesThatLeaveTheTextInPlaceEndTheWalk)
{
    FakeHost host;
    QByteArray paragraphs;
    // Four paragraphs hold a caret: one with a label alone, one with a value, and two bare ones.
    // They make up the count of 4 checked further down. End closes the document as text that the
    // walk must leave alone.
    for (const char* p : {"Title #Subject", "^Fax:<text:tab/>", "^Name:<text:tab/>#Subject", "", "^", "^", "End"})
        paragraphs += QByteArray("<text:p>") + p + "</text:p>";
    const QString flat = writeFile(
        QDir::tempPath() + QStringLiteral("/tracked.fodt"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
        "<text:tracked-changes text:track-changes=\"true\"/>" + paragraphs +
            "</office:text></office:body></office:document>");
    convertFile(flat, templateDir() + QStringLiteral("MTracked.dotx"), QString(), QStringLiteral("MS Word 2007 XML Template"));
    setUpMailList(host, {QStringLiteral("Alpha")});
    registerTestMailPrinter();
    host.templ = QStringLiteral("MTracked.dotx");
    int mode = app::PrintMode::Show;
    {
        Deadline d(120, "the caret-line walk over deletes that change nothing");
        merge::PrintSelectedItems(host, mode);
    }
    EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    // The failed deletes are passed over: the lines stay, marked as deleted, and the walk went on
    // to the lines below them: every caret of the template was worked on.
    const QString deleted = deletedTexts(0, 1).join(QLatin1Char('|'));
    EXPECT_TRUE(deleted.contains(QLatin1String("^Fax:\t"))) << deleted.toStdString();
    EXPECT_EQ(deleted.count(QLatin1Char('^')), 4) << deleted.toStdString();
    const QString text = documentText(0, 1);
    EXPECT_TRUE(text.contains(QLatin1String("Fax:"))) << QString(text).replace(QLatin1Char('\r'), QLatin1Char('|')).toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1String("End"))) << QString(text).replace(QLatin1Char('\r'), QLatin1Char('|')).toStdString();
}

// The template has 3 rows of 2 cells, room for six labels, and far more copies than that are asked
// for. The stop comes during the third copy, after its text is filled in, and the second mail is
// not started.
TEST_F(PrintRunTest, LabelCopiesEndAtAStopAndAHugeCountIsTheBoxsMost)
{
    FakeHost host;
    makeTemplate(QStringLiteral("MLabelStop.dotx"), rtfLabelRows("\\pard Labels\\par\n", 3, {2500, 5000}, "<%#Subject%>"));
    setUpMailList(host, {QStringLiteral("A1"), QStringLiteral("B2")});
    int filled = 0;
    registerTestMailPrinter([&](int) {
        if (++filled == 3)
            app::state().run.StopRequested = true;
    });
    host.templ = QStringLiteral("MLabelStop.dotx");
    host.copies = QStringLiteral("99999999999"); // more than a whole number holds
    int mode = app::PrintMode::Show;
    merge::PrintSelectedItems(host, mode);

    EXPECT_EQ(filled, 3);
    // The first mail is unselected although the stop cut its copies short; the second was never
    // reached and stays selected.
    EXPECT_EQ(host.selection(), (QVector<bool>{false, true}));
    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    const QString text = documentText(0, 1);
    EXPECT_EQ(text.count(QLatin1String("A1")), 3) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("B2")));
}

// Blanks around the number and an exponent are accepted: 1e3 gives 1000. Text that is no number,
// zero and negative input give no pause. Twenty nines exceed 64 bits and still give the maximum,
// not zero.
TEST(AttachmentPause, IsTheTypedWholeNumberAtMostAMinute)
{
    const struct {
        const char* text;
        int ms;
    } cases[] = {
        {"", 0}, {"abc", 0}, {"-5", 0}, {"0", 0}, {" 250 ", 250}, {"2000", 2000}, {"1e3", 1000},
        {"60000", 60000}, {"2000000000", merge::MaxAttachmentPauseMs}, {"99999999999999999999", merge::MaxAttachmentPauseMs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merge::AttachmentPauseMs(QString::fromLatin1(c.text)), c.ms) << c.text;
    // Pins the constant itself, since the two capped cases above would follow it to another value.
    EXPECT_EQ(merge::MaxAttachmentPauseMs, 60000);
}

TEST_F(PrintRunTest, PauseAfterAttachmentsEndsWhenTheRunIsStopped)
{
    REQUIRE_CUPS();
    FakeHost host;
    // Far above the cap, so the pause would last the full 60000 ms if the stop were ignored, well
    // past the 30000 ms allowed below.
    host.msec = QStringLiteral("2000000000");
    merge::printRun().IsWord = true;
    merge::printRun().WordApp = word::Application::create();
    merge::setActiveRunHost(&host);
    const QString file = writeFile(QDir::homePath() + QStringLiteral("/att/pause-me.txt"), "pause\n");
    merge::PrintAttachments(file, false);
    // Taken while the file is still pending, so that its job gets a higher id.
    const int before = lastJobId();
    // Cancel is pressed once the attachment has reached the spooler, while the run pauses.
    QTimer cancel;
    // The timer belongs to this thread, so it fires only if the pause keeps handling events.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (const auto& j : spooler::printJobs())
            if (j.JobId > before && j.Document.contains(QLatin1String("pause-me")))
                app::state().run.StopRequested = true;
    });
    cancel.start(100);
    QElapsedTimer t;
    t.start();
    {
        Deadline d(60, "the pause after the attachments");
        merge::PrintAttachments(QString(), true);
    }
    EXPECT_TRUE(app::state().run.StopRequested);
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_EQ(merge::printRun().pendingCount(), 0);
    // The application has to quit before the state that holds it is replaced, and the host is
    // unset before it goes out of scope.
    merge::printRun().WordApp->Quit();
    merge::printRun() = merge::PrintRunState{};
    merge::setActiveRunHost(nullptr);
    app::state().run.StopRequested = false;
}
