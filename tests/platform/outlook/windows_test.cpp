/*
 * Drives explorer and inspector windows as a script sees them, and also through the Qt widgets
 * behind them. Handlers attached to windows and collections append to one shared log, and the
 * tests compare that log with the exact order of events. A window has to be hooked inside its
 * NewExplorer or NewInspector handler, since its first Activate follows directly. The last tests
 * cover attaching to a running instance and mail files arriving while the event loop turns.
 */
#include "Fixture.h"

#include "platform/automation/CreateObject.h"
#include "platform/outlook/Windows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QWidget>

using namespace qm::outlook;
using namespace qm::outlook::test;
using qm::automation::Args;
using qm::automation::Connection;
using qm::automation::ObjectPtr;
using qm::automation::Variant;

namespace {

class WindowsTest : public StoreFixture {
protected:
    // Hooks a window's events the way the tracker does, logging "<name>.<event>".
    void hook(const Variant& window, const QString& name)
    {
        for (const char* ev : {"Activate", "SelectionChange", "Close"}) {
            const QString e = QString::fromLatin1(ev);
            // Only explorers have a selection to change, so inspectors are not asked for an event
            // they do not offer.
            if (e == QLatin1String("SelectionChange") && window.typeName() != QLatin1String("Explorer"))
                continue;
            // name and e are captured by value, because the handler runs long after this loop and
            // its variables are gone.
            connections.append(window.toObject()->advise(e, [this, name, e](const Args&) { log << name + QLatin1Char('.') + e; }));
        }
    }
    // One log for all windows, so that the order of events across windows can be checked and not
    // just the order within one.
    QStringList log;
    // Declared after log and therefore destroyed before it, as the handlers write into log.
    QList<Connection> connections;
};

TEST_F(WindowsTest, StartShowsOneExplorerOnTheInbox)
{
    auto app = startApp(true);
    const Variant a(app);
    const Variant e0 = a.get(QStringLiteral("ActiveExplorer"));
    ASSERT_FALSE(e0.isNothing());
    EXPECT_EQ(e0.get(QStringLiteral("CurrentFolder")).get(QStringLiteral("Name")).toString(), "Inbox");
    EXPECT_EQ(a.get(QStringLiteral("Explorers")).get(QStringLiteral("Count")).toLong(), 1);
    EXPECT_EQ(a.get(QStringLiteral("ActiveWindow")).get(QStringLiteral("Caption")).toString(),
              e0.get(QStringLiteral("Caption")).toString());
    // No inspector open gives Nothing, not an error, so a script may test for it.
    EXPECT_TRUE(a.get(QStringLiteral("ActiveInspector")).isNothing());
    EXPECT_EQ(e0.get(QStringLiteral("Selection")).get(QStringLiteral("Count")).toLong(), 0);
    QWidget* w = drive::widget(e0.toObject());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), e0.get(QStringLiteral("Caption")).toString());
    // One row for each of the three mails in the fixture's Inbox.
    EXPECT_EQ(drive::rows(e0.toObject()).size(), 3);
    EXPECT_EQ(a.get(QStringLiteral("Version")).toString(), "15.0.0.0");
    EXPECT_EQ(a.call(QStringLiteral("GetNamespace"), {QStringLiteral("MAPI")}).typeName(), "NameSpace");
}

TEST_F(WindowsTest, EventsComeInOrder)
{
    auto app = startApp(true);
    const Variant a(app);
    const Variant e0 = a.get(QStringLiteral("ActiveExplorer"));
    // Hooked after the start, so the first explorer's own opening does not appear in the log.
    hook(e0, "E0");
    // Incremented before use, so the first explorer opened from here on is E1; E0 is the one the
    // program started with.
    int slot = 0;
    connections.append(a.get(QStringLiteral("Explorers")).toObject()->advise(QStringLiteral("NewExplorer"), [&](const Args& args) {
        log << QStringLiteral("NewExplorer");
        hook(args[0], QStringLiteral("E%1").arg(++slot));
    }));
    // Starts at -1 because no inspector is open yet: the first one becomes I0.
    int islot = -1;
    connections.append(a.get(QStringLiteral("Inspectors")).toObject()->advise(QStringLiteral("NewInspector"), [&](const Args& args) {
        // The item is readable before the window's first Activate.
        log << QStringLiteral("NewInspector:") + args[0].get(QStringLiteral("CurrentItem")).get(QStringLiteral("Subject")).toString();
        hook(args[0], QStringLiteral("I%1").arg(++islot));
    }));

    // A second explorer: NewExplorer, then it is activated.
    const Variant e1 = Variant(app->openExplorer(app->store().folderByPath("Calendar")));
    // E1's Activate is in the log only because the handler hooked the window during NewExplorer.
    // Opening the window first and announcing it afterwards would lose that entry.
    EXPECT_EQ(log, QStringList({"NewExplorer", "E1.Activate"}));
    // This asks whether both are the same object, which equal captions would not prove.
    EXPECT_TRUE(a.get(QStringLiteral("ActiveExplorer")).is(e1));
    EXPECT_EQ(a.get(QStringLiteral("ActiveWindow")).get(QStringLiteral("Caption")).toString(), "Calendar - PIM");
    log.clear();

    // Selecting in the background explorer raises its SelectionChange; its caption differs from the active window's.
    drive::selectRows(e0.toObject(), {0, 2});
    // Rows 0 and 2 are selected in one step and give one event, not one per row. There is no
    // E0.Activate: selecting in a window does not bring it to the front.
    EXPECT_EQ(log, QStringList({"E0.SelectionChange"}));
    EXPECT_NE(a.get(QStringLiteral("ActiveWindow")).get(QStringLiteral("Caption")).toString(),
              e0.get(QStringLiteral("Caption")).toString());
    const Variant sel = e0.get(QStringLiteral("Selection"));
    ASSERT_EQ(sel.get(QStringLiteral("Count")).toLong(), 2);
    // Item counts from 1 while rows count from 0, so Item(1) is row 0, the Invoice.
    EXPECT_EQ(sel.call(QStringLiteral("Item"), {1}).get(QStringLiteral("Subject")).toString(), "Invoice");
    log.clear();

    drive::activate(e0.toObject());
    drive::activate(e0.toObject()); // no change, no event
    EXPECT_EQ(log, QStringList({"E0.Activate"}));
    EXPECT_EQ(a.get(QStringLiteral("ActiveWindow")).get(QStringLiteral("Caption")).toString(),
              e0.get(QStringLiteral("Caption")).toString());
    log.clear();

    // Opening an item: NewInspector, then the inspector's Activate.
    const Variant i0 = Variant(drive::openRow(e0.toObject(), 1));
    // Row 1 opens although rows 0 and 2 are the selected ones. The subject in the log shows that
    // CurrentItem could already be read inside NewInspector.
    EXPECT_EQ(log, QStringList({"NewInspector:Newsletter", "I0.Activate"}));
    EXPECT_TRUE(a.get(QStringLiteral("ActiveInspector")).is(i0));
    EXPECT_EQ(a.get(QStringLiteral("Inspectors")).get(QStringLiteral("Count")).toLong(), 1);
    EXPECT_EQ(a.get(QStringLiteral("ActiveWindow")).get(QStringLiteral("Caption")).toString(), "Newsletter - Message");
    log.clear();

    // Display opens a second inspector.
    item(app->store(), "Tasks", "Report")->call(QStringLiteral("Display"));
    EXPECT_EQ(log, QStringList({"NewInspector:Report", "I1.Activate"}));
    EXPECT_EQ(a.get(QStringLiteral("Inspectors")).get(QStringLiteral("Count")).toLong(), 2);
    log.clear();

    // Closing: the window has left the collections when its Close arrives.
    long countInClose = -1;
    // A second Close handler on the same window, asking for the count at the moment of the event.
    // It would stay at -1 if the handler never ran, and would be 2 if the window were removed only
    // after its Close.
    connections.append(i0.toObject()->advise(QStringLiteral("Close"), [&](const Args&) {
        countInClose = a.get(QStringLiteral("Inspectors")).get(QStringLiteral("Count")).toLong();
    }));
    drive::close(i0.toObject());
    EXPECT_EQ(log.first(), "I0.Close");
    EXPECT_EQ(countInClose, 1);
    log.clear();
    for (const auto& i : app->inspectors())
        drive::close(i);
    drive::close(e1.toObject());
    // One explorer of two is closed, so there is still one to return; Nothing comes only after the
    // last.
    EXPECT_FALSE(a.get(QStringLiteral("ActiveExplorer")).isNothing());
    drive::close(e0.toObject());
    // The list is exact: closing windows one after another raises no Activate for those that
    // remain.
    EXPECT_EQ(log, QStringList({"I1.Close", "E1.Close", "E0.Close"}));
    EXPECT_TRUE(a.get(QStringLiteral("ActiveExplorer")).isNothing());
    EXPECT_TRUE(a.get(QStringLiteral("ActiveInspector")).isNothing());
    EXPECT_TRUE(a.get(QStringLiteral("ActiveWindow")).isNothing());
    EXPECT_EQ(a.get(QStringLiteral("Inspectors")).get(QStringLiteral("Count")).toLong(), 0);
}

// Acts on the table and the window themselves instead of the drive helpers, so it also covers the
// wiring from Qt signals to automation events.
TEST_F(WindowsTest, UserActionsOnTheQtWindowsRaiseTheSameEvents)
{
    auto app = startApp(true);
    auto e0 = app->activeExplorer();
    hook(Variant(e0), "E0");
    int opened = 0;
    connections.append(Variant(app).get(QStringLiteral("Inspectors")).toObject()->advise(
        QStringLiteral("NewInspector"), [&](const Args&) { ++opened; }));
    auto* table = drive::widget(e0)->findChild<QTableWidget*>();
    ASSERT_TRUE(table);
    table->selectRow(2);
    EXPECT_EQ(log, QStringList({"E0.SelectionChange"}));
    // Row 2 is the undeliverable notice, and 46 is Outlook's class number for a report item. The
    // selection must therefore follow the row and give the item its own kind.
    EXPECT_EQ(Variant(e0).get(QStringLiteral("Selection")).call(QStringLiteral("Item"), {1}).get(QStringLiteral("Class")).toLong(), 46);
    // Emitting the signal stands in for the mouse, so no coordinates or visible cells are needed.
    emit table->cellDoubleClicked(0, 0);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(app->inspectors().size(), 1);
    drive::widget(app->inspectors().first())->close();
    // Lets work that the close has put in the event queue finish before the windows are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(app->inspectors().size(), 0);
}

TEST_F(WindowsTest, AttachLadderGivesTheRunningInstance)
{
    // The names must be registered before GetObject or CreateObject can resolve them, and the
    // store goes in through the environment because neither call takes a path.
    registerProgIds();
    qputenv("QUILLMAR_STORE", root.toUtf8());
    // With no instance running, GetObject raises 429, the Visual Basic error for a component that
    // cannot be created. A script relies on this to go on to CreateObject, as the next step does.
    EXPECT_EQ(errorOf([] { qm::automation::GetObject(QStringLiteral("Outlook.Application")); }), 429);
    const ObjectPtr created = qm::automation::CreateObject(QStringLiteral("Outlook.Application"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->typeName(), "Application");
    EXPECT_EQ(Variant(created).get(QStringLiteral("ActiveExplorer")).get(QStringLiteral("CurrentFolder")).get(QStringLiteral("Name")).toString(), "Inbox");
    // Scripts try versioned names in turn. All seven, from 9 to 15, must lead to the instance
    // already running, compared here by pointer.
    for (int v = 9; v <= 15; ++v)
        EXPECT_EQ(qm::automation::GetObject(QStringLiteral("Outlook.Application.%1").arg(v)), created);
    // CreateObject does not start a second instance while one is running.
    EXPECT_EQ(qm::automation::CreateObject(QStringLiteral("Outlook.Application.15")), created);
    qunsetenv("QUILLMAR_STORE");
}

TEST_F(WindowsTest, ItemAddFiresWhenAFileLandsInTheFolder)
{
    auto app = startApp(false);
    const Variant items = Variant(app->store().defaultFolder(defaultFolder::Inbox)).get(QStringLiteral("Items"));
    // Reading the count gives the starting point of 3 from which the deliveries below are counted.
    EXPECT_EQ(items.get(QStringLiteral("Count")).toLong(), 3);
    QStringList added;
    Connection c = items.toObject()->advise(QStringLiteral("ItemAdd"), [&](const Args& args) {
        added << args[0].get(QStringLiteral("Subject")).toString();
    });
    // Delivered as a Maildir deliverer does: written to tmp/, renamed into new/.
    const QString tmp = write("Inbox/tmp/1709700000.9.host", "From: x@example.org\r\nSubject: Fresh\r\n"
                                                             "Date: Sat, 9 Mar 2024 10:00:00 +0100\r\n\r\nhi\r\n");
    // The rename puts the finished file into new/ in one step, so a folder watcher cannot see a
    // half-written message there.
    ASSERT_TRUE(QFile::rename(tmp, root + "/Inbox/new/1709700000.9.host"));
    QElapsedTimer t;
    t.start();
    // The arrival is noticed through the event loop, which the test has to turn itself. It gives
    // up after 5 seconds, so a missed notification fails the comparison below instead of hanging.
    while (added.isEmpty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(added, QStringList({"Fresh"}));
    // Asked of the same collection as before: it has grown from 3 to 4 without being fetched
    // again.
    EXPECT_EQ(items.get(QStringLiteral("Count")).toLong(), 4);
    // An explorer on the folder shows the new mail too.
    auto e = app->openExplorer(app->store().defaultFolder(defaultFolder::Inbox));
    // This mail has no Date header, and it still has to be listed, as the last row.
    const QString tmp2 = write("Inbox/tmp/1709700001.9.host", "From: y@example.org\r\nSubject: Fresher\r\n\r\nhi\r\n");
    ASSERT_TRUE(QFile::rename(tmp2, root + "/Inbox/new/1709700001.9.host"));
    t.restart();
    while (added.size() < 2 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Three fixture mails and two deliveries make 5. It is an assertion because last() below needs
    // a row to exist.
    ASSERT_EQ(drive::rows(e).size(), 5);
    EXPECT_EQ(drive::rows(e).last()->get(QStringLiteral("Subject")).toString(), "Fresher");
}

} // namespace
