// The main road: the program starts on the bundled sample store, the user selects mails in the
// explorer, gets the selection, chooses the bundled Memo template and prints; the PDF queue then
// holds one document per mail with its subject, sender and body. Mail files dropped on the .eml box
// land in Drafts and print the same way.

#include "RoadFixture.h"

#include "printers/MailPrinter.h"

#include <QUrl>

using namespace qm;

// SetUp runs before the test body, so the mail printer and the bundled template are in place
// before a test creates its window.
class MainRoad : public test::RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function; without
        // this check the lines below would go on with a half-prepared fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        printers::RegisterMailPrinter();
        installTemplate(QStringLiteral("MMemo.dotx"));
    }
};

TEST_F(MainRoad, SelectedSampleMailsPrintThroughTheBundledMemoTemplate)
{
    app::Form1 window;
    auto inbox = startOn(window, outlook::defaultFolder::Inbox);
    ASSERT_TRUE(inbox);
    const QList<outlook::ItemPtr> mails = test::itemsOfClass(inbox, 43, 2);
    ASSERT_EQ(mails.size(), 2);
    // Other programs may print to the same queue: a mail's document is the new PDF that shows its
    // subject, its sender and its body.
    QList<QStringList> expected;
    // simplified() trims and collapses white space, and the body is cut to its first line: a body
    // "Hello\r\nWorld" gives "Hello\r" from section() and then "Hello".
    for (const auto& m : mails) {
        const automation::Variant v(m);
        expected.append({v.get(QStringLiteral("Subject")).toString().simplified(),
                         v.get(QStringLiteral("SenderName")).toString().simplified(),
                         v.get(QStringLiteral("Body")).toString().section(QLatin1Char('\n'), 0, 0).simplified()});
    }
    // An empty text is found in any document, so a mail with an empty field could not be told from
    // others by its PDF.
    for (const QStringList& e : expected)
        ASSERT_TRUE(!e[0].isEmpty() && !e[1].isEmpty() && !e[2].isEmpty());
    const QStringList pdfs = printThrough(window, inbox, mails, QStringLiteral("MMemo.dotx"), expected);
    ASSERT_EQ(pdfs.size(), 2);
    // The size alone would also be 2 if both mails had been matched to one and the same file.
    EXPECT_NE(pdfs[0], pdfs[1]);
}

TEST_F(MainRoad, DroppedMailFilesPrintFromDraftsLikeAnyMail)
{
    const QString downloads = home.path() + QStringLiteral("/Downloads/");
    // Two parts share one boundary: the text to print, and an attachment whose file name must show
    // up in the print below.
    test::writeFile(downloads + "invoice.eml",
                    "From: Bea Brandt <bea@example.org>\r\nTo: Sam <sam@example.org>\r\nSubject: Invoice seven\r\n"
                    "Date: Mon, 02 Mar 2026 09:00:00 +0100\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                    "Please pay the invoice below.\r\n--b1\r\nContent-Type: text/plain; name=\"invoice.txt\"\r\n"
                    "Content-Disposition: attachment; filename=\"invoice.txt\"\r\n\r\nTotal: 42\r\n--b1--\r\n");
    // The body holds raw ISO-8859-1 bytes, for example \xf6 for ö. The literal is split after \xdf
    // because a hex escape takes in every hex digit that follows, and the "e" is one.
    test::writeFile(downloads + "greetings.eml",
                    "From: Jens Koch <jens@example.org>\r\nTo: Sam <sam@example.org>\r\nSubject: Greetings from the north\r\n"
                    "Date: Tue, 03 Mar 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                    "Sch\xf6ne Gr\xfc\xdf" "e aus K\xf6ln\r\n");
    // This mail has no MIME headers at all, so its body counts as plain text by default.
    test::writeFile(downloads + "note.eml",
                    "From: Ana Lopes <ana@example.org>\r\nTo: Sam <sam@example.org>\r\nSubject: Short note\r\n"
                    "Date: Wed, 04 Mar 2026 11:00:00 +0100\r\n\r\nSee you at the depot.\r\n");
    app::Form1 window;
    auto drafts = startOn(window, outlook::defaultFolder::Drafts);
    ASSERT_TRUE(drafts);
    // Drafts may already hold items, so the import is measured as a difference.
    const int before = int(drafts->items().size());
    // All three files come in one drop, which must end in a single message box with the total.
    window.EMLImport_OLEDragDrop({QUrl::fromLocalFile(downloads + "invoice.eml"), QUrl::fromLocalFile(downloads + "greetings.eml"),
                                 QUrl::fromLocalFile(downloads + "note.eml")});
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.lastPrompt().startsWith(QStringLiteral("3 messages imported"))) << boxes.lastPrompt().toStdString();
    boxes.clear();
    QList<outlook::ItemPtr> imported;
    // The list follows the order of Drafts, not that of the drop. An older draft with one of these
    // subjects would be picked up too and break the count of 3.
    for (const auto& i : drafts->items())
        for (const char* s : {"Invoice seven", "Greetings from the north", "Short note"})
            if (automation::Variant(i).get(QStringLiteral("Subject")).toString() == QLatin1String(s))
                imported << i;
    ASSERT_EQ(imported.size(), 3);
    ASSERT_EQ(int(drafts->items().size()), before + 3);

    // The umlauts expected here appear only if the Latin-1 bytes were decoded by the charset the
    // mail names.
    printThrough(window, drafts, imported, QStringLiteral("MMemo.dotx"),
                     {{QStringLiteral("Invoice seven"), QStringLiteral("Bea Brandt"), QStringLiteral("invoice.txt"),
                       QStringLiteral("Please pay the invoice below.")},
                      {QStringLiteral("Greetings from the north"), QStringLiteral("Jens Koch"), QStringLiteral("Schöne Grüße aus Köln")},
                      {QStringLiteral("Short note"), QStringLiteral("Ana Lopes"), QStringLiteral("See you at the depot.")}});
}
