/*
 * Follows the windows of the running PIM program and keeps the shared context (folder, selection,
 * single item and item class) in step with what the user last turned to. attach subscribes to the
 * program's window collections and its active windows; a tracked window occupies a numbered slot,
 * whose events pass through the E_ and I_ handlers to SetCurrentSelection or SetCurrentItem. Close
 * events check whether windows remain, and ReleaseOutlook drops the references once none do.
 */
#include "app/OutlookTracking.h"

#include "app/SharedState.h"
#include "merge/PrintRunState.h"
#include "platform/automation/CreateObject.h"
#include "platform/automation/Resume.h"
#include "platform/win/Events.h"

namespace qm::app {

using automation::resume;

namespace {
constexpr int FolderClass = 2;

bool isSet(const Variant& v) { return v.isObject() && !v.isNothing(); }

void clearSingleItems(OutlookContext& c)
{
    for (Variant* v : {&c.CurAppointment, &c.CurContact, &c.CurDistList, &c.CurTask, &c.CurNote, &c.CurJournal,
                       &c.CurOtherItem})
        *v = Variant::nothing();
}
} // namespace

// Raises when the source is Nothing, so callers wrap it in resume or Err. The returned connection
// has to be kept for as long as the events are wanted.
Connection adviseOn(const Variant& source, const QString& event, automation::EventHandler handler)
{
    if (source.isNothing())
        automation::raiseObjectNotSet(event);
    return source.toObject()->advise(event, std::move(handler));
}

OutlookTracker::OutlookTracker() = default;

OutlookTracker::~OutlookTracker()
{
    // Detach before the slots go, so that no late event reaches a half-destroyed tracker.
    printExplorers_.clear();
    printInspectors_.clear();
    for (auto& s : explorers_)
        s.clear();
    for (auto& s : inspectors_)
        s.clear();
}

bool OutlookTracker::attached() const { return isSet(printApp_); }

// Each part stands under its own resume, so a program without an open inspector, say, still has
// its explorer tracked. The active windows go to slot 0; windows opened later come through the New
// events.
void OutlookTracker::attach(const Variant& app)
{
    printApp_ = isSet(app) ? app : Variant::nothing();
    resume([&] {
        printExplorers_.window = printApp_.get(QStringLiteral("Explorers"));
        printExplorers_.connections.push_back(adviseOn(printExplorers_.window, QStringLiteral("NewExplorer"),
                                                       [this](const automation::Args& a) {
                                                           PrintExplorers_NewExplorer(automation::arg(a, 0));
                                                       }));
    });
    resume([&] {
        printInspectors_.window = printApp_.get(QStringLiteral("Inspectors"));
        printInspectors_.connections.push_back(adviseOn(printInspectors_.window, QStringLiteral("NewInspector"),
                                                        [this](const automation::Args& a) {
                                                            PrintInspectors_NewInspector(automation::arg(a, 0));
                                                        }));
    });
    resume([&] { takeExplorer(0, printApp_.call(QStringLiteral("ActiveExplorer"))); });
    resume([&] { takeInspector(0, printApp_.call(QStringLiteral("ActiveInspector"))); });
    // The present selection is read at once, without waiting for an Activate or SelectionChange
    // event.
    ExplorerActivated(explorers_[0].window);
}

// Releases what the slot held before and occupies it only for a real window; with Nothing the slot
// stays free for a later one.
void OutlookTracker::take(Slot& s, const Variant& window,
                          const std::vector<std::pair<QString, automation::EventHandler>>& events)
{
    s.clear();
    if (!isSet(window))
        return;
    s.window = window;
    // A window that cannot be subscribed to still occupies its slot, as the window is there; each
    // event is subscribed on its own.
    for (const auto& [event, handler] : events)
        resume([&] { s.connections.push_back(adviseOn(window, event, handler)); });
}

void OutlookTracker::takeExplorer(int k, const Variant& explorer)
{
    // The handlers keep the slot number, not the window, and look the window up when the event
    // comes; a window must therefore stay in its slot until it is closed.
    take(explorers_[k], explorer,
         {{QStringLiteral("Close"), [this, k](const automation::Args&) { E_Close(k); }},
          {QStringLiteral("Activate"), [this, k](const automation::Args&) { E_Activate(k); }},
          {QStringLiteral("SelectionChange"), [this, k](const automation::Args&) { E_SelectionChange(k); }}});
}

void OutlookTracker::takeInspector(int k, const Variant& inspector)
{
    take(inspectors_[k], inspector,
         {{QStringLiteral("Close"), [this, k](const automation::Args&) { I_Close(k); }},
          {QStringLiteral("Activate"), [this, k](const automation::Args&) { I_Activate(k); }}});
}

void OutlookTracker::PrintInspectors_NewInspector(const Variant& inspector)
{
    // attach may already have put this very window in slot 0, and a second slot would deliver its
    // events twice. When no slot is free, a new window goes untracked.
    const bool isFirst = inspectors_[0].taken() && inspectors_[0].window.is(inspector);
    if (!isFirst) {
        for (int k = 0; k < InspectorSlots; ++k) {
            if (!inspectors_[k].taken()) {
                takeInspector(k, inspector);
                break;
            }
        }
    }
    // Tasks and journal entries are worked on in their own window right away; they become current
    // without waiting for the window to be activated.
    auto cls = resume([&] { return inspector.get(QStringLiteral("CurrentItem")).get(QStringLiteral("Class")).toLong(); });
    if (cls.ok() && (cls.value() == ItemClass::Task || cls.value() == ItemClass::Journal))
        InspectorActivated(inspector);
}

void OutlookTracker::PrintExplorers_NewExplorer(const Variant& explorer)
{
    for (int k = 0; k < ExplorerSlots; ++k) {
        if (!explorers_[k].taken()) {
            takeExplorer(k, explorer);
            break;
        }
    }
}

// The check comes before the slot is cleared and may itself clear all slots through
// ReleaseOutlook; the local copy keeps the window until the handler ends.
void OutlookTracker::I_Close(int k)
{
    const Variant window = inspectors_[k].window;
    InspectorClosed(window);
    inspectors_[k].clear();
}

void OutlookTracker::I_Activate(int k)
{
    const Variant window = inspectors_[k].window;
    InspectorActivated(window);
}

void OutlookTracker::E_Close(int k)
{
    // Cleared first because ExplorerClosed looks for taken slots: the closing window would
    // otherwise count as open and prevent the release.
    explorers_[k].clear();
    ExplorerClosed();
}

void OutlookTracker::E_Activate(int k)
{
    const Variant window = explorers_[k].window;
    ExplorerActivated(window);
}

void OutlookTracker::E_SelectionChange(int k)
{
    const Variant window = explorers_[k].window;
    // Only the window in front may change the context; it is recognised by its caption being equal
    // to that of the program's active window.
    auto own = resume([&] { return window.get(QStringLiteral("Caption")).toString(); });
    if (own.failed())
        return;
    auto active = resume(
        [&] { return printApp_.call(QStringLiteral("ActiveWindow")).get(QStringLiteral("Caption")).toString(); });
    if (active.failed() || own.value() != active.value())
        return;
    OutlookContext& c = state().context;
    c.CurSelection = Variant::nothing();
    c.CurClass = 0;
    auto sel = resume([&] { return window.get(QStringLiteral("Selection")); });
    if (sel.ok())
        SetCurrentSelection(sel.value());
}

void OutlookTracker::InspectorActivated(const Variant& inspector)
{
    auto item = resume([&] { return inspector.get(QStringLiteral("CurrentItem")); });
    if (item.ok())
        SetCurrentItem(item.value());
}

void OutlookTracker::ExplorerActivated(const Variant& explorer)
{
    auto sel = resume([&] { return explorer.get(QStringLiteral("Selection")); });
    if (sel.ok())
        SetCurrentSelection(sel.value());
}

// An occurrence of a recurring appointment has the series as its Parent, and the folder is one
// step further up. Failing reads raise, and both callers catch them.
Variant OutlookTracker::itemFolder(const Variant& item)
{
    Variant parent = item.get(QStringLiteral("Parent"));
    if (parent.get(QStringLiteral("Class")).toLong() != FolderClass)
        parent = parent.get(QStringLiteral("Parent"));
    return parent;
}

void OutlookTracker::SetCurrentItem(const Variant& item)
{
    OutlookContext& c = state().context;
    // Stops at the first failing call; what was done before stays.
    resume([&] {
        // Read first: if it fails, the whole context stays as it was.
        c.CurFolder = itemFolder(item);
        c.CurSelection = Variant::nothing();
        clearSingleItems(c);
        c.CurClass = item.get(QStringLiteral("Class")).toLong();
        switch (c.CurClass) {
        case ItemClass::Appointment: c.CurAppointment = item; break;
        case ItemClass::Contact: c.CurContact = item; break;
        case ItemClass::DistList: c.CurDistList = item; break;
        case ItemClass::Task: c.CurTask = item; break;
        case ItemClass::Note: c.CurNote = item; break;
        case ItemClass::Journal: c.CurJournal = item; break;
        default:
            // Item kinds without a field of their own, mail included, are kept here and count as
            // mail from now on.
            c.CurOtherItem = item;
            c.CurClass = ItemClass::Mail;
            break;
        }
    });
}

// The first item alone gives folder and class for the whole selection: with a contact first and a
// task second, CurClass is Contact. An empty or unreadable selection ends with class 0 and leaves
// CurFolder and the single items as they were.
void OutlookTracker::SetCurrentSelection(const Variant& selection)
{
    OutlookContext& c = state().context;
    c.CurClass = 0;
    c.CurSelection = Variant::nothing();
    auto count = resume([&] { return selection.get(QStringLiteral("Count")).toLong(); });
    if (count.failed() || count.value() == 0)
        return;
    // Each of the following steps is passed over on its own when it fails.
    auto first = resume([&] { return selection.call(QStringLiteral("Item"), {1}); });
    resume([&] { c.CurFolder = itemFolder(first.value()); });
    c.CurSelection = selection;
    // If this fails, CurClass is still 0 and the switch below turns it into Mail.
    resume([&] { c.CurClass = first.value().get(QStringLiteral("Class")).toLong(); });
    clearSingleItems(c);
    switch (c.CurClass) {
    case ItemClass::Appointment:
    case ItemClass::Contact:
    case ItemClass::DistList:
    case ItemClass::Task:
    case ItemClass::Note:
    case ItemClass::Journal: break;
    default: c.CurClass = ItemClass::Mail; break;
    }
}

void OutlookTracker::InspectorClosed(const Variant&)
{
    // A failing read (the program shutting down) ends the check without releasing.
    auto noWindows = resume([&] {
        const Variant active = printApp_.call(QStringLiteral("ActiveExplorer"));
        if (isSet(active))
            return false;
        return printApp_.get(QStringLiteral("Inspectors")).get(QStringLiteral("Count")).toLong() < 1;
    });
    if (noWindows.ok() && noWindows.value())
        ReleaseOutlook();
}

void OutlookTracker::ExplorerClosed()
{
    // An explorer still in a slot keeps the references. The inspectors are counted by the program
    // itself, which includes windows that found no free slot.
    for (const Slot& s : explorers_)
        if (s.taken())
            return;
    auto noInspectors = resume(
        [&] { return printApp_.get(QStringLiteral("Inspectors")).get(QStringLiteral("Count")).toLong() < 1; });
    if (noInspectors.ok() && noInspectors.value())
        ReleaseOutlook();
}

void OutlookTracker::ReleaseOutlook()
{
    // The subscriptions go before the application object they came from, so that no window event
    // arrives while the rest is being emptied.
    printExplorers_.clear();
    for (auto& s : explorers_)
        s.clear();
    printInspectors_.clear();
    for (auto& s : inspectors_)
        s.clear();
    printApp_ = Variant::nothing();

    OutlookSession& session = state().session;
    if (session.RdoActive) {
        // The library's session is let go before Cleanup is called. A failing Cleanup is passed
        // over, and RdoActive goes false either way, which sends the label and recurrence readers
        // to their fallbacks.
        session.RdoSession = Variant::nothing();
        resume([] {
            Variant utils(automation::CreateObject(QStringLiteral("RDOTovanel.MAPIUtils")));
            utils.call(QStringLiteral("Cleanup"));
        });
        session.RdoActive = false;
    }
    session.OutlookApp = Variant::nothing();

    OutlookContext& c = state().context;
    c.CurSelection = Variant::nothing();
    clearSingleItems(c);
    // A run in progress keeps its office to the end and lets go of it there; emptied under the
    // run, the next call of the run would have nothing to call.
    if (!state().run.Busy) {
        merge::printRun().WordApp.reset();
        merge::printRun().ExcelApp.reset();
    }
    win::DoEvents();
}

} // namespace qm::app
