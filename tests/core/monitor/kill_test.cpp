// The program killed in the middle of a monitor run and started again: the store file is whole,
// and nothing recorded before the kill is printed again.

#include "MonitorFixture.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>
#include <cstdio>

namespace qm::test {
namespace {

// Every process whose command line names the folder (the killed program's office), by its id.
void killProcessesUnder(const QString& folder)
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const int n = pid.toInt(&isPid);
        if (!isPid || n == int(getpid()))
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (f.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(f.readAll().replace('\0', ' ')).contains(folder))
            ::kill(n, SIGKILL);
    }
}

// The program that is killed: started as this test program with QM_MONITOR_CHILD set, in the
// parent's folders. It turns the monitor on for the Inbox and tells on stdout when it is on and
// which mail it begins to print.
TEST(MonitorKill, Child)
{
    if (!qEnvironmentVariableIsSet("QM_MONITOR_CHILD"))
        GTEST_SKIP() << "only the killed program runs this";
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, qgetenv((QByteArray("QM_CHILD_") + name).constData()));
    win::MessageBoxScript boxes;
    outlook::registerProgIds();
    office::registerProgIds();
    dao::registerProgIds();
    printers::RegisterMailPrinter();
    app::Form1 window;
    window.Form_Load();
    auto pim = outlook::Application::instance();
    auto inbox = pim->store().folderByPath(QStringLiteral("Inbox"));
    listSelection(window, pim->activeExplorer(), inbox, {inbox->items().first()});
    chooseTemplate(window, QStringLiteral("MMemo.dotx"));
    const auto realMail = merge::itemPrinters().PrintMail;
    merge::itemPrinters().PrintMail = [&](int& mode, int& listIndex, int& docMode, QString path) {
        std::printf("printing %s\n", qPrintable(app::state().items.item(listIndex).get(QStringLiteral("Subject")).toString()));
        std::fflush(stdout);
        realMail(mode, listIndex, docMode, path);
    };
    app::Form1::monitorDialogHook = [](app::Dialog& d) { d.OKButton_Click(); };
    window.Monitor_Click();
    std::printf("monitoring %d\n", window.Monitoring ? 1 : 0);
    std::fflush(stdout);
    win::Sleep(180000);
}

TEST_F(MonitorTest, KilledInTheMiddleOfARunAndStartedAgainPrintsNothingRecordedTwice)
{
    REQUIRE_PRINTER();
    mail("Inbox", "old1", mailText("Old one"));
    installTemplate("MMemo.dotx", "MMemo.dotx");

    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QM_MONITOR_CHILD", "1");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        e.insert(QStringLiteral("QM_CHILD_") + name, qEnvironmentVariable(name));
    const QString childTemp = home.path() + "/childtmp";
    QDir().mkpath(childTemp);
    e.insert("TMPDIR", childTemp);
    child.setProcessEnvironment(e);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MonitorKill.Child"});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    auto readUntil = [&](const QByteArray& needle, int ms) {
        QElapsedTimer t;
        t.start();
        while (!out.contains(needle) && t.elapsed() < ms && child.state() == QProcess::Running) {
            child.waitForReadyRead(200);
            out += child.readAllStandardOutput();
        }
        return out.contains(needle);
    };
    ASSERT_TRUE(readUntil("monitoring 1", 60000)) << out.toStdString() << child.readAllStandardError().toStdString();

    deliver({"Kill A", "Kill B", "Kill C"}, true);
    // Killed as the second mail begins: the first is printed or on its way, the others are not.
    // The wait is long: on a loaded machine the first print alone has taken over 90 seconds.
    const bool second = readUntil("printing " + subject("Kill B").toUtf8(), 180000) ||
                        readUntil("printing " + subject("Kill A").toUtf8() + "\nprinting", 1);
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    killProcessesUnder(childTemp);
    ASSERT_TRUE(second) << out.toStdString();

    // The store survived the kill with every item it had recorded: the old one and the three new.
    outlook::Store onDisk(store);
    QStringList rows = storeRows(app::clsDeleted::storePath(onDisk.folderByPath("Inbox")->entryId()));
    QStringList present;
    for (const auto& i : onDisk.folderByPath("Inbox")->items())
        present << i->entryId();
    rows.sort();
    present.sort();
    EXPECT_EQ(rows, present);
    EXPECT_EQ(present.size(), 4);
    // A print the child sent before the kill may still be in the spooler: counted once it is out.
    waitFor([] {
        QProcess p;
        p.start(QStringLiteral("lpstat"), {QStringLiteral("-o")});
        return p.waitForFinished(10000) && p.readAllStandardOutput().trimmed().isEmpty();
    }, 60000);
    win::Sleep(5000);
    const auto beforeRestart = printedSubjects({"Kill A", "Kill B", "Kill C"});
    EXPECT_LE(beforeRestart.value("Kill A"), 1);
    EXPECT_EQ(beforeRestart.value("Kill C"), 0);

    // Started again on the same folder: what the folder holds counts as handled, only new mail prints.
    startOn("Inbox", subject("Old one"), "MMemo.dotx");
    startMonitor({});
    ASSERT_TRUE(window->Monitoring);
    deliver({"After restart"});
    const auto after = waitForPrints({"Kill A", "Kill B", "Kill C", "After restart"}, 60000);
    EXPECT_EQ(after.value("After restart"), 1);
    EXPECT_EQ(after.value("Kill A"), beforeRestart.value("Kill A"));
    EXPECT_EQ(after.value("Kill B"), beforeRestart.value("Kill B"));
    EXPECT_EQ(after.value("Kill C"), 0);
}

} // namespace
} // namespace qm::test
