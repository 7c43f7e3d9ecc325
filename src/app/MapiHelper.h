#pragma once

// The link to the optional MAPI COM library: connecting it to the PIM program's session, and the
// two item properties read through it.

#include "platform/automation/Variant.h"

#include <QString>

#include <cstdint>

namespace qm::app {

// Creates the library's session and connects it to the PIM program's logged-on session; sets
// RdoSession and RdoActive. Skipped for a 64-bit PIM program of version 14.0.
void InitMapiHelper();

// The name of an appointment's colour label (a single appointment, a series or an occurrence),
// from the language text S37; the first piece without the library.
QString GetAppointmentLabel(const automation::Variant& item);

// 0 when the task recurs daily, 1 for any other frequency, 99 without the library.
std::int32_t GetTaskRecurFrequency(const automation::Variant& task);

} // namespace qm::app
