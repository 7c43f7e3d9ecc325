// The engine reached as the seen-item store reaches it: by ProgID, late bound, over real SQLite files.

#include "platform/automation/CreateObject.h"
#include "platform/automation/Error.h"
#include "platform/dao/Dao.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

using namespace qm;
using automation::Variant;

namespace {

// Registers the ProgIDs before each creation, so a test can run alone or in any order.
Variant engine()
{
    dao::registerProgIds();
    return Variant(automation::CreateObject(QStringLiteral("DAO.DBEngine.36")));
}

// Runs the call and returns the number of the automation error it raised, or 0 when it raised
// none. Other exceptions pass through and fail the test, so they can't be mistaken for an engine
// error.
long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const automation::AutomationError& e) {
        return e.number();
    }
    return 0;
}

// The store's file as the seen-item store creates it.
void createStore(const Variant& dbe, const QString& path)
{
    Variant db = dbe.call(QStringLiteral("CreateDatabase"), {path, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0")});
    Variant td = db.call(QStringLiteral("CreateTableDef"), {QStringLiteral("Store")});
    // 10 is DAO's type number for text and 255 the declared size. The type is read back as 10
    // after reopening.
    Variant f = td.call(QStringLiteral("CreateField"), {QStringLiteral("UID"), 10, 255});
    // The order is fixed by how DAO builds a table: the field goes into the definition first, then
    // the definition into the database. The index is added afterwards, to the table that now
    // exists.
    td.get(QStringLiteral("Fields")).call(QStringLiteral("Append"), {f});
    db.get(QStringLiteral("TableDefs")).call(QStringLiteral("Append"), {td});
    Variant ix = td.call(QStringLiteral("CreateIndex"), {QStringLiteral("PrimaryKey")});
    ix.set(QStringLiteral("Primary"), true);
    // Unique is set to false although the index is primary. Primary wins: the reopened index
    // reports Unique as true and a repeated value is refused.
    ix.set(QStringLiteral("Unique"), false);
    ix.get(QStringLiteral("Fields")).call(QStringLiteral("Append"), {ix.call(QStringLiteral("CreateField"), {QStringLiteral("UID")})});
    td.get(QStringLiteral("Indexes")).call(QStringLiteral("Append"), {ix});
    db.call(QStringLiteral("Close"));
}

// Opens an existing file through the first workspace. It doesn't create one; a missing file raises
// FileNotFound.
Variant openStore(const Variant& dbe, const QString& path)
{
    return dbe.call(QStringLiteral("Workspaces"), {0}).call(QStringLiteral("OpenDatabase"), {path});
}

// The rows whose UID is the value, through a query whose parameter carries it.
Variant byUid(const Variant& db, const QString& uid)
{
    // The value never becomes part of the SQL text, so quotes, semicolons and brackets in it need
    // no escaping. The brackets in the query mark pUID as the declared parameter.
    Variant qd = db.call(QStringLiteral("CreateQueryDef"),
                         {QString(), QStringLiteral("PARAMETERS pUID Text ( 255 ); SELECT UID FROM Store WHERE UID = [pUID]")});
    // Assigns to Parameters("pUID"): the third argument is the index, the second the value. This
    // must come before OpenRecordset, which fails with TooFewParameters when a declared parameter
    // has no value.
    qd.set(QStringLiteral("Parameters"), uid, {QStringLiteral("pUID")});
    return qd.call(QStringLiteral("OpenRecordset"));
}

// Inserts the value only if no row matches, so adding it twice leaves one row. The match ignores
// letter case, so "e1" would not be added after "E1".
void add(const Variant& db, const QString& uid)
{
    Variant rs = byUid(db, uid);
    if (rs.get(QStringLiteral("EOF")).toBool()) {
        // AddNew starts a pending row, the field is filled, and Update writes it. The row goes in
        // through the same recordset that found nothing.
        rs.call(QStringLiteral("AddNew"));
        rs.call(QStringLiteral("Fields"), {QStringLiteral("UID")}).set(QStringLiteral("Value"), uid);
        rs.call(QStringLiteral("Update"));
    }
    rs.call(QStringLiteral("Close"));
}

// A count query gives one row even for an empty table, so the first field can be read without
// testing EOF. On a closed database the call raises ObjectClosed, which a test below relies on.
int rowCount(const Variant& db)
{
    Variant rs = db.call(QStringLiteral("OpenRecordset"), {QStringLiteral("SELECT count(*) AS n FROM Store")});
    return rs.call(QStringLiteral("Fields"), {0}).get(QStringLiteral("Value")).toLong();
}

// What the file holds, read with SQLite itself.
QStringList schemaOf(const QString& path)
{
    sqlite3* db = nullptr;
    QStringList out;
    // Opened read-only so that looking at the file can't change it. If the open fails the list
    // stays empty and the caller's comparison fails.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // -1 makes SQLite read the statement up to its terminating zero. Ordering by type and then
        // name fixes the result, so "index" comes before "table" whatever the order of creation.
        sqlite3_prepare_v2(db, "SELECT type, name, tbl_name FROM sqlite_master ORDER BY type, name", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QStringLiteral("%1 %2 on %3").arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                                                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))));
        sqlite3_finalize(st);
    }
    // Called on the failure path too, because SQLite usually hands out a handle even when the open
    // fails, and closing a null one does nothing.
    sqlite3_close(db);
    return out;
}

} // namespace

TEST(DaoEngine, EveryProgIdOfTheLadderGivesTheEngine)
{
    dao::registerProgIds();
    // Each ProgID must lead to a working engine, so the default workspace is fetched as well as
    // the type name.
    for (const QString& id : dao::engineProgIds()) {
        Variant e(automation::CreateObject(id));
        EXPECT_EQ(e.typeName(), QStringLiteral("DBEngine")) << id.toStdString();
        EXPECT_EQ(e.call(QStringLiteral("Workspaces"), {0}).typeName(), QStringLiteral("Workspace"));
    }
}

TEST(DaoStore, CreatedFileHoldsTableFieldAndIndexAndReopensUnchanged)
{
    test::TempHome home;
    const QString path = home.path() + QStringLiteral("/ABC.mdb");
    const Variant dbe = engine();
    createStore(dbe, path);
    // Closed: the log is folded back in, only the file itself is left.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_EQ(schemaOf(path), (QStringList{QStringLiteral("index PrimaryKey on Store"), QStringLiteral("table Store on Store")}));

    Variant db = openStore(dbe, path);
    // The second E1 finds the first and adds nothing, so three calls leave 2 rows.
    add(db, QStringLiteral("E1"));
    add(db, QStringLiteral("E1"));
    add(db, QStringLiteral("E2"));
    EXPECT_EQ(rowCount(db), 2);
    Variant td = db.call(QStringLiteral("TableDefs"), {QStringLiteral("Store")});
    EXPECT_EQ(td.call(QStringLiteral("Fields"), {QStringLiteral("UID")}).get(QStringLiteral("Type")).toLong(), 10);
    // createStore asked for false here; true shows that the primary flag decided.
    EXPECT_EQ(td.call(QStringLiteral("Indexes"), {QStringLiteral("PrimaryKey")}).get(QStringLiteral("Unique")).toBool(), true);
    db.call(QStringLiteral("Close"));

    // A second open reads the rows from the file, which shows that they were kept by the close and
    // not just held by the first connection.
    db = openStore(dbe, path);
    EXPECT_EQ(rowCount(db), 2);
    EXPECT_FALSE(byUid(db, QStringLiteral("E2")).get(QStringLiteral("EOF")).toBool());
    EXPECT_TRUE(byUid(db, QStringLiteral("E3")).get(QStringLiteral("EOF")).toBool());
    // The engine's text compares without regard to letter case.
    EXPECT_FALSE(byUid(db, QStringLiteral("e2")).get(QStringLiteral("EOF")).toBool());
    db.call(QStringLiteral("Close"));
    // The Variant still holds the database object after Close, but using it raises an error
    // instead of reopening the file.
    EXPECT_EQ(errorOf([&] { rowCount(db); }), dao::err::ObjectClosed);
    // The file is already there, so creation is refused and the existing store is not overwritten.
    EXPECT_EQ(errorOf([&] { createStore(dbe, path); }), dao::err::DatabaseExists);
}

TEST(DaoStore, ValuesThatLookLikeSqlAreStoredAndFoundAsThemselves)
{
    test::TempHome home;
    const QString path = home.path() + QStringLiteral("/S.mdb");
    const Variant dbe = engine();
    createStore(dbe, path);
    Variant db = openStore(dbe, path);
    // Each value would change the meaning of a query if it were pasted into the text: quotes, a
    // second statement, the parameter's own name, wildcards and date marks. The long one has 303
    // characters, above the declared size of 255, and must still come back whole. The values
    // differ even without regard to case, so add skips none and the count equals the list's size.
    const QStringList values{
        QStringLiteral("O'Brien"),
        QStringLiteral("x' OR '1'='1"),
        QStringLiteral("a\"b\"\"c"),
        QStringLiteral("E1'; DROP TABLE Store; --"),
        QStringLiteral("[pUID]"),
        QStringLiteral("pUID"),
        QStringLiteral("%_*?#1/1/2000#"),
        QString(300, QLatin1Char('A')) + QStringLiteral("'\";"),
        QStringLiteral("Grüße 日本"),
    };
    for (const QString& v : values)
        add(db, v);
    EXPECT_EQ(rowCount(db), values.size());
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        Variant rs = byUid(db, v);
        ASSERT_FALSE(rs.get(QStringLiteral("EOF")).toBool());
        EXPECT_EQ(rs.get(QStringLiteral("UID")).toString(), v);
        // One step has to reach the end. A value read as a condition or a pattern, such as the one
        // with OR or the one with % and *, would match further rows.
        rs.call(QStringLiteral("MoveNext"));
        EXPECT_TRUE(rs.get(QStringLiteral("EOF")).toBool());
    }
    // A value that was not stored finds nothing, although "x' OR '1'='1" begins with it.
    EXPECT_TRUE(byUid(db, QStringLiteral("x")).get(QStringLiteral("EOF")).toBool());

    // FindFirst binds the literals of its criteria; a second statement after the criteria is refused.
    Variant rs = db.call(QStringLiteral("OpenRecordset"), {QStringLiteral("Store")});
    // Inside single quotes a doubled quote stands for one, so the literal reads E1'; DROP TABLE
    // Store; -- and equals values[3]. The semicolons belong to the text and don't end the
    // criteria.
    rs.call(QStringLiteral("FindFirst"), {QStringLiteral("UID = 'E1''; DROP TABLE Store; --'")});
    EXPECT_FALSE(rs.get(QStringLiteral("NoMatch")).toBool());
    EXPECT_EQ(rs.get(QStringLiteral("UID")).toString(), values[3]);
    // The same rule for double quotes: "a""b""""c" reads a"b""c, which is values[2].
    rs.call(QStringLiteral("FindFirst"), {QStringLiteral("UID = \"a\"\"b\"\"\"\"c\"")});
    EXPECT_FALSE(rs.get(QStringLiteral("NoMatch")).toBool());
    rs.call(QStringLiteral("FindFirst"), {QStringLiteral("UID = 'nobody'")});
    EXPECT_TRUE(rs.get(QStringLiteral("NoMatch")).toBool());
    // Here the quote closes after x, so the semicolon really does start a second statement. The
    // next check leaves a literal open, which is a syntax error instead.
    EXPECT_EQ(errorOf([&] { rs.call(QStringLiteral("FindFirst"), {QStringLiteral("UID = 'x'; DELETE FROM Store")}); }), 3142);
    EXPECT_EQ(errorOf([&] { rs.call(QStringLiteral("FindFirst"), {QStringLiteral("UID = 'open")}); }), dao::err::ExpressionSyntax);
    rs.call(QStringLiteral("Close"));
    // The count is unchanged, so neither the DROP text nor the refused DELETE was carried out.
    EXPECT_EQ(rowCount(db), values.size());
    db.call(QStringLiteral("Close"));
}

TEST(DaoStore, RecordsetsMoveEditDeleteAndRefuseWhatTheyCannotDo)
{
    test::TempHome home;
    const QString path = home.path() + QStringLiteral("/R.mdb");
    const Variant dbe = engine();
    createStore(dbe, path);
    Variant db = openStore(dbe, path);
    for (const char* v : {"A", "B", "C"})
        add(db, QString::fromLatin1(v));

    // ORDER BY fixes the positions the steps below depend on: A, then B, then C.
    Variant rs = db.call(QStringLiteral("OpenRecordset"), {QStringLiteral("SELECT * FROM Store ORDER BY UID")});
    EXPECT_EQ(rs.get(QStringLiteral("RecordCount")).toLong(), 3);
    rs.call(QStringLiteral("MoveNext"));
    // Edit opens the current row for change and Update writes it. The recordset stays on that row,
    // so the new value can be read at once.
    rs.call(QStringLiteral("Edit"));
    rs.set(QStringLiteral("Fields"), QStringLiteral("B2"), {QStringLiteral("UID")});
    rs.call(QStringLiteral("Update"));
    EXPECT_EQ(rs.get(QStringLiteral("UID")).toString(), QStringLiteral("B2"));
    rs.call(QStringLiteral("MoveNext"));
    // Delete doesn't move on. The position stays on the removed row, where reading a field raises
    // RecordDeleted, until MoveNext leaves it; after C that is the end.
    rs.call(QStringLiteral("Delete"));
    EXPECT_EQ(errorOf([&] { rs.get(QStringLiteral("UID")); }), dao::err::RecordDeleted);
    rs.call(QStringLiteral("MoveNext"));
    EXPECT_TRUE(rs.get(QStringLiteral("EOF")).toBool());
    // Reaching the end is allowed, but stepping beyond it is an error, so loops have to test EOF
    // before they move.
    EXPECT_EQ(errorOf([&] { rs.call(QStringLiteral("MoveNext")); }), dao::err::NoCurrentRecord);
    // There is no pending AddNew or Edit here, as the earlier Update finished its own.
    EXPECT_EQ(errorOf([&] { rs.call(QStringLiteral("Update")); }), dao::err::UpdateWithoutAddNew);
    EXPECT_EQ(errorOf([&] { rs.get(QStringLiteral("Fields"), {QStringLiteral("Nope")}); }), dao::err::ItemNotFound);
    rs.call(QStringLiteral("Close"));
    EXPECT_EQ(errorOf([&] { rs.get(QStringLiteral("EOF")); }), dao::err::ObjectClosed);

    // Fresh queries confirm that the edit and the deletion reached the table and not just the open
    // recordset: 3 rows less C leaves 2.
    EXPECT_FALSE(byUid(db, QStringLiteral("B2")).get(QStringLiteral("EOF")).toBool());
    EXPECT_TRUE(byUid(db, QStringLiteral("C")).get(QStringLiteral("EOF")).toBool());
    EXPECT_EQ(rowCount(db), 2);

    // A primary index takes each value once.
    Variant t = db.call(QStringLiteral("OpenRecordset"), {QStringLiteral("Store")});
    t.call(QStringLiteral("AddNew"));
    t.set(QStringLiteral("UID"), QStringLiteral("A"));
    // The clash shows up at Update, when the row is written, and not when the field is set.
    EXPECT_EQ(errorOf([&] { t.call(QStringLiteral("Update")); }), dao::err::DuplicateKey);
    // Queries the engine cannot run tell why.
    Variant qd = db.call(QStringLiteral("CreateQueryDef"), {QString(), QStringLiteral("PARAMETERS p Text; SELECT * FROM Store WHERE UID = p")});
    // p is declared but gets no value. Creating the query succeeds; the error comes when it is
    // opened.
    EXPECT_EQ(errorOf([&] { qd.call(QStringLiteral("OpenRecordset")); }), dao::err::TooFewParameters);
    EXPECT_EQ(errorOf([&] { db.call(QStringLiteral("OpenRecordset"), {QStringLiteral("Nowhere")}); }), dao::err::InputTableMissing);
    // The whole text is refused, including the valid SELECT in front, and the count below shows
    // that the DELETE did not run.
    EXPECT_EQ(errorOf([&] { db.call(QStringLiteral("OpenRecordset"), {QStringLiteral("SELECT * FROM Store; DELETE FROM Store")}); }), 3142);
    EXPECT_EQ(rowCount(db), 2);
    db.call(QStringLiteral("Close"));
}

TEST(DaoStore, FilesThatCannotBeUsedRaiseTheEnginesErrors)
{
    test::TempHome home;
    const Variant dbe = engine();
    // 4096 bytes of x have no SQLite header, so the file exists and can be read but is no
    // database.
    const QString text = test::writeFile(home.path() + QStringLiteral("/text.mdb"), QByteArray(4096, 'x'));
    const QString dir = home.path() + QStringLiteral("/dir.mdb");
    QDir().mkpath(dir);
    // The calls are stored as lambdas and run later by errorOf, each under its own trace label.
    // They refer to this test's locals, so they can't outlive it.
    struct Case {
        const char* what;
        std::function<void()> call;
        long error;
    } cases[] = {
        {"not a database", [&] { openStore(dbe, text); }, dao::err::UnrecognizedFormat},
        {"missing file", [&] { openStore(dbe, home.path() + QStringLiteral("/none.mdb")); }, dao::err::FileNotFound},
        {"a folder", [&] { openStore(dbe, dir); }, dao::err::CannotOpen},
        {"missing folder", [&] { createStore(dbe, home.path() + QStringLiteral("/no/such/x.mdb")); }, dao::err::InvalidPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(c.call), c.error);
    }
    // A failed open must leave a foreign file byte for byte as it was.
    EXPECT_EQ(test::readFile(text), QByteArray(4096, 'x'));

    // A folder without the right to write (root writes everywhere but in /proc).
    const QString locked = geteuid() == 0 ? QStringLiteral("/proc") : home.path() + QStringLiteral("/locked");
    // Read and execute without write lets the folder be entered but takes no new file. Root isn't
    // held back by these bits, so for root no folder is made and /proc serves instead.
    if (geteuid() != 0) {
        QDir().mkpath(locked);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // The folder exists here, so the error is CannotOpen and not the InvalidPath that a missing
    // folder gives above.
    EXPECT_EQ(errorOf([&] { createStore(dbe, locked + QStringLiteral("/x.mdb")); }), dao::err::CannotOpen);
    if (geteuid() != 0)
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
