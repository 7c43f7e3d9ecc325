// The task, note and journal printers in the office, on templates and stores the tests make: the
// task's words, reminder, work times, recurrence and its heading by start date; notes of every
// colour; journal entries of known, unknown and missing types with their time forms.

#include "PrinterFixture.h"

#include "merge/DurationText.h"
#include "merge/PrintDispatch.h"
#include "platform/office/ProgIds.h"
#include "printers/JournalPrinter.h"
#include "printers/NotePrinter.h"
#include "printers/TaskPrinter.h"

#include <QRegularExpression>

using namespace qm;
using namespace qm::test;

namespace {

// Word text ends paragraphs with character 13 and breaks lines with character 11. Neither shows in
// a failure message, so they are spelled out. The text is taken by value because replace changes
// it in place.
QString visible(QString t) { return t.replace(QChar(13), QStringLiteral("<CR>")).replace(QChar(11), QStringLiteral("<VT>")); }

// Wraps the given property lines in a component with fixed stamps. The lines must be empty or end
// with a newline, since END follows them directly; without it the last property and END would
// become one line.
QByteArray component(const char* kind, const char* uid, const char* summary, const QByteArray& lines)
{
    return QByteArray("BEGIN:") + kind + "\nUID:" + uid + "\nDTSTAMP:20261201T080000Z\nCREATED:20261201T080000Z\nSUMMARY:" +
           summary + "\n" + lines + "END:" + kind + "\n";
}

// Looks for each line anywhere in the text, in no particular order. An expectation that ends in
// "\r" also pins the end of its paragraph, so surplus text there fails the test.
void expectLines(const QString& text, const QStringList& lines)
{
    for (const QString& line : lines)
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n--- in ---\n" << visible(text).toStdString();
}

} // namespace

// Serves tasks, notes and journal entries alike. A test fills the store, opens and lists it,
// writes a template with memo and then calls printed once per item; tests of a whole run go
// through ListHost and showRun instead.
class TaskPrinterTest : public PrinterTest {
protected:
    void TearDown() override
    {
        quitInstancesLeftOpen();
        // The printer table outlives the test. Only the task entry is cleared here, so a test that
        // registers other printers has to clear those itself.
        merge::itemPrinters().PrintTask = nullptr;
        PrinterTest::TearDown();
    }
    void memo(const char* name, const QStringList& lines)
    {
        // The path is kept for the later calls of printed, which make each new document from it.
        templatePath_ = makeTemplate(app::state().settings.TemplateDir + QString::fromLatin1(name), paragraphs(lines));
    }
    // One document for the item, as the run makes it, and its text after the clean-up.
    template <class Printer>
    QString printed(const QString& subject, Printer print)
    {
        // The printers take their three numbers by reference, so they need variables. Positions in
        // the list start at 1, which makes anything above 0 a hit. Each document counts as a run
        // of its own: without the reset, heading state of the item before could reach this one.
        newDocument(templatePath_);
        int mode = 0, index = store.indexOf(subject), docMode = 0;
        EXPECT_GT(index, 0) << subject.toStdString();
        merge::groupState().resetForRun();
        print(mode, index, docMode);
        return finishedText();
    }
    QString printedTask(const QString& subject)
    {
        // The task printer wants the template's path as a fourth argument. The note and journal
        // printers do without it and are passed to printed directly.
        return printed(subject, [&](int& m, int& i, int& d) { printers::PrintTask(m, i, d, templatePath_); });
    }
    QString templatePath_;
};

TEST(TaskWorkTime, HalfADayAndMoreIsScaledToWorkingDays)
{
    // From 240 minutes up the value is tripled, so that eight working hours fill a day of 24. 480
    // becomes 1440, which is "1 day"; 240 becomes 720, "0.5 days"; 300 becomes 900, "15 hours".
    // 239 lies just below the limit and stays in minutes. The tripling must also not overflow:
    // 2000000000 times three is beyond a 32-bit int.
    struct Case {
        int minutes;
        const char* text;
    } cases[] = {
        {480, "1 day"}, {240, "0.5 days"}, {1440, "3 days"}, {300, "15 hours"}, {239, "239 minutes"},
    };
    // Singular and plural of each unit, in the order minute, hour, day. Exactly 1 takes the
    // singular, while 0.5 takes the plural.
    const QString words = QStringLiteral("minute/minutes/hour/hours/day/days");
    for (const Case& c : cases)
        EXPECT_EQ(merge::DurationText(printers::ScaledWorkMinutes(c.minutes), words).toStdString(), c.text) << c.minutes;
    // A tripled value that would not fit stays as it is.
    EXPECT_EQ(printers::ScaledWorkMinutes(2000000000), 2000000000);
}

TEST_F(TaskPrinterTest, TaskGetsItsWordsReminderWorkTimesAndRule)
{
    // The trigger counts from the end of the task, so 9 hours 30 after the start of the due date
    // gives 12/23/2026 9:30 AM. The rule has no end date of its own: three Tuesdays from December
    // 15 are the 15th, 22nd and 29th, hence "until 12/29/2026".
    store.task(QStringLiteral("t1"),
               component("VTODO", "t1", "Send invoices",
                         "DTSTART;VALUE=DATE:20261215\nDUE;VALUE=DATE:20261223\n"
                         "PERCENT-COMPLETE:40\nX-QM-TASK-STATUS:1\nPRIORITY:1\nCATEGORIES:Finance\nX-QM-DELEGATION-STATE:2\n"
                         "X-QM-OWNERSHIP:1\nX-QM-RESPONSE-STATE:3\nX-QM-TEAM-TASK:TRUE\nX-QM-TOTAL-WORK:480\n"
                         "X-QM-ACTUAL-WORK:240\nRRULE:FREQ=WEEKLY;BYDAY=TU;COUNT=3\n"
                         "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:r\nTRIGGER;RELATED=END:PT9H30M\nEND:VALARM\n"));
    // Delegation state 7 and status 9 have no word. A trigger of zero puts the reminder at
    // midnight of the due date. Percentage and actual work are left out, and are expected as "0%"
    // and "0 hours".
    store.task(QStringLiteral("t2"),
               component("VTODO", "t2", "Odd states",
                         "DTSTART;VALUE=DATE:20261216\nDUE;VALUE=DATE:20261218\nX-QM-DELEGATION-STATE:7\nX-QM-TASK-STATUS:9\n"
                         "X-QM-TOTAL-WORK:239\nBEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:r\nTRIGGER;RELATED=END:PT0M\nEND:VALARM\n"));
    store.open();
    store.list(13, 48, QStringLiteral("T"));
    // #StartDate is also the beginning of #StartDateDate, #StartDateLong and #StartDateTime. If
    // the short name were filled first, it would leave "Long" or "Time" behind its date, so this
    // template also tests that the longer names are kept whole.
    memo("TMemo.dotx", {QStringLiteral("Day: [#StartDateDate|#StartDateLong|#StartDateTime]"),
                        QStringLiteral("Dates: #StartDate|#DueDate|#DateCompleted"),
                        QStringLiteral("Done: #PercentComplete Status: #Status Team: [#TeamTask]"),
                        QStringLiteral("Deleg: #DelegationState Own: #Ownership Resp: #ResponseState"),
                        QStringLiteral("Rem: [#ReminderTime] Work: #TotalText/#ActualText"),
                        QStringLiteral("Rule: [#RecurrenceType][#RecurrencePattern] Imp: [#Importance] Cat: #Categories"),
                        QStringLiteral("End")});
    // The start is a date without a time, so #StartDateTime comes out empty, and so does
    // #DateCompleted for a task still in progress.
    expectLines(printedTask(QStringLiteral("Send invoices")),
                {"Day: [12/15/2026|Tuesday, 15. December 2026|]\r", "Dates: 12/15/2026|12/23/2026|\r",
                 "Done: 40% Status: In progress Team: [Yes]\r", "Deleg: Accepted Own: Delegated task Resp: Decline\r",
                 "Rem: [12/23/2026 9:30 AM] Work: 1 day/0.5 days\r",
                 "Rule: [weekly][every week on Tuesday until 12/29/2026] Imp: [!] Cat: Finance\r"});
    // Values without a word show the number; a reminder at midnight shows weekday and date; the
    // English texts have no word for a simple task response.
    expectLines(printedTask(QStringLiteral("Odd states")),
                {"Done: 0% Status: 9 Team: []\r", "Deleg: 7 Own: Own task Resp: \r",
                 "Rem: [Fri 12/18/2026] Work: 239 minutes/0 hours\r", "Rule: [][] Imp: [] Cat: \r"});
}

TEST_F(TaskPrinterTest, TasksWithoutAStartDateShareOneEmptyHeading)
{
    // This test goes through a whole run, which finds the printer in the registered table, instead
    // of calling PrintTask itself.
    printers::RegisterTaskPrinter();
    office::registerProgIds();
    store.task(QStringLiteral("a"), component("VTODO", "a", "1 Someday", "DUE;VALUE=DATE:20270110\n"));
    store.task(QStringLiteral("b"), component("VTODO", "b", "2 Later", ""));
    store.task(QStringLiteral("c"), component("VTODO", "c", "3 Dated", "DTSTART;VALUE=DATE:20270108\n"));
    store.task(QStringLiteral("d"), component("VTODO", "d", "4 Same day", "DTSTART;VALUE=DATE:20270108\nCATEGORIES:Late\n"));
    store.open();
    store.list(13, 48, QStringLiteral("T"));
    // The part between "<%" and "%>" is repeated for each task. The braces around the two heading
    // placeholders make an empty heading visible in the result.
    makeTemplate(app::state().settings.TemplateDir + QStringLiteral("TReport.dotx"),
                 paragraphs({QStringLiteral("Tasks"), QStringLiteral("<%#CRLF{#StartDateDate}{#StartDateLong}#Subject [#Categories]%>"),
                             QStringLiteral("Below")}));
    ListHost host(4, QStringLiteral("TReport.dotx"), 2);
    showRun(host);
    const QStringList texts = textsLeftOpen();
    ASSERT_EQ(texts.size(), 1);
    // The first two tasks have no start date and follow each other without a gap. The third begins
    // a new date: #CRLF gives the extra "\r" and the heading is filled. The fourth has the same
    // date, so its heading stays empty and no gap is added. Text after "Below" is not compared.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Tasks\r{}{}1 Someday []\r{}{}2 Later []\r\r{1/8/2027}{Friday, 8. January 2027}"
                                                   "3 Dated []\r{}{}4 Same day [Late]\rBelow")))
        << visible(texts[0]).toStdString();
}

TEST_F(TaskPrinterTest, RegeneratingTasksWithAndWithoutTheLibrary)
{
    // A completion of 150 percent lies outside the usual range. The test therefore asks only for
    // digits and a percent sign, not for a certain number.
    store.task(QStringLiteral("r"), component("VTODO", "r", "Backup log",
                                              "DTSTART;VALUE=DATE:20261218\nDUE;VALUE=DATE:20261218\n"
                                              "RRULE:FREQ=DAILY\nX-QM-REGENERATE:TRUE\nPERCENT-COMPLETE:150\n"));
    memo("TMemo.dotx", {QStringLiteral("Rule: [#RecurrenceType][#RecurrencePattern] Done: #PercentComplete")});
    store.open(false);
    store.list(13, 48, QStringLiteral("T"));
    const QString without = printedTask(QStringLiteral("Backup log"));
    // Opened with false, the store yields only the combined wording "daily/weekly". Opened with
    // true, as further down, it tells that the rule is daily.
    expectLines(without, {"Rule: [daily/weekly][every day/week (regenerate after completion)] Done: "});
    // The percent is whatever the store has; it prints, as a number with its sign.
    EXPECT_TRUE(without.contains(QRegularExpression(QStringLiteral("Done: \\d+%")))) << visible(without).toStdString();
    // The store can only be opened the other way after a fresh start: first the application goes,
    // then the program's state, then the fixture is set up anew. The task is not added again, and
    // templatePath_ still names the template written above.
    outlook::Application::shutdown();
    app::resetState();
    PrinterTest::SetUp();
    store.open(true);
    store.list(13, 48, QStringLiteral("T"));
    expectLines(printedTask(QStringLiteral("Backup log")), {"Rule: [daily][every day (regenerate after completion)] Done: "});
}

TEST_F(TaskPrinterTest, NotesOfEveryColourAndOneWithoutText)
{
    // The first five have a colour word and 9 has none, so the last note must show its number.
    const char* colours[] = {"0", "1", "2", "3", "4", "9"};
    int n = 0;
    for (const char* c : colours) {
        ++n;
        // The temporaries behind constData live until the end of this statement, and component has
        // copied their text by then. Only the sixth note gets no DESCRIPTION, which tests the
        // empty body.
        store.note(QStringLiteral("n%1").arg(n),
                   component("VJOURNAL", QByteArray("n" + QByteArray::number(n)).constData(),
                             QByteArray("Note " + QByteArray::number(n)).constData(),
                             QByteArray("X-QM-KIND:NOTE\nDTSTART:20261218T100000\nX-QM-NOTE-COLOR:") + c +
                                 "\nCATEGORIES:Depot\n" + (n == 6 ? "" : "DESCRIPTION:Text of the note\n")));
    }
    store.open();
    store.list(12, 44, QStringLiteral("N"));
    memo("NMemo.dotx", {QStringLiteral("Colour: #Color Cat: #Categories Imp: [#Importance]"), QStringLiteral("Body: [#Body]"),
                        QStringLiteral("End")});
    // In the order of the colour values above. The loop index starts at 0 while the notes are
    // numbered from 1, so words[0] belongs to "Note 1".
    const char* words[] = {"Blue", "Green", "Pink", "Yellow", "White", "9"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(words[i]);
        const QString text = printed(QStringLiteral("Note %1").arg(i + 1), [](int& m, int& x, int& d) { printers::PrintNote(m, x, d); });
        // The closing bracket is expected only for the note without text. For the others, what
        // follows the text is left open.
        expectLines(text, {QStringLiteral("Colour: %1 Cat: Depot Imp: []\r").arg(QString::fromLatin1(words[i])),
                           i == 5 ? QStringLiteral("Body: []") : QStringLiteral("Body: [Text of the note")});
    }
}

TEST_F(TaskPrinterTest, JournalEntriesOfKnownUnknownAndMissingTypes)
{
    // 90 minutes from 14:10 end at 15:40, and they read as 1.5 hours.
    store.journal(QStringLiteral("j1"), component("VJOURNAL", "j1", "Call Pinecrest",
                                                  "DTSTART:20261218T141000\nX-QM-DURATION:90\nX-QM-JOURNAL-TYPE:Phone Call\n"
                                                  "CATEGORIES:Customers\n"));
    store.journal(QStringLiteral("j2"), component("VJOURNAL", "j2", "Smoke signal", "DTSTART:20261218T090000\n"
                                                                                   "X-QM-DURATION:5\nX-QM-JOURNAL-TYPE:Smoke Signal\n"));
    // Differs from a known type only in its capitals. It must be treated as unknown, so the lookup
    // has to respect case.
    store.journal(QStringLiteral("j3"), component("VJOURNAL", "j3", "Lower case", "DTSTART:20261218T090000\n"
                                                                                 "X-QM-JOURNAL-TYPE:phone call\n"));
    store.journal(QStringLiteral("j4"), component("VJOURNAL", "j4", "No type", "DTSTART:20261218T090000\n"));
    store.open();
    store.list(11, 42, QStringLiteral("J"));
    // The German texts, so that a known type shows a word of its own.
    writeFile(app::state().settings.LangIniPath, readFile(QStringLiteral(QUILLMAR_DATA_DIR "/language/Deutsch.txt")));
    // The table has to be built again after the file was replaced and before the first entry is
    // printed, or the words would still be those loaded earlier.
    app::BuildLanguageTable();
    // #Type, #Start, #End and #Duration are each the beginning of longer names on their line, so
    // they must not be filled inside those.
    memo("JMemo.dotx", {QStringLiteral("Type: #TypeText (#Type)"),
                        QStringLiteral("Start: #StartLong|#StartShort|#StartDay|#StartAmPm|#Start"),
                        QStringLiteral("End: #EndLong|#EndShort|#EndDay|#EndAmPm|#End"),
                        QStringLiteral("Dur: #DurationText|#DurationMin|#Duration Cat: #Categories"), QStringLiteral("End")});
    auto print = [](int& m, int& x, int& d) { printers::PrintJournal(m, x, d); };
    const QString call = printed(QStringLiteral("Call Pinecrest"), print);
    // Weekday and month names follow the system's locale and not the German table, so the
    // expectation is made from the same locale. Fixed names would tie the test to one machine's
    // settings.
    const QString day = QLocale::system().toString(QDate(2026, 12, 18), QStringLiteral("dddd, d. MMMM yyyy"));
    const QString ddd = QLocale::system().toString(QDate(2026, 12, 18), QStringLiteral("ddd"));
    // The comparison is exact to the space: the long form and the AmPm form have two spaces before
    // the time, the short form and plain #Start have one. Only the long form uses the 24-hour
    // clock.
    expectLines(call, {QStringLiteral("Type: Telefonanruf (Phone Call)\r"),
                       QStringLiteral("Start: %1  14:10|12/18/2026 2:10 PM|%2|%2 12/18/2026  2:10 PM|%2 12/18/2026 2:10 PM\r").arg(day, ddd),
                       QStringLiteral("End: %1  15:40|12/18/2026 3:40 PM|%2|%2 12/18/2026  3:40 PM|%2 12/18/2026 3:40 PM\r").arg(day, ddd),
                       QStringLiteral("Dur: 1.5 Stunden|90|1.5 Stunden Cat: Customers\r")});
    // An unknown type has no translation, so both placeholders show the stored name.
    expectLines(printed(QStringLiteral("Smoke signal"), print), {QStringLiteral("Type: Smoke Signal (Smoke Signal)\r")});
    expectLines(printed(QStringLiteral("Lower case"), print), {QStringLiteral("Type: phone call (phone call)\r")});
    // The store gives an entry without a type its default type.
    expectLines(printed(QStringLiteral("No type"), print), {QStringLiteral("Type: Telefonanruf (Phone Call)\r")});
    // A missing value gives an empty text. Qt compares a null string and an empty one as equal, so
    // either passes.
    EXPECT_EQ(printers::JournalTypeText(automation::Variant()), QString());
}

TEST_F(TaskPrinterTest, BundledTaskNoteAndJournalTemplatesShowTheirItems)
{
    printers::RegisterTaskPrinter();
    printers::RegisterNotePrinter();
    printers::RegisterJournalPrinter();
    office::registerProgIds();
    store.task(QStringLiteral("t"), component("VTODO", "t", "Pack pallets", "DTSTART;VALUE=DATE:20261215\nDUE;VALUE=DATE:20261223\n"
                                                                          "PERCENT-COMPLETE:40\nDESCRIPTION:Twelve of them\n"));
    store.note(QStringLiteral("n"), component("VJOURNAL", "n", "Gate code", "X-QM-KIND:NOTE\nDTSTART:20261218T100000\n"
                                                                         "X-QM-NOTE-COLOR:1\nDESCRIPTION:Gate code 4711\n"));
    store.journal(QStringLiteral("j"), component("VJOURNAL", "j", "Call Pinecrest", "DTSTART:20261218T141000\nX-QM-DURATION:90\n"
                                                                                  "X-QM-JOURNAL-TYPE:Phone Call\n"));
    store.open();
    // From here on the bundled templates are used instead of ones made by the test. The path needs
    // its closing slash, because file names are appended to it directly.
    app::state().settings.TemplateDir = QStringLiteral(QUILLMAR_DATA_DIR "/templates/");
    // The letter and the layout make up the template's name: "T" and "Memo" give TMemo.dotx, "J"
    // and "Table" give JTable.dotx. Both layouts of a kind must show the same texts.
    struct Case {
        int folder, cls;
        const char* letter;
        const char* subject;
        QStringList shows;
    } cases[] = {
        {13, 48, "T", "Pack pallets", {"12/23/2026", "In progress", "40%"}},
        {12, 44, "N", "Gate code", {"Green"}},
        {11, 42, "J", "Call Pinecrest", {"Phone Call", "1.5 hours"}},
    };
    for (const Case& c : cases) {
        store.list(c.folder, c.cls, QString::fromLatin1(c.letter));
        for (const char* layout : {"Memo", "Table"}) {
            const QString name = QString::fromLatin1(c.letter) + QString::fromLatin1(layout) + QStringLiteral(".dotx");
            SCOPED_TRACE(name.toStdString());
            // A document left from the round before would be counted again and break the
            // expectation of exactly one text.
            quitInstancesLeftOpen();
            ListHost host(1, name, 0);
            showRun(host);
            const QStringList texts = textsLeftOpen();
            ASSERT_EQ(texts.size(), 1);
            EXPECT_TRUE(texts[0].contains(QString::fromLatin1(c.subject))) << visible(texts[0]).toStdString();
            for (const QString& s : c.shows)
                EXPECT_TRUE(texts[0].contains(s)) << s.toStdString() << "\n" << visible(texts[0]).toStdString();
            // Any "#" counts as an unfilled placeholder, so the items stored above must not
            // contain one themselves.
            EXPECT_FALSE(texts[0].contains(QLatin1Char('#'))) << visible(texts[0]).toStdString();
        }
    }
    // The tear-down clears only the task printer. The note and journal printers registered here go
    // with the whole table.
    merge::itemPrinters() = merge::ItemPrinters{};
}
