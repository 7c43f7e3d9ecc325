#include "platform/office/Instance.h"

#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

using namespace qm::office;

namespace {
bool groupRunning(pid_t g) { return Instance::groupRunning(g); }
} // namespace

TEST(OfficeInstance, StartsOwnProcessWithPrivateProfileAndQuitLeavesNothing)
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    InstancePtr a = Instance::start();
    InstancePtr b = Instance::start();
    ASSERT_TRUE(a->alive());
    ASSERT_TRUE(b->alive());
    EXPECT_NE(a->pid(), b->pid());
    EXPECT_NE(a->profileDir(), b->profileDir());
    EXPECT_TRUE(a->headless());
    EXPECT_TRUE(QFileInfo(a->profileDir()).isDir());

    Reference<css::text::XTextDocument> doc(a->newDocument("private:factory/swriter", true), UNO_QUERY_THROW);
    doc->getText()->setString(rtl::OUString("hello"));
    EXPECT_EQ(toQ(doc->getText()->getString()), QStringLiteral("hello"));

    const pid_t pa = a->pid();
    const QString profile = a->profileDir();
    a->quit();
    EXPECT_FALSE(groupRunning(pa));
    EXPECT_FALSE(QFileInfo::exists(profile));
    EXPECT_THROW(a->newDocument("private:factory/swriter", true), qm::automation::AutomationError);

    // A hidden instance we let go of is ended.
    const pid_t pb = b->pid();
    b.reset();
    EXPECT_FALSE(groupRunning(pb));
}

TEST(OfficeInstance, KilledProcessRaisesServerUnavailable)
{
    InstancePtr a = Instance::start();
    Reference<css::text::XTextDocument> doc(a->newDocument("private:factory/swriter", true), UNO_QUERY_THROW);
    ::kill(-a->pid(), SIGKILL);
    try {
        guarded(QStringLiteral("set text"), [&] { doc->getText()->setString(rtl::OUString("x")); });
        FAIL() << "a call into a killed instance went through";
    } catch (const qm::automation::AutomationError& e) {
        EXPECT_EQ(e.number(), err::ServerUnavailable) << e.what();
    }
    EXPECT_FALSE(a->alive());
    const pid_t p = a->pid();
    a.reset();
    EXPECT_FALSE(groupRunning(p));
}

TEST(OfficeInstance, MissingAndUnreadableFilesRaise)
{
    InstancePtr a = Instance::start();
    QDir().mkpath(QDir::tempPath());
    try {
        a->load(QDir::tempPath() + QStringLiteral("/nope.dotx"), {});
        FAIL();
    } catch (const qm::automation::AutomationError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
    }
}

TEST(OfficeInstance, WatchEndsAHungOffice)
{
    InstancePtr a = Instance::start();
    Reference<css::text::XTextDocument> doc(a->newDocument("private:factory/swriter", true), UNO_QUERY_THROW);
    ::kill(-a->pid(), SIGSTOP); // the office stops answering
    QElapsedTimer t;
    t.start();
    long error = 0;
    try {
        Instance::Watch watch(*a, 1000);
        guarded(QStringLiteral("set text"), [&] { doc->getText()->setString(rtl::OUString("x")); });
    } catch (const qm::automation::AutomationError& e) {
        error = e.number();
    }
    EXPECT_EQ(error, err::ServerUnavailable);
    EXPECT_LT(t.elapsed(), 10000);
    const pid_t p = a->pid();
    a.reset();
    EXPECT_FALSE(groupRunning(p));
}
