/*
 * Drives the print run into failures and checks how it ends: a template without markers or without
 * the wanted row, a missing template, an office that does not start, an empty selection and no
 * printer. Three of the tests go through runWith, which checks that the shared run state is idle
 * again and copies prompts, selection and open instances into an Outcome. The empty selection
 * calls the run directly, because it must end before the captions that runWith expects are set.
 */
#include "RunFixture.h"

#include "app/SharedState.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunState.h"
#include "platform/automation/CreateObject.h"
#include "platform/automation/Error.h"
#include "platform/win/Events.h"

#include <cups/cups.h>

using namespace qm;
using namespace qm::test;

namespace {

struct Outcome {
    QStringList prompts;
    QVector<bool> selection;
    // Counts office instances, not documents: the run without a printer leaves one instance
    // holding two documents.
    int leftOpen = 0;
};

// The checks common to these runs are non-fatal, since ASSERT cannot be used in a function that
// returns a value; the Outcome comes back even when one of them fails.
Outcome runWith(FakeHost& host, win::MessageBoxScript& boxes, int mode)
{
    merge::PrintSelectedItems(host, mode);
    Outcome o;
    for (const auto& b : boxes.boxes())
        o.prompts << b.prompt;
    o.selection = host.selection();
    o.leftOpen = int(merge::instancesLeftOpen().size());
    EXPECT_FALSE(app::state().run.Busy);
    EXPECT_FALSE(app::state().run.StopRequested);
    EXPECT_FALSE(host.progressVisible);
    EXPECT_EQ(host.captions.size(), 3);
    return o;
}

} // namespace

TEST_F(PrintRunTest, SetupFailuresStopBeforeAnyItemWithTheirMessages)
{
    makeTemplate(QStringLiteral("MReportPlain.dotx"), rtfParagraphs({QStringLiteral("No markers #Subject")}));
    makeTemplate(QStringLiteral("MLabelTwoRows.dotx"), rtfLabelRows("\\pard Labels\\par\n", 2, {2500, 5000}, "<%#Subject%>"));

    // The second case asks for label row 5 of a template built with two rows.
    struct Case {
        const char* templ;
        const char* labelRow;
        const char* message;
    } cases[] = {
        {"MReportPlain.dotx", "1", "Report Lines not found: <% ... %>"},
        {"MLabelTwoRows.dotx", "5", "Label Row does not exist!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templ);
        boxes.clear();
        FakeHost host;
        setUpMailList(host, {QStringLiteral("One"), QStringLiteral("Two")});
        int printed = 0;
        // Registered anew in each pass, because the callback holds a reference to a counter that
        // lives only for that pass.
        registerTestMailPrinter([&](int) { ++printed; });
        host.templ = QString::fromLatin1(c.templ);
        host.labelRowText = QString::fromLatin1(c.labelRow);
        const Outcome o = runWith(host, boxes, app::PrintMode::Print);
        EXPECT_EQ(o.prompts, QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(printed, 0);
        // Nothing was handled: every row is still selected, and the template document is shown.
        EXPECT_EQ(o.selection, (QVector<bool>{true, true}));
        EXPECT_EQ(o.leftOpen, 1);
        // Closed here so that this instance cannot be counted with the one the next pass expects.
        quitLeftInstances();
    }
}

TEST_F(PrintRunTest, MissingTemplateOrOfficeEndsTheRunWithAMessageAndTheRowsSelected)
{
    FakeHost host;
    setUpMailList(host, {QStringLiteral("One"), QStringLiteral("Two")});
    registerTestMailPrinter();
    host.templ = QStringLiteral("MDoesNotExist.dotx");
    Outcome o = runWith(host, boxes, app::PrintMode::Print);
    // Fatal, because the lines below index the first prompt.
    ASSERT_EQ(o.prompts.size(), 1);
    EXPECT_TRUE(o.prompts[0].startsWith(QLatin1String("The template cannot be opened:"))) << o.prompts[0].toStdString();
    EXPECT_TRUE(o.prompts[0].contains(QLatin1String("MDoesNotExist.dotx")));
    EXPECT_EQ(o.selection, (QVector<bool>{true, true}));
    EXPECT_EQ(o.leftOpen, 0);

    // runWith copies every box still recorded, so the prompt of the first run has to go before the
    // second is counted.
    boxes.clear();
    makeTemplate(QStringLiteral("MFine.dotx"), rtfParagraphs({QStringLiteral("#Subject")}));
    host.templ = QStringLiteral("MFine.dotx");
    // The template exists this time, so the run gets as far as asking for Word, and the override
    // answers with error 429.
    automation::ProgIdOverride noOffice(QStringLiteral("Word.Application"), [](const automation::CreateRequest&) -> automation::ObjectPtr {
        automation::raise(429, QStringLiteral("ActiveX component can't create object (no office installed)"));
    });
    o = runWith(host, boxes, app::PrintMode::Print);
    ASSERT_EQ(o.prompts.size(), 1);
    EXPECT_TRUE(o.prompts[0].startsWith(QLatin1String("The office suite could not be started"))) << o.prompts[0].toStdString();
    EXPECT_EQ(o.selection, (QVector<bool>{true, true}));
}

TEST_F(PrintRunTest, NoSelectedRowBeepsAndStartsNothing)
{
    FakeHost host;
    setUpMailList(host, {QStringLiteral("One")});
    host.rows[0].selected = false;
    host.templ = QStringLiteral("MFine.dotx");
    // Counts requests for an office instance; zero shows that the run ended before asking for one.
    int created = 0;
    automation::ProgIdOverride counting(QStringLiteral("Word.Application"), [&](const automation::CreateRequest&) -> automation::ObjectPtr {
        ++created;
        return {};
    });
    int mode = app::PrintMode::Print;
    merge::PrintSelectedItems(host, mode);
    EXPECT_EQ(win::beepCount(), 1);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(host.templateChoiceSaved, 0);
    EXPECT_TRUE(host.captions.isEmpty());
}

TEST_F(PrintRunTest, WithoutAPrinterThePrintRunLeavesTheDocumentsOpen)
{
    makeTemplate(QStringLiteral("MNoPrinter.dotx"), rtfParagraphs({QStringLiteral("Doc #Subject")}));
    FakeHost host;
    setUpMailList(host, {QStringLiteral("One"), QStringLiteral("Two")});
    registerTestMailPrinter();
    host.templ = QStringLiteral("MNoPrinter.dotx");
    // CUPS takes a name that begins with a slash as a local socket; nothing answers there, so no
    // printer is found.
    cupsSetServer("/nonexistent/quillmar-test.sock");
    const Outcome o = runWith(host, boxes, app::PrintMode::Print);
    // Back to the default server before the first ASSERT, which could leave the test early and
    // keep the dead socket set for later tests.
    cupsSetServer(nullptr);
    ASSERT_EQ(o.prompts.size(), 1);
    EXPECT_TRUE(o.prompts[0].startsWith(QLatin1String("No printer is set up"))) << o.prompts[0].toStdString();
    ASSERT_EQ(o.leftOpen, 1);
    // One document per item, in list order, so the second holds the text of "Two".
    EXPECT_EQ(documentCount(0), 2);
    EXPECT_TRUE(documentText(0, 2).contains(QLatin1String("Doc Two")));
    EXPECT_EQ(o.selection, (QVector<bool>{true, true}));
}
