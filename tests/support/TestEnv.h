#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace qm::test {

// A private HOME with its own XDG folders and TEMP, so that no test touches the user's files.
// The whole test program runs inside one (see main.cpp); a test may open a nested one.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return dir_.path(); }
    QString configHome() const { return dir_.path() + QStringLiteral("/.config"); }
    QString dataHome() const { return dir_.path() + QStringLiteral("/.local/share"); }
    QString documents() const { return dir_.path() + QStringLiteral("/Documents"); }
    QString temp() const { return dir_.path() + QStringLiteral("/tmp"); }

private:
    void setEnv(const char* name, const QByteArray& value);

    QTemporaryDir dir_;
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

// Writes a file (creating its folders) and returns its path.
QString writeFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);

} // namespace qm::test
