// The .eml drop: files from a file manager become new items of Drafts, with the count message;
// what is no mail is named and left alone.

#include "OutlookFixture.h"

#include "platform/mapi/Library.h"

#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <iostream>
#include <QMimeData>

namespace qm::test {
namespace {

using automation::Variant;

// What follows the number in the message, hence the leading blank. The ü is stored as UTF-8, so it
// has to be read with fromUtf8.
const char* const ImportedText = " messages imported => see Folder Drafts (German \"Entwürfe\")!";

class EmlImportTest : public OutlookTest {
protected:
    void SetUp() override
    {
        OutlookTest::SetUp();
        // Takes back the setting made by the base SetUp, so it must come after that call, and
        // before start(), where the window decides whether to show the box.
        qunsetenv("QUILLMAR_MAPI");
        mapi::registerProgIds();
        folder("Drafts", 0);
        files = home.path() + QStringLiteral("/Downloads/");
    }

    // Drops the files on the box as a file manager does: a text/uri-list of file URLs.
    bool drop(const QStringList& names)
    {
        QList<QUrl> urls;
        // Does not check that the file exists, so a test can also drop the name of a missing one.
        for (const QString& n : names)
            urls << QUrl::fromLocalFile(files + n);
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->EMLImport, &enter);
        // Events sent by hand skip the rule that a widget which refuses the enter gets no drop, so
        // it is applied here.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->EMLImport, &dropped);
        return dropped.isAccepted();
    }
    QStringList draftFiles() const
    {
        QStringList l;
        // Looks into cur only, one level below the folder's marker file, which therefore is not
        // counted.
        QDirIterator it(store + QStringLiteral("Drafts/cur"), QDir::Files);
        while (it.hasNext())
            l << QFileInfo(it.next()).fileName();
        return l;
    }
    Variant draftBySubject(const QString& subject) const
    {
        // Returns the first item with that subject, or nothing, so callers check isNothing()
        // before they read from it.
        for (const auto& i : storeFolder(QStringLiteral("Drafts"))->items())
            if (Variant(i).get(QStringLiteral("Subject")).toString() == subject)
                return Variant(i);
        return Variant::nothing();
    }

    QString files;
};

// A mail of two parts, plain text and a base64 text file, to show that an attachment arrives as an
// attachment and not as part of the body.
QByteArray withAttachment()
{
    return "From: Bea <bea@example.org>\r\nTo: me@example.org\r\nSubject: Invoice 7\r\n"
           "Date: Mon, 02 Mar 2026 09:00:00 +0100\r\nMessage-ID: <inv7@example.org>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
           "Please find the invoice.\r\n--b1\r\nContent-Type: text/plain; name=\"invoice.txt\"\r\n"
           "Content-Disposition: attachment; filename=\"invoice.txt\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           QByteArray("Total: 42 EUR\n").toBase64() + "\r\n--b1--\r\n";
}

// The subject is an encoded word and the body holds raw ISO-8859-1 bytes, F6 for ö, FC for ü and
// DF for ß. Read as UTF-8 the body would be damaged. The literal is split before the e so that it
// does not join the escape \xdf.
QByteArray latin1Mail()
{
    return "From: Jens <jens@example.org>\r\nTo: me@example.org\r\nSubject: =?ISO-8859-1?Q?Gr=FC=DFe?=\r\n"
           "Date: Tue, 03 Mar 2026 10:00:00 +0100\r\nMessage-ID: <l1@example.org>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
           "Sch\xf6ne Gr\xfc\xdf" "e aus K\xf6ln\r\n";
}

TEST_F(EmlImportTest, DroppedMailsLandInDraftsWithTheCount)
{
    writeFile(files + "invoice.eml", withAttachment());
    writeFile(files + "latin1.eml", latin1Mail());
    // Shows that the extension matches in any letter case and that a mail without a date or
    // Message-ID is accepted.
    writeFile(files + "UPPER.EML", "From: a@example.org\r\nSubject: Shouting\r\n\r\nHi\r\n");
    // Holds a well-formed mail, so only its name keeps it out. The .emlx file does the same for an
    // extension that merely begins with .eml.
    writeFile(files + "notes.txt", "From: a@example.org\r\nSubject: not by its name\r\n\r\nx\r\n");
    writeFile(files + "old.emlx", "From: a@example.org\r\nSubject: emlx\r\n\r\nx\r\n");
    start();
    ASSERT_FALSE(window->EMLImport->isHidden());

    ASSERT_TRUE(drop({"invoice.eml", "notes.txt", "latin1.eml", "UPPER.EML", "old.emlx"}));
    ASSERT_EQ(boxes.count(), 1);
    // Three of the five files count. The prompt is compared whole, so the two skipped files must
    // not be mentioned in it.
    EXPECT_EQ(boxes.boxes()[0].prompt, QStringLiteral("3") + QString::fromUtf8(ImportedText));
    EXPECT_EQ(boxes.boxes()[0].buttons, win::vb::OKOnly);
    const QStringList made = draftFiles();
    ASSERT_EQ(made.size(), 3);
    // Takes the flags after ":2," and looks for D, the mark of a draft.
    for (const QString& f : made)
        EXPECT_TRUE(f.section(QStringLiteral(":2,"), 1).contains(QLatin1Char('D'))) << f.toStdString();

    const Variant invoice = draftBySubject(QStringLiteral("Invoice 7"));
    ASSERT_FALSE(invoice.isNothing());
    EXPECT_EQ(invoice.get(QStringLiteral("Attachments")).get(QStringLiteral("Count")).toLong(), 1);
    // Attachments are counted from 1, so the single one is item 1.
    EXPECT_EQ(invoice.get(QStringLiteral("Attachments")).call(QStringLiteral("Item"), {1}).get(QStringLiteral("Filename")).toString(),
              QStringLiteral("invoice.txt"));
    // The mail is an unsent draft although it carries a sender and a date from the file.
    EXPECT_FALSE(invoice.get(QStringLiteral("Submitted")).toBool());
    const Variant latin = draftBySubject(QStringLiteral("Grüße"));
    ASSERT_FALSE(latin.isNothing());
    // The expected text is Unicode, so the bytes must have been decoded with the charset named in
    // the mail.
    EXPECT_EQ(latin.get(QStringLiteral("Body")).toString().trimmed(), QStringLiteral("Schöne Grüße aus Köln"));
    EXPECT_FALSE(draftBySubject(QStringLiteral("Shouting")).isNothing());
    // The dropped files stay as they were.
    EXPECT_EQ(readFile(files + "latin1.eml"), latin1Mail());

    // The same file again is one more item; a drop without any mail file only beeps.
    boxes.clear();
    ASSERT_TRUE(drop({"UPPER.EML"}));
    EXPECT_EQ(boxes.lastPrompt(), QStringLiteral("1") + QString::fromUtf8(ImportedText));
    // 3 + 1 = 4: importing does not look for a mail that is already there.
    EXPECT_EQ(draftFiles().size(), 4);
    boxes.clear();
    // Kept to compare against, so earlier beeps do not matter.
    const int beeps = win::beepCount();
    // The drop is accepted although neither file can be imported; the refusal is the beep, not a
    // message box.
    ASSERT_TRUE(drop({"notes.txt", "old.emlx"}));
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(win::beepCount(), beeps + 1);
    EXPECT_EQ(draftFiles().size(), 4);
}

TEST_F(EmlImportTest, WhatIsNoMailIsNamedAndLeavesNothingBehind)
{
    // The length is given because the data contains NUL bytes, at which a plain literal would end.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    writeFile(files + "picture.eml", png);
    writeFile(files + "empty.eml", QByteArray());
    // A folder with the extension of a mail; the next one has no extension and is reported too,
    // unlike notes.txt in the test above. The file gone.eml in the drop is never written.
    QDir().mkpath(files + "folder.eml");
    QDir().mkpath(files + "mails");
    writeFile(files + "good.eml", "From: a@example.org\r\nSubject: Good one\r\n\r\nHi\r\n");
    // Large: a 50 MB mail, mostly one attachment.
    {
        QByteArray big = "From: a@example.org\r\nSubject: Big one\r\nMIME-Version: 1.0\r\n"
                         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nbig\r\n"
                         "--b\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
                         "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"big.bin\"\r\n\r\n";
        // 57 bytes give exactly 76 base64 characters without padding, the usual line length in
        // mail, so the repeated lines join into one valid stream.
        const QByteArray line = QByteArray(57, 'x').toBase64() + "\r\n";
        while (big.size() < 50 * 1024 * 1024)
            big += line;
        big += "--b--\r\n";
        writeFile(files + "big.eml", big);
    }
    start();

    // Times the drop alone, not the building of the large file.
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(drop({"picture.eml", "empty.eml", "folder.eml", "mails", "gone.eml", "good.eml", "big.eml"}));
    const qint64 ms = t.elapsed();
    ASSERT_EQ(boxes.count(), 1);
    const QString told = boxes.lastPrompt();
    // Two mails are imported, good.eml and big.eml. The reasons for the other five follow the
    // count in the same box.
    EXPECT_TRUE(told.startsWith(QStringLiteral("2") + QString::fromUtf8(ImportedText))) << told.toStdString();
    for (const char* line : {"picture.eml: Not an internet message", "empty.eml: Not an internet message",
                             "folder.eml: a folder", "mails: a folder", "gone.eml: the file is gone"})
        EXPECT_TRUE(told.contains(QString::fromUtf8(line))) << line << "\n" << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("good.eml")));
    EXPECT_FALSE(told.contains(QStringLiteral("big.eml")));
    // A wide limit that catches an import whose time grows out of proportion to the size, not
    // small changes in speed.
    EXPECT_LT(ms, 30000);
    // Only the two mails have files; a refused file left no empty item.
    EXPECT_EQ(draftFiles().size(), 2);
    // Checks the store's own list as well as the files, since an item created before its file was
    // refused could remain in either.
    EXPECT_EQ(storeFolder(QStringLiteral("Drafts"))->items().size(), 2);
    const Variant big = draftBySubject(QStringLiteral("Big one"));
    ASSERT_FALSE(big.isNothing());
    EXPECT_EQ(big.get(QStringLiteral("Attachments")).get(QStringLiteral("Count")).toLong(), 1);
    EXPECT_EQ(readFile(files + "picture.eml"), png);
    std::cerr << "50 MB import took " << ms << " ms\n";
}

TEST_F(EmlImportTest, WithoutTheLibraryTheBoxIsHidden)
{
    // The fixture's SetUp has unset this, so it is set again before start().
    qputenv("QUILLMAR_MAPI", "absent");
    start();
    EXPECT_TRUE(window->EMLImport->isHidden());
}

} // namespace
} // namespace qm::test
