#pragma once

// Pieces of the find that stand on their own.

#include <QDate>
#include <QString>

#include <cstdint>

namespace qm::app {

// The four lines of the hour totals of found appointments: timed and all-day minutes, the
// language by LangIndex (1 German, 2 French, otherwise English).
QString HourTotalsText(std::int64_t timedMinutes, std::int64_t allDayMinutes, int langIndex);

// The Restrict filter of a find over the days first to last for a list class, with DateFiltered;
// an empty filter for the classes found without one.
struct FindFilter {
    QString filter;
    bool dateFiltered = false;
};
FindFilter BuildFindFilter(std::int32_t listClass, const QDate& first, const QDate& last);

} // namespace qm::app
