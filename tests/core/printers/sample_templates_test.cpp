// The templates that travel with the program print the mails of a store as they are.

#include "PrinterFixture.h"

#include "merge/ExcelSheet.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRun.h"
#include "platform/office/ProgIds.h"
#include "platform/office/excel/Excel.h"
#include "platform/win/MessageBox.h"
#include "printers/MailPrinter.h"

using namespace qm;
using namespace qm::test;

namespace {

// Builds a complete plain text mail for the store. The one time is used both as received and as
// created, so a template may show either without changing the result.
QByteArray mail(const char* subject, const char* from, const char* received, const char* body)
{
    return QByteArray("From: ") + from + "\nTo: Sam Kestrel <sam@depot.example>\nSubject: " + subject +
           "\nX-QM-Received-Time: " + received + "\nX-QM-Created: " + received +
           "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n\n" + body + "\n";
}

} // namespace

class SampleTemplateTest : public PrinterTest {
protected:
    // The mails are written before the store is opened and listed. TemplateDir is set after the
    // base SetUp, so the program's own templates replace the fixture's directory; its trailing
    // slash is needed because template names are appended to it.
    void SetUp() override
    {
        PrinterTest::SetUp();
        printers::RegisterMailPrinter();
        office::registerProgIds();
        store.mail(QStringLiteral("1"), mail("Alpha shipment", "Ana Lopes <ana@depot.example>", "2026-12-18T09:00:00", "First body text"));
        store.mail(QStringLiteral("2"), mail("Beta invoice", "Bo Brandt <bo@depot.example>", "2026-12-18T15:00:00", "Second body text"));
        store.mail(QStringLiteral("3"), mail("Gamma rota", "Cy Dunn <cy@depot.example>", "2026-12-19T10:00:00", "Third body text"));
        store.open();
        store.list(6, 43, QStringLiteral("M"));
        app::state().settings.TemplateDir = QStringLiteral(QUILLMAR_DATA_DIR "/templates/");
    }
    void TearDown() override
    {
        // Office instances that a test left open are closed while the fixture still stands.
        quitInstancesLeftOpen();
        // The printer table is shared by the whole process, so the entry is taken out again and
        // later tests do not find this printer registered.
        merge::itemPrinters().PrintMail = nullptr;
        PrinterTest::TearDown();
    }
    // The texts of every document the run leaves open.
    QStringList show(const QString& templateName)
    {
        ListHost host(3, templateName, 6);
        int mode = app::PrintMode::Show;
        // Message boxes are caught by the script instead of waiting for a user. A clean run shows
        // none, so each one becomes a failure with its text.
        win::MessageBoxScript boxes;
        merge::PrintSelectedItems(host, mode);
        for (const auto& b : boxes.boxes())
            ADD_FAILURE() << "message: " << b.prompt.toStdString();
        QStringList texts;
        for (const auto& o : merge::instancesLeftOpen()) {
            auto docs = word::Application::from(o)->Documents();
            // Documents and tables are counted from 1, as in the Office object model.
            for (long i = 1; i <= docs.Count(); ++i) {
                const word::Document d = docs.Item(i);
                QString t = d.Content().Text();
                // The text of the tables is added behind the document's own, so checks on how a
                // document begins still hold.
                for (long k = 1; k <= d.Tables().Count(); ++k)
                    t += d.Tables().Item(k).Range().Text();
                texts << t;
            }
        }
        return texts;
    }
};

TEST_F(SampleTemplateTest, MemoTableAndReportShowSubjectsSendersAndBodies)
{
    const QStringList memo = show(QStringLiteral("MMemo.dotx"));
    // The memo gives every mail its own document, while the table and the report below put all
    // three into one.
    ASSERT_EQ(memo.size(), 3);
    const char* subjects[] = {"Alpha shipment", "Beta invoice", "Gamma rota"};
    const char* senders[] = {"Ana Lopes <ana@depot.example>", "Bo Brandt <bo@depot.example>", "Cy Dunn <cy@depot.example>"};
    const char* bodies[] = {"First body text", "Second body text", "Third body text"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(subjects[i]);
        EXPECT_TRUE(memo[i].startsWith(QString::fromLatin1(subjects[i]) + QChar(13))) << memo[i].toStdString();
        EXPECT_TRUE(memo[i].contains(QStringLiteral("From:\t") + QString::fromLatin1(senders[i]))) << memo[i].toStdString();
        EXPECT_TRUE(memo[i].contains(QString::fromLatin1(bodies[i]))) << memo[i].toStdString();
        // Lines without a value are gone, and so is every placeholder.
        EXPECT_FALSE(memo[i].contains(QStringLiteral("Cc:"))) << memo[i].toStdString();
        EXPECT_FALSE(memo[i].contains(QLatin1Char('#'))) << memo[i].toStdString();
    }
    // show() collects from every instance still open. Without quitting them and emptying the list,
    // the next call would find the three memos plus its own document, 4 instead of 1.
    for (auto& o : merge::instancesLeftOpen())
        automation::resume([&] { word::Application::from(o)->Quit(); });
    merge::instancesLeftOpen().clear();

    // Both templates share one document among the mails, so all subjects and senders are looked
    // for in the same text.
    for (const QString& name : {QStringLiteral("MTable.dotx"), QStringLiteral("MReport.dotx")}) {
        SCOPED_TRACE(name.toStdString());
        const QStringList shared = show(name);
        ASSERT_EQ(shared.size(), 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(shared[0].contains(QString::fromLatin1(subjects[i]))) << shared[0].toStdString();
            EXPECT_TRUE(shared[0].contains(QString::fromLatin1(senders[i]))) << shared[0].toStdString();
        }
        EXPECT_FALSE(shared[0].contains(QLatin1Char('#'))) << shared[0].toStdString();
        for (auto& o : merge::instancesLeftOpen())
            automation::resume([&] { word::Application::from(o)->Quit(); });
        merge::instancesLeftOpen().clear();
    }
}

TEST_F(SampleTemplateTest, MailSheetShownKeepsTheWorkbookOpenWithOneFilledBlockPerMail)
{
    office::excel::RegisterExcelProgId();
    merge::RegisterExcelEngine();
    ListHost host(3, QStringLiteral("MList.xltx"), 6);
    int mode = app::PrintMode::Show;
    {
        win::MessageBoxScript boxes;
        merge::PrintSelectedItems(host, mode);
        for (const auto& b : boxes.boxes())
            ADD_FAILURE() << "message: " << b.prompt.toStdString();
    }
    // The engine is unregistered right after the run, before an assertion can end the test early
    // and leave it in place for others.
    merge::printDispatch().excel = merge::ExcelEngine{};
    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    auto xl = office::excel::Application::from(merge::instancesLeftOpen().at(0));
    // The test now holds the application itself and quits it at the end, so it is taken off the
    // list that TearDown works through.
    merge::instancesLeftOpen().clear();
    ASSERT_EQ(xl->Workbooks().Count(), 1);
    EXPECT_TRUE(xl->Visible());
    auto ws = xl->ActiveSheet();
    auto cell = [&](long r, long c) { return ws.Cells(r, c).Value().toString(); };
    const char* subjects[] = {"Alpha shipment", "Beta invoice", "Gamma rota"};
    const char* senders[] = {"Ana Lopes <ana@depot.example>", "Bo Brandt <bo@depot.example>", "Cy Dunn <cy@depot.example>"};
    // Headings in rows 1 and 2, then three rows per mail: the empty category row is gone.
    for (int i = 0; i < 3; ++i) {
        // Each block starts at row 3 + 3i: the second mail has i = 1 and fills rows 6 to 8, with
        // subject, sender and recipient in that order.
        SCOPED_TRACE(subjects[i]);
        EXPECT_EQ(cell(3 + 3 * i, 2), QString::fromLatin1(subjects[i]));
        EXPECT_FALSE(cell(3 + 3 * i, 1).isEmpty()) << "the received time";
        EXPECT_EQ(cell(4 + 3 * i, 1), QStringLiteral("From:"));
        EXPECT_EQ(cell(4 + 3 * i, 2), QString::fromLatin1(senders[i]));
        EXPECT_TRUE(cell(5 + 3 * i, 2).contains(QStringLiteral("Sam Kestrel"))) << cell(5 + 3 * i, 2).toStdString();
    }
    // Two heading rows and three blocks of three rows make 11. A category row left in place would
    // raise the count.
    EXPECT_EQ(ws.UsedRange().Rows().Count(), 11);
    // Goes one row past the used range, so a placeholder or a lone "^" left just below the last
    // block is noticed as well.
    for (long r = 1; r <= 12; ++r)
        for (long c = 1; c <= 2; ++c)
            EXPECT_FALSE(cell(r, c).contains(QLatin1Char('#')) || cell(r, c) == QLatin1String("^")) << r << "," << c;
    automation::resume([&] { xl->Quit(); });
}
