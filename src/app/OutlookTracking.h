#pragma once

// Follows the PIM program's explorer and inspector windows through their events and keeps the
// pending context (the item of the inspector activated last, or the selection of the explorer
// activated last or whose selection changed) in state().context.

#include "platform/automation/Object.h"
#include "platform/automation/Variant.h"

#include <QString>

#include <array>
#include <utility>
#include <vector>

namespace qm::app {

using automation::Connection;
using automation::Variant;

class OutlookTracker {
public:
    static constexpr int ExplorerSlots = 4;  // E0 .. E3
    static constexpr int InspectorSlots = 10; // I0 .. I9

    OutlookTracker();
    ~OutlookTracker();
    OutlookTracker(const OutlookTracker&) = delete;
    OutlookTracker& operator=(const OutlookTracker&) = delete;

    // Holds the application and its two window collections as event sources, puts the active
    // explorer into E0 and the active inspector into I0, and takes E0's selection as the context.
    // Every step carries on past a failing call.
    void attach(const Variant& app);

    // Handlers of the window events; member k of a family works on slot k only.
    void PrintInspectors_NewInspector(const Variant& inspector);
    void PrintExplorers_NewExplorer(const Variant& explorer);
    void I_Close(int k);
    void I_Activate(int k);
    void E_Close(int k);
    void E_Activate(int k);
    void E_SelectionChange(int k);

    void InspectorActivated(const Variant& inspector);
    void ExplorerActivated(const Variant& explorer);
    void InspectorClosed(const Variant& inspector);
    void ExplorerClosed();
    void SetCurrentItem(const Variant& item);
    void SetCurrentSelection(const Variant& selection);

    // Lets go of every reference to the PIM program; no event reaches us afterwards.
    void ReleaseOutlook();

    // The folder an item lives in: its Parent, or for an occurrence (whose parent is the series'
    // master item) the parent's Parent. Raises when a read fails.
    static Variant itemFolder(const Variant& item);

    const Variant& PrintApp() const { return printApp_; }
    const Variant& E(int k) const { return explorers_[k].window; }
    const Variant& I(int k) const { return inspectors_[k].window; }
    bool attached() const;

private:
    struct Slot {
        Variant window;
        std::vector<Connection> connections;
        bool taken() const { return window.isObject() && !window.isNothing(); }
        void clear()
        {
            connections.clear();
            window = Variant::nothing();
        }
    };

    // Puts the window in the slot and subscribes to its events.
    void take(Slot& s, const Variant& window, const std::vector<std::pair<QString, automation::EventHandler>>& events);
    void takeExplorer(int k, const Variant& explorer);
    void takeInspector(int k, const Variant& inspector);

    Variant printApp_ = Variant::nothing();
    Slot printExplorers_;
    Slot printInspectors_;
    std::array<Slot, ExplorerSlots> explorers_;
    std::array<Slot, InspectorSlots> inspectors_;
};

// Subscribes to an event of the object a variant holds; raises 91 for an empty reference.
Connection adviseOn(const Variant& source, const QString& event, automation::EventHandler handler);

} // namespace qm::app
