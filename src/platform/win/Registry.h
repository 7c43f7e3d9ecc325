#pragma once

// A registry of our own: hives, keys and typed values kept in one JSON file, read through the
// calls the system makes (open a key, query a value in two phases, close). A missing or corrupt
// file reads as an empty registry. Key paths use "\" and, like value names, ignore letter case.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qm::win {

using HKEY = std::uintptr_t;
using DWORD = std::uint32_t;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

namespace regtype {
constexpr DWORD None = 0;
constexpr DWORD Sz = 1;       // REG_SZ: text, stored with its terminating NUL
constexpr DWORD ExpandSz = 2;
constexpr DWORD Binary = 3;   // REG_BINARY
constexpr DWORD Dword = 4;    // REG_DWORD: 4 bytes, little-endian
} // namespace regtype

constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_MORE_DATA = 234;

// Opens root\subKey; *result is 0 and the call fails when the key does not exist.
long RegOpenKey(HKEY root, const QString& subKey, HKEY* result);
// With data null: the value's type and its size in bytes. With data: also its bytes, when
// *size is at least the value's size (else ERROR_MORE_DATA and the needed size in *size).
// REG_SZ data are the text's bytes (UTF-8) followed by a NUL. A null type or size is allowed.
long RegQueryValueEx(HKEY key, const QString& valueName, DWORD* type, QByteArray* data, DWORD* size);
long RegCloseKey(HKEY key);

// The file: $QUILLMAR_REGISTRY_FILE when set, else Quillmar/registry.json in the per-user
// configuration folder.
QString registryFilePath();

// Writers for tests and the other stand-ins. They create the file, the key and the value as
// needed and return false when the file cannot be written.
bool regSetValue(HKEY root, const QString& subKey, const QString& valueName, DWORD type, const QByteArray& data);
bool regSetString(HKEY root, const QString& subKey, const QString& valueName, const QString& text);
bool regSetDword(HKEY root, const QString& subKey, const QString& valueName, std::uint32_t value);
bool regSetBinary(HKEY root, const QString& subKey, const QString& valueName, const QByteArray& bytes);
bool regDeleteValue(HKEY root, const QString& subKey, const QString& valueName);

} // namespace qm::win
