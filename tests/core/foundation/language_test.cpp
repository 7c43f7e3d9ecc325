/*
 * Tests how the program's texts are detected, loaded, edited and saved. A test writes the common
 * INI, or leaves it out, then calls LoadLanguage, which fills the shared table that LangText reads
 * and sets the language index. SaveLanguage writes that table back as a complete file, and the
 * shipped language files are held against the built-in defaults. The fixture empties table and
 * state around each test, so none depends on another.
 */
#include "FoundationFixture.h"

#include "app/TextHelpers.h"

#include <QFile>
#include <QFont>
#include <QSet>

using namespace qm::app;
using qm::test::readFile;
using qm::test::writeFile;

using LanguageTexts = Foundation;

namespace {

// The name is decoded as UTF-8 because one of the files has a letter outside ASCII.
QString languageFile(const char* name)
{
    return QStringLiteral(QUILLMAR_DATA_DIR "/language/") + QString::fromUtf8(name);
}

// Writes down each call together with a value read at that moment, so the list shows both the
// order of the steps and what was already loaded when each one ran.
struct RecordingWindow : LanguageWindow {
    QStringList steps;
    void ApplyLanguageTexts() override { steps << QStringLiteral("texts:") + LangText(QStringLiteral("S21")); }
    void LoadAttachmentOptions() override { steps << QStringLiteral("options:") + state().settings.TemplateDir; }
    void ApplyFolderTexts() override { steps << QStringLiteral("folder:") + state().settings.TemplateDir; }
};

} // namespace

// Two keys decide the language. A missing key reads as its German text, and one German match is
// enough, so a half-filled file counts as German. English is what remains when neither German nor
// French fits.
TEST_F(LanguageTexts, DetectionFromTheCommonIni)
{
    struct Case {
        const char* ini; // nullptr: no file at all
        int expected;
    } cases[] = {
        {nullptr, LangIndexValue::German},
        {"[Lang]\r\nS1=x\r\n", LangIndexValue::German}, // both keys missing
        {"[Lang]\r\nS26=Editer\r\nS22=Langue\r\n", LangIndexValue::French},
        {"[Lang]\r\nS26=Edit\r\nS22=Language\r\n", LangIndexValue::English},
        {"[Lang]\r\nS26=Editer\r\nS22=Sprache\r\n", LangIndexValue::German}, // the German test wins
        {"[Lang]\r\nS26=Ändern\r\nS22=Language\r\n", LangIndexValue::German},
        {"[Lang]\r\nS26=editer\r\nS22=Langue\r\n", LangIndexValue::English}, // comparisons keep letter case
        {"[Lang]\r\nS26=Editer\r\n", LangIndexValue::German},              // S22 missing reads "Sprache"
        {"[Other]\r\nS26=Edit\r\nS22=Language\r\n", LangIndexValue::German},
    };
    for (const Case& c : cases) {
        // The file of the case before must go, or a case without an INI would read the old one.
        QFile::remove(commonIni());
        if (c.ini)
            writeCommonIni(c.ini);
        EXPECT_EQ(DetectLanguage(), c.expected) << (c.ini ? c.ini : "(no file)");
    }
}

TEST_F(LanguageTexts, TextsAreEmptyBeforeTheFirstLoad)
{
    // The table is empty until LoadLanguage fills it, and asking for a text does not trigger a
    // load.
    EXPECT_EQ(LangText(QStringLiteral("S21")), QString());
    LoadLanguage();
    EXPECT_EQ(LangText(QStringLiteral("S21")), QStringLiteral("Drucken"));
    // Unknown keys give an empty text instead of an error. The lower-case "s21" shows that the
    // lookup respects letter case.
    for (const char* key : {"S52", "S99", "S56", "Text21", "s21", ""})
        EXPECT_EQ(LangText(QString::fromUtf8(key)), QString()) << key;
}

TEST_F(LanguageTexts, DefaultsPerLanguage)
{
    struct Case {
        const char* ini;
        int index;
        const char* key;
        const char* expected;
    } cases[] = {
        {nullptr, 1, "S21", "Drucken"},
        {nullptr, 1, "S23", "Zeigen"},
        {nullptr, 1, "S24", "Abbrechen"},
        {nullptr, 1, "S58", "Sind Sie sicher?"},
        {nullptr, 1, "Text13", "Microsoft Office Excel"},
        {"[Lang]\r\nS26=Editer\r\nS22=Langue\r\n", 2, "S58", "Êtes-vous sûr?"},
        {"[Lang]\r\nS26=Editer\r\nS22=Langue\r\n", 2, "S21", "Drucken"}, // German-only default
        {"[Lang]\r\nS26=Editer\r\nS22=Langue\r\nS58=\r\n", 2, "S58", "Êtes-vous sûr?"}, // empty: the default
        {"[Lang]\r\nS26=Edit\r\nS22=Language\r\n", 0, "S86", "Filter.."},
        {"[Lang]\r\nS26=Edit\r\nS22=Language\r\n", 0, "S87", "Get &Outlook Selection!"},
        {"[Lang]\r\nS26=Edit\r\nS22=Language\r\nS21=\r\n", 0, "S21", ""}, // German-only key stays empty
        {"[Lang]\r\nS26=Edit\r\nS22=Language\r\nS21=Print\r\n", 0, "S21", "Print"},
        {"[lang]\r\ns26=Edit\r\nS22=Language\r\n[s52]\r\ntext3=Task\r\n", 0, "Text3", "Task"},
    };
    // A missing key takes the default of the detected language, or the German one where no other
    // exists: S21 reads "Drucken" in a French file. An empty value also falls back, except for
    // German-only keys, which stay empty. The last case shows that section and key names in the
    // INI may differ in letter case, although LangText's keys may not.
    for (const Case& c : cases) {
        QFile::remove(commonIni());
        if (c.ini)
            writeCommonIni(c.ini);
        LoadLanguage();
        EXPECT_EQ(state().settings.LangIndex, c.index) << c.key;
        EXPECT_EQ(LangText(QString::fromUtf8(c.key)), QString::fromUtf8(c.expected)) << (c.ini ? c.ini : "-") << c.key;
    }
}

TEST_F(LanguageTexts, TextsWithQuotesBackslashesAndAccessKeys)
{
    struct Case {
        const char* ini;
        const char* key;
        const char* expected;
    } cases[] = {
        {"[Lang]\r\nS26=Edit\r\nS22=Language\r\n", "S70",
         "Delete Duplicates also physical (move into \"Deleted Items\" folder)?"},
        {"[Lang]\r\nS26=Editer\r\nS22=Langue\r\n", "S73", "La liste sera class\u00e9s par \"date+heure\"..."},
        {nullptr, "S90", "Speichere gedruckte Dokumente unter Dokumente\\AttachmentsQuillmar\\"},
        {nullptr, "S87", "&Outlook-Selektion lesen!"},
        {nullptr, "S31", "/Privat/Pers\u00f6nlich/Vertraulich"},
        {nullptr, "S42", "Aktzeptiert/Abgelehnt/Unbekannt/"},
    };
    // Quotation marks, backslashes and the & of access keys must come through unchanged, as must
    // the slashes at the start or end of a list, which carry empty pieces.
    for (const Case& c : cases) {
        QFile::remove(commonIni());
        if (c.ini)
            writeCommonIni(c.ini);
        LoadLanguage();
        EXPECT_EQ(LangText(QString::fromUtf8(c.key)), QString::fromUtf8(c.expected)) << c.key;
    }
}

TEST_F(LanguageTexts, LangDefaultFollowsLangIndex)
{
    // S60 is present but empty, which counts as not set, so its default applies. S59 has a value,
    // which wins in all the languages tried.
    writeCommonIni("[Lang]\r\nS59=Set\r\nS60=\r\n");
    const QString de = QStringLiteral("de"), fr = QStringLiteral("fr"), en = QStringLiteral("en");
    // The index is set directly, without detection. An index outside the known ones, here 7, is
    // treated as English.
    for (auto [index, expected] : {std::pair{1, "de"}, std::pair{2, "fr"}, std::pair{0, "en"}, std::pair{7, "en"}}) {
        state().settings.LangIndex = index;
        EXPECT_EQ(LangDefault(QStringLiteral("Lang"), QStringLiteral("S60"), de, fr, en), QString::fromUtf8(expected));
        EXPECT_EQ(LangDefault(QStringLiteral("Lang"), QStringLiteral("S59"), de, fr, en), QStringLiteral("Set"));
    }
}

TEST_F(LanguageTexts, TableRowsRubricsAndColumns)
{
    LoadLanguage();
    const LanguageTable& t = LangTable();
    // 83 S keys and 20 Text keys. The numbers 1 to 91 have eight gaps: 52, 56 and 75 to 80.
    ASSERT_EQ(t.count(), 103);
    EXPECT_EQ(t.row(0).key, QStringLiteral("S22"));
    EXPECT_EQ(t.row(0).rubric, QStringLiteral("Window"));
    EXPECT_EQ(t.row(0).description, QStringLiteral("Language:"));
    EXPECT_EQ(t.row(t.count() - 1).key, QStringLiteral("S91"));

    // The rubric shows on the first row of each group only.
    QStringList rubrics;
    for (const LangRow& r : t.rows())
        if (!r.rubric.isEmpty())
            rubrics << r.key + QLatin1Char('=') + r.rubric;
    EXPECT_EQ(rubrics, (QStringList{"S22=Window", "S46=Label", "S39=Mail", "S2=Calendar", "S20=Meeting", "S41=Task",
                                    "S40=Note", "Text1=Journal", "S60=Dialog"}));

    // A set drops duplicates, so its size equals the row count only if no key occurs twice.
    QSet<QString> keys;
    for (const LangRow& r : t.rows()) {
        EXPECT_TRUE(r.description.endsWith(QLatin1Char(':'))) << r.key.toStdString();
        keys.insert(r.key);
    }
    EXPECT_EQ(keys.size(), t.count());
    for (int n = 1; n <= 91; ++n) {
        const bool missing = n == 52 || n == 56 || (n >= 75 && n <= 80);
        EXPECT_EQ(t.contains(QStringLiteral("S%1").arg(n)), !missing) << n;
    }

    const int s37 = t.indexOf(QStringLiteral("S37"));
    // indexOf must have found the key before its result is used as a row number.
    ASSERT_GE(s37, 0);
    EXPECT_EQ(t.row(s37).tooltip.left(15), QStringLiteral("None/Important/"));
    // Pieces 10 and 11 pin down the order of a long list, where a piece added or lost further left
    // would shift what callers pick.
    EXPECT_EQ(GetField(LangText(QStringLiteral("S37")), QStringLiteral("/"), 10), QStringLiteral("Jahrestag"));
    EXPECT_EQ(GetField(LangText(QStringLiteral("S37")), QStringLiteral("/"), 11), QStringLiteral("Telefonanruf"));
    EXPECT_EQ(t.row(t.indexOf(QStringLiteral("S58"))).tooltip, QString());
    EXPECT_EQ(t.row(t.indexOf(QStringLiteral("S61"))).tooltip, QStringLiteral("double-click opens template in"));
    EXPECT_EQ(t.row(t.indexOf(QStringLiteral("S60"))).tooltip, QString());

    // As a model: the key in column 0, bold rubrics, tooltips on description and text.
    EXPECT_EQ(t.columnCount(), 4);
    EXPECT_EQ(t.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    EXPECT_EQ(t.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Rubrik"));
    EXPECT_EQ(t.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Beschrieb"));
    EXPECT_EQ(t.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Text (Translation)"));
    EXPECT_EQ(t.data(t.index(s37, 0)).toString(), QStringLiteral("S37"));
    EXPECT_TRUE(t.data(t.index(0, 1), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(t.data(t.index(s37, 2), Qt::ToolTipRole).toString(), t.row(s37).tooltip);
    EXPECT_EQ(t.data(t.index(s37, 3), Qt::ToolTipRole).toString(), t.row(s37).tooltip);
    // An invalid value, not an empty text, says that the rubric column has no tooltip.
    EXPECT_FALSE(t.data(t.index(s37, 1), Qt::ToolTipRole).isValid());
}

TEST_F(LanguageTexts, AddLangRowEmptiesTheRubric)
{
    LanguageTable t;
    // The rubric is handed over by reference and emptied by the first call. A caller can therefore
    // pass the same variable for a whole group and get the heading on its first row alone.
    QString rubric = QStringLiteral("Group");
    t.AddLangRow(rubric, QStringLiteral("K1"), QStringLiteral("One"), QStringLiteral("1"), QString());
    t.AddLangRow(rubric, QStringLiteral("K2"), QStringLiteral("Two"), QStringLiteral("2"), QStringLiteral("tip"));
    EXPECT_EQ(rubric, QString());
    EXPECT_EQ(t.row(0).rubric, QStringLiteral("Group"));
    EXPECT_EQ(t.row(1).rubric, QString());
    EXPECT_EQ(t.row(1).description, QStringLiteral("Two:"));
    EXPECT_TRUE(t.setText(1, QStringLiteral("changed")));
    // With two rows, index 2 is just past the end; the table refuses it and reports false.
    EXPECT_FALSE(t.setText(2, QStringLiteral("x")));
    EXPECT_EQ(t.text(QStringLiteral("K2")), QStringLiteral("changed"));
}

TEST_F(LanguageTexts, SaveLayoutAndReload)
{
    // The section [Extra] is unknown to the program. Saving writes the file anew from the table,
    // so the section must be gone afterwards.
    writeCommonIni("[Lang]\r\nS26=Edit\r\nS22=Language\r\n[Extra]\r\nkept=no\r\n");
    LoadLanguage();
    LanguageTable& t = LangTable();
    ASSERT_TRUE(t.setText(t.indexOf(QStringLiteral("S87")), QStringLiteral("Fetch &Selection")));
    ASSERT_TRUE(SaveLanguage());

    const QByteArray bytes = readFile(commonIni());
    ASSERT_TRUE(bytes.endsWith("Text20=Unterhaltung\r\n\r\n"));
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    // 83 keys, 20 texts and 2 section lines make 105. The file ends with two line ends, so the
    // split yields two more empty parts, 107 in all, which are taken off below.
    ASSERT_EQ(lines.size(), 83 + 20 + 2 + 2); // keys, section lines, the extra line end, the split's tail
    EXPECT_EQ(lines.takeLast(), QString());
    EXPECT_EQ(lines.takeLast(), QString());
    EXPECT_EQ(lines[0], QStringLiteral("[Lang]"));
    EXPECT_EQ(lines[1], QStringLiteral("S1=am"));
    // S1 to S21 follow the section line without a gap, so up to here the line index equals the key
    // number. The text is German although the file is English, since S21 was missing.
    EXPECT_EQ(lines[21], QStringLiteral("S21=Drucken"));
    EXPECT_EQ(lines[83], QStringLiteral("S91=Change (or keep) default printer"));
    EXPECT_EQ(lines[84], QStringLiteral("[S52]"));
    EXPECT_EQ(lines[85], QStringLiteral("Text1=Antwort auf Aufgabenanfrage"));
    int previous = 0;
    // The file lists the keys by rising number, not in the table's order, which begins with S22.
    // The digits between the S and the equals sign are compared as numbers, because as text S10
    // would come before S2.
    for (int i = 1; i <= 83; ++i) {
        const int n = lines[i].mid(1, lines[i].indexOf(QLatin1Char('=')) - 1).toInt();
        EXPECT_GT(n, previous) << lines[i].toStdString();
        EXPECT_NE(n, 52);
        previous = n;
    }
    // The line of [S52] has index 84, so Text1 to Text20 stand at 85 to 104.
    for (int n = 1; n <= 20; ++n)
        EXPECT_TRUE(lines[84 + n].startsWith(QStringLiteral("Text%1=").arg(n))) << n;
    EXPECT_FALSE(bytes.contains("Extra"));
    EXPECT_TRUE(bytes.contains("\r\nS87=Fetch &Selection\r\n"));

    // The second load reads the saved file. The edit must be there, and S26 and S22 must have been
    // kept, or the language would no longer be detected as English.
    LoadLanguage();
    EXPECT_EQ(LangText(QStringLiteral("S87")), QStringLiteral("Fetch &Selection"));
    EXPECT_EQ(state().settings.LangIndex, LangIndexValue::English);
}

TEST_F(LanguageTexts, FailedSaveKeepsTheTable)
{
    LoadLanguage();
    LangTable().setText(0, QStringLiteral("edited"));
    // The folder "gone" does not exist, so the file cannot be created. The edited text has to stay
    // in the table, otherwise the failed save would lose the user's work.
    state().settings.LangIniPath = home->path() + QStringLiteral("/gone/Quillmar.ini");
    EXPECT_FALSE(SaveLanguage());
    EXPECT_EQ(LangTable().row(0).text, QStringLiteral("edited"));
}

TEST_F(LanguageTexts, LanguageFilesAreComplete)
{
    struct Case {
        const char* file;
        int index;
    } cases[] = {{"English.txt", LangIndexValue::English}, {"Deutsch.txt", LangIndexValue::German},
                 {"Français.txt", LangIndexValue::French}};
    // Each file is copied to the place of the common INI and read the way the program reads it, so
    // detection and parsing are covered as well.
    for (const Case& c : cases) {
        const QString text = ReadTextFile(languageFile(c.file));
        ASSERT_FALSE(text.isEmpty()) << c.file;
        ASSERT_TRUE(WriteTextFile(commonIni(), text, false));
        EXPECT_EQ(DetectLanguage(), c.index) << c.file;
        for (const LangVocabularyEntry& e : LangVocabulary()) {
            // The marker tells a key that is absent from one that is present but empty, which is
            // allowed.
            const QString value = ReadIni(e.section, e.key, QStringLiteral("<missing>"));
            EXPECT_NE(value, QStringLiteral("<missing>")) << c.file << " " << e.key.toStdString();
            // German-only keys have no built-in text for the other languages, so there is nothing
            // to compare them with.
            if (!e.germanOnly) {
                EXPECT_EQ(value, BuiltInDefault(e, c.index)) << c.file << " " << e.key.toStdString();
            }
            // Users pick pieces by position: every list keeps the German number of pieces.
            EXPECT_EQ(value.count(QLatin1Char('/')), e.de.count(QLatin1Char('/')))
                << c.file << " " << e.key.toStdString() << " " << value.toStdString();
        }
        // Loading the file and saving it again gives the file back.
        LoadLanguage();
        EXPECT_EQ(LanguageFileText(), text) << c.file;
    }
}

TEST_F(LanguageTexts, GermanFileHoldsTheBuiltInDefaults)
{
    LoadLanguage(); // no common INI: every built-in German default
    // Compares bytes, so line ends, order and encoding count as much as the texts. A change to a
    // German default needs the same change in this file.
    EXPECT_EQ(LanguageFileText().toUtf8(), readFile(languageFile("Deutsch.txt")));
}

TEST_F(LanguageTexts, LoadLanguageStepsAndTemplateFolder)
{
    RecordingWindow window;
    SetLanguageWindow(&window);
    const QString start = state().settings.TemplateDir;
    LoadLanguage();
    // With no path.ini the folder stays the same, and the list shows the plain order: texts,
    // options, folder.
    EXPECT_EQ(window.steps, (QStringList{"texts:Drucken", "options:" + start, "folder:" + start}));

    writeFile(GetSpecialFolder(Csidl::CommonAppData) + QStringLiteral("Quillmar/path.ini"),
              "[Register]\r\nTemplate=/srv/templates/\r\n");
    window.steps.clear();
    LoadLanguage();
    // The options step still sees the old folder and the folder step the new one, so the template
    // folder is read between the two. A window must not rely on the new folder while it loads its
    // options.
    EXPECT_EQ(window.steps, (QStringList{"texts:Drucken", "options:" + start, "folder:/srv/templates/"}));
    EXPECT_EQ(state().settings.TemplateDir, QStringLiteral("/srv/templates/"));
    // Moving the template folder leaves the language file where it was; its path is set once and
    // does not follow TemplateDir.
    EXPECT_EQ(state().settings.LangIniPath, start + QStringLiteral("Quillmar.ini"));

    // A path.ini without the key keeps the folder.
    writeFile(GetSpecialFolder(Csidl::CommonAppData) + QStringLiteral("Quillmar/path.ini"), "[Register]\r\n");
    ReadTemplateDir();
    EXPECT_EQ(state().settings.TemplateDir, QStringLiteral("/srv/templates/"));
}

TEST_F(LanguageTexts, JunkInTheCommonIniIsSurvived)
{
    // The input mixes a byte order mark, loose text, a section without its closing bracket,
    // control and invalid bytes, a line holding just an equals sign and a key without one. The
    // proper [Lang] and [S52] entries after them must still be found.
    writeCommonIni("\xEF\xBB\xBFgarbage\r\n[Lang\r\nS21=no closing bracket\r\n\x01\x02\xFF\r\n[Lang]\r\nS26=Edit\r\nS22=Language\r\n"
                   "S23=Show\r\n=\r\n[S52]\r\nText1\r\nText2=Call\r\n");
    LoadLanguage();
    EXPECT_EQ(state().settings.LangIndex, LangIndexValue::English);
    EXPECT_EQ(LangText(QStringLiteral("S23")), QStringLiteral("Show"));
    // Text1 has no equals sign and so counts as missing, which brings in the German default.
    EXPECT_EQ(LangText(QStringLiteral("Text1")), QStringLiteral("Antwort auf Aufgabenanfrage"));
    EXPECT_EQ(LangText(QStringLiteral("Text2")), QStringLiteral("Call"));
}

TEST_F(LanguageTexts, WindowHelpers)
{
    // The letters stand one below the other, parted by carriage returns, with none after the last.
    EXPECT_EQ(UprightCaption(QStringLiteral("Ändern")), QStringLiteral("Ä\rn\rd\re\rr\rn"));
    EXPECT_EQ(UprightCaption(QString()), QString());
    writeCommonIni("[Lang]\r\nS26=Edit\r\nS22=Language\r\nS32=Find\r\nS25=Start\r\nS29=End\r\n");
    LoadLanguage();
    // Put together from S32, S25, S29 and S86. The INI leaves out S86, so its English default
    // "Filter.." appears at the end.
    EXPECT_EQ(MoreToolTip(), QStringLiteral("Find Start-End + Filter.."));

    struct Case {
        const char* value; // nullptr: key missing
        std::optional<int> expected;
    } cases[] = {{nullptr, 0}, {"0", 0}, {"1", 1}, {"2", 2}, {"3", std::nullopt}, {"-1", std::nullopt},
                 {"x", std::nullopt}, {"", std::nullopt}, {"1.5", std::nullopt}};
    // The same value goes into all three options, which follow one rule: 0, 1 and 2 are taken, a
    // missing key means 0, and anything else, an empty text included, gives no value. Suppress and
    // Wait stay fixed to show that a bad option leaves its neighbours alone.
    for (const Case& c : cases) {
        QByteArray ini = "[Attachments]\r\nSuppress=signature.gif\r\nWait=1500\r\n";
        if (c.value)
            ini += QByteArray("First=") + c.value + "\r\nSeparator=" + c.value + "\r\nSaveDocs=" + c.value + "\r\n";
        writeFile(state().settings.UserIniPath, ini);
        AttachmentOptions o = ReadAttachmentOptions();
        EXPECT_EQ(o.Suppress, QStringLiteral("signature.gif"));
        EXPECT_EQ(o.Wait, QStringLiteral("1500"));
        EXPECT_EQ(o.First, c.expected) << (c.value ? c.value : "-");
        EXPECT_EQ(o.Separator, c.expected);
        EXPECT_EQ(o.SaveDocs, c.expected);
    }
    QFile::remove(state().settings.UserIniPath);
    // Without a file Wait falls back to "0". It is kept as text, unlike the three numeric options.
    EXPECT_EQ(ReadAttachmentOptions().Wait, QStringLiteral("0"));
}
