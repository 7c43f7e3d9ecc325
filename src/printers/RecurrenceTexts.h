#pragma once

// The words for a recurrence pattern, its weekdays and a meeting response, in the language of the
// texts. The appointment and task printers and the rule column of the item list use them.

#include "platform/automation/Variant.h"

#include <QString>

#include <cstdint>

namespace qm::printers {

// One phrase for the pattern of a recurring appointment or task (or its safe wrapper), e.g.
// "every 2. week on Monday, Thursday until 3/1/2027". typeText receives the pattern's type word
// ("weekly") and keeps what it held when there is none. Empty for an item that does not recur.
QString RecurrenceText(const automation::Variant& item, QString& typeText);

// The weekdays of a pattern, Sunday first, after " on " and the ordinal of a pattern such as the
// second Tuesday of a month; empty for a mask below 1.
QString WeekdayMaskText(const automation::Variant& pattern);

// The word for a response status (an appointment's ResponseStatus or a recipient's
// MeetingResponseStatus); empty for a value outside 0 to 5.
QString ResponseStatusText(std::int32_t status);

} // namespace qm::printers
