#pragma once

// The data-access objects of the desktop database engine, late bound, over SQLite files: the
// engine, its first workspace, databases, table definitions with fields and indexes, query
// definitions with parameters, and recordsets. Values reach SQLite only as bound parameters.

#include <QString>
#include <QStringList>

namespace qm::dao {

// The engine's error numbers, as its callers test them.
namespace err {
constexpr long FileNotFound = 3024;         // "Could not find file"
constexpr long InvalidPath = 3044;          // the folder of the file does not exist
constexpr long CannotOpen = 3051;           // no right to open or write the file
constexpr long DatabaseExists = 3204;
constexpr long UnrecognizedFormat = 3343;   // the file is not a database
constexpr long NoCurrentRecord = 3021;
constexpr long DuplicateKey = 3022;
constexpr long TableExists = 3010;
constexpr long RecordDeleted = 3167;
constexpr long ItemNotFound = 3265;         // no such member of a collection (field, parameter, table)
constexpr long ObjectClosed = 3420;         // "Object invalid or no longer set"
constexpr long UpdateWithoutAddNew = 3020;
constexpr long TooFewParameters = 3061;
constexpr long QuerySyntax = 3075;
constexpr long InputTableMissing = 3078;
constexpr long ExpressionSyntax = 3077;
constexpr long NotUpdatable = 3027;
constexpr long DiskIo = 3040;
} // namespace err

// DAO field types.
namespace type {
constexpr int Boolean = 1;
constexpr int Integer = 3;
constexpr int Long = 4;
constexpr int Double = 7;
constexpr int Date = 8;
constexpr int Text = 10;
constexpr int Memo = 12;
} // namespace type

// "DAO.DBEngine.36", "DAO.DBEngine.35" and "DAO.DBEngine", newest first.
QStringList engineProgIds();
// Registers the engine under those ProgIDs with CreateObject.
void registerProgIds();

} // namespace qm::dao
