#pragma once

// What a template's name says about it, and the clean-ups every Word document of a run gets.

#include <QString>

namespace qm::merge {

enum class Layout { Memo, Table, Report, Label, WeekGrid, ExcelBlock };

// A word of the file name, tested case-insensitively anywhere in the text.
bool NameKeyword(const QString& text, const QString& word);
// The same test on the file name of a template path ("break", "pagebreak", "allday"): a folder
// such as /home/cbreak must not switch them.
bool PathKeyword(const QString& templatePath, const QString& word);
// ".xl" among the last five characters of the file name.
bool IsExcelTemplate(const QString& templateName);
// The layout a template name chooses: Table before Report before Label before Calendar.
Layout TemplateLayout(const QString& templateName);

// Deletes, in the main text of the run's document, every "#" followed by a capitalised word that
// nothing filled.
void LeftoverCleanup();
// The same for a table run's current item. When the main text before its first row is as the
// clean-up of an item before left it, only that row and what follows it can hold a leftover, so
// only they are searched.
void ItemLeftoverCleanup();
// An edit of a table run that may lie before the current item's rows: the next item's clean-up
// searches the whole main text again.
void WholeTextEdited();

// The values of the run-wide placeholders that do not come from the PIM program itself, as the
// run has them for the current item (set by the run, read by the printers' template copies).
struct RunWideValues {
    QString folderCaption; // the folder label, "<name> (<count>)"
};
RunWideValues& runWideValues();
// #User, #Caption, #Folder, #SelStart and #SelEnd, as whole words.
void FillRunWidePlaceholders(bool lTest);

} // namespace qm::merge
