// Start-up without the PIM program, the attach ladder, the close decision, the busy refusals,
// F1 and the help link, the window's language texts and the option controls.

#include "WindowFixture.h"

#include "app/Language.h"
#include "app/Startup.h"
#include "platform/automation/CreateObject.h"

#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSysInfo>
#include <QTest>

#include <memory>
#include <vector>

namespace qm::test {
namespace {

using automation::CreateRequest;
using automation::ProgIdOverride;

class FakeApp : public automation::Object {
public:
    QString typeName() const override { return QStringLiteral("Application"); }
};

// Every ProgID the attach ladder may use, answered by one factory that records the request.
struct LadderRecorder {
    explicit LadderRecorder(std::function<automation::ObjectPtr(const CreateRequest&)> answer)
    {
        QStringList ids{app::outlookProgId(), app::outlookClassId()};
        for (int n = 9; n <= 15; ++n)
            ids << app::outlookVersionedProgId(n);
        for (const QString& id : ids)
            overrides.push_back(std::make_unique<ProgIdOverride>(id, [this, answer](const CreateRequest& r) {
                requests << r.progId + QLatin1Char('@') + r.server;
                return answer(r);
            }));
    }
    QStringList requests;
    std::vector<std::unique_ptr<ProgIdOverride>> overrides;
};

const auto fail = [](const CreateRequest&) -> automation::ObjectPtr {
    automation::raise(automation::err::CannotCreateObject, QStringLiteral("ActiveX component can't create object"));
};

TEST(AttachLadder, TriesEveryVersionInOrderThenTheClass)
{
    LadderRecorder ladder(fail);
    const QString host = QSysInfo::machineHostName();
    QStringList expected{QStringLiteral("Outlook.Application@"), QStringLiteral("Outlook.Application@") + host};
    for (int n = 14; n >= 9; --n) {
        const QString id = QStringLiteral("Outlook.Application.%1@").arg(n);
        expected << id << id + host;
    }
    expected << app::outlookClassId() + QLatin1Char('@');
    EXPECT_TRUE(app::AttachOutlook().isNothing());
    EXPECT_EQ(ladder.requests, expected);
}

TEST(AttachLadder, PausesATenthOfASecondBeforeEachVersionTried)
{
    QElapsedTimer clock;
    clock.start();
    QList<qint64> at;
    LadderRecorder ladder([&](const CreateRequest& r) -> automation::ObjectPtr {
        at << clock.elapsed();
        return fail(r);
    });
    app::AttachOutlook();
    // Requests: plain; 15 on this machine; 14 to 9 twice each; the class. A pass begins with its
    // first request, after the pause.
    ASSERT_EQ(ladder.requests.size(), 15);
    QList<int> passStarts{1};
    for (int i = 2; i <= 12; i += 2)
        passStarts << i;
    for (int i : passStarts)
        EXPECT_GE(at[i] - at[i - 1], 95) << ladder.requests[i].toStdString();
}

TEST(AttachLadder, StopsAtTheFirstAttemptThatYieldsTheApplication)
{
    auto appObject = std::make_shared<FakeApp>();
    // Version 12 answers only when asked plainly; an empty answer counts as a failure.
    LadderRecorder ladder([&](const CreateRequest& r) -> automation::ObjectPtr {
        if (r.progId == QStringLiteral("Outlook.Application.13"))
            return nullptr;
        if (r.progId == QStringLiteral("Outlook.Application.12") && r.server.isEmpty())
            return appObject;
        return fail(r);
    });
    const automation::Variant got = app::AttachOutlook();
    EXPECT_TRUE(got.is(automation::Variant(appObject)));
    ASSERT_FALSE(ladder.requests.isEmpty());
    EXPECT_EQ(ladder.requests.last(), QStringLiteral("Outlook.Application.12@"));
    EXPECT_EQ(ladder.requests.size(), 2 + 2 + 2 + 1); // plain, 15, 14 twice, 13 twice, 12
}

TEST_F(WindowTest, StartsWithoutPimProgramOrLibraryInGerman)
{
    LadderRecorder ladder(fail);
    app::Form1 w;
    w.Form_Load();

    EXPECT_TRUE(app::state().session.OutlookApp.isNothing());
    EXPECT_FALSE(app::state().session.RdoActive);
    EXPECT_TRUE(w.EMLImport->isHidden());
    EXPECT_TRUE(QFileInfo(commonDir()).isDir());
    EXPECT_TRUE(QFileInfo(home.configHome() + QStringLiteral("/Quillmar")).isDir());
    EXPECT_EQ(app::state().settings.UserIniPath, userIni());
    EXPECT_EQ(app::state().settings.LangIniPath, commonDir() + QStringLiteral("Quillmar.ini"));

    // No common INI file: German texts.
    EXPECT_EQ(w.Ok->text(), QStringLiteral("Drucken"));
    EXPECT_EQ(w.ZEIGE->text(), QStringLiteral("Zeigen"));
    EXPECT_EQ(w.EXIT->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(w.SSTab1->tabText(0), QStringLiteral("Drucken"));
    EXPECT_EQ(w.SSTab1->tabText(1), QStringLiteral("Sprache"));
    EXPECT_EQ(w.SSTab1->tabText(2), QStringLiteral("Optionen"));
    EXPECT_EQ(w.Command1->text(), QStringLiteral("&Outlook-Selektion lesen!"));
    EXPECT_EQ(w.EDIT->text(), QStringLiteral("Ä\rn\rd\re\rr\rn"));
    EXPECT_EQ(w.CPFAD->text(), commonDir());
    EXPECT_TRUE(w.List2->toolTip().endsWith(QStringLiteral(" ") + commonDir()));
    EXPECT_EQ(w.List3->model()->rowCount(), app::LangTable().count());
    EXPECT_GT(app::LangTable().count(), 100);

    // Nothing pending: the notice beeps, the list has only its first column, no kind letter.
    EXPECT_GE(win::beepCount(), 1);
    EXPECT_EQ(w.List1->columnCount(), 1);
    EXPECT_EQ(w.List1->headerItem()->text(0), QStringLiteral("ID"));
    EXPECT_TRUE(app::state().items.TypeLetter.isEmpty());
    EXPECT_EQ(w.VERSION->text(), QStringLiteral("Version ") + QStringLiteral(QUILLMAR_VERSION));
}

TEST_F(WindowTest, EnglishCommonIniGivesEnglishCaptionsAndTooltip)
{
    auto w = windowWithPaths();
    writeFile(app::state().settings.LangIniPath,
              "[Lang]\r\nS26=Edit\r\nS22=Language\r\nS21=Print\r\nS25=Start\r\nS29=End\r\nS32=Find\r\n");
    app::LoadLanguage();
    EXPECT_EQ(w->Ok->text(), QStringLiteral("Print"));
    EXPECT_EQ(w->EDIT->text(), QStringLiteral("E\rd\ri\rt"));
    EXPECT_EQ(w->MORE->toolTip(), QStringLiteral("Find Start-End + Filter.."));
    EXPECT_EQ(w->CHANGEPATH->text(), QStringLiteral("Change Template Folder"));
    EXPECT_EQ(w->PAFirst->text(), QStringLiteral("Print attachments first"));
}

struct CloseCase {
    bool busy, stop, monitorBusy;
    bool closes, stopAfter, beeps, stoppingCaptions, shutdown;
};

TEST_F(WindowTest, CloseDecision)
{
    const CloseCase cases[] = {
        {true, false, false, false, true, false, true, false},
        {true, true, false, true, true, false, false, false},
        {false, false, true, false, true, true, false, false},
        {false, false, false, true, false, false, false, true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "busy " << c.busy << " stop " << c.stop << " monitor " << c.monitorBusy);
        QFile::remove(userIni());
        auto w = windowWithPaths();
        app::LoadLanguage();
        w->MSEC->setText(QStringLiteral("250"));
        app::setCheckValue(w->Separator, 1);
        QFile::remove(userIni());
        w->SIGNATUR->setText(QStringLiteral("logo.gif"));
        app::state().run = app::RunControl{c.stop, c.busy, c.monitorBusy};
        win::resetBeepCount();

        EXPECT_EQ(w->close(), c.closes);
        EXPECT_EQ(app::state().run.StopRequested, c.stopAfter);
        EXPECT_EQ(win::beepCount() > 0, c.beeps);
        const QString stopping = QStringLiteral("Stopping...");
        EXPECT_EQ(w->EXIT->text() == stopping && w->Ok->text() == stopping && w->ZEIGE->text() == stopping,
                  c.stoppingCaptions);
        // Only a real shutdown writes the attachment options.
        EXPECT_EQ(userValue(QStringLiteral("Attachments"), QStringLiteral("Suppress")),
                  c.shutdown ? QStringLiteral("logo.gif") : QStringLiteral("<missing>"));
        if (c.shutdown) {
            EXPECT_EQ(userValue(QStringLiteral("Attachments"), QStringLiteral("Wait")), QStringLiteral("250"));
            EXPECT_EQ(userValue(QStringLiteral("Attachments"), QStringLiteral("First")), QStringLiteral("0"));
            EXPECT_EQ(userValue(QStringLiteral("Attachments"), QStringLiteral("Separator")), QStringLiteral("1"));
        }
        app::state().run = app::RunControl{};
    }
}

TEST_F(WindowTest, PrintShowAndExitWhileBusy)
{
    auto w = windowWithPaths();
    app::LoadLanguage();
    app::state().run.Busy = true;
    w->Ok_Click();
    w->ZEIGE_Click();
    EXPECT_EQ(win::beepCount(), 2);
    EXPECT_FALSE(app::state().run.StopRequested);
    w->EXIT_Click();
    EXPECT_TRUE(app::state().run.StopRequested);
    EXPECT_EQ(w->EXIT->text(), QStringLiteral("Stopping..."));
    app::state().run = app::RunControl{};
}

TEST_F(WindowTest, F1InTheItemListOpensTheDocumentation)
{
    auto w = windowWithPaths();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w->List1, &f1);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(w->List1, &other);
    ASSERT_EQ(shell.requests().size(), 1);
    EXPECT_EQ(shell.requests()[0].verb, QStringLiteral("open"));
    EXPECT_EQ(shell.requests()[0].file, commonDir() + QStringLiteral("Documentation.doc"));
}

TEST_F(WindowTest, HelpLinkHighlightFollowsThePointer)
{
    auto w = windowWithPaths();
    EXPECT_EQ(w->DOHELP->textColor(), 0xFF0000u);
    QMouseEvent overLink(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->DOHELP, &overLink);
    EXPECT_TRUE(w->LinkHover);
    EXPECT_EQ(w->DOHELP->textColor(), 0x6600FFu);
    QMouseEvent overTabs(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->SSTab1, &overTabs);
    EXPECT_FALSE(w->LinkHover);
    EXPECT_EQ(w->DOHELP->textColor(), 0xFF0000u);
}

TEST_F(WindowTest, OptionControlsWriteTheUserIniAtOnce)
{
    auto w = windowWithPaths();
    app::LoadLanguage();
    w->MSEC->clear();
    QStringList written;
    for (const QChar ch : QStringLiteral("1500")) {
        QTest::keyClick(w->MSEC, ch.toLatin1());
        written << userValue(QStringLiteral("Attachments"), QStringLiteral("Wait"));
    }
    EXPECT_EQ(written, (QStringList{"1", "15", "150", "1500"}));

    w->PAFirst->click();
    EXPECT_EQ(userValue(QStringLiteral("Attachments"), QStringLiteral("First")), QStringLiteral("1"));
    app::setCheckValue(w->Separator, 2);
    EXPECT_EQ(userValue(QStringLiteral("Attachments"), QStringLiteral("Separator")), QStringLiteral("2"));
    w->SaveDocs->click();
    EXPECT_EQ(userValue(QStringLiteral("Attachments"), QStringLiteral("SaveDocs")), QStringLiteral("1"));

    w->SIGNATUR->setText(QStringLiteral("signatur.jpg"));
    EXPECT_EQ(userValue(QStringLiteral("Attachments"), QStringLiteral("Suppress")), QStringLiteral("<missing>"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(w->SIGNATUR, &out);
    EXPECT_EQ(userValue(QStringLiteral("Attachments"), QStringLiteral("Suppress")), QStringLiteral("signatur.jpg"));
}

TEST_F(WindowTest, LoadedOptionsReachTheControls)
{
    auto w = windowWithPaths();
    writeFile(userIni(), "[Attachments]\r\nSuppress=sig.png\r\nWait=800\r\nFirst=2\r\nSeparator=x\r\nSaveDocs=1\r\n");
    app::setCheckValue(w->Separator, 1);
    app::LoadLanguage();
    EXPECT_EQ(w->SIGNATUR->text(), QStringLiteral("sig.png"));
    EXPECT_EQ(w->MSEC->text(), QStringLiteral("800"));
    EXPECT_EQ(w->PAFirst->checkState(), Qt::PartiallyChecked);
    // Not a whole number from 0 to 2: the box keeps what it showed.
    EXPECT_EQ(w->Separator->checkState(), Qt::Checked);
    EXPECT_EQ(w->SaveDocs->checkState(), Qt::Checked);
    // A loaded value that changed a control is written back unchanged.
    EXPECT_EQ(userValue(QStringLiteral("Attachments"), QStringLiteral("First")), QStringLiteral("2"));
}

} // namespace
} // namespace qm::test
