/*
 * Answers late-bound data-access calls by comparing the lower-cased member name and turning the
 * request into SQLite statements. Control runs from the engine through its workspace to
 * openDatabase, which wraps an open SQLite handle in a shared Connection. Database, TableDef and
 * Statement work through that Connection, so closing it ends new work for its other holders too. A
 * table or index definition is plain memory until it is appended; the append hook then runs the
 * SQL, and a failure there leaves the collection as it was. SQLite failures are translated into
 * the engine's error numbers by raiseSqlite. registerProgIds must run before CreateObject can find
 * the engine.
 */
#include "platform/dao/Dao.h"

#include "platform/automation/CreateObject.h"
#include "platform/dao/Detail.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <limits>

namespace qm::dao {

namespace detail {

using automation::raise;

Connection::~Connection() { close(); }

// Can be called again without effect, since db is null after the first call; the destructor relies
// on that after an explicit Close. sqlite3_close_v2 accepts a connection that still has
// unfinalized statements and frees it once the last of them is finalized, so an open Statement
// does not block closing.
void Connection::close()
{
    if (db)
        sqlite3_close_v2(db);
    db = nullptr;
}

// The gate for new work on a connection: after close() it raises 3420 instead of passing a null
// handle to SQLite. Code that only needs the handle for error text reads db directly, so that it
// still works on a closed connection.
sqlite3* Connection::handle() const
{
    if (!db)
        raise(err::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
    return db;
}

// Every path through the switch raises, and callers count on this never returning: step() has no
// return value after calling it. A null db is allowed; the text then comes from the code alone.
void raiseSqlite(sqlite3* db, int code, const QString& path)
{
    // Taken before anything else, because sqlite3_errmsg describes the latest call on the
    // connection and a further call could replace it.
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    // The low byte is the primary result code, so extended codes land in the same case. For
    // example, 2067 (a unique constraint) is 8 * 256 + 19, and masking leaves 19,
    // SQLITE_CONSTRAINT.
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        raise(err::UnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(path));
    case SQLITE_CORRUPT:
        raise(3049, QStringLiteral("The database '%1' is damaged and cannot be opened.").arg(path));
    case SQLITE_CANTOPEN:
        // SQLite gives one code for both situations, so the folder is tested here: a missing
        // folder raises 3044, while an existing folder whose file cannot be opened raises 3051.
        if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
            raise(err::InvalidPath, QStringLiteral("'%1' is not a valid path.").arg(path));
        raise(err::CannotOpen, QStringLiteral("Cannot open the file '%1' (%2).").arg(path, message));
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        raise(err::CannotOpen, QStringLiteral("Cannot write the file '%1' (%2).").arg(path, message));
    case SQLITE_CONSTRAINT:
        raise(err::DuplicateKey, QStringLiteral("The changes were not successful because they would create "
                                                "duplicate values in the index (%1).")
                                     .arg(message));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        raise(3218, QStringLiteral("Could not update; currently locked (%1).").arg(path));
    case SQLITE_IOERR:
    case SQLITE_FULL:
        raise(err::DiskIo, QStringLiteral("Disk or network error writing '%1' (%2).").arg(path, message));
    case SQLITE_ERROR:
        // SQLITE_ERROR covers many different failures, and only the English message tells them
        // apart. The tests depend on SQLite's wording; a message that matches none of them is
        // reported as a syntax error, 3075.
        if (message.startsWith(QLatin1String("no such table")))
            raise(err::InputTableMissing, QStringLiteral("Cannot find the input table or query (%1).").arg(message));
        // A name SQLite cannot resolve to a column is reported as a missing parameter, which is
        // how the desktop engine treats unknown names in a query.
        if (message.startsWith(QLatin1String("no such column")))
            raise(err::TooFewParameters, QStringLiteral("Too few parameters (%1).").arg(message));
        if (message.contains(QLatin1String("already exists")))
            raise(err::TableExists, QStringLiteral("Table or index already exists (%1).").arg(message));
        raise(err::QuerySyntax, QStringLiteral("Syntax error in query expression (%1).").arg(message));
    default:
        raise(3000, QStringLiteral("Database error (%1).").arg(message));
    }
}

// Compiles exactly one statement. It raises if the connection is closed, if the SQL does not
// compile, or if more than blanks or a lone semicolon follows the statement: "SELECT 1; ;" passes,
// "SELECT 1; SELECT 2" raises 3142.
Statement::Statement(const ConnectionPtr& c, const QString& sql) : c_(c)
{
    sqlite3* db = c->handle();
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt_, &tail);
    if (rc != SQLITE_OK)
        raiseSqlite(db, rc, c->path);
    // One statement only: SQLite would leave whatever follows the first one unread.
    if (tail && !QByteArray(tail).trimmed().isEmpty() && QByteArray(tail).trimmed() != ";") {
        // The destructor does not run for an object whose constructor throws, so the compiled
        // statement has to be released here before raising.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        raise(3142, QStringLiteral("Characters found after end of SQL statement."));
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// The index counts from 1, as SQLite numbers its parameters. The kind of the value decides the
// storage class. Text and blobs are passed with SQLITE_TRANSIENT so that SQLite copies them,
// because the local byte arrays are gone when the case ends.
void Statement::bind(int index, const Variant& value)
{
    int rc = SQLITE_OK;
    switch (value.kind()) {
    case automation::VarKind::Empty:
    case automation::VarKind::Null:
        rc = sqlite3_bind_null(stmt_, index);
        break;
    case automation::VarKind::Bool:
        // True is stored as -1, the automation value of True, so a comparison with -1 in SQL
        // matches. It reads back through column() as the number -1, not as a Bool.
        rc = sqlite3_bind_int64(stmt_, index, value.toBool() ? -1 : 0);
        break;
    case automation::VarKind::Long:
    case automation::VarKind::LongLong:
        rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
        break;
    case automation::VarKind::Double:
    case automation::VarKind::Currency:
        // Currency loses its scaling here: a scaled value of 12345 is stored as the real number
        // 1.2345.
        rc = sqlite3_bind_double(stmt_, index, value.toDouble());
        break;
    case automation::VarKind::Date: {
        // Dates are stored as ISO text such as 2024-03-05T14:30:00, whose alphabetical order is
        // also the order in time, so comparing and sorting in SQL work on the text.
        const QByteArray t = value.toDate().toString(Qt::ISODate).toUtf8();
        rc = sqlite3_bind_text(stmt_, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case automation::VarKind::Bytes: {
        const QByteArray b = value.toBytes();
        rc = sqlite3_bind_blob(stmt_, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray t = value.toString().toUtf8();
        rc = sqlite3_bind_text(stmt_, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
    if (rc != SQLITE_OK)
        raiseSqlite(c_->db, rc, c_->path);
}

// True means a row is ready for column(); false means the statement has finished. Anything else
// raises, so a loop on step() cannot mistake an error for the end of the rows.
bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    raiseSqlite(c_->db, rc, c_->path);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

QString Statement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(stmt_, i)); }

// Goes by the storage class of the value in the current row, not by the declared column type, so a
// stored date comes back as a String. Valid only after step() has returned true.
Variant Statement::column(int i) const
{
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL:
        return Variant::null();
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(stmt_, i);
        // Integers that fit 32 bits become Long, wider ones LongLong: 2147483647 is a Long and
        // 2147483648 a LongLong.
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
            return Variant(int(v));
        return Variant(static_cast<long long>(v));
    }
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(stmt_, i));
    case SQLITE_BLOB:
        return Variant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, i)), sqlite3_column_bytes(stmt_, i)));
    default:
        return Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                                         sqlite3_column_bytes(stmt_, i)));
    }
}

void exec(const ConnectionPtr& c, const QString& sql, const QList<Variant>& values)
{
    Statement s(c, sql);
    for (int i = 0; i < values.size(); ++i)
        s.bind(i + 1, values[i]);
    while (s.step()) {
    }
}

// Table, column and index names cannot be bound as parameters, so they enter the SQL text through
// here. Doubling inner quotes keeps the name one identifier: a"b becomes "a""b".
QString quoteName(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

// ---------------------------------------------------------------- collections and definitions

QString nameOf(const ObjectPtr& o)
{
    // An object without a readable Name yields an empty string instead of an error, so a search
    // can pass over it and Append can refuse it with its own number.
    try {
        return o->get(QStringLiteral("Name")).toString();
    } catch (const automation::AutomationError&) {
        return {};
    }
}

// Linear search ignoring letter case; the first match wins and a miss returns null, leaving it to
// the caller whether that is an error.
ObjectPtr NamedCollection::find(const QString& name) const
{
    for (const auto& o : items_)
        if (nameOf(o).compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

Variant NamedCollection::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("count"))
        return int(items_.size());
    if (m == QLatin1String("item")) {
        const Variant key = automation::arg(args, 0);
        // A numeric key is a position counted from 0: with three items, 0 to 2 are valid and 3
        // raises 3265. Other keys are looked up by name.
        if (key.isNumeric()) {
            const int i = key.toLong();
            if (i < 0 || i >= items_.size())
                raise(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
            return Variant(items_[i]);
        }
        if (ObjectPtr o = find(key.toString()))
            return Variant(o);
        raise(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
    }
    if (m == QLatin1String("append")) {
        const ObjectPtr o = automation::arg(args, 0).toObject();
        if (!o)
            automation::raiseObjectNotSet(member);
        const QString name = nameOf(o);
        if (name.isEmpty())
            raise(3264, QStringLiteral("No field defined--cannot append object without a name."));
        if (find(name))
            raise(3367, QStringLiteral("Cannot append. An object with that name already exists in the collection."));
        // The hook runs before the object joins the list. If it raises, for instance because the
        // SQL failed, the collection stays unchanged and the same object can be appended again.
        if (onAppend_)
            onAppend_(o);
        items_.append(o);
        return {};
    }
    if (m == QLatin1String("refresh"))
        return {};
    return Object::get(member, args);
}

// Returns a separate list, so appending to the collection during a loop over the result does not
// disturb that loop.
QList<Variant> NamedCollection::enumerate()
{
    QList<Variant> out;
    for (const auto& o : items_)
        out.append(Variant(o));
    return out;
}

Variant FieldDef::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("name"))
        return name;
    if (m == QLatin1String("type"))
        return type;
    if (m == QLatin1String("size"))
        return size;
    return Object::get(member, args);
}

// Changes only the definition in memory. The column is written from these values when the field or
// its table is appended; later changes do not reach the database.
void FieldDef::set(const QString& member, const Variant& value, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("name"))
        name = value.toString();
    else if (m == QLatin1String("type"))
        type = value.toLong();
    else if (m == QLatin1String("size"))
        size = value.toLong();
    else
        Object::set(member, value, args);
}

namespace {

// Takes name, type and size in that order. An empty type or size keeps the default of FieldDef,
// except that a Text field without a size gets 50. The size stays in the definition, since
// columnType does not use it.
std::shared_ptr<FieldDef> makeField(const Args& args)
{
    auto f = std::make_shared<FieldDef>();
    f->name = automation::arg(args, 0).toString();
    if (!automation::arg(args, 1).isEmpty())
        f->type = automation::arg(args, 1).toLong();
    if (!automation::arg(args, 2).isEmpty())
        f->size = automation::arg(args, 2).toLong();
    else if (f->type == type::Text)
        f->size = 50;
    return f;
}

// Chooses the SQL declaration for a new column. Types without a case of their own, such as
// Boolean, Integer and Long, become INTEGER.
QString columnType(int t)
{
    // Text compares without regard to letter case, as the engine's text fields do.
    switch (t) {
    case type::Text:
    case type::Memo:
    case type::Date:
        return QStringLiteral("TEXT COLLATE NOCASE");
    case type::Double:
        return QStringLiteral("REAL");
    case 11: // long binary
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("INTEGER");
    }
}

} // namespace

// This collection has no append hook: index fields are only gathered here and take effect when the
// index itself is created.
IndexDef::IndexDef() : fields(std::make_shared<NamedCollection>(QStringLiteral("IndexFields"))) {}

Variant IndexDef::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("name"))
        return name;
    if (m == QLatin1String("primary"))
        return primary;
    if (m == QLatin1String("unique"))
        return unique;
    if (m == QLatin1String("fields"))
        return args.isEmpty() ? Variant(fields) : fields->get(QStringLiteral("Item"), args);
    // Gives a loose field that belongs to nothing until it is appended; for an index only its name
    // matters, as createIndex reads nothing else.
    if (m == QLatin1String("createfield"))
        return Variant(makeField(args));
    return Object::get(member, args);
}

void IndexDef::set(const QString& member, const Variant& value, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("name"))
        name = value.toString();
    else if (m == QLatin1String("primary"))
        primary = value.toBool();
    else if (m == QLatin1String("unique"))
        unique = value.toBool();
    else
        Object::set(member, value, args);
}

// Sets up the two append hooks, which behave according to conn. While it is null the definition is
// still being built and appended parts merely wait in memory for create(); once it is set, an
// appended part is written to the database at once.
TableDef::TableDef()
{
    fields = std::make_shared<NamedCollection>(QStringLiteral("Fields"), [this](const ObjectPtr& o) {
        // A field appended to a table that exists already becomes a column at once.
        if (conn) {
            auto f = std::dynamic_pointer_cast<FieldDef>(o);
            if (!f)
                raise(err::ItemNotFound, QStringLiteral("Only fields can be appended to Fields."));
            exec(conn, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoteName(name), quoteName(f->name), columnType(f->type)));
        }
    });
    indexes = std::make_shared<NamedCollection>(QStringLiteral("Indexes"), [this](const ObjectPtr& o) {
        auto index = std::dynamic_pointer_cast<IndexDef>(o);
        if (!index)
            raise(err::ItemNotFound, QStringLiteral("Only indexes can be appended to Indexes."));
        // Refused here, before the index joins the list, because an index without columns has no
        // valid SQL form.
        if (index->fields->items().isEmpty())
            raise(3264, QStringLiteral("No field defined--cannot append Index."));
        if (conn)
            createIndex(*index);
    });
}

Variant TableDef::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("name"))
        return name;
    // With arguments, Fields("Id") is the short form of Fields.Item("Id"); without them the
    // collection itself is returned. Indexes works the same way.
    if (m == QLatin1String("fields"))
        return args.isEmpty() ? Variant(fields) : fields->get(QStringLiteral("Item"), args);
    if (m == QLatin1String("indexes"))
        return args.isEmpty() ? Variant(indexes) : indexes->get(QStringLiteral("Item"), args);
    if (m == QLatin1String("createfield"))
        return Variant(makeField(args));
    if (m == QLatin1String("createindex")) {
        auto i = std::make_shared<IndexDef>();
        i->name = automation::arg(args, 0).toString();
        return Variant(i);
    }
    return Object::get(member, args);
}

void TableDef::set(const QString& member, const Variant& value, const Args& args)
{
    // A name can be given only while the table is not in the database. Afterwards the request
    // falls through to Object::set, as the name is what the later SQL uses to address the table.
    if (member.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 && !conn)
        name = value.toString();
    else
        Object::set(member, value, args);
}

// Needs conn to be set. For a primary index PK on column Id of table T it runs CREATE UNIQUE INDEX
// "PK" ON "T" ("Id").
void TableDef::createIndex(const IndexDef& index)
{
    QStringList cols;
    for (const auto& f : index.fields->items())
        cols << quoteName(nameOf(f));
    // A primary index admits each value once, whatever its Unique says.
    const bool unique = index.unique || index.primary;
    exec(conn, QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(unique ? QStringLiteral("UNIQUE ") : QString(), quoteName(index.name), quoteName(name),
                        cols.join(QStringLiteral(", "))));
}

void TableDef::create(const ConnectionPtr& c)
{
    // Name and fields are checked before the transaction starts, so a refused definition leaves
    // nothing to roll back.
    if (name.isEmpty())
        raise(3264, QStringLiteral("No field defined--cannot append TableDef without a name."));
    if (fields->items().isEmpty())
        raise(3264, QStringLiteral("No field defined--cannot append TableDef or Index."));
    QStringList cols;
    for (const auto& o : fields->items()) {
        auto f = std::static_pointer_cast<FieldDef>(o);
        cols << quoteName(f->name) + QLatin1Char(' ') + columnType(f->type);
    }
    // The table and its indexes come whole or not at all.
    exec(c, QStringLiteral("BEGIN IMMEDIATE"));
    // BEGIN stands outside this try on purpose of order: if it fails because a transaction is
    // already open, the ROLLBACK below must not undo that other one.
    try {
        exec(c, QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(name), cols.join(QStringLiteral(", "))));
        // Set before the indexes are made, since createIndex runs its SQL on conn.
        conn = c;
        for (const auto& o : indexes->items())
            createIndex(*std::static_pointer_cast<IndexDef>(o));
        exec(c, QStringLiteral("COMMIT"));
    } catch (...) {
        // Makes the definition a pending one again, so its name and parts can be corrected and the
        // append repeated.
        conn.reset();
        // Called directly and with the result ignored: exec() could raise a new error here and
        // hide the one being passed on.
        sqlite3_exec(c->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// ---------------------------------------------------------------- database, workspace, engine

std::shared_ptr<NamedCollection> Database::tableDefs()
{
    // The hook holds the connection rather than the Database, so the returned collection can still
    // create tables after the Database object is released. The list is a snapshot, read anew on
    // each call.
    auto self = conn_;
    auto list = std::make_shared<NamedCollection>(QStringLiteral("TableDefs"), [self](const ObjectPtr& o) {
        auto td = std::dynamic_pointer_cast<TableDef>(o);
        if (!td)
            raise(err::ItemNotFound, QStringLiteral("Only table definitions can be appended to TableDefs."));
        td->create(self);
    });
    Statement s(conn_, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    while (s.step()) {
        auto td = std::make_shared<TableDef>();
        td->name = s.column(0).toString();
        Statement cols(conn_, QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
        cols.bind(1, td->name);
        while (cols.step()) {
            auto f = std::make_shared<FieldDef>();
            f->name = cols.column(0).toString();
            const QString t = cols.column(1).toString().toUpper();
            // Works back from the declared SQL type. Date and Memo columns are declared as TEXT as
            // well, so they appear as Text here.
            f->type = t.startsWith(QLatin1String("TEXT")) ? type::Text : t == QLatin1String("REAL") ? type::Double : type::Long;
            // The declaration carries no size, so these are fixed figures: 255 for Text and 4 for
            // the rest, not the size given when the field was created.
            f->size = f->type == type::Text ? 255 : 4;
            td->fields->add(f);
        }
        Statement idx(conn_, QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?1)"));
        idx.bind(1, td->name);
        while (idx.step()) {
            auto i = std::make_shared<IndexDef>();
            i->name = idx.column(0).toString();
            i->unique = idx.column(1).toLong() != 0;
            Statement ic(conn_, QStringLiteral("SELECT name FROM pragma_index_info(?1)"));
            ic.bind(1, i->name);
            while (ic.step()) {
                auto f = std::make_shared<FieldDef>();
                f->name = ic.column(0).toString();
                i->fields->add(f);
            }
            td->indexes->add(i);
        }
        // Marks the definition as existing in the database: from here on its name is fixed and an
        // Append to its Fields or Indexes changes the real table.
        td->conn = conn_;
        list->add(td);
    }
    return list;
}

Variant Database::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    // Name and Close are answered before the check on the handle, so both still work on a closed
    // database and a second Close does no harm.
    if (m == QLatin1String("name"))
        return conn_->path;
    if (m == QLatin1String("close")) {
        conn_->close();
        return {};
    }
    // Called only for its error: the members below need an open connection and raise 3420
    // otherwise.
    conn_->handle();
    if (m == QLatin1String("createtabledef")) {
        // The new definition has no connection yet; the table is made when it is appended to
        // TableDefs.
        auto td = std::make_shared<TableDef>();
        td->name = automation::arg(args, 0).toString();
        return Variant(td);
    }
    if (m == QLatin1String("tabledefs")) {
        auto list = tableDefs();
        return args.isEmpty() ? Variant(list) : list->get(QStringLiteral("Item"), args);
    }
    if (m == QLatin1String("openrecordset")) {
        const QString source = automation::arg(args, 0).toString();
        // SQLite has no PARAMETERS clause, so text that starts with one goes through a QueryDef.
        // The pattern is tied to the start of the text, and the word elsewhere in a query does not
        // count.
        if (source.contains(QRegularExpression(QStringLiteral("^\\s*PARAMETERS\\s"), QRegularExpression::CaseInsensitiveOption)))
            return std::make_shared<QueryDef>(conn_, source)->get(QStringLiteral("OpenRecordset"));
        return Variant(std::make_shared<Recordset>(conn_, source, QList<Variant>{}));
    }
    // The SQL is the second argument; the name in the first is not used.
    if (m == QLatin1String("createquerydef"))
        return Variant(std::make_shared<QueryDef>(conn_, automation::arg(args, 1).toString()));
    return Object::get(member, args);
}

// Opens an existing file or creates a new one, never both: creating raises 3204 if the path
// exists, and opening raises 3024 if it does not. The returned Database has already passed a first
// read of the file.
std::shared_ptr<Database> openDatabase(const QString& path, bool create)
{
    if (path.isEmpty())
        raise(err::InvalidPath, QStringLiteral("'' is not a valid path."));
    const QFileInfo fi(path);
    if (create) {
        if (fi.exists())
            raise(err::DatabaseExists, QStringLiteral("Database already exists."));
        if (!QFileInfo(fi.absolutePath()).isDir())
            raise(err::InvalidPath, QStringLiteral("'%1' is not a valid path.").arg(path));
        // Journals without their database belong to an earlier file of this name; SQLite would
        // otherwise play them into the new one.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
    } else {
        if (!fi.exists())
            raise(err::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
        if (fi.isDir())
            raise(err::CannotOpen, QStringLiteral("Cannot open the file '%1': it is a folder.").arg(path));
    }
    auto c = std::make_shared<Connection>();
    c->path = path;
    // Without SQLITE_OPEN_CREATE a file that vanishes after the check above is an error and not
    // silently made anew. SQLITE_OPEN_NOFOLLOW refuses a path that is a symbolic link.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOFOLLOW;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &c->db, flags, nullptr);
    // SQLite usually hands out a handle even when opening fails. The message is read from it
    // first, and only then is it closed and the error passed on.
    if (rc != SQLITE_OK) {
        const int code = rc;
        sqlite3* db = c->db;
        try {
            raiseSqlite(db, code, path);
        } catch (...) {
            c->close();
            throw;
        }
    }
    // A statement that meets a lock keeps trying for up to 5000 milliseconds before SQLITE_BUSY is
    // reported, which raises 3218.
    sqlite3_busy_timeout(c->db, 5000);
    sqlite3_extended_result_codes(c->db, 0);
    // The write-ahead log keeps every committed row through a crash of the program, and a commit
    // costs no disk flush; this first statement also tells a file that is no database.
    exec(c, QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(c, QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Reads the schema, so a file with an unreadable one fails here and not in the caller's first
    // query. If any of these statements raises, releasing c closes the handle.
    exec(c, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    return std::make_shared<Database>(c);
}

Variant Workspace::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("name"))
        return QStringLiteral("#Default Workspace#");
    if (m == QLatin1String("opendatabase"))
        return Variant(openDatabase(automation::arg(args, 0).toString(), false));
    // The locale text and the version option are accepted; SQLite keeps text as UTF-8.
    if (m == QLatin1String("createdatabase"))
        return Variant(openDatabase(automation::arg(args, 0).toString(), true));
    return Object::get(member, args);
}

Variant DBEngine::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("version"))
        return QStringLiteral("3.6");
    // The collection is built per call but holds the same workspace, so Workspaces(0) gives the
    // same object each time.
    if (m == QLatin1String("workspaces")) {
        auto list = std::make_shared<NamedCollection>(QStringLiteral("Workspaces"));
        list->add(workspace_);
        return args.isEmpty() ? Variant(list) : list->get(QStringLiteral("Item"), args);
    }
    // Shortcuts on the engine that act on its one workspace, so both routes share the same checks.
    if (m == QLatin1String("opendatabase") || m == QLatin1String("createdatabase"))
        return workspace_->get(member, args);
    return Object::get(member, args);
}

} // namespace detail

QStringList engineProgIds()
{
    return {QStringLiteral("DAO.DBEngine.36"), QStringLiteral("DAO.DBEngine.35"), QStringLiteral("DAO.DBEngine")};
}

// The three names lead to the same factory, which ignores the request and makes a separate engine,
// with no shared state here, for each CreateObject call.
void registerProgIds()
{
    for (const QString& id : engineProgIds())
        automation::RegisterProgId(id, [](const automation::CreateRequest&) { return std::make_shared<detail::DBEngine>(); });
}

} // namespace qm::dao
