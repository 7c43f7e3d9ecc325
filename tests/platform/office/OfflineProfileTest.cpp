/*
 * Checks how an office version is read from an installation's registry data and how it is recorded
 * in a user profile. For the reading half, each case lays out a throwaway tree with sibling
 * program and share folders, and installedOfficeVersion gets just the program path. For the
 * writing half, writeOfflineProfile fills a temporary folder and recordedLastVersion parses the
 * result back as XML, so escaping is judged by what a parser sees and not by the raw bytes.
 */
#include "platform/office/OfflineProfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace qm::office;

namespace {

QByteArray xcd(const QByteArray& body)
{
    // The root element declares the oor and xs prefixes that the fragments use. Without them a
    // namespace-aware parser would reject the data, and the cases would test malformed input
    // instead of their own subject.
    return "<?xml version=\"1.0\"?>\n<oor:data xmlns:oor=\"http://openoffice.org/2001/registry\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n" + body + "</oor:data>\n";
}

// Setup's data as an installation ships it, with the product's version in it.
QByteArray setupData(const QByteArray& version, const QByteArray& package = "org.openoffice")
{
    // The about-box property is a decoy: its name begins with ooSetupVersion, so a reader that
    // matched by prefix, or took the last version-like value, would answer 9.9.9.9.
    return "<oor:component-data oor:name=\"Setup\" oor:package=\"" + package + "\">"
           "<node oor:name=\"Product\"><prop oor:name=\"ooName\"><value>Office</value></prop>"
           "<prop oor:name=\"ooSetupVersion\"><value>" + version + "</value></prop>"
           "<prop oor:name=\"ooSetupVersionAboutBox\"><value>9.9.9.9</value></prop></node>"
           "</oor:component-data>\n";
}

// The schema also names the version, with an empty default.
const QByteArray setupSchema =
    "<oor:component-schema oor:name=\"Setup\" oor:package=\"org.openoffice\"><component>"
    "<group oor:name=\"Product\"><prop oor:name=\"ooSetupVersion\" oor:type=\"xs:string\"><value/></prop>"
    "</group></component></oor:component-schema>\n";

// Returns void because a fatal gtest assertion may only stand in such a function. A failed open
// ends this helper alone; the calling test carries on.
void put(const QString& path, const QByteArray& content)
{
    // Dropping the last path section leaves the folder: for /a/share/registry/main.xcd it makes
    // /a/share/registry with its parents.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The last version a written profile records, or "(none)".
QString recordedLastVersion(const QString& profileDir)
{
    QFile f(profileDir + QStringLiteral("/user/registrymodifications.xcu"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("(no file)");
    QXmlStreamReader r(&f);
    QString found = QStringLiteral("(none)");
    bool inLast = false;
    while (!r.atEnd()) {
        r.readNext();
        // A prop start tag sets or clears the flag, so a value counts only under the wanted
        // property. With several matches the last one wins.
        if (r.isStartElement() && r.name() == QLatin1String("prop"))
            inLast = r.attributes().value(QStringLiteral("http://openoffice.org/2001/registry"), QStringLiteral("name"))
                     == QLatin1String("ooSetupLastVersion");
        else if (r.isStartElement() && r.name() == QLatin1String("value") && inLast)
            found = r.readElementText();
    }
    return r.hasError() ? QStringLiteral("(malformed: %1)").arg(r.errorString()) : found;
}

} // namespace

TEST(OfflineProfile, OfficeVersionIsReadFromTheInstallationsDataAndNeverMadeUp)
{
    struct Case {
        const char* what;
        // Null and empty differ here: a null array means that no file is written, while an empty
        // one would create an empty file.
        QByteArray registry;     // share/registry/main.xcd; null: none
        QByteArray dotRegistry;  // share/.registry/main.xcd; null: none
        bool linkRegistry;       // share/registry links to a folder elsewhere holding `registry`
        const char* expected;
    };
    // Also the source of the cut-short case. The last 40 characters hold the two closing tags with
    // their line ends (34) and six of the seven characters of the node's end tag. The version
    // value is therefore still complete, but the document is not well formed, and the expected
    // answer is empty.
    const QByteArray plain = xcd(setupSchema + setupData("7.4"));
    const Case cases[] = {
        {"hidden folder only", {}, plain, false, "7.4"},
        {"registry folder", xcd(setupData("24.2")), {}, false, "24.2"},
        {"registry linked elsewhere", xcd(setupData("7.6")), plain, true, "7.6"},
        {"no data file", {}, {}, false, ""},
        {"schema default only", xcd(setupSchema), {}, false, ""},
        {"another package's Setup", xcd(setupData("5.1", "org.example")), {}, false, ""},
        {"cut short", {}, plain.left(plain.size() - 40), false, ""},
        {"later data overrides", {}, xcd(setupData("7.3") + setupData("7.4")), false, "7.4"},
        {"escaped text", {}, xcd(setupData("7&lt;4")), false, "7<4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString program = root.path() + QStringLiteral("/office/program");
        ASSERT_TRUE(QDir().mkpath(program));
        const QString share = root.path() + QStringLiteral("/office/share");
        ASSERT_TRUE(QDir().mkpath(share));
        if (!c.registry.isNull()) {
            if (c.linkRegistry) {
                put(root.path() + QStringLiteral("/etc/registry/main.xcd"), c.registry);
                ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/etc/registry"), share + QStringLiteral("/registry")));
            } else {
                put(share + QStringLiteral("/registry/main.xcd"), c.registry);
            }
        }
        if (!c.dotRegistry.isNull())
            put(share + QStringLiteral("/.registry/main.xcd"), c.dotRegistry);
        EXPECT_EQ(installedOfficeVersion(program), QString::fromUtf8(c.expected));
    }

    // The profile records a version as it is, markup characters escaped, and none when there is none.
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    ASSERT_TRUE(writeOfflineProfile(profile.path(), QStringLiteral("7.4 <&\">")));
    EXPECT_EQ(recordedLastVersion(profile.path()), QStringLiteral("7.4 <&\">"));
    // Written into the same folder as the version before it, so this also shows that an earlier
    // record does not survive a write without a version.
    ASSERT_TRUE(writeOfflineProfile(profile.path(), QString()));
    EXPECT_EQ(recordedLastVersion(profile.path()), QStringLiteral("(none)"));

    // A profile folder that cannot be made is the one failure.
    QTemporaryDir blocked;
    // A plain file takes the place of the profile folder, so no directory can be made under that
    // path.
    put(blocked.path() + QStringLiteral("/file"), "x");
    EXPECT_FALSE(writeOfflineProfile(blocked.path() + QStringLiteral("/file"), QStringLiteral("7.4")));
}
