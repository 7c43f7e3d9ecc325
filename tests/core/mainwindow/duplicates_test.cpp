// Duplicate removal: the question, the sort, which rows go, and the items moved to Deleted Items.

#include "OutlookFixture.h"

#include "app/Language.h"

#include <QDirIterator>

namespace qm::test {
namespace {

using automation::Variant;

class DuplicatesTest : public OutlookTest {
protected:
    void SetUp() override
    {
        OutlookTest::SetUp();
        // Removed items are moved here, so the folder has to be in the store before start().
        folder("Deleted Items", 0);
    }

    // Files of a store folder (Maildir files included), by name.
    QStringList files(const QString& folderName) const
    {
        QStringList names;
        QDirIterator it(store + folderName, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            // Skips the marker file that folder() writes, so an empty folder gives an empty list.
            if (!it.fileName().startsWith(QLatin1Char('.')))
                names << it.fileName();
        }
        // The iterator promises no order; sorting lets two listings be compared with ==.
        names.sort();
        return names;
    }
    // Every row's own item must still be the one the row shows.
    void expectKeysMatchRows(int subjectColumn)
    {
        const app::ItemListState& items = app::state().items;
        // Stops here when the counts differ, since a removed row whose item stayed in the state
        // would shift the meaning of the indexes.
        ASSERT_EQ(items.count(), window->List1->rowCount());
        QSet<int> seen;
        for (int r = 0; r < window->List1->rowCount(); ++r) {
            // Drops the key's first character and reads the rest as the index into the item list.
            const int index = window->List1->row(r)->key().mid(1).toInt();
            // Catches two rows that point to one item, which equal subjects alone would hide.
            EXPECT_FALSE(seen.contains(index));
            seen.insert(index);
            EXPECT_EQ(items.item(index).get(QStringLiteral("Subject")).toString(),
                      window->List1->row(r)->text(subjectColumn));
        }
    }
};

// Three copies of one meeting, near-copies that differ in one field each, and a unique item.
void writeCalendar(DuplicatesTest* t, const std::function<void(const QString&, const QString&)>& add)
{
    // The items go out through add because ics() is protected and out of reach for a free
    // function. The near-copies below are made by replacing one value of this text.
    const QString meeting = QStringLiteral("SUMMARY:Review\r\nDTSTART:20260302T090000\r\nDTEND:20260302T100000\r\n"
                                           "LOCATION:Room 1\r\nDESCRIPTION:Agenda\r\nCATEGORIES:Team\r\n");
    add(QStringLiteral("copy1"), meeting);
    // Written between the copies, so that equal items do not all stand next to each other from the
    // start.
    add(QStringLiteral("lunch"), QStringLiteral("SUMMARY:Lunch\r\nDTSTART:20260302T120000\r\nDTEND:20260302T130000\r\n"));
    add(QStringLiteral("copy2"), meeting);
    add(QStringLiteral("copy3"), meeting);
    add(QStringLiteral("place"), QString(meeting).replace(QStringLiteral("Room 1"), QStringLiteral("Room 2")));
    add(QStringLiteral("body"), QString(meeting).replace(QStringLiteral("Agenda"), QStringLiteral("Agenda v2")));
    // T100000 occurs only in DTEND, so the start time stays the same and the meeting just ends
    // half an hour later.
    add(QStringLiteral("end"), QString(meeting).replace(QStringLiteral("T100000"), QStringLiteral("T103000")));
    add(QStringLiteral("cat"), QString(meeting).replace(QStringLiteral("Team"), QStringLiteral("Board")));
    // Differs by an added line instead of a changed one; this works because meeting ends in \r\n.
    add(QStringLiteral("guest"), meeting + QStringLiteral("ATTENDEE;CN=Ann:mailto:ann@example.org\r\n"));
}

TEST_F(DuplicatesTest, OnlyExactCopiesGoAndTheirItemsMoveToDeletedItems)
{
    writeCalendar(this, [this](const QString& f, const QString& lines) { ics("Calendar", f, "VEVENT", lines); });
    const QStringList all = files("Calendar");
    start();
    list("Calendar", {"Review", "Lunch"});
    // Eight items are called Review, three copies and five near-copies, and one is called Lunch.
    ASSERT_EQ(window->List1->rowCount(), 9);
    // Asks whether the button would show if the window did, so the window itself need not be on
    // screen.
    ASSERT_TRUE(window->DELDUP->isVisibleTo(window.get()));

    // Cancel changes nothing.
    boxes.answer(win::vb::Cancel);
    window->DELDUP_Click();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.boxes()[0].prompt, window->DELDUP_Tag + "\n\n" + app::LangText(QStringLiteral("S70")));
    // The second button is No, so pressing Enter takes rows off the list without moving items in
    // the store.
    EXPECT_EQ(boxes.boxes()[0].buttons, win::vb::YesNoCancel | win::vb::Question | win::vb::DefaultButton2);
    EXPECT_EQ(window->List1->rowCount(), 9);

    boxes.answer(win::vb::Yes);
    window->DELDUP_Click();
    // One of the three copies stays: 9 - 2 = 7.
    EXPECT_EQ(window->List1->rowCount(), 7);
    EXPECT_EQ(window->ZAE->text(), QStringLiteral("(7)"));
    // SortKey counts columns from 1 and the header from 0, so sort key 2 and the image on header 1
    // mean the same column.
    EXPECT_EQ(window->List1->SortKey, 2);
    EXPECT_EQ(window->List1->headerImage(1), 2);
    // Removing rows must not leave the others pointing at the wrong items. The subject is in
    // column 5 for this kind of item.
    expectKeysMatchRows(5);
    // Two of the three copies are in Deleted Items; every other file stays where it was.
    const QStringList left = files("Calendar");
    EXPECT_EQ(left.size(), all.size() - 2);
    for (const char* kept : {"lunch.ics", "place.ics", "body.ics", "end.ics", "cat.ics", "guest.ics"})
        EXPECT_TRUE(left.contains(QString::fromLatin1(kept))) << kept;
    // Which copy survives is left open; the test asks only that exactly one does.
    EXPECT_EQ(int(left.count(QStringLiteral("copy1.ics")) + left.count(QStringLiteral("copy2.ics")) +
                  left.count(QStringLiteral("copy3.ics"))),
              1);
    QStringList binned = files("Deleted Items");
    EXPECT_EQ(binned.size(), 2);
    for (const QString& f : binned)
        EXPECT_TRUE(f.startsWith(QLatin1String("copy"))) << f.toStdString();

    // The remaining rows still open their own items; a second pass finds nothing more.
    boxes.answer(win::vb::Yes);
    window->DELDUP_Click();
    // The near-copies are neighbours after the sort and must still not count as equal.
    EXPECT_EQ(window->List1->rowCount(), 7);
    EXPECT_EQ(files("Deleted Items").size(), 2);
}

TEST_F(DuplicatesTest, NoRemovesRowsOnlyAndMailsCompareWhole)
{
    // All four mails share these headers, the Message-ID included, so only the body can tell m9
    // from the rest. A comparison by Message-ID alone would wrongly drop it.
    const QString head = QStringLiteral("From: Bea <bea@example.org>\nTo: me@example.org\nSubject: Invoice\n"
                                        "Date: Mon, 02 Mar 2026 09:00:00 +0100\nMessage-ID: <i1@example.org>\n");
    mail("Inbox", "m1", head + "\nPlease pay.\n");
    mail("Inbox", "m2", head + "\nPlease pay.\n");
    mail("Inbox", "m3", head + "\nPlease pay.\n");
    mail("Inbox", "m9", head + "\nPlease pay soon.\n"); // differs in its body only
    // Taken before the window starts, to show at the end that neither names nor flags of the files
    // changed.
    const QStringList all = files("Inbox");
    start();
    list("Inbox", {"Invoice"});
    ASSERT_EQ(window->List1->rowCount(), 4);

    // No shortens the list but moves nothing, while Yes in the test above did both.
    boxes.answer(win::vb::No);
    window->DELDUP_Click();
    // Mails are sorted by another column than appointments: sort key 10, which is header 9.
    EXPECT_EQ(window->List1->SortKey, 10);
    EXPECT_EQ(window->List1->headerImage(9), 2);
    // m1 to m3 are one message; m9 differs in its body and stays.
    EXPECT_EQ(window->List1->rowCount(), 2);
    EXPECT_EQ(window->ZAE->text(), QStringLiteral("(2)"));
    QStringList bodies;
    // Goes from row to item through the key, as expectKeysMatchRows() does, because the list is
    // not asked for bodies. Trimming removes the blank line ends around the text.
    for (int r = 0; r < window->List1->rowCount(); ++r)
        bodies << app::state().items.item(window->List1->row(r)->key().mid(1).toInt()).get(QStringLiteral("Body")).toString().trimmed();
    EXPECT_TRUE(bodies.contains(QStringLiteral("Please pay soon.")));
    EXPECT_TRUE(bodies.contains(QStringLiteral("Please pay.")));
    EXPECT_EQ(files("Inbox"), all) << "No leaves the store alone";
    // Passes although the folder holds its marker file, because files() leaves out names with a
    // leading dot.
    EXPECT_TRUE(files("Deleted Items").isEmpty());
}

} // namespace
} // namespace qm::test
