// Following the PIM program's windows: what becomes the pending context and when, the slot
// limits, and letting go when its last window closes.

#include "OutlookFixture.h"

namespace qm::test {
namespace {

using automation::Variant;
using outlook::drive::activate;
using outlook::drive::close;

class TrackingTest : public OutlookTest {
protected:
    void SetUp() override
    {
        OutlookTest::SetUp();
        folder("Tasks", 3);
        ics("Tasks", "t1", "VTODO", "SUMMARY:Order pallets\r\n");
        ics("Calendar", "a1", "VEVENT", "SUMMARY:Standup\r\nDTSTART:20260302T090000\r\nDTEND:20260302T091500\r\n");
        ics("Calendar", "a2", "VEVENT", "SUMMARY:Review\r\nDTSTART:20260303T140000\r\nDTEND:20260303T150000\r\n");
        mail("Inbox", "m1", "From: Ana <ana@example.org>\nTo: me@example.org\nSubject: Hello\n"
                            "Date: Mon, 02 Mar 2026 08:00:00 +0000\nX-QM-Received-Time: 2026-03-02T08:01:00\n\nHi\n");
        start();
    }
    const app::OutlookContext& context() const { return app::state().context; }
};

TEST_F(TrackingTest, ATaskOpenedIsCurrentAtOnceAMailOnlyOnActivation)
{
    // Seen between the window's new-inspector handler and the window's first activation.
    int classOnOpen = -1;
    auto probe = app::adviseOn(Variant(pim()->get(QStringLiteral("Inspectors"))), QStringLiteral("NewInspector"),
                               [&](const automation::Args&) { classOnOpen = context().CurClass; });

    select("Calendar", {"Standup"});
    ASSERT_EQ(context().CurClass, 26);
    pim()->openInspector(items("Inbox", {"Hello"}).first());
    EXPECT_EQ(classOnOpen, 26); // the mail waits for its window's activation
    EXPECT_EQ(context().CurClass, 43);
    EXPECT_TRUE(context().CurOtherItem.is(Variant(items("Inbox", {"Hello"}).first())));
    EXPECT_TRUE(context().CurSelection.isNothing());

    select("Calendar", {"Standup"});
    pim()->openInspector(items("Tasks", {"Order pallets"}).first());
    EXPECT_EQ(classOnOpen, 48);
    EXPECT_TRUE(context().CurTask.is(Variant(items("Tasks", {"Order pallets"}).first())));
    EXPECT_TRUE(context().CurSelection.isNothing());
    EXPECT_EQ(context().CurFolder.get(QStringLiteral("Name")).toString(), QStringLiteral("Tasks"));
}

TEST_F(TrackingTest, ASelectionInABackgroundExplorerChangesNothing)
{
    const auto first = activeExplorer();
    const auto second = pim()->openExplorer(storeFolder(QStringLiteral("Inbox")));
    EXPECT_TRUE(window->tracker().E(1).is(Variant(automation::ObjectPtr(second))));
    selectIn(first, "Calendar", {"Review"}); // the first explorer, activated again
    ASSERT_TRUE(activeExplorer() == first);
    const Variant before = context().CurSelection;

    outlook::drive::selectItems(second, items("Inbox", {"Hello"}));
    EXPECT_EQ(context().CurClass, 26);
    EXPECT_TRUE(context().CurSelection.is(before));

    activate(second);
    EXPECT_EQ(context().CurClass, 43);
    EXPECT_EQ(context().CurFolder.get(QStringLiteral("Name")).toString(), QStringLiteral("Inbox"));
}

TEST_F(TrackingTest, AnEmptySelectionLeavesNothingPending)
{
    select("Calendar", {});
    EXPECT_EQ(context().CurClass, 0);
    EXPECT_TRUE(context().CurSelection.isNothing());
}

TEST_F(TrackingTest, AnOccurrencesFolderIsTheCalendarNotItsSeries)
{
    ics("Calendar", "s1", "VEVENT",
        "SUMMARY:Weekly\r\nDTSTART:20260302T100000\r\nDTEND:20260302T110000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n");
    pim()->store().folderByPath(QStringLiteral("Calendar"))->rescan();
    const auto master = items("Calendar", {"Weekly"}).first();
    const auto occurrence = outlook::Item::occurrence(master, QDateTime(QDate(2026, 3, 9), QTime(10, 0)),
                                                      QDateTime(QDate(2026, 3, 9), QTime(10, 0)),
                                                      QDateTime(QDate(2026, 3, 9), QTime(11, 0)));
    ASSERT_EQ(Variant(occurrence).get(QStringLiteral("Parent")).typeName(), QStringLiteral("AppointmentItem"));
    window->tracker().SetCurrentItem(Variant(occurrence));
    EXPECT_EQ(context().CurClass, 26);
    EXPECT_EQ(context().CurFolder.get(QStringLiteral("Name")).toString(), QStringLiteral("Calendar"));
    EXPECT_EQ(context().CurFolder.get(QStringLiteral("Class")).toLong(), 2);
}

TEST_F(TrackingTest, TheEleventhInspectorIsNotTracked)
{
    const auto item = items("Calendar", {"Standup"}).first();
    QList<outlook::InspectorPtr> opened;
    for (int i = 0; i < 11; ++i)
        opened << pim()->openInspector(item);
    for (int k = 0; k < 10; ++k)
        EXPECT_TRUE(window->tracker().I(k).is(Variant(automation::ObjectPtr(opened[k])))) << k;
    for (int k = 0; k < 10; ++k)
        EXPECT_FALSE(window->tracker().I(k).is(Variant(automation::ObjectPtr(opened[10]))));

    // Its window closing reaches nobody; a tracked one's slot is freed and reused.
    close(opened[10]);
    close(opened[3]);
    EXPECT_FALSE(window->tracker().I(3).isObject() && !window->tracker().I(3).isNothing());
    const auto next = pim()->openInspector(item);
    EXPECT_TRUE(window->tracker().I(3).is(Variant(automation::ObjectPtr(next))));
    EXPECT_TRUE(window->tracker().attached());
}

TEST_F(TrackingTest, ClosingTheLastWindowLetsGoOfThePimProgram)
{
    const auto inspector = pim()->openInspector(items("Calendar", {"Review"}).first());
    const auto explorer = activeExplorer();
    close(explorer);
    EXPECT_TRUE(window->tracker().attached()); // an inspector is still open
    close(inspector);
    EXPECT_FALSE(window->tracker().attached());
    EXPECT_TRUE(app::state().session.OutlookApp.isNothing());
    EXPECT_TRUE(context().CurAppointment.isNothing());
    // The window stays usable without it.
    window->Command1_Click();
    EXPECT_FALSE(window->Ok->isEnabled());
}

TEST_F(TrackingTest, ClosingAnInspectorWhileAnExplorerIsOpenKeepsThePimProgram)
{
    const auto inspector = pim()->openInspector(items("Calendar", {"Review"}).first());
    ASSERT_TRUE(window->tracker().I(0).is(Variant(automation::ObjectPtr(inspector))));
    close(inspector);
    EXPECT_TRUE(window->tracker().attached());
    EXPECT_FALSE(app::state().session.OutlookApp.isNothing());
    // Still followed: a selection in the explorer becomes the context.
    select("Calendar", {"Standup"});
    EXPECT_EQ(context().CurClass, 26);
}

TEST_F(TrackingTest, TheInspectorAlreadyInTheFirstSlotTakesNoSecondOne)
{
    const auto inspector = pim()->openInspector(items("Inbox", {"Hello"}).first());
    const Variant first = window->tracker().I(0);
    ASSERT_TRUE(first.is(Variant(automation::ObjectPtr(inspector))));
    // Announced once more as new (the start-up's active inspector is announced so).
    window->tracker().PrintInspectors_NewInspector(first);
    EXPECT_FALSE(window->tracker().I(1).isObject() && !window->tracker().I(1).isNothing());
    // Another inspector gets the next slot.
    const auto second = pim()->openInspector(items("Calendar", {"Review"}).first());
    EXPECT_TRUE(window->tracker().I(1).is(Variant(automation::ObjectPtr(second))));
}

TEST_F(TrackingTest, ClosingTheWindowLetsGoOfThePimProgramWhoseWindowsStay)
{
    select("Calendar", {"Standup"});
    ASSERT_TRUE(window->tracker().attached());
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->tracker().attached());
    EXPECT_TRUE(app::state().session.OutlookApp.isNothing());
    EXPECT_TRUE(context().CurSelection.isNothing());
    // Its explorer is still open, but its events reach nobody now.
    EXPECT_FALSE(pim()->explorers().isEmpty());
    select("Calendar", {"Review"});
    EXPECT_TRUE(context().CurSelection.isNothing());
}

} // namespace
} // namespace qm::test
