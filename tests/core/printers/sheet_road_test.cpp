// Mails of the sample store through the bundled spreadsheet template: one sheet with one filled
// block per mail, printed on the PDF queue.

#include "RoadFixture.h"

#include "merge/ExcelSheet.h"
#include "merge/PrintRun.h"
#include "platform/automation/Resume.h"
#include "platform/office/excel/Excel.h"
#include "printers/AppointmentPrinter.h"
#include "printers/ContactPrinter.h"
#include "printers/MailPrinter.h"
#include "printers/TaskPrinter.h"

#include <QRegularExpression>

using namespace qm;

namespace {

// The sheet's font joins "fi" and "fl" into glyphs the PDF text leaves out: a text is looked for
// as its pieces between them.
QStringList pieces(const QString& text)
{
    QStringList out;
    // "Office files" gives "O", "ice" and "les". A piece that is blank is dropped, because an
    // empty needle would be found in whatever text is searched.
    for (const QString& p : text.split(QRegularExpression(QStringLiteral("ff|fi|fl"))))
        if (!p.simplified().isEmpty())
            out << p.simplified();
    return out;
}

// The longest piece stands in for a whole subject, which may not be found in one run across a
// joined glyph. Of two equally long pieces the first wins, and an empty list gives an empty
// string.
QString longest(const QStringList& l)
{
    QString best;
    for (const QString& s : l)
        if (s.size() > best.size())
            best = s;
    return best;
}

} // namespace

// Runs the program's window against the sample store with the sheet engine registered. A test
// prints through the base class or shows through showThrough, and then owns the spreadsheet
// instance it gets back.
class SheetRoad : public test::RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be asked for here before anything is registered.
        if (IsSkipped() || HasFatalFailure())
            return;
        office::excel::RegisterExcelProgId();
        printers::RegisterMailPrinter();
        merge::RegisterExcelEngine();
        installTemplate(QStringLiteral("MList.xltx"));
    }
    void TearDown() override
    {
        // The dispatch outlives the test, so an empty engine goes back in before the base class
        // tears down. googletest calls this after a skipped set-up too, when there may be nothing
        // to take out.
        merge::printDispatch().excel = merge::ExcelEngine{};
        RoadTest::TearDown();
    }
    // Selects the items in the PIM window, lists them and shows them through the template; the
    // instance the run left open, or nothing.
    std::shared_ptr<office::excel::Application> showThrough(app::Form1& window, const outlook::FolderPtr& folder,
                                                            const QList<outlook::ItemPtr>& items, const QString& templ)
    {
        // The fatal assertions need a function returning void. This helper records a plain failure
        // or returns null, and its callers assert on the pointer.
        EXPECT_EQ(test::listSelection(window, outlook::Application::instance()->activeExplorer(), folder, items), items.size());
        if (!test::chooseTemplate(window, templ))
            return nullptr;
        // Boxes from loading and listing are dropped, so the count below covers the click alone.
        boxes.clear();
        window.ZEIGE_Click();
        EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
        // None open means the run showed nothing, and more than one means it started an instance
        // too many. Either way the caller gets null.
        if (merge::instancesLeftOpen().size() != 1) {
            ADD_FAILURE() << merge::instancesLeftOpen().size() << " instances left open";
            return nullptr;
        }
        // The typed pointer is taken before the list is emptied. Emptying it lets the next call in
        // the same test again expect exactly one instance.
        auto xl = office::excel::Application::from(merge::instancesLeftOpen().at(0));
        merge::instancesLeftOpen().clear();
        return xl;
    }
};

TEST_F(SheetRoad, SampleMailsPrintAsOneBlockEachThroughTheBundledSheet)
{
    app::Form1 window;
    auto inbox = startOn(window, outlook::defaultFolder::Inbox);
    ASSERT_TRUE(inbox);
    const QList<outlook::ItemPtr> mails = test::itemsOfClass(inbox, 43, 3);
    ASSERT_EQ(mails.size(), 3);
    QStringList subjects, senders;
    for (const auto& m : mails) {
        const automation::Variant v(m);
        // Whitespace is collapsed here as it is in the PDF text below, so that the two can be
        // compared.
        subjects << v.get(QStringLiteral("Subject")).toString().simplified();
        senders << v.get(QStringLiteral("SenderName")).toString().simplified();
    }
    // An empty subject or sender would yield no pieces and drop out of the search without a word,
    // so the sample mails must have both.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(!subjects[i].isEmpty() && !senders[i].isEmpty());

    // All mails on one sheet: one PDF.
    QStringList needles;
    for (const QString& t : subjects + senders)
        needles << pieces(t);
    const QStringList pdfs = printThrough(window, inbox, mails, QStringLiteral("MList.xltx"), {needles});
    ASSERT_EQ(pdfs.size(), 1);
    ASSERT_FALSE(pdfs[0].isEmpty());
    // Line breaks of the page become single spaces, so a subject wrapped in its cell still reads
    // as one run.
    const QString text = test::pdfText(test::printedFolder() + QLatin1Char('/') + pdfs[0], true).simplified();
    // Each block once, the template block gone and nothing left unfilled.
    for (const QString& s : subjects)
        EXPECT_EQ(text.count(longest(pieces(s))), 1) << s.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('#'))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('^'))) << text.toStdString();
    // The label stands once in each block, so three mails give three. A fourth would be a template
    // block that was left behind.
    EXPECT_EQ(text.count(QStringLiteral("From:")), 3) << text.toStdString();
}

TEST_F(SheetRoad, SampleMailsShownLeaveTheWorkbookOpenWithTheirRowsFilled)
{
    app::Form1 window;
    auto inbox = startOn(window, outlook::defaultFolder::Inbox);
    ASSERT_TRUE(inbox);
    const QList<outlook::ItemPtr> mails = test::itemsOfClass(inbox, 43, 3);
    ASSERT_EQ(mails.size(), 3);
    QStringList subjects;
    for (const auto& m : mails)
        subjects << automation::Variant(m).get(QStringLiteral("Subject")).toString();

    auto xl = showThrough(window, inbox, mails, QStringLiteral("MList.xltx"));
    ASSERT_TRUE(xl);
    EXPECT_TRUE(xl->Visible());
    ASSERT_EQ(xl->Workbooks().Count(), 1);
    auto ws = xl->ActiveSheet();
    // Each mail's block in list order: the subject, then its sender's line.
    QStringList rows;
    // Each entry is "column A|column B", and rows[0] is sheet row 1. The fourteen rows have to
    // take in the heading and all three blocks.
    for (long r = 1; r <= 14; ++r)
        rows << ws.Cells(r, 1).Text() + QLatin1Char('|') + ws.Cells(r, 2).Text();
    const QString all = rows.join(QLatin1Char('\n'));
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Mails of Inbox"))) << all.toStdString();
    for (int i = 0; i < 3; ++i) {
        // On a string list the pattern must match a whole entry: something in column A, then
        // exactly the subject in column B. The subject is escaped because it may hold characters
        // such as "?" or "(". No match gives -1.
        const int subjectRow = rows.indexOf(QRegularExpression(QStringLiteral(".+\\|") + QRegularExpression::escape(subjects[i])));
        ASSERT_GE(subjectRow, 0) << subjects[i].toStdString() << "\n" << all.toStdString();
        // value() gives an empty string past the end, so a subject found in the last row fails
        // this check instead of reading outside the list.
        EXPECT_TRUE(rows.value(subjectRow + 1).startsWith(QStringLiteral("From:|"))) << all.toStdString();
        // "From:|" is six characters long, so more than seven asks for a sender of at least two.
        EXPECT_GT(rows.value(subjectRow + 1).size(), 7) << "a sender";
    }
    EXPECT_FALSE(all.contains(QLatin1Char('#'))) << all.toStdString();
    EXPECT_EQ(all.count(QStringLiteral("From:")), 3) << all.toStdString();
    // showThrough took the instance off the list of those left open, so the test quits it itself.
    automation::resume([&] { xl->Quit(); });
}

// The bundled sheets of the other kinds, shown with the sample store's items: one block per item,
// each item's own text in it, nothing left unfilled.
TEST_F(SheetRoad, BundledSheetsOfAppointmentsTasksAndContactsShowEveryItem)
{
    // The fixture registers the mail printer only.
    printers::RegisterAppointmentPrinter();
    printers::RegisterTaskPrinter();
    printers::RegisterContactPrinters();
    // The last member names the property whose text must turn up in the sheet. Contacts are looked
    // for by their full name, the others by subject.
    struct Case {
        const char* templ;
        int folder;
        int itemClass;
        const char* nameMember;
    } cases[] = {
        {"AList.xltx", outlook::defaultFolder::Calendar, 26, "Subject"},
        {"TList.xltx", outlook::defaultFolder::Tasks, 48, "Subject"},
        {"CList.xltx", outlook::defaultFolder::Contacts, 40, "FullName"},
    };
    for (const Case& c : cases)
        installTemplate(QString::fromLatin1(c.templ));
    app::Form1 window;
    window.Form_Load();
    auto pim = outlook::Application::instance();
    ASSERT_TRUE(pim);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        auto folder = pim->store().defaultFolder(c.folder);
        ASSERT_TRUE(folder);
        const QList<outlook::ItemPtr> items = test::itemsOfClass(folder, c.itemClass, 3);
        // With a single item the copying of the block would hardly be tested.
        ASSERT_GE(items.size(), 2);
        QStringList names;
        for (const auto& i : items)
            names << automation::Variant(i).get(QString::fromLatin1(c.nameMember)).toString();
        auto xl = showThrough(window, folder, items, QString::fromLatin1(c.templ));
        ASSERT_TRUE(xl);
        auto ws = xl->ActiveSheet();
        QString all;
        // A bar after each cell keeps neighbouring texts from running together into a false match.
        for (long r = 1; r <= 30; ++r)
            for (long col = 1; col <= 5; ++col)
                all += ws.Cells(r, col).Text() + QLatin1Char('|');
        // Exactly one hit also means that no name may be contained in another one or in a
        // different cell of the sheet.
        for (const QString& n : names)
            EXPECT_EQ(all.count(n.simplified()), 1) << n.toStdString() << "\n" << all.toStdString();
        EXPECT_FALSE(all.contains(QLatin1Char('#'))) << all.toStdString();
        // Only a cell holding nothing but the caret counts here, so a caret within an item's own
        // text does no harm.
        EXPECT_FALSE(all.contains(QStringLiteral("|^|"))) << all.toStdString();
        automation::resume([&] { xl->Quit(); });
    }
}
