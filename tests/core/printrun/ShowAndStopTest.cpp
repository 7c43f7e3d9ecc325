/*
 * Runs merge::PrintSelectedItems against a FakeHost, once in Show mode and once in Print mode, and
 * checks how a run ends early. Subjects become items and rows, a template with # tokens is stored,
 * and the registered mail printer calls back into the test while an item is being filled. That
 * callback is the way to look at the run or to disturb it halfway. Box answers and the host's
 * template must be set before the run starts. Results are read afterwards from the shared run
 * state, the instances left open, the host's selection and the print queue.
 */
#include "RunFixture.h"

#include "app/Language.h"
#include "app/SharedState.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunState.h"
#include "platform/office/Instance.h"
#include "platform/win/Events.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QStandardPaths>

#include <sched.h>

using namespace qm;
using namespace qm::test;
namespace word = qm::office::word;

namespace {

// Whether every thread of the office's processes may run on exactly `set`.
bool officeOn(const office::InstancePtr& inst, const cpu_set_t& set)
{
    // An empty process list counts as a failure, since without it an office that is gone would
    // pass as correctly placed.
    const QStringList procs = office::Instance::groupProcesses(inst->pid());
    bool all = !procs.isEmpty();
    // The entries of /proc/<pid>/task are the thread ids, and affinity belongs to a thread, so
    // looking at the process id alone would miss threads placed differently.
    for (const QString& p : procs)
        for (const QString& t : QDir(QStringLiteral("/proc/%1/task").arg(p)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            cpu_set_t m;
            CPU_ZERO(&m);
            // A thread that ends between the listing and this call makes sched_getaffinity fail,
            // which turns the result false.
            all = all && sched_getaffinity(t.toInt(), sizeof m, &m) == 0 && CPU_EQUAL(&m, &set);
        }
    return all;
}

} // namespace

// With 25 rows the first prompt comes before document 11 and the second before document 21. Yes
// leaves the first 10 documents in one instance and goes on in a new one; No stops with 20 made,
// so items 21 to 25 get no document.
TEST_F(PrintRunTest, ShowModeAsksBeforeEleventhAndTwentyFirstDocumentAndNoEndsTheRun)
{
    FakeHost host;
    makeTemplate(QStringLiteral("MShow.dotx"), rtfParagraphs({QStringLiteral("Mail #Subject")}));
    QStringList subjects;
    for (int i = 1; i <= 25; ++i)
        subjects << QStringLiteral("Item%1").arg(i);
    setUpMailList(host, subjects);
    // While the run works, its office keeps to the run's CPU, the office started again at the
    // first prompt too; what is left open for the user runs anywhere again.
    cpu_set_t whole;
    CPU_ZERO(&whole);
    // Taken before the run narrows anything, so it is the set that the process and the open
    // offices must have again at the end.
    ASSERT_EQ(sched_getaffinity(0, sizeof whole, &whole), 0);
    QVector<int> keptTogether;
    registerTestMailPrinter([&](int listIndex) {
        cpu_set_t one;
        CPU_ZERO(&one);
        // The callback runs inside the run, so the CPU it is on now is the one the office is
        // expected to share.
        CPU_SET(sched_getcpu(), &one);
        // Index 1 falls into the first instance and index 15 into the one started after the first
        // prompt (documents 11 to 20). The index is tested first, so /proc is walked for these two
        // items alone.
        if ((listIndex == 1 || listIndex == 15) && officeOn(merge::printRun().WordApp->instance(), one))
            keptTogether << listIndex;
    });
    host.templ = QStringLiteral("MShow.dotx");
    // Answers are used up in the order given: Yes for the prompt at 10, No for the one at 20.
    boxes.answer(win::vb::Yes);
    boxes.answer(win::vb::No);

    int mode = app::PrintMode::Show;
    merge::PrintSelectedItems(host, mode);

    ASSERT_EQ(boxes.count(), 2);
    // The texts of S65 and S66 (German without a language file), the count of documents made.
    EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("Mehr als 10 Elemente zu ZEIGEN!\r\n\r\nWirklich weiterfahren?"))
        << boxes.boxes()[0].prompt.toStdString();
    EXPECT_EQ(boxes.boxes()[1].prompt, QStringLiteral("Mehr als 20 Elemente zu ZEIGEN!\r\n\r\nWirklich weiterfahren?"))
        << boxes.boxes()[1].prompt.toStdString();
    EXPECT_EQ(boxes.boxes()[0].buttons, win::vb::YesNo | win::vb::Information);
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Quillmar"));
    EXPECT_GE(win::beepCount(), 2);
    // One instance per prompt answered Yes, one with the documents made until No.
    ASSERT_EQ(merge::instancesLeftOpen().size(), 2);
    EXPECT_EQ(documentCount(0), 10);
    EXPECT_EQ(documentCount(1), 10);
    // With a single CPU the run's set and the whole set are equal, and the comparisons would tell
    // nothing.
    if (CPU_COUNT(&whole) > 1) {
        EXPECT_EQ(keptTogether, (QVector<int>{1, 15}));
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(officeOn(word::Application::from(merge::instancesLeftOpen().at(i))->instance(), whole)) << i;
        cpu_set_t now;
        CPU_ZERO(&now);
        // The process's own mask has to be restored as well, or whatever runs later in this
        // process would stay on one CPU.
        sched_getaffinity(0, sizeof now, &now);
        EXPECT_TRUE(CPU_EQUAL(&now, &whole));
    }
    // Instances count from 0 and documents from 1, so (1, 10) is the tenth document of the second
    // instance, item 20.
    EXPECT_TRUE(documentText(0, 1).contains(QLatin1String("Mail Item1")));
    EXPECT_TRUE(documentText(1, 10).contains(QLatin1String("Mail Item20")));
    // Showing leaves the rows selected, both those made and those refused, unlike printing in the
    // next test.
    EXPECT_EQ(host.selection(), QVector<bool>(25, true));
    EXPECT_FALSE(app::state().run.Busy);
    EXPECT_EQ(mode, app::PrintMode::Show);
}

// The stop is raised while row 3 is being filled. That row is still completed, so rows 1 to 3 lose
// their selection and rows 4 and 5 keep it for a later run.
TEST_F(PrintRunTest, StopDuringThirdRowFinishesItsDocumentAndKeepsTheRestSelected)
{
    REQUIRE_CUPS();
    FakeHost host;
    makeTemplate(QStringLiteral("MStop.dotx"),
                 rtfParagraphs({QStringLiteral("Stop test #Subject"), QStringLiteral("^Note:\t#Body")}));
    setUpMailList(host, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four"),
                         QStringLiteral("Five")});
    const QString att = writeFile(QDir::homePath() + QStringLiteral("/att/three.txt"), "three\n");
    // items counts from 1, so this is the mail "Three", the same one at which the stop is
    // requested.
    static_cast<FakeItem*>(app::state().items.item(3).toObject().get())->props[QStringLiteral("Attachment")] = att;
    registerTestMailPrinter([](int listIndex) {
        if (listIndex == 3)
            app::state().run.StopRequested = true;
    });
    host.templ = QStringLiteral("MStop.dotx");
    host.saveDocsOn = true;

    const int before = lastJobId();
    int mode = app::PrintMode::Print;
    merge::PrintSelectedItems(host, mode);

    EXPECT_EQ(host.selection(), (QVector<bool>{false, false, false, true, true}));
    EXPECT_FALSE(app::state().run.Busy);
    EXPECT_FALSE(app::state().run.StopRequested);
    // The third document was still saved and printed; its attachment waits in the queue.
    const QDir saved(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                     + QStringLiteral("/AttachmentsQuillmar"));
    EXPECT_EQ(saved.entryList(QDir::Files).size(), 3);
    ASSERT_EQ(merge::printRun().pendingCount(), 1);
    // The pending list counts from 1 too.
    EXPECT_EQ(merge::printRun().PendingAttachments[1], att);
    const auto pdfs = printedAfter(before, 3);
    ASSERT_EQ(pdfs.size(), 3);
    EXPECT_TRUE(pdfs[2].text.contains(QLatin1String("Stop test Three")));
    // The instance stays for the user.
    EXPECT_EQ(merge::instancesLeftOpen().size(), 1);
}
