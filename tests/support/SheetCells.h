#pragma once

// Workbooks the sheet tests make in an office instance of their own, with cells put in as the run
// would find them in a template. Header only: it needs the run's state, which only the core tests
// link.

#include "merge/PrintRunState.h"
#include "platform/office/excel/Excel.h"

#include <QList>

#include <memory>

namespace qm::test {

struct Cell {
    long row, column;
    const char* text;
};

// A new workbook of these cells, made the run's workbook as the run prepares it.
inline office::excel::Worksheet sheetOf(office::excel::Application& app, const QList<Cell>& cells)
{
    auto wb = app.Workbooks().Add();
    merge::printRun().ExcelDoc = wb;
    auto ws = wb.ActiveSheet();
    for (const Cell& c : cells)
        ws.Cells(c.row, c.column).setValue(QString::fromUtf8(c.text));
    return ws;
}

// Lets go of the run's workbook and instance and closes every workbook of app unsaved.
inline void closeWorkbooks(const std::shared_ptr<office::excel::Application>& app)
{
    merge::printRun().ExcelDoc.reset();
    merge::printRun().ExcelApp.reset();
    while (app && app->Workbooks().Count() > 0)
        app->Workbooks().Item(1).Close(false);
}

} // namespace qm::test
