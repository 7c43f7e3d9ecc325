// The item list: rows per kind with their columns, keys and sort keys, the class test, the notices,
// header sorting and opening an item.

#include "OutlookFixture.h"

#include "app/Form2.h"
#include "app/TextHelpers.h"
#include "platform/automation/Locale.h"

#include <QApplication>
#include <QLocale>
#include <QHeaderView>
#include <QTest>
#include <QTimer>

namespace qm::test {
namespace {

using automation::Variant;

// Expected dates and times are built from the system's locale, so the tests do not depend on the
// regional settings of the machine.
QString shortDate(const QDate& d) { return automation::formatShortDate(d); }
QString shortTime(int h, int m) { return QLocale::system().toString(QTime(h, m), QLocale::ShortFormat); }
QString ddd(const QDate& d) { return QLocale::system().toString(d, QStringLiteral("ddd")); }

class ItemListTest : public OutlookTest {
protected:
    // The text of the small message window while it shows, seen from inside its wait.
    QString noticeDuring(const std::function<void()>& f)
    {
        QString seen;
        // The timer is set before f runs, because f blocks until the notice is gone. f must still
        // be handling events after 300 ms, since the lambda fills seen by reference during that
        // wait.
        QTimer::singleShot(300, [&] {
            // The notice is a window of its own, so it is looked for among the top-level windows.
            // Hidden ones are passed over, and seen stays empty if none is showing.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<app::Form2*>(w); box && box->isVisible())
                    seen = box->Label1->text();
        });
        f();
        return seen;
    }
};

TEST_F(ItemListTest, AppointmentsWithTheirColumnsKeysAndSortKeys)
{
    ics("Calendar", "a1", "VEVENT",
        "SUMMARY:Standup\r\nDTSTART:20260302T090000\r\nDTEND:20260302T091500\r\nCATEGORIES:Team\r\n");
    // The all-day end is exclusive: from the 3rd to the 4th of May is one day, shown as "1 Tag".
    ics("Calendar", "a2", "VEVENT", "SUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20260503\r\nDTEND;VALUE=DATE:20260504\r\n");
    ics("Calendar", "a3", "VEVENT", "SUMMARY:Audit\r\nDTSTART:20260503T133000\r\nDTEND:20260503T150000\r\n");
    // The templates must exist before start(). Those whose names begin with the kind's letter are
    // offered: the two with A count for appointments, "Mmemo.dot" does not.
    writeFile(commonDir() + QStringLiteral("Atermine.dot"), "t");
    writeFile(commonDir() + QStringLiteral("ALabel.dot"), "t");
    writeFile(commonDir() + QStringLiteral("Mmemo.dot"), "t");
    writeFile(userIni(), "[Option]\r\nATemplate=ALabel.dot\r\n");
    start();
    list("Calendar", {"Standup", "Holiday", "Audit"});

    // An entry reads caption, sort column, width. "Von|2|1500" shows column 1 but sorts by column
    // 2, whose width of 0 hides it. The ID column has no sort column.
    EXPECT_EQ(headers(), (QStringList{"ID||0", "Von|2|1500", "|2|0", "Dauer|4|1000", "|4|0", "Betreff|5|2000",
                                      "Regel|6|6000", "Kategorien|7|1400"}));
    EXPECT_EQ(rowKeys(), (QStringList{"A1", "A2", "A3"}));
    // An all-day event shows its weekday in brackets where a timed one shows the time.
    EXPECT_EQ(column(1), (QStringList{shortDate(QDate(2026, 3, 2)) + " " + shortTime(9, 0),
                                      shortDate(QDate(2026, 5, 3)) + "    (" + ddd(QDate(2026, 5, 3)) + ")",
                                      shortDate(QDate(2026, 5, 3)) + " " + shortTime(13, 30)}));
    // The hidden key runs from year to second with fixed widths, so comparing it as text gives the
    // order in time. The localised date beside it would not do that.
    EXPECT_EQ(column(2), (QStringList{"20260302090000", "20260503000000", "20260503133000"}));
    // The unit follows the length: 15 minutes stay minutes, 90 become 1.5 hours and 1440 become
    // one day.
    EXPECT_EQ(column(3), (QStringList{"15 Minuten", "1 Tag", "1.5 Stunden"}));
    // The key is made from the minutes, because as plain text "1440" would come before "15" and
    // "90".
    EXPECT_EQ(column(4), (QStringList{app::NumSortKey(15), app::NumSortKey(1440), app::NumSortKey(90)}));
    EXPECT_EQ(column(5), (QStringList{"Standup", "Holiday", "Audit"}));
    EXPECT_EQ(column(7), (QStringList{"Team", "", ""}));
    // Rows are selected as soon as they are listed.
    EXPECT_EQ(window->List1->selectedItems().size(), 3);
    EXPECT_EQ(app::state().items.count(), 3);
    EXPECT_EQ(app::state().items.TypeLetter, QStringLiteral("A"));
    EXPECT_EQ(window->KALNAME->text(), QStringLiteral("Calendar ()"));
    EXPECT_TRUE(window->Ok->isEnabled() && window->ZEIGE->isEnabled());
    EXPECT_FALSE(window->DELDUP->isHidden());
    EXPECT_EQ(window->DELDUP_Tag, app::LangText(QStringLiteral("S73")));
    EXPECT_FALSE(window->MonthView1->isHidden());
    // The remembered template of the kind is chosen, and it is a label template.
    EXPECT_EQ(window->List2->count(), 2);
    EXPECT_EQ(window->List2->currentItem()->text(), QStringLiteral("ALabel.dot"));
    EXPECT_FALSE(window->Frame2->isHidden());
}

TEST_F(ItemListTest, SeriesListedByItsMasterShowsTheExceptionAtTheMastersStart)
{
    // The helper closes the last block itself, so this text ends the first VEVENT and leaves the
    // second one open. The UID and the RECURRENCE-ID tie the second to the series' first
    // occurrence, which it replaces.
    ics("Calendar", "s1", "VEVENT",
        "SUMMARY:Weekly\r\nDTSTART:20260302T100000\r\nDTEND:20260302T110000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n"
        "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:s1\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID:20260302T100000\r\n"
        "SUMMARY:Weekly (kick-off)\r\nDTSTART:20260302T100000\r\nDTEND:20260302T120000\r\n");
    start();
    // The series is picked by its own subject, but the row has to show the exception that stands
    // at its start.
    list("Calendar", {"Weekly"});
    ASSERT_EQ(rowKeys(), (QStringList{"A1"}));
    EXPECT_EQ(column(5), (QStringList{"Weekly (kick-off)"}));
    // 10:00 to 12:00 from the exception, not the single hour of the series.
    EXPECT_EQ(column(3), (QStringList{"2 Stunden"}));
    // The stored item is the exception too, so whatever uses the row's item later gets what the
    // row shows.
    EXPECT_EQ(app::state().items.item(1).get(QStringLiteral("Subject")).toString(), QStringLiteral("Weekly (kick-off)"));
}

TEST_F(ItemListTest, ContactsAndDistributionLists)
{
    folder("Contacts", 2);
    vcf("Contacts", "c1", "FN:Mira Okonkwo\r\nEMAIL:mira@example.org\r\n");
    vcf("Contacts", "c2", "FN:Jonas Brenner\r\nEMAIL:jonas@example.org\r\n");
    QString members;
    for (int i = 0; i < 7; ++i)
        members += QStringLiteral("MEMBER:mailto:m%1@example.org\r\n").arg(i);
    vcf("Contacts", "d1", "KIND:group\r\nFN:Depot team\r\n" + members);
    start();

    list("Contacts", {"Mira Okonkwo", "Jonas Brenner"});
    EXPECT_EQ(headers(), (QStringList{"ID||0", "Name|1|3100", "Email|2|3100"}));
    EXPECT_EQ(rowKeys(), (QStringList{"C1", "C2"}));
    EXPECT_EQ(column(2), (QStringList{"mira@example.org", "jonas@example.org"}));
    // The calendar is hidden for contacts, which a date range does not filter.
    EXPECT_TRUE(window->MonthView1->isHidden());
    EXPECT_TRUE(window->DELDUP->isHidden());

    // The folder is the same, but a distribution list has its own columns, so the kind comes from
    // the item and not from the folder.
    list("Contacts", {"Depot team"});
    EXPECT_EQ(headers(), (QStringList{"ID||0", "Name|1|5400", "|3|800", "|3|0"}));
    EXPECT_EQ(rowKeys(), (QStringList{"L1"}));
    EXPECT_EQ(column(2), (QStringList{"(7)"}));
    // The hidden key pads the number to four digits. As text, "(10)" would sort before "(7)".
    EXPECT_EQ(column(3), (QStringList{"0007"}));
    // The kind's letter is D although the row key starts with L, so neither can be derived from
    // the other.
    EXPECT_EQ(app::state().items.TypeLetter, QStringLiteral("D"));
}

TEST_F(ItemListTest, TasksWithUnsetDatesAndProgress)
{
    folder("Tasks", 3);
    ics("Tasks", "t1", "VTODO", "SUMMARY:Pallets\r\nDUE;VALUE=DATE:20260310\r\nDTSTART;VALUE=DATE:20260301\r\n"
                                 "PERCENT-COMPLETE:5\r\nX-QM-TASK-STATUS:1\r\n");
    // Has neither a due date nor a start, so those cells and their sort keys must be empty and not
    // show some placeholder date.
    ics("Tasks", "t2", "VTODO", "SUMMARY:Someday\r\nPERCENT-COMPLETE:50\r\n");
    ics("Tasks", "t3", "VTODO", "SUMMARY:Done\r\nDUE;VALUE=DATE:20260201\r\nPERCENT-COMPLETE:100\r\nSTATUS:COMPLETED\r\n");
    start();
    list("Tasks", {"Pallets", "Someday", "Done"});
    EXPECT_EQ(headers(), (QStringList{"ID||0", "Fällig|2|1300", "|2|0", "Von|4|1300", "|4|0", "   %|5|570", "S|6|280",
                                      "Betreff|7|1400", "Regel|8|4000", "Kategorien|9|1400"}));
    EXPECT_EQ(rowKeys(), (QStringList{"T1", "T2", "T3"}));
    EXPECT_EQ(column(1), (QStringList{ddd(QDate(2026, 3, 10)) + " " + shortDate(QDate(2026, 3, 10)), "",
                                      ddd(QDate(2026, 2, 1)) + " " + shortDate(QDate(2026, 2, 1))}));
    EXPECT_EQ(column(2), (QStringList{"20260310000000", "", "20260201000000"}));
    EXPECT_EQ(column(3).at(1), QString());
    // Padded to three places, because this column sorts by its own text: a space comes before a
    // digit, which puts 5 before 50 before 100.
    EXPECT_EQ(column(5), (QStringList{"  5%", " 50%", "100%"}));
    // "Someday" is at 50 percent without a written status and shows 1, like "Pallets", which
    // states it. A completed task shows 2.
    EXPECT_EQ(column(6), (QStringList{"1", "1", "2"}));

    // Ascending by due date, the task without one comes first.
    window->List1_ColumnClick(1);
    EXPECT_EQ(rowKeys(), (QStringList{"T2", "T3", "T1"}));
}

TEST_F(ItemListTest, AppointmentAndTaskRowsShowTheirRuleInWords)
{
    // The interval and the days must both reach the text: every second week, on Monday and
    // Thursday. An item without a rule leaves the cell empty.
    ics("Calendar", "r1", "VEVENT",
        "SUMMARY:Rota\r\nDTSTART:20260302T100000\r\nDTEND:20260302T110000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH\r\n");
    ics("Calendar", "r2", "VEVENT", "SUMMARY:Once\r\nDTSTART:20260303T100000\r\nDTEND:20260303T110000\r\n");
    folder("Tasks", 3);
    ics("Tasks", "t1", "VTODO", "SUMMARY:Invoices\r\nDTSTART;VALUE=DATE:20260310\r\nDUE;VALUE=DATE:20260310\r\n"
                                 "RRULE:FREQ=MONTHLY;BYMONTHDAY=10;UNTIL=20261210\r\n");
    ics("Tasks", "t2", "VTODO", "SUMMARY:Plain\r\nDUE;VALUE=DATE:20260310\r\n");
    start();
    list("Calendar", {"Rota", "Once"});
    EXPECT_EQ(column(6), (QStringList{"jede 2. Woche am Montag, Donnerstag", ""}));
    list("Tasks", {"Invoices", "Plain"});
    // The end of the series is added with "bis" in the system's short date format, while the day
    // of the month is part of the rule's words.
    EXPECT_EQ(column(8), (QStringList{"jeden Monat am 10. bis " + shortDate(QDate(2026, 12, 10)), ""}));
    EXPECT_EQ(window->List1->selectedItems().size(), 2);
}

TEST_F(ItemListTest, NotesShowTheirColourNames)
{
    folder("Notes", 5);
    // The categories run against the colours: note 0 gets K4 and note 4 gets K0. Sorting by
    // category therefore has to turn the rows round.
    for (int c = 0; c <= 4; ++c)
        ics("Notes", QStringLiteral("n%1").arg(c), "VJOURNAL",
            QStringLiteral("SUMMARY:Note %1\r\nX-QM-KIND:NOTE\r\nX-QM-NOTE-COLOR:%1\r\nCREATED:20260301T101500\r\n"
                           "CATEGORIES:K%2\r\n")
                .arg(c)
                .arg(4 - c));
    start();
    list("Notes", {"Note 0", "Note 1", "Note 2", "Note 3", "Note 4"});
    EXPECT_EQ(headers(), (QStringList{"ID||0", "Betreff|1|3000", "Farbe|2|700", "Datum|4|1500", "|4|0",
                                      "Kategorien|5|1400"}));
    // The colour numbers 0 to 4 are shown as names, in this order.
    EXPECT_EQ(column(2), (QStringList{"Blau", "Grün", "Rosa", "Gelb", "Weiss"}));
    // The date of a note is its creation time.
    EXPECT_EQ(column(3).at(0), shortDate(QDate(2026, 3, 1)) + " " + shortTime(10, 15));
    // The categories header sorts by the categories.
    window->List1_ColumnClick(5);
    EXPECT_EQ(column(5), (QStringList{"K0", "K1", "K2", "K3", "K4"}));
    // The keys moved with their rows: N5 is the note with K0.
    EXPECT_EQ(rowKeys(), (QStringList{"N5", "N4", "N3", "N2", "N1"}));
}

TEST_F(ItemListTest, JournalEntries)
{
    folder("Journal", 4);
    ics("Journal", "j1", "VJOURNAL",
        "SUMMARY:Call depot\r\nDTSTART:20260305T141000\r\nX-QM-DURATION:45\r\nX-QM-JOURNAL-TYPE:Phone Call\r\n");
    start();
    list("Journal", {"Call depot"});
    EXPECT_EQ(headers(), (QStringList{"ID||0", "Typ|1|1700", "Von|3|1800", "|3|0", "Dauer|5|1000", "|5|0",
                                      "Betreff|6|11000"}));
    EXPECT_EQ(rowKeys(), (QStringList{"J1"}));
    // The type is stored in English as "Phone Call" and shown in the window's language.
    EXPECT_EQ(column(1), (QStringList{"Telefonanruf"}));
    EXPECT_EQ(column(2), (QStringList{ddd(QDate(2026, 3, 5)) + " " + shortDate(QDate(2026, 3, 5)) + " " +
                                      shortTime(14, 10)}));
    EXPECT_EQ(column(4), (QStringList{"45 Minuten"}));
    EXPECT_EQ(column(6), (QStringList{"Call depot"}));
    EXPECT_EQ(window->List1->selectedItems().size(), 1);
}

TEST_F(ItemListTest, MailNamesDatesMarksAndAttachments)
{
    folder("Sent Items", 0);
    QString attachments;
    // Twelve attachments, so that the count has two digits and its padded sort key "012" differs
    // from the text shown.
    for (int i = 0; i < 12; ++i)
        attachments += QStringLiteral("--b\nContent-Type: text/plain\nContent-Disposition: attachment; "
                                      "filename=\"f%1.txt\"\n\nx\n")
                           .arg(i);
    // Date and received time are a minute apart, which shows in the sort key which of the two was
    // used.
    mail("Inbox", "m1",
         "From: Ana Lima <ana@example.org>\nTo: me@example.org\nSubject: Received\nImportance: high\n"
         "Date: Mon, 02 Mar 2026 08:00:00 +0000\nX-QM-Received-Time: 2026-03-02T08:01:00\n"
         "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nHi\n" +
             attachments + "--b--\n");
    // A draft has no sent or received time. Its sender is set, yet the row must name the
    // recipient.
    mail("Inbox", "m2",
         "From: Ben <ben@example.org>\nTo: Carla <carla@example.org>\nSubject: Draft\n"
         "X-QM-Created: 2026-03-04T16:20:00\n\nNot sent\n",
         "D");
    // Has no From and no To, which leads to the "-" in the name column.
    mail("Inbox", "m3",
         "Subject: Report\nX-QM-Class: 46\nX-QM-Created: 2026-03-06T07:00:00\nX-QM-Remote-Status: 3\n\n"
         "Delivery report\n");
    mail("Sent Items", "s1",
         "From: Me <me@example.org>\nTo: Dora <dora@example.org>\nSubject: Sent\n"
         "Date: Tue, 03 Mar 2026 10:00:00\nX-QM-Received-Time: 2026-03-03T11:30:00\n\nBye\n");
    // Another kind in a mail selection is listed with the mail columns.
    ics("Calendar", "a1", "VEVENT", "SUMMARY:Standup\r\nDTSTART:20260302T090000\r\nDTEND:20260302T091500\r\n");
    start();

    list("Inbox", {"Received", "Draft", "Report"});
    EXPECT_EQ(headers(), (QStringList{"ID||0", "|1|270", "A|3|280", "|3|0", "Name|4|1800", "Datum|6|1500", "|6|0",
                                      "Betreff|7|2500", "R|8|290", "Grösse|10|1000", "|10|0"}));
    EXPECT_EQ(rowKeys(), (QStringList{"M1", "M2", "M3"}));
    // The first column marks high importance with "!" and the unsent draft with "?". Other mails
    // leave it empty.
    EXPECT_EQ(column(1), (QStringList{"!", "?", ""}));
    EXPECT_EQ(column(2), (QStringList{"12", "", ""}));
    EXPECT_EQ(column(3), (QStringList{"012", "", ""}));
    // Received: the sender and the received time. Draft: the To text and its creation time.
    // Report without any name and never received: "-".
    EXPECT_EQ(column(4), (QStringList{"Ana Lima", "Carla", "-"}));
    // The first key ends in 080100, the received time, and not in 080000 from Date. The other two
    // come from the creation time.
    EXPECT_EQ(column(6), (QStringList{"20260302080100", "20260304162000", "20260306070000"}));
    EXPECT_EQ(column(8), (QStringList{"", "", "C"}));
    // The size depends on the file as written, so no number is fixed. The cell is read back and
    // its hidden key is compared with it.
    const QString size = column(9).at(0);
    EXPECT_EQ(column(10).at(0), app::NumSortKey(size.toLongLong()));
    EXPECT_GT(size.toLongLong(), 100);
    EXPECT_FALSE(window->DELDUP->isHidden());
    EXPECT_EQ(window->DELDUP_Tag, app::LangText(QStringLiteral("S74")));

    // In a folder of sent items the date is the sent time.
    list("Sent Items", {"Sent"});
    // A sent mail shows its sender even in the folder of sent items, while the draft above showed
    // the recipient.
    EXPECT_EQ(column(4), (QStringList{"Me"}));
    // 10:00 is the sent time. The received time of 11:30 would be used in another folder.
    EXPECT_EQ(column(6), (QStringList{"20260303100000"}));

    // A mail list takes items of every class, with the mail columns.
    Variant appointment(items("Calendar", {"Standup"}).first());
    // 43 asks for a mail row although the item is an appointment. The letter M comes from that
    // class and the number 2 from the place after "Sent".
    window->AddItemToList(43, appointment, true);
    EXPECT_EQ(rowKeys(), (QStringList{"M1", "M2"}));
    EXPECT_EQ(column(7).at(1), QStringLiteral("Standup"));
}

TEST_F(ItemListTest, OtherKindsKeepOnlyItemsOfTheirOwnClass)
{
    folder("Mixed", 1);
    ics("Mixed", "a1", "VEVENT", "SUMMARY:First\r\nDTSTART:20260302T090000\r\nDTEND:20260302T091500\r\n");
    ics("Mixed", "t1", "VTODO", "SUMMARY:Second\r\n");
    ics("Mixed", "a2", "VEVENT", "SUMMARY:Third\r\nDTSTART:20260303T090000\r\nDTEND:20260303T091500\r\n");
    ics("Mixed", "t2", "VTODO", "SUMMARY:Fourth\r\n");
    start();
    // The first item sets the class of the list. "Second" is a task and is dropped, and "Fourth"
    // is not selected at all.
    list("Mixed", {"First", "Second", "Third"});
    EXPECT_EQ(app::state().items.ListClass, 26);
    // Numbers are given to accepted items alone, so "Third" gets A2 and the dropped task leaves no
    // gap.
    EXPECT_EQ(rowKeys(), (QStringList{"A1", "A2"}));
    EXPECT_EQ(column(5), (QStringList{"First", "Third"}));
}

TEST_F(ItemListTest, NothingSelectedKeepsTheListAndItsCaption)
{
    ics("Calendar", "a1", "VEVENT", "SUMMARY:Standup\r\nDTSTART:20260302T090000\r\nDTEND:20260302T091500\r\n");
    start();
    list("Calendar", {"Standup"});
    ASSERT_EQ(window->List1->rowCount(), 1);
    select("Calendar", {});
    // Starts the count afresh, so that beeps from earlier steps do not mix in.
    win::resetBeepCount();
    // The text is compared exactly, including the space at its end.
    EXPECT_EQ(noticeDuring([&] { window->Command1_Click(); }), QStringLiteral("Nichts markiert... "));
    EXPECT_EQ(win::beepCount(), 1);
    EXPECT_EQ(window->List1->rowCount(), 0);
    EXPECT_EQ(window->List1->columnCount(), 8); // the kind's columns stay
    EXPECT_EQ(window->KALNAME->text(), QStringLiteral("Calendar ()"));
    EXPECT_TRUE(window->Ok->isEnabled());
    // The rows are gone but the stored item from the listing before is kept, so the two counts
    // differ here.
    EXPECT_EQ(app::state().items.count(), 1);
}

TEST_F(ItemListTest, AnUnsavedItemIsListedAfterTheNotice)
{
    ics("Calendar", "a1", "VEVENT", "SUMMARY:Standup\r\nDTSTART:20260302T090000\r\nDTEND:20260302T091500\r\n");
    start();
    const auto item = items("Calendar", {"Standup"}).first();
    // Changes the item in memory without saving it, which the check below confirms before the
    // notice is expected.
    Variant(item).set(QStringLiteral("Subject"), QStringLiteral("Standup, moved"));
    ASSERT_FALSE(Variant(item).get(QStringLiteral("Saved")).toBool());
    // Nothing is selected in the folder here. The open inspector is what Command1_Click has to
    // take the item from.
    pim()->openInspector(item);
    win::resetBeepCount();
    EXPECT_EQ(noticeDuring([&] { window->Command1_Click(); }), QStringLiteral("Item nicht gespeichert!"));
    EXPECT_EQ(win::beepCount(), 1);
    // The notice is a warning and not a refusal: the item is listed with its unsaved subject.
    EXPECT_EQ(column(5), (QStringList{"Standup, moved"}));

    // Without the warning (as the monitor adds items) there is no notice.
    Variant v(item);
    window->AddItemToList(26, v, false);
    EXPECT_EQ(win::beepCount(), 1);
    // The same item is added a second time and gets a key of its own, so AddItemToList does not
    // look for duplicates.
    EXPECT_EQ(rowKeys(), (QStringList{"A1", "A2"}));
}

TEST_F(ItemListTest, HeaderClicksSortUpAndDownAndDoubleClickOpensTheRowsItem)
{
    // The three events order differently by start (Alpha, Gamma, Beta), by subject (Alpha, Beta,
    // Gamma) and by length (Gamma 30, Beta 60, Alpha 180 minutes), so the result shows which
    // column was used.
    ics("Calendar", "a1", "VEVENT", "SUMMARY:Beta\r\nDTSTART:20260305T090000\r\nDTEND:20260305T100000\r\n");
    ics("Calendar", "a2", "VEVENT", "SUMMARY:Alpha\r\nDTSTART:20260302T090000\r\nDTEND:20260302T120000\r\n");
    ics("Calendar", "a3", "VEVENT", "SUMMARY:Gamma\r\nDTSTART:20260303T090000\r\nDTEND:20260303T093000\r\n");
    start();
    list("Calendar", {"Beta", "Alpha", "Gamma"});
    app::ListView* l = window->List1;

    // The start header sorts by its hidden key: ascending, then descending. The first click is a
    // real one on the header.
    window->resize(900, 600);
    // The header must be laid out on screen before a click can be aimed at one of its sections.
    window->show();
    QHeaderView* header = l->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(column(5), (QStringList{"Alpha", "Gamma", "Beta"}));
    // Image 2 stands for ascending and 1 for descending. 0 means that the header shows none.
    EXPECT_EQ(l->headerImage(1), 2);
    window->List1_ColumnClick(1);
    EXPECT_EQ(column(5), (QStringList{"Beta", "Gamma", "Alpha"}));
    EXPECT_EQ(l->headerImage(1), 1);
    // Another header starts ascending again; only the clicked header shows an image.
    window->List1_ColumnClick(5);
    EXPECT_EQ(column(5), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(l->headerImage(1), 0);
    EXPECT_EQ(l->headerImage(5), 2);
    // The hidden ID header does not sort.
    window->List1_ColumnClick(0);
    // The click on the ID header changes nothing, so the sort column is still the one from the
    // subject header.
    EXPECT_EQ(l->SortKey, 5);
    // The duration header sorts by minutes, not by the words.
    window->List1_ColumnClick(3);
    // As text, "3 Stunden" would come before "30 Minuten" and put Alpha ahead of Gamma.
    EXPECT_EQ(column(5), (QStringList{"Gamma", "Beta", "Alpha"}));
    EXPECT_EQ(l->SortKey, 4);
    // Keys stay with their items.
    EXPECT_EQ(rowKeys(), (QStringList{"A3", "A1", "A2"}));

    // The second row (key A1) opens "Beta", not the list's second item.
    l->setCurrentItem(l->row(1));
    // Counted beforehand, so the check asks for exactly one more inspector, and last() below is
    // then the new one.
    const int before = int(pim()->inspectors().size());
    window->List1_DblClick();
    ASSERT_EQ(int(pim()->inspectors().size()), before + 1);
    EXPECT_EQ(Variant(pim()->inspectors().last()->item()).get(QStringLiteral("Subject")).toString(),
              QStringLiteral("Beta"));

    // A refill under a sorted header keeps the order.
    list("Calendar", {"Gamma", "Beta", "Alpha"});
    // "Gamma" is named first in the call but has key A3 again: the numbers do not follow the order
    // of the names given here. The rows are still sorted by length.
    EXPECT_EQ(rowKeys(), (QStringList{"A3", "A1", "A2"}));
    EXPECT_EQ(column(5), (QStringList{"Gamma", "Beta", "Alpha"}));
}

TEST_F(ItemListTest, ActivationShowsTheRowCountUnlessTheMonitorIsOn)
{
    ics("Calendar", "a1", "VEVENT", "SUMMARY:Standup\r\nDTSTART:20260302T090000\r\nDTEND:20260302T091500\r\n");
    start();
    list("Calendar", {"Standup"});
    window->Form_Activate();
    EXPECT_EQ(window->ZAE->text(), QStringLiteral("(1)"));
    window->Monitoring = true;
    // Stands for the text the monitor keeps in this label. Activating the window must not replace
    // it with the row count.
    window->ZAE->setText(QStringLiteral("-0 +0"));
    window->Form_Activate();
    EXPECT_EQ(window->ZAE->text(), QStringLiteral("-0 +0"));
}

TEST_F(ItemListTest, StartsWhenTheStoreIsMissing)
{
    // Must be set before start(), so that the window already meets the missing store while it
    // opens.
    qputenv("QUILLMAR_STORE", (home.path() + QStringLiteral("/no/such/store")).toLocal8Bit());
    start();
    // Before a kind has been listed there is just the one ID column.
    EXPECT_TRUE(window->List1->columnCount() == 1);
    window->Command1_Click();
    EXPECT_EQ(window->List1->rowCount(), 0);
    // close() returns true when the window accepts it, so a missing store must not keep the window
    // open either.
    EXPECT_TRUE(window->close());
}

} // namespace
} // namespace qm::test
