/*
 * Prints a memo template with one document per item and follows the run through its side effects:
 * host state, saved files and print jobs. The jobs are checked by position, so the test also fixes
 * the order in which documents, attachments and separator pages reach the queue.
 */
#include "RunFixture.h"

#include "app/SharedState.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunState.h"
#include "platform/office/ProgIds.h"
#include "platform/office/word/Word.h"
#include "platform/win/MessageBox.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// Each paragraph tests one rule. A "#" before a small letter or a digit is ordinary text and
// stays, while an unfilled "#" name with a capital goes. A paragraph starting with "^" is dropped
// if its value is empty; otherwise only the caret goes.
QString memoTemplate()
{
    return makeTemplate(QStringLiteral("MMemo.dotx"),
                        rtfParagraphs({QStringLiteral("Folder #Folder"), QStringLiteral("Subject: #Subject"),
                                       QStringLiteral("Keep #lower and #123 but drop #Unfilled now"),
                                       QStringLiteral("^Body:\t#Body"), QStringLiteral("End of memo")}));
}


} // namespace

TEST_F(PrintRunTest, MemoPrintRunSavesPrintsWithAttachmentsAndSeparatorPages)
{
    QString why;
    if (!cupsReady(&why))
        GTEST_SKIP() << why.toStdString();
    FakeHost host;
    memoTemplate();
    setUpMailList(host, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")},
                  {QStringLiteral("text A"), QString(), QStringLiteral("text C")});
    const QString attachment = writeFile(QDir::homePath() + QStringLiteral("/att/beta-note.txt"), "attached words\n");
    // Items count from 1, so this is Beta. The cast is unchecked and relies on the list holding
    // FakeItem objects.
    static_cast<FakeItem*>(app::state().items.item(2).toObject().get())->props[QStringLiteral("Attachment")] = attachment;
    registerTestMailPrinter();
    host.templ = QStringLiteral("MMemo.dotx");
    host.saveDocsOn = true;
    host.separatorOn = true;
    // Gamma is left out, so two items are printed, and the selection must be the same after the
    // run.
    host.rows[2].selected = false;

    const int before = lastJobId();
    int mode = app::PrintMode::Print;
    merge::PrintSelectedItems(host, mode);

    EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
    EXPECT_FALSE(app::state().run.Busy);
    EXPECT_EQ(host.selection(), (QVector<bool>{true, true, false}));
    EXPECT_FALSE(host.progressVisible);
    EXPECT_EQ(host.progress.value(0), 33);
    EXPECT_EQ(host.captions.size(), 3);
    EXPECT_EQ(merge::printRun().pendingCount(), 0);
    EXPECT_TRUE(merge::instancesLeftOpen().isEmpty());

    const QDir saved(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                     + QStringLiteral("/AttachmentsQuillmar"));
    const QStringList files = saved.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    // The name is eight digits, a hyphen, four digits, the template's name and a running number.
    // Sorting by name puts document 1 first.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}-\\d{4}_MMemo_1\\.docx$")).match(files[0]).hasMatch())
        << files[0].toStdString();
    EXPECT_TRUE(files[1].endsWith(QLatin1String("_MMemo_2.docx")));

    // Document, separator; document, its attachment, separator.
    const auto pdfs = printedAfter(before, 5);
    ASSERT_EQ(pdfs.size(), 5);
    EXPECT_TRUE(pdfs[0].text.contains(QLatin1String("Subject: Alpha"))) << pdfs[0].text.toStdString();
    EXPECT_TRUE(pdfs[0].text.contains(QLatin1String("Folder Inbox")));
    EXPECT_TRUE(pdfs[0].text.contains(QLatin1String("Keep #lower and #123 but drop now")));
    EXPECT_TRUE(pdfs[0].text.contains(QLatin1String("text A")));
    EXPECT_FALSE(pdfs[0].text.contains(QLatin1Char('^')));
    // Blank text alone could also come from a job without pages, so the page count is checked too.
    EXPECT_EQ(pdfs[1].text.trimmed(), QString());
    EXPECT_EQ(pdfs[1].pages, 1);
    EXPECT_TRUE(pdfs[2].text.contains(QLatin1String("Subject: Beta")));
    // Beta has no body text, so the label "Body:" must be gone along with the value.
    EXPECT_FALSE(pdfs[2].text.contains(QLatin1String("Body")));
    EXPECT_TRUE(pdfs[2].text.contains(QLatin1String("End of memo")));
    EXPECT_TRUE(pdfs[3].text.contains(QLatin1String("attached words")));
    EXPECT_TRUE(pdfs[3].jobName.contains(QLatin1String("beta-note.txt")));
    EXPECT_EQ(pdfs[4].text.trimmed(), QString());
}
