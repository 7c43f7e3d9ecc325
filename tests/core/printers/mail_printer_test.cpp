// The mail printer and the shared fillers in one-document-per-item runs, in the office, on
// templates and stores the tests make.

#include "PrinterFixture.h"

#include "merge/Attachments.h"
#include "merge/Bodies.h"
#include "merge/FillProperties.h"
#include "merge/FillSupport.h"
#include "printers/MailPrinter.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTcpServer>

using namespace qm;
using namespace qm::test;
using automation::resume;

namespace {

// The value stays in base64 because the mail carries it that way; the saving test decodes it to
// compare with the file on disk.
const QByteArray kPdf = "JVBERi0xLjQKJcOkw7zDtsOfCg=="; // a few bytes of a PDF, base64

// Builds one MIME part of the multipart mail. It opens with the delimiter `--part`, so it fits
// only a mail whose boundary is `part`, and the text before it must end with a line break.
QByteArray attachmentPart(const char* name, const char* type, const QByteArray& base64)
{
    // Starting from a QByteArray makes every `+` a concatenation; two plain char pointers could
    // not be added. The empty line before the data ends the part's headers.
    return QByteArray("--part\nContent-Type: ") + type + "; name=\"" + name + "\"\nContent-Disposition: attachment; filename=\"" +
           name + "\"\nContent-Transfer-Encoding: base64\n\n" + base64 + "\n";
}

// The received mail with every kind of recipient, two attachments of one name and a logo.
QByteArray quarterlyMail()
{
    // Sent, created and received times differ (14:00, 14:01, 14:05), so the output shows which one
    // a placeholder takes. The second recipient's display name is his address in single quotes,
    // which some placeholders keep and others drop.
    return "Return-Path: <ana@depot.example>\n"
           "Received: from mx.depot.example by mail.depot.example; Fri, 18 Dec 2026 14:05:00 +0000\n"
           "X-QM-Received-Time: 2026-12-18T14:05:00\n"
           "X-QM-Created: 2026-12-18T14:01:00\n"
           "From: Ana Lopes <ana@depot.example>\n"
           "To: \"Kestrel, Sam\" <sam@depot.example>, \"'bo@depot.example'\" <bo@depot.example>\n"
           "Cc: Cy <cy@depot.example>\n"
           "Subject: Quarterly figures\n"
           "Date: Fri, 18 Dec 2026 14:00:00 +0000\n"
           "Message-ID: <q1@depot.example>\n"
           "Importance: high\n"
           "Sensitivity: Company-Confidential\n"
           "Keywords: Finance\n"
           "X-QM-Remote-Status: 2\n"
           "MIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"part\"\n\n"
           "--part\nContent-Type: text/plain; charset=utf-8\n\nFigures attached.\nSecond line.\n" +
           attachmentPart("report.pdf", "application/pdf", kPdf) + attachmentPart("report.pdf", "application/pdf", kPdf) +
           attachmentPart("LOGO.PNG", "image/png", "iVBORw0KGgo=") + "--part--\n";
}

QString documentsFolder() { return merge::AttachmentsFolder(); }

} // namespace

// A test puts its mails in the store, opens and lists it, writes a template with memo(), makes a
// document from it, and then calls print(). The filled text is read back with finishedText().
class MailPrinterTest : public PrinterTest {
protected:
    // Looks the item up by its subject and prints it with the template memo() stored last, so
    // memo() must have run before. An index of 0 or less counts as not found; the assertion then
    // leaves only this helper, and the calling test goes on.
    void print(const QString& subject, int mode = 0)
    {
        int m = mode, index = store.indexOf(subject), docMode = 0;
        ASSERT_GT(index, 0) << subject.toStdString();
        printers::PrintMail(m, index, docMode, templatePath_);
    }
    // Writes a template with one paragraph per line and keeps its path for print(). Returning the
    // path lets a test nest the call inside newDocument().
    QString memo(const QStringList& lines)
    {
        templatePath_ = makeTemplate(app::state().settings.TemplateDir + QStringLiteral("MMemo.dotx"), paragraphs(lines));
        return templatePath_;
    }
    QString templatePath_;
};

TEST_F(MailPrinterTest, MemoGetsEveryMailPlaceholderAndRecipientsWithQuotedNames)
{
    store.mail(QStringLiteral("1"), quarterlyMail());
    store.open();
    store.list(6, 43, QStringLiteral("M"));
    // The suppressed name is in lower case while the mail's file is LOGO.PNG, so the match has to
    // ignore case. With the logo left out, the expected count is 2, not 3.
    app::WriteIni(QStringLiteral("Attachments"), QStringLiteral("Suppress"), QStringLiteral("logo.png"), app::state().settings.UserIniPath);
    // Many names begin with another one, such as #Time, #TimeDate and #TimeDateLong. Replacing the
    // short one first would leave a rest like "DateLong" in the text.
    newDocument(memo({
        QStringLiteral("Subject: #Subject"),
        QStringLiteral("Imp: #Importance/#I"),
        QStringLiteral("From: #SenderFull"),
        QStringLiteral("To: #To"),
        QStringLiteral("Word: #TextFromTo #FromTo"),
        QStringLiteral("Day: #TimeDateLong|#TimeDateDay|#TimeDateAmPm|#TimeDate"),
        QStringLiteral("Times: #TimeTimeLong|#TimeTimeAmPm|#TimeTime|#TimeLong|#TimeDay|#TimeAmPm|#Time"),
        QStringLiteral("Fields: #HSubject|#HMessageID|#HMIMEVersion|#HReceived"),
        QStringLiteral("Remote: #RemoteStatus Size: #Size Cat: #Categories Sens: #Sensitivity"),
        QStringLiteral("Att: #Attachments (#AttachmentsCount)"),
        QStringLiteral("Names: #RecipientsTo|#RecipientsCC|#RecipientsBCC|#Recipients"),
        QStringLiteral("Addresses: #HRecipientsTo|#HRecipientsCC|#HRecipients"),
        QStringLiteral("Created: #CreationTime"),
        QStringLiteral("#Body"),
        QStringLiteral("#Header"),
        QStringLiteral("End"),
    }));
    print(QStringLiteral("Quarterly figures"));
    const QString text = finishedText();
    // The size depends on the mail's exact bytes, so it is read from the listed item and not
    // written out as a number.
    const qint64 size = app::state().items.item(1).get(QStringLiteral("Size")).toLongLong();

    // Each entry ends with the paragraph mark, so text left over after the last value fails the
    // match. The received time 14:05 gives "2:05 PM", and the AmPm forms pad the hour to two
    // places (" 2:05 PM"). The mail has no BCC, hence the empty field between two bars. Once its
    // quotes are gone, bo's name equals his address, so it is printed once, without angle
    // brackets.
    const QStringList expected = {
        QStringLiteral("Subject: Quarterly figures\r"),
        QStringLiteral("Imp: !/!\r"),
        QStringLiteral("From: Ana Lopes <ana@depot.example>\r"),
        QStringLiteral("To: Kestrel, Sam; 'bo@depot.example'\r"),
        QStringLiteral("Word: From Ana Lopes\r"),
        QStringLiteral("Day: Friday, 18. December 2026|Fri|Fri 12/18/2026|12/18/2026\r"),
        QStringLiteral("Times: 2:05 PM| 2:05 PM|2:05 PM|Friday, 18. December 2026 2:05 PM|Fri|Fri 12/18/2026  2:05 PM|12/18/2026 2:05 PM\r"),
        QStringLiteral("Fields: Quarterly figures|<q1@depot.example>|1.0|from mx.depot.example by mail.depot.example; Fri, 18 Dec 2026 14:05:00 +0000\r"),
        QStringLiteral("Remote: D Size: %1 Cat: Finance Sens: Confidential\r").arg(size),
        QStringLiteral("Att: report.pdf; report.pdf (2)\r"),
        QStringLiteral("Names: Kestrel, Sam; bo@depot.example|Cy||Kestrel, Sam; bo@depot.example; Cy\r"),
        QStringLiteral("Addresses: Kestrel, Sam <sam@depot.example>; bo@depot.example|Cy <cy@depot.example>|"
                       "Kestrel, Sam <sam@depot.example>; bo@depot.example; Cy <cy@depot.example>\r"),
        QStringLiteral("Created: 12/18/2026 2:01 PM\r"),
        QStringLiteral("Figures attached.\rSecond line.\r"),
    };
    // Lines are searched one by one, so their order is not checked. A failure shows carriage
    // returns and vertical tabs as visible marks.
    for (const QString& line : expected)
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n--- in ---\n" << QString(text).replace(QChar(13), QStringLiteral("<CR>")).replace(QChar(11), QStringLiteral("<VT>")).toStdString();
    // The headers, one line per header line, with their addresses.
    EXPECT_TRUE(text.contains(QStringLiteral("From: Ana Lopes <ana@depot.example>\vTo:")) ||
                text.contains(QStringLiteral("From: Ana Lopes <ana@depot.example>\rTo:")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Subject: Quarterly figures")));
    // Nothing in the mail contains a number sign, so one found here comes from a placeholder that
    // was not replaced.
    EXPECT_FALSE(text.contains(QLatin1Char('#'))) << text.toStdString();
    // Nothing is saved when the template neither prints nor links.
    EXPECT_FALSE(QFileInfo::exists(documentsFolder() + QStringLiteral("/20261218-1401_report.pdf")));
}

TEST_F(MailPrinterTest, SentDraftAndReportItemsNameTheirOtherSide)
{
    store.mail(QStringLiteral("2"), "From: Sam <sam@depot.example>\nTo: Ana Lopes <ana@depot.example>\nSubject: Sent one\n"
                                    "Date: Thu, 17 Dec 2026 09:00:00 +0000\nX-QM-Created: 2026-12-17T09:00:00\n\nText\n");
    store.mail(QStringLiteral("3"), "From: Sam <sam@depot.example>\nSubject: Draft one\nX-Unsent: 1\n"
                                    "X-QM-Created: 2026-12-17T10:00:00\n\nDraft text\n");
    // This item has no From header, so its other side is printed as "-".
    store.mail(QStringLiteral("4"), "Subject: Report one\nX-QM-Class: 46\nX-QM-Created: 2026-12-17T11:00:00\n"
                                    "X-QM-Received-Time: 2026-12-17T11:00:00\n\nDelivered\n");
    store.open();
    store.list(6, 43, QStringLiteral("M"));
    // The brackets and bars fix where each value starts and ends, so an empty importance shows up
    // as "|]".
    memo({QStringLiteral("[#TextFromTo|#FromTo|#Importance]")});
    struct Case {
        const char* subject;
        const char* expected;
    } cases[] = {
        {"Sent one", "[To|Ana Lopes|]"},
        {"Draft one", "[From|Sam|?]"},
        {"Report one", "[From|-|]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        // Each case gets a fresh document from the same template, so text from the item before
        // cannot satisfy the check.
        newDocument(templatePath_);
        print(QString::fromLatin1(c.subject));
        EXPECT_TRUE(finishedText().contains(QString::fromLatin1(c.expected))) << finishedText().toStdString();
    }
}

TEST_F(MailPrinterTest, AttachmentsAreExcludedSavedWithRepeatNumbersAndLinkedOnePerParagraph)
{
    store.mail(QStringLiteral("1"), quarterlyMail());
    store.open();
    store.list(6, 43, QStringLiteral("M"));
    // The list holds several names parted by semicolons. The mail has no a.gif, and Logo.png again
    // differs from the attachment in case.
    app::WriteIni(QStringLiteral("Attachments"), QStringLiteral("Suppress"), QStringLiteral("a.gif; Logo.png"), app::state().settings.UserIniPath);
    auto doc = newDocument(memo({QStringLiteral("Files: #Attachments"), QStringLiteral("#AttachmentsLINK"),
                                 QStringLiteral("In: #AttachmentsPath"), QStringLiteral("End")}));
    print(QStringLiteral("Quarterly figures"));
    const QString text = finishedText();

    const QString folder = documentsFolder();
    // The file name starts with the creation time: 2026-12-18 14:01 becomes "20261218-1401_". The
    // second report.pdf gets a 2 before its name, so it does not overwrite the first.
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/20261218-1401_report.pdf")), QByteArray::fromBase64(kPdf));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/20261218-1401_2report.pdf")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/20261218-1401_LOGO.PNG")));
    EXPECT_TRUE(text.contains(QStringLiteral("Files: report.pdf; report.pdf\r"))) << text.toStdString();
    // The links show the saved names with the repeat number but without the time prefix, while
    // #Attachments above keeps the mail's own names. The leading paragraph mark proves that the
    // first link starts its own paragraph.
    EXPECT_TRUE(text.contains(QStringLiteral("\rreport.pdf\r2report.pdf\r"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("In: ") + folder + QStringLiteral("/20261218-1401_*.*\r"))) << text.toStdString();
    // The count must hold before the addresses at 1 and 2 are read.
    ASSERT_EQ(doc.Hyperlinks().Count(), 2);
    EXPECT_TRUE(doc.Hyperlinks().Address(1).endsWith(QStringLiteral("/20261218-1401_report.pdf")));
    EXPECT_TRUE(doc.Hyperlinks().Address(2).endsWith(QStringLiteral("/20261218-1401_2report.pdf")));
}

TEST_F(MailPrinterTest, AnAttachmentThatCannotBeSavedStillLeavesAPrintedItem)
{
    store.mail(QStringLiteral("1"), quarterlyMail());
    store.open();
    store.list(6, 43, QStringLiteral("M"));
    // A file stands where the attachments folder should be made.
    QFile::remove(documentsFolder());
    // The path may hold a file or a folder from before; the first call removes a file, this one a
    // folder. Either would keep the blocking file from being written as intended.
    QDir(documentsFolder()).removeRecursively();
    test::writeFile(documentsFolder(), "not a folder");
    newDocument(memo({QStringLiteral("#Subject"), QStringLiteral("#AttachmentsLINK"), QStringLiteral("#Body")}));
    print(QStringLiteral("Quarterly figures"));
    const QString text = finishedText();
    // The blocking file goes before the checks, so it is cleared whatever they find.
    QFile::remove(documentsFolder());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Quarterly figures\r"))) << text.toStdString();
    // Both names are still printed, numbered as if saved, although no file could be written.
    EXPECT_TRUE(text.contains(QStringLiteral("report.pdf\r2report.pdf\r"))) << text.toStdString();
    // The body stands after the links in the template, so finding it shows that filling went on
    // past the failed save.
    EXPECT_TRUE(text.contains(QStringLiteral("Figures attached."))) << text.toStdString();
}
