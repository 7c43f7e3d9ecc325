#pragma once

// How the print run reaches the code of other parts of the system: the item printers (one per
// item class), the spreadsheet engine and the week grid. Each part fills its slots once, from its
// own register function, which start-up (and a test) calls; an empty slot means that part is not
// there, and the run then does only its own work for the item (the run-wide placeholders and the
// clean-up of leftovers).

#include <QDate>
#include <QString>

#include <functional>

namespace qm::merge {

class PrintRunHost;

// Every argument by reference, as the printers may change them (the distribution-list printer
// counts its member rows in docMode); templatePath is the printer's own copy.
using ItemPrinterWithPath = std::function<void(int& mode, int& listIndex, int& docMode, QString templatePath)>;
using ItemPrinter = std::function<void(int& mode, int& listIndex, int& docMode)>;

struct ItemPrinters {
    ItemPrinterWithPath PrintAppointment; // 26
    ItemPrinterWithPath PrintTask;        // 48
    ItemPrinterWithPath PrintMail;        // 43 and every class without a printer of its own
    ItemPrinter PrintContact;             // 40
    ItemPrinter PrintJournal;             // 42
    ItemPrinter PrintNote;                // 44
    ItemPrinter PrintDistList;            // 69
};

// The spreadsheet side of a run.
struct ExcelEngine {
    std::function<void(const QString& cAlt, const QString& cNeu, bool bWildcards, bool lTest, bool bRetry)>
        ExcelReplaceText;
    std::function<void()> ExcelPrepareSheet;
    std::function<void()> ExcelCopyBlock;
    std::function<void()> ExcelNextBlock;
    std::function<void()> ExcelFinishSheet;
};

// The week-grid layout.
struct WeekGrid {
    // Returns false to refuse the run; sets sortColumn to the default sort column of the list, by
    // which it sorts the window's list for a week grid.
    std::function<bool(PrintRunHost& host, const QString& templateName, bool dateFiltered, int& sortColumn)>
        PrepareCalendarList;
    // Lays out the grid in the new document; returns the first day of the grid.
    std::function<QDate(const QString& templateName)> BuildWeekGrid;
    std::function<void(QDate& gridStart, int& listIndex)> PlaceItemInWeekGrid;
};

struct PrintDispatch {
    ItemPrinters printers;
    ExcelEngine excel;
    WeekGrid weekGrid;
};

// The process-wide table.
PrintDispatch& printDispatch();
inline ItemPrinters& itemPrinters() { return printDispatch().printers; }

// The default sort column of a listed class, used while no week-grid preparation is registered.
int defaultSortColumn(int listClass);

// Calls the printer of an item class; a class without its printer registered gets nothing here.
// Calendar templates of a Word run pass class 999 and reach the week grid.
void dispatchItem(int itemClass, int& mode, int& listIndex, int& docMode, const QString& templatePath,
                  QDate& gridStart);

} // namespace qm::merge
