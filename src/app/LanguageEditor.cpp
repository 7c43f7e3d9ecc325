// The Language tab: editing one text in Form4, saving the table, and the three language files.

#include "app/Form1.h"
#include "app/Form4.h"
#include "app/LanguageFiles.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/TextFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextCodec>

namespace qm::app {

namespace {
QString g_languageFolder;
// This colour is the unsaved flag itself: no separate boolean is kept, and HasUnsavedMark compares
// SAVE's button colour with it. It therefore has to differ from the application's normal button
// colour.
const QColor UnsavedColour(255, 192, 192);
// 1 << 20 is 1,048,576 bytes; a file of exactly that size still passes, because the check rejects
// larger ones only.
constexpr int MaxLanguageFileBytes = 1 << 20;
constexpr int MissingKeysShown = 8;

// The keys of one INI section of a text, names compared without letter case.
QStringList sectionKeys(const QString& text, const QString& section)
{
    // Keys are collected in upper case and duplicates are kept, which is enough for a presence
    // test. With section "Lang", the lines "[lang]" and " s25 = Open" give "S25".
    QStringList keys;
    bool inSection = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Splitting at LF leaves the CR of a CR LF line end behind. Without the trim, "[Lang]"
        // plus CR would not end in "]" and the section would go unseen.
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Each header line decides anew, so keys before the first header are ignored and a
            // section that appears twice contributes both of its parts.
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // The first "=" separates key and value, so "S25=a=b" yields S25; a line starting with "="
        // has no key and is skipped.
        if (inSection && eq > 0)
            keys << line.left(eq).trimmed().toUpper();
    }
    return keys;
}
} // namespace

QString LanguageFilePath(int index)
{
    static const char* const files[3] = {"English.txt", "Deutsch.txt", "Français.txt"};
    if (index < 0 || index > 2)
        return {};
    const QString folder = g_languageFolder.isEmpty() ? win::programFolder() + QStringLiteral("/language")
                                                      : g_languageFolder;
    // The third name holds a ç, so the literals are decoded as UTF-8 and the source must be
    // compiled with UTF-8 strings.
    return folder + QLatin1Char('/') + QString::fromUtf8(files[index]);
}

void SetLanguageFolder(const QString& folder) { g_languageFolder = folder; }

LanguageFileCheck ReadLanguageFile(const QString& path)
{
    // The checks run in order and the first failure returns with problem set. The text may already
    // be filled at that point, as it is when [Lang] is missing, so callers must decide by problem
    // and not by text.
    LanguageFileCheck check;
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        check.problem = QStringLiteral("The language file %1 is missing.").arg(path);
        return check;
    }
    // The size is tested before the read so that a huge file is never loaded into memory.
    if (fi.size() > MaxLanguageFileBytes) {
        check.problem = QStringLiteral("The language file %1 is too large to be a language file.").arg(path);
        return check;
    }
    const auto bytes = win::readWholeFile(path);
    if (!bytes) {
        check.problem = QStringLiteral("The language file %1 cannot be read.").arg(path);
        return check;
    }
    // A file saved as Unicode on the other platform is UTF-16 with its byte-order mark.
    const bool utf16 = bytes->startsWith("\xFF\xFE") || bytes->startsWith("\xFE\xFF");
    // A zero byte marks binary data only outside UTF-16, where every plain Latin letter carries
    // one.
    if (!utf16 && bytes->contains('\0')) {
        check.problem = QStringLiteral("The language file %1 is not a text file.").arg(path);
        return check;
    }
    // The UTF-16 codec takes the byte order from the mark, so one call serves both orders.
    check.text = utf16 ? QTextCodec::codecForName("UTF-16")->toUnicode(*bytes) : win::ansiToText(*bytes);
    // trimmed() does not remove a byte-order mark. One left in front of "[Lang]" would hide that
    // header from sectionKeys.
    if (check.text.startsWith(QChar(0xFEFF)))
        check.text.remove(0, 1);
    const QStringList lang = sectionKeys(check.text, QStringLiteral("Lang"));
    const QStringList s52 = sectionKeys(check.text, QStringLiteral("S52"));
    // Only [Lang] is required. A file without [S52] is accepted, and the keys of that section are
    // then reported as missing.
    if (lang.isEmpty()) {
        check.problem = QStringLiteral("The file %1 holds no language texts (no section [Lang]).").arg(path);
        return check;
    }
    // The vocabulary key is upper-cased to match what sectionKeys collected. A key with an empty
    // value counts as present here.
    for (const LangVocabularyEntry& e : LangVocabulary())
        if (!(e.section == QLatin1String("S52") ? s52 : lang).contains(e.key.toUpper()))
            check.missing << e.key;
    return check;
}

void Form1::SetUnsavedMark(bool unsaved)
{
    QPalette p = SAVE->palette();
    p.setColor(QPalette::Button, unsaved ? UnsavedColour : QApplication::palette().color(QPalette::Button));
    SAVE->setPalette(p);
    SAVE->setAutoFillBackground(unsaved);
}

bool Form1::HasUnsavedMark() const { return SAVE->palette().color(QPalette::Button) == UnsavedColour; }

int Form1::SelectedLanguageRow() const
{
    // The selection is asked, not the current index, which can stay on a row after clearSelection.
    // The selection model is null as long as the list has no model.
    const QModelIndexList rows = List3->selectionModel() ? List3->selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Form1::SelectLanguageRow(int row)
{
    if (row < 0 || row >= LangTable().count()) {
        List3->clearSelection();
        return;
    }
    // The description column serves as the anchor because the ID column is hidden in the list.
    const QModelIndex index = LangTable().index(row, LanguageTable::DescriptionColumn);
    List3->setCurrentIndex(index);
    // selectedRows() reports only rows selected across all their columns, so the whole row is
    // selected explicitly for SelectedLanguageRow to find it.
    List3->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    List3->scrollTo(index);
}

void Form1::List3_DblClick() { LangEdit_Click(); }

void Form1::LangEdit_Click()
{
    const int row = SelectedLanguageRow();
    if (row < 0)
        return;
    Form4 dialog(this);
    dialog.Form_Load();
    const QPoint listTopLeft = List3->mapTo(this, QPoint(0, 0));
    // The dialog opens over the list, offset from its corner. A twip is 1/1440 inch, so 2000 twips
    // are about 133 pixels at 96 dpi.
    dialog.move(frameGeometry().left() + listTopLeft.x() + twipsToPixels(100, this),
                frameGeometry().top() + listTopLeft.y() + twipsToPixels(2000, this));
    // The reference points into the table's own list, so it is used only before exec(); a rebuild
    // of the table would invalidate it.
    const LangRow& r = LangTable().row(row);
    dialog.Label1->setText(r.description);
    dialog.Text1->setText(r.text);
    dialog.Text1->setToolTip(r.tooltip);
    dialog.exec();
    if (!dialog.confirmed())
        return;
    // This changes the table in memory only. The INI file and the captions already on the controls
    // stay as they are until the table is saved and loaded again.
    LangTable().setText(row, dialog.Text1->text());
    SetUnsavedMark(true);
}

void Form1::SAVE_Click()
{
    SaveTemplateChoice();
    if (!SaveLanguage())
        win::MsgBox(QStringLiteral("The texts could not be saved in %1.").arg(state().settings.LangIniPath),
                    win::vb::Exclamation);
    LoadLanguage();
    SetUnsavedMark(false);
}

void Form1::LangDef_Click(int index)
{
    if (win::MsgBox(LangText(QStringLiteral("S58")), win::vb::YesNo | win::vb::Question) == win::vb::No)
        return;
    // The row is noted before LoadLanguage, because rebuilding the table resets the model and the
    // list loses its selection.
    const int row = SelectedLanguageRow();
    const QString path = LanguageFilePath(index);
    const LanguageFileCheck file = ReadLanguageFile(path);
    // A file that cannot serve leaves the common INI file and the table as they are.
    if (!file.problem.isEmpty()) {
        win::MsgBox(file.problem + QStringLiteral("\nThe texts stay as they are."), win::vb::Exclamation);
        return;
    }
    // The whole file replaces the common INI file, so texts saved there earlier are gone. The
    // table follows only with the LoadLanguage below.
    if (!WriteTextFile(state().settings.LangIniPath, file.text, false)) {
        win::MsgBox(QStringLiteral("The texts could not be written to %1.").arg(state().settings.LangIniPath),
                    win::vb::Exclamation);
        return;
    }
    LoadLanguage();
    // The old row number still names the same key, since the table is rebuilt in the vocabulary's
    // fixed order.
    SelectLanguageRow(row);
    if (!file.missing.isEmpty()) {
        // With 11 missing keys the message gives the number 11, the first eight keys and "...".
        QStringList shown = file.missing.mid(0, MissingKeysShown);
        if (file.missing.size() > MissingKeysShown)
            shown << QStringLiteral("...");
        win::MsgBox(QStringLiteral("%1 lacks %2 texts; they show their built-in defaults: %3")
                        .arg(QFileInfo(path).fileName())
                        .arg(file.missing.size())
                        .arg(shown.join(QStringLiteral(", "))),
                    win::vb::Information);
    }
}

} // namespace qm::app
