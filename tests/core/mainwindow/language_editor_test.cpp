// The Language tab: editing a text in its dialog, the Save button's mark, saving, and the
// three language files with their question.

#include "WindowFixture.h"

#include "app/Form4.h"
#include "app/Language.h"
#include "app/LanguageFiles.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTextCodec>
#include <QTimer>

namespace qm::test {
namespace {

// Gives the path of the original in the source data. The tests compare against these originals,
// while SetUp gives the program copies that a test may overwrite or delete.
QString dataLanguageFile(const char* name) { return QStringLiteral(QUILLMAR_DATA_DIR "/language/") + QString::fromUtf8(name); }

class LanguageEditorTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        languageDir = home.path() + QStringLiteral("/program/language");
        // The names go through fromUtf8 because of the ç in Français.txt; the copies keep the
        // originals' bytes.
        for (const char* f : {"English.txt", "Deutsch.txt", "Français.txt"})
            writeFile(languageDir + QLatin1Char('/') + QString::fromUtf8(f), readFile(dataLanguageFile(f)));
        // The folder is set before the window is made and the texts are loaded, so both work with
        // this test's copies.
        app::SetLanguageFolder(languageDir);
        w = windowWithPaths();
        app::LoadLanguage();
    }
    // The folder is set through a free function and so outlives the fixture object; it is given up
    // here so that no later test is pointed at this test's home.
    void TearDown() override { app::SetLanguageFolder(QString()); }

    int rowOf(const char* key) const { return app::LangTable().indexOf(QString::fromLatin1(key)); }
    QString commonIni() const { return app::state().settings.LangIniPath; }

    // Edits the row of the key through the dialog: the action runs on the shown dialog.
    void editRow(const char* key, std::function<void(app::Form4&)> action)
    {
        // List3_DblClick takes no row, so the row to edit has to be selected first.
        w->SelectLanguageRow(rowOf(key));
        // Registered before the double click, because that call returns only once the dialog is
        // done. The actions in these tests therefore end by closing it, with a key, a button or
        // close().
        onNextModal<app::Form4>(std::move(action));
        w->List3_DblClick();
    }

    QString languageDir;
    std::unique_ptr<app::Form1> w;
};

TEST_F(LanguageEditorTest, EditMarksSaveWritesAndReloads)
{
    // The German caption is the baseline for what follows: the cancelled edits must leave it, and
    // the window's button keeps it until the reload.
    const QString before = app::LangText(QStringLiteral("S21"));
    ASSERT_EQ(before, QStringLiteral("Drucken"));
    EXPECT_FALSE(w->HasUnsavedMark());

    // Esc and the close box change nothing.
    editRow("S21", [](app::Form4& d) {
        d.Text1->setText(QStringLiteral("nie"));
        QTest::keyClick(d.Text1, Qt::Key_Escape);
    });
    editRow("S21", [](app::Form4& d) {
        d.Text1->setText(QStringLiteral("nie"));
        d.close();
    });
    EXPECT_EQ(app::LangText(QStringLiteral("S21")), before);
    EXPECT_FALSE(w->HasUnsavedMark());

    // Enter takes the text; the dialog showed the row and its captions.
    QString shownLabel, shownText, shownTitle, shownOk;
    // The ü and € make the encoding visible: these 10 characters take 13 bytes in UTF-8, two for ü
    // and three for €.
    const QString edited = QStringLiteral("Drücken! €");
    // The dialog's texts are copied out because they are compared after it has closed. Capturing
    // by reference works since editRow returns after the action has run.
    editRow("S21", [&](app::Form4& d) {
        shownLabel = d.Label1->text();
        shownText = d.Text1->text();
        shownTitle = d.windowTitle();
        shownOk = d.Ok->text();
        d.Text1->setText(edited);
        QTest::keyClick(d.Text1, Qt::Key_Return);
    });
    EXPECT_EQ(shownLabel, app::LangTable().row(rowOf("S21")).description);
    // This also fails if the dialog was never shown, as shownLabel would then still be empty.
    EXPECT_TRUE(shownLabel.endsWith(QLatin1Char(':')));
    EXPECT_EQ(shownText, before);
    EXPECT_EQ(shownTitle, app::LangText(QStringLiteral("S26")));
    EXPECT_EQ(shownOk, app::LangText(QStringLiteral("S27")));
    // The table takes the new text at once, ahead of both the file and the window's captions.
    EXPECT_EQ(app::LangText(QStringLiteral("S21")), edited);
    EXPECT_TRUE(w->HasUnsavedMark());
    EXPECT_EQ(w->SAVE->palette().color(QPalette::Button), QColor(255, 192, 192));
    EXPECT_EQ(w->Ok->text(), before) << "captions change only with the next load";
    EXPECT_FALSE(QFile::exists(commonIni())) << "nothing is written before Save";

    // An accepted empty text of a German-only key stays empty after the reload.
    editRow("S26", [](app::Form4& d) {
        d.Text1->clear();
        d.Ok->click();
    });
    EXPECT_EQ(app::LangText(QStringLiteral("S26")), QString());

    // Saving writes both accepted edits, clears the mark and reloads, which is when the Ok button
    // and the first tab, both captioned from S21, change.
    w->SAVE_Click();
    EXPECT_FALSE(w->HasUnsavedMark());
    EXPECT_EQ(w->Ok->text(), edited);
    EXPECT_EQ(w->SSTab1->tabText(0), edited);
    EXPECT_EQ(app::LangText(QStringLiteral("S26")), QString());
    // The file holds the texts in the system's encoding (UTF-8) and reads back the same.
    const QByteArray bytes = readFile(commonIni());
    // The line breaks on both sides pin a whole line, so a longer key ending in S21 or a value
    // with something after it would not match.
    EXPECT_TRUE(bytes.contains(QByteArray("\r\nS21=") + edited.toUtf8() + "\r\n")) << bytes.left(200).constData();
    EXPECT_EQ(app::ReadIni(QStringLiteral("Lang"), QStringLiteral("S21"), QString()), edited);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(LanguageEditorTest, LanguageFileButtonsAskReplaceAndKeepThePosition)
{
    // No: file and table stay.
    writeFile(commonIni(), "[Lang]\r\nS21=Mein Druck\r\n");
    app::LoadLanguage();
    // The answer is queued before the click because the question is asked inside LangDef_Click.
    boxes.answer(win::vb::No);
    w->LangDef_Click(2);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt, app::LangText(QStringLiteral("S58")));
    EXPECT_EQ(boxes.boxes()[0].buttons, win::vb::YesNo | win::vb::Question);
    EXPECT_EQ(readFile(commonIni()), QByteArray("[Lang]\r\nS21=Mein Druck\r\n"));
    EXPECT_EQ(app::LangText(QStringLiteral("S21")), QStringLiteral("Mein Druck"));

    // An unsaved edit, then Yes to the French file: the edit is gone, the mark stays.
    editRow("S40", [](app::Form4& d) {
        d.Text1->setText(QStringLiteral("unsaved"));
        d.Ok->click();
    });
    ASSERT_TRUE(w->HasUnsavedMark());
    // Taken before the import, which reloads the table; the same row must be selected afterwards.
    const int position = rowOf("S40");
    boxes.answer(win::vb::Yes);
    w->LangDef_Click(2);
    // The count runs on from the refused import: one question then and one now. A third box would
    // be a report about the file.
    EXPECT_EQ(boxes.count(), 2) << boxes.lastPrompt().toStdString();
    // The import copies the file's bytes and adds one line break at the end.
    EXPECT_EQ(readFile(commonIni()), readFile(dataLanguageFile("Français.txt")) + "\r\n");
    EXPECT_EQ(app::state().settings.LangIndex, app::LangIndexValue::French);
    EXPECT_EQ(app::LangText(QStringLiteral("S26")), QStringLiteral("Editer"));
    EXPECT_NE(app::LangText(QStringLiteral("S40")), QStringLiteral("unsaved"));
    EXPECT_EQ(w->SelectedLanguageRow(), position);
    EXPECT_TRUE(w->HasUnsavedMark());
    EXPECT_EQ(w->Ok->text(), app::LangText(QStringLiteral("S21")));

    // English, with no row selected: none is selected afterwards.
    w->SelectLanguageRow(-1);
    boxes.answer(win::vb::Yes);
    w->LangDef_Click(0);
    EXPECT_EQ(app::state().settings.LangIndex, app::LangIndexValue::English);
    EXPECT_EQ(w->SelectedLanguageRow(), -1);
}

TEST_F(LanguageEditorTest, BadLanguageFilesNeverReplaceTheTexts)
{
    const QByteArray kept = "[Lang]\r\nS21=Mein Druck\r\n";
    // The binary content is given its length, 15, since without it the byte array would end at the
    // zero byte, after 12 bytes.
    struct Case {
        const char* name;
        std::optional<QByteArray> content; // nullopt: no file
        const char* told;
    } cases[] = {
        {"missing", std::nullopt, "missing"},
        {"empty", QByteArray(), "no language texts"},
        {"no section", QByteArray("S21=x\r\nS22=y\r\n"), "no language texts"},
        {"binary", QByteArray("[Lang]\r\nS21=\0\x01\x02", 15), "not a text file"},
        {"directory", std::nullopt, "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = app::LanguageFilePath(1);
        // The cases share one path, and an earlier one may have left a file there, so both kinds
        // of leftover are cleared.
        QFile::remove(path);
        QDir(path).removeRecursively();
        // An empty byte array still counts as content, so "empty" writes a file of no bytes while
        // "missing" writes none.
        if (c.content)
            writeFile(path, *c.content);
        if (QByteArray(c.name) == "directory")
            QDir().mkpath(path);
        writeFile(commonIni(), kept);
        app::LoadLanguage();
        // Clearing the boxes makes the count start anew for this case: the question, then the
        // report of what is wrong.
        boxes.clear();
        boxes.answer(win::vb::Yes);
        w->LangDef_Click(1);
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_TRUE(boxes.lastPrompt().contains(QString::fromLatin1(c.told))) << boxes.lastPrompt().toStdString();
        EXPECT_TRUE(boxes.lastPrompt().contains(path));
        EXPECT_EQ(readFile(commonIni()), kept);
        EXPECT_EQ(app::LangText(QStringLiteral("S21")), QStringLiteral("Mein Druck"));
    }
    QDir(app::LanguageFilePath(1)).removeRecursively();
}

TEST_F(LanguageEditorTest, AFileInAnotherEncodingWithMissingKeysIsCopiedAndTold)
{
    // A French file as an editor on the other platform saves it: Windows-1252, and short of keys.
    QString text = QString::fromUtf8(readFile(dataLanguageFile("Français.txt")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The equals sign ties the match to the whole key. Two lines go, which is the "2 texts"
    // expected in the report.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& l) { return l.startsWith(QLatin1String("S40=")) || l.startsWith(QLatin1String("Text7=")); }),
                lines.end());
    text = lines.join(QStringLiteral("\r\n"));
    // Without an accented letter the test would prove nothing: é is one byte in Windows-1252 and
    // two in UTF-8, whereas plain ASCII is the same in both.
    ASSERT_TRUE(text.contains(QStringLiteral("é")));
    writeFile(app::LanguageFilePath(2), QTextCodec::codecForName("Windows-1252")->fromUnicode(text));

    boxes.answer(win::vb::Yes);
    w->LangDef_Click(2);
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_TRUE(boxes.lastPrompt().contains(QStringLiteral("2 texts"))) << boxes.lastPrompt().toStdString();
    EXPECT_TRUE(boxes.lastPrompt().contains(QStringLiteral("S40")));
    EXPECT_TRUE(boxes.lastPrompt().contains(QStringLiteral("Text7")));
    // The common INI file now holds the texts in the system's encoding.
    EXPECT_EQ(readFile(commonIni()), text.toUtf8() + "\r\n");

    // The same file saved as UTF-16 with its byte-order mark reads alike.
    QTextCodec* utf16 = QTextCodec::codecForName("UTF-16LE");
    writeFile(app::LanguageFilePath(2), QByteArray("\xFF\xFE") + utf16->fromUnicode(text));
    // The expected bytes equal those of the first import, so the old file must go or it would
    // satisfy the check by itself.
    QFile::remove(commonIni());
    boxes.answer(win::vb::Yes);
    w->LangDef_Click(2);
    EXPECT_EQ(readFile(commonIni()), text.toUtf8() + "\r\n") << boxes.lastPrompt().toStdString();
    EXPECT_EQ(app::state().settings.LangIndex, app::LangIndexValue::French);
    EXPECT_EQ(app::state().settings.LangIndex, app::LangIndexValue::French);
    const app::LangVocabularyEntry* s58 = app::FindLangEntry(QStringLiteral("S58"));
    ASSERT_NE(s58, nullptr);
    EXPECT_EQ(app::LangText(QStringLiteral("S58")), s58->fr);
    // S40 was cut from the file, so its text comes from the built-in French default, index 2.
    EXPECT_EQ(app::LangText(QStringLiteral("S40")), app::BuiltInDefault(*app::FindLangEntry(QStringLiteral("S40")), 2));
}

} // namespace
} // namespace qm::test
