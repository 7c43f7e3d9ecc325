// The user guide: built from its Markdown source into the document the help link opens, installed
// with the sample templates, and naming every placeholder the printers fill.

#include "app/Form1.h"
#include "app/SharedState.h"
#include "platform/automation/Error.h"
#include "platform/office/word/Word.h"
#include "platform/win/Shell.h"
#include "printers/SampleTemplates.h"
#include "support/TestEnv.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Holds the user guide against the program from two sides. The first test reads the built document
// through Word and looks in its text for fixed headings and for each placeholder name that
// placeholdersInTheCode() collects from the sources, so a new placeholder fails it until the guide
// names it. The second installs the guide into a temporary home and checks that both ways to ask
// for help open that copy. Only the first needs an office suite.
const QString BuiltGuide = QStringLiteral(QUILLMAR_PROGRAM_DIR "/templates/Documentation.doc");

// Every placeholder name the merge and the printers write as a whole token.
QSet<QString> placeholdersInTheCode()
{
    QSet<QString> names;
    // The closing quote must follow the name, so "#Subject" and "#<Subject>" both give Subject,
    // while a longer text that merely starts with one gives nothing.
    static const QRegularExpression token(QStringLiteral("\"#<?([A-Z][A-Za-z0-9]+)>?\""));
    for (const char* dir : {"/src/merge", "/src/printers"}) {
        // Subfolders are not entered and headers are not read.
        QDirIterator it(QStringLiteral(QUILLMAR_SOURCE_DIR) + QString::fromLatin1(dir), {QStringLiteral("*.cpp")}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = token.globalMatch(text); m.hasNext();)
                names.insert(m.next().captured(1));
        }
    }
    return names;
}

} // namespace

TEST(UserGuide, BuiltFromItsSourceWithEveryLayoutAndPlaceholder)
{
    // Checked before Word is started, so a missing guide fails the test even where no office suite
    // would let it skip.
    ASSERT_TRUE(QFile::exists(BuiltGuide)) << "the build makes it from docs/user-guide.md";
    std::shared_ptr<office::word::Application> wordApp;
    try {
        wordApp = office::word::Application::create();
    } catch (const automation::AutomationError& e) {
        GTEST_SKIP() << "no office suite: " << e.description().toStdString();
    }
    QString text;
    {
        // The text is copied out because the checks run after Word has quit; the scope ends the
        // document handle before that.
        office::word::Document d = wordApp->Documents().Open(BuiltGuide, false, true);
        text = d.Content().Text();
        d.Close(false);
    }
    wordApp->Quit();

    for (const char* heading : {"Memo: one document per item", "Table", "Report", "Label", "Calendar: week grid",
                                "Spreadsheet templates", "Placeholders by item kind", "Options", "Monitor mode",
                                "Languages", "Finding items by date", "Removing duplicates", "Default printer"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(heading))) << heading;
    const QSet<QString> names = placeholdersInTheCode();
    // A wrong source path would give an empty set, and the loop below would then pass without
    // checking a name.
    ASSERT_GT(names.size(), 30);
    for (const QString& name : names) {
        if (name == QLatin1String("H")) // the prefix of the header fields, listed one by one
            continue;
        EXPECT_TRUE(text.contains(QStringLiteral("#") + name)) << name.toStdString() << " is not in the guide";
    }
}

TEST(UserGuide, InstalledWithTheTemplatesAndOpenedByF1)
{
    test::TempHome home;
    const QString folder = home.dataHome() + QStringLiteral("/Quillmar/");
    // At least the guide and one template must be new in the folder.
    ASSERT_GE(printers::InstallSampleTemplates(folder, QStringLiteral(QUILLMAR_PROGRAM_DIR "/templates")), 2);
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("Documentation.doc")));
    EXPECT_EQ(test::readFile(folder + QStringLiteral("Documentation.doc")), test::readFile(BuiltGuide));

    app::resetState();
    // Set after the reset, and with its final slash, as the file name is joined straight on.
    app::state().settings.TemplateDir = folder;
    // Takes the shell requests and keeps them for the checks below, one from F1 and one from the
    // help click.
    win::ShellScript shell([](const win::ShellRequest&) { return std::optional<int>(42); });
    {
        app::Form1 window;
        window.Form_KeyDown(Qt::Key_F1);
        window.DOHELP_Click();
    }
    ASSERT_EQ(shell.requests().size(), 2);
    for (const auto& r : shell.requests())
        EXPECT_EQ(r.file, folder + QStringLiteral("Documentation.doc"));
    // Keeps the temporary folder out of later tests.
    app::resetState();
}
