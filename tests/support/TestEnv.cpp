/*
 * Builds a temporary home directory, points the environment at it and puts the old environment
 * back on destruction. Each variable is saved before its first change, so homes can be nested as
 * long as the inner one is destroyed first. The file helpers below create and read files at any
 * path.
 */
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>

namespace qm::test {

TempHome::TempHome() : dir_(QDir::tempPath() + QStringLiteral("/quillmar-test-XXXXXX"))
{
    dir_.setAutoRemove(true);
    // No Documents folder: a fresh account often has none, and the program must make it itself.
    for (const QString& sub : {configHome(), dataHome(), temp(), dir_.path() + QStringLiteral("/.cache"),
                               dir_.path() + QStringLiteral("/runtime")})
        QDir().mkpath(sub);
    // Owner-only access is what the XDG rules demand of a runtime directory.
    QFile::setPermissions(dir_.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner);
    setEnv("HOME", dir_.path().toLocal8Bit());
    setEnv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    setEnv("XDG_DATA_HOME", dataHome().toLocal8Bit());
    setEnv("XDG_CACHE_HOME", (dir_.path() + QStringLiteral("/.cache")).toLocal8Bit());
    setEnv("XDG_RUNTIME_DIR", (dir_.path() + QStringLiteral("/runtime")).toLocal8Bit());
    setEnv("TEMP", temp().toLocal8Bit());
    setEnv("TMP", temp().toLocal8Bit());
    // Test programs run side by side; a shared /tmp let them overwrite each other's files.
    setEnv("TMPDIR", temp().toLocal8Bit());
    // Documents come from user-dirs.dirs under XDG_CONFIG_HOME.
    writeFile(configHome() + QStringLiteral("/user-dirs.dirs"),
              QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"));
}

TempHome::~TempHome()
{
    // Runs before the members are destroyed, so the variables stop pointing at the directory
    // before dir_ removes it.
    for (auto& [name, value] : saved_) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

void TempHome::setEnv(const char* name, const QByteArray& value)
{
    // Only the first call for a name saves, so setting it twice still restores the original.
    // nullopt marks a variable that was unset, as opposed to one set to an empty value.
    if (!saved_.count(name))
        saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    qputenv(name, value);
}

QString writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // An existing file is replaced; an empty path tells the caller that the file could not be
    // opened.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(content);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace qm::test
