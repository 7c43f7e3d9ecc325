// The monitor: watches the folder the PIM window shows and prints what is new in it, once each.

#include "app/Form1.h"
#include "app/MonitorOptions.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/TextHelpers.h"
#include "merge/PrintRun.h"
#include "platform/automation/Resume.h"
#include "platform/win/Events.h"
#include "platform/win/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace qm::app {

using automation::resume;

// One tick is 60000 ms, a minute. StartMonitor passes the value to the timer, so a change takes
// effect at the next start.
int Form1::MonitorTickMs = 60000;
// When set, it runs in place of dialog.exec() and has to set the dialog's Tag itself for the
// monitor to start.
std::function<void(Dialog&)> Form1::monitorDialogHook;

namespace {

bool isSet(const Variant& v) { return v.isObject() && !v.isNothing(); }

// The folder's default item type (0 mail, 1 appointment, ...) as the class its items have.
std::int32_t classOfItemType(int type)
{
    switch (type) {
    case 0: return ItemClass::Mail;
    case 1: return ItemClass::Appointment;
    case 2: return ItemClass::Contact;
    case 3: return ItemClass::Task;
    case 4: return ItemClass::Journal;
    case 5: return ItemClass::Note;
    case 7: return ItemClass::DistList;
    // 0 stands for no usable class: StartMonitor passes -1 when the type cannot be read, and beeps
    // on 0.
    default: return 0;
    }
}

QString changeFilter(std::int32_t listClass)
{
    // @1 is a placeholder that the callers replace with a date; for mail it occurs twice, and
    // QString::replace fills both.
    QString f = QStringLiteral("[LastModificationTime]>='@1'");
    if (listClass == ItemClass::Mail)
        f += QStringLiteral(" or [ReceivedTime]>='@1'");
    return f;
}

QList<Variant> members(const Variant& collection)
{
    const automation::ObjectPtr o = collection.toObject();
    if (!o)
        automation::raiseObjectNotSet();
    return o->enumerate();
}

// The store file is named after the folder's EntryID: it must stay a plain file name.
bool usableAsFileName(const QString& id)
{
    // 1 to 200 ASCII letters or digits: an empty id, or one with a dot or a slash such as "a/b",
    // is refused before a path is built from it.
    static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z]{1,200}$"));
    return plain.match(id).hasMatch();
}

} // namespace

void Form1::setMonitorButtons(bool enabled)
{
    for (QPushButton* b : {ZEIGE, Ok, DFIND, MORE, DELDUP, static_cast<QPushButton*>(EDIT), Command1})
        b->setEnabled(enabled);
}

void Form1::Monitor_Click()
{
    if (Monitoring)
        StopMonitor();
    else
        StartMonitor();
}

// Works in three stages: find a folder and its class, ask for the options, then fill SeenList with
// what is already there so that only later items print. MonitorBusy stays true through the last
// stage, which keeps ItemAdd and timer events from starting a run on a half-filled store.
void Form1::StartMonitor()
{
    OutlookContext& c = state().context;
    ItemListState& items = state().items;
    if (!isSet(c.CurFolder)) {
        auto f = resume([&] { return state().session.OutlookApp.get(QStringLiteral("ActiveExplorer")).get(QStringLiteral("CurrentFolder")); });
        c.CurFolder = f.ok() && isSet(f.value()) ? f.value() : Variant::nothing();
        if (c.CurClass == 0) {
            c.CurClass = classOfItemType(resume([&] { return c.CurFolder.get(QStringLiteral("DefaultItemType")).toLong(); }).valueOr(-1));
            items.ListClass = c.CurClass;
            if (c.CurClass == 0) {
                win::Beep();
                return;
            }
        }
    }
    if (!isSet(c.CurFolder)) {
        win::Beep();
        return;
    }

    Dialog dialog(c.CurFolder, this);
    if (monitorDialogHook)
        monitorDialogHook(dialog);
    else
        dialog.exec();
    if (!dialog.Tag)
        return;
    PrintAll = checkValue(dialog.Check1);
    PrintMin = checkValue(dialog.Check2);
    PrintEvents = checkValue(dialog.Check3);
    const QString ini = state().settings.UserIniPath;
    for (const auto& [key, value] : {std::pair{"PrintAll", PrintAll}, {"PrintMin", PrintMin}, {"PrintEvents", PrintEvents}})
        resume([&] { WriteIni(QStringLiteral("Monitor"), QString::fromLatin1(key), QString::number(value), ini); });

    RunControl& run = state().run;
    // Events are processed while the store fills; the disabled button keeps a click from stopping
    // the monitor in the middle.
    Monitor->setEnabled(false);
    Monitoring = true;
    run.MonitorBusy = true;
    const QString folderName = resume([&] { return c.CurFolder.get(QStringLiteral("Name")).toString(); }).value();
    KALNAME->setText(QStringLiteral("MONITOR ==> ") + folderName);
    Monitor->setText(QStringLiteral("Wait.."));
    setMonitorButtons(false);
    List1->clear();
    items.ItemList.clear();

    // Whatever fails while the store is set up leaves the monitor off, with the reason.
    automation::Err err;
    WatchedFolder = c.CurFolder;
    err.run([&] {
        myFolderItems = WatchedFolder.get(QStringLiteral("Items"));
        itemAddConnection_ = adviseOn(myFolderItems, QStringLiteral("ItemAdd"), [this](const automation::Args&) { myFolderItems_ItemAdd(); });
    });
    QString entryId;
    if (!err)
        err.run([&] { entryId = WatchedFolder.get(QStringLiteral("EntryID")).toString(); });
    if (!err && !usableAsFileName(entryId)) {
        err.Number = automation::err::InvalidCall;
        err.Description = QStringLiteral("The folder's EntryID \"%1\" cannot name a store file.").arg(entryId.left(60));
    }
    if (!err) {
        QDir().mkpath(clsDeleted::storeFolder());
        const QString path = clsDeleted::storePath(entryId);
        // The store of an earlier start is dropped, so SeenList holds only what this start and its
        // runs record.
        if (QFileInfo::exists(path))
            QFile::remove(path);
        SeenList = std::make_unique<clsDeleted>();
        if (!SeenList->hasEngine()) {
            // The store has told the user already.
            StopMonitor();
            run.MonitorBusy = false;
            return;
        }
        err.run([&] { SeenList->Init(entryId); });
    }

    // The first run searches from this same moment, a day back, so the items recorded here are the
    // ones its filter would find again.
    LastCheck = QDateTime::currentDateTime().addDays(-1);
    const QString filter = changeFilter(items.ListClass).replace(QStringLiteral("@1"), FilterDateText(LastCheck));
    // Upcoming appointments are not recorded beforehand, as those already in the calendar are the
    // ones to print.
    if (!err && PrintEvents == 0) {
        QList<Variant> candidates;
        if (err.run([&] { candidates = members(PrintAll == 1 ? myFolderItems : myFolderItems.call(QStringLiteral("Restrict"), {filter})); })) {
            ZAE->setText(QStringLiteral("-"));
            int count = 0;
            for (const Variant& item : candidates) {
                ++count;
                ZAE->setText(QString::number(count));
                const auto id = resume([&] { return item.get(QStringLiteral("EntryID")).toString(); });
                if (id.ok() && !err.run([&] { SeenList->Add(id.value()); }))
                    break;
                if (count % 100 == 0)
                    win::DoEvents();
            }
        }
    }
    if (err) {
        StopMonitor();
        run.MonitorBusy = false;
        win::MsgBox(QStringLiteral("Monitor can not run: ") + err.Description, win::vb::Critical | win::vb::OKOnly);
        return;
    }

    run.MonitorBusy = false;
    Monitor->setEnabled(true);
    Monitor->setText(QStringLiteral("Stop"));
    Timer1->setInterval(MonitorTickMs);
    Timer1->start();
    TickCount = 0;
    win::DoEvents();
    // DoEvents may have handled a click on Stop, hence the second look at Monitoring. 999 lets the
    // first run begin without waiting for ticks.
    if (PrintEvents == 1 && Monitoring) {
        TickCount = 999;
        Timer1_Timer();
    }
}

// Stops the sources of runs, the timer and the ItemAdd subscription, before SeenList is destroyed,
// since a run needs the store throughout. MonitorBusy is left to the callers.
void Form1::ReleaseMonitor()
{
    Timer1->stop();
    Monitoring = false;
    itemAddConnection_.reset();
    WatchedFolder = Variant::nothing();
    myFolderItems = Variant::nothing();
    SeenList.reset();
}

void Form1::StopMonitor()
{
    ReleaseMonitor();
    Monitor->setEnabled(true);
    Monitor->setText(QStringLiteral("Monitor"));
    setMonitorButtons(true);
}

// Unless PrintMin leaves the work to the timer, the run takes place within the event itself. An
// event that comes during a run is ignored; the next run's filter reaches back to the start of
// that one.
void Form1::myFolderItems_ItemAdd()
{
    if (isSet(WatchedFolder) && !state().run.MonitorBusy && PrintMin == 0) {
        TickCount = 999;
        Timer1_Timer();
    }
}

void Form1::Timer1_Timer()
{
    // From 0, five ticks only count and the sixth goes on; the 999 set elsewhere passes at once.
    // While the monitor is busy the count is kept, so the next tick tries again.
    if (TickCount < 5) {
        ++TickCount;
        return;
    }
    if (!isSet(WatchedFolder) || state().run.MonitorBusy)
        return;
    MonitorRun();
}

// One pass: gather candidates, list those SeenList does not know, print the list, then start the
// timer again. Events are processed on the way, so MonitorBusy and the stopped timer keep a second
// pass from beginning inside this one.
void Form1::MonitorRun()
{
    RunControl& run = state().run;
    ItemListState& items = state().items;
    run.MonitorBusy = true;
    Timer1->stop();
    Monitor->setText(QStringLiteral("Busy"));
    Monitor->setEnabled(false);
    win::DoEvents();

    List1->clear();
    items.ItemList.clear();
    QString filter = changeFilter(items.ListClass);
    const QDateTime now = QDateTime::currentDateTime();
    if (!LastCheck.isValid()) {
        LastCheck = now;
        filter.replace(QStringLiteral("@1"), FilterDateText(now.addDays(-1)));
    } else {
        // The new LastCheck is the time this run began, so changes made while it prints fall in
        // the next window: after a run at 10:00, one at 10:06 searches from 10:00 and leaves 10:06
        // for its successor.
        filter.replace(QStringLiteral("@1"), FilterDateText(LastCheck));
        LastCheck = now;
    }
    ZAE->setText(QStringLiteral("+"));

    // A failing call of the PIM program or of the store (the folder deleted, a filter refused)
    // ends the run; what was gathered until then is printed, and the monitor goes off.
    automation::Err err;
    QList<Variant> candidates;
    err.run([&] {
        if (PrintEvents == 1) {
            // LastCheck already holds this run's time here, so at 10:00 the range is 10:00 to
            // 10:30.
            const QString events = QStringLiteral("[Start]>='%1' and [Start]<='%2' and [BusyStatus]=2 and [Sensitivity]=0")
                                       .arg(FilterDateText(LastCheck), FilterDateText(LastCheck.addSecs(30 * 60)));
            // Outlook expands recurring appointments only in a collection sorted by Start, and
            // both steps have to come before Restrict.
            myFolderItems.call(QStringLiteral("Sort"), {QStringLiteral("[Start]")});
            myFolderItems.set(QStringLiteral("IncludeRecurrences"), true);
            candidates = members(myFolderItems.call(QStringLiteral("Restrict"), {events}));
        } else if (PrintAll == 1) {
            candidates = members(myFolderItems);
        } else {
            candidates = members(myFolderItems.call(QStringLiteral("Restrict"), {filter}));
        }
    });
    int count = 0;
    for (const Variant& candidate : candidates) {
        // An item without an EntryID cannot be recorded, so it would print at every run.
        const auto id = resume([&] { return candidate.get(QStringLiteral("EntryID")).toString(); });
        if (id.failed() || id.value().isEmpty())
            continue;
        bool known = false;
        if (!err.run([&] { known = SeenList->Find(id.value()); }))
            break;
        if (known)
            continue;
        ++count;
        ZAE->setText(QString::number(count));
        // Recorded before it is printed, so later runs pass over it whatever comes of the print.
        if (!err.run([&] { SeenList->Add(id.value()); }))
            break;
        Variant item = candidate;
        AddItemToList(items.ListClass, item, false);
        if (count % 100 == 0)
            win::DoEvents();
    }
    if (List1->rowCount() > 0) {
        int mode = PrintMode::Print;
        merge::PrintSelectedItems(*this, mode);
    }
    // Undoes the setting made above, as myFolderItems is kept and used again by the next run.
    if (PrintEvents == 1)
        resume([&] { myFolderItems.set(QStringLiteral("IncludeRecurrences"), false); });

    Monitor->setEnabled(true);
    Monitor->setText(QStringLiteral("Stop"));
    run.MonitorBusy = false;
    if (err) {
        StopMonitor();
        win::MsgBox(QStringLiteral("Monitor stopped: ") + err.Description, win::vb::Critical | win::vb::OKOnly);
        return;
    }
    Timer1->start();
    TickCount = 0;
    win::DoEvents();
}

} // namespace qm::app
