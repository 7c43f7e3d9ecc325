// A program killed while it writes the store leaves a database with every row it had committed.

#include "platform/automation/CreateObject.h"
#include "platform/dao/Dao.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace qm;
using automation::Variant;

namespace {

// Registers the ProgIDs before CreateObject asks for one by name. The writer process comes through
// here during static initialisation, before main runs, so it cannot lean on set-up done later.
Variant openStore(const QString& path)
{
    dao::registerProgIds();
    Variant dbe(automation::CreateObject(QStringLiteral("DAO.DBEngine.36")));
    return dbe.call(QStringLiteral("Workspaces"), {0}).call(QStringLiteral("OpenDatabase"), {path});
}

// Looks the key up with a parameter query and adds the row just when the recordset is empty. A
// writer started for a later round counts from 0 again, and this check lets it pass over the rows
// its predecessor left instead of adding them twice.
void addRow(const Variant& db, const QString& uid)
{
    Variant qd = db.call(QStringLiteral("CreateQueryDef"), {QString(), QStringLiteral("PARAMETERS u Text; SELECT UID FROM Store WHERE UID = [u]")});
    qd.set(QStringLiteral("Parameters"), uid, {QStringLiteral("u")});
    Variant rs = qd.call(QStringLiteral("OpenRecordset"));
    if (rs.get(QStringLiteral("EOF")).toBool()) {
        rs.call(QStringLiteral("AddNew"));
        rs.set(QStringLiteral("Fields"), uid, {QStringLiteral("UID")});
        rs.call(QStringLiteral("Update"));
    }
    rs.call(QStringLiteral("Close"));
}

// The writer: started as this program with QM_DAO_WRITER set, before any test runs. It adds rows
// without end and tells each committed one on stdout, until it is killed.
const bool writer = [] {
    const QByteArray path = qgetenv("QM_DAO_WRITER");
    if (path.isEmpty())
        return false;
    Variant db = openStore(QString::fromLocal8Bit(path));
    for (int i = 0;; ++i) {
        // For i = 7 the key is ROW000007 followed by 200 x's, 209 characters, which fits the
        // field's size of 255. The final check builds the same text, so the two must change
        // together.
        addRow(db, QStringLiteral("ROW%1").arg(i, 6, 10, QLatin1Char('0')) + QString(200, QLatin1Char('x')));
        std::printf("%d\n", i);
        // Stdout is a pipe here and so fully buffered: without the flush, numbers would wait in
        // the buffer and be lost with the kill.
        std::fflush(stdout);
    }
    return true;
}();

QString integrity(const QString& path)
{
    sqlite3* db = nullptr;
    QString out = QStringLiteral("cannot open");
    // Opened without the create flag, so a missing file is an error and not a new empty database
    // that would pass. Write access lets SQLite roll back a journal the killed writer left behind.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // The statement goes before the handle, since sqlite3_close refuses to close while one is
        // unfinalized. A failed prepare leaves st null, which finalize accepts.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

} // namespace

TEST(DaoKill, StoreKilledDuringItsWritesKeepsEveryCommittedRow)
{
    ASSERT_FALSE(writer);
    test::TempHome home;
    const QString path = home.path() + QStringLiteral("/K.mdb");
    {
        dao::registerProgIds();
        Variant dbe(automation::CreateObject(QStringLiteral("DAO.DBEngine")));
        Variant db = dbe.call(QStringLiteral("CreateDatabase"), {path, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0")});
        Variant td = db.call(QStringLiteral("CreateTableDef"), {QStringLiteral("Store")});
        td.get(QStringLiteral("Fields")).call(QStringLiteral("Append"), {td.call(QStringLiteral("CreateField"), {QStringLiteral("UID"), 10, 255})});
        db.get(QStringLiteral("TableDefs")).call(QStringLiteral("Append"), {td});
        db.call(QStringLiteral("Close"));
    }
    // Kill at a few moments: early, and after some hundred rows.
    int lastReported = -1;
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QM_DAO_WRITER"), path);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        ASSERT_TRUE(child.waitForStarted(10000));
        // With lastReported at -1 the first target is 49, that is 50 rows. If reading stopped
        // exactly there, the next targets would be 249 and 599.
        const int target = lastReported + 50 + round * 150;
        QByteArray buffer;
        while (lastReported < target && child.waitForReadyRead(20000)) {
            buffer += child.readAllStandardOutput();
            const QList<QByteArray> lines = buffer.split('\n');
            for (int i = 0; i + 1 < lines.size(); ++i)
                lastReported = std::max(lastReported, lines[i].toInt());
            // The last piece may be a number cut in half: "12\n13\n1" yields 12 and 13, and the
            // "1" waits for the rest of its digits.
            buffer = lines.last();
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        // The writer must be gone before the file is checked, or the check could meet its locks.
        child.waitForFinished(10000);
        ASSERT_GE(lastReported, target) << "the writer stopped early: " << child.readAllStandardError().toStdString();
        EXPECT_EQ(integrity(path), QStringLiteral("ok")) << "round " << round;
    }
    Variant db = openStore(path);
    // Goes up to the last number read. The writer may have committed further rows before it died,
    // and those are not asserted.
    for (int i = 0; i <= lastReported; ++i) {
        Variant qd = db.call(QStringLiteral("CreateQueryDef"), {QString(), QStringLiteral("PARAMETERS u Text; SELECT UID FROM Store WHERE UID = [u]")});
        qd.set(QStringLiteral("Parameters"), QStringLiteral("ROW%1").arg(i, 6, 10, QLatin1Char('0')) + QString(200, QLatin1Char('x')), {QStringLiteral("u")});
        ASSERT_FALSE(qd.call(QStringLiteral("OpenRecordset")).get(QStringLiteral("EOF")).toBool()) << "row " << i;
    }
    db.call(QStringLiteral("Close"));
}
