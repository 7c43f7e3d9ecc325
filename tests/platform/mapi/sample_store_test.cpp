// The bundled sample store loads whole through the PIM stand-in and shows every kind.
#include "platform/mapi/Library.h"

#include "platform/automation/CreateObject.h"
#include "platform/automation/Resume.h"
#include "platform/outlook/Application.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::automation;

namespace {

// Cuts the source prefix from each path and appends the rest to the target: with from "/d/store"
// and to "/tmp/x", "/d/store/a/b" lands at "/tmp/x/a/b". The source must come without a trailing
// slash, or the separator is lost. Files alone are listed, so an empty folder is not carried over.
void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        // QFile::copy creates no folders, so the parent has to exist before the copy.
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(src, dst);
    }
}

// GoogleTest builds a new fixture object per test, so each test works on its own copy of the store
// and its changes reach neither the bundled data nor the next test.
class SampleStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy comes first because the application is started on this folder.
        copyTree(QStringLiteral(QUILLMAR_DATA_DIR "/sample-store"), dir.path());
        app = Variant(outlook::Application::start(dir.path(), false));
        ns = app.get(QStringLiteral("Session"));
    }
    // Runs before the members are destroyed, so the application shuts down while its folder still
    // exists.
    void TearDown() override { outlook::Application::shutdown(); }

    // The folder is given by Outlook's default folder number, 9 being the calendar and 6 the
    // inbox.
    QList<Variant> items(int folder) const
    {
        return ns.call(QStringLiteral("GetDefaultFolder"), {folder}).get(QStringLiteral("Items")).toObject()->enumerate();
    }
    // The comparison is exact and case-sensitive, and the first match in folder order wins.
    // Without a match the caller gets a Variant holding nothing.
    Variant bySubject(int folder, const QString& subject) const
    {
        for (const Variant& i : items(folder))
            if (i.get(QStringLiteral("Subject")).toString() == subject)
                return i;
        return Variant::nothing();
    }

    // Declared before the Variants, so it is destroyed, and the folder removed, after they are
    // gone.
    QTemporaryDir dir;
    Variant app, ns;
};

TEST_F(SampleStore, EveryFolderLoadsWithItsKinds)
{
    struct Expect {
        int folder;
        int count;
        // Maps an item's Class number to how many items of the folder have it.
        QMap<int, int> classes;
    };
    // The class counts of a row add up to its total: the contacts folder has 5 of class 40 and 1
    // of class 69, which makes 6. A new item in the sample store needs both numbers changed.
    const Expect expected[] = {
        {9, 9, {{26, 9}}},           // Calendar
        {10, 6, {{40, 5}, {69, 1}}}, // Contacts and one list
        {13, 6, {{48, 6}}},          // Tasks
        {11, 4, {{42, 4}}},          // Journal
        {12, 5, {{44, 5}}},          // Notes
        {6, 5, {{43, 4}, {46, 1}}},  // Inbox with a report
        {5, 2, {{43, 2}}},           // Sent Items
        {16, 1, {{43, 1}}},          // Drafts
        {3, 1, {{43, 1}}},           // Deleted Items
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.folder);
        const QList<Variant> list = items(e.folder);
        QMap<int, int> classes;
        // The map's operator starts a missing class at 0, so an unexpected kind gets an entry of
        // its own and fails the comparison below.
        for (const Variant& i : list)
            ++classes[i.get(QStringLiteral("Class")).toLong()];
        EXPECT_EQ(list.size(), e.count);
        EXPECT_EQ(classes, e.classes);
    }
}

TEST_F(SampleStore, SeriesKeepsItsMovedAndDeletedOccurrences)
{
    // One Items object is held throughout, because the sort order and the recurrence switch belong
    // to the collection they were set on.
    Variant list = ns.call(QStringLiteral("GetDefaultFolder"), {9}).get(QStringLiteral("Items"));
    // Outlook expands a series properly only in a collection already sorted by Start, so this
    // precedes IncludeRecurrences.
    list.call(QStringLiteral("Sort"), {QStringLiteral("[Start]")});
    list.set(QStringLiteral("IncludeRecurrences"), true);
    // Start is tested against the end of the window and End against its beginning, which picks
    // whatever overlaps it, including an appointment already running when the window opens. Dates
    // are written month first.
    const Variant range = list.call(QStringLiteral("Restrict"),
                                    {QStringLiteral("[Start]<='01/31/2027 11:59PM' and [End]>'12/21/2026 12:00AM'")});
    // The window has six Mondays, 21 December to 25 January. One is deleted and one moved to a
    // Tuesday, which leaves five entries. The lists are compared in order, so the sorting is
    // checked too.
    QStringList starts;
    for (const Variant& i : range.toObject()->enumerate())
        if (i.get(QStringLiteral("Subject")).toString().startsWith(QLatin1String("Weekly planning")))
            starts << i.get(QStringLiteral("Start")).toDate().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // 28 December is deleted; 4 January moved to the 5th at 14:00.
    EXPECT_EQ(starts, (QStringList{QStringLiteral("2026-12-21 09:30"), QStringLiteral("2027-01-05 14:00"),
                                   QStringLiteral("2027-01-11 09:30"), QStringLiteral("2027-01-18 09:30"),
                                   QStringLiteral("2027-01-25 09:30")}));
}

TEST_F(SampleStore, KindsCarryTheirSpecialFields)
{
    EXPECT_TRUE(bySubject(9, QStringLiteral("Christmas Day")).get(QStringLiteral("AllDayEvent")).toBool());
    const Variant meeting = bySubject(9, QStringLiteral("Budget review 2027"));
    EXPECT_EQ(meeting.get(QStringLiteral("MeetingStatus")).toLong(), 1);
    QList<int> responses;
    for (const Variant& r : meeting.get(QStringLiteral("Recipients")).toObject()->enumerate())
        responses << r.get(QStringLiteral("MeetingResponseStatus")).toLong();
    // Outlook's numbers here are 2 tentative, 3 accepted, 4 declined and 5 not responded. The
    // order of the recipients does not matter.
    EXPECT_TRUE(responses.contains(3) && responses.contains(4) && responses.contains(2) && responses.contains(5));

    // Outlook gives a task without a due date a special far-off date instead of an empty value,
    // hence isNoDate.
    EXPECT_TRUE(isNoDate(bySubject(13, QStringLiteral("Sort out the archive room")).get(QStringLiteral("DueDate")).toDate()));
    EXPECT_EQ(bySubject(13, QStringLiteral("Send year-end invoices")).get(QStringLiteral("DueDate")).toDate().date(),
              QDate(2026, 12, 23));
    EXPECT_TRUE(bySubject(13, QStringLiteral("Water the office plants"))
                    .call(QStringLiteral("GetRecurrencePattern"))
                    .get(QStringLiteral("Regenerate"))
                    .toBool());

    int withPicture = 0;
    for (const Variant& c : items(10)) {
        // The distribution list shares the folder with the contacts, so it is checked for its
        // members and kept out of the picture count.
        if (c.get(QStringLiteral("Class")).toLong() == 69) {
            EXPECT_EQ(c.get(QStringLiteral("MemberCount")).toLong(), 4);
            continue;
        }
        // A contact's picture is an attachment with this fixed name; the comparison adds 1 for a
        // match and 0 otherwise.
        for (const Variant& a : c.get(QStringLiteral("Attachments")).toObject()->enumerate())
            withPicture += a.get(QStringLiteral("Filename")).toString() == QLatin1String("ContactPicture.jpg");
    }
    EXPECT_EQ(withPicture, 2);

    QList<int> colours;
    for (const Variant& n : items(12))
        colours << n.get(QStringLiteral("Color")).toLong();
    // Sorted so that folder order is irrelevant: the five notes must use the five colours once
    // each.
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (QList<int>{0, 1, 2, 3, 4}));
    QSet<QString> types;
    for (const Variant& j : items(11))
        types << j.get(QStringLiteral("Type")).toString();
    EXPECT_EQ(types, (QSet<QString>{QStringLiteral("Phone Call"), QStringLiteral("Meeting"), QStringLiteral("Document"),
                                    QStringLiteral("E-mail Message")}));

    const Variant draft = items(16).value(0);
    // A draft was never received, so reading the time must raise an error; resume hands that error
    // back for its number to be checked.
    EXPECT_EQ(resume([&] { draft.get(QStringLiteral("ReceivedTime")); }).number(), err::NoSuchMember);
    QStringList names;
    for (const Variant& a :
         bySubject(6, QStringLiteral("Delivery notes, both trucks")).get(QStringLiteral("Attachments")).toObject()->enumerate())
        names << a.get(QStringLiteral("Filename")).toString();
    // Two attachments of the same name must both stay, neither merged nor renamed.
    EXPECT_EQ(names, (QStringList{QStringLiteral("scan.jpg"), QStringLiteral("scan.jpg")}));
}

TEST_F(SampleStore, LibraryReadsLabelsAndInlinePictures)
{
    qunsetenv("QUILLMAR_MAPI");
    // Has to precede CreateObject, which looks the class up by this name.
    mapi::registerProgIds();
    Variant session(CreateObject(QStringLiteral("RDOTovanel.RDOSession")));
    // Hands the application's MAPI session to the library, so that the entry IDs taken from its
    // items can be found there.
    session.set(QStringLiteral("MAPIOBJECT"), ns.get(QStringLiteral("MAPIOBJECT")));
    // Fetches the library's view of an Outlook item by its entry ID and the store ID of its parent
    // folder.
    auto message = [&](const Variant& item) {
        return session.call(QStringLiteral("GetMessageFromID"),
                            {item.get(QStringLiteral("EntryID")), item.get(QStringLiteral("Parent")).get(QStringLiteral("StoreID"))});
    };
    // The label is a named property, addressed by the GUID of its property set and its id in one
    // string.
    EXPECT_EQ(message(bySubject(9, QStringLiteral("Weekly planning")))
                  .get(QStringLiteral("Fields"), {QStringLiteral("{0220060000000000C000000000000046}0x8214")})
                  .toLong(),
              2);
    const Variant html = message(bySubject(6, QStringLiteral("Winter timetable 2027")));
    EXPECT_EQ(html.get(QStringLiteral("BodyFormat")).toLong(), 2);
    // The item itself finds the HTML part nested below the alternative part too.
    const Variant item = bySubject(6, QStringLiteral("Winter timetable 2027"));
    EXPECT_EQ(item.get(QStringLiteral("BodyFormat")).toLong(), 2);
    EXPECT_TRUE(item.get(QStringLiteral("HTMLBody")).toString().contains(QStringLiteral("cid:")));
    // Both pictures are called image001.png, so the content id, read through its MAPI property
    // tag, is what tells them apart.
    QStringList cids;
    for (const Variant& a : html.get(QStringLiteral("Attachments")).toObject()->enumerate())
        cids << a.get(QStringLiteral("Filename")).toString() + QLatin1Char(' ') +
                    a.get(QStringLiteral("Fields"), {0x3712001E}).toString();
    // A delivery report's status parts are not attachments.
    EXPECT_EQ(message(bySubject(6, QStringLiteral("Undelivered Mail Returned to Sender")))
                  .get(QStringLiteral("Attachments"))
                  .get(QStringLiteral("Count"))
                  .toLong(),
              0);
    EXPECT_EQ(cids, (QStringList{QStringLiteral("image001.png logo.7f3a@harbourline-freight.example"),
                                 QStringLiteral("image001.png badge.2b9c@harbourline-freight.example")}));
}

} // namespace
