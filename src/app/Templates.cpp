// The template folder and its change, the template list, opening a template for editing and the
// attachment options of the Options tab.

#include "app/Form1.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "merge/PrintRunState.h"
#include "platform/automation/CreateObject.h"
#include "platform/automation/Resume.h"
#include "platform/office/excel/Excel.h"
#include "platform/office/word/Word.h"
#include "platform/win/Events.h"
#include "platform/win/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace qm::app {

using automation::resume;

// When set, this replaces the folder dialog in BrowseForFolder; its answer goes through the same
// trimming as the dialog's.
std::function<QString(const QString&, const QString&)> Form1::folderDialogHook;

namespace {
// The last four characters of a file name are looked up in this one string, which is why the
// longer endings stand without their dot: "Offer.xlsx" is searched as "xlsx", "Offer.xls" as
// ".xls".
const QString TemplateEndings = QStringLiteral(".xls/.xlt/.dot/dotx/xltx/xlsx");

// The plain files of a folder in the file system's order: no folders, no hidden files.
QStringList plainFiles(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// This file has a fixed place that does not depend on settings.TemplateDir, so it stays put when
// the template folder changes.
QString pathIniFile() { return GetSpecialFolder(Csidl::CommonAppData) + QStringLiteral("Quillmar/path.ini"); }
} // namespace

// Rebuilds the list for the current item type, then selects the template remembered for that type
// in the user INI file.
void Form1::FillTemplateList()
{
    const AppSettings& settings = state().settings;
    const QString letter = state().items.TypeLetter;
    // The type letter is part of the key, so each type keeps its own choice: letter "A" reads
    // "ATemplate".
    const QString choice = ReadIni(QStringLiteral("Option"), letter + QStringLiteral("Template"), QString(),
                                   settings.UserIniPath);
    List2->clear();
    bool found = false;
    for (const QString& name : plainFiles(settings.TemplateDir)) {
        // An empty type letter matches every name, so the list then shows the templates of all
        // types.
        if (!name.startsWith(letter, Qt::CaseInsensitive))
            continue;
        if (!TemplateEndings.contains(name.right(4), Qt::CaseInsensitive))
            continue;
        List2->addItem(name);
        if (name == choice) {
            List2->setCurrentRow(List2->count() - 1);
            found = true;
        }
    }
    // Reached when the remembered template is not among the rows. The first row takes its place
    // and is saved; an empty list leaves the stored choice alone.
    if (List2->count() > 0 && !found) {
        List2->setCurrentRow(0);
        SaveTemplateChoice();
    }
}

void Form1::List2_Click()
{
    const QList<QListWidgetItem*> selected = List2->selectedItems();
    const QString name = selected.isEmpty() ? QString() : selected.first()->text();
    // The name alone decides: "Label" anywhere in it, in upper or lower case, brings up Frame2.
    if (name.contains(QStringLiteral("Label"), Qt::CaseInsensitive)) {
        Frame2->setVisible(true);
        Zaehler->setVisible(false);
    } else {
        Frame2->setVisible(false);
    }
}

void Form1::List2_DblClick() { EDIT_Click(); }

// Saves the choice, drops the print run's Word and Excel references, then opens the selected
// template in a newly created instance. It refuses during a run, because the run would lose the
// applications it works with.
void Form1::EDIT_Click()
{
    if (state().run.Busy) {
        win::Beep();
        return;
    }
    SaveTemplateChoice();
    merge::printRun().WordApp.reset();
    merge::printRun().ExcelApp.reset();
    // Pending events are handled before and after the pause, so that releasing the old references
    // can finish before a new instance starts.
    win::DoEvents();
    win::Sleep(200);
    win::DoEvents();

    const QList<QListWidgetItem*> selected = List2->selectedItems();
    // With nothing selected the name is empty and neither branch below runs.
    const QString name = selected.isEmpty() ? QString() : selected.first()->text();
    const QString path = state().settings.TemplateDir + name;
    automation::ObjectPtr instance;
    // The file itself is opened, not a new document made from it: the user edits the template.
    if (name.right(5).contains(QStringLiteral(".xl"), Qt::CaseInsensitive)) {
        // Five characters cover both lengths of ending: "b.xls" and ".xlsx" each contain ".xl".
        // Any other non-empty name goes to Word. A failing step ends the block without a message
        // and the handler carries on.
        resume([&] {
            instance = automation::CreateObject(QStringLiteral("Excel.Application"));
            auto excel = office::excel::Application::from(instance);
            excel->Workbooks().Open(path);
            excel->setVisible(true);
        });
    } else if (!name.isEmpty()) {
        resume([&] {
            instance = automation::CreateObject(QStringLiteral("Word.Application"));
            auto word = office::word::Application::from(instance);
            word->Documents().Open(path);
            word->setVisible(true);
            word->Activate();
            // Marks Word's global template as unchanged, so that Word does not ask to save it when
            // the user closes.
            word->NormalTemplate().Saved = true;
        });
    }
    win::DoEvents();
    // The reference is declared outside the blocks so that it lasts until the events above have
    // been handled.
    instance.reset();
    win::Sleep(200);
    win::DoEvents();
}

QString Form1::BrowseForFolder(const QString& title, const QString& startFolder)
{
    QString chosen;
    if (folderDialogHook)
        chosen = folderDialogHook(title, startFolder);
    else
        chosen = QFileDialog::getExistingDirectory(this, title, startFolder, QFileDialog::ShowDirsOnly);
    // Extra slashes go but a lone "/" stays: "/data/forms//" becomes "/data/forms". A cancelled
    // dialog gives an empty string, which passes through unchanged.
    while (chosen.size() > 1 && chosen.endsWith(QLatin1Char('/')))
        chosen.chop(1);
    return chosen;
}

// Both folders must end with "/", since file names are appended directly. One .dot file in the
// target is enough to stop the whole move: that folder already has templates of its own.
void Form1::MoveTemplates(const QString& fromDir, const QString& toDir)
{
    const QStringList targetFiles = plainFiles(toDir);
    for (const QString& f : targetFiles)
        if (f.endsWith(QStringLiteral(".dot"), Qt::CaseInsensitive))
            return;
    for (const QString& name : plainFiles(fromDir)) {
        // INI files stay behind because settings.LangIniPath, set at startup, still points to the
        // old place after the folder changes. Other plain files move whether or not they are
        // templates.
        if (name.right(4).toLower() == QStringLiteral(".ini"))
            continue;
        const QString target = toDir + name;
        // A rename here would replace a file of the same name; such a file stays where it is.
        if (QFileInfo::exists(target))
            continue;
        QDir().rename(fromDir + name, target);
    }
}

void Form1::CHANGEPATH_Click()
{
    AppSettings& settings = state().settings;
    PrevTemplateDir = settings.TemplateDir;
    const QString chosen = BrowseForFolder(LangText(QStringLiteral("S69")), PrevTemplateDir);
    // The setting ends with "/" and the chosen folder does not, so the slash is added for the
    // comparison. Cancelling or picking the current folder changes nothing.
    if (chosen.isEmpty() || chosen + QLatin1Char('/') == settings.TemplateDir)
        return;
    const QString newDir = chosen + QLatin1Char('/');
    // No template may move into a folder that the next start would not use.
    auto written = resume([&] { WriteIni(QStringLiteral("Register"), QStringLiteral("Template"), newDir, pathIniFile()); });
    if (written.failed()) {
        win::MsgBox(QStringLiteral("The template folder could not be stored in ") + pathIniFile(),
                    win::vb::Exclamation);
        return;
    }
    MoveTemplates(settings.TemplateDir, newDir);
    settings.TemplateDir = newDir;
    LoadLanguage();
    FillTemplateList();
}

void Form1::CPFAD_Click()
{
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(CPFAD->text());
}

void Form1::writeAttachmentOption(const QString& key, const QString& value)
{
    // The control keeps what the user gave when the file cannot be written.
    resume([&] { WriteIni(QStringLiteral("Attachments"), key, value, state().settings.UserIniPath); });
}

void Form1::SIGNATUR_LostFocus() { writeAttachmentOption(QStringLiteral("Suppress"), SIGNATUR->text()); }

// Writes on each change of the field; ShutdownSteps stores the same key once more on closing.
void Form1::MSEC_Change() { writeAttachmentOption(QStringLiteral("Wait"), MSEC->text()); }

void Form1::PAFirst_Click() { writeAttachmentOption(QStringLiteral("First"), QString::number(checkValue(PAFirst))); }

void Form1::Separator_Click()
{
    writeAttachmentOption(QStringLiteral("Separator"), QString::number(checkValue(Separator)));
}

// ShutdownSteps leaves this key out, unlike the other four, so a write that fails here is not
// repeated on closing.
void Form1::SaveDocs_Click()
{
    writeAttachmentOption(QStringLiteral("SaveDocs"), QString::number(checkValue(SaveDocs)));
}

} // namespace qm::app
