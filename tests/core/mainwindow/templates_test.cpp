// The template list with the remembered choice, the folder change and the clipboard copy.

#include "WindowFixture.h"

#include "app/Language.h"

#include <QApplication>
#include <QClipboard>
#include <QSet>

namespace qm::test {
namespace {

QSet<QString> entries(const QListWidget* list)
{
    QSet<QString> s;
    for (int i = 0; i < list->count(); ++i)
        s.insert(list->item(i)->text());
    return s;
}

QString selectedName(const QListWidget* list)
{
    const auto sel = list->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->text();
}

class TemplateTest : public WindowTest {
protected:
    void addTemplates(const QString& dir, const QStringList& names)
    {
        for (const QString& n : names)
            writeFile(dir + n, n.toUtf8());
    }
    QString choice(const QString& letter) { return userValue(QStringLiteral("Option"), letter + QStringLiteral("Template")); }
};

TEST_F(TemplateTest, ListsTheKindsTemplatesAndSelectsTheRememberedOne)
{
    auto w = windowWithPaths();
    addTemplates(commonDir(), {"Atermine.dot", "ALabel.dot", "Aliste.xls", "Anotiz.doc", "Abrief.docx", "atest.DOT",
                               "Cadressen.dotx", ".Ahidden.dot"});
    QDir().mkpath(commonDir() + QStringLiteral("Afolder.dot"));
    writeFile(userIni(), "[Option]\r\nATemplate=ALabel.dot\r\n");
    app::state().items.TypeLetter = QStringLiteral("A");
    w->FillTemplateList();

    EXPECT_EQ(entries(w->List2), (QSet<QString>{"Atermine.dot", "ALabel.dot", "Aliste.xls", "atest.DOT"}));
    EXPECT_EQ(selectedName(w->List2), QStringLiteral("ALabel.dot"));
    EXPECT_FALSE(w->Frame2->isHidden());
    EXPECT_TRUE(w->Zaehler->isHidden());

    // Another entry without "Label" hides the label options again.
    w->List2->setCurrentRow(w->List2->row(w->List2->findItems(QStringLiteral("Aliste.xls"), Qt::MatchExactly)[0]));
    EXPECT_TRUE(w->Frame2->isHidden());
}

TEST_F(TemplateTest, AChoiceNotInTheListIsReplacedByTheFirstEntry)
{
    struct Case {
        const char* stored;
        QStringList files;
        const char* expectedChoice; // "<missing>": nothing stored
    };
    const Case cases[] = {
        {"Agone.dot", {"Aone.dot"}, "Aone.dot"},
        {"aone.dot", {"Aone.dot"}, "Aone.dot"}, // the choice compares letter case
        {"Aone.dot", {"Cother.dot", "Anotes.doc"}, "Aone.dot"}, // nothing of the kind: nothing stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        QDir(commonDir()).removeRecursively();
        QFile::remove(userIni());
        auto w = windowWithPaths();
        addTemplates(commonDir(), c.files);
        writeFile(userIni(), QByteArray("[Option]\r\nATemplate=") + c.stored + "\r\n");
        app::state().items.TypeLetter = QStringLiteral("A");
        w->FillTemplateList();
        EXPECT_EQ(choice(QStringLiteral("A")), QString::fromLatin1(c.expectedChoice));
        EXPECT_EQ(selectedName(w->List2).isEmpty(), w->List2->count() == 0);
    }
}

TEST_F(TemplateTest, WithoutAKindLetterEveryTemplateIsListedUnderTheKeyTemplate)
{
    auto w = windowWithPaths();
    addTemplates(commonDir(), {"Atermine.dot", "Mmemo.dotx", "Tliste.xlsx", "readme.txt"});
    app::state().items.TypeLetter.clear();
    w->FillTemplateList();
    EXPECT_EQ(entries(w->List2), (QSet<QString>{"Atermine.dot", "Mmemo.dotx", "Tliste.xlsx"}));
    EXPECT_EQ(userValue(QStringLiteral("Option"), QStringLiteral("Template")), selectedName(w->List2));
}

TEST_F(TemplateTest, FolderChangeMovesTemplatesButNotIniFiles)
{
    auto w = windowWithPaths();
    app::LoadLanguage();
    const QString oldDir = commonDir();
    const QString newDir = home.path() + QStringLiteral("/Vorlagen/");
    QDir().mkpath(newDir);
    addTemplates(oldDir, {"Quillmar.ini", "path.ini", "Documentation.doc", "Atermine.dot", "Mmemo.dotx"});
    // A file of the same name in the new folder is never overwritten; the old one stays.
    writeFile(newDir + QStringLiteral("Mmemo.dotx"), "theirs");
    app::state().items.TypeLetter = QStringLiteral("A");
    QStringList asked;
    app::Form1::folderDialogHook = [&](const QString& title, const QString& start) {
        asked << title << start;
        return newDir.chopped(1);
    };
    w->CHANGEPATH_Click();
    app::Form1::folderDialogHook = nullptr;

    EXPECT_EQ(asked, (QStringList{app::LangText(QStringLiteral("S69")), oldDir}));
    for (const char* stays : {"Quillmar.ini", "path.ini", "Mmemo.dotx"})
        EXPECT_TRUE(QFileInfo::exists(oldDir + stays)) << stays;
    for (const char* moved : {"Documentation.doc", "Atermine.dot"}) {
        EXPECT_TRUE(QFileInfo::exists(newDir + moved)) << moved;
        EXPECT_FALSE(QFileInfo::exists(oldDir + moved)) << moved;
    }
    EXPECT_EQ(readFile(newDir + QStringLiteral("Mmemo.dotx")), QByteArray("theirs"));
    EXPECT_EQ(app::state().settings.TemplateDir, newDir);
    EXPECT_EQ(app::ReadIni(QStringLiteral("Register"), QStringLiteral("Template"), QString(), oldDir + "path.ini"),
              newDir);
    EXPECT_EQ(app::state().settings.LangIniPath, oldDir + QStringLiteral("Quillmar.ini"));
    EXPECT_EQ(w->CPFAD->text(), newDir);
    EXPECT_TRUE(w->List2->toolTip().endsWith(newDir));
    EXPECT_EQ(entries(w->List2), (QSet<QString>{"Atermine.dot"}));
}

TEST_F(TemplateTest, FolderThatHoldsTemplatesAlreadyGetsNothingMoved)
{
    auto w = windowWithPaths();
    app::LoadLanguage();
    const QString oldDir = commonDir();
    const QString newDir = home.path() + QStringLiteral("/Andere/");
    addTemplates(oldDir, {"Atermine.dot"});
    addTemplates(newDir, {"Aeigene.dot"});
    app::state().items.TypeLetter = QStringLiteral("A");
    app::Form1::folderDialogHook = [&](const QString&, const QString&) { return newDir.chopped(1); };
    w->CHANGEPATH_Click();
    app::Form1::folderDialogHook = nullptr;
    EXPECT_TRUE(QFileInfo::exists(oldDir + QStringLiteral("Atermine.dot")));
    EXPECT_FALSE(QFileInfo::exists(newDir + QStringLiteral("Atermine.dot")));
    EXPECT_EQ(app::state().settings.TemplateDir, newDir);
    EXPECT_EQ(entries(w->List2), (QSet<QString>{"Aeigene.dot"}));
}

TEST_F(TemplateTest, CancelOrTheSameFolderChangesNothing)
{
    auto w = windowWithPaths();
    app::LoadLanguage();
    addTemplates(commonDir(), {"Atermine.dot"});
    for (const QString& answer : {QString(), commonDir().chopped(1)}) {
        app::Form1::folderDialogHook = [&](const QString&, const QString&) { return answer; };
        w->CHANGEPATH_Click();
        EXPECT_EQ(app::state().settings.TemplateDir, commonDir());
        EXPECT_FALSE(QFileInfo::exists(commonDir() + QStringLiteral("path.ini")));
        EXPECT_TRUE(QFileInfo::exists(commonDir() + QStringLiteral("Atermine.dot")));
    }
    app::Form1::folderDialogHook = nullptr;
}

TEST_F(TemplateTest, FolderLabelCopiesThePathToTheClipboard)
{
    auto w = windowWithPaths();
    app::LoadLanguage();
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    w->CPFAD_Click();
    EXPECT_EQ(QApplication::clipboard()->text(), commonDir());
}

} // namespace
} // namespace qm::test
