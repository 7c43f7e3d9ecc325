#include "platform/office/OfflineProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace qm::office {

namespace {

// The office's local providers as its own configuration lists them. Listing what stays, rather
// than removing the network ones, also shuts out providers that other office packages add
// (desktop network mounts) and ones a later version may bring.
struct Provider {
    const char* node;
    const char* service;
    const char* scheme;
};
constexpr Provider localProviders[] = {
    {"Provider1", "com.sun.star.ucb.HierarchyContentProvider", "vnd.sun.star.hier"},
    {"Provider2", "com.sun.star.ucb.FileContentProvider", "file"},
    {"Provider5", "com.sun.star.help.XMLHelp", "vnd.sun.star.help"},
    {"Provider8", "com.sun.star.ucb.PackageContentProvider", "vnd.sun.star.pkg"},
    {"Provider9", "com.sun.star.ucb.ExpandContentProvider", "vnd.sun.star.expand"},
    {"Provider10", "com.sun.star.ucb.TransientDocumentsContentProvider", "vnd.sun.star.tdoc"},
    {"Provider11", "com.sun.star.ucb.PackageContentProvider", "vnd.sun.star.zip"},
    {"Provider14", "com.sun.star.ucb.ExtensionContentProvider", "vnd.sun.star.extension"},
    {"Provider16", "com.sun.star.ucb.ImageContentProvider", "vnd.libreoffice.image"},
    {"Provider900", "", "private"},
};

// The office takes a profile without a last version for an upgrade and then runs its first-start
// work (graphics self-tests on its main thread, under its global lock) before answering calls.
QByteArray lastVersionSetting(const QString& officeVersion)
{
    if (officeVersion.isEmpty())
        return {};
    return "<item oor:path=\"/org.openoffice.Setup/Product\">"
           "<prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>"
           + officeVersion.toHtmlEscaped().toUtf8() + "</value></prop></item>\n";
}

const QString registryNs = QStringLiteral("http://openoffice.org/2001/registry");

// Runs f on each child element of the reader's current one that is called `name` (with the
// given oor:name, when one is given), skipping every other child.
template <class F>
void eachChild(QXmlStreamReader& r, QLatin1String name, QLatin1String oorName, F f)
{
    while (r.readNextStartElement()) {
        if (r.name() == name && (oorName.isEmpty() || r.attributes().value(registryNs, QLatin1String("name")) == oorName))
            f();
        else
            r.skipCurrentElement();
    }
}

// The product version in one configuration data file; empty when it holds none. A later
// definition overrides an earlier one, as in the office's own layering.
QString versionIn(const QString& xcd)
{
    QFile f(xcd);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString version;
    QXmlStreamReader r(&f);
    if (r.readNextStartElement()) {
        eachChild(r, QLatin1String("component-data"), QLatin1String("Setup"), [&] {
            if (r.attributes().value(registryNs, QLatin1String("package")) != QLatin1String("org.openoffice")) {
                r.skipCurrentElement();
                return;
            }
            eachChild(r, QLatin1String("node"), QLatin1String("Product"), [&] {
                eachChild(r, QLatin1String("prop"), QLatin1String("ooSetupVersion"), [&] {
                    eachChild(r, QLatin1String("value"), QLatin1String(), [&] {
                        const QString v = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                        if (!v.isEmpty())
                            version = v;
                    });
                });
            });
        });
    }
    // A file cut short or malformed vouches for nothing read from it.
    return r.hasError() ? QString() : version;
}

QByteArray offlineSettings(const QString& officeVersion)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                   "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                   "<item oor:path=\"/org.openoffice.ucb.Configuration/ContentProviders\">"
                   "<node oor:name=\"Local\" oor:op=\"replace\"><node oor:name=\"SecondaryKeys\">"
                   "<node oor:name=\"Office\" oor:op=\"replace\"><node oor:name=\"ProviderData\">\n";
    for (const Provider& p : localProviders)
        x += QByteArray("<node oor:name=\"") + p.node + "\" oor:op=\"replace\">"
             "<prop oor:name=\"ServiceName\"><value>" + p.service + "</value></prop>"
             "<prop oor:name=\"URLTemplate\"><value>" + p.scheme + "</value></prop>"
             "<prop oor:name=\"Arguments\"><value/></prop></node>\n";
    x += "</node></node></node></node></item>\n";
    x += lastVersionSetting(officeVersion);
    x += "</oor:items>\n";
    return x;
}

} // namespace

QString installedOfficeVersion(const QString& programDir)
{
    // Debian links share/registry to /etc and keeps the files in share/.registry.
    for (const char* sub : {"/../share/registry/main.xcd", "/../share/.registry/main.xcd"}) {
        const QString xcd = QFileInfo(programDir + QLatin1String(sub)).canonicalFilePath();
        if (xcd.isEmpty())
            continue;
        const QString v = versionIn(xcd);
        if (!v.isEmpty())
            return v;
    }
    return {};
}

bool writeOfflineProfile(const QString& profileDir, const QString& officeVersion)
{
    if (!QDir().mkpath(profileDir + QStringLiteral("/user")))
        return false;
    QFile f(profileDir + QStringLiteral("/user/registrymodifications.xcu"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray x = offlineSettings(officeVersion);
    return f.write(x) == x.size() && f.flush();
}

} // namespace qm::office
