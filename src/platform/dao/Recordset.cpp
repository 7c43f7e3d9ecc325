/*
 * Runs parameterised queries and lets a caller walk and change their rows. A QueryDef turns the
 * declared names in its SQL into ?n placeholders, and opening it hands that SQL and the parameter
 * values to a Recordset. The Recordset reads the whole result into rows_ while it is constructed,
 * so moving about only changes pos_ and bof_. A change starts with AddNew or Edit, collects field
 * values in buffer_ and ends with Update, which writes to SQLite first and to rows_ after.
 * RecordField objects hold no data of their own and follow the current row of their Recordset.
 */
#include "platform/dao/Dao.h"
#include "platform/dao/Detail.h"

#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

namespace qm::dao::detail {

using automation::raise;

// ---------------------------------------------------------------- parameters and query definitions

QString bindParameterNames(const QString& sql, const QStringList& names)
{
    auto indexOf = [&](const QString& n) {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(n, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    QString out;
    const int n = int(sql.size());
    // Takes one token at a time, so a name is replaced only as a whole: with the names pId and
    // pName, "a = [pname] AND b = 'pId' AND c = pIdx" becomes "a = ?2 AND b = 'pId' AND c = pIdx".
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            // A doubled quote stands for one quote character, so the scan skips both and copies
            // 'it''s' as one piece. An unclosed quote runs to the end of sql.
            while (j < n && !(sql[j] == c && !(j + 1 < n && sql[j + 1] == c)))
                j += sql[j] == c ? 2 : 1;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('[')) {
            const int j = sql.indexOf(QLatin1Char(']'), i);
            const int end = j < 0 ? n : j;
            const int p = indexOf(sql.mid(i + 1, end - i - 1));
            out += p >= 0 ? QStringLiteral("?%1").arg(p + 1) : sql.mid(i, end + 1 - i);
            i = end + 1;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            const QString word = sql.mid(i, j - i);
            const int p = indexOf(word);
            out += p >= 0 ? QStringLiteral("?%1").arg(p + 1) : word;
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

Variant Parameter::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("name"))
        return name;
    // hasValue decides, not the value itself, so a parameter set to Null on purpose still counts
    // as set.
    if (m == QLatin1String("value"))
        return hasValue ? value : Variant::null();
    return Object::get(member, args);
}

void Parameter::set(const QString& member, const Variant& v, const Args& args)
{
    if (member.compare(QLatin1String("Value"), Qt::CaseInsensitive) != 0)
        return Object::set(member, v, args);
    value = v;
    hasValue = true;
}

// Splits sql into the declarations and the statement after their semicolon. "PARAMETERS [User Id]
// Long, pName Text; SELECT 1" gives the names User Id and pName and the body " SELECT 1"; the
// types are skipped. Without the clause, names stays empty and the body passes through unchanged.
QueryDef::QueryDef(ConnectionPtr c, const QString& sql) : conn_(std::move(c)), text_(sql)
{
    static const QRegularExpression head(QStringLiteral("^\\s*PARAMETERS\\s+([^;]*);"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    QString body = sql;
    const auto m = head.match(sql);
    if (m.hasMatch()) {
        // "name type[, name type ...]": a name in brackets may hold blanks.
        static const QRegularExpression decl(QStringLiteral("\\s*(\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*)[^,]*"));
        for (const QString& part : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const auto d = decl.match(part);
            if (!d.hasMatch())
                raise(err::QuerySyntax, QStringLiteral("Syntax error in PARAMETERS clause."));
            QString name = d.captured(1);
            if (name.startsWith(QLatin1Char('[')))
                name = name.mid(1, name.size() - 2);
            names << name;
        }
        body = sql.mid(m.capturedEnd());
    }
    // params_ and paramList_ share the same Parameter objects, so a value set through the
    // collection is the one that gets bound.
    paramList_ = std::make_shared<NamedCollection>(QStringLiteral("Parameters"));
    for (const QString& n : names) {
        auto p = std::make_shared<Parameter>();
        p->name = n;
        params_.append(p);
        paramList_->add(p);
    }
    body_ = bindParameterNames(body, names);
}

std::shared_ptr<Parameter> QueryDef::parameter(const Variant& key) const
{
    // A numeric key is a position from 0 and is not tried as a name: with two parameters, 1 is the
    // second and 2 raises ItemNotFound.
    if (key.isNumeric()) {
        const int i = key.toLong();
        if (i >= 0 && i < params_.size())
            return params_[i];
    } else {
        for (const auto& p : params_)
            if (p->name.compare(key.toString(), Qt::CaseInsensitive) == 0)
                return p;
    }
    raise(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
}

Variant QueryDef::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("sql"))
        return text_;
    if (m == QLatin1String("name"))
        return QString();
    if (m == QLatin1String("parameters"))
        return args.isEmpty() ? Variant(paramList_) : Variant(parameter(args[0]));
    if (m == QLatin1String("close"))
        return {};
    if (m == QLatin1String("openrecordset") || m == QLatin1String("execute")) {
        // Values are listed in declaration order, which is the order of the ?n numbers. The check
        // covers all parameters before anything runs, so with two of three unset the message says
        // "Expected 2."
        QList<Variant> values;
        int missing = 0;
        for (const auto& p : params_) {
            missing += p->hasValue ? 0 : 1;
            values.append(p->value);
        }
        if (missing)
            raise(err::TooFewParameters, QStringLiteral("Too few parameters. Expected %1.").arg(missing));
        if (m == QLatin1String("execute")) {
            exec(conn_, body_, values);
            return {};
        }
        return Variant(std::make_shared<Recordset>(conn_, body_, values));
    }
    return Object::get(member, args);
}

void QueryDef::set(const QString& member, const Variant& value, const Args& args)
{
    // Parameters("name") = value sets the parameter's Value.
    if (member.compare(QLatin1String("Parameters"), Qt::CaseInsensitive) == 0 && !args.isEmpty())
        return parameter(args[0])->set(QStringLiteral("Value"), value);
    Object::set(member, value, args);
}

// ---------------------------------------------------------------- recordsets

Recordset::Recordset(ConnectionPtr c, const QString& source, const QList<Variant>& values) : conn_(std::move(c))
{
    // The text decides whether the rows can be changed. A lone table name or a simple SELECT from
    // one table sets table_; otherwise, as for a join, it stays empty, and AddNew, Edit, Delete
    // and the find calls raise.
    static const QRegularExpression tableName(QStringLiteral("^\\s*(\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*)\\s*$"));
    static const QRegularExpression oneTable(
        QStringLiteral("^\\s*SELECT\\s+(?!DISTINCT\\s)(.+?)\\s+FROM\\s+(\\[[^\\]]+\\]|\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_]*)"
                       "(\\s+(?:WHERE|ORDER)\\s.*)?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    auto bare = [](QString n) {
        if (n.startsWith(QLatin1Char('[')) || n.startsWith(QLatin1Char('"')))
            n = n.mid(1, n.size() - 2);
        return n;
    };
    QString sql;
    if (const auto t = tableName.match(source); t.hasMatch()) {
        table_ = bare(t.captured(1));
        sql = QStringLiteral("SELECT rowid, * FROM %1").arg(quoteName(table_));
    } else if (const auto s = oneTable.match(source); s.hasMatch()) {
        // Rows of one table can be changed: their row id comes along, unseen.
        table_ = bare(s.captured(2));
        // The multi-argument arg() fills all places in one pass, so a "%1" inside the copied SQL
        // stays as it is. The third capture brings its own leading blank, as in " WHERE Id = 3",
        // or is empty.
        sql = QStringLiteral("SELECT %1.rowid, %2 FROM %1%3").arg(quoteName(table_), s.captured(1), s.captured(3));
    } else {
        sql = source;
    }
    Statement st(conn_, sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    // With table_ set, column 0 is the added row id. Starting at 1 keeps it out of both columns_
    // and values, so one index fits both.
    const int first = table_.isEmpty() ? 0 : 1;
    for (int i = first; i < st.columnCount(); ++i)
        columns_ << st.columnName(i);
    while (st.step()) {
        Row r;
        // An aggregate over the table has no row behind it.
        if (first)
            r.rowid = st.column(0).isNull() ? -1 : st.column(0).toLongLong();
        for (int i = first; i < st.columnCount(); ++i)
            r.values.append(st.column(i));
        rows_.append(r);
    }
    // An empty result is at both ends at once: pos_ 0 equals rows_.size(), and bof_ is set.
    bof_ = rows_.isEmpty();
}

void Recordset::ensureOpen() const
{
    if (closed_)
        raise(err::ObjectClosed, QStringLiteral("Object invalid or no longer set."));
    conn_->handle();
}

void Recordset::requireCurrent() const
{
    // bof_ needs its own test, because MovePrevious from the first row leaves pos_ at 0, which is
    // also a valid index.
    if (pos_ < 0 || pos_ >= rows_.size() || bof_)
        raise(err::NoCurrentRecord, QStringLiteral("No current record."));
    if (rows_[pos_].deleted)
        raise(err::RecordDeleted, QStringLiteral("Record is deleted."));
}

int Recordset::columnOf(const Variant& key) const
{
    if (key.isNumeric()) {
        const int i = key.toLong();
        if (i >= 0 && i < columns_.size())
            return i;
    } else {
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].compare(key.toString(), Qt::CaseInsensitive) == 0)
                return i;
    }
    raise(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
}

Variant Recordset::fieldValue(int column)
{
    ensureOpen();
    // A buffered value hides the stored one, so a caller reads back what it has just set. A column
    // not yet set reads as Null after AddNew and as the current row's value after Edit.
    if (mode_ != Mode::None && buffer_.contains(column))
        return buffer_.value(column);
    if (mode_ == Mode::Add)
        return Variant::null();
    requireCurrent();
    return rows_[pos_].values.value(column);
}

void Recordset::setFieldValue(int column, const Variant& value)
{
    ensureOpen();
    if (mode_ == Mode::None)
        raise(err::UpdateWithoutAddNew, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    buffer_.insert(column, value);
}

void Recordset::update()
{
    if (mode_ == Mode::None)
        raise(err::UpdateWithoutAddNew, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    QStringList names;
    QList<Variant> values;
    // One pass fills both lists, which keeps each name beside its value; a QHash yields its
    // entries in arbitrary order.
    for (auto it = buffer_.cbegin(); it != buffer_.cend(); ++it) {
        names << quoteName(columns_[it.key()]);
        values << it.value();
    }
    if (mode_ == Mode::Add) {
        QStringList marks;
        for (int i = 1; i <= values.size(); ++i)
            marks << QStringLiteral("?%1").arg(i);
        // Two buffered columns a and b give "(a, b) VALUES (?1, ?2)". With none buffered, DEFAULT
        // VALUES is needed, because SQLite does not accept an empty column list.
        exec(conn_, names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(table_))
                                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(quoteName(table_), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
             values);
        Row r;
        // Has to be read straight after the insert: SQLite keeps this number per connection, and
        // another insert would replace it.
        r.rowid = sqlite3_last_insert_rowid(conn_->handle());
        r.values.resize(columns_.size());
        for (int i = 0; i < columns_.size(); ++i)
            r.values[i] = buffer_.value(i, Variant::null());
        // The record current before AddNew stays current; at the end it stays the end.
        const bool atEnd = pos_ >= rows_.size();
        // atEnd is taken before the append, which changes the size. With 3 rows and pos_ 3, the
        // new row lands at index 3 and would become current, so pos_ moves on to 4.
        rows_.append(r);
        if (atEnd)
            pos_ = int(rows_.size());
    } else {
        QStringList sets;
        for (int i = 0; i < names.size(); ++i)
            sets << names[i] + QStringLiteral(" = ?%1").arg(i + 1);
        // The row id is bound last: for two columns the statement ends "SET a = ?1, b = ?2 WHERE
        // rowid = ?3". An Edit with nothing set sends no statement.
        values << Variant(static_cast<long long>(rows_[pos_].rowid));
        if (!sets.isEmpty())
            exec(conn_, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                            .arg(quoteName(table_), sets.join(QStringLiteral(", ")))
                            .arg(values.size()),
                 values);
        // Comes after the statement, so a raise from exec leaves the cached row, mode_ and buffer_
        // as they were.
        for (auto it = buffer_.cbegin(); it != buffer_.cend(); ++it)
            rows_[pos_].values[it.key()] = it.value();
    }
    mode_ = Mode::None;
    buffer_.clear();
}

// SQLite evaluates the criteria over the whole table, and the matching row ids are then looked up
// among the cached rows, so the recordset's own order and selection still hold. That needs row
// ids, hence the demand for table_.
void Recordset::find(const QString& criteria, bool fromStart)
{
    if (table_.isEmpty())
        raise(3251, QStringLiteral("Operation is not supported for this type of object."));
    // Every literal of the criteria reaches SQLite as a bound value.
    QString where;
    QList<Variant> values;
    const int n = int(criteria.size());
    for (int i = 0; i < n;) {
        const QChar c = criteria[i];
        // "Name = 'it''s' AND Id > 3" gives "Name = ?1 AND Id > 3" with the value it's. Doubling
        // stands for the delimiter itself only with quotes; a second # closes the literal. One
        // still open at the end raises ExpressionSyntax.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('#')) {
            QString text;
            int j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    raise(err::ExpressionSyntax, QStringLiteral("Syntax error in string in expression."));
                if (criteria[j] == c) {
                    if (c != QLatin1Char('#') && j + 1 < n && criteria[j + 1] == c) {
                        text += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                text += criteria[j];
            }
            values << Variant(text);
            where += QStringLiteral("?%1").arg(values.size());
            i = j + 1;
        } else {
            where += c;
            ++i;
        }
    }
    QSet<qint64> hits;
    {
        Statement st(conn_, QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(quoteName(table_), where));
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values[i]);
        while (st.step())
            hits.insert(st.column(0).toLongLong());
    }
    // With row ids 5, 8, 9, 12, hits 8 and 12 and pos_ 2, FindFirst stops at index 1 and FindNext
    // at 3. Without a hit pos_ stays where it was.
    for (int i = fromStart ? 0 : pos_ + 1; i < rows_.size(); ++i)
        if (!rows_[i].deleted && hits.contains(rows_[i].rowid)) {
            pos_ = i;
            bof_ = false;
            noMatch_ = false;
            return;
        }
    noMatch_ = true;
}

Variant Recordset::fieldsMember(const Args& args)
{
    // Each RecordField shares ownership of the recordset, so the recordset lives as long as a
    // field of it does. shared_from_this() needs a shared_ptr to hold the recordset already, as
    // QueryDef arranges.
    auto self = std::static_pointer_cast<Recordset>(shared_from_this());
    if (!args.isEmpty())
        return Variant(std::make_shared<RecordField>(self, columnOf(args[0])));
    QList<ObjectPtr> list;
    auto fields = std::make_shared<NamedCollection>(QStringLiteral("Fields"));
    for (int i = 0; i < columns_.size(); ++i)
        fields->add(std::make_shared<RecordField>(self, i));
    return Variant(fields);
}

// Built-in members are tested before the columns, so a column named Delete is reached through
// Fields("Delete") and not through rs!Delete.
Variant Recordset::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    // Handled before ensureOpen(), so a second Close, or one after the database was closed, does
    // not raise.
    if (m == QLatin1String("close")) {
        closed_ = true;
        rows_.clear();
        return {};
    }
    ensureOpen();
    if (m == QLatin1String("eof"))
        return pos_ >= rows_.size();
    if (m == QLatin1String("bof"))
        return bof_ || rows_.isEmpty();
    if (m == QLatin1String("nomatch"))
        return noMatch_;
    if (m == QLatin1String("recordcount")) {
        int live = 0;
        for (const auto& r : rows_)
            live += r.deleted ? 0 : 1;
        return live;
    }
    if (m == QLatin1String("updatable"))
        return !table_.isEmpty();
    if (m == QLatin1String("fields"))
        return fieldsMember(args);
    if (m == QLatin1String("movenext")) {
        if (pos_ >= rows_.size())
            raise(err::NoCurrentRecord, QStringLiteral("No current record."));
        ++pos_;
        bof_ = false;
        return {};
    }
    if (m == QLatin1String("moveprevious")) {
        if (bof_ || rows_.isEmpty())
            raise(err::NoCurrentRecord, QStringLiteral("No current record."));
        // From the first row pos_ stays 0 and bof_ is set; one more MovePrevious then raises. From
        // the end of 3 rows pos_ goes from 3 to 2, the last row.
        if (--pos_ < 0) {
            pos_ = 0;
            bof_ = true;
        }
        return {};
    }
    if (m == QLatin1String("movefirst") || m == QLatin1String("movelast")) {
        if (rows_.isEmpty())
            raise(err::NoCurrentRecord, QStringLiteral("No current record."));
        pos_ = m == QLatin1String("movefirst") ? 0 : int(rows_.size()) - 1;
        bof_ = false;
        return {};
    }
    if (m == QLatin1String("findfirst") || m == QLatin1String("findnext")) {
        find(automation::arg(args, 0).toString(), m == QLatin1String("findfirst"));
        return {};
    }
    if (m == QLatin1String("addnew") || m == QLatin1String("edit")) {
        if (table_.isEmpty())
            raise(err::NotUpdatable, QStringLiteral("Cannot update. Database or object is read-only."));
        // AddNew needs no current record and so works on an empty recordset. Both calls drop
        // values buffered earlier and not saved.
        if (m == QLatin1String("edit"))
            requireCurrent();
        mode_ = m == QLatin1String("addnew") ? Mode::Add : Mode::Edit;
        buffer_.clear();
        return {};
    }
    if (m == QLatin1String("update")) {
        update();
        return {};
    }
    if (m == QLatin1String("cancelupdate")) {
        mode_ = Mode::None;
        buffer_.clear();
        return {};
    }
    if (m == QLatin1String("delete")) {
        if (table_.isEmpty())
            raise(err::NotUpdatable, QStringLiteral("Cannot update. Database or object is read-only."));
        requireCurrent();
        exec(conn_, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoteName(table_)),
             {Variant(static_cast<long long>(rows_[pos_].rowid))});
        // The row keeps its slot, so pos_ and the other indexes stay valid; requireCurrent()
        // raises RecordDeleted for it, and RecordCount leaves it out.
        rows_[pos_].deleted = true;
        return {};
    }
    // rs!UID and rs("UID"): the field's value.
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(member, Qt::CaseInsensitive) == 0 && args.isEmpty())
            return fieldValue(i);
    return Object::get(member, args);
}

void Recordset::set(const QString& member, const Variant& value, const Args& args)
{
    ensureOpen();
    // Both Fields("UID") = value and rs!UID = value end in setFieldValue(), so they need AddNew or
    // Edit first. An unknown column raises ItemNotFound in the first form and goes to Object::set
    // in the second.
    if (member.compare(QLatin1String("Fields"), Qt::CaseInsensitive) == 0 && !args.isEmpty())
        return setFieldValue(columnOf(args[0]), value);
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(member, Qt::CaseInsensitive) == 0 && args.isEmpty())
            return setFieldValue(i, value);
    Object::set(member, value, args);
}

Variant RecordField::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("name"))
        return rs_->columns().value(column_);
    if (m == QLatin1String("value"))
        return rs_->fieldValue(column_);
    return Object::get(member, args);
}

void RecordField::set(const QString& member, const Variant& value, const Args& args)
{
    if (member.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0)
        return rs_->setFieldValue(column_, value);
    Object::set(member, value, args);
}

} // namespace qm::dao::detail
