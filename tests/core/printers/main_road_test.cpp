// The main road: the program starts on the bundled sample store, the user selects mails in the
// explorer, gets the selection, chooses the bundled Memo template and prints; the PDF queue then
// holds one document per mail with its subject, sender and body.

#include "app/Form1.h"
#include "app/SharedState.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRunState.h"
#include "platform/mapi/Library.h"
#include "platform/office/Instance.h"
#include "platform/office/ProgIds.h"
#include "platform/outlook/Application.h"
#include "platform/outlook/Windows.h"
#include "platform/win/Events.h"
#include "platform/win/MessageBox.h"
#include "printers/MailPrinter.h"
#include "support/PrintedPdfs.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace qm;

namespace {

QString pdfFolder() { return test::cupsPdfFolder(test::currentUser()); }

QSet<QString> pdfs()
{
    const QStringList l = QDir(pdfFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(l.begin(), l.end());
}

QString pdfText(const QString& file) { return test::pdfText(file, true).simplified(); }

bool printerReady()
{
    QProcess p;
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-d")});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("destination"));
}

} // namespace

TEST(MainRoad, SelectedSampleMailsPrintThroughTheBundledMemoTemplate)
{
    if (!printerReady() || !QDir(pdfFolder()).exists())
        GTEST_SKIP() << "no PDF print queue set up (scripts/cups-setup.sh)";
    test::TempHome home;
    QTemporaryDir storeCopy;
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral(QUILLMAR_DATA_DIR "/sample-store/."),
                                                       storeCopy.path()}),
              0);
    qputenv("QUILLMAR_STORE", storeCopy.path().toLocal8Bit());
    qunsetenv("QUILLMAR_MAPI");
    app::resetState();
    merge::resetMergeState();
    outlook::registerProgIds();
    mapi::registerProgIds();
    office::registerProgIds();
    printers::RegisterMailPrinter();
    // The template folder as a first start makes it, with the bundled Memo template in it.
    const QString templates = home.dataHome() + QStringLiteral("/Quillmar/");
    QDir().mkpath(templates);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMAR_DATA_DIR "/templates/MMemo.dotx"), templates + QStringLiteral("MMemo.dotx")));

    win::MessageBoxScript boxes;
    {
        app::Form1 window;
        window.Form_Load();
        auto pim = outlook::Application::instance();
        ASSERT_TRUE(pim);
        auto inbox = pim->store().defaultFolder(outlook::defaultFolder::Inbox);
        ASSERT_TRUE(inbox);
        QList<outlook::ItemPtr> mails;
        for (const auto& i : inbox->items())
            if (i->itemClass() == 43 && mails.size() < 2)
                mails << i;
        ASSERT_EQ(mails.size(), 2);
        const automation::ObjectPtr explorer = pim->activeExplorer();
        outlook::drive::showFolder(explorer, inbox);
        outlook::drive::activate(explorer);
        outlook::drive::selectItems(explorer, mails);
        window.Command1_Click();
        ASSERT_EQ(app::state().items.count(), 2);

        const auto found = window.List2->findItems(QStringLiteral("MMemo.dotx"), Qt::MatchFixedString);
        ASSERT_EQ(found.size(), 1);
        window.List2->setCurrentItem(found.first());

        const QSet<QString> before = pdfs();
        window.Ok_Click();
        EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();

        // Other programs may print to the same queue: a mail's document is the new PDF that shows
        // its subject, its sender and its body.
        struct Expected {
            QString subject, sender, bodyLine, pdf;
        };
        QList<Expected> expected;
        for (const auto& m : mails) {
            const automation::Variant v(m);
            expected.append({v.get(QStringLiteral("Subject")).toString().simplified(),
                             v.get(QStringLiteral("SenderName")).toString().simplified(),
                             v.get(QStringLiteral("Body")).toString().section(QLatin1Char('\n'), 0, 0).simplified(), QString()});
        }
        for (const Expected& e : expected)
            ASSERT_TRUE(!e.subject.isEmpty() && !e.sender.isEmpty() && !e.bodyLine.isEmpty());
        QMap<QString, QString> texts;
        QElapsedTimer t;
        t.start();
        int missing = int(expected.size());
        while (missing > 0 && t.elapsed() < 60000) {
            win::Sleep(500);
            for (const QString& f : pdfs() - before) {
                if (!texts.contains(f) || texts.value(f).isEmpty())
                    texts.insert(f, pdfText(pdfFolder() + QLatin1Char('/') + f));
            }
            missing = 0;
            for (Expected& e : expected) {
                e.pdf.clear();
                for (auto it = texts.cbegin(); it != texts.cend(); ++it)
                    if (it.value().contains(e.subject) && it.value().contains(e.sender) && it.value().contains(e.bodyLine))
                        e.pdf = it.key();
                if (e.pdf.isEmpty())
                    ++missing;
            }
        }
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.subject.toStdString());
            EXPECT_FALSE(e.pdf.isEmpty()) << e.sender.toStdString() << " / " << e.bodyLine.toStdString();
            if (!e.pdf.isEmpty())
                QFile::remove(pdfFolder() + QLatin1Char('/') + e.pdf);
        }
        EXPECT_NE(expected[0].pdf, expected[1].pdf);
    }
    merge::itemPrinters().PrintMail = nullptr;
    office::clipboard() = office::ClipContent{};
    app::resetState();
    merge::resetMergeState();
    outlook::Application::shutdown();
    qunsetenv("QUILLMAR_STORE");
}
