// Printing when the spooler does not play along: a queue that refuses jobs or is gone, a default
// that is a queue instance, attachments whose names were printed before, office attachments and
// HTML printed through the program's own office, and the names print jobs carry.

#include "RunFixture.h"

#include "app/SharedState.h"
#include "platform/automation/Resume.h"
#include "merge/PrintOutput.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunState.h"
#include "platform/office/word/Word.h"
#include "platform/spooler/Spooler.h"
#include "platform/win/Shell.h"
#include "support/HttpCounter.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QUuid>
#include <QProcess>



#include <cups/cups.h>

using namespace qm;
using namespace qm::test;
namespace word = qm::office::word;

namespace {

// False covers a program that does not start, runs longer than 30 seconds, crashes or exits with a
// code other than 0.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A CUPS-PDF queue of this test's own, made the default of the test HOME (the shared queues are
// never touched); removed again at the end.
class OwnQueue {
public:
    // The process id in the name keeps test programs running side by side from making the same
    // queue. The former default is read here, before the body replaces it.
    OwnQueue()
        : name_(QStringLiteral("QuillmarFault%1").arg(QCoreApplication::applicationPid())), previous_(spooler::defaultPrinter())
    {
        // Placed after -p, -E enables the queue and lets it accept jobs; before it, the same
        // letter would ask for encryption.
        ok_ = run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name_, QStringLiteral("-v"), QStringLiteral("cups-pdf:/"),
                                              QStringLiteral("-E"), QStringLiteral("-P"),
                                              QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")});
        // The default stays untouched when lpadmin failed. resume turns a raised automation error
        // into a result, so the constructor does not throw and ok() tells the outcome.
        ok_ = ok_ && automation::resume([&] { spooler::setDefaultPrinter(name_); }).ok();
    }
    ~OwnQueue()
    {
        // Runs even when the constructor got only halfway, since the queue may exist although
        // making it the default failed.
        remove();
        // An empty name means there was no default before, so there is nothing to put back.
        if (!previous_.isEmpty())
            automation::resume([&] { spooler::setDefaultPrinter(previous_); });
    }
    bool ok() const { return ok_; }
    const QString& name() const { return name_; }
    bool refuse() { return run(QStringLiteral("cupsreject"), {name_}); }
    void remove()
    {
        // The flag is set only by a successful removal. A test may therefore remove the queue
        // early without the destructor doing it twice, and a failed attempt is repeated there.
        if (!removed_)
            removed_ = run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name_});
    }

private:
    QString name_, previous_;
    bool ok_ = false, removed_ = false;
};

QString attachment(const QString& name, const QByteArray& content)
{
    return writeFile(QDir::homePath() + QStringLiteral("/att/") + name, content);
}

// The jobs of one queue after job id (other programs print on other queues meanwhile).
QList<spooler::PrintJob> jobsAfter(int id, const QString& queue)
{
    QList<spooler::PrintJob> out;
    for (const auto& j : spooler::printJobs())
        if (j.JobId > id && j.HostPrinterName == queue)
            out.append(j);
    return out;
}

} // namespace

// Two stages: first the queue exists but rejects jobs during a whole run, then it is deleted and a
// single document is printed without a run around it.
TEST_F(PrintRunTest, ARefusingOrVanishedQueueFailsTheDocumentAndTheRunSaysSoOnce)
{
    REQUIRE_CUPS();
    OwnQueue queue;
    if (!queue.ok())
        GTEST_SKIP() << "lpadmin could not make a queue";
    // The queue must refuse before the run starts; a job accepted earlier would make the list
    // below non-empty.
    ASSERT_TRUE(queue.refuse());
    FakeHost host;
    makeTemplate(QStringLiteral("MMemo.dotx"), rtfParagraphs({QStringLiteral("Subject: #Subject")}));
    setUpMailList(host, {QStringLiteral("Alpha"), QStringLiteral("Beta")});
    registerTestMailPrinter();
    host.templ = QStringLiteral("MMemo.dotx");

    const int before = lastJobId();
    int mode = app::PrintMode::Print;
    merge::PrintSelectedItems(host, mode);
    EXPECT_TRUE(jobsAfter(before, queue.name()).isEmpty());
    // Both mails fail to print, yet one box is expected for the run and not one per document.
    ASSERT_EQ(boxes.count(), 1) << boxes.lastPrompt().toStdString();
    EXPECT_TRUE(boxes.lastPrompt().startsWith(QStringLiteral("The document was not printed:"))) << boxes.lastPrompt().toStdString();

    // Gone altogether: the document's own print raises.
    queue.remove();
    // PrintDocument takes no arguments and works on the shared run state, so the state a run would
    // have built is filled in by hand.
    merge::printRun().IsWord = true;
    merge::printRun().WordApp = word::Application::create();
    merge::printRun().WordDoc = merge::printRun().WordApp->Documents().Add();
    const auto printed = automation::resume([] { merge::PrintDocument(); });
    // Here the error comes out of the call itself instead of ending in a message box.
    EXPECT_TRUE(printed.failed());
    // Quit goes through resume so that an error from it does not keep the state from being reset
    // in the next step.
    automation::resume([] { merge::printRun().WordApp->Quit(); });
    merge::printRun() = merge::PrintRunState{};
}

// A default of the form queue/instance names a set of saved options for the queue. Both ways of
// printing must apply them, which shows here as jobs that are held.
TEST_F(PrintRunTest, AnInstanceAsDefaultKeepsItsOptionsInTheOfficeAndTheShellPrint)
{
    REQUIRE_CUPS();
    // The plain queue name is kept for three uses: building the instance name, finding the jobs
    // and restoring the default.
    const QString queue = spooler::defaultPrinter();
    const QString instance = queue + QStringLiteral("/held");
    // An instance of the test HOME's own (~/.cups/lpoptions) whose option holds every job.
    ASSERT_TRUE(run(QStringLiteral("lpoptions"), {QStringLiteral("-p"), instance, QStringLiteral("-o"),
                                                  QStringLiteral("job-hold-until=indefinite")}));
    spooler::setDefaultPrinter(instance);
    ASSERT_EQ(win::defaultPrinterName(), instance);
    FakeHost host;
    WordRun wordRun(host);

    const int before = lastJobId();
    const QString text = attachment(QStringLiteral("held.txt"), "held line\n");
    // No printer is named in the call, so the shell print has to take the default, options
    // included.
    EXPECT_EQ(win::ShellExecute(nullptr, QStringLiteral("print"), text, QString(), QString(), 0), win::shellresult::Success);
    merge::printRun().WordDoc = merge::printRun().WordApp->Documents().Add();
    const long officeJob = merge::printRun().WordDoc.PrintOut();
    EXPECT_GT(officeJob, 0);
    merge::printRun().WordDoc.Close(false);

    const auto jobs = jobsAfter(before, queue);
    // One job from the shell and one from the office. They are listed directly because held jobs
    // never finish, and waiting for their PDFs would run into the timeout.
    ASSERT_EQ(jobs.size(), 2);
    for (const auto& j : jobs) {
        EXPECT_EQ(j.HostPrinterName, queue);
        EXPECT_EQ(j.state, spooler::JobState::Held) << j.Document.toStdString();
        // The hold is indefinite, so the jobs would stay in the shared queue; the last argument 1
        // purges them instead of just cancelling.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), j.JobId, 1);
    }
    // The default goes back to the plain queue first, so that it does not name an instance that
    // has just been deleted.
    spooler::setDefaultPrinter(queue);
    run(QStringLiteral("lpoptions"), {QStringLiteral("-x"), instance});
}

TEST_F(PrintRunTest, OfficeAttachmentsPrintThroughTheOwnOfficeEachAsAJobOfItsOwnName)
{
    REQUIRE_CUPS();
    HttpCounter server;
    FakeHost host;
    WordRun wordRun(host);
    const QString rtf = attachment(QStringLiteral("minutes.rtf"), "{\\rtf1\\ansi Minutes text\\par}");
    QStringList odts;
    // All three files come from one RTF and hold the same text, so the job name is what tells them
    // apart.
    for (const char* n : {"one", "two", "three"})
        odts << convertFile(rtf, QDir::homePath() + QStringLiteral("/att/%1.odt").arg(QLatin1String(n)), QString(),
                            QStringLiteral("writer8"));
    // The page refers to the counting server three times: a stylesheet, an image, and an image
    // whose address starts with a character reference for h. mid(16) drops the scheme and loopback
    // host, 16 characters together, and leaves the port and what follows, so the third address
    // reaches the same server once the reference is resolved.
    const QString html = attachment(QStringLiteral("news.html"),
                                    "<html><head><link rel=stylesheet href=\"" + server.base() + "/a.css\"></head><body>"
                                    "<p>News letter text</p><img src=\"" + server.base() + "/b.png\"><img src=\"&#104;ttp://127.0.0.1" +
                                        server.base().mid(16) + "/c.png\"></body></html>");
    // The same names again: a job of an earlier print must not count for the new one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Taken anew in each round, so the second round does not count the first round's jobs of
        // the same names.
        const int before = lastJobId();
        for (const QString& f : odts)
            merge::PrintAttachments(f, false);
        merge::PrintAttachments(html, false);
        // An empty path with true adds no file; it has the attachments handed over before worked
        // off.
        merge::PrintAttachments(QString(), true);
        EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
        const auto pdfs = printedAfter(before, 4);
        ASSERT_EQ(pdfs.size(), 4);
        // The PDFs come oldest first, so these checks cover the order of printing as well as the
        // names, which are file names without their folder.
        EXPECT_EQ(pdfs[0].jobName, QStringLiteral("one.odt"));
        EXPECT_EQ(pdfs[1].jobName, QStringLiteral("two.odt"));
        EXPECT_EQ(pdfs[2].jobName, QStringLiteral("three.odt"));
        EXPECT_EQ(pdfs[3].jobName, QStringLiteral("news.html"));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(pdfs[i].text.contains(QLatin1String("Minutes text"))) << pdfs[i].text.toStdString();
        EXPECT_TRUE(pdfs[3].text.contains(QLatin1String("News letter text"))) << pdfs[3].text.toStdString();
    }
    // Checked after both rounds: printing the page must not have fetched any of its three
    // references.
    EXPECT_EQ(server.requests(), 0) << server.lines().join(QLatin1Char(' ')).toStdString();
}

TEST_F(PrintRunTest, AJobOfTheSameNameFromEarlierDoesNotEndTheWait)
{
    REQUIRE_CUPS();
    FakeHost host;
    WordRun wordRun(host);
    // An earlier run printed the photo; this time the picture never reaches the spooler. The name
    // is this test's own: another test program printing at the same time must not end the wait.
    const QString photo = QStringLiteral("photo-%1.png").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    // An unrelated text file is printed under the picture's name, which leaves a real job in the
    // spooler that a search by name alone would find.
    spooler::printFile(attachment(QStringLiteral("earlier.txt"), "earlier\n"), photo);
    // While this object lives, shell requests are recorded for the test to count, so the print
    // request for the picture produces no job.
    win::ShellScript shell;
    merge::PrintAttachments(attachment(photo, "not really a picture"), false);
    QElapsedTimer t;
    // Started after the picture was handed over, so the time measured is that of the final call
    // alone.
    t.start();
    merge::PrintAttachments(QString(), true);
    EXPECT_GE(t.elapsed(), 7000); // the whole wait, not ended by the old job
    // One request shows that the picture did get to the shell once and the wait was for a job that
    // never came.
    ASSERT_EQ(shell.requests().size(), 1);
}

// The job carries the template's file name, MMemo.dotx, and not the subject of the mail; the
// subject appears in the printed text.
TEST_F(PrintRunTest, DocumentsPrintUnderTheirTemplatesName)
{
    REQUIRE_CUPS();
    FakeHost host;
    makeTemplate(QStringLiteral("MMemo.dotx"), rtfParagraphs({QStringLiteral("Subject: #Subject")}));
    setUpMailList(host, {QStringLiteral("Alpha")});
    registerTestMailPrinter();
    host.templ = QStringLiteral("MMemo.dotx");
    const int before = lastJobId();
    int mode = app::PrintMode::Print;
    merge::PrintSelectedItems(host, mode);
    // Checked before waiting for the PDF, so a failed print shows the prompt's text and not just a
    // missing job.
    EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
    const auto pdfs = printedAfter(before, 1);
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(pdfs[0].jobName, QStringLiteral("MMemo.dotx"));
    EXPECT_TRUE(pdfs[0].text.contains(QLatin1String("Subject: Alpha"))) << pdfs[0].text.toStdString();
}
