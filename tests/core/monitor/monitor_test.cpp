// The monitor with the real office and the CUPS-PDF queue: what another program delivers into the
// watched folder is printed once, what was there before never, and a busy run cannot be stopped.

#include "MonitorFixture.h"

#include "platform/automation/CreateObject.h"

#include <QTimer>

namespace qm::test {
namespace {

TEST_F(MonitorTest, DeliveredMailsArePrintedOnceEachAndThoseBeforeNever)
{
    REQUIRE_PRINTER();
    mail("Inbox", "old1", mailText("Old one"));
    mail("Inbox", "old2", mailText("Old two"));
    startOn("Inbox", subject("Old one"), "MMemo.dotx");
    startMonitor({});
    ASSERT_TRUE(window->Monitoring);
    EXPECT_EQ(window->Monitor->text(), QStringLiteral("Stop"));
    EXPECT_EQ(window->KALNAME->text(), QStringLiteral("MONITOR ==> Inbox"));
    for (QPushButton* b : {window->ZEIGE, window->Ok, window->DFIND, window->MORE, window->Command1})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(app::ReadIni("Monitor", "PrintMin", "?", userIni()), QStringLiteral("0"));
    // The first pass has recorded what the folder held.
    QStringList present;
    for (const auto& i : storeFolder("Inbox")->items())
        present << i->entryId();
    QStringList rows = storeRows(storeFileOf("Inbox"));
    rows.sort();
    present.sort();
    EXPECT_EQ(rows, present);

    QElapsedTimer t;
    t.start();
    deliver({"First new"});
    auto counts = waitForPrints({"First new"}, 60000, 0);
    const qint64 took = t.elapsed();
    EXPECT_EQ(counts.value("First new"), 1);
    EXPECT_LT(took, 30000) << "the delivered mail took " << took << " ms to print";

    // Ten at once: each printed once, in one run or more.
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("Batch %1").arg(i);
    deliver(ten);
    counts = waitForPrints(ten, 120000);
    for (const QString& s : ten)
        EXPECT_EQ(counts.value(s), 1) << s.toStdString();
    // A timed run afterwards finds nothing new.
    window->TickCount = 999;
    window->Timer1_Timer();
    EXPECT_EQ(window->List1->rowCount(), 0);
    counts = printedSubjects(QStringList{"Old one", "Old two", "First new"} + ten);
    EXPECT_EQ(counts.value("Old one"), 0);
    EXPECT_EQ(counts.value("Old two"), 0);
    EXPECT_EQ(counts.value("First new"), 1);

    // Stopped: the buttons come back, the store file stays.
    window->Monitor->click();
    EXPECT_FALSE(window->Monitoring);
    EXPECT_EQ(window->Monitor->text(), QStringLiteral("Monitor"));
    EXPECT_TRUE(window->Command1->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(storeFileOf("Inbox")));
    EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
}

TEST_F(MonitorTest, UpcomingAppointmentsModePrintsTheBusyPublicOnesOnly)
{
    REQUIRE_PRINTER();
    // Appointments print with a printer that fills the subject (the item printers are not this test's).
    merge::itemPrinters().PrintAppointment = [](int&, int& listIndex, int& docMode, QString) {
        const automation::Variant item = app::state().items.item(listIndex);
        merge::ReplaceText(QStringLiteral("#<Subject>"), item.get(QStringLiteral("Subject")).toString(), true, docMode > 2, true);
    };
    const auto at = [](int minutes) {
        return QDateTime::currentDateTime().addSecs(minutes * 60).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    };
    struct Appt {
        const char* name;
        int inMinutes;
        const char* extra;
    } appts[] = {
        {"Busy soon", 10, "TRANSP:OPAQUE\r\nCLASS:PUBLIC\r\n"},
        {"Private soon", 12, "TRANSP:OPAQUE\r\nCLASS:PRIVATE\r\n"},
        {"Free soon", 14, "TRANSP:TRANSPARENT\r\nCLASS:PUBLIC\r\n"},
        {"Busy later", 120, "TRANSP:OPAQUE\r\nCLASS:PUBLIC\r\n"},
        {"Busy before", -20, "TRANSP:OPAQUE\r\nCLASS:PUBLIC\r\n"},
    };
    QStringList names;
    for (const auto& a : appts) {
        names << QString::fromLatin1(a.name);
        ics("Calendar", QString::fromLatin1(a.name).replace(' ', '-'), "VEVENT",
            QStringLiteral("DTSTART:%1\r\nDTEND:%2\r\nSUMMARY:%3\r\n%4").arg(at(a.inMinutes), at(a.inMinutes + 30), subject(a.name),
                                                                           QString::fromLatin1(a.extra)));
    }
    startOn("Calendar", subject("Busy later"), "AMemo.dotx");

    startMonitor({0, 0, 1});
    ASSERT_TRUE(window->Monitoring);
    // The run comes at once, with an empty store: only the busy public one in the next half hour.
    const auto counts = waitForPrints(names, 60000);
    EXPECT_EQ(counts.value("Busy soon"), 1);
    for (const char* n : {"Private soon", "Free soon", "Busy later", "Busy before"})
        EXPECT_EQ(counts.value(n), 0) << n;
    EXPECT_EQ(window->List1->rowCount(), 1);
    EXPECT_EQ(storeRows(storeFileOf("Calendar")).size(), 1);
    EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
}

TEST_F(MonitorTest, BusyRunCannotBeStoppedAndClosingOnlyEndsItsPrinting)
{
    REQUIRE_PRINTER();
    mail("Inbox", "old1", mailText("Old one"));
    startOn("Inbox", subject("Old one"), "MMemo.dotx");
    startMonitor({});
    ASSERT_TRUE(window->Monitoring);

    // While the first of three is printed: the button is dead and a close asks the run to stop.
    bool tried = false;
    bool monitorEnabled = true, closed = true;
    QString caption;
    const auto realMail = merge::itemPrinters().PrintMail;
    merge::itemPrinters().PrintMail = [&](int& mode, int& listIndex, int& docMode, QString path) {
        if (!tried) {
            tried = true;
            window->Monitor->click();
            monitorEnabled = window->Monitor->isEnabled();
            caption = window->Monitor->text();
            closed = window->close();
        }
        realMail(mode, listIndex, docMode, path);
    };
    deliver({"Stop A", "Stop B", "Stop C"}, true);
    ASSERT_TRUE(waitFor([&] { return tried && !app::state().run.MonitorBusy; }, 60000));
    EXPECT_FALSE(monitorEnabled);
    EXPECT_EQ(caption, QStringLiteral("Busy"));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->Monitoring);
    const auto counts = waitForPrints({"Stop A", "Stop B", "Stop C"}, 20000);
    int total = 0;
    for (int c : counts)
        total += c;
    EXPECT_EQ(total, 1) << "the run went on after the stop request";
    // Back to waiting: the three are recorded and never printed again.
    EXPECT_EQ(window->Monitor->text(), QStringLiteral("Stop"));
    window->TickCount = 999;
    window->Timer1_Timer();
    EXPECT_EQ(window->List1->rowCount(), 0);
    // Waiting for the next tick, the window closes and lets the monitor go.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->Monitoring);
}

TEST_F(MonitorTest, StartRefusedWithoutEngineOrUsableStoreAndRunEndsWhenTheFolderGoes)
{
    mail("Inbox", "old1", mailText("Old one"));
    startOn("Inbox", subject("Old one"), "MMemo.dotx");

    // No engine: the store's message, and the monitor stays off.
    {
        automation::ProgIdOverride a("DAO.DBEngine.36", {}), b("DAO.DBEngine.35", {}), c("DAO.DBEngine", {});
        startMonitor({});
    }
    EXPECT_FALSE(window->Monitoring);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.lastPrompt().startsWith("ActiveX DAO.DBEngine (dao360.dll) not found!"));
    EXPECT_EQ(window->Monitor->text(), QStringLiteral("Monitor"));
    EXPECT_TRUE(window->Monitor->isEnabled());
    EXPECT_FALSE(app::state().run.MonitorBusy);
    EXPECT_TRUE(window->Command1->isEnabled());

    // Cancel in the dialog: nothing happens.
    startMonitor({0, 0, 0, false});
    EXPECT_FALSE(window->Monitoring);
    EXPECT_EQ(boxes.count(), 1);

    // A store file that is no database is deleted at the start, as every old store is.
    const QString path = storeFileOf("Inbox");
    writeFile(path, "not a database");
    startMonitor({});
    EXPECT_TRUE(window->Monitoring);
    EXPECT_EQ(storeRows(path).size(), 1);
    window->Monitor->click();

    // One that cannot be deleted (a folder of that name) nor opened: told, and off.
    QFile::remove(path);
    QDir().mkpath(path);
    startMonitor({});
    EXPECT_FALSE(window->Monitoring);
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_TRUE(boxes.lastPrompt().startsWith("Monitor can not run: ")) << boxes.lastPrompt().toStdString();
    QDir(path).removeRecursively();

    // A store folder without the right to write: told, and off.
    const QString userDir = app::clsDeleted::storeFolder();
    const QString aside = userDir + ".aside";
    ASSERT_TRUE(QDir().rename(userDir, aside));
    writeFile(userDir, "a file where the folder should be");
    startMonitor({});
    EXPECT_FALSE(window->Monitoring);
    ASSERT_EQ(boxes.count(), 3);
    EXPECT_TRUE(boxes.lastPrompt().startsWith("Monitor can not run: ")) << boxes.lastPrompt().toStdString();
    QFile::remove(userDir);
    ASSERT_TRUE(QDir().rename(aside, userDir));

    // The watched folder deleted: the next run tells so and the monitor goes off, nothing printed.
    startMonitor({});
    ASSERT_TRUE(window->Monitoring);
    ASSERT_TRUE(QDir(store + "Inbox").removeRecursively());
    window->TickCount = 999;
    window->Timer1_Timer();
    EXPECT_FALSE(window->Monitoring);
    ASSERT_EQ(boxes.count(), 4);
    EXPECT_TRUE(boxes.lastPrompt().startsWith("Monitor stopped: ")) << boxes.lastPrompt().toStdString();
    EXPECT_EQ(window->Monitor->text(), QStringLiteral("Monitor"));
    EXPECT_TRUE(window->Ok->isEnabled());
}

TEST_F(MonitorTest, TimedRunsComeOnEverySixthTickAndPrintOnlyEveryFiveMinutesWaitsForThem)
{
    REQUIRE_PRINTER();
    mail("Inbox", "old1", mailText("Old one"));
    startOn("Inbox", subject("Old one"), "MMemo.dotx");
    startMonitor({0, 1, 0});
    ASSERT_TRUE(window->Monitoring);
    EXPECT_EQ(window->Timer1->interval(), 60000);
    deliver({"Timed"});
    win::Sleep(2500);
    // With PrintMin the delivery starts no run; five ticks count, the sixth runs.
    EXPECT_EQ(window->TickCount, 0);
    EXPECT_EQ(app::state().items.count(), 0);
    for (int i = 0; i < 5; ++i)
        window->Timer1_Timer();
    EXPECT_EQ(window->TickCount, 5);
    EXPECT_EQ(app::state().items.count(), 0);
    window->Timer1_Timer();
    EXPECT_EQ(window->TickCount, 0);
    ASSERT_EQ(app::state().items.count(), 1);
    EXPECT_EQ(app::state().items.item(1).get("Subject").toString(), subject("Timed"));
    EXPECT_EQ(waitForPrints({"Timed"}, 60000).value("Timed"), 1);
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

TEST_F(MonitorTest, OptionsDialogReadsTheSettingsAndOffersUpcomingAppointmentsForCalendarsOnly)
{
    start();
    app::WriteIni("Monitor", "PrintAll", "1", userIni());
    app::WriteIni("Monitor", "PrintEvents", "1", userIni());
    struct Case {
        const char* folder;
        int lang;
        bool check3Enabled;
        const char* cancel;
    } cases[] = {{"Inbox", 0, false, "Cancel"}, {"Calendar", 0, true, "Cancel"}, {"Calendar", 1, true, "Abbrechen"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + std::to_string(c.lang));
        app::state().settings.LangIndex = c.lang;
        app::Dialog d(automation::Variant(storeFolder(c.folder)));
        EXPECT_FALSE(d.Tag);
        EXPECT_EQ(d.CancelButton->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(d.OKButton->text(), QStringLiteral("OK"));
        EXPECT_EQ(d.Check3->isEnabled(), c.check3Enabled);
        EXPECT_EQ(app::checkValue(d.Check3), c.check3Enabled ? 1 : 0);
        // Every item of the folder is an option only while the upcoming appointments are not.
        EXPECT_EQ(d.Check1->isEnabled(), !c.check3Enabled);
        EXPECT_EQ(app::checkValue(d.Check1), 1);
        EXPECT_EQ(app::checkValue(d.Check2), 0);
        d.Check3->setChecked(false);
        EXPECT_TRUE(d.Check1->isEnabled());
        d.OKButton_Click();
        EXPECT_TRUE(d.Tag);
    }
    app::state().settings.LangIndex = 0;
    app::Dialog english(automation::Variant(storeFolder("Inbox")));
    EXPECT_EQ(english.Check2->text(), QStringLiteral("Print only every 5 minutes (otherwise on item add..)"));
    EXPECT_TRUE(english.Label1->text().endsWith(
        QStringLiteral("[Get Outlook Selection!].\r\n\r\nNow a MDB will be created for existing items (to prevent printing of them).")));
}

} // namespace
} // namespace qm::test
