// The distribution-list printer: the list's own placeholders, and in a document of its own one
// copy of the member rows per member, filled from the member's contact or its address.

#include "PrinterFixture.h"

#include "printers/ContactPrinter.h"
#include "printers/DistListPrinter.h"

#include <QBuffer>
#include <QImage>

using namespace qm;
using namespace qm::test;

namespace {

QByteArray card(const QByteArray& version, const QByteArray& uid, const QByteArray& lines)
{
    return "BEGIN:VCARD\nVERSION:" + version + "\nUID:" + uid + "\n" + lines + "END:VCARD\n";
}

// Returns a complete PHOTO property with its newline, ready to be appended to a card. The base64
// stays on one line, without folding.
QByteArray smallPhoto()
{
    QImage img(20, 22, QImage::Format_RGB32);
    img.fill(Qt::darkRed);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return "PHOTO;ENCODING=b;TYPE=JPEG:" + out.toBase64() + "\n";
}

QString cellText(const word::Table& t, int row, int column)
{
    QString s = t.Cell(row, column).Range().Text();
    s.chop(2); // the cell's end marks
    return s;
}

} // namespace

// All tests share one template and one set of cards. A test makes a document from templatePath_,
// prints a list into it by name and then reads the table; the printer works on the document made
// last.
class DistListPrinterTest : public PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        store.contact(QStringLiteral("karla"),
                      card("3.0", "karla-uid",
                           "FN:Karla Ostrova\nN:Ostrova;Karla;;;\nEMAIL;TYPE=PREF:k.ostrova@werke.example\n"
                           "TEL;TYPE=WORK:+49 40 3\nADR;TYPE=WORK:;;Werkstr. 3;Kiel;;24103;Germany\n" + smallPhoto()));
        // vCard 4 and vCard 3 lists: a contact, a one-off address and a contact that is gone; a
        // list that holds itself and a list that holds it back.
        store.contact(QStringLiteral("crew"),
                      card("4.0", "crew-uid",
                           "KIND:group\nFN:Crew\nCATEGORIES:Team\nNOTE:Who gets the plan.\nX-QM-IMPORTANCE:2\n"
                           "MEMBER:urn:uuid:karla-uid\nMEMBER:mailto:guest@example.org\nMEMBER:urn:uuid:gone-uid\n"
                           "X-QM-MEMBER-NAME-2:Guest\nX-QM-MEMBER-NAME-3:Old Friend\n"));
        // The list names itself, then a list that names it back, then a person. Following members
        // down through the lists would never end, and the person comes last to show that printing
        // goes on after them.
        store.contact(QStringLiteral("self"), card("3.0", "self-uid",
                                                   "KIND:group\nFN:Selfish\nMEMBER:urn:uuid:self-uid\n"
                                                   "MEMBER:urn:uuid:back-uid\nMEMBER:urn:uuid:karla-uid\n"));
        store.contact(QStringLiteral("back"), card("4.0", "back-uid", "KIND:group\nFN:Back\nMEMBER:urn:uuid:self-uid\n"));
        // A list without any MEMBER property, for the case in which no member row can be filled.
        store.contact(QStringLiteral("empty"), card("4.0", "empty-uid", "KIND:group\nFN:Nobody yet\n"));
        store.open();
        app::state().session.SafeContact = Variant(automation::CreateObject(QStringLiteral("RDOTovanel.SafeContactItem")));
        store.list(10, 69, QStringLiteral("D"));
        // The member rows: two per member, with the contact's picture in the first.
        templatePath_ = makeTemplate(app::state().settings.TemplateDir + QStringLiteral("DMemo.dotx"),
                                     paragraphs({QStringLiteral("List #DLName (#DLMemberCount) #DLCategories #DLImportance"),
                                                 QStringLiteral("#DLBody")}) +
                                         table({QStringLiteral("Name"), QStringLiteral("Reach")},
                                               {QStringLiteral("#FullName #ContactPicture|#Email1Address"),
                                                QStringLiteral("#MailingAddress|#BusinessTelephoneNumber")}) +
                                         paragraphs({QStringLiteral("End of #DLName")}));
    }
    // Prints one list into the current document. docMode is handed over as a variable and returned
    // afterwards, so the tests can also tell that the printer left it as it was.
    int print(const QString& list, int docMode)
    {
        int mode = 0, index = store.indexOf(list);
        EXPECT_GT(index, 0);
        printers::PrintDistList(mode, index, docMode);
        // Has to run before the text is read: it clears the placeholders that the printer left
        // without a value.
        merge::LeftoverCleanup();
        return docMode;
    }
    // Written once in SetUp. Each newDocument call starts from this file, so a print never meets
    // the rows of an earlier one.
    QString templatePath_;
};

// The three members cover three sources: a contact in the store, a bare mail address, and a
// contact that can no longer be found.
TEST_F(DistListPrinterTest, ThreeMembersGetARowCopyEachFromContactOrAddress)
{
    const word::Document d = newDocument(templatePath_);
    EXPECT_EQ(print(QStringLiteral("Crew"), 0), 0);

    const QString text = d.Content().Text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("List Crew (3) Team !\rWho gets the plan."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("End of Crew")));
    const word::Table t = d.Tables()(1);
    // The template has one heading row and two member rows, and the pair is copied per member: 1 +
    // 3 x 2 = 7.
    ASSERT_EQ(t.Rows().Count(), 7);
    // Each pair of entries is one member. The blank after a name is the template's, between
    // #FullName and #ContactPicture. Guest has just the address from its MEMBER line; Old Friend
    // has nothing but the name kept in the list, since no card with gone-uid exists.
    const QString expected[6][2] = {
        {QStringLiteral("Karla Ostrova "), QStringLiteral("k.ostrova@werke.example")},
        {QStringLiteral("Werkstr. 3\v24103 Kiel\vGermany"), QStringLiteral("+49 40 3")},
        {QStringLiteral("Guest "), QStringLiteral("guest@example.org")},
        {QString(), QString()},
        {QStringLiteral("Old Friend "), QString()},
        {QString(), QString()},
    };
    // Adding 2 to r passes over the heading row and moves from counting at 0 to the table's
    // counting at 1.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(cellText(t, r + 2, c + 1), expected[r][c]) << "row " << r + 2 << " cell " << c + 1;
    EXPECT_FALSE((text + t.Range().Text()).contains(QLatin1Char('#'))) << t.Range().Text().toStdString();
    // The member that is a contact brought its picture; the others left a blank.
    EXPECT_EQ(graphicsOf(d).size(), 1);
    // The picture goes through a file on its way into the document, and that file has to be
    // deleted once the print is done.
    EXPECT_FALSE(QFileInfo::exists(printers::ContactPictureFile()));
}

TEST_F(DistListPrinterTest, ListsThatHoldEachOtherPrintByName)
{
    const word::Document d = newDocument(templatePath_);
    EXPECT_EQ(print(QStringLiteral("Selfish"), 0), 0);
    const word::Table t = d.Tables()(1);
    // Three members again give 1 + 3 x 2 rows. Had the inner lists been opened up, there would be
    // more.
    ASSERT_EQ(t.Rows().Count(), 7);
    // Member n begins in row 2n: Selfish in row 2, Back in row 4 and Karla in row 6. Row 7 is
    // Karla's second row and shows that her contact was still looked up.
    EXPECT_EQ(cellText(t, 2, 1), QStringLiteral("Selfish "));
    EXPECT_EQ(cellText(t, 4, 1), QStringLiteral("Back "));
    EXPECT_EQ(cellText(t, 6, 1), QStringLiteral("Karla Ostrova "));
    EXPECT_EQ(cellText(t, 7, 2), QStringLiteral("+49 40 3"));
}

// Two ways to end up without member copies: a document shared with other items, and a list that
// has no members.
TEST_F(DistListPrinterTest, SharedDocumentAndEmptyListGetTheListOnly)
{
    const word::Document shared = newDocument(templatePath_);
    EXPECT_EQ(print(QStringLiteral("Crew"), 3), 3);
    EXPECT_TRUE(shared.Content().Text().startsWith(QStringLiteral("List Crew (3) Team !")));
    // In a shared document the two member rows are not multiplied, so the table keeps the three
    // rows of the template although the list has three members.
    EXPECT_EQ(shared.Tables()(1).Rows().Count(), 3);

    // No members: the member rows keep only their clean-up.
    const word::Document empty = newDocument(templatePath_);
    EXPECT_EQ(print(QStringLiteral("Nobody yet"), 0), 0);
    EXPECT_TRUE(empty.Content().Text().startsWith(QStringLiteral("List Nobody yet (0)")));
    ASSERT_EQ(empty.Tables()(1).Rows().Count(), 3);
    // Both placeholders of the cell are emptied, and the blank between them is all that remains.
    EXPECT_EQ(cellText(empty.Tables()(1), 2, 1), QStringLiteral(" "));
}
