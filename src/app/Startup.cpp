#include "app/Startup.h"

#include "app/Form1.h"
#include "app/Language.h"
#include "app/MapiHelper.h"
#include "app/Settings.h"
#include "app/TextHelpers.h"
#include "merge/PrintRun.h"
#include "printers/SampleTemplates.h"
#include "app/SharedState.h"
#include "platform/automation/CreateObject.h"
#include "platform/automation/Resume.h"
#include "platform/win/Events.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace qm::app {

using automation::CreateObject;
using automation::resume;

namespace {
const QString Stopping = QStringLiteral("Stopping...");

bool isSet(const Variant& v) { return v.isObject() && !v.isNothing(); }
} // namespace

QString outlookProgId() { return QStringLiteral("Outlook.Application"); }

QString outlookVersionedProgId(int version) { return outlookProgId() + QLatin1Char('.') + QString::number(version); }

QString outlookClassId() { return QStringLiteral("{0006F03A-0000-0000-C000-000000000046}"); }

Variant AttachOutlook()
{
    Variant app = Variant::nothing();
    const QString localMachine = QSysInfo::machineHostName();
    // Every attempt stores what it got; it failed when it raised or gave nothing.
    auto attempt = [&app](const QString& progId, const QString& server) {
        auto o = resume([&] { return CreateObject(progId, server); });
        app = o.ok() ? Variant(o.value()) : Variant::nothing();
        return o.ok() && isSet(app);
    };

    bool ok = attempt(outlookProgId(), QString());
    for (int n = 15; n >= 9 && !ok; --n) {
        win::Sleep(100);
        if (n == 15) {
            ok = attempt(outlookProgId(), localMachine);
        } else {
            ok = attempt(outlookVersionedProgId(n), QString());
            if (!ok)
                ok = attempt(outlookVersionedProgId(n), localMachine);
        }
    }
    if (!ok)
        attempt(outlookClassId(), QString());
    return app;
}

void Form1::Form_Load()
{
    OutlookSession& session = state().session;
    const Variant printApp = AttachOutlook();

    session.OutlookApp = printApp;
    tracker_.attach(printApp);

    InitMapiHelper();
    if (session.RdoActive) {
        const std::pair<Variant*, const char*> wrappers[] = {
            {&session.SafeAppointment, "RDOTovanel.SafeAppointmentItem"},
            {&session.SafeMail, "RDOTovanel.SafeMailItem"},
            {&session.SafeContact, "RDOTovanel.SafeContactItem"},
            {&session.SafeDistList, "RDOTovanel.SafeDistList"},
            {&session.SafeJournal, "RDOTovanel.SafeJournalItem"},
            {&session.SafeTask, "RDOTovanel.SafeTaskItem"},
        };
        for (const auto& [var, progId] : wrappers)
            resume([&] { *var = Variant(CreateObject(QString::fromLatin1(progId))); });
    } else {
        EMLImport->setVisible(false);
    }

    AppSettings& settings = state().settings;
    const QString common = GetSpecialFolder(Csidl::CommonAppData);
    settings.TemplateDir = common + QStringLiteral("Quillmar/");
    settings.LangIniPath = settings.TemplateDir + QStringLiteral("Quillmar.ini");
    // A folder that cannot be resolved leaves the paths as they are; nothing is made elsewhere.
    if (!common.isEmpty() && !QFileInfo::exists(settings.TemplateDir)) {
        // A new template folder starts with the templates that travel with the program.
        if (QDir().mkpath(settings.TemplateDir))
            printers::InstallSampleTemplates(settings.TemplateDir);
    }
    const QString appData = GetSpecialFolder(Csidl::AppData);
    const QString userDir = appData + QStringLiteral("Quillmar");
    if (!appData.isEmpty())
        QDir().mkpath(userDir);
    settings.UserIniPath = userDir + QStringLiteral("/Quillmar.ini");

    LoadLanguage();
    GetOutlookSelection();
}

void Form1::ShutdownSteps()
{
    const QString userIni = state().settings.UserIniPath;
    const std::pair<const char*, QString> options[] = {
        {"Suppress", SIGNATUR->text()},
        {"Wait", MSEC->text()},
        {"First", QString::number(checkValue(PAFirst))},
        {"Separator", QString::number(checkValue(Separator))},
    };
    for (const auto& [key, value] : options)
        resume([&] { WriteIni(QStringLiteral("Attachments"), QString::fromLatin1(key), value, userIni); });
    // The timer, the watched folder, its item events and the seen-item store.
    ReleaseMonitor();
    tracker_.ReleaseOutlook();
}

void Form1::DOHELP_Click() { ShellOpen(state().settings.TemplateDir + QStringLiteral("Documentation.doc")); }

bool Form1::Form_QueryUnload()
{
    RunControl& run = state().run;
    if (run.Busy && !run.StopRequested) {
        run.StopRequested = true;
        EXIT->setText(Stopping);
        Ok->setText(Stopping);
        ZEIGE->setText(Stopping);
        win::DoEvents();
        return false;
    }
    // A second request while the run is still going closes at once; the run returns to an event
    // loop that is ending and the window outlives it until the program leaves.
    if (run.Busy)
        return true;
    if (run.MonitorBusy) {
        win::Beep();
        run.StopRequested = true;
        return false;
    }
    ShutdownSteps();
    return true;
}

void Form1::EXIT_Click()
{
    if (state().run.Busy) {
        state().run.StopRequested = true;
        EXIT->setText(Stopping);
        win::DoEvents();
        return;
    }
    SaveTemplateChoice();
    close();
}

void Form1::Ok_Click() { startRun(PrintMode::Print); }

void Form1::ZEIGE_Click() { startRun(PrintMode::Show); }

void Form1::startRun(int mode)
{
    if (state().run.Busy) {
        EXIT->setFocus();
        win::Beep();
        win::DoEvents();
        return;
    }
    merge::PrintSelectedItems(*this, mode);
}

void Form1::Command1_Click()
{
    // A refill while a run reads the list would pull the rows from under it.
    if (state().run.Busy) {
        win::Beep();
        return;
    }
    GetOutlookSelection();
}

} // namespace qm::app
