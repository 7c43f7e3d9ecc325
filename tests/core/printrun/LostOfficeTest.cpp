// A run that loses its office: a new instance that cannot start after the show prompt, and the
// office process ending in the middle of a run. The run ends cleanly, says which items reached
// the user, and leaves only the others selected.

#include "RunFixture.h"

#include "app/Language.h"
#include "app/SharedState.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunState.h"
#include "platform/automation/CreateObject.h"
#include "platform/office/Instance.h"
#include "platform/office/word/Word.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>

using namespace qm;
using namespace qm::test;
namespace word = qm::office::word;

TEST_F(PrintRunTest, ShowPromptYesWithoutANewOfficeKeepsTheShownDocumentsAndSaysWhatWasNotShown)
{
    FakeHost host;
    makeTemplate(QStringLiteral("MYes.dotx"), rtfParagraphs({QStringLiteral("Mail #Subject")}));
    QStringList subjects;
    for (int i = 1; i <= 12; ++i)
        subjects << QStringLiteral("Item%1").arg(i);
    setUpMailList(host, subjects);
    registerTestMailPrinter();
    host.templ = QStringLiteral("MYes.dotx");
    // The first instance starts; the one the prompt's Yes asks for cannot.
    int starts = 0;
    automation::ProgIdOverride word(QStringLiteral("Word.Application"), [&](const automation::CreateRequest&) -> automation::ObjectPtr {
        if (starts++ == 0)
            return word::Application::create();
        automation::raise(automation::err::CannotCreateObject, QStringLiteral("ActiveX component can't create object"));
    });
    boxes.answer(win::vb::Yes);
    boxes.answer(win::vb::OK);

    int mode = app::PrintMode::Show;
    merge::PrintSelectedItems(host, mode);

    EXPECT_EQ(starts, 2);
    ASSERT_EQ(boxes.count(), 2);
    const QString report = boxes.boxes()[1].prompt;
    EXPECT_TRUE(report.contains(QLatin1String("could not be started again"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QLatin1String("Shown: Item1; Item2; Item3"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QLatin1String("Not shown: Item11; Item12"))) << report.toStdString();
    // The ten documents stay with the user; the rows not shown stay selected.
    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    EXPECT_EQ(documentCount(0), 10);
    QVector<bool> expected(12, false);
    expected[10] = expected[11] = true;
    EXPECT_EQ(host.selection(), expected);
    EXPECT_FALSE(app::state().run.Busy);
    EXPECT_TRUE(merge::printRun().WordApp.isNothing());
}

TEST_F(PrintRunTest, OfficeEndingMidRunSaysWhichItemsWerePrintedAndKeepsTheOthersSelected)
{
    REQUIRE_CUPS();
    FakeHost host;
    makeTemplate(QStringLiteral("MDies.dotx"), rtfParagraphs({QStringLiteral("Lost office #Subject")}));
    setUpMailList(host, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")});
    host.rows[1].selected = false; // Two is not part of the run
    registerTestMailPrinter([](int listIndex) {
        if (listIndex != 3)
            return;
        // The office process goes away while the third item is being filled.
        const auto inst = merge::printRun().WordApp->instance();
        ::kill(-inst->pid(), SIGKILL);
        ::kill(inst->pid(), SIGKILL);
        QElapsedTimer t;
        t.start();
        while (inst->alive() && t.elapsed() < 10000)
            QThread::msleep(50);
    });
    host.templ = QStringLiteral("MDies.dotx");
    boxes.answer(win::vb::OK);

    const int before = lastJobId();
    int mode = app::PrintMode::Print;
    merge::PrintSelectedItems(host, mode);

    ASSERT_EQ(boxes.count(), 1);
    const QString report = boxes.lastPrompt();
    EXPECT_FALSE(report.contains(QLatin1String("template cannot be opened"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QLatin1String("The office suite ended during the run."))) << report.toStdString();
    EXPECT_TRUE(report.contains(QLatin1String("Printed: One\r\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QLatin1String("Not printed: Three; Four"))) << report.toStdString();
    EXPECT_EQ(host.selection(), (QVector<bool>{false, false, true, true}));
    EXPECT_FALSE(app::state().run.Busy);
    // Other programs may print to the queue meanwhile: ours are the documents of this template.
    QStringList ours;
    for (const auto& pdf : printedAfter(before, 1))
        if (pdf.text.contains(QLatin1String("Lost office")))
            ours << pdf.text.simplified();
    ASSERT_EQ(ours.size(), 1) << ours.join(QLatin1String(" / ")).toStdString();
    EXPECT_TRUE(ours[0].contains(QLatin1String("Lost office One")));
}
