// Address labels end to end: the program starts on the bundled sample store, the user selects the
// contacts in the PIM window, gets the selection, chooses the bundled label template with a start
// row and prints; the PDF queue then holds one sheet with every name and address.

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
#include "printers/ContactPrinter.h"
#include "support/PrintedPdfs.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QSet>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace qm;

namespace {

QString pdfFolder() { return test::cupsPdfFolder(test::currentUser()); }

QSet<QString> pdfs()
{
    const QStringList l = QDir(pdfFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(l.begin(), l.end());
}

bool printerReady()
{
    QProcess p;
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-d")});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("destination"));
}

} // namespace

TEST(ContactLabelsRoad, SelectedSampleContactsPrintAsAddressLabels)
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
    printers::RegisterContactPrinters();
    const QString templates = home.dataHome() + QStringLiteral("/Quillmar/");
    QDir().mkpath(templates);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMAR_DATA_DIR "/templates/CLabel.dotx"), templates + QStringLiteral("CLabel.dotx")));

    win::MessageBoxScript boxes;
    {
        app::Form1 window;
        window.Form_Load();
        auto pim = outlook::Application::instance();
        ASSERT_TRUE(pim);
        auto contacts = pim->store().defaultFolder(outlook::defaultFolder::Contacts);
        ASSERT_TRUE(contacts);
        QList<outlook::ItemPtr> people;
        QStringList names, towns;
        for (const auto& i : contacts->items()) {
            if (i->itemClass() != 40)
                continue;
            people << i;
            const automation::Variant v(i);
            names << v.get(QStringLiteral("FullName")).toString();
            const QString address = v.get(QStringLiteral("MailingAddress")).toString();
            if (!address.isEmpty())
                towns << address.section(QStringLiteral("\r\n"), 1, 1); // "postal-code locality"
        }
        ASSERT_EQ(people.size(), 5);
        ASSERT_GE(towns.size(), 3);
        const automation::ObjectPtr explorer = pim->activeExplorer();
        outlook::drive::showFolder(explorer, contacts);
        outlook::drive::activate(explorer);
        outlook::drive::selectItems(explorer, people);
        window.Command1_Click();
        ASSERT_EQ(app::state().items.count(), 5);

        const auto found = window.List2->findItems(QStringLiteral("CLabel.dotx"), Qt::MatchFixedString);
        ASSERT_EQ(found.size(), 1);
        window.List2->setCurrentItem(found.first());
        window.LZEILE->setValue(2);

        const QSet<QString> before = pdfs();
        window.Ok_Click();
        EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();

        // Other programs may print to the same queue: the sheet is the new PDF with every name.
        QString sheet, text;
        QElapsedTimer t;
        t.start();
        while (sheet.isEmpty() && t.elapsed() < 60000) {
            win::Sleep(500);
            for (const QString& f : pdfs() - before) {
                const QString s = test::pdfText(pdfFolder() + QLatin1Char('/') + f, true);
                if (std::all_of(names.begin(), names.end(), [&](const QString& n) { return s.contains(n); })) {
                    sheet = f;
                    text = s;
                }
            }
        }
        ASSERT_FALSE(sheet.isEmpty()) << names.join(QStringLiteral(", ")).toStdString();
        for (const QString& town : towns)
            EXPECT_TRUE(text.contains(town)) << town.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('#')) || text.contains(QStringLiteral("<%"))) << text.toStdString();
        QFile::remove(pdfFolder() + QLatin1Char('/') + sheet);
    }
    merge::itemPrinters().PrintContact = nullptr;
    merge::itemPrinters().PrintDistList = nullptr;
    office::clipboard() = office::ClipContent{};
    app::resetState();
    merge::resetMergeState();
    outlook::Application::shutdown();
    qunsetenv("QUILLMAR_STORE");
}
