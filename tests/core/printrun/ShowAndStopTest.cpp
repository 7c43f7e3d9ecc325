#include "RunFixture.h"

#include "app/Language.h"
#include "app/SharedState.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunState.h"
#include "platform/win/Events.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QStandardPaths>

using namespace qm;
using namespace qm::test;

TEST_F(PrintRunTest, ShowModeAsksBeforeEleventhAndTwentyFirstDocumentAndNoEndsTheRun)
{
    FakeHost host;
    makeTemplate(QStringLiteral("MShow.dotx"), rtfParagraphs({QStringLiteral("Mail #Subject")}));
    QStringList subjects;
    for (int i = 1; i <= 25; ++i)
        subjects << QStringLiteral("Item%1").arg(i);
    setUpMailList(host, subjects);
    registerTestMailPrinter();
    host.templ = QStringLiteral("MShow.dotx");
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
    EXPECT_TRUE(documentText(0, 1).contains(QLatin1String("Mail Item1")));
    EXPECT_TRUE(documentText(1, 10).contains(QLatin1String("Mail Item20")));
    EXPECT_EQ(host.selection(), QVector<bool>(25, true));
    EXPECT_FALSE(app::state().run.Busy);
    EXPECT_EQ(mode, app::PrintMode::Show);
}

TEST_F(PrintRunTest, StopDuringThirdRowFinishesItsDocumentAndKeepsTheRestSelected)
{
    REQUIRE_CUPS();
    FakeHost host;
    makeTemplate(QStringLiteral("MStop.dotx"),
                 rtfParagraphs({QStringLiteral("Stop test #Subject"), QStringLiteral("^Note:\t#Body")}));
    setUpMailList(host, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four"),
                         QStringLiteral("Five")});
    const QString att = writeFile(QDir::homePath() + QStringLiteral("/att/three.txt"), "three\n");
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
    EXPECT_EQ(merge::printRun().PendingAttachments[1], att);
    const auto pdfs = printedAfter(before, 3);
    ASSERT_EQ(pdfs.size(), 3);
    EXPECT_TRUE(pdfs[2].text.contains(QLatin1String("Stop test Three")));
    // The instance stays for the user.
    EXPECT_EQ(merge::instancesLeftOpen().size(), 1);
}
