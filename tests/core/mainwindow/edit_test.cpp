// Opening the selected template for editing in the office stand-ins.

#include "WindowFixture.h"

#include "app/Language.h"
#include "platform/automation/CreateObject.h"
#include "platform/office/word/Word.h"

#include <QFile>

namespace qm::test {
namespace {

using automation::CreateRequest;
using automation::ProgIdOverride;

class EditTest : public WindowTest {
protected:
    void selectTemplate(app::Form1& w, const QString& name)
    {
        const auto found = w.List2->findItems(name, Qt::MatchExactly);
        // A failed ASSERT leaves only this helper, not the calling test, which would then go on
        // with the old selection.
        ASSERT_EQ(found.size(), 1);
        w.List2->setCurrentItem(found.first());
    }
};

TEST_F(EditTest, RoutesByTheNameAndRefusesWhileBusy)
{
    auto w = windowWithPaths();
    app::LoadLanguage();
    // The files must exist before FillTemplateList reads the folder. Their content does not
    // matter, because no program gets to open them.
    writeFile(commonDir() + QStringLiteral("Aliste.xls"), "x");
    writeFile(commonDir() + QStringLiteral("Atermine.dot"), "x");
    QStringList created;
    // Notes which program was asked for and then raises, so no office program starts. The click
    // handlers have to cope with that error themselves.
    auto record = [&](const CreateRequest& r) -> automation::ObjectPtr {
        created << r.progId;
        automation::raise(automation::err::CannotCreateObject, QStringLiteral("not here"));
    };
    ProgIdOverride word(QStringLiteral("Word.Application"), record);
    ProgIdOverride excel(QStringLiteral("Excel.Application"), record);
    // The same letter begins the ini key checked below, ATemplate.
    app::state().items.TypeLetter = QStringLiteral("A");
    w->FillTemplateList();

    selectTemplate(*w, QStringLiteral("Aliste.xls"));
    w->EDIT_Click();
    selectTemplate(*w, QStringLiteral("Atermine.dot"));
    w->List2_DblClick();
    // The extension picks the program, .xls for Excel and .dot for Word, and the button and the
    // double click lead to the same place.
    EXPECT_EQ(created, (QStringList{"Excel.Application", "Word.Application"}));
    // Opening a template stores it as the kind's choice.
    EXPECT_EQ(userValue(QStringLiteral("Option"), QStringLiteral("ATemplate")), QStringLiteral("Atermine.dot"));

    app::state().run.Busy = true;
    w->EDIT_Click();
    // Reset before the next click, so that one is refused for its missing selection and not for
    // being busy.
    app::state().run.Busy = false;
    EXPECT_EQ(win::beepCount(), 1);
    // Clears the selection but leaves Qt's current item in place, so the click must go by the
    // selection.
    w->List2->clearSelection();
    w->EDIT_Click();
    EXPECT_EQ(created.size(), 2);
}

TEST_F(EditTest, OpensTheTemplateFileItselfInAWordInstance)
{
    std::shared_ptr<office::word::Application> wordApp;
    try {
        wordApp = office::word::Application::create();
    } catch (const automation::AutomationError& e) {
        // Without an office suite there is nothing to open, so the test is skipped, not failed.
        GTEST_SKIP() << "no office suite: " << e.description().toStdString();
    }
    const QString path = commonDir() + QStringLiteral("Atermine.dotx");
    QDir().mkpath(commonDir());
    {
        office::word::Document d = wordApp->Documents().Add();
        d.Selection().TypeText(QStringLiteral("#Subject"));
        d.SaveAs(commonDir() + QStringLiteral("made.docx"));
        // Closed before the rename, so that no document holds the file and the count below starts
        // from zero.
        d.Close(false);
    }
    ASSERT_TRUE(QFile::rename(commonDir() + QStringLiteral("made.docx"), path));
    ASSERT_EQ(wordApp->Documents().Count(), 0);

    auto w = windowWithPaths();
    app::LoadLanguage();
    app::state().items.TypeLetter = QStringLiteral("A");
    w->FillTemplateList();
    // Hands the click the instance made above, so the test can look at the documents it opens.
    ProgIdOverride word(QStringLiteral("Word.Application"), [&](const CreateRequest&) { return wordApp; });
    // No template is picked by hand; the click relies on FillTemplateList having left the only one
    // selected.
    w->EDIT_Click();

    ASSERT_EQ(wordApp->Documents().Count(), 1);
    // A new document based on the template would have a name of its own; the equal path shows that
    // the template file itself is open.
    EXPECT_EQ(wordApp->Documents().Item(1).FullName(), path);
    EXPECT_TRUE(wordApp->Visible());
    wordApp->Quit();
}

} // namespace
} // namespace qm::test
