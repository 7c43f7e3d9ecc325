/*
 * Holds the process's one table of registered printers and routes an item to the slot for its
 * class. The table starts empty at the first call of printDispatch(), and registration fills the
 * same object that dispatchItem reads later.
 */
#include "merge/PrintDispatch.h"

#include "app/SharedState.h"

namespace qm::merge {

PrintDispatch& printDispatch()
{
    static PrintDispatch d;
    return d;
}

int defaultSortColumn(int listClass)
{
    switch (listClass) {
    case app::ItemClass::Appointment:
    case app::ItemClass::Task:
        return 2;
    case app::ItemClass::Journal:
        return 3;
    case app::ItemClass::Mail:
        return 6;
    case app::ItemClass::Note:
        return 4;
    // Classes not named above, contacts for example, get 0.
    default:
        return 0;
    }
}

void dispatchItem(int itemClass, int& mode, int& listIndex, int& docMode, const QString& templatePath,
                  QDate& gridStart)
{
    auto& p = printDispatch().printers;
    switch (itemClass) {
    case app::ItemClass::Appointment:
        // Calling an empty std::function throws, so each slot is tested before use.
        if (p.PrintAppointment)
            p.PrintAppointment(mode, listIndex, docMode, templatePath);
        return;
    case app::ItemClass::Contact:
        if (p.PrintContact)
            p.PrintContact(mode, listIndex, docMode);
        return;
    case app::ItemClass::Journal:
        if (p.PrintJournal)
            p.PrintJournal(mode, listIndex, docMode);
        return;
    case app::ItemClass::Note:
        if (p.PrintNote)
            p.PrintNote(mode, listIndex, docMode);
        return;
    case app::ItemClass::Task:
        if (p.PrintTask)
            p.PrintTask(mode, listIndex, docMode, templatePath);
        return;
    case app::ItemClass::DistList:
        if (p.PrintDistList)
            p.PrintDistList(mode, listIndex, docMode);
        return;
    case app::ItemClass::CalendarGrid:
        // The grid gets the first day and the list index only; mode, docMode and the template path
        // are not passed on.
        if (printDispatch().weekGrid.PlaceItemInWeekGrid)
            printDispatch().weekGrid.PlaceItemInWeekGrid(gridStart, listIndex);
        return;
    // Reached only by classes without a case above: a contact with an empty slot has already
    // returned and does not end up at the mail printer.
    default:
        if (p.PrintMail)
            p.PrintMail(mode, listIndex, docMode, templatePath);
        return;
    }
}

} // namespace qm::merge
