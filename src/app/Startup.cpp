#include "app/Startup.h"

#include "app/Form1.h"
#include "app/SharedState.h"
#include "platform/automation/CreateObject.h"
#include "platform/automation/Resume.h"
#include "platform/win/Events.h"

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

void Form1::Ok_Click()
{
    if (state().run.Busy) {
        EXIT->setFocus();
        win::Beep();
        win::DoEvents();
        return;
    }
    // The print run in print mode starts here once it is part of the program.
}

void Form1::ZEIGE_Click()
{
    if (state().run.Busy) {
        EXIT->setFocus();
        win::Beep();
        win::DoEvents();
        return;
    }
    // The print run in show mode starts here once it is part of the program.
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
