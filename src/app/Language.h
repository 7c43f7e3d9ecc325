#pragma once

// The language texts: the vocabulary of keys with their built-in defaults, the detection of the
// language in use, the table the texts live in, LangText for every reader, and saving the table
// over the common INI file. The window's part of LoadLanguage (texts and options on the
// controls) is supplied through LanguageWindow.

#include "app/LanguageTable.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm::app {

// Values of AppSettings::LangIndex.
namespace LangIndexValue {
constexpr int English = 0;
constexpr int German = 1;
constexpr int French = 2;
} // namespace LangIndexValue

// One key of the vocabulary. Keys with a German-only default have empty fr and en.
struct LangVocabularyEntry {
    QString section;     // "Lang" or "S52"
    QString key;         // "S25", "Text7"
    QString group;       // "Window", "Label", ...: the rubric of the group's first row
    QString description; // without the colon
    QString de;
    QString fr;
    QString en;
    bool germanOnly = true;
    QString tooltip;
};

// Every key in display order.
const QList<LangVocabularyEntry>& LangVocabulary();
// The entry of the key; nullptr when the vocabulary has none.
const LangVocabularyEntry* FindLangEntry(const QString& key);
// The built-in default of an entry for a language (always de for a German-only key).
QString BuiltInDefault(const LangVocabularyEntry& entry, int langIndex);

// The language of the common INI file's texts: German when S26 reads "Ändern" or S22 reads
// "Sprache" (which a missing file does), else French when S26 is "Editer", else English.
int DetectLanguage();

// The key from the common INI file; when that is empty, de, fr or en by AppSettings::LangIndex.
QString LangDefault(const QString& section, const QString& key, const QString& de, const QString& fr,
                    const QString& en);

// The process-wide table (the Language tab's list).
LanguageTable& LangTable();
// The text of the key's row; "" for a key without a row and before the first LoadLanguage.
QString LangText(const QString& key);

// Sets LangIndex by detection and rebuilds the table from the common INI file: column titles,
// then every key of the vocabulary (missing German-only keys get the German default, missing
// or empty three-language keys the default of the detected language).
void BuildLanguageTable();
// TemplateDir from path.ini (section Register, key Template) in the common application data's
// Quillmar folder; unchanged when the file or key is missing.
void ReadTemplateDir();

// What the main window does during LoadLanguage.
class LanguageWindow {
public:
    virtual ~LanguageWindow() = default;
    // Tab captions, button captions and the MORE tooltip, from LangText.
    virtual void ApplyLanguageTexts() = 0;
    // The Options tab's attachment controls from the user INI file (see ReadAttachmentOptions).
    virtual void LoadAttachmentOptions() = 0;
    // The texts that depend on the template folder and the options' captions.
    virtual void ApplyFolderTexts() = 0;
};
// The window whose steps LoadLanguage runs; nullptr (the default) skips them.
void SetLanguageWindow(LanguageWindow* window);

// Detection and table, window texts, attachment options, template folder, folder texts.
void LoadLanguage();

// The text SaveLanguage writes: "[Lang]", the S keys of the table by ascending number, "[S52]",
// Text1 to Text20, every line ending in CR LF.
QString LanguageFileText();
// Writes that text over the common INI file (WriteTextFile adds one more line end). False when
// the file could not be written; the table keeps its texts then.
bool SaveLanguage();

// Window helpers. The caption of an upright button: the characters one per line, joined by CR.
QString UprightCaption(const QString& text);
// The MORE button's tooltip: S32 " " S25 "-" S29 " + " S86.
QString MoreToolTip();

// The attachment options of the user INI file. A check-box value that is not a whole number
// from 0 to 2 is nullopt: the control keeps what it shows.
struct AttachmentOptions {
    QString Suppress;
    QString Wait;
    std::optional<int> First;
    std::optional<int> Separator;
    std::optional<int> SaveDocs;
};
AttachmentOptions ReadAttachmentOptions();

} // namespace qm::app
