// The seen-item store over the engine stand-in: the ProgID ladder and its message, the file per
// folder, and what Add, Find and Del answer.

#include "app/Settings.h"
#include "app/clsDeleted.h"
#include "platform/automation/CreateObject.h"
#include "platform/automation/Error.h"
#include "platform/dao/Dao.h"
#include "platform/win/MessageBox.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

using namespace qm;

namespace {

// Builds a factory that raises the given automation error instead of returning an object. The
// lambda keeps only the text pointer and reads it when called, so the text must outlive the
// factory, as the string literals passed below do.
automation::ObjectFactory failing(long number, const char* text)
{
    return [number, text](const automation::CreateRequest&) -> automation::ObjectPtr {
        automation::raise(number, QString::fromLatin1(text));
    };
}

} // namespace

TEST(SeenStore, EngineLadderTakesTheFirstThatComesAndTellsWhenNoneDoes)
{
    dao::registerProgIds();
    // Created before any override exists, so that the cases can hand out this one working engine
    // under whichever ProgID they allow.
    const automation::ObjectPtr engine = automation::CreateObject(QStringLiteral("DAO.DBEngine"));
    const auto real = [engine](const automation::CreateRequest&) { return engine; };
    struct Case {
        const char* what;
        bool ok36, ok35, okPlain;
    } cases[] = {
        {"3.6 present", true, false, false},
        {"only 3.5", false, true, false},
        {"only the plain ProgID", false, false, true},
        {"none", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dao::registerProgIds();
        // Filled only where the plain ProgID must fail; left empty, the registered engine answers,
        // as in the third case.
        std::optional<automation::ProgIdOverride> plain;
        if (!c.okPlain)
            plain.emplace(QStringLiteral("DAO.DBEngine"), failing(429, "ActiveX component can't create object"));
        automation::ProgIdOverride v36(QStringLiteral("DAO.DBEngine.36"), c.ok36 ? automation::ObjectFactory(real)
                                                                                 : failing(429, "Class not registered (3.6)"));
        // Number and text differ from the 3.6 failure, so the message check can tell which rung's
        // error is shown.
        automation::ProgIdOverride v35(QStringLiteral("DAO.DBEngine.35"), c.ok35 ? automation::ObjectFactory(real)
                                                                                 : failing(70, "Permission denied"));
        // Stands before the store, so a box raised while the store is constructed is counted too.
        win::MessageBoxScript boxes;
        app::clsDeleted store;
        const bool any = c.ok36 || c.ok35 || c.okPlain;
        EXPECT_EQ(store.hasEngine(), any);
        if (any) {
            EXPECT_EQ(boxes.count(), 0);
            continue;
        }
        // Only the "none" case gets here. The box must quote the 3.6 error, 429, not the later 70
        // or the plain ProgID's text.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("ActiveX DAO.DBEngine (dao360.dll) not found!\n"
                                                          "(429: Class not registered (3.6))\n\n"
                                                          "Monitor can not run - ask for support..."));
        EXPECT_EQ(boxes.boxes()[0].buttons, win::vb::Critical | win::vb::OKOnly);
        EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Quillmar"));
    }
    dao::registerProgIds();
}

TEST(SeenStore, OneFilePerFolderRemembersEachEntryIdOnce)
{
    test::TempHome home;
    dao::registerProgIds();
    const QString userDir = home.configHome() + QStringLiteral("/Quillmar");
    QDir().mkpath(userDir);
    const QString id = QStringLiteral("0A1B2C3D4E5F60718293A4B5C6D7E8F901234567");
    EXPECT_EQ(app::clsDeleted::storePath(id), userDir + QLatin1Char('/') + id + QStringLiteral(".mdb"));

    // The second id must be kept as plain data despite its quotes and SQL. The last two are 300
    // characters long and differ only in the final one, so cutting or comparing a prefix would
    // merge them.
    const QStringList ids{QStringLiteral("00000000ABCDEF"), QStringLiteral("it's \"quoted\"; DROP TABLE Store; --"),
                          QString(300, QLatin1Char('F')), QString(299, QLatin1Char('F')) + QLatin1Char('E')};
    {
        app::clsDeleted store;
        store.Init(id);
        EXPECT_TRUE(QFileInfo::exists(app::clsDeleted::storePath(id)));
        EXPECT_EQ(store.getTimeStamp().size(), 14);
        // An empty id is accepted without an error but leaves no row; the row count further down
        // would show one.
        store.Add(QString());
        EXPECT_FALSE(store.Find(QString()));
        // Eight Adds for four ids must end as four rows.
        for (const QString& e : ids) {
            store.Add(e);
            store.Add(e);
        }
        for (const QString& e : ids)
            EXPECT_TRUE(store.Find(e)) << e.toStdString();
        // One character longer than the third id: a lookup cut to 300 would wrongly find it.
        EXPECT_FALSE(store.Find(QString(301, QLatin1Char('F'))));
        EXPECT_FALSE(store.Find(QStringLiteral("it's")));
    }
    // Opened again: the rows are still there, once each; Del takes one away.
    app::clsDeleted again;
    // Init on an existing file keeps its rows; it doesn't start an empty store.
    again.Init(id);
    QStringList rows;
    again.GetFirst();
    while (!again.Eof()) {
        rows << again.getUID();
        again.MoveNext();
    }
    // Ends the walk over the rows only: Del and Find below still work without another Init.
    again.CloseIt();
    EXPECT_EQ(rows.size(), ids.size());
    for (const QString& e : ids)
        EXPECT_EQ(rows.count(e), 1);
    again.Del(ids[1]);
    EXPECT_FALSE(again.Find(ids[1]));
    EXPECT_TRUE(again.Find(ids[0]));
}

TEST(SeenStore, StoreThatCannotBeOpenedRaisesTheEnginesError)
{
    test::TempHome home;
    dao::registerProgIds();
    const QString userDir = home.configHome() + QStringLiteral("/Quillmar");
    test::writeFile(userDir + QStringLiteral("/BAD.mdb"), "this is a note, not a database\n");
    app::clsDeleted store;
    try {
        // The id becomes the file name as it stands, so this opens BAD.mdb written above.
        store.Init(QStringLiteral("BAD"));
        FAIL() << "a text file opened as a store";
    } catch (const automation::AutomationError& e) {
        EXPECT_EQ(e.number(), dao::err::UnrecognizedFormat);
    }
    // Init leaves a file it rejects untouched, byte for byte; clearing it away is up to the
    // caller.
    EXPECT_EQ(test::readFile(userDir + QStringLiteral("/BAD.mdb")), QByteArray("this is a note, not a database\n"));
}
