// The appointment printer in the office, on templates and stores the tests make: the date and
// time forms of timed and all-day appointments, meetings with their attendees, the birthdays of a
// day, a series over a date range with a moved and a deleted occurrence, "allday" table rows,
// and appointments the store can only partly describe.

#include "PrinterFixture.h"

#include "app/TextHelpers.h"
#include "merge/PrintDispatch.h"
#include "platform/automation/Locale.h"
#include "platform/office/ProgIds.h"
#include "printers/AppointmentPrinter.h"

#include <QElapsedTimer>

using namespace qm;
using namespace qm::test;

namespace {

// Makes paragraph ends (13), line breaks (11) and page breaks (12) readable in failure messages.
// The comparisons themselves run on the raw text, so expected strings are written with \r and not
// with <CR>.
QString visible(QString t)
{
    return t.replace(QChar(13), QStringLiteral("<CR>")).replace(QChar(11), QStringLiteral("<VT>")).replace(QChar(12), QStringLiteral("<FF>"));
}

} // namespace

// A test fills the store, opens it and lists the calendar before anything is printed, since both
// ways of printing work from the shared item list. memo with printed checks a single item through
// a direct call of the printer; show sends the whole list through the print run. The store is a
// member of the base fixture, so the PIM application outlives TearDown and is shut down when the
// fixture is destroyed.
class AppointmentPrinterTest : public PrinterTest {
protected:
    void TearDown() override
    {
        // Instances a shown run left open are ended first, while the list of them is still
        // untouched by the base class, whose TearDown resets the merge state.
        quitInstancesLeftOpen();
        // The printer table is shared by the whole test program. Emptying the entry keeps a
        // registration made by show from reaching the next test.
        merge::itemPrinters().PrintAppointment = nullptr;
        PrinterTest::TearDown();
    }
    // Writes one plain 11 pt paragraph per line into AMemo.dotx, replacing an earlier one, and
    // remembers the path. It has to run before printed, which takes its template from
    // templatePath_.
    QString memo(const QStringList& lines)
    {
        templatePath_ = makeTemplate(app::state().settings.TemplateDir + QStringLiteral("AMemo.dotx"), paragraphs(lines));
        return templatePath_;
    }
    // One document for the item, as the run makes it, and its text after the clean-up.
    QString printed(const QString& subject)
    {
        // Each call adds a fresh document from the same template to the shared office instance, so
        // one test can print several items in turn. The base class closes them at the end.
        newDocument(templatePath_);
        // indexOf counts from 1 and gives 0 for a subject that is not in the list, hence the check
        // for more than 0. docMode 0 is one item per document.
        int mode = 0, index = store.indexOf(subject), docMode = 0;
        EXPECT_GT(index, 0) << subject.toStdString();
        // The group state lives outside the fixture. Without the reset, a second item printed in
        // the same test would start from what the first one left there.
        merge::groupState().resetForRun();
        printers::PrintAppointment(mode, index, docMode, templatePath_);
        return finishedText();
    }
    // Shows the run's documents for every listed item and returns the first document.
    word::Document show(const QString& templateName)
    {
        // The run finds its printer through the registered entry, while printed calls
        // PrintAppointment directly. Both registrations therefore have to stand before showRun.
        printers::RegisterAppointmentPrinter();
        office::registerProgIds();
        // The host has one selected row per listed item, so the item list must be filled before
        // show is called.
        ListHost host(app::state().items.count(), templateName, 2);
        showRun(host);
        // A fatal assertion cannot be used in a function that returns a value. The failure is
        // recorded here and an empty document returned, which the callers catch with isNothing
        // before they touch it.
        if (merge::instancesLeftOpen().isEmpty()) {
            ADD_FAILURE() << "no document left open";
            return {};
        }
        // Takes the instance opened last; Documents counts from 1. The document stays usable until
        // TearDown ends that instance.
        return word::Application::from(merge::instancesLeftOpen().last())->Documents().Item(1);
    }
    // Joins the text of the document's tables for the failure messages about a wrong row count.
    static QString tableText(const word::Document& doc)
    {
        QString t;
        for (long k = 1; k <= doc.Tables().Count(); ++k)
            t += doc.Tables().Item(k).Range().Text();
        return t;
    }
    // Set by memo and empty until then.
    QString templatePath_;
};

// The appointment runs from 22:00 on 18 December to 01:00 on the 19th. Because it ends on another
// day, the end's time fields must show the date as well: #EndTimeShort gives "12/19/2026 1:00 AM",
// while #StartTimeShort gives just "10:00 PM". The duration is two hours before midnight plus one
// after, 180 minutes.
TEST_F(AppointmentPrinterTest, TimedAppointmentOverMidnightCarriesTheEndsDate)
{
    store.event(QStringLiteral("late"), vevent("late", "Night shift", "DTSTART:20261218T220000\nDTEND:20261219T010000\n"
                                                                      "LOCATION:Depot 4\n"));
    store.open();
    store.list(9, 26, QStringLiteral("A"));
    // Many of these names begin with a shorter one: #Start is the beginning of #StartDate, and
    // that of #StartDateLong. The expected lines thus also prove that a short field is not
    // replaced inside a longer one, which would leave pieces such as "DateLong" in the text.
    memo({QStringLiteral("Day: #StartDateLong|#StartDateShort|#StartDateDay|#StartDateAmPm|#StartDate"),
          QStringLiteral("Start: #StartTimeLong|#StartTimeShort|#StartTimeAmPm|#StartTime|#StartLong|#StartShort|#StartDay|#StartAmPm|#Start"),
          QStringLiteral("End: #EndTimeLong|#EndTimeShort|#EndTimeAmPm|#EndTime|#EndLong|#EndShort|#EndDay|#EndAmPm|#End"),
          QStringLiteral("Dur: #DurationText|#Duration|#DurationMin"), QStringLiteral("Cal: #Calendar Loc: #Location")});
    const QString text = printed(QStringLiteral("Night shift"));
    // The bars keep neighbouring values apart, so a value in the wrong form cannot pass as its
    // neighbour. The last entry has no \r because it is the template's last paragraph.
    const QStringList expected = {
        QStringLiteral("Day: Friday, 18. December 2026|12/18/2026|Fri|Fri 12/18/2026|Fri 12/18/2026\r"),
        QStringLiteral("Start: 22:00|10:00 PM|10:00 PM|10:00 PM|Friday, 18. December 2026  22:00|12/18/2026 10:00 PM|Fri|"
                       "Fri 12/18/2026 10:00 PM|Fri 12/18/2026 10:00 PM\r"),
        QStringLiteral("End: Saturday, 19. December 2026  01:00|12/19/2026 1:00 AM|Sat 12/19/2026  1:00 AM|Sat 12/19/2026 1:00 AM|"
                       "Saturday, 19. December 2026  01:00|12/19/2026 1:00 AM|Sat|Sat 12/19/2026  1:00 AM|Sat 12/19/2026 1:00 AM\r"),
        QStringLiteral("Dur: 3 hours|3 hours|180\r"),
        QStringLiteral("Cal: Calendar Loc: Depot 4"),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n--- in ---\n" << visible(text).toStdString();
}

// In iCalendar an all-day DTEND is the first day no longer covered. The fair's DTEND of 24
// December therefore has to print as an end on the 23rd and a length of 3 days, and Christmas, 25
// to 26, as a single day.
TEST_F(AppointmentPrinterTest, AllDayAppointmentsEndOnTheirLastDay)
{
    store.event(QStringLiteral("xmas"), vevent("xmas", "Christmas", "DTSTART;VALUE=DATE:20261225\nDTEND;VALUE=DATE:20261226\n"));
    store.event(QStringLiteral("fair"), vevent("fair", "Trade fair", "DTSTART;VALUE=DATE:20261221\nDTEND;VALUE=DATE:20261224\n"));
    store.open();
    store.list(9, 26, QStringLiteral("A"));
    // The square brackets make empty time fields visible: four empty values leave "[|||]".
    memo({QStringLiteral("S: [#StartTimeLong|#StartTimeShort|#StartTimeAmPm|#StartTime]|#StartLong|#StartShort|#StartDay|#StartAmPm|#Start"),
          QStringLiteral("E: [#EndTimeLong|#EndTimeShort|#EndTimeAmPm|#EndTime]|#EndLong|#EndShort|#EndDay|#EndAmPm|#End"),
          QStringLiteral("D: #DurationText|#Duration")});
    // The two cases differ in the end's time fields. They are empty for an appointment of one day,
    // but name the last day when it lies after the first, as with Wednesday the 23rd for the fair.
    // The start's time fields are empty in both.
    struct Case {
        const char* subject;
        QStringList lines;
    } cases[] = {
        {"Christmas",
         {"S: [|||]|Friday, 25. December 2026|12/25/2026|Fri|Fri 12/25/2026|Fri 12/25/2026\r",
          "E: [|||]|Friday, 25. December 2026|12/25/2026|Fri|Fri 12/25/2026|Fri 12/25/2026\r", "D: 1 day|1 day"}},
        {"Trade fair",
         {"S: [|||]|Monday, 21. December 2026|12/21/2026|Mon|Mon 12/21/2026|Mon 12/21/2026\r",
          "E: [Wednesday, 23. December 2026|12/23/2026|Wed 12/23/2026|Wed 12/23/2026]|Wednesday, 23. December 2026|"
          "12/23/2026|Wed|Wed 12/23/2026|Wed 12/23/2026\r",
          "D: 3 days|3 days"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        const QString text = printed(QString::fromLatin1(c.subject));
        for (const QString& line : c.lines)
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n--- in ---\n" << visible(text).toStdString();
    }
}

TEST_F(AppointmentPrinterTest, MeetingListsItsAttendeesWithTheirResponses)
{
    // This meeting has a value for the fields the template asks for. The weekly rule with COUNT=3
    // falls on 21 and 28 December and 4 January, which is where the expected "until 1/4/2027"
    // comes from. The attendees cover required, optional and room, with four different answers.
    store.event(QStringLiteral("m1"),
                vevent("m1", "Budget review",
                       "DTSTART:20261221T140000\nDTEND:20261221T153000\nCATEGORIES:Business,Finance\nPRIORITY:1\n"
                       "TRANSP:OPAQUE\nX-QM-LABEL:2\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3\n"
                       "ORGANIZER;CN=Mira Okonkwo:mailto:mira@harbour.example\n"
                       "ATTENDEE;CN=Sam Kestrel;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED;RSVP=TRUE:mailto:sam@harbour.example\n"
                       "ATTENDEE;CN=Tomasz W;ROLE=REQ-PARTICIPANT;PARTSTAT=DECLINED:mailto:tomasz@pine.example\n"
                       "ATTENDEE;CN=Elodie M;ROLE=OPT-PARTICIPANT;PARTSTAT=TENTATIVE:mailto:elodie@atelier.example\n"
                       "ATTENDEE;CN=Priya R;ROLE=OPT-PARTICIPANT;PARTSTAT=NEEDS-ACTION:mailto:priya@harbour.example\n"
                       "ATTENDEE;CN=Room Ashby;CUTYPE=ROOM;ROLE=NON-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:ashby@harbour.example\n"
                       "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:r\nTRIGGER:-PT15M\nEND:VALARM\n"));
    // The counterpart with next to nothing set: an organizer but no attendees, meeting status 0,
    // no label, priority, rule or category, and an alarm at the start itself.
    store.event(QStringLiteral("m2"),
                vevent("m2", "Quiet hour", "DTSTART:20261222T090000\nDTEND:20261222T100000\nX-QM-BUSY-STATUS:3\n"
                                           "X-QM-RESPONSE-REQUESTED:FALSE\nORGANIZER;CN=Sam Kestrel:mailto:sam@harbour.example\n"
                                           "X-QM-MEETING-STATUS:0\n"
                                           "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:r\nTRIGGER:PT0M\nEND:VALARM\n"));
    store.open();
    store.list(9, 26, QStringLiteral("A"));
    // The closing "End" paragraph keeps the X line from being the document's last, so its
    // paragraph end can be compared too.
    memo({QStringLiteral("Busy: #BusyStatus Meet: [#MeetingStatus][#Meeting] Req: #ResponseRequested Resp: #ResponseStatus"),
          QStringLiteral("Rem: [#ReminderMinutesBeforeStart][#Reminder] Imp: #Importance Label: #ColorLabel/#LabelColor"),
          QStringLiteral("Rule: [#RecurrenceType][#RecurrencePattern] Cat: #Categories"),
          QStringLiteral("Required: #Required Optional: #Optional"), QStringLiteral("All: [#Attendees]"),
          QStringLiteral("R: #RequiredDetail"), QStringLiteral("O: #OptionalDetail"), QStringLiteral("X: [#ResourceDetail]"),
          QStringLiteral("End")});

    const QString meeting = printed(QStringLiteral("Budget review"));
    // The organizer is treated differently by field: left out of #Required, but first in
    // #Attendees and in #RequiredDetail, there with "Organized". The room is in #Attendees and
    // #ResourceDetail and in neither the required nor the optional names. The detail fields put
    // each person in a paragraph of their own, hence the \r inside the expected text.
    const QStringList expected = {
        QStringLiteral("Busy: Busy Meet: [Meeting (Mira Okonkwo)][Meeting] Req: Yes Resp: Organized\r"),
        QStringLiteral("Rem: [15][15] Imp: ! Label: Business/Business\r"),
        QStringLiteral("Rule: [weekly][every week on Monday until 1/4/2027] Cat: Business, Finance\r"),
        QStringLiteral("Required: Sam Kestrel; Tomasz W Optional: Elodie M; Priya R\r"),
        QStringLiteral("All: [Mira Okonkwo; Sam Kestrel; Tomasz W; Elodie M; Priya R; Room Ashby]\r"),
        QStringLiteral("R: Mira Okonkwo <mira@harbour.example> Organized\rSam Kestrel <sam@harbour.example> Accepted\r"
                       "Tomasz W <tomasz@pine.example> Declined\r"),
        QStringLiteral("O: Elodie M <elodie@atelier.example> Tentative\rPriya R <priya@harbour.example> Not responded\r"),
        QStringLiteral("X: [Room Ashby <ashby@harbour.example> Accepted]\r"),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(meeting.contains(line)) << line.toStdString() << "\n--- in ---\n" << visible(meeting).toStdString();

    // No attendees: the organizer alone, empty details; a reminder at the start shows nothing.
    const QString quiet = printed(QStringLiteral("Quiet hour"));
    // Empty fields must leave their paragraph and the fixed text around them in place, as in "X:
    // []". Busy status 3 prints as "Out of Office", and with meeting status 0 both meeting fields
    // stay empty although there is an organizer.
    for (const QString& line : {QStringLiteral("Busy: Out of Office Meet: [][] Req: No Resp: None\r"),
                                QStringLiteral("Rem: [][] Imp:  Label: None/None\r"), QStringLiteral("Rule: [][] Cat: \r"),
                                QStringLiteral("All: [Sam Kestrel]\r"), QStringLiteral("X: []\r")})
        EXPECT_TRUE(quiet.contains(line)) << line.toStdString() << "\n--- in ---\n" << visible(quiet).toStdString();
}

// Birthdays are matched by month and day, whatever the birth year. Someone born on 29 February is
// listed on 1 March in 2027, which has no such day, and on 29 February in 2028, so Leap Lee must
// be missing on 1 March 2028.
TEST_F(AppointmentPrinterTest, BirthdaysStandInTheHeadingOfTheirDay)
{
    store.contact(QStringLiteral("c1"), "BEGIN:VCARD\nVERSION:3.0\nFN:Anna Berg\nN:Berg;Anna;;;\nBDAY:1980-03-01\nEND:VCARD\n");
    store.contact(QStringLiteral("c2"), "BEGIN:VCARD\nVERSION:3.0\nFN:Leap Lee\nN:Lee;Leap;;;\nBDAY:1984-02-29\nEND:VCARD\n");
    store.contact(QStringLiteral("c3"), "BEGIN:VCARD\nVERSION:3.0\nFN:Carl Dunn\nN:Dunn;Carl;;;\nBDAY:1990-03-02\nEND:VCARD\n");
    // A contact without a birthday and a contact group must neither stop the search nor show up in
    // a heading.
    store.contact(QStringLiteral("c4"), "BEGIN:VCARD\nVERSION:3.0\nFN:Nobody Born\nN:Born;Nobody;;;\nEND:VCARD\n");
    store.contact(QStringLiteral("c5"), "BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:Team\nMEMBER:mailto:team@depot.example\nEND:VCARD\n");
    // The leading digits fix the order, because list sorts by subject. Two appointments share 1
    // March 2027 to show that the second one does not repeat the heading.
    store.event(QStringLiteral("a1"), vevent("a1", "1 Morning", "DTSTART:20270301T090000\nDTEND:20270301T100000\n"));
    store.event(QStringLiteral("a2"), vevent("a2", "2 Noon", "DTSTART:20270301T120000\nDTEND:20270301T130000\n"));
    store.event(QStringLiteral("a3"), vevent("a3", "3 Next", "DTSTART:20270302T100000\nDTEND:20270302T110000\n"));
    store.event(QStringLiteral("a4"), vevent("a4", "4 Leap day", "DTSTART:20280229T100000\nDTEND:20280229T110000\n"));
    store.event(QStringLiteral("a5"), vevent("a5", "5 Leap year", "DTSTART:20280301T100000\nDTEND:20280301T110000\n"));
    store.event(QStringLiteral("a6"), vevent("a6", "6 Nobody's day", "DTSTART:20280101T100000\nDTEND:20280101T110000\n"));
    store.open();
    store.list(9, 26, QStringLiteral("A"));
    // The part between <% and %> is repeated for each item, while "Days" and "Below" must appear
    // once, around the whole list.
    makeTemplate(app::state().settings.TemplateDir + QStringLiteral("AReport.dotx"),
                 paragraphs({QStringLiteral("Days"), QStringLiteral("<%#CRLF{#StartDateShort}{#Birthdays}#Subject%>"),
                             QStringLiteral("Below")}));
    const word::Document doc = show(QStringLiteral("AReport.dotx"));
    ASSERT_FALSE(doc.isNothing());
    const QString text = doc.Content().Text();
    // Date and birthdays are filled for the first item of a day and empty for the next, so "2
    // Noon" follows "{}{}". #CRLF yields an empty paragraph where a new day begins, but not before
    // the first one. The last day has a date and empty birthday braces, since nobody was born on 1
    // January.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Days\r{3/1/2027}{Anna Berg, Leap Lee}1 Morning\r{}{}2 Noon\r"
                                               "\r{3/2/2027}{Carl Dunn}3 Next\r\r{2/29/2028}{Leap Lee}4 Leap day\r"
                                               "\r{3/1/2028}{Anna Berg}5 Leap year\r\r{1/1/2028}{}6 Nobody's day\rBelow")))
        << visible(text).toStdString();
}

// The series falls on Mondays from 4 January 2027. The 11th is deleted by EXDATE and the 18th
// replaced by an entry on Tuesday the 19th at 14:00, which leaves the 4th, 19th and 25th for
// January.
TEST_F(AppointmentPrinterTest, SeriesOverADateRangeShowsTheMovedOccurrenceAndNotTheDeletedOne)
{
    store.event(QStringLiteral("s1"),
                vevent("s1", "Planning", "DTSTART:20270104T093000\nDTEND:20270104T103000\nRRULE:FREQ=WEEKLY;BYDAY=MO\n"
                                         "EXDATE:20270111T093000\n") +
                    vevent("s1", "Planning (moved)", "RECURRENCE-ID:20270118T093000\nDTSTART:20270119T140000\n"
                                                     "DTEND:20270119T150000\n"));
    store.open();
    // The find's way: the calendar sorted by start, occurrences included, over January.
    const Variant items = app::state().session.OutlookApp.get(QStringLiteral("Session"))
                              .call(QStringLiteral("GetDefaultFolder"), {9})
                              .get(QStringLiteral("Items"));
    // As in Outlook, recurrences are expanded on a collection sorted by start, so the sort comes
    // before IncludeRecurrences and both before Restrict. The rule has no COUNT or UNTIL; the date
    // range is what keeps the enumeration finite.
    items.call(QStringLiteral("Sort"), {QStringLiteral("[Start]")});
    items.set(QStringLiteral("IncludeRecurrences"), true);
    // This is an overlap test: an appointment counts when it starts by the end of the range and
    // ends after its beginning, so one reaching into January from December would be found as well.
    const QString filter = QStringLiteral("[Start]<='%1' and [End]>'%2'")
                               .arg(app::FilterDateText(QDateTime(QDate(2027, 1, 31), QTime(23, 59))),
                                    app::FilterDateText(QDateTime(QDate(2027, 1, 1), QTime(0, 0))));
    auto& list = app::state().items;
    // The list is filled by hand because StoreBuilder::list takes the folder's items without
    // expanding recurrences and sorts them by subject.
    list.ItemList = items.call(QStringLiteral("Restrict"), {filter}).toObject()->enumerate();
    list.ListClass = 26;
    list.TypeLetter = QStringLiteral("A");
    ASSERT_EQ(list.count(), 3);

    // table splits a row at the bars, so this string makes four cells, the second holding both
    // times joined by a hyphen.
    makeTemplate(app::state().settings.TemplateDir + QStringLiteral("ATable.dotx"),
                 table({QStringLiteral("Day"), QStringLiteral("Time"), QStringLiteral("Subject"), QStringLiteral("Rule")},
                       {QStringLiteral("#StartDateShort|#StartTimeShort-#EndTimeShort|#Subject|#RecurrencePattern")}));
    const word::Document doc = show(QStringLiteral("ATable.dotx"));
    ASSERT_FALSE(doc.isNothing());
    const word::Table t = doc.Tables().Item(1);
    // One header row and one row for each of the three occurrences.
    ASSERT_EQ(t.Rows().Count(), 4) << visible(tableText(doc)).toStdString();
    // A cell's text ends with its end-of-cell mark, characters 13 and 7. They are cut off in
    // whatever order they come, so the rest can be compared exactly.
    auto cell = [&](long r, long c) {
        QString s = t.Cell(r, c).Range().Text();
        while (s.endsWith(QChar(7)) || s.endsWith(QChar(13)))
            s.chop(1);
        return s;
    };
    // An endless series has no "until" part. The moved occurrence shows the rule of its series
    // too, although its own entry has no RRULE.
    const QString rule = QStringLiteral("every week on Monday");
    const QStringList rows[] = {
        {"1/4/2027", "9:30 AM-10:30 AM", "Planning", rule},
        {"1/19/2027", "2:00 PM-3:00 PM", "Planning (moved)", rule},
        {"1/25/2027", "9:30 AM-10:30 AM", "Planning", rule},
    };
    // Table rows and cells count from 1 and row 1 is the header, so rows[0][0] is compared with
    // cell (2, 1).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(cell(r + 2, c + 1).toStdString(), rows[r][c].toStdString()) << "row " << r + 2 << " cell " << c + 1;
}

// An all-day and a timed appointment on the same day go through the same template row, so a
// difference in look can come only from the kind of appointment. The word "allday" stands in the
// template's file name and nowhere in its table.
TEST_F(AppointmentPrinterTest, AlldayTableRowsAreLighterAndTimedRowsKeepTheTemplatesLook)
{
    // The letters A and B put the all-day appointment first in the list sorted by subject, and so
    // into table row 2, with the timed one in row 3.
    store.event(QStringLiteral("x"), vevent("x", "A Christmas", "DTSTART;VALUE=DATE:20261225\nDTEND;VALUE=DATE:20261226\n"));
    store.event(QStringLiteral("d"), vevent("d", "B Dentist", "DTSTART:20261225T081500\nDTEND:20261225T090000\n"));
    store.open();
    store.list(9, 26, QStringLiteral("A"));
    // The helper table makes cells without a style. This test needs a grey background, a border
    // and the bold 12 pt style P1 in the item row, so that taking them away can be seen.
    const QByteArray styles =
        " <style:style style:name=\"C1\" style:family=\"table-cell\"><style:table-cell-properties "
        "fo:background-color=\"#c0c0c0\" fo:border=\"0.5pt solid #000000\"/></style:style>\n";
    QByteArray body = "<table:table table:name=\"Table1\"><table:table-column table:number-columns-repeated=\"2\"/>\n"
                      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p text:style-name=\"P2\">When</text:p>"
                      "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p text:style-name=\"P2\">What</text:p>"
                      "</table:table-cell></table:table-row>\n<table:table-row>";
    for (const char* cell : {"#StartShort #StartTimeShort", "#Subject"})
        body += QByteArray("<table:table-cell table:style-name=\"C1\" office:value-type=\"string\"><text:p text:style-name=\"P1\">") +
                cell + "</text:p></table:table-cell>";
    body += "</table:table-row>\n</table:table>\n";
    makeTemplate(app::state().settings.TemplateDir + QStringLiteral("ATable allday.dotx"), body, styles);

    const word::Document doc = show(QStringLiteral("ATable allday.dotx"));
    ASSERT_FALSE(doc.isNothing());
    const word::Table t = doc.Tables().Item(1);
    ASSERT_EQ(t.Rows().Count(), 3) << visible(tableText(doc)).toStdString();
    EXPECT_TRUE(t.Cell(2, 2).Range().Text().startsWith(QStringLiteral("A Christmas")));
    EXPECT_TRUE(t.Cell(3, 2).Range().Text().startsWith(QStringLiteral("B Dentist")));
    const word::Row allDay = t.Rows().Item(2), timed = t.Rows().Item(3);
    // The all-day row must have lost what the template row sets: 11 pt instead of 12, not bold, no
    // fill colour and no top border. The timed row below keeps P1's size and weight.
    EXPECT_DOUBLE_EQ(allDay.Range().Font().Size(), 11.0);
    EXPECT_FALSE(allDay.Range().Font().Bold());
    EXPECT_EQ(allDay.Cells().Shading().BackgroundPatternColor(), word::wdColorAutomatic);
    EXPECT_EQ(allDay.Cells().Borders(word::wdBorderTop).LineStyle(), word::wdLineStyleNone);
    EXPECT_DOUBLE_EQ(timed.Range().Font().Size(), 12.0);
    EXPECT_TRUE(timed.Range().Font().Bold());
}

// Entries with a missing end, an unknown frequency, a frequency without wording, a very long
// series and an attendee without an address. A gap in one field must not keep the others from
// being printed.
TEST_F(AppointmentPrinterTest, AppointmentsTheStoreCanOnlyPartlyDescribePrintWhatTheyHave)
{
    store.event(QStringLiteral("b1"), vevent("b1", "No end", "DTSTART:20261221T090000\n"));
    store.event(QStringLiteral("b2"), vevent("b2", "Bad rule", "DTSTART:20261221T100000\nDTEND:20261221T110000\n"
                                                               "RRULE:FREQ=FORTNIGHTLY;BYDAY=XX\n"));
    store.event(QStringLiteral("b3"), vevent("b3", "Hourly", "DTSTART:20261221T100000\nDTEND:20261221T101500\n"
                                                             "RRULE:FREQ=HOURLY;INTERVAL=2;COUNT=4\n"));
    // The last of 10000 daily occurrences lies 9999 days after the first, on 7 May 2054. The
    // expected text computes it the same way.
    store.event(QStringLiteral("b4"), vevent("b4", "Ten thousand", "DTSTART:20261221T070000\nDTEND:20261221T071500\n"
                                                                   "RRULE:FREQ=DAILY;COUNT=10000\n"));
    store.event(QStringLiteral("b5"), vevent("b5", "Anonymous guest",
                                             "DTSTART:20261221T120000\nDTEND:20261221T130000\n"
                                             "ORGANIZER;CN=Sam Kestrel:mailto:sam@harbour.example\n"
                                             "ATTENDEE;CN=Guest;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:\n"
                                             "ATTENDEE;CN=Bo;ROLE=REQ-PARTICIPANT;PARTSTAT=DECLINED:mailto:bo@harbour.example\n"));
    store.open();
    store.list(9, 26, QStringLiteral("A"));
    memo({QStringLiteral("#Subject: #StartShort to [#EndShort] (#DurationText)"), QStringLiteral("Rule: [#RecurrencePattern]"),
          QStringLiteral("R: [#RequiredDetail]"), QStringLiteral("End")});
    // "No end" is compared only up to the opening bracket, which leaves its end and duration open.
    // The unknown frequency gives an empty rule. The hourly one runs at 10, 12, 14 and 16 o'clock,
    // so it ends on its first day, and its rule has just the "until" part.
    struct Case {
        const char* subject;
        QStringList lines;
    } cases[] = {
        {"No end", {"No end: 12/21/2026 9:00 AM to [", "Rule: []\r"}},
        {"Bad rule", {"Bad rule: 12/21/2026 10:00 AM to [12/21/2026 11:00 AM] (1 hour)\r", "Rule: []\r"}},
        {"Hourly", {"Hourly: 12/21/2026 10:00 AM to [12/21/2026 10:15 AM] (15 minutes)\r", "Rule: [ until 12/21/2026]\r"}},
        {"Ten thousand",
         {"Ten thousand: 12/21/2026 7:00 AM to [12/21/2026 7:15 AM] (15 minutes)\r",
          "Rule: [every day until " + automation::formatShortDate(QDate(2026, 12, 21).addDays(9999)) + "]\r"}},
        // The calendar library leaves an attendee without an address out; the others are listed.
        {"Anonymous guest", {"R: [Sam Kestrel <sam@harbour.example> Organized\rBo <bo@harbour.example> Declined]\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        QElapsedTimer timer;
        timer.start();
        const QString text = printed(QString::fromLatin1(c.subject));
        // The limit covers creating the document, printing and clean-up for one item. It matters
        // most for "Ten thousand", where finding the end of the series must not take noticeable
        // time.
        EXPECT_LT(timer.elapsed(), 10000);
        for (const QString& line : c.lines)
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n--- in ---\n" << visible(text).toStdString();
    }
}
