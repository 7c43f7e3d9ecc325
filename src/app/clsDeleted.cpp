/*
 * Keeps the UIDs of handled items in a one-column table named Store, reached by late-bound calls
 * to the DAO engine. The constructor looks for an engine, Init makes or opens the database with
 * it, and Add, Find and Del each work on a short-lived recordset from rowsOf. The walk over all
 * rows, from GetFirst to CloseIt, shares the one cursor in recordset_, so GetFirst has to come
 * first. Only the constructor and destructor hold back the engine's errors; elsewhere they reach
 * the caller.
 */
#include "app/clsDeleted.h"

#include "app/Settings.h"
#include "platform/automation/CreateObject.h"
#include "platform/automation/Resume.h"
#include "platform/win/MessageBox.h"

#include <QDateTime>
#include <QFileInfo>

namespace qm::app {

using automation::Variant;

namespace {
const QString Locale = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0");
// The value reaches the engine as a parameter of the query, never inside its text.
const QString ByUid = QStringLiteral("PARAMETERS pUID Text ( 255 ); SELECT UID FROM Store WHERE UID = [pUID]");

bool isSet(const Variant& v) { return v.isObject() && !v.isNothing(); }
} // namespace

clsDeleted::clsDeleted()
{
    auto first = automation::resume([] { return automation::CreateObject(QStringLiteral("DAO.DBEngine.36")); });
    if (first.ok()) {
        engine_ = Variant(first.value());
        return;
    }
    // The message quotes the error of the first engine tried, so its text is put together before
    // the other names get their turn.
    const QString failure = QStringLiteral("(") + QString::number(first.number()) + QStringLiteral(": ") +
                            first.description() + QStringLiteral(")");
    for (const char* progId : {"DAO.DBEngine.35", "DAO.DBEngine"}) {
        auto next = automation::resume([&] { return automation::CreateObject(QString::fromLatin1(progId)); });
        if (next.ok()) {
            engine_ = Variant(next.value());
            return;
        }
    }
    win::MsgBox(QStringLiteral("ActiveX DAO.DBEngine (dao360.dll) not found!\n") + failure +
                    QStringLiteral("\n\nMonitor can not run - ask for support..."),
                win::vb::Critical | win::vb::OKOnly);
}

// Closing runs from the inside out, recordset before database before engine. Each close is guarded
// on its own, so one failure does not keep the next from being tried.
clsDeleted::~clsDeleted()
{
    if (isSet(recordset_))
        automation::resume([&] { recordset_.call(QStringLiteral("Close")); });
    recordset_ = Variant::nothing();
    if (isSet(database_))
        automation::resume([&] { database_.call(QStringLiteral("Close")); });
    database_ = Variant::nothing();
    engine_ = Variant::nothing();
}

bool clsDeleted::hasEngine() const { return isSet(engine_); }

QString clsDeleted::storeFolder() { return GetSpecialFolder(Csidl::AppData) + QStringLiteral("Quillmar"); }

QString clsDeleted::storePath(const QString& cFolderID)
{
    return storeFolder() + QLatin1Char('/') + cFolderID + QStringLiteral(".mdb");
}

void clsDeleted::Init(const QString& cFolderID)
{
    const QString path = storePath(cFolderID);
    // Only a missing file is built; an existing one is opened as it stands, without a look at its
    // tables.
    if (!QFileInfo::exists(path)) {
        Variant db = engine_.call(QStringLiteral("CreateDatabase"), {path, Locale});
        Variant td = db.call(QStringLiteral("CreateTableDef"), {QStringLiteral("Store")});
        Variant field = td.call(QStringLiteral("CreateField"), {QStringLiteral("UID"), 10, 255});
        td.get(QStringLiteral("Fields")).call(QStringLiteral("Append"), {field});
        db.get(QStringLiteral("TableDefs")).call(QStringLiteral("Append"), {td});
        Variant index = td.call(QStringLiteral("CreateIndex"), {QStringLiteral("PrimaryKey")});
        index.set(QStringLiteral("Primary"), true);
        index.set(QStringLiteral("Unique"), false);
        index.get(QStringLiteral("Fields")).call(QStringLiteral("Append"), {index.call(QStringLiteral("CreateField"), {QStringLiteral("UID")})});
        td.get(QStringLiteral("Indexes")).call(QStringLiteral("Append"), {index});
        // The new database is closed again, so new and old files go through the same OpenDatabase
        // call below.
        db.call(QStringLiteral("Close"));
    }
    database_ = engine_.call(QStringLiteral("Workspaces"), {0}).call(QStringLiteral("OpenDatabase"), {path});
    // Reached only once the database is open: a failed OpenDatabase leaves the earlier name and
    // stamp as they were.
    name_ = cFolderID;
    startStamp_ = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString clsDeleted::getTimeStamp() const { return startStamp_; }

// The recordset stands on the first matching row, or at EOF at once when there is none, which is
// what Add, Find and Del test. Whoever calls this closes it.
Variant clsDeleted::rowsOf(const QString& cUID)
{
    Variant query = database_.call(QStringLiteral("CreateQueryDef"), {QString(), ByUid});
    query.set(QStringLiteral("Parameters"), cUID, {QStringLiteral("pUID")});
    return query.call(QStringLiteral("OpenRecordset"));
}

void clsDeleted::Add(const QString& cUID)
{
    if (cUID.isEmpty())
        return;
    Variant rs = rowsOf(cUID);
    if (rs.get(QStringLiteral("EOF")).toBool()) {
        rs.call(QStringLiteral("AddNew"));
        rs.call(QStringLiteral("Fields"), {QStringLiteral("UID")}).set(QStringLiteral("Value"), cUID);
        rs.call(QStringLiteral("Update"));
    }
    rs.call(QStringLiteral("Close"));
}

bool clsDeleted::Find(const QString& cUID)
{
    Variant rs = rowsOf(cUID);
    const bool found = !rs.get(QStringLiteral("EOF")).toBool();
    rs.call(QStringLiteral("Close"));
    return found;
}

void clsDeleted::Del(const QString& cUID)
{
    Variant rs = rowsOf(cUID);
    // A deleted row stays current until the cursor moves, so MoveNext has to follow each Delete.
    // The loop removes duplicates too.
    while (!rs.get(QStringLiteral("EOF")).toBool()) {
        rs.call(QStringLiteral("Delete"));
        rs.call(QStringLiteral("MoveNext"));
    }
    rs.call(QStringLiteral("Close"));
}

// The walk has a recordset of its own, so Add, Find and Del in between do not move its position.
void clsDeleted::GetFirst() { recordset_ = database_.call(QStringLiteral("OpenRecordset"), {QStringLiteral("SELECT UID FROM Store")}); }

bool clsDeleted::Eof() { return recordset_.get(QStringLiteral("EOF")).toBool(); }

void clsDeleted::MoveNext() { recordset_.call(QStringLiteral("MoveNext")); }

QString clsDeleted::getUID() { return recordset_.call(QStringLiteral("Fields"), {QStringLiteral("UID")}).get(QStringLiteral("Value")).toString(); }

void clsDeleted::DelUID() { recordset_.call(QStringLiteral("Delete")); }

void clsDeleted::CloseIt()
{
    recordset_.call(QStringLiteral("Close"));
    // Tells the destructor that no walk is left to close.
    recordset_ = Variant::nothing();
}

} // namespace qm::app
