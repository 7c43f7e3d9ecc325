/*
 * Gives the program text-based access to special folders, whole files, INI values and registry
 * values through the platform layer. Reads answer a failure with an empty string or the caller's
 * default, whereas WriteIni raises and WriteTextFile returns false. INI calls without a file name
 * take the path from state().settings, so that path must be set before them. A registry read opens
 * the key, leaves the conversion to RegQueryValueAsString, which chooses it by the stored type,
 * and closes the key again.
 */
#include "app/Settings.h"

#include "app/SharedState.h"
#include "platform/automation/Error.h"
#include "platform/win/Profile.h"
#include "platform/win/TextFile.h"

#include <QDir>

#include <cstring>

namespace qm::app {

namespace {

QString withSlash(QString p)
{
    // An empty path would become "/", the root folder. GetSpecialFolder therefore tests for an
    // empty path before it calls this.
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

} // namespace

QString GetSpecialFolder(int csidl)
{
    QString p = win::shellFolderPath(csidl);
    return p.isEmpty() ? QString() : withSlash(p);
}

QString GetTempFolder()
{
    static const QString temp = [] {
        QString p = withSlash(win::tempPathFromEnvironment());
        QDir().mkpath(p); // usually there already; a failure leaves the path as it is
        return p;
    }();
    return temp;
}

QString ReadTextFile(const QString& path)
{
    auto bytes = win::readWholeFile(path);
    // An empty file and an unreadable one both end as "", so a caller that must tell them apart
    // cannot use this function.
    return bytes ? win::ansiToText(*bytes) : QString();
}

bool WriteTextFile(const QString& path, const QString& text, bool binary)
{
    QByteArray bytes = win::textToAnsi(text);
    // The line end is added even when the text already ends with one.
    if (!binary)
        bytes += "\r\n";
    return win::writeWholeFile(path, bytes);
}

QString GetIniPath()
{
    return state().settings.LangIniPath;
}

QString ReadIni(const QString& section, const QString& key, const QString& defaultValue, const QString& file)
{
    QString value;
    // The 255 includes the terminator, which leaves 254 characters for the value.
    win::GetPrivateProfileString(section, key, defaultValue, &value, 255, file.isEmpty() ? GetIniPath() : file);
    return value;
}

void WriteIni(const QString& section, const QString& key, const QString& value, const QString& file)
{
    const QString path = file.isEmpty() ? GetIniPath() : file;
    if (!win::WritePrivateProfileString(section, key, value, path))
        automation::raise(automation::err::InvalidCall,
                          QStringLiteral("Invalid procedure call or argument"),
                          QStringLiteral("WriteIni"));
}

QString RegReadString(win::HKEY root, const QString& subKey, const QString& valueName)
{
    win::HKEY key = 0;
    win::RegOpenKey(root, subKey, &key); // a failed open leaves 0, which the query then refuses
    QString result = RegQueryValueAsString(key, valueName);
    // The key starts as 0 so that a failed open is recognised here and nothing is closed.
    if (key)
        win::RegCloseKey(key);
    return result;
}

QString RegQueryValueAsString(win::HKEY key, const QString& valueName)
{
    win::DWORD type = 0;
    win::DWORD size = 0;
    // The first query passes no buffer and fetches just type and size; read() then fetches the
    // bytes once the type is known to be a supported one.
    if (win::RegQueryValueEx(key, valueName, &type, nullptr, &size) != win::ERROR_SUCCESS)
        return {};
    QByteArray data;
    auto read = [&] { return win::RegQueryValueEx(key, valueName, &type, &data, &size) == win::ERROR_SUCCESS; };

    if (type == win::regtype::Sz) {
        if (!read())
            return {};
        int nul = int(data.indexOf('\0'));
        return win::ansiToText(nul < 0 ? data : data.left(nul));
    }
    if (type != win::regtype::Binary)
        return {};
    if (!read())
        return {};
    if (size <= 4) {
        unsigned char b[4] = {0, 0, 0, 0};
        // The buffer is zeroed, so short values are filled up at the high end. The lowest byte
        // comes first: 01 02 gives 1 + 2 * 256 = 513, and FF FF FF FF gives -1.
        std::memcpy(b, data.constData(), std::size_t(data.size() < 4 ? data.size() : 4));
        std::int32_t v = std::int32_t(std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                                      (std::uint32_t(b[3]) << 24));
        return QString::number(v);
    }
    QString out;
    if (valueName == QLatin1String("TextFontSimple")) {
        for (int k = 0; k + 1 < data.size(); ++k) {
            unsigned char c = static_cast<unsigned char>(data[k]);
            out += c == 0 ? QChar(QLatin1Char(' ')) : QChar(char16_t(c));
        }
        return out;
    }
    // The limit leaves out the closing two-byte NUL. Six bytes 41 00 42 00 00 00 allow k = 0 and
    // 2, which gives "AB".
    for (int k = 0; k <= data.size() - 3; k += 2) // bytes 1, 3, ... up to size - 2 (1-based)
        out += QChar(char16_t(static_cast<unsigned char>(data[k])));
    return out;
}

} // namespace qm::app
