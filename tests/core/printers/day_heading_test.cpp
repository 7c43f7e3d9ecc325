// Day headings of the mail printer in shared documents made by the print run: a report with
// three mails of two days, and a "break" table template that starts a new block on a new day.

#include "PrinterFixture.h"

#include "merge/PrintDispatch.h"
#include "merge/PrintRun.h"
#include "printers/MailPrinter.h"
#include "platform/office/ProgIds.h"
#include "platform/win/MessageBox.h"

using namespace qm;
using namespace qm::test;

namespace {

// Builds a plain mail whose subject returns in its body. The same time is written as received and
// as created, so the day does not depend on which of the two is read. The blank line before the
// body ends the headers.
QByteArray mail(const char* subject, const char* received)
{
    return QByteArray("From: Ana Lopes <ana@depot.example>\nTo: Sam <sam@depot.example>\nSubject: ") + subject +
           "\nX-QM-Received-Time: " + received + "\nX-QM-Created: " + received + "\nMIME-Version: 1.0\n\nBody of " +
           subject + "\n";
}

// Turns paragraph marks, line breaks and page breaks into readable words for failure messages. The
// text is taken by value, so the caller's copy stays as it was.
QString visible(QString t) { return t.replace(QChar(13), QStringLiteral("<CR>")).replace(QChar(11), QStringLiteral("<VT>")).replace(QChar(12), QStringLiteral("<FF>")); }

} // namespace

// The three mails are the whole data of these tests: Alpha and Beta share 18 December and Gamma is
// from the 19th, so one step stays within a day and the next crosses into a new one. Each test
// writes a template, and run prints all three mails into a shared document.
class DayHeadingTest : public PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        // The run finds the mail printer through merge::itemPrinters(), so this has to happen
        // before run; TearDown empties the entry again.
        printers::RegisterMailPrinter();
        office::registerProgIds();
        store.mail(QStringLiteral("1"), mail("Alpha", "2026-12-18T09:00:00"));
        store.mail(QStringLiteral("2"), mail("Beta", "2026-12-18T15:00:00"));
        store.mail(QStringLiteral("3"), mail("Gamma", "2026-12-19T10:00:00"));
        store.open();
        store.list(6, 43, QStringLiteral("M"));
    }
    void TearDown() override
    {
        // Closes the documents that the run left open before the base fixture is torn down.
        quitInstancesLeftOpen();
        merge::itemPrinters().PrintMail = nullptr;
        PrinterTest::TearDown();
    }
    // Shows the run's documents and returns the first one.
    word::Document run(ListHost& host)
    {
        int mode = app::PrintMode::Show;
        win::MessageBoxScript boxes;
        merge::PrintSelectedItems(host, mode);
        for (const auto& b : boxes.boxes())
            ADD_FAILURE() << "message: " << b.prompt.toStdString();
        // An ASSERT is not possible in a function that returns a value. The failure is noted here
        // and an empty document returned, which the isNothing check in each test then catches.
        EXPECT_FALSE(merge::instancesLeftOpen().isEmpty());
        if (merge::instancesLeftOpen().isEmpty())
            return {};
        return word::Application::from(merge::instancesLeftOpen().last())->Documents().Item(1);
    }
};

// Follows one block through the three mails: which of its parts appear depends on whether the mail
// before it was of the same day.
TEST_F(DayHeadingTest, ReportPutsAHeadingAndASeparatorBeforeEachNewDayOnly)
{
    // The part between <% and %> is repeated for each mail, while "Mails" and "Below" appear once.
    // The braces around the date make it visible when the date comes out empty.
    makeTemplate(app::state().settings.TemplateDir + QStringLiteral("MReport.dotx"),
                 paragraphs({QStringLiteral("Mails"), QStringLiteral("<%#CRLF{#TimeDateLong}#Subject #TimeTime%>"),
                             QStringLiteral("Below")}));
    ListHost host(3, QStringLiteral("MReport.dotx"), 6);
    const word::Document doc = run(host);
    ASSERT_FALSE(doc.isNothing());
    const QString text = doc.Content().Text();
    // Alpha opens the first day: the date is printed, but #CRLF gives nothing since no block
    // stands before it. Beta is of the same day, so both are empty and "{}" remains. Gamma starts
    // a new day, so #CRLF adds the empty paragraph and the new date follows.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Mails\r{Friday, 18. December 2026}Alpha 9:00 AM\r{}Beta 3:00 PM\r"
                                               "\r{Saturday, 19. December 2026}Gamma 10:00 AM\rBelow")))
        << visible(text).toStdString();
}

// Separators follow the group here, while the date text still follows the day, and the two changes
// fall on different mails.
TEST_F(DayHeadingTest, ReportGroupedByAnotherColumnOpensAHeadingForEachNewGroup)
{
    makeTemplate(app::state().settings.TemplateDir + QStringLiteral("MReport.dotx"),
                 paragraphs({QStringLiteral("<%#CRLF{#TimeDateLong}#Subject%>"), QStringLiteral("End")}));
    ListHost host(3, QStringLiteral("MReport.dotx"), 2);
    // One group text per mail, in list order. The group changes at Beta and the day at Gamma, so
    // Beta gets the separator with empty braces, and Gamma, still in group "Bo", gets the date
    // without a separator.
    host.groups_ = QStringList{QStringLiteral("Ana"), QStringLiteral("Bo"), QStringLiteral("Bo")};
    const word::Document doc = run(host);
    ASSERT_FALSE(doc.isNothing());
    const QString text = doc.Content().Text();
    // Beta: same day, other group: a new heading block, but the date texts see the same day.
    EXPECT_TRUE(text.startsWith(QStringLiteral("{Friday, 18. December 2026}Alpha\r\r{}Beta\r"
                                               "{Saturday, 19. December 2026}Gamma\r")))
        << visible(text).toStdString();
}

// A new day does not split the table here; the heading row is repeated inside it.
TEST_F(DayHeadingTest, BreakTableTemplateStartsANewBlockOnANewDay)
{
    // The first list gives the heading cells; in the row below, the bar parts the cells.
    makeTemplate(app::state().settings.TemplateDir + QStringLiteral("MTable break.dotx"),
                 table({QStringLiteral("Day"), QStringLiteral("Subject")}, {QStringLiteral("#TimeDate|#Subject")}));
    ListHost host(3, QStringLiteral("MTable break.dotx"), 6);
    const word::Document doc = run(host);
    ASSERT_FALSE(doc.isNothing());
    ASSERT_GE(doc.Tables().Count(), 1);
    const word::Table t = doc.Tables().Item(1);
    QStringList rows;
    for (long r = 1; r <= t.Rows().Count(); ++r)
        rows << visible(t.Rows().Item(r).Range().Text());
    EXPECT_EQ(doc.Tables().Count(), 1) << rows.join(QStringLiteral(" / ")).toStdString();
    // Heading, Alpha, Beta, the repeated heading and Gamma make five rows. Without the new block
    // there would be four.
    ASSERT_EQ(rows.size(), 5) << rows.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(rows[1].contains(QStringLiteral("12/18/2026")) && rows[1].contains(QStringLiteral("Alpha"))) << rows[1].toStdString();
    // Beta is of the same day as the row above it, so its day cell has to stay empty.
    EXPECT_TRUE(!rows[2].contains(QStringLiteral("12/18/2026")) && rows[2].contains(QStringLiteral("Beta"))) << rows[2].toStdString();
    EXPECT_TRUE(rows[3].contains(QStringLiteral("Day")) && rows[3].contains(QStringLiteral("Subject"))) << rows[3].toStdString();
    EXPECT_TRUE(rows[4].contains(QStringLiteral("12/19/2026")) && rows[4].contains(QStringLiteral("Gamma"))) << rows[4].toStdString();
}

// The same mails and cells as in the test before, but with "pagebreak" in the file name the second
// day goes into a table of its own.
TEST_F(DayHeadingTest, PagebreakTableTemplateStartsANewTableOnANewDay)
{
    makeTemplate(app::state().settings.TemplateDir + QStringLiteral("MTable pagebreak.dotx"),
                 table({QStringLiteral("Day"), QStringLiteral("Subject")}, {QStringLiteral("#TimeDate|#Subject")}));
    ListHost host(3, QStringLiteral("MTable pagebreak.dotx"), 6);
    const word::Document doc = run(host);
    ASSERT_FALSE(doc.isNothing());
    ASSERT_EQ(doc.Tables().Count(), 2);
    // Table and row numbers count from 1, while the lists returned here count from 0, so first[0]
    // is the heading row.
    auto rowsOf = [&](long n) {
        QStringList rows;
        const word::Table t = doc.Tables().Item(n);
        for (long r = 1; r <= t.Rows().Count(); ++r)
            rows << visible(t.Rows().Item(r).Range().Text());
        return rows;
    };
    const QStringList first = rowsOf(1), second = rowsOf(2);
    ASSERT_EQ(first.size(), 3) << first.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(first[1].contains(QStringLiteral("Alpha")) && first[2].contains(QStringLiteral("Beta")));
    // The new table repeats the heading, so Gamma alone makes two rows.
    ASSERT_EQ(second.size(), 2) << second.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(second[0].contains(QStringLiteral("Day")));
    EXPECT_TRUE(second[1].contains(QStringLiteral("12/19/2026")) && second[1].contains(QStringLiteral("Gamma"))) << second[1].toStdString();
}

TEST_F(DayHeadingTest, BreakWordsInTheTemplateFolderDoNotSwitchATableTemplate)
{
    // A home folder such as /home/cbreak: only the file name chooses "break" and "pagebreak".
    app::state().settings.TemplateDir = tempDir() + QStringLiteral("/home/cbreak/pagebreak/");
    makeTemplate(app::state().settings.TemplateDir + QStringLiteral("MTable.dotx"),
                 table({QStringLiteral("Day"), QStringLiteral("Subject")}, {QStringLiteral("#TimeDate|#Subject")}));
    ListHost host(3, QStringLiteral("MTable.dotx"), 6);
    const word::Document doc = run(host);
    ASSERT_FALSE(doc.isNothing());
    // A "pagebreak" taken from the folder would give two tables here, as in the test before.
    ASSERT_EQ(doc.Tables().Count(), 1);
    const word::Table t = doc.Tables().Item(1);
    QStringList rows;
    for (long r = 1; r <= t.Rows().Count(); ++r)
        rows << visible(t.Rows().Item(r).Range().Text());
    // One heading and three mails. A "break" taken from the folder would repeat the heading before
    // Gamma and give five rows.
    ASSERT_EQ(rows.size(), 4) << rows.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(rows[1].contains(QStringLiteral("Alpha")) && rows[2].contains(QStringLiteral("Beta")) &&
                rows[3].contains(QStringLiteral("Gamma")))
        << rows.join(QStringLiteral(" / ")).toStdString();
}
