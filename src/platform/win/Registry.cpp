/*
 * Emulates a small part of the Windows registry on top of one JSON file. The file nests hive name,
 * key path and value name, and a value is an object with a numeric "type" and either "string" or
 * "hex". Handles live only in this process: RegOpenKey maps a number to a hive and path,
 * RegQueryValueEx resolves it, RegCloseKey forgets it. Reads and writes load the file afresh, so a
 * change is seen by keys that are already open. The regSet functions and regDeleteValue take
 * predefined roots, not opened handles, and all go through store().
 */
#include "platform/win/Registry.h"

#include "platform/win/ShellFolders.h"
#include "platform/win/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <map>

namespace qm::win {

namespace {

struct OpenKey {
    QString hive;
    QString path;
};

std::map<HKEY, OpenKey>& openKeys()
{
    static std::map<HKEY, OpenKey> keys;
    return keys;
}

// Counts up and is not lowered on close, so a stale handle does not come to mean a key opened
// later.
HKEY nextHandle = 0x1000;

QString hiveName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    // The empty name tells callers that the handle is not a predefined root.
    default:
        return {};
    }
}

// Gives paths one form for comparison: "/Software//Quillmar/" becomes "Software\Quillmar". Letter
// case is left alone, so comparisons must ignore it.
QString normalPath(const QString& p)
{
    QStringList parts = QString(p).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

// A missing file, broken JSON or a top level that is not an object reads as an empty registry.
QJsonObject loadFile()
{
    auto bytes = readWholeFile(registryFilePath());
    if (!bytes)
        return {};
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(*bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object();
}

// The member of obj whose name equals name without regard to case; obj.end() when none.
QJsonObject::const_iterator findCi(const QJsonObject& obj, const QString& name)
{
    for (auto it = obj.constBegin(); it != obj.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it;
    return obj.constEnd();
}

// Gives the spelling already in use, so that writing under another letter case updates the member
// instead of adding a second one.
QString keyCi(const QJsonObject& obj, const QString& name)
{
    auto it = findCi(obj, name);
    return it == obj.constEnd() ? name : it.key();
}

bool keyExists(const QJsonObject& hive, const QString& path)
{
    // The root of a hive exists even when nothing is stored in it.
    if (path.isEmpty())
        return true;
    for (auto it = hive.constBegin(); it != hive.constEnd(); ++it) {
        QString k = normalPath(it.key());
        // A key also exists when just a deeper one is stored: "Software\Quillmar" makes "Software"
        // exist. The added backslash keeps "Soft" from matching it.
        if (k.compare(path, Qt::CaseInsensitive) == 0 ||
            k.startsWith(path + QLatin1Char('\\'), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool lookup(const OpenKey& key, const QString& valueName, DWORD* type, QByteArray* data)
{
    // Held in a local because the iterator from findCi() points into it.
    QJsonObject root = loadFile();
    auto hive = findCi(root, key.hive);
    if (hive == root.constEnd() || !hive->isObject())
        return false;
    QJsonObject keys = hive->toObject();
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
        if (normalPath(it.key()).compare(key.path, Qt::CaseInsensitive) != 0 || !it->isObject())
            continue;
        QJsonObject values = it->toObject();
        auto v = findCi(values, valueName);
        if (v == values.constEnd() || !v->isObject())
            return false;
        QJsonObject entry = v->toObject();
        // The file can be edited by hand, so the type must be a number that fits 32 bits;
        // converting a double outside that range to DWORD would be undefined.
        if (!entry.value(QStringLiteral("type")).isDouble())
            return false;
        double t = entry.value(QStringLiteral("type")).toDouble();
        if (t < 0 || t > 0xFFFFFFFFu)
            return false;
        *type = DWORD(t);
        // Text is stored readable and gets its terminating zero byte here, so the reported size
        // counts that byte. Other data is stored as hex digits.
        if (entry.contains(QStringLiteral("string")))
            *data = textToAnsi(entry.value(QStringLiteral("string")).toString()) + QByteArray(1, '\0');
        else
            *data = QByteArray::fromHex(entry.value(QStringLiteral("hex")).toString().toLatin1());
        return true;
    }
    return false;
}

bool store(HKEY root, const QString& subKey, const QString& valueName, const QJsonValue& entry)
{
    QString hiveKey = hiveName(root);
    if (hiveKey.isEmpty())
        return false;
    QString file = registryFilePath();
    // Creates the folder first, as it may not exist before the first write.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QJsonObject all = loadFile();
    hiveKey = keyCi(all, hiveKey);
    QJsonObject hive = all.value(hiveKey).toObject();
    QString path = normalPath(subKey);
    // Keeps the path as the file spells it when the key is already there, or the new one for a new
    // key.
    QString pathKey = path;
    for (auto it = hive.constBegin(); it != hive.constEnd(); ++it)
        if (normalPath(it.key()).compare(path, Qt::CaseInsensitive) == 0)
            pathKey = it.key();
    QJsonObject values = hive.value(pathKey).toObject();
    QString name = keyCi(values, valueName);
    // An undefined entry is the delete request from regDeleteValue(). The key itself stays in the
    // file, even with no values left, and removing a value that is not there still succeeds if the
    // file can be written.
    if (entry.isUndefined())
        values.remove(name);
    else
        values.insert(name, entry);
    hive.insert(pathKey, values);
    all.insert(hiveKey, hive);
    return writeWholeFile(file, QJsonDocument(all).toJson(QJsonDocument::Indented));
}

} // namespace

QString registryFilePath()
{
    // Read on each call, so a changed variable takes effect with the next access. An empty one
    // counts as not set.
    if (!qEnvironmentVariableIsEmpty("QUILLMAR_REGISTRY_FILE"))
        return qEnvironmentVariable("QUILLMAR_REGISTRY_FILE");
    return shellFolderPath(csidl::AppData) + QStringLiteral("/Quillmar/registry.json");
}

long RegOpenKey(HKEY root, const QString& subKey, HKEY* result)
{
    if (result)
        *result = 0;
    // root may be a handle opened earlier, whose path is then the starting point, or a predefined
    // root with an empty path.
    OpenKey base;
    if (auto it = openKeys().find(root); it != openKeys().end()) {
        base = it->second;
    } else {
        base.hive = hiveName(root);
        if (base.hive.isEmpty())
            return ERROR_INVALID_HANDLE;
    }
    // With the base "A" and the subkey "B\C" this gives "A\B\C"; for an empty base normalPath()
    // drops the leading backslash.
    QString path = normalPath(base.path + QLatin1Char('\\') + subKey);
    QJsonObject all = loadFile();
    auto hive = findCi(all, base.hive);
    // An empty path skips the check, so a predefined root can be opened before the file exists.
    if (!path.isEmpty() && (hive == all.constEnd() || !keyExists(hive->toObject(), path)))
        return ERROR_FILE_NOT_FOUND;
    HKEY h = nextHandle++;
    openKeys()[h] = OpenKey{base.hive, path};
    if (result)
        *result = h;
    return ERROR_SUCCESS;
}

// Supports the usual two calls: one with null data to learn the size, then one with a large enough
// buffer size. type is set before the size check, so it is filled in even when ERROR_MORE_DATA is
// returned.
long RegQueryValueEx(HKEY key, const QString& valueName, DWORD* type, QByteArray* data, DWORD* size)
{
    OpenKey k;
    if (auto it = openKeys().find(key); it != openKeys().end())
        k = it->second;
    else if (!(k.hive = hiveName(key)).isEmpty())
        k.path.clear();
    else
        return ERROR_INVALID_HANDLE;
    DWORD t = 0;
    QByteArray bytes;
    if (!lookup(k, valueName, &t, &bytes))
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = t;
    if (data) {
        // size holds the caller's capacity on entry and the needed bytes on return. For a 4-byte
        // value and a capacity of 2 it becomes 4, and data stays untouched.
        if (!size || *size < DWORD(bytes.size())) {
            if (size)
                *size = DWORD(bytes.size());
            return ERROR_MORE_DATA;
        }
        *data = bytes;
    }
    if (size)
        *size = DWORD(bytes.size());
    return ERROR_SUCCESS;
}

long RegCloseKey(HKEY key)
{
    // Predefined roots are not in the table, so closing one succeeds and changes nothing. Closing
    // an opened handle twice fails the second time.
    if (hiveName(key).size())
        return ERROR_SUCCESS;
    return openKeys().erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

bool regSetValue(HKEY root, const QString& subKey, const QString& valueName, DWORD type, const QByteArray& data)
{
    QJsonObject e;
    // JSON numbers are doubles, which hold any 32-bit type exactly.
    e.insert(QStringLiteral("type"), double(type));
    e.insert(QStringLiteral("hex"), QString::fromLatin1(data.toHex()));
    return store(root, subKey, valueName, e);
}

bool regSetString(HKEY root, const QString& subKey, const QString& valueName, const QString& text)
{
    QJsonObject e;
    e.insert(QStringLiteral("type"), double(regtype::Sz));
    // Stored without a terminator; lookup() adds it when reading.
    e.insert(QStringLiteral("string"), text);
    return store(root, subKey, valueName, e);
}

bool regSetDword(HKEY root, const QString& subKey, const QString& valueName, std::uint32_t value)
{
    // Lowest byte first, whatever the byte order of the machine: 258 (0x0102) is stored as the hex
    // text "02010000".
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((value >> (8 * i)) & 0xFF);
    return regSetValue(root, subKey, valueName, regtype::Dword, b);
}

bool regSetBinary(HKEY root, const QString& subKey, const QString& valueName, const QByteArray& bytes)
{
    return regSetValue(root, subKey, valueName, regtype::Binary, bytes);
}

bool regDeleteValue(HKEY root, const QString& subKey, const QString& valueName)
{
    return store(root, subKey, valueName, QJsonValue(QJsonValue::Undefined));
}

} // namespace qm::win
