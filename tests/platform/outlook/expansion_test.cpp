// Which occurrences a series gives for a window: walked from the window, cut with a message.
#include "Fixture.h"

#include "platform/automation/Locale.h"
#include "platform/outlook/Collections.h"

#include <QElapsedTimer>
#include <QTemporaryFile>

#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace qm::outlook;
using namespace qm::outlook::test;
using qm::automation::Variant;

namespace {

QString F(const QDateTime& d) { return filterDate(d); }

class ExpansionTest : public StoreFixture {
protected:
    void series(const char* uid, const QByteArray& rule)
    {
        write(QStringLiteral("Calendar/%1.ics").arg(QString::fromLatin1(uid)),
              "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\nBEGIN:VEVENT\nUID:" + QByteArray(uid) +
                  "\nDTSTAMP:20100101T000000Z\nSUMMARY:" + QByteArray(uid) + "\n" + rule + "\nEND:VEVENT\nEND:VCALENDAR\n");
    }
    // The starts of the occurrences of one series that the filter lets through, and stderr meanwhile.
    QList<QDateTime> starts(const char* subject, const QString& filter, QString* err = nullptr)
    {
        QList<QDateTime> out;
        std::fflush(stderr);
        QTemporaryFile tmp;
        tmp.open();
        const int saved = dup(2);
        dup2(tmp.handle(), 2);
        {
            Store store(root);
            const Variant items = Variant(store.folderByPath("Calendar")->itemsCollection());
            items.set(QStringLiteral("IncludeRecurrences"), true);
            items.call(QStringLiteral("Sort"), {QStringLiteral("[Start]")});
            const Variant r = items.call(QStringLiteral("Restrict"), {filter});
            for (const Variant& v : r.toObject()->enumerate())
                if (v.get(QStringLiteral("Subject")).toString() == QLatin1String(subject))
                    out << v.get(QStringLiteral("Start")).toDate();
        }
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        tmp.seek(0);
        if (err)
            *err = QString::fromUtf8(tmp.readAll());
        return out;
    }
};

// A daily series begun years ago still has its recent occurrences, with or without an end to
// the window.
TEST_F(ExpansionTest, OldSeriesIsWalkedFromTheWindow)
{
    series("Walk", "DTSTART:20100104T070000\nDTEND:20100104T073000\nRRULE:FREQ=DAILY");
    const auto open = starts("Walk", QStringLiteral("[End]>'%1'").arg(F(at(2026, 3, 1))));
    ASSERT_EQ(open.size(), kMaxOccurrencesOpen);
    EXPECT_EQ(open.first(), at(2026, 3, 1, 7));
    const auto march = starts("Walk", QStringLiteral("[Start]<='%1' and [End]>'%2'").arg(F(at(2026, 3, 31, 23, 59)), F(at(2026, 3, 1))));
    ASSERT_EQ(march.size(), 31);
    EXPECT_EQ(march.first(), at(2026, 3, 1, 7));
    EXPECT_EQ(march.last(), at(2026, 3, 31, 7));
}

// Rules by the hour, minute or second and rules of dates alone give their own occurrences; one by
// the minute or second is cut in a month's window, and the cut is told.
TEST_F(ExpansionTest, SubDailyAndDateOnlyRulesAreExpandedAndCut)
{
    series("Pill", "DTSTART:20240304T080000\nDTEND:20240304T081000\nRRULE:FREQ=HOURLY;INTERVAL=6");
    series("Dates", "DTSTART:20240304T100000\nDTEND:20240304T110000\nRDATE:20240306T100000,20240320T100000");
    series("Tick", "DTSTART:20240101T000000\nDTEND:20240101T000000\nRRULE:FREQ=MINUTELY");
    series("Tock", "DTSTART:20240101T000000\nDTEND:20240101T000000\nRRULE:FREQ=SECONDLY");
    const QString day = QStringLiteral("[Start]<='%1' and [End]>'%2'").arg(F(at(2024, 3, 5, 23, 59)), F(at(2024, 3, 5)));
    EXPECT_EQ(starts("Pill", day), QList<QDateTime>({at(2024, 3, 5, 2), at(2024, 3, 5, 8), at(2024, 3, 5, 14), at(2024, 3, 5, 20)}));
    const QString month = QStringLiteral("[Start]<='%1' and [End]>'%2'").arg(F(at(2024, 3, 31, 23, 59)), F(at(2024, 3, 1)));
    EXPECT_EQ(starts("Dates", month), QList<QDateTime>({at(2024, 3, 4, 10), at(2024, 3, 6, 10), at(2024, 3, 20, 10)}));
    for (const char* fast : {"Tick", "Tock"}) {
        QString err;
        QElapsedTimer t;
        t.start();
        const auto got = starts(fast, month, &err);
        EXPECT_LT(t.elapsed(), 5000) << fast;
        // The cut counts what overlaps the window to the second; the filter compares to the minute.
        EXPECT_LE(got.size(), kMaxOccurrencesInWindow) << fast;
        EXPECT_GE(got.size(), kMaxOccurrencesInWindow - 60) << fast;
        ASSERT_FALSE(got.isEmpty());
        EXPECT_EQ(got.first().date(), QDate(2024, 3, 1));
        EXPECT_TRUE(err.contains(QStringLiteral("\"%1\" has more than %2 occurrences").arg(QLatin1String(fast)).arg(kMaxOccurrencesInWindow)))
            << qPrintable(err);
    }
}

// A series keeps its wall clock in its own zone across a change of summer time: local-time series
// and series of a zone with summer time (walked in their zone), series of a zone without it (walked
// as its fixed offset), each seen from a local zone that changes within the window.
TEST_F(ExpansionTest, SeriesKeepTheirZonesClockAcrossSummerTime)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    series("Local", "DTSTART:20260105T090000\nDTEND:20260105T093000\nRRULE:FREQ=WEEKLY");
    series("York", "DTSTART;TZID=America/New_York:20260105T090000\nDTEND;TZID=America/New_York:20260105T093000\n"
                   "RRULE:FREQ=DAILY");
    series("Tokyo", "DTSTART;TZID=Asia/Tokyo:20260105T090000\nDTEND;TZID=Asia/Tokyo:20260105T093000\nRRULE:FREQ=DAILY");
    const QString window = QStringLiteral("[Start]<='%1' and [End]>'%2'").arg(F(at(2026, 4, 5, 23, 59)), F(at(2026, 3, 6)));
    EXPECT_EQ(starts("Local", window), QList<QDateTime>({at(2026, 3, 9, 9), at(2026, 3, 16, 9), at(2026, 3, 23, 9),
                                                         at(2026, 3, 30, 9)}));
    // New York moves on 8 March, Berlin on 29 March: 15:00, then 14:00, then 15:00 again.
    const auto york = starts("York", window);
    ASSERT_EQ(york.size(), 31);
    EXPECT_EQ(york[0], at(2026, 3, 6, 15));
    EXPECT_EQ(york[1], at(2026, 3, 7, 15));
    EXPECT_EQ(york[2], at(2026, 3, 8, 14));
    EXPECT_EQ(york[22], at(2026, 3, 28, 14));
    EXPECT_EQ(york[23], at(2026, 3, 29, 15));
    // Tokyo keeps its offset: 01:00 in Berlin's winter, 02:00 in its summer.
    const auto tokyo = starts("Tokyo", window);
    ASSERT_EQ(tokyo.size(), 31);
    EXPECT_EQ(tokyo[0], at(2026, 3, 6, 1));
    EXPECT_EQ(tokyo[22], at(2026, 3, 28, 1));
    EXPECT_EQ(tokyo[23], at(2026, 3, 29, 1)); // before Berlin's change at 01:00 UTC
    EXPECT_EQ(tokyo[24], at(2026, 3, 30, 2));
    EXPECT_EQ(tokyo[30], at(2026, 4, 5, 2));
}

} // namespace
