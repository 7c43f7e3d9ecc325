#pragma once

// The objects behind the engine's ProgIDs. Every object that reads or writes a database holds its
// connection; closing the database makes them all raise "object invalid".

#include "platform/automation/Object.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace qm::dao::detail {

using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

struct Connection {
    sqlite3* db = nullptr;
    QString path;
    ~Connection();
    void close();
    // The open handle; raises "object invalid" once closed.
    sqlite3* handle() const;
};
using ConnectionPtr = std::shared_ptr<Connection>;

// Raises the engine's error for a failed SQLite call on db (or for code when db has no message).
[[noreturn]] void raiseSqlite(sqlite3* db, int code, const QString& path);

// A prepared statement with its values bound; finalised when it goes.
class Statement {
public:
    Statement(const ConnectionPtr& c, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void bind(int index, const Variant& value); // 1-based
    // Steps once: true for a row, false when done; raises on failure.
    bool step();
    int columnCount() const;
    QString columnName(int i) const;
    Variant column(int i) const;
    sqlite3_stmt* raw() const { return stmt_; }

private:
    ConnectionPtr c_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs a statement without rows.
void exec(const ConnectionPtr& c, const QString& sql, const QList<Variant>& values = {});
QString quoteName(const QString& name);

// A collection of named definitions: Count, Item(index from 0 or name), Append, Delete, For Each.
class NamedCollection : public automation::Object {
public:
    using Appender = std::function<void(const ObjectPtr&)>;
    NamedCollection(QString typeName, Appender onAppend = {}) : typeName_(std::move(typeName)), onAppend_(std::move(onAppend)) {}
    QString typeName() const override { return typeName_; }
    Variant get(const QString& member, const Args& args = {}) override;
    Variant call(const QString& member, const Args& args = {}) override { return get(member, args); }
    QList<Variant> enumerate() override;
    void add(const ObjectPtr& o) { items_.append(o); }
    const QList<ObjectPtr>& items() const { return items_; }
    ObjectPtr find(const QString& name) const;

private:
    QString typeName_;
    Appender onAppend_;
    QList<ObjectPtr> items_;
};

QString nameOf(const ObjectPtr& o);

// A field of a table definition or of an index.
class FieldDef : public automation::Object {
public:
    QString typeName() const override { return QStringLiteral("Field"); }
    Variant get(const QString& member, const Args& args = {}) override;
    void set(const QString& member, const Variant& value, const Args& args = {}) override;
    QString name;
    int type = 10;
    int size = 0;
};

class IndexDef : public automation::Object {
public:
    IndexDef();
    QString typeName() const override { return QStringLiteral("Index"); }
    Variant get(const QString& member, const Args& args = {}) override;
    void set(const QString& member, const Variant& value, const Args& args = {}) override;
    Variant call(const QString& member, const Args& args = {}) override { return get(member, args); }
    QString name;
    bool primary = false;
    bool unique = false;
    std::shared_ptr<NamedCollection> fields;
};

class TableDef : public automation::Object {
public:
    TableDef();
    QString typeName() const override { return QStringLiteral("TableDef"); }
    Variant get(const QString& member, const Args& args = {}) override;
    void set(const QString& member, const Variant& value, const Args& args = {}) override;
    Variant call(const QString& member, const Args& args = {}) override { return get(member, args); }
    // Creates the table and its indexes in the database.
    void create(const ConnectionPtr& c);
    QString name;
    std::shared_ptr<NamedCollection> fields, indexes;
    ConnectionPtr conn; // set once appended to a database

private:
    void createIndex(const IndexDef& index);
};

class Database : public automation::Object {
public:
    explicit Database(ConnectionPtr c) : conn_(std::move(c)) {}
    QString typeName() const override { return QStringLiteral("Database"); }
    Variant get(const QString& member, const Args& args = {}) override;
    Variant call(const QString& member, const Args& args = {}) override { return get(member, args); }
    const ConnectionPtr& connection() const { return conn_; }

private:
    std::shared_ptr<NamedCollection> tableDefs();
    ConnectionPtr conn_;
};

// Opens a database file (create: a new one, which must not exist yet).
std::shared_ptr<Database> openDatabase(const QString& path, bool create);

class Parameter : public automation::Object {
public:
    QString typeName() const override { return QStringLiteral("Parameter"); }
    Variant get(const QString& member, const Args& args = {}) override;
    void set(const QString& member, const Variant& value, const Args& args = {}) override;
    QString name;
    Variant value;
    bool hasValue = false;
};

// A query with declared parameters ("PARAMETERS name type, ...; SELECT ..."): the SQL that SQLite
// runs, with each parameter reference turned into a placeholder bound to the parameter's value.
class QueryDef : public automation::Object {
public:
    QueryDef(ConnectionPtr c, const QString& sql);
    QString typeName() const override { return QStringLiteral("QueryDef"); }
    Variant get(const QString& member, const Args& args = {}) override;
    void set(const QString& member, const Variant& value, const Args& args = {}) override;
    Variant call(const QString& member, const Args& args = {}) override { return get(member, args); }

private:
    std::shared_ptr<Parameter> parameter(const Variant& key) const;
    ConnectionPtr conn_;
    QString text_;
    QString body_;               // the SQL with placeholders ?1, ?2, ...
    QList<std::shared_ptr<Parameter>> params_;
    std::shared_ptr<NamedCollection> paramList_;
};

// Translates the parameter references of sql (bracketed or bare names of declared, outside quoted
// text) into ?n placeholders, n the position in names.
QString bindParameterNames(const QString& sql, const QStringList& names);

class Recordset : public automation::Object {
public:
    // sql with ?n placeholders for values.
    Recordset(ConnectionPtr c, const QString& source, const QList<Variant>& values);
    QString typeName() const override { return QStringLiteral("Recordset"); }
    Variant get(const QString& member, const Args& args = {}) override;
    void set(const QString& member, const Variant& value, const Args& args = {}) override;
    Variant call(const QString& member, const Args& args = {}) override { return get(member, args); }

    Variant fieldValue(int column);
    void setFieldValue(int column, const Variant& value);
    int columnOf(const Variant& key) const; // raises 3265 for an unknown name
    const QStringList& columns() const { return columns_; }

private:
    enum class Mode { None, Add, Edit };
    struct Row {
        qint64 rowid = 0;
        QVector<Variant> values;
        bool deleted = false;
    };
    void ensureOpen() const;
    void requireCurrent() const;
    void update();
    void find(const QString& criteria, bool fromStart);
    Variant fieldsMember(const Args& args);

    ConnectionPtr conn_;
    QString table_;        // the one table the rows come from; "" when read-only
    QStringList columns_;  // without the row id
    QVector<Row> rows_;
    int pos_ = 0;          // == rows_.size(): EOF
    bool bof_ = false;
    bool closed_ = false;
    bool noMatch_ = false;
    Mode mode_ = Mode::None;
    QHash<int, Variant> buffer_;
};

// A field of a recordset: Name and Value of the current row.
class RecordField : public automation::Object {
public:
    RecordField(std::shared_ptr<Recordset> rs, int column) : rs_(std::move(rs)), column_(column) {}
    QString typeName() const override { return QStringLiteral("Field"); }
    Variant get(const QString& member, const Args& args = {}) override;
    void set(const QString& member, const Variant& value, const Args& args = {}) override;

private:
    std::shared_ptr<Recordset> rs_;
    int column_;
};

class Workspace : public automation::Object {
public:
    QString typeName() const override { return QStringLiteral("Workspace"); }
    Variant get(const QString& member, const Args& args = {}) override;
    Variant call(const QString& member, const Args& args = {}) override { return get(member, args); }
};

class DBEngine : public automation::Object {
public:
    QString typeName() const override { return QStringLiteral("DBEngine"); }
    Variant get(const QString& member, const Args& args = {}) override;
    Variant call(const QString& member, const Args& args = {}) override { return get(member, args); }

private:
    std::shared_ptr<Workspace> workspace_ = std::make_shared<Workspace>();
};

} // namespace qm::dao::detail
