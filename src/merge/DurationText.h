#pragma once

#include <QString>

#include <cstdint>

namespace qm::merge {

// A duration in minutes as words: in days when it is a whole or half number of days, in hours
// for whole or half hours from 90 minutes on, else in minutes. The six words (minute, minutes,
// hour, hours, day, days) come from the language text S38.
QString DurationText(std::int32_t minutes);
// The same with the six words given as a "/"-separated list.
QString DurationText(std::int32_t minutes, const QString& words);

} // namespace qm::merge
