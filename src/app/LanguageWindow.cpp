// The main window's part of loading the language texts.

#include "app/Form1.h"
#include "app/Language.h"
#include "app/SharedState.h"

namespace qm::app {

// Needs the table to be built first, because LangText gives "" before that. S26 labels both
// LangEdit and the upright EDIT button, so editing that one text changes both.
void Form1::ApplyLanguageTexts()
{
    const auto t = [](const char* key) { return LangText(QString::fromLatin1(key)); };
    SSTab1->setTabText(0, t("S21"));
    SSTab1->setTabText(1, t("S22"));
    SSTab1->setTabText(2, t("S59"));
    Ok->setText(t("S21"));
    ZEIGE->setText(t("S23"));
    EXIT->setText(t("S24"));
    SAVE->setText(t("S27"));
    LangEdit->setText(t("S26"));
    DFIND->setText(t("S32"));
    Command1->setText(t("S87"));
    L53->setText(t("S53"));
    L54->setText(t("S54"));
    EDIT->setText(UprightCaption(t("S26")));
    // The upright caption has one line per character, so its length sets the button's height:
    // "Edit" takes four lines. The layout is told to ask for the size again.
    EDIT->updateGeometry();
    MORE->setToolTip(MoreToolTip());
}

void Form1::LoadAttachmentOptions()
{
    const AttachmentOptions o = ReadAttachmentOptions();
    SIGNATUR->setText(o.Suppress);
    // A value that differs from what a control shows is a change of that control: its handler
    // writes it back.
    MSEC->setText(o.Wait);
    // The test asks whether a value is there, not whether it is nonzero: a stored 0 is applied
    // too.
    if (o.First)
        setCheckValue(PAFirst, *o.First);
    if (o.Separator)
        setCheckValue(Separator, *o.Separator);
    if (o.SaveDocs)
        setCheckValue(SaveDocs, *o.SaveDocs);
}

void Form1::ApplyFolderTexts()
{
    const auto t = [](const char* key) { return LangText(QString::fromLatin1(key)); };
    // The folder is read from the settings at this moment, so ReadTemplateDir has to run earlier
    // for a new folder to show.
    const QString dir = state().settings.TemplateDir;
    CPFAD->setText(dir);
    List2->setToolTip(t("S61") + QLatin1Char(' ') + dir);
    CHANGEPATH->setText(t("S62"));
    LSignatur->setText(t("S63"));
    LWarten->setText(t("S64"));
    PAFirst->setText(t("S88"));
    Separator->setText(t("S89"));
    SaveDocs->setText(t("S90"));
    DELDUP->setText(t("S71"));
    Drucker->setToolTip(t("S91"));
    DELDUP->setToolTip(t("S72"));
}

} // namespace qm::app
