#include "app/Form1.h"
#include "app/SharedState.h"
#include "merge/ExcelSheet.h"
#include "merge/PrintRunState.h"
#include "platform/automation/Shutdown.h"
#include "platform/dao/Dao.h"
#include "platform/mapi/Library.h"
#include "platform/office/Instance.h"
#include "platform/office/ProgIds.h"
#include "platform/office/excel/Excel.h"
#include "platform/outlook/Application.h"
#include "printers/AppointmentPrinter.h"
#include "printers/ContactPrinter.h"
#include "printers/JournalPrinter.h"
#include "printers/MailPrinter.h"
#include "printers/NotePrinter.h"
#include "printers/TaskPrinter.h"
#include "printers/WeekGrid.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMAR_VERSION));
    // The PIM program's windows live in this process too; the program ends with its main window.
    QApplication::setQuitOnLastWindowClosed(false);

    qm::outlook::registerProgIds();
    qm::mapi::registerProgIds();
    qm::dao::registerProgIds();
    qm::office::registerProgIds();
    qm::office::excel::RegisterExcelProgId();
    qm::printers::RegisterMailPrinter();
    qm::printers::RegisterContactPrinters();
    qm::printers::RegisterAppointmentPrinter();
    qm::printers::RegisterTaskPrinter();
    qm::printers::RegisterNotePrinter();
    qm::printers::RegisterJournalPrinter();
    qm::merge::RegisterExcelEngine();
    qm::printers::RegisterWeekGrid();

    qm::app::Form1 window;
    QObject::connect(&window, &qm::app::Form1::closed, &app, &QCoreApplication::quit);
    window.Form_Load();
    window.show();
    // A print run then finds its office already started.
    qm::office::Instance::keepSpare(true);
    const int rc = app.exec();
    // Let go of the stand-ins' objects while their own bookkeeping still exists.
    qm::app::resetState();
    qm::merge::resetMergeState();
    qm::outlook::Application::shutdown();
    qm::automation::shutdown();
    return rc;
}
