// Whole print runs of contacts and lists through the templates that travel with the program:
// address labels with a start row and copies, the phone list, the contact sheet and the list.

#include "PrinterFixture.h"

#include "merge/PrintDispatch.h"
#include "merge/PrintRun.h"
#include "platform/office/ProgIds.h"
#include "platform/win/MessageBox.h"
#include "printers/ContactPrinter.h"

using namespace qm;
using namespace qm::test;

namespace {

// One arg call replaces every %1, so all values carry the person's number: card 2 has the phone
// +49 40 22 and the postcode 10002. A value that lands in the wrong cell therefore names the
// person it came from.
QByteArray card(int n)
{
    return QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nUID:c%1\nFN:Person %1\nN:%1;Person;;;\nORG:Firm %1\n"
                          "TEL;TYPE=WORK:+49 40 %1%1\nEMAIL:p%1@example.org\n"
                          "ADR;TYPE=WORK:;;Road %1;Town %1;;1000%1;Land\nEND:VCARD\n")
        .arg(n)
        .toUtf8();
}

// Answers the run's questions about labels from two plain fields. Both are texts, as the overrides
// return them, and "1" for each means one copy starting at the first row.
class LabelHost : public ListHost {
public:
    using ListHost::ListHost;
    QString labelCopies() const override { return copies; }
    QString labelRow() const override { return row; }
    QString copies = QStringLiteral("1");
    QString row = QStringLiteral("1");
};

QString cellText(const word::Table& t, int row, int column)
{
    QString s = t.Cell(row, column).Range().Text();
    // Word ends the text of a cell with two characters, a paragraph mark and the cell mark;
    // without them an empty cell compares equal to an empty string.
    s.chop(2);
    return s;
}

} // namespace

// Unlike tests that call a printer directly, these go through PrintSelectedItems: show starts a
// run for a host and collects the documents it leaves open. The item list must be filled before
// show is called.
class ContactRunTest : public PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        // The run reaches the contact and list printers through merge::itemPrinters(), so they
        // have to be registered before the first show.
        printers::RegisterContactPrinters();
        office::registerProgIds();
        for (int n = 1; n <= 5; ++n)
            store.contact(QStringLiteral("c%1").arg(n), card(n));
        // The first member points to the card with UID c2, so it is Person 2. The second is only a
        // mail address, and its name comes from the property with the matching number 2.
        store.contact(QStringLiteral("list"),
                      "BEGIN:VCARD\nVERSION:4.0\nUID:l1\nKIND:group\nFN:Firm friends\nCATEGORIES:Partners\n"
                      "MEMBER:urn:uuid:c2\nMEMBER:mailto:desk@example.org\nX-QM-MEMBER-NAME-2:Front desk\nEND:VCARD\n");
        store.open();
        // From here on the runs read the program's own template folder. Calling makeTemplate with
        // this folder would write into it.
        app::state().settings.TemplateDir = QStringLiteral(QUILLMAR_DATA_DIR "/templates/");
    }
    void TearDown() override
    {
        // The shown documents are closed first, while the base fixture is still set up.
        quitInstancesLeftOpen();
        // The printer table outlives the test object, so the entries are cleared to keep them from
        // reaching the tests of other fixtures.
        merge::itemPrinters().PrintContact = nullptr;
        merge::itemPrinters().PrintDistList = nullptr;
        PrinterTest::TearDown();
    }
    // The documents a show run leaves open.
    QList<word::Document> show(ListHost& host)
    {
        int mode = app::PrintMode::Show;
        // Must exist before the run starts: it records the message boxes of the run, and each one
        // recorded is reported as a failure with its text.
        win::MessageBoxScript boxes;
        merge::PrintSelectedItems(host, mode);
        for (const auto& b : boxes.boxes())
            ADD_FAILURE() << "message: " << b.prompt.toStdString();
        QList<word::Document> out;
        // A show run may leave more than one office instance open, so the documents of all of them
        // are gathered. Documents().Item counts from 1.
        for (const auto& o : merge::instancesLeftOpen()) {
            auto docs = word::Application::from(o)->Documents();
            for (long i = 1; i <= docs.Count(); ++i)
                out << docs.Item(i);
        }
        return out;
    }
    // The contacts alone, Person 1 to Person 5.
    void listContacts()
    {
        store.list(10, 40, QStringLiteral("C"));
        // The group card lies in the same folder as the five persons. It is taken out of the list
        // by its Class, since the hosts below announce five items.
        auto& l = app::state().items.ItemList;
        l.erase(std::remove_if(l.begin(), l.end(), [](const Variant& v) { return v.get(QStringLiteral("Class")).toLong() != 40; }),
                l.end());
        ASSERT_EQ(l.size(), 5);
    }
};

TEST_F(ContactRunTest, AddressLabelsOfFiveContactsFromRowTwoWithCopies)
{
    listContacts();
    // With two copies each person fills two neighbouring cells before the next one starts. The
    // final 0 checks that nothing is printed after the last label.
    const struct {
        const char* copies;
        QList<int> persons; // per label cell from row 2 on, left to right; 0 = empty
    } cases[] = {
        {"1", {1, 2, 3, 4, 5, 0}},
        {"2", {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copies);
        LabelHost host(5, QStringLiteral("CLabel.dotx"), 0);
        // Starting at row 2 leaves the three labels of row 1 free, as on a sheet that is partly
        // used.
        host.row = QStringLiteral("2");
        host.copies = QString::fromLatin1(c.copies);
        const auto docs = show(host);
        ASSERT_EQ(docs.size(), 1);
        const word::Table t = docs[0].Tables()(1);
        for (int col = 1; col <= 3; ++col)
            EXPECT_EQ(cellText(t, 1, col), QString()) << "row 1 stays empty";
        for (int i = 0; i < c.persons.size(); ++i) {
            // Three labels make a row. With two copies, i = 4 gives row 2 + 1 = 3 and column 1 + 1
            // = 2, which holds the first label of Person 3.
            const int row = 2 + i / 3, col = 1 + i % 3;
            const int n = c.persons[i];
            const QString expected = n == 0 ? QString()
                                            : QStringLiteral("Person %1\rRoad %1\v1000%1 Town %1\vLand").arg(n);
            EXPECT_EQ(cellText(t, row, col), expected) << "row " << row << " column " << col;
        }
        // Neither a placeholder nor the mark that opens a repeated block may stay on the sheet,
        // including in cells without a person.
        EXPECT_FALSE(t.Range().Text().contains(QLatin1Char('#')) || t.Range().Text().contains(QStringLiteral("<%")))
            << QString(t.Range().Text()).replace(QChar(13), QLatin1Char('|')).replace(QChar(7), QLatin1Char('@')).toStdString();
        // show collects every open document, so the first case must be closed or the second would
        // count two.
        quitInstancesLeftOpen();
    }
}

TEST_F(ContactRunTest, PhoneListContactSheetAndListTemplates)
{
    listContacts();
    {
        ListHost host(5, QStringLiteral("CTable.dotx"), 0);
        const auto docs = show(host);
        ASSERT_EQ(docs.size(), 1);
        const word::Table t = docs[0].Tables()(1);
        // One heading row and one row per contact, which is why person n stands in row n + 1
        // below.
        ASSERT_EQ(t.Rows().Count(), 6);
        for (int n = 1; n <= 5; ++n) {
            EXPECT_EQ(cellText(t, n + 1, 1), QStringLiteral("Person %1").arg(n));
            EXPECT_EQ(cellText(t, n + 1, 2), QStringLiteral("Firm %1").arg(n));
            EXPECT_EQ(cellText(t, n + 1, 3), QStringLiteral("+49 40 %1%1").arg(n));
            // The cards hold nothing for the fourth column, so it has to be empty rather than show
            // its placeholder.
            EXPECT_EQ(cellText(t, n + 1, 4), QString());
        }
        quitInstancesLeftOpen();
    }
    {
        // With this template each contact gets a document of its own, in list order, so docs[2] is
        // the sheet of Person 3.
        ListHost host(5, QStringLiteral("CMemo.dotx"), 0);
        const auto docs = show(host);
        ASSERT_EQ(docs.size(), 5);
        const QString sheet = docs[2].Content().Text();
        EXPECT_TRUE(sheet.startsWith(QStringLiteral("Person 3\r"))) << sheet.toStdString();
        EXPECT_TRUE(sheet.contains(QStringLiteral("Company:\tFirm 3\r"))) << sheet.toStdString();
        EXPECT_TRUE(sheet.contains(QStringLiteral("Address:\tRoad 3\v10003 Town 3\vLand\r")));
        EXPECT_TRUE(sheet.contains(QStringLiteral("E-mail:\tp3@example.org\r")));
        // Lines without a value are gone, and so is every placeholder.
        EXPECT_FALSE(sheet.contains(QStringLiteral("Mobile:")));
        EXPECT_FALSE(sheet.contains(QLatin1Char('#')) || sheet.contains(QLatin1Char('^'))) << sheet.toStdString();
        quitInstancesLeftOpen();
    }
    {
        // Lists the folder again and keeps just the entries of Class 69, which leaves the one
        // group card.
        store.list(10, 69, QStringLiteral("D"));
        auto& l = app::state().items.ItemList;
        l.erase(std::remove_if(l.begin(), l.end(), [](const Variant& v) { return v.get(QStringLiteral("Class")).toLong() != 69; }),
                l.end());
        ListHost host(1, QStringLiteral("DMemo.dotx"), 0);
        const auto docs = show(host);
        ASSERT_EQ(docs.size(), 1);
        const QString text = docs[0].Content().Text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Firm friends\rMembers:\t2\rCategories:\tPartners\r"))) << text.toStdString();
        const word::Table t = docs[0].Tables()(1);
        // One heading row and two members. Row 2 is filled from the contact behind the member,
        // with phone and address; row 3 has just the name and mail address that the list itself
        // holds.
        ASSERT_EQ(t.Rows().Count(), 3);
        EXPECT_EQ(cellText(t, 2, 1), QStringLiteral("Person 2"));
        EXPECT_EQ(cellText(t, 2, 3), QStringLiteral("+49 40 22"));
        EXPECT_EQ(cellText(t, 2, 4), QStringLiteral("Road 2\v10002 Town 2\vLand"));
        EXPECT_EQ(cellText(t, 3, 1), QStringLiteral("Front desk"));
        EXPECT_EQ(cellText(t, 3, 2), QStringLiteral("desk@example.org"));
        EXPECT_FALSE((text + t.Range().Text()).contains(QLatin1Char('#')));
    }
}
