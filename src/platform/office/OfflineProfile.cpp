#include "platform/office/OfflineProfile.h"

#include <QDir>
#include <QFile>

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

QByteArray offlineSettings()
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
    x += "</node></node></node></node></item>\n</oor:items>\n";
    return x;
}

} // namespace

bool writeOfflineProfile(const QString& profileDir)
{
    if (!QDir().mkpath(profileDir + QStringLiteral("/user")))
        return false;
    QFile f(profileDir + QStringLiteral("/user/registrymodifications.xcu"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray x = offlineSettings();
    return f.write(x) == x.size() && f.flush();
}

} // namespace qm::office
