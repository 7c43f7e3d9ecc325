// With the MAPI library present: the wrappers, the user's name on the folder label and the
// library's clean-up when the PIM program goes.

#include "OutlookFixture.h"

#include "platform/mapi/Library.h"

namespace qm::test {
namespace {

class LibraryTest : public OutlookTest {
protected:
    void SetUp() override
    {
        OutlookTest::SetUp();
        qunsetenv("QUILLMAR_MAPI");
        writeFile(home.configHome() + QStringLiteral("/Quillmar/store.ini"), "[Mapi]\nCurrentUser=Ines Duarte\n");
        mapi::registerProgIds();
        ics("Calendar", "a1", "VEVENT", "SUMMARY:Standup\r\nDTSTART:20260302T090000\r\nDTEND:20260302T091500\r\n");
    }
};

TEST_F(LibraryTest, RowsAreReadThroughTheWrappersAndTheLabelNamesTheUser)
{
    start();
    const app::OutlookSession& s = app::state().session;
    ASSERT_TRUE(s.RdoActive);
    for (const automation::Variant* w : {&s.SafeAppointment, &s.SafeMail, &s.SafeContact, &s.SafeDistList,
                                         &s.SafeJournal, &s.SafeTask})
        EXPECT_TRUE(w->typeName().startsWith(QStringLiteral("Safe"))) << w->typeName().toStdString();
    EXPECT_FALSE(window->EMLImport->isHidden());

    list("Calendar", {"Standup"});
    EXPECT_EQ(window->KALNAME->text(), QStringLiteral("Calendar (Ines Duarte)"));
    EXPECT_EQ(column(5), (QStringList{"Standup"}));
    // The list holds the item itself, never the wrapper.
    EXPECT_EQ(app::state().items.item(1).typeName(), QStringLiteral("AppointmentItem"));
    EXPECT_EQ(s.SafeAppointment.typeName(), QStringLiteral("SafeAppointmentItem"));

    // The PIM program closing its last window: the library is cleaned up, the wrappers stay. The
    // clean-up reaches a session still held elsewhere, which lets go of the profile too.
    const automation::Variant held = s.RdoSession;
    ASSERT_TRUE(held.get(QStringLiteral("LoggedOn")).toBool());
    outlook::drive::close(activeExplorer());
    EXPECT_FALSE(s.RdoActive);
    EXPECT_TRUE(s.RdoSession.isNothing());
    EXPECT_FALSE(held.get(QStringLiteral("LoggedOn")).toBool());
    EXPECT_EQ(s.SafeAppointment.typeName(), QStringLiteral("SafeAppointmentItem"));
}

} // namespace
} // namespace qm::test
