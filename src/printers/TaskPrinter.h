#pragma once

// The printer of tasks: a heading by start date, the words for status, delegation, ownership and
// response, the reminder, the work times and the recurrence.

#include <QString>

#include <cstdint>

namespace qm::printers {

void PrintTask(int& mode, int& listIndex, int& docMode, QString templatePath);

// The work time a task's minutes stand for in DurationText's words: from 240 minutes (half a
// working day of 8 hours) on, tripled, so that a working day reads as a day; below that as it is.
std::int32_t ScaledWorkMinutes(std::int32_t minutes);

// Puts the task printer into the print run's table of printers.
void RegisterTaskPrinter();

} // namespace qm::printers
