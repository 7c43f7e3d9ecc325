// A program that still holds an office, a document and a copy in statics when main returns must end
// cleanly: the office goes with the program's explicit shutdown, not from static destruction.
#include "platform/office/Instance.h"
#include "platform/office/word/Word.h"


#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qm::office;

namespace {

// Namespace scope: built before the office runtime is, so destroyed after it.
std::shared_ptr<word::Application> heldApp;

const char* kChildVar = "QM_OFFICE_HELD_AT_EXIT";

} // namespace

TEST(OfficeShutdown, ChildHoldsOfficeAtExit)
{
    if (!qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP() << "runs as the child of ProgramHoldingOfficeAtExitEndsCleanly";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    heldApp = word::Application::create();
    word::Document d = heldApp->Documents().Add(); // left open
    d.Content().setText(QStringLiteral("copied"));
    heldApp->Selection().WholeStory();
    heldApp->Selection().Copy();
    printf("office group %d\n", int(heldApp->instance()->pid()));
    fflush(stdout);
}

TEST(OfficeShutdown, ProgramHoldingOfficeAtExitEndsCleanly)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVar), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=OfficeShutdown.ChildHoldsOfficeAtExit")});
    ASSERT_TRUE(child.waitForFinished(180000)) << "child did not end";
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << qPrintable(out);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(out);
    const auto m = QRegularExpression(QStringLiteral("office group (\\d+)")).match(out);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(out);
    EXPECT_FALSE(Instance::groupRunning(m.captured(1).toInt())) << "the office outlived the program";
}
