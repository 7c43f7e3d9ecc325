#pragma once

// The records the three subsystems share: one instance each for the whole process, owned by the
// window side and read by reference elsewhere.

#include "platform/automation/Variant.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace qm::app {

using automation::Variant;

// Class codes the system branches on.
namespace ItemClass {
constexpr std::int32_t Appointment = 26;
constexpr std::int32_t Contact = 40;
constexpr std::int32_t Journal = 42;
constexpr std::int32_t Mail = 43; // and every class without a case of its own
constexpr std::int32_t Note = 44;
constexpr std::int32_t Task = 48;
constexpr std::int32_t DistList = 69;
constexpr std::int32_t CalendarGrid = 999;
} // namespace ItemClass

namespace PrintMode {
constexpr int Print = 0;
constexpr int Show = 1;
} // namespace PrintMode

struct OutlookSession {
    Variant OutlookApp;  // Nothing when out of reach, and after the release
    Variant RdoSession;  // the library's session, or Nothing
    bool RdoActive = false;
    Variant SafeAppointment, SafeMail, SafeContact, SafeDistList, SafeJournal, SafeTask;
};

// What the PIM program has pending for "Get Outlook Selection". At most one of CurSelection and the
// seven item fields is set.
struct OutlookContext {
    std::int32_t CurClass = 0;
    Variant CurFolder;
    Variant CurSelection;
    Variant CurAppointment, CurContact, CurDistList, CurTask, CurNote, CurJournal, CurOtherItem;
};

struct ItemListState {
    QList<Variant> ItemList; // stored 0-based; read through item(i) with the 1-based index
    std::int32_t ListClass = 0;
    QString TypeLetter;
    bool DateRangeMode = false;

    int count() const { return int(ItemList.size()); }
    // Item by its 1-based index; Nothing out of range.
    Variant item(int index) const
    {
        return index >= 1 && index <= ItemList.size() ? ItemList[index - 1] : Variant::nothing();
    }
};

struct RunControl {
    bool StopRequested = false;
    bool Busy = false;
    bool MonitorBusy = false;
};

struct AppSettings {
    QString TemplateDir; // with a trailing "/"
    QString LangIniPath; // the common INI file
    QString UserIniPath; // the user INI file
    int LangIndex = 0;   // 1 German, 2 French, 0 English
};

struct SharedState {
    OutlookSession session;
    OutlookContext context;
    ItemListState items;
    RunControl run;
    AppSettings settings;
};

// The process-wide instance.
SharedState& state();
// Back to a fresh state; for tests.
void resetState();

} // namespace qm::app
