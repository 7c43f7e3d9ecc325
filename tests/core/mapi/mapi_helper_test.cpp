#include "app/Language.h"
#include "app/MapiHelper.h"
#include "app/SharedState.h"

#include "platform/automation/CreateObject.h"
#include "platform/mapi/Library.h"
#include "platform/mapi/Session.h"
#include "platform/mapi/TestStore.h"
#include "platform/win/Registry.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::automation;

namespace {

const QString OutlookKey = QStringLiteral("SOFTWARE\\Microsoft\\Office\\14.0\\Outlook");
const QByteArray EnglishLabels = "None/Important/Business/Personal/Holiday/Must attend/Travel required/"
                                 "Needs Preparation/Birthday/Anniversary/Phone Call";

class MapiHelper : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv("QUILLMAR_MAPI");
        app::resetState();
        mapi::registerProgIds();
        useLabels(EnglishLabels);
        app::state().session.OutlookApp = store.app();
    }
    void TearDown() override
    {
        win::regDeleteValue(win::HKEY_LOCAL_MACHINE, OutlookKey, QStringLiteral("Bitness"));
        app::resetState();
    }

    // The common INI file's colour-label list, and the language table built from it.
    void useLabels(const QByteArray& list)
    {
        const QString ini = QDir::tempPath() + QStringLiteral("/common-mapi.ini");
        test::writeFile(ini, "[Lang]\r\nS22=Language\r\nS26=Edit\r\nS37=" + list + "\r\n");
        app::state().settings.LangIniPath = ini;
        app::BuildLanguageTable();
    }

    // Runs InitMapiHelper and tells how many sessions it created.
    int initCountingSessions()
    {
        int created = 0;
        ProgIdOverride counting(QStringLiteral("RDOTovanel.RDOSession"), [&](const CreateRequest&) -> ObjectPtr {
            if (!mapi::libraryPresent())
                return nullptr;
            ++created;
            return std::make_shared<mapi::RdoSession>();
        });
        app::InitMapiHelper();
        return created;
    }

    test::TestStore store;
};

TEST_F(MapiHelper, SixtyFourBitVersion14SkipsTheLibrary)
{
    struct Case {
        const char* bitness; // nullptr: no value
        int sessions;
        bool active;
    };
    const Case cases[] = {{"x64", 0, false}, {"x86", 1, true}, {"X64", 1, true}, {nullptr, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitness ? c.bitness : "none");
        app::resetState();
        app::state().session.OutlookApp = store.app();
        if (c.bitness)
            win::regSetString(win::HKEY_LOCAL_MACHINE, OutlookKey, QStringLiteral("Bitness"), QString::fromLatin1(c.bitness));
        else
            win::regDeleteValue(win::HKEY_LOCAL_MACHINE, OutlookKey, QStringLiteral("Bitness"));
        EXPECT_EQ(initCountingSessions(), c.sessions);
        EXPECT_EQ(app::state().session.RdoActive, c.active);
        EXPECT_EQ(app::state().session.RdoSession.isObject() && !app::state().session.RdoSession.isNothing(),
                  c.sessions == 1);
    }
}

TEST_F(MapiHelper, ActiveOnlyWhenCreatedAndConnected)
{
    // The library missing: nothing is created.
    {
        test::MapiSetting off(QStringLiteral("Present"), QStringLiteral("false"));
        EXPECT_EQ(initCountingSessions(), 0);
        EXPECT_FALSE(app::state().session.RdoActive);
        EXPECT_FALSE(app::state().session.RdoSession.isObject() && !app::state().session.RdoSession.isNothing());
    }
    // No PIM program to connect to: the session stays, unconnected, and still tells the user.
    app::state().session.OutlookApp = Variant::nothing();
    EXPECT_EQ(initCountingSessions(), 1);
    EXPECT_FALSE(app::state().session.RdoActive);
    ASSERT_TRUE(app::state().session.RdoSession.isObject());
    EXPECT_FALSE(app::state().session.RdoSession.get(QStringLiteral("CurrentUser")).toString().isEmpty());
    EXPECT_FALSE(app::state().session.RdoSession.get(QStringLiteral("LoggedOn")).toBool());

    app::state().session.OutlookApp = store.app();
    app::InitMapiHelper();
    EXPECT_TRUE(app::state().session.RdoActive);
    EXPECT_TRUE(app::state().session.RdoSession.get(QStringLiteral("LoggedOn")).toBool());
}

TEST_F(MapiHelper, LabelNamesFromTheLanguageList)
{
    app::InitMapiHelper();
    ASSERT_TRUE(app::state().session.RdoActive);
    EXPECT_EQ(app::GetAppointmentLabel(store.item(9, QStringLiteral("Weekly planning"))), QStringLiteral("Personal"));
    EXPECT_EQ(app::GetAppointmentLabel(store.item(9, QStringLiteral("No label"))), QStringLiteral("None"));
    // Label 11 is past the eleven pieces.
    EXPECT_EQ(app::GetAppointmentLabel(store.item(9, QStringLiteral("Label eleven"))), QString());

    // Every occurrence reads the label of its series.
    Variant items = store.folder(9).get(QStringLiteral("Items"));
    items.call(QStringLiteral("Sort"), {QStringLiteral("[Start]")});
    items.set(QStringLiteral("IncludeRecurrences"), true);
    int occurrences = 0;
    for (const Variant& i : items.toObject()->enumerate()) {
        if (i.get(QStringLiteral("Subject")).toString() != QLatin1String("Weekly planning"))
            continue;
        ++occurrences;
        EXPECT_EQ(app::GetAppointmentLabel(i), QStringLiteral("Personal"));
    }
    EXPECT_EQ(occurrences, 4);

    // The built-in German list starts with an empty piece.
    test::writeFile(app::state().settings.LangIniPath, "[Lang]\r\n");
    app::BuildLanguageTable();
    EXPECT_EQ(app::GetAppointmentLabel(store.item(9, QStringLiteral("Weekly planning"))), QStringLiteral("Privat"));
    EXPECT_EQ(app::GetAppointmentLabel(store.item(9, QStringLiteral("No label"))), QString());

    // Without the library every label is the first piece; so is a failure (an object that is not an item).
    useLabels(EnglishLabels);
    EXPECT_EQ(app::GetAppointmentLabel(store.folder(9)), QStringLiteral("None"));
    app::state().session.RdoActive = false;
    EXPECT_EQ(app::GetAppointmentLabel(store.item(9, QStringLiteral("Weekly planning"))), QStringLiteral("None"));
}

TEST_F(MapiHelper, TaskFrequencyDailyOtherOrUnknown)
{
    app::InitMapiHelper();
    ASSERT_TRUE(app::state().session.RdoActive);
    const std::pair<const char*, int> cases[] = {{"Daily", 0}, {"Weekly", 1}, {"Monthly", 1}, {"Yearly", 1}, {"Once", 0}};
    for (const auto& [subject, expected] : cases)
        EXPECT_EQ(app::GetTaskRecurFrequency(store.item(13, QString::fromLatin1(subject))), expected) << subject;
    // Without the library the frequency is unknown.
    app::state().session.RdoActive = false;
    for (const auto& [subject, expected] : cases)
        EXPECT_EQ(app::GetTaskRecurFrequency(store.item(13, QString::fromLatin1(subject))), 99) << subject;
}

} // namespace
