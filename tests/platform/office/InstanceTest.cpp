#include "platform/office/Instance.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>

using namespace qm::office;

namespace {
bool groupRunning(pid_t g) { return Instance::groupRunning(g); }

// Whether a process of the group has the library mapped.
bool groupHasLoaded(pid_t group, const char* library)
{
    for (const QString& p : Instance::groupProcesses(group)) {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(p));
        if (maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library))
            return true;
    }
    return false;
}
} // namespace

TEST(OfficeInstance, StartsOwnProcessWithPrivateProfileAndQuitLeavesNothing)
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // A temporary folder of the test's own: what the offices leave in it is seen.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::optional<QByteArray> tmpBefore =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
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

    // The office's own temporary files are kept with its profile.
    EXPECT_FALSE(QDir(a->profileDir() + QStringLiteral("/tmp")).isEmpty());
    const pid_t pa = a->pid();
    const QString profile = a->profileDir();
    // Its pipes: the program's connection and the office's own.
    const QStringList pipes = Instance::officePipeFiles(pa) + Instance::officePipeFiles(b->pid());
    EXPECT_EQ(pipes.size(), 4) << pipes.join(QLatin1Char(' ')).toStdString();
    for (const QString& p : pipes)
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    a->quit();
    EXPECT_FALSE(groupRunning(pa));
    EXPECT_FALSE(QFileInfo::exists(profile));
    EXPECT_THROW(a->newDocument("private:factory/swriter", true), qm::automation::AutomationError);

    // A hidden instance we let go of is ended.
    const pid_t pb = b->pid();
    b.reset();
    EXPECT_FALSE(groupRunning(pb));
    for (const QString& p : pipes)
        EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
    const QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    if (tmpBefore)
        qputenv("TMPDIR", *tmpBefore);
    else
        qunsetenv("TMPDIR");
}

TEST(OfficeInstance, StartsAsAfterItsFirstStartAndAnswers)
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    QElapsedTimer up;
    up.start();
    InstancePtr a = Instance::start();
    Reference<css::text::XTextDocument> doc(a->newDocument("private:factory/swriter", true), UNO_QUERY_THROW);
    doc->getText()->setString(rtl::OUString("first call"));
    EXPECT_EQ(toQ(doc->getText()->getString()), QStringLiteral("first call"));
    const qint64 firstCall = up.elapsed();

    // The office's own view of the profile: the last version is the installed one.
    Reference<css::lang::XMultiServiceFactory> config(a->create(QStringLiteral("com.sun.star.configuration.ConfigurationProvider")),
                                                       UNO_QUERY_THROW);
    const Any path(css::beans::NamedValue(rtl::OUString("nodepath"), Any(rtl::OUString("/org.openoffice.Setup/Product"))));
    Reference<css::container::XNameAccess> product(
        config->createInstanceWithArguments(rtl::OUString("com.sun.star.configuration.ConfigurationAccess"), css::uno::Sequence<Any>(&path, 1)),
        UNO_QUERY_THROW);
    rtl::OUString version, last;
    product->getByName(rtl::OUString("ooSetupVersion")) >>= version;
    product->getByName(rtl::OUString("ooSetupLastVersion")) >>= last;
    EXPECT_FALSE(version.isEmpty());
    EXPECT_EQ(toQ(last), toQ(version));

    // Taken for an upgrade, the office runs its self-tests at start, the first call waiting for
    // them, and writes their log about two seconds after the start; waiting well past both
    // shows that they did not run.
    const QString log = a->profileDir() + QStringLiteral("/user/GraphicsRenderTests.log");
    while (!QFileInfo::exists(log) && up.elapsed() < std::max<qint64>(5000, firstCall + 3000))
        QThread::msleep(100);
    EXPECT_FALSE(QFileInfo::exists(log)) << "after " << up.elapsed() << " ms";
    EXPECT_TRUE(a->alive());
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

TEST(OfficeInstance, ASpareStartedAheadIsHandedOutOnlyWhereItFits)
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    auto works = [](const InstancePtr& i) {
        Reference<css::text::XTextDocument> doc(i->newDocument("private:factory/swriter", true), UNO_QUERY_THROW);
        doc->getText()->setString(rtl::OUString("spare"));
        return toQ(doc->getText()->getString()) == QStringLiteral("spare");
    };
    auto gone = [](pid_t g) {
        QElapsedTimer t;
        t.start();
        while (groupRunning(g) && t.elapsed() < 10000)
            QThread::msleep(20);
        return !groupRunning(g);
    };
    Instance::keepSpare(true);
    const pid_t first = Instance::sparePid(60000);
    ASSERT_NE(first, 0);

    // Other options get an office of their own and leave the spare.
    InstancePtr own = Instance::start(InstanceOptions{.inOffice = false});
    EXPECT_NE(own->pid(), first);
    EXPECT_EQ(Instance::sparePid(), first);
    // Only the spare has read a document of the templates' format already; it holds none now.
    EXPECT_FALSE(groupHasLoaded(own->pid(), "libwriterfilterlo.so"));
    EXPECT_TRUE(groupHasLoaded(first, "libwriterfilterlo.so"));
    own.reset();

    InstancePtr a = Instance::start();
    EXPECT_EQ(a->pid(), first);
    EXPECT_FALSE(a->desktop()->getComponents()->createEnumeration()->hasMoreElements());
    EXPECT_TRUE(QDir(a->profileDir() + QStringLiteral("/tmp")).entryList({QStringLiteral("*.docx")}).isEmpty());
    EXPECT_TRUE(works(a));
    const pid_t second = Instance::sparePid(60000);
    ASSERT_NE(second, 0);
    EXPECT_NE(second, first);

    // One that has ended is not handed out.
    ::kill(-second, SIGKILL);
    ASSERT_TRUE(gone(second));
    InstancePtr b = Instance::start();
    EXPECT_NE(b->pid(), second);
    EXPECT_TRUE(works(b));
    const pid_t third = Instance::sparePid(60000);
    ASSERT_NE(third, 0);

    // Nor one started under another environment: it is ended.
    const QByteArray home = qgetenv("HOME");
    QTemporaryDir otherHome;
    qputenv("HOME", otherHome.path().toLocal8Bit());
    InstancePtr c = Instance::start();
    qputenv("HOME", home);
    EXPECT_NE(c->pid(), third);
    EXPECT_TRUE(works(c));
    EXPECT_TRUE(gone(third));

    // Turned off, the spare goes and none is started again.
    const pid_t fourth = Instance::sparePid(60000);
    ASSERT_NE(fourth, 0);
    Instance::keepSpare(false);
    EXPECT_TRUE(gone(fourth));
    InstancePtr d = Instance::start();
    EXPECT_TRUE(works(d));
    EXPECT_EQ(Instance::sparePid(2000), 0);

    // Left starting: the program's shutdown must end it without a hang or a crash.
    Instance::keepSpare(true);
}
