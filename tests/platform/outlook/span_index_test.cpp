// The index of calendar spans spares the parse of files outside a range and never changes what a
// range finds: whatever happens to the files, the result is the one found without an index.

#include "Fixture.h"

#include "platform/outlook/Collections.h"

#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>

using namespace qm::outlook;
using namespace qm::outlook::test;
using qm::automation::Variant;

namespace {

// The text in extra goes in unchanged just before END:VEVENT, so it has to be whole lines, each
// ending in CRLF.
QByteArray event(const QByteArray& uid, const QByteArray& start, const QByteArray& end, const QByteArray& subject,
                 const QByteArray& extra = {})
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:" + start + "\r\nDTEND:" + end +
           "\r\nSUMMARY:" + subject + "\r\n" + extra + "END:VEVENT\r\n";
}

QByteArray calendar(const QByteArray& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// Rewrites a file and gives it back its modification time, as an editor that keeps the time does.
void rewriteKeepingTime(const QString& path, const QByteArray& bytes, bool newInode)
{
    // Taken before the file is opened, since truncating and writing move the modification time.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    // With newInode the bytes go to a neighbouring file that is then renamed over the path, so the
    // name leads to another inode; otherwise the same inode is overwritten.
    const QString target = newInode ? path + QStringLiteral(".new") : path;
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (newInode)
        ASSERT_EQ(::rename(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    // Both times are restored to the nanosecond, but utimensat cannot restore the inode's change
    // time. With content of equal length, what stat still shows as different is that time and,
    // after a rename, the inode number.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class SpanIndexTest : public StoreFixture {
protected:
    // A cache folder of the test's own.
    qm::test::TempHome home_;

    // Surrounds March 2024 with files that a range can skip and files that it cannot. The
    // appointments in before.ics and after.ics lie in February and April, and the ten daily
    // occurrences in ended.ics stop on 10 January.
    void SetUp() override
    {
        StoreFixture::SetUp();
        write("Calendar/before.ics", calendar(event("before", "20240210T100000", "20240210T110000", "Before")));
        write("Calendar/after.ics", calendar(event("after", "20240420T100000", "20240420T110000", "After")));
        write("Calendar/ended.ics",
              calendar(event("ended", "20240101T080000", "20240101T090000", "Ended series", "RRULE:FREQ=DAILY;COUNT=10\r\n")));
        // A weekly rule without an end reaches into every later range, so this file cannot be
        // skipped. 1 June 2023 is a Thursday, which gives 7, 14, 21 and 28 March.
        write("Calendar/open.ics",
              calendar(event("open", "20230601T080000", "20230601T090000", "Open series", "RRULE:FREQ=WEEKLY\r\n")));
        // One item inside March and one outside it in the same file, so the range has to be
        // decided per item and not per file.
        write("Calendar/export.ics", calendar(event("exp-in", "20240320T100000", "20240320T110000", "Export in") +
                                              event("exp-out", "20240501T100000", "20240501T110000", "Export out")));
        // All day on the first of April: its start is past the range's last minute.
        write("Calendar/april.ics", calendar("BEGIN:VEVENT\r\nUID:april\r\nDTSTAMP:20240101T000000Z\r\n"
                                             "DTSTART;VALUE=DATE:20240401\r\nDTEND;VALUE=DATE:20240402\r\n"
                                             "SUMMARY:April fool\r\nEND:VEVENT\r\n"));
    }

    // Qt derives this from XDG_CACHE_HOME at each call, so the tests move the cache by changing
    // that variable while they run.
    QString cacheHome() const { return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation); }

    QStringList indexFiles() const
    {
        QStringList out;
        QDirIterator it(cacheHome(), {QStringLiteral("*.idx")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }

    // March 2024 as the find asks for it.
    static QList<Variant> march(Store& store)
    {
        const Variant items = Variant(store.folderByPath("Calendar")->itemsCollection());
        items.call(QStringLiteral("Sort"), {QStringLiteral("[Start]")});
        items.set(QStringLiteral("IncludeRecurrences"), true);
        // The first argument is the end of the month and the second its beginning: whatever starts
        // by 31 March 23:59 and ends after 1 March 00:00 overlaps it.
        return items
            .call(QStringLiteral("Restrict"), {QStringLiteral("[Start]<='%1' and [End]>'%2'")
                                                   .arg(filterDate(at(2024, 3, 31, 23, 59)), filterDate(at(2024, 3, 1)))})
            .toObject()
            ->enumerate();
    }
    // Each occurrence of March as subject, start, end and EntryID.
    QStringList findMarch(Store& store) const
    {
        QStringList out;
        for (const Variant& v : march(store))
            out << QStringList{v.get(QStringLiteral("Subject")).toString(),
                               v.get(QStringLiteral("Start")).toDate().toString(Qt::ISODate),
                               v.get(QStringLiteral("End")).toDate().toString(Qt::ISODate),
                                   v.get(QStringLiteral("EntryID")).toString()}
                           .join(QLatin1Char('|'));
        return out;
    }
    QStringList findMarch() const
    {
        // A new Store each time: nothing parsed by an earlier find is in its items, and only the
        // index on disk carries over.
        Store store(root);
        return findMarch(store);
    }
    // The same find where no cache folder can be made, so without any index.
    QStringList findMarchWithoutIndex() const
    {
        const QByteArray saved = qgetenv("XDG_CACHE_HOME");
        // The path leads below open.ics, a plain file, so no folder can be made there whatever
        // rights the user has. A test that removes open.ics would lose this guarantee. The
        // variable holds for the whole process and is put back after the find.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/Calendar/open.ics/cache")));
        QStringList found = findMarch();
        qputenv("XDG_CACHE_HOME", saved);
        return found;
    }
};

QStringList subjectsOf(const QStringList& rows)
{
    QStringList out;
    for (const QString& r : rows)
        out << r.section(QLatin1Char('|'), 0, 0);
    return out;
}

TEST_F(SpanIndexTest, FilesOutsideTheRangeAreNotParsedOnceIndexed)
{
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home_.path() + QStringLiteral("/not/made/yet")));
    ASSERT_FALSE(QFileInfo::exists(cacheHome()));
    const QStringList first = findMarch();
    // The cache folder the machine lacked is made, with the index in it.
    ASSERT_EQ(indexFiles().size(), 1);
    EXPECT_EQ(first, findMarchWithoutIndex());

    Store store(root);
    EXPECT_EQ(findMarch(store), first);
    QHash<QString, bool> loaded;
    // The listing includes the items that were spared. The key is the file name and the item's
    // partKey, which adds #exp-out for the second item of export.ics and nothing for the first.
    for (const auto& item : store.folderByPath("Calendar")->items())
        loaded.insert(QFileInfo(item->filePath()).fileName() + item->partKey(), item->isLoaded());
    // The default of true makes a name missing from the listing fail as well; the check below uses
    // false for the same reason.
    for (const char* spared : {"before.ics", "after.ics", "ended.ics", "april.ics", "export.ics#exp-out"})
        EXPECT_FALSE(loaded.value(QString::fromLatin1(spared), true)) << spared;
    // The index could give the row of single.ics, a lone appointment, but findMarch also reads
    // EntryID, and that loads the file.
    for (const char* read : {"open.ics", "export.ics", "series.ics", "single.ics"})
        EXPECT_TRUE(loaded.value(QString::fromLatin1(read))) << read;
}

TEST_F(SpanIndexTest, EveryChangeOfTheFilesIsSeenAsWithoutAnIndex)
{
    const QString dir = root + QStringLiteral("/Calendar/");
    // The changes add up: each is applied to the folder as the earlier ones left it, and its find
    // is compared with the one before. The text in what also picks out the two cases that leave
    // the month as it was.
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"edited in place, same size and time",
         [&] {
             rewriteKeepingTime(dir + "before.ics", calendar(event("before", "20240310T100000", "20240310T110000", "Before")), false);
         }},
        {"replaced by a file of the same size and time",
         [&] {
             // Seventy days from January reach into March.
             rewriteKeepingTime(dir + "ended.ics",
                                calendar(event("ended", "20240101T080000", "20240101T090000", "Ended series",
                                               "RRULE:FREQ=DAILY;COUNT=70\r\n")),
                                true);
         }},
        {"touched", [&] { ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir + "after.ics").constData(), nullptr, 0), 0); }},
        {"an item of a file of several removed",
         [&] { write("Calendar/export.ics", calendar(event("exp-out", "20240501T100000", "20240501T110000", "Export out"))); }},
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(dir + "single.ics")); }},
        {"added", [&] { write("Calendar/added.ics", calendar(event("added", "20240315T080000", "20240315T083000", "Added"))); }},
        {"moved out of the range",
         [&] { write("Calendar/meeting.ics", calendar(event("meeting-1", "20240606T090000", "20240606T100000", "Review"))); }},
        {"became malformed",
         [&] { write("Calendar/open.ics", calendar(event("open", "20230601T080000", "20230601T090000", "Open series")).replace("END:VEVENT\r\n", "")); }},
        {"index cut short",
         [&] {
             // Half an index must not cost any rows: the find after this still has to equal the
             // one made without an index.
             ASSERT_EQ(indexFiles().size(), 1);
             QFile f(indexFiles().first());
             ASSERT_TRUE(f.resize(f.size() / 2));
         }},
    };
    QStringList last = findMarch();
    ASSERT_EQ(indexFiles().size(), 1);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        // This find starts from the index of the step before, so an entry that has gone stale
        // would show here.
        const QStringList indexed = findMarch();
        EXPECT_EQ(indexed, findMarchWithoutIndex());
        // Every change here changes the month, but the touch.
        if (QByteArray(change.what) != "touched" && QByteArray(change.what) != "index cut short")
            EXPECT_NE(indexed, last);
        // A second find reads the index the first one wrote.
        EXPECT_EQ(findMarch(), indexed);
        last = indexed;
    }
    const QStringList subjects = subjectsOf(last);
    EXPECT_TRUE(subjects.contains("Before"));
    // January has 31 days and February 29, so the 70th day is 10 March: ten occurrences fall in
    // the month.
    EXPECT_EQ(subjects.count("Ended series"), 10);
    EXPECT_TRUE(subjects.contains("Added"));
    for (const char* gone : {"Dentist", "Review", "Open series", "Export in"})
        EXPECT_FALSE(subjects.contains(gone)) << gone;
}

// A value as exactly as a test can tell it: its kind, its text, and for a date its instant and clock.
QString exactly(const Variant& v)
{
    // The kind goes in as a number, so a number and a text that read the same still differ. For
    // dates the time spec separates UTC from local time at the same instant.
    QString s = QString::number(int(v.kind())) + QLatin1Char(':') + v.toString();
    if (v.kind() == qm::automation::VarKind::Date)
        s += QLatin1Char('@') + QString::number(v.toDate().toMSecsSinceEpoch()) + QLatin1Char('/') +
             QString::number(int(v.toDate().timeSpec()));
    return s;
}

TEST_F(SpanIndexTest, SingleAppointmentsGiveTheirRowsWithoutAParseAndAsTheParseDoes)
{
    write("Calendar/utc.ics", calendar(event("utc", "20240305T230000Z", "20240306T013000Z", "Over midnight UTC",
                                             "CATEGORIES:Red,Blue\r\nLOCATION:Hall\r\n")));
    // New York's clocks jump from 02:00 to 03:00 that night, so 01:30 to 03:30 is one hour of
    // elapsed time, not the two that the clock shows.
    write("Calendar/zoned.ics", calendar("BEGIN:VEVENT\r\nUID:zoned\r\nDTSTAMP:20240101T000000Z\r\n"
                                         "DTSTART;TZID=America/New_York:20240310T013000\r\n"
                                         "DTEND;TZID=America/New_York:20240310T033000\r\n"
                                         "SUMMARY:Across a change of offset\r\nEND:VEVENT\r\n"));
    // DTEND of an all-day event is exclusive, so this covers 11, 12 and 13 March. The escaped \n
    // becomes a real line break in the subject, which the index has to preserve.
    write("Calendar/days.ics", calendar("BEGIN:VEVENT\r\nUID:days\r\nDTSTAMP:20240101T000000Z\r\n"
                                        "DTSTART;VALUE=DATE:20240311\r\nDTEND;VALUE=DATE:20240314\r\n"
                                        "SUMMARY:Three days\\nof fair\r\nEND:VEVENT\r\n"));
    // There is no DTEND; the end, 09:45, has to be worked out from the start and the duration.
    write("Calendar/lasting.ics", calendar("BEGIN:VEVENT\r\nUID:lasting\r\nDTSTAMP:20240101T000000Z\r\n"
                                           "DTSTART:20240312T090000\r\nDURATION:PT45M\r\nSUMMARY:By duration\r\n"
                                           "END:VEVENT\r\n"));
    write("Calendar/instant.ics", calendar(event("instant", "20240313T120000", "20240313T120000", "No length")));
    // The members that an indexed row answers without its file. Adding one the index does not keep
    // would load the items and break the check on unparsed below.
    const QStringList members = {"Start", "End", "AllDayEvent", "Duration", "Subject", "Categories", "IsRecurring",
                                 "Class", "Saved", "Parent"};
    // What a find's rows read of every item found, and which items were left unparsed by it.
    const auto rows = [&](Store& store, QStringList* unparsed) {
        QStringList out;
        const QList<Variant> found = march(store);
        for (const Variant& v : found) {
            QStringList values{v.typeName()};
            for (const QString& m : members)
                values << (m == QLatin1String("Parent") ? v.get(m).typeName() : exactly(v.get(m)));
            out << values.join(QLatin1Char('|'));
        }
        // A second pass, after every member of every row has been read, so that a load caused by
        // any of them is seen.
        for (const Variant& v : found) {
            const auto item = std::dynamic_pointer_cast<Item>(v.toObject());
            if (unparsed && !item->isLoaded())
                *unparsed << v.get(QStringLiteral("Subject")).toString();
        }
        return out;
    };
    QStringList unparsed;
    const auto withoutIndex = [&] {
        const QByteArray saved = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/Calendar/open.ics/cache")));
        Store store(root);
        const QStringList r = rows(store, &unparsed);
        qputenv("XDG_CACHE_HOME", saved);
        return r;
    };
    const QStringList parsed = withoutIndex();
    // Without an index every item found has been parsed, which shows that isLoaded can tell the
    // two ways apart.
    ASSERT_TRUE(unparsed.isEmpty());
    // Eleven rows from the files of the fixture and SetUp, and five from the files written above.
    ASSERT_EQ(parsed.size(), 16);
    {
        Store first(root); // writes the index
        EXPECT_EQ(rows(first, nullptr), parsed);
    }
    Store store(root);
    EXPECT_EQ(rows(store, &unparsed), parsed);
    unparsed.sort();
    // Nine single appointments come from the index alone. The other seven rows, three of Standup
    // with the moved one and four of Open series, belong to series, whose files are read.
    EXPECT_EQ(unparsed, QStringList({"Across a change of offset", "By duration", "Dentist", "Export in", "Holiday",
                                     "No length", "Over midnight UTC", "Review", "Three days\nof fair"}));
    // A member the index does not keep reads the file then, as before.
    const auto rest = [](Store& s) {
        // Start is read after Location and Body, so its value must stay the same once the parsed
        // file takes over from the index.
        QStringList out;
        for (const auto& item : s.folderByPath("Calendar")->items())
            out << Variant(item).get(QStringLiteral("Location")).toString() + QLatin1Char('|') +
                       Variant(item).get(QStringLiteral("Body")).toString() + QLatin1Char('|') +
                       exactly(Variant(item).get(QStringLiteral("Start")));
        return out;
    };
    const QStringList after = rest(store);
    // The body is empty, hence the two bars. The start at 23:00 UTC is expected as the same
    // instant in local time; a value left in UTC would differ in its time spec.
    EXPECT_TRUE(after.contains(QStringLiteral("Hall||") + exactly(Variant(QDateTime::fromMSecsSinceEpoch(
                                                              QDateTime(QDate(2024, 3, 5), QTime(23, 0), Qt::UTC).toMSecsSinceEpoch())))));
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/Calendar/open.ics/cache")));
    Store bare(root);
    EXPECT_EQ(after, rest(bare));
    qputenv("XDG_CACHE_HOME", saved);
}

TEST_F(SpanIndexTest, AnUnwritableCacheFolderMeansNoIndexAndTheSameResult)
{
    const QStringList found = findMarchWithoutIndex();
    // The usual cache folder is in force again here, so this shows that the find did not fall back
    // to it.
    EXPECT_TRUE(indexFiles().isEmpty());
    // Worked out by hand: the fixture's month, the open series on its four Thursdays and the
    // file's one item of March; neither the ended series, nor February, April or May.
    EXPECT_EQ(subjectsOf(found), QStringList({"Standup", "Dentist", "Review", "Open series", "Holiday", "Standup",
                                              "Open series", "Export in", "Open series", "Standup (moved)",
                                              "Open series"}));
    // The first of these finds can write the index and the second can read it; both must equal the
    // one made without.
    EXPECT_EQ(findMarch(), found);
    EXPECT_EQ(findMarch(), found);
}

} // namespace
