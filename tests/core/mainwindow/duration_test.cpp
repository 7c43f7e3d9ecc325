// Durations in words.

#include "merge/DurationText.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

TEST(DurationText, PicksDaysHoursOrMinutesAtTheEdges)
{
    // Singular and plural for each unit, smallest unit first, separated by slashes.
    const QString words = QStringLiteral("minute/minutes/hour/hours/day/days");
    const QString point = QLocale::system().decimalPoint();
    // 75 minutes would be 1.25 hours and stays in minutes, while 90 gives 1.5 hours. 720 is half a
    // day, but 750 goes back to 12.5 hours. Zero is told in hours.
    const std::pair<int, QString> cases[] = {
        {0, "0 hours"},      {1, "1 minute"},      {30, "30 minutes"},          {60, "1 hour"},
        {75, "75 minutes"},  {89, "89 minutes"},   {90, "1" + point + "5 hours"}, {120, "2 hours"},
        {150, "2" + point + "5 hours"}, {720, "0" + point + "5 days"}, {750, "12" + point + "5 hours"},
        {1440, "1 day"},     {2160, "1" + point + "5 days"}, {2880, "2 days"},  {3000, "50 hours"},
        {144000, "100 days"},
    };
    for (const auto& [minutes, expected] : cases)
        EXPECT_EQ(merge::DurationText(minutes, words), expected) << minutes;
}

} // namespace
} // namespace qm::test
