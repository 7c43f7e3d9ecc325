/*
 * Supplies the program's display texts in German, French or English from a built-in vocabulary
 * that ini entries can override. LoadLanguage drives the sequence: it works out the language,
 * fills one shared LanguageTable from the vocabulary, and then has the registered window, if there
 * is one, apply the result. LangText reads that table, and LanguageFileText and SaveLanguage turn
 * it back into ini text, so the table has to be built before they are used. The chosen language is
 * kept in the shared settings as LangIndex, which LangDefault relies on. The template folder and
 * the attachment options are also read from ini files here.
 */
#include "app/Language.h"

#include "app/Settings.h"
#include "app/SharedState.h"

namespace qm::app {

namespace {

// Stays null until SetLanguageWindow is called, so LoadLanguage tests it before each use. The
// pointer is only borrowed: nothing here deletes the window.
LanguageWindow* languageWindow = nullptr;

// Builds the full list of translatable texts from a literal table. The order of the rows matters,
// because BuildLanguageTable walks the list from front to back and adds its rows in that order.
// Keys must be unique across both sections, Lang and S52, because FindLangEntry and the language
// table look texts up by key alone, without the section.
QList<LangVocabularyEntry> makeVocabulary()
{
    // section, key, group, description, de, fr, en, German-only, tooltip
    struct Row {
        // The rows below are filled by position, and these seven members share one type. Two
        // swapped strings, such as French and English, would therefore compile without complaint
        // and show up only as wrong texts.
        QString section, key, group, description, de, fr, en;
        bool germanOnly;
        QString tooltip;
    };
    // Rows of one group stand together, and rows flagged German-only leave French and English
    // empty. Some texts pack several values into one string separated by slashes, with the tooltip
    // giving the English values in the same order, so a translation has to keep both number and
    // order. An empty slot counts as a value: in S31 the text before the first slash is empty and
    // corresponds to Public, and the trailing slash in S42 corresponds to [NotDelegated].
    const Row rows[] = {
        {QStringLiteral("Lang"), QStringLiteral("S22"), QStringLiteral("Window"), QStringLiteral("Language"), QStringLiteral("Sprache"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S26"), QStringLiteral("Window"), QStringLiteral("Edit"), QStringLiteral("Ändern"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S27"), QStringLiteral("Window"), QStringLiteral("Save"), QStringLiteral("Speichern"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S24"), QStringLiteral("Window"), QStringLiteral("Cancel"), QStringLiteral("Abbrechen"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S34"), QStringLiteral("Window"), QStringLiteral("Yes"), QStringLiteral("Ja"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S35"), QStringLiteral("Window"), QStringLiteral("No"), QStringLiteral("Nein"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S32"), QStringLiteral("Window"), QStringLiteral("Find"), QStringLiteral("Finden"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S21"), QStringLiteral("Window"), QStringLiteral("Print"), QStringLiteral("Drucken"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S23"), QStringLiteral("Window"), QStringLiteral("Show"), QStringLiteral("Zeigen"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S59"), QStringLiteral("Window"), QStringLiteral("Options"), QStringLiteral("Optionen"), QStringLiteral("Options"), QStringLiteral("Options"), false, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S58"), QStringLiteral("Window"), QStringLiteral("Are you sure"), QStringLiteral("Sind Sie sicher?"), QStringLiteral("Êtes-vous sûr?"), QStringLiteral("Are you sure?"), false, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S81"), QStringLiteral("Window"), QStringLiteral("Item not saved"), QStringLiteral("Item nicht gespeichert"), QStringLiteral("Élément non sauvegardées"), QStringLiteral("Item not saved"), false, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S82"), QStringLiteral("Window"), QStringLiteral("Save changes?"), QStringLiteral("Möchten Sie die Änderungen speichern?"), QStringLiteral("Voulez-vous enregistrer les modifications?"), QStringLiteral("Would you like to save changes?"), false, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S83"), QStringLiteral("Window"), QStringLiteral("Field"), QStringLiteral("Feld"), QStringLiteral("Champ"), QStringLiteral("Field"), false, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S84"), QStringLiteral("Window"), QStringLiteral("Begins with"), QStringLiteral("Beginnt mit"), QStringLiteral("Commence par"), QStringLiteral("Begins with"), false, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S85"), QStringLiteral("Window"), QStringLiteral("Contains"), QStringLiteral("Enthält"), QStringLiteral("Contient"), QStringLiteral("Contains"), false, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S86"), QStringLiteral("Window"), QStringLiteral("Filter.."), QStringLiteral("Filtern.."), QStringLiteral("Filtrer.."), QStringLiteral("Filter.."), false, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S87"), QStringLiteral("Window"), QStringLiteral("Get Selection"), QStringLiteral("&Outlook-Selektion lesen!"), QStringLiteral("Recevez la sélection &Outlook!"), QStringLiteral("Get &Outlook Selection!"), false, QStringLiteral("Get &Outlook Selection!")},
        {QStringLiteral("Lang"), QStringLiteral("S46"), QStringLiteral("Label"), QStringLiteral("Date"), QStringLiteral("Datum"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S49"), QStringLiteral("Label"), QStringLiteral("E-Mail"), QStringLiteral("Email"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S28"), QStringLiteral("Label"), QStringLiteral("Subject"), QStringLiteral("Betreff"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S25"), QStringLiteral("Label"), QStringLiteral("Start"), QStringLiteral("Von"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S29"), QStringLiteral("Label"), QStringLiteral("End"), QStringLiteral("Bis"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S47"), QStringLiteral("Label"), QStringLiteral("Size"), QStringLiteral("Grösse"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S51"), QStringLiteral("Label"), QStringLiteral("Type"), QStringLiteral("Typ"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S36"), QStringLiteral("Label"), QStringLiteral("Due"), QStringLiteral("Fällig"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S3"), QStringLiteral("Label"), QStringLiteral("Name"), QStringLiteral("Name"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S48"), QStringLiteral("Label"), QStringLiteral("Rule"), QStringLiteral("Regel"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S50"), QStringLiteral("Label"), QStringLiteral("Duration"), QStringLiteral("Dauer"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S55"), QStringLiteral("Label"), QStringLiteral("Categories"), QStringLiteral("Kategorien"), QStringLiteral("Catégories"), QStringLiteral("Categories"), false, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S67"), QStringLiteral("Label"), QStringLiteral("Rubric"), QStringLiteral("Rubrik"), QStringLiteral("Rubrique"), QStringLiteral("Rubric"), false, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S57"), QStringLiteral("Label"), QStringLiteral("Description"), QStringLiteral("Beschrieb"), QStringLiteral("Description"), QStringLiteral("Description"), false, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S53"), QStringLiteral("Label"), QStringLiteral("Start on Row"), QStringLiteral("Starte auf Et.Zeile:"), QString(), QString(), true, QStringLiteral("For Labels...")},
        {QStringLiteral("Lang"), QStringLiteral("S54"), QStringLiteral("Label"), QStringLiteral("No Copies"), QStringLiteral("Anzahl Kopien:"), QString(), QString(), true, QStringLiteral("For Labels...")},
        {QStringLiteral("Lang"), QStringLiteral("S39"), QStringLiteral("Mail"), QStringLiteral("From/To"), QStringLiteral("Von/An"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S2"), QStringLiteral("Calendar"), QStringLiteral("Days (Su/../Sa)"), QStringLiteral("Sonntag/Montag/Dienstag/Mittwoch/Donnerstag/Freitag/Samstag"), QString(), QString(), true, QStringLiteral("Sunday/Monday/Tuesday/...")},
        {QStringLiteral("Lang"), QStringLiteral("S1"), QStringLiteral("Calendar"), QStringLiteral("on (day)"), QStringLiteral("am"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S13"), QStringLiteral("Calendar"), QStringLiteral("Month (Jan/..)"), QStringLiteral("Januar/Februar/März/April/May/Juni/Juli/August/September/Oktober/November/Dezember"), QString(), QString(), true, QStringLiteral("January/February/...")},
        {QStringLiteral("Lang"), QStringLiteral("S4"), QStringLiteral("Calendar"), QStringLiteral("until (Jan)"), QStringLiteral("bis"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S19"), QStringLiteral("Calendar"), QStringLiteral("in (Jan)"), QStringLiteral("im"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S5"), QStringLiteral("Calendar"), QStringLiteral("every (day)"), QStringLiteral("jeden"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S6"), QStringLiteral("Calendar"), QStringLiteral("day/daily"), QStringLiteral("Tag/Täglich"), QString(), QString(), true, QStringLiteral("day/daily")},
        {QStringLiteral("Lang"), QStringLiteral("S7"), QStringLiteral("Calendar"), QStringLiteral("every (week)"), QStringLiteral("jede"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S8"), QStringLiteral("Calendar"), QStringLiteral("week/weekly"), QStringLiteral("Woche/Wöchentlich"), QString(), QString(), true, QStringLiteral("week/weekly")},
        {QStringLiteral("Lang"), QStringLiteral("S9"), QStringLiteral("Calendar"), QStringLiteral("every (month)"), QStringLiteral("jeden"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S10"), QStringLiteral("Calendar"), QStringLiteral("month/monthly"), QStringLiteral("Monat/Monatlich"), QString(), QString(), true, QStringLiteral("month/monthly")},
        {QStringLiteral("Lang"), QStringLiteral("S11"), QStringLiteral("Calendar"), QStringLiteral("every (year)"), QStringLiteral("jedes"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S12"), QStringLiteral("Calendar"), QStringLiteral("year/yearly"), QStringLiteral("Jahr/Jährlich"), QString(), QString(), true, QStringLiteral("year/yearly")},
        {QStringLiteral("Lang"), QStringLiteral("S14"), QStringLiteral("Calendar"), QStringLiteral("first (day)"), QStringLiteral("ersten"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S15"), QStringLiteral("Calendar"), QStringLiteral("second (day)"), QStringLiteral("zweiten"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S16"), QStringLiteral("Calendar"), QStringLiteral("third (day)"), QStringLiteral("dritten"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S17"), QStringLiteral("Calendar"), QStringLiteral("forth (day)"), QStringLiteral("vierten"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S18"), QStringLiteral("Calendar"), QStringLiteral("last (day)"), QStringLiteral("letztem"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S31"), QStringLiteral("Calendar"), QStringLiteral("Public/Private"), QStringLiteral("/Privat/Persönlich/Vertraulich"), QString(), QString(), true, QStringLiteral("Public/Private/Personal/Confidential")},
        {QStringLiteral("Lang"), QStringLiteral("S33"), QStringLiteral("Calendar"), QStringLiteral("Busy Status"), QStringLiteral("Gebucht/Frei/Abwesend/Mit Vorbehalt"), QString(), QString(), true, QStringLiteral("Busy/Free/OutOfOffice/Tentative")},
        {QStringLiteral("Lang"), QStringLiteral("S37"), QStringLiteral("Calendar"), QStringLiteral("Color Label"), QStringLiteral("/Wichtig/Geschäftlich/Privat/Urlaub/Teilnahme erforderlich/Anreise einplanen/Vorbereitung notwendig/Geburtstag/Jahrestag/Telefonanruf"), QString(), QString(), true, QStringLiteral("None/Important/Business/Personal/Holiday/Must attend/Travel required/Needs Preparation/Birthday/Anniversary/Phone Call")},
        {QStringLiteral("Lang"), QStringLiteral("S38"), QStringLiteral("Calendar"), QStringLiteral("Duration"), QStringLiteral("Minute/Minuten/Stunde/Stunden/Tag/Tage"), QString(), QString(), true, QStringLiteral("minute/minutes/hour/hours/day/days")},
        {QStringLiteral("Lang"), QStringLiteral("S20"), QStringLiteral("Meeting"), QStringLiteral("Status"), QStringLiteral("Besprechungorganisation/Abgesagt/Erhalten"), QString(), QString(), true, QStringLiteral("Meeting/MeetingCanceled/MeetingReceived")},
        {QStringLiteral("Lang"), QStringLiteral("S30"), QStringLiteral("Meeting"), QStringLiteral("Response"), QStringLiteral("Zugesagt/Abgelehnt/Keine/Keine Antwort/Organisiert/mit Vorbehalt"), QString(), QString(), true, QStringLiteral("Accepted/Declined/None/NotResponded/Organized/Tentative")},
        {QStringLiteral("Lang"), QStringLiteral("S41"), QStringLiteral("Task"), QStringLiteral("Status"), QStringLiteral("Erledigt/Zurückgestellt/In Bearbeitung/Nicht begonnen/Wartet auf jemand anderen"), QString(), QString(), true, QStringLiteral("Complete/Deferred/InProgress/NotStarted/Waiting")},
        {QStringLiteral("Lang"), QStringLiteral("S42"), QStringLiteral("Task"), QStringLiteral("Delegation"), QStringLiteral("Aktzeptiert/Abgelehnt/Unbekannt/"), QString(), QString(), true, QStringLiteral("Accepted/Declined/Unknown/[NotDelegated]")},
        {QStringLiteral("Lang"), QStringLiteral("S43"), QStringLiteral("Task"), QStringLiteral("Ownership"), QStringLiteral("Delegiert/Neue Aufgabe/Eigene Aufgabe"), QString(), QString(), true, QStringLiteral("DelegatedTask/NewTask/OwnTask")},
        {QStringLiteral("Lang"), QStringLiteral("S44"), QStringLiteral("Task"), QStringLiteral("Response"), QStringLiteral("Akzeptiert/Zugewiesen/Abgelehnt/"), QString(), QString(), true, QStringLiteral("Accept/Assign/Decline/[Simple]")},
        {QStringLiteral("Lang"), QStringLiteral("S45"), QStringLiteral("Task"), QStringLiteral("Regenerate"), QStringLiteral("(neu Erstellen nach Abschluss)"), QString(), QString(), true, QStringLiteral("(Regenerate)")},
        {QStringLiteral("Lang"), QStringLiteral("S40"), QStringLiteral("Note"), QStringLiteral("Color"), QStringLiteral("Farbe/Blau/Grün/Rosa/Weiss/Gelb"), QString(), QString(), true, QStringLiteral("Color/Blue/Green/Pink/White/Yellow")},
        {QStringLiteral("S52"), QStringLiteral("Text1"), QStringLiteral("Journal"), QStringLiteral("1"), QStringLiteral("Antwort auf Aufgabenanfrage"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text2"), QStringLiteral("Journal"), QStringLiteral("2"), QStringLiteral("Antwort auf Besprechungsanfrage"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text3"), QStringLiteral("Journal"), QStringLiteral("3"), QStringLiteral("Aufgabe"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text4"), QStringLiteral("Journal"), QStringLiteral("4"), QStringLiteral("Aufgabenanfrage"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text5"), QStringLiteral("Journal"), QStringLiteral("5"), QStringLiteral("Besprechung"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text6"), QStringLiteral("Journal"), QStringLiteral("6"), QStringLiteral("Besprechungsabsage"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text7"), QStringLiteral("Journal"), QStringLiteral("7"), QStringLiteral("Besprechungsanfrage"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text8"), QStringLiteral("Journal"), QStringLiteral("8"), QStringLiteral("Brief"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text9"), QStringLiteral("Journal"), QStringLiteral("9"), QStringLiteral("Dokument"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text10"), QStringLiteral("Journal"), QStringLiteral("10"), QStringLiteral("E-Mail-Nachricht"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text11"), QStringLiteral("Journal"), QStringLiteral("11"), QStringLiteral("Fax"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text12"), QStringLiteral("Journal"), QStringLiteral("12"), QStringLiteral("Microsoft Access"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text13"), QStringLiteral("Journal"), QStringLiteral("13"), QStringLiteral("Microsoft Office Excel"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text14"), QStringLiteral("Journal"), QStringLiteral("14"), QStringLiteral("Microsoft PowerPoint"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text15"), QStringLiteral("Journal"), QStringLiteral("15"), QStringLiteral("Microsoft Sammelmappe"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text16"), QStringLiteral("Journal"), QStringLiteral("16"), QStringLiteral("Microsoft Word"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text17"), QStringLiteral("Journal"), QStringLiteral("17"), QStringLiteral("Notiz"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text18"), QStringLiteral("Journal"), QStringLiteral("18"), QStringLiteral("Remotesitzung"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text19"), QStringLiteral("Journal"), QStringLiteral("19"), QStringLiteral("Telefonanruf"), QString(), QString(), true, QString()},
        {QStringLiteral("S52"), QStringLiteral("Text20"), QStringLiteral("Journal"), QStringLiteral("20"), QStringLiteral("Unterhaltung"), QString(), QString(), true, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S60"), QStringLiteral("Dialog"), QStringLiteral("Nothing selected"), QStringLiteral("Nichts markiert"), QStringLiteral("Aucune sélection"), QStringLiteral("Nothing selected"), false, QString()},
        {QStringLiteral("Lang"), QStringLiteral("S61"), QStringLiteral("Dialog"), QStringLiteral("double click"), QStringLiteral("Doppelklick öffnet Dokumentenvorlage in"), QStringLiteral("double-cliquez modèle pour ouvrir dans"), QStringLiteral("double-click opens template in"), false, QStringLiteral("double-click opens template in")},
        {QStringLiteral("Lang"), QStringLiteral("S62"), QStringLiteral("Dialog"), QStringLiteral("Template Path"), QStringLiteral("Pfad zu Vorlagen ändern"), QStringLiteral("Change dossier des modèles"), QStringLiteral("Change Template Folder"), false, QStringLiteral("Change Template Folder")},
        {QStringLiteral("Lang"), QStringLiteral("S63"), QStringLiteral("Dialog"), QStringLiteral("Attachments"), QStringLiteral("Anhänge (signature.gif,signatur.jpg,etc) unterdrücken:"), QStringLiteral("Supprimer l'impression de pièces jointes (signature.gif,image.jpg..):"), QStringLiteral("Suppress Attachments (signature.gif,signatur.jpg,aso):"), false, QStringLiteral("Suppress Attachments (signature.gif,signatur.jpg,aso):")},
        {QStringLiteral("Lang"), QStringLiteral("S64"), QStringLiteral("Dialog"), QStringLiteral("Printing Wait"), QStringLiteral("Warten nach Items mit Anhängen in Msec (eine Sekunde=1000):"), QStringLiteral("Attendez après les éléments avec pièces jointes en ms:"), QStringLiteral("Wait after items with attachments in msec (one second=1000):"), false, QStringLiteral("Wait after items with attachments in msec (one second=1000):")},
        {QStringLiteral("Lang"), QStringLiteral("S65"), QStringLiteral("Dialog"), QStringLiteral("Warning Single"), QStringLiteral("Mehr als # Elemente zu ZEIGEN!"), QStringLiteral("Plus de # éléments à afficher!"), QStringLiteral("More than # Items to SHOW!"), false, QStringLiteral("More than # Items to SHOW!")},
        {QStringLiteral("Lang"), QStringLiteral("S66"), QStringLiteral("Dialog"), QStringLiteral("Sure to contiue"), QStringLiteral("Wirklich weiterfahren?"), QStringLiteral("Voulez-vous vraiment continuer?"), QStringLiteral("Do you really want to continue?"), false, QStringLiteral("Do you really want to continue?")},
        {QStringLiteral("Lang"), QStringLiteral("S68"), QStringLiteral("Dialog"), QStringLiteral("Use Find"), QStringLiteral("Sie müssen zuerst mit dem Monats-Kalender die Einträge finden (für Aulösung Serientermine)!"), QStringLiteral("Tout d'abord, vous devez trouver les entrées sur le calendrier!"), QStringLiteral("First, you have to find the items on the month calendar!"), false, QStringLiteral("First, you have to find the items on the month calendar!")},
        {QStringLiteral("Lang"), QStringLiteral("S69"), QStringLiteral("Dialog"), QStringLiteral("Template Path"), QStringLiteral("Neuer Vorlagen-Ordner wählen (Die Vorlagen werden nur verschoben, falls es noch keine im Zielordner hat)"), QStringLiteral("Nouveau dossier des modèles (modèles vont être déplacés, à moins qu'il n'existe des modèles dans le dossier déjà)"), QStringLiteral("New Template Folder (Templates will be moved, unless there are templates in the folder already)"), false, QStringLiteral("New Template Folder (Templates will be moved, unless there are templates in the folder already)")},
        {QStringLiteral("Lang"), QStringLiteral("S70"), QStringLiteral("Dialog"), QStringLiteral("Delete Physical"), QStringLiteral("Sollen Dupletten auch physisch gelöscht werden? (Verschieben in \"Gelöschte Objekte\")"), QStringLiteral("Enlever les doublons aussi physique (mis en dossier Corbeille)?"), QStringLiteral("Delete Duplicates also physical (move into \"Deleted Items\" folder)?"), false, QStringLiteral("Delete Duplicates also physical (move into \"Deleted Items\" folder)?")},
        {QStringLiteral("Lang"), QStringLiteral("S71"), QStringLiteral("Dialog"), QStringLiteral("Remove Duplicate"), QStringLiteral("Dupletten entfernen (nur in Liste oder auch physisch)"), QStringLiteral("Enlever les doublons (en liste ou physique)"), QStringLiteral("Remove duplicates (in list or physical)"), false, QStringLiteral("Remove duplicates (in list or physical)")},
        {QStringLiteral("Lang"), QStringLiteral("S72"), QStringLiteral("Dialog"), QStringLiteral("Beforehand"), QStringLiteral("Evtl. vorgängig alle Elemente mit Ctrl-A in Outlook selektieren und Quillmar erneut aufrufen"), QStringLiteral("Mai au préalable vous pouvez utiliser CTRL-A dans Outlook Explorer pour sélectionner tous - et de redémarrer Quillmar"), QStringLiteral("Beforehand you may use CTRL-A in Outlook Explorer to select all - and restart Quillmar"), false, QStringLiteral("Beforehand you may use CTRL-A in Outlook Explorer to select all - and restart Quillmar")},
        {QStringLiteral("Lang"), QStringLiteral("S73"), QStringLiteral("Dialog"), QStringLiteral("Sort Date"), QStringLiteral("Die Liste wird nach Datum+Zeit (um)sortiert..."), QStringLiteral("La liste sera classés par \"date+heure\"..."), QStringLiteral("The list will be (re-)sorted by \"Date+Time\"..."), false, QStringLiteral("The list will be (re-)sorted by \"Date+Time\"...")},
        {QStringLiteral("Lang"), QStringLiteral("S74"), QStringLiteral("Dialog"), QStringLiteral("Sort Size"), QStringLiteral("Die Liste wird nach Grösse umsortiert..."), QStringLiteral("La liste sera classés par \"taille\"..."), QStringLiteral("The list will be re-sorted by \"Size\"..."), false, QStringLiteral("The list will be re-sorted by \"Size\"...")},
        {QStringLiteral("Lang"), QStringLiteral("S88"), QStringLiteral("Dialog"), QStringLiteral("PrintingOrder"), QStringLiteral("Attachments zuerst drucken"), QStringLiteral("Imprimer pièces jointes premier"), QStringLiteral("Print attachments first"), false, QStringLiteral("Print attachments first")},
        {QStringLiteral("Lang"), QStringLiteral("S89"), QStringLiteral("Dialog"), QStringLiteral("SeparatorPage"), QStringLiteral("Drucke Trennseite (nur Memoformat)"), QStringLiteral("Imprimer page de séparation (seul format mémo)"), QStringLiteral("Print separator page (only memoformat)"), false, QStringLiteral("Print separator page (only memoformat)")},
        {QStringLiteral("Lang"), QStringLiteral("S90"), QStringLiteral("Dialog"), QStringLiteral("SaveDocs"), QStringLiteral("Speichere gedruckte Dokumente unter Dokumente\\AttachmentsQuillmar\\"), QStringLiteral("Enregistrer les documents imprimés sous la rubrique Documents\\AttachmentsQuillmar\\"), QStringLiteral("Save printed documents under Documents\\AttachmentsQuillmar\\"), false, QStringLiteral("Save printed documents under Documents\\AttachmentsQuillmar\\")},
        {QStringLiteral("Lang"), QStringLiteral("S91"), QStringLiteral("Dialog"), QStringLiteral("DefaultPrinter"), QStringLiteral("Standarddrucker ändern (oder behalten)"), QStringLiteral("Changer (ou garder) l'imprimante par défaut"), QStringLiteral("Change (or keep) default printer"), false, QStringLiteral("Change (or keep) default printer")},
    };
    // Row is local to this function, so its contents are copied into the public entry type before
    // they leave it.
    QList<LangVocabularyEntry> list;
    // The entry is also filled by position, so the argument order here has to follow the member
    // order of LangVocabularyEntry. A member inserted in the middle of that struct means changing
    // this call as well.
    for (const Row& r : rows)
        list.append(LangVocabularyEntry{r.section, r.key, r.group, r.description, r.de, r.fr, r.en, r.germanOnly,
                                        r.tooltip});
    return list;
}

} // namespace

// Gives access to the one vocabulary instance. Callers get a const reference and share the same
// list, so pointers to its entries can be kept.
const QList<LangVocabularyEntry>& LangVocabulary()
{
    // Built on the first call and kept until the program ends. Initialisation of a local static
    // runs once even if several threads arrive together, and it avoids depending on the order in
    // which global objects are constructed.
    static const QList<LangVocabularyEntry> vocabulary = makeVocabulary();
    return vocabulary;
}

// Finds an entry by a linear, case-sensitive search on the key, so "S26" matches and "s26" does
// not. The result points into the static vocabulary: it stays valid while the program runs and
// must not be deleted.
const LangVocabularyEntry* FindLangEntry(const QString& key)
{
    // Iterating by reference is essential here, since the address of the element is returned. With
    // a copy as loop variable the pointer would dangle as soon as the function returned.
    for (const LangVocabularyEntry& e : LangVocabulary())
        if (e.key == key)
            return &e;
    // An unknown key ends here, so callers have to check for null before using the result. "S52"
    // is such a case, because it occurs as a section name and not as a key.
    return nullptr;
}

// Returns the text an entry has without any ini override, for a language index chosen by the
// caller. It reads neither the ini nor the current LangIndex, which makes it the counterpart to
// LangDefault, where both take part.
QString BuiltInDefault(const LangVocabularyEntry& entry, int langIndex)
{
    // The German-only test has to come first, because those entries have empty French and English
    // texts. For S24 with the French index the result is "Abbrechen" and not an empty string.
    if (entry.germanOnly || langIndex == LangIndexValue::German)
        return entry.de;
    // An index that is neither German nor French gives English, the same rule as the default
    // branch in LangDefault. For S83 the French index gives "Champ" and any other non-German index
    // gives "Field".
    return langIndex == LangIndexValue::French ? entry.fr : entry.en;
}

// Infers the language from two texts in the ini instead of from a stored language code: S26, the
// word for editing, and S22, the word for language. The tests run in a fixed order, German before
// French, with English as the remainder. Changing either text in the ini can therefore change the
// language detected on the next load.
int DetectLanguage()
{
    // The fallbacks are the German words, so an ini without these entries is detected as German.
    const QString edit = ReadIni(QStringLiteral("Lang"), QStringLiteral("S26"), QStringLiteral("Ändern"));
    const QString language = ReadIni(QStringLiteral("Lang"), QStringLiteral("S22"), QStringLiteral("Sprache"));
    // One German word is enough, and this test wins over the French one below. With S26 as
    // "Editer" and S22 as "Sprache" the result is German. With S26 as "Editer" and S22 as "Langue"
    // this test fails and French is returned.
    if (edit == QStringLiteral("Ändern") || language == QStringLiteral("Sprache"))
        return LangIndexValue::German;
    // French is recognised by this exact spelling alone, and S22 plays no part in it. Another
    // French word for editing would fall through to English.
    if (edit == QStringLiteral("Editer"))
        return LangIndexValue::French;
    // Catches every other wording, so a translation into a fourth language also runs with the
    // English defaults for texts it does not supply.
    return LangIndexValue::English;
}

// Looks up one text in the ini and falls back to the default for the current language. LangIndex
// must already be set by then, which BuildLanguageTable ensures by calling DetectLanguage first.
QString LangDefault(const QString& section, const QString& key, const QString& de, const QString& fr,
                    const QString& en)
{
    // The empty fallback serves as the sign for "not found". As a result, an entry that is present
    // but empty is treated like a missing one and gets the built-in text.
    QString value = ReadIni(section, key, QString());
    if (!value.isEmpty())
        return value;
    // Reached only without an ini text. An index outside the two named cases gives English, so
    // there is a result for every value.
    switch (state().settings.LangIndex) {
    case LangIndexValue::German:
        return de;
    case LangIndexValue::French:
        return fr;
    default:
        return en;
    }
}

// Holds the single table that loading, lookup and saving share. The reference is mutable, so a
// change made through it is seen by LangText at once and is written out by the next SaveLanguage.
LanguageTable& LangTable()
{
    // Created empty on first use. BuildLanguageTable refills this same object and does not replace
    // it, so references to the table stay valid across a reload.
    static LanguageTable table;
    return table;
}

// Shorthand for reading a text from the shared table. It does not fall back to the vocabulary
// itself, so BuildLanguageTable has to have run before the texts are available.
QString LangText(const QString& key)
{
    return LangTable().text(key);
}

// Rebuilds the shared table from the vocabulary and the ini. Changes in the table that have not
// been saved are lost, because the old contents are cleared and the texts are read again.
void BuildLanguageTable()
{
    // Must come before the first LangDefault call below, which picks its fallback by this index.
    // Otherwise the titles and texts would follow the language of the previous load.
    state().settings.LangIndex = DetectLanguage();
    LanguageTable& table = LangTable();
    // The table outlives each build, so the rows of an earlier load are removed before the new
    // ones go in.
    table.clear();
    // The titles are read directly with LangDefault because the table is still empty here and
    // LangText could not supply them. S67 and S57 are also vocabulary rows, so their defaults
    // appear in two places and have to be changed together.
    table.setColumnTitles(
        LangDefault(QStringLiteral("Lang"), QStringLiteral("S67"), QStringLiteral("Rubrik"),
                    QStringLiteral("Rubrique"), QStringLiteral("Rubric")),
        LangDefault(QStringLiteral("Lang"), QStringLiteral("S57"), QStringLiteral("Beschrieb"),
                    QStringLiteral("Description"), QStringLiteral("Description")));
    // Carries the group name that is handed to each row as its rubric.
    QString rubric;
    // Starts empty, which differs from the first group, "Window", so the first entry sets the
    // rubric.
    QString lastGroup;
    for (const LangVocabularyEntry& e : LangVocabulary()) {
        // Relies on each entry naming its group, so the rubric always matches the entry being
        // added. It changes from "Journal" to "Dialog", for instance, when S60 follows Text20.
        if (e.group != lastGroup) {
            rubric = e.group;
            lastGroup = e.group;
        }
        // German-only entries bypass LangDefault, whose French and English fallbacks would be
        // empty for them. With French detected and no ini entries, S24 becomes "Abbrechen" while
        // S83 becomes "Champ".
        const QString text = e.germanOnly ? ReadIni(e.section, e.key, e.de)
                                          : LangDefault(e.section, e.key, e.de, e.fr, e.en);
        // The section is not passed on, so from here on a text is known by its key alone.
        // LanguageFileText has to restore the section when it writes the file.
        table.AddLangRow(rubric, e.key, e.description, text, e.tooltip);
    }
}

// Takes the template folder from path.ini under the common application data folder, separate from
// the language texts.
void ReadTemplateDir()
{
    // The two parts are joined without adding a separator, so the folder string has to end with
    // one for the path to be right.
    const QString pathIni = GetSpecialFolder(Csidl::CommonAppData) + QStringLiteral("Quillmar/path.ini");
    AppSettings& s = state().settings;
    // The current folder is passed as the fallback, so a missing file entry leaves the setting as
    // it was.
    s.TemplateDir = ReadIni(QStringLiteral("Register"), QStringLiteral("Template"), s.TemplateDir, pathIni);
}

// Registers the window that LoadLanguage updates, replacing any earlier one. Null is allowed and
// switches the window updates off. A window that is destroyed while registered has to be
// deregistered first, or the next LoadLanguage would call into a dead object. Registering does not
// apply texts by itself.
void SetLanguageWindow(LanguageWindow* window)
{
    languageWindow = window;
}

// Loads or reloads everything that depends on the language and brings the window up to date. It
// works without a window too: the table and the template folder are still read, and the window
// steps are skipped.
void LoadLanguage()
{
    // Comes first so that the window methods below run against the new table and the new
    // LangIndex.
    BuildLanguageTable();
    if (languageWindow) {
        languageWindow->ApplyLanguageTexts();
        languageWindow->LoadAttachmentOptions();
    }
    // Placed between the window updates so that ApplyFolderTexts runs after TemplateDir has been
    // refreshed. Moving it below that call would leave the window working with the previous
    // folder.
    ReadTemplateDir();
    if (languageWindow)
        languageWindow->ApplyFolderTexts();
}

// Writes the shared table out as ini text with Windows line ends, putting the S keys under [Lang]
// and the Text keys under [S52]. The table has lost the section of each text, so the key prefix
// decides where it goes.
QString LanguageFileText()
{
    const QString eol = QStringLiteral("\r\n");
    QString text = QStringLiteral("[Lang]") + eol;
    // The upper bound is the highest S number in the vocabulary. A new entry S92 would be loaded
    // and shown but not saved unless this bound is raised too. Output is in numeric order, not in
    // vocabulary order.
    for (int n = 1; n <= 91; ++n) {
        const QString key = QStringLiteral("S") + QString::number(n);
        // The numbering has gaps: S52, S56 and S75 to S80 have no vocabulary row. Without this
        // test the file would gain lines for keys that do not exist.
        if (LangTable().contains(key))
            text += key + QLatin1Char('=') + LangText(key) + eol;
    }
    text += QStringLiteral("[S52]") + eol;
    // Text1 to Text20 form a run without gaps in the vocabulary, so no presence test is made.
    // Adding or removing one of these texts means adjusting the bound.
    for (int n = 1; n <= 20; ++n) {
        const QString key = QStringLiteral("Text") + QString::number(n);
        // With the built-in German text, n = 8 gives the line "Text8=Brief".
        text += key + QLatin1Char('=') + LangText(key) + eol;
    }
    return text;
}

// Saves the current table contents to the path in LangIniPath and passes on the result of the
// write, so the caller can tell whether it worked. The text includes S26 and S22, the two entries
// DetectLanguage judges the language by, so edits to them matter beyond their own labels.
bool SaveLanguage()
{
    return WriteTextFile(state().settings.LangIniPath, LanguageFileText(), false);
}

// Turns a text into a vertical caption by putting a carriage return between neighbouring
// characters. "Tag" becomes T, CR, a, CR, g, so n characters give 2n - 1. An empty text stays
// empty.
QString UprightCaption(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // Skipping the first position keeps a blank line off the top, and since the break goes in
        // front of a character there is none at the end either.
        if (i > 0)
            out += QChar(13);
        out += text.at(i);
    }
    return out;
}

// Assembles the tooltip from existing texts, so it follows the loaded language without an entry of
// its own. The German defaults give "Finden Von-Bis + Filtern..". S32, S25 and S29 are
// German-only, so without ini entries those words stay German in the other languages and only the
// last part changes.
QString MoreToolTip()
{
    return LangText(QStringLiteral("S32")) + QStringLiteral(" ") + LangText(QStringLiteral("S25")) +
           QStringLiteral("-") + LangText(QStringLiteral("S29")) + QStringLiteral(" + ") +
           LangText(QStringLiteral("S86"));
}

// Reads the attachment settings from the user's ini file into a plain value object. Nothing is
// stored in the shared settings, so each call reflects the file at that moment.
AttachmentOptions ReadAttachmentOptions()
{
    const QString file = state().settings.UserIniPath;
    const QString section = QStringLiteral("Attachments");
    // Converts a stored number into a check state, or into no value if the entry is unusable,
    // which lets the caller tell a bad entry from a real 0. The captures are by reference, which
    // holds because the lambda does not outlive this function.
    auto checkState = [&](const QString& key) -> std::optional<int> {
        bool ok = false;
        // A missing key falls back to "0" and so counts as a valid unchecked state, not as an
        // absent one. Trimming lets " 2 " pass as 2.
        int v = ReadIni(section, key, QStringLiteral("0"), file).trimmed().toInt(&ok);
        // The ok flag is needed because toInt returns 0 for text it cannot parse, which would look
        // like a valid state. "yes", "-1" and "3" are all turned away here, while 0, 1 and 2 pass,
        // the range covered by Qt::CheckState.
        if (!ok || v < 0 || v > 2)
            return std::nullopt;
        return v;
    };
    AttachmentOptions o;
    o.Suppress = ReadIni(section, QStringLiteral("Suppress"), QString(), file);
    // Wait stays a string and is not checked here, unlike the three states below, so code that
    // needs a number has to convert it and deal with text that is not numeric.
    o.Wait = ReadIni(section, QStringLiteral("Wait"), QStringLiteral("0"), file);
    // Each state is judged on its own, so an unusable value in one key leaves the other two
    // unaffected.
    o.First = checkState(QStringLiteral("First"));
    o.Separator = checkState(QStringLiteral("Separator"));
    o.SaveDocs = checkState(QStringLiteral("SaveDocs"));
    return o;
}

} // namespace qm::app
