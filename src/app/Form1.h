#pragma once

// The main window: the item list and its template list on the Print tab, the language table on the
// Language tab, the template folder and the attachment options on the Options tab, and the buttons
// that start everything. It owns the link to the PIM program and follows its windows.

#include "app/Controls.h"
#include "app/Language.h"
#include "app/clsDeleted.h"
#include "app/OutlookTracking.h"
#include "merge/PrintRunHost.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace qm::app {

class Form3;
class Dialog;

class Form1 : public QMainWindow, public LanguageWindow, public merge::PrintRunHost {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    static Form1* instance(); // the main window while one exists

    // Start-up: attach to the PIM program, hook its window events, connect the MAPI library, set
    // the paths, load the texts and read the first selection. Every step carries on past a failure.
    void Form_Load();

    // --- controls outside the tabs
    QPushButton* Ok = nullptr;
    QPushButton* ZEIGE = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* EXIT = nullptr;
    QTabWidget* SSTab1 = nullptr;
    ClickLabel* DOHELP = nullptr;
    QLabel* VERSION = nullptr;
    QLabel* KALNAME = nullptr;
    QLabel* ZAE = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // --- tab 0, Print
    ListView* List1 = nullptr;
    MonthView* MonthView1 = nullptr;
    QListWidget* List2 = nullptr;
    UprightButton* EDIT = nullptr;
    QWidget* Frame2 = nullptr;
    QSpinBox* LKOPIEN = nullptr;
    QSpinBox* LZEILE = nullptr;
    QLabel* L53 = nullptr;
    QLabel* L54 = nullptr;
    QLabel* Zaehler = nullptr;
    QPushButton* DFIND = nullptr;
    QPushButton* MORE = nullptr;
    QPushButton* DELDUP = nullptr;
    QPushButton* Monitor = nullptr;
    QPushButton* Drucker = nullptr;
    QString DELDUP_Tag;

    // --- tab 1, Language
    QTreeView* List3 = nullptr; // shows the language table
    QPushButton* LangEdit = nullptr;
    QPushButton* SAVE = nullptr;
    std::array<QPushButton*, 3> LangDef{};

    // --- tab 2, Options
    QPushButton* CHANGEPATH = nullptr;
    ClickLabel* CPFAD = nullptr;
    QLineEdit* SIGNATUR = nullptr;
    QLabel* LSignatur = nullptr;
    QLineEdit* MSEC = nullptr;
    QLabel* LWarten = nullptr;
    QCheckBox* PAFirst = nullptr;
    QCheckBox* Separator = nullptr;
    QCheckBox* SaveDocs = nullptr;
    QLineEdit* EMLImport = nullptr;

    // --- window state
    bool LinkHover = false;
    bool Monitoring = false;
    bool DateFiltered = false;
    QString PrevTemplateDir;

    OutlookTracker& tracker() { return tracker_; }

    // --- monitor (Monitor.cpp)
    std::int32_t TickCount = 0;
    Variant WatchedFolder = Variant::nothing();
    std::unique_ptr<clsDeleted> SeenList;
    QDateTime LastCheck;
    std::int32_t PrintAll = 0;
    std::int32_t PrintMin = 0;
    std::int32_t PrintEvents = 0;
    Variant myFolderItems = Variant::nothing();
    void Monitor_Click();
    void myFolderItems_ItemAdd();
    void Timer1_Timer();
    // The tick of Timer1 while the monitor is on: a minute (tests shorten it).
    static int MonitorTickMs;
    // Answers the monitor's options dialog instead of showing it while set (for tests).
    static std::function<void(Dialog&)> monitorDialogHook;

    // --- handlers
    void Form_Activate();
    // The close decision; true when the window may close.
    bool Form_QueryUnload();
    void EXIT_Click();
    void Ok_Click();
    void ZEIGE_Click();
    void Command1_Click();
    void Form_KeyDown(int keyCode);
    void List1_KeyDown(int keyCode);
    void DOHELP_Click();
    void DOHELP_MouseMove();
    void SSTab1_MouseMove();
    void List1_ColumnClick(int column);
    void List1_DblClick();
    void List2_Click();
    void List2_DblClick();
    void EDIT_Click();
    void CHANGEPATH_Click();
    void CPFAD_Click();
    void SIGNATUR_LostFocus();
    void MSEC_Change();
    void PAFirst_Click();
    void Separator_Click();
    void SaveDocs_Click();
    void List3_DblClick();
    void LangEdit_Click();
    void SAVE_Click();
    void LangDef_Click(int index);
    void Drucker_Click();
    void DELDUP_Click();
    // The files dropped on the .eml box, in the order of the drop.
    void EMLImport_OLEDragDrop(const QList<QUrl>& files);
    // The Save button's mark for edits not yet saved: light red, else the button face.
    void SetUnsavedMark(bool unsaved);
    bool HasUnsavedMark() const;
    int SelectedLanguageRow() const; // 0-based, -1 when none
    void SelectLanguageRow(int row); // and scrolls to it; -1 clears the selection

    // --- find (Find.cpp)
    // Finds the items of the list's kind over the month view's range, or asks a running find or
    // print run to stop.
    void DFIND_Click();
    // The find dialog, then the find.
    void MORE_Click();
    void MonthView1_MouseUp();
    // The range the find dialog showed last, kept while the program runs.
    QDate FindFrom, FindTo;
    bool FindRangeSet = false;

    // --- item list
    void GetOutlookSelection();
    void AddItemToList(std::int32_t listClass, Variant& item, bool warnUnsaved);
    void SaveTemplateChoice();
    void SetupMainWindow();
    void AddListColumn(const QString& tag, const QString& title, int width);
    void AddAppointmentRow(Variant& wrapper, Variant& item);
    void AddContactRow(Variant& wrapper, Variant& item);
    void AddDistListRow(Variant& wrapper, Variant& item);
    void AddJournalRow(Variant& wrapper, Variant& item);
    void AddNoteRow(Variant& item);
    void AddTaskRow(Variant& wrapper, Variant& item);
    void AddMailRow(Variant& wrapper, Variant& item);
    // Shows a text in the small message window for about n tenths of a second.
    void ShowTimedMessage(const QString& text, int tenths);

    // --- templates and options
    void FillTemplateList();
    QString BrowseForFolder(const QString& title, const QString& startFolder);
    // Moves the plain files of one folder into another unless the target already holds a
    // template; INI files stay, no file is overwritten.
    static void MoveTemplates(const QString& fromDir, const QString& toDir);

    // --- the window's steps of loading the language texts
    void ApplyLanguageTexts() override;
    void LoadAttachmentOptions() override;
    void ApplyFolderTexts() override;

    // --- what the print run reads and sets (rows 1-based in display order)
    int rowCount() const override;
    bool rowSelected(int row) const override;
    void setRowSelected(int row, bool selected) override;
    QString rowKey(int row) const override;
    QString rowText(int row, int column) const override;
    void ensureRowVisible(int row) override;
    void focusList() override;
    int sortColumn() const override;
    void sortRowsAscending(int column) override;
    QString templateName() const override;
    void saveTemplateChoice() override;
    QDate selStart() const override;
    QDate selEnd() const override;
    QString folderCaption() const override;
    bool saveDocs() const override;
    bool separatorPage() const override;
    QString labelCopies() const override;
    QString labelRow() const override;
    QString pauseMs() const override;
    bool dateFiltered() const override;
    void setProgress(int percent) override;
    void setProgressVisible(bool visible) override;
    void setCaptions(const QString& ok, const QString& show, const QString& exit) override;

    // Answers the folder dialog instead of showing it while set (for tests): gets the title and
    // the start folder, returns the chosen folder or "" for Cancel.
    static std::function<QString(const QString&, const QString&)> folderDialogHook;

signals:
    // The window has closed for good (the close was not cancelled).
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildPrintTab();
    QWidget* buildLanguageTab();
    QWidget* buildOptionsTab();
    void wireHandlers();
    // Print or Show: a second run while one is going is refused with a beep.
    void startRun(int mode);
    void InstallEmlDrop();
    void ShutdownSteps();
    void applyKindControls(std::int32_t listClass);
    // The item list's height for the listed kind, in twips.
    void setListHeight(int twips);
    void StartMonitor();
    void StopMonitor();
    void MonitorRun();
    void ReleaseMonitor();
    void setMonitorButtons(bool enabled);
    void writeAttachmentOption(const QString& key, const QString& value);

    OutlookTracker tracker_;
    bool activated_ = false;
    Form3* findDialog_ = nullptr; // the dialog of MORE while its find runs
    // While a find lists: texts its rows share, each worked out once. A find's rows repeat few
    // dates, times and durations, and formatting them costs more than the rest of a row.
    struct FindRowTexts {
        // The recurrence text of each series met, by the series (its occurrences all show their
        // series' pattern).
        QHash<const automation::Object*, QString> series;
        QHash<qint64, QString> days, allDays, startKeys; // by the day (Julian), the start's wall clock
        QHash<int, QString> times;                       // by the time of day (ms)
        QHash<std::int64_t, QString> durations, durationKeys; // by minutes
    };
    FindRowTexts* rowTexts_ = nullptr;
    Connection itemAddConnection_;
};

// The value of a check box as the INI file keeps it: 0 unchecked, 1 checked, 2 greyed.
int checkValue(const QCheckBox* box);
void setCheckValue(QCheckBox* box, int value);

} // namespace qm::app
