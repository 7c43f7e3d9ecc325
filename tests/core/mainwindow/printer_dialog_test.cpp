// The default-printer dialog over the print system: the list, the current default selected, and
// the choice written as this user's default only.

#include "WindowFixture.h"

#include "app/Language.h"
#include "app/ListPrinters.h"
#include "platform/spooler/Spooler.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cups/cups.h>

namespace qm::test {
namespace {

namespace sp = spooler;

QString lpoptions() { return QDir::homePath() + QStringLiteral("/.cups/lpoptions"); }

std::optional<sp::Printer> pdfQueue()
{
    for (const auto& p : sp::printers())
        if (p.deviceUri.startsWith(QLatin1String("cups-pdf:")))
            return p;
    return std::nullopt;
}

// The default as lpstat tells it to a user whose home holds no options file.
QString defaultSeenFromAnotherHome()
{
    QTemporaryDir other;
    QProcess lpstat;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), other.path());
    env.remove(QStringLiteral("LPDEST"));
    env.remove(QStringLiteral("PRINTER"));
    lpstat.setProcessEnvironment(env);
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-d")});
    if (!lpstat.waitForFinished(10000))
        return QStringLiteral("<lpstat did not answer>");
    const QString out = QString::fromLocal8Bit(lpstat.readAllStandardOutput()).trimmed();
    return out.section(QLatin1Char(':'), 1).trimmed();
}

class PrinterDialogTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        w = windowWithPaths();
        app::LoadLanguage();
    }

    // Opens the dialog through the printer button; the action runs on the shown dialog.
    void withDialog(std::function<void(app::ListPrinters&)> action)
    {
        onNextModal<app::ListPrinters>(std::move(action));
        w->Drucker_Click();
    }
    static QStringList entries(const app::ListPrinters& d)
    {
        QStringList l;
        for (int i = 0; i < d.List1->count(); ++i)
            l << d.List1->item(i)->text();
        return l;
    }
    static QString selected(const app::ListPrinters& d)
    {
        const auto s = d.List1->selectedItems();
        return s.isEmpty() ? QString() : s.first()->text();
    }
    static void choose(app::ListPrinters& d, const QString& name)
    {
        const auto found = d.List1->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        d.List1->setCurrentItem(found.first());
    }

    std::unique_ptr<app::Form1> w;
};

TEST_F(PrinterDialogTest, ListsTheQueuesAndSetsThisUsersDefaultOnly)
{
    const auto pdf = pdfQueue();
    if (!pdf)
        GTEST_SKIP() << "no cupsd with a CUPS-PDF queue (scripts/cups-setup.sh makes one)";
    const QString machineDefault = sp::defaultPrinter();
    // Two destinations of this test alone: instances of the PDF queue in the private options file.
    const QString first = pdf->name + QStringLiteral("/quillmar-a");
    const QString second = pdf->name + QStringLiteral("/quillmar-b");
    writeFile(lpoptions(), "Dest " + first.toUtf8() + " media=A4\nDest " + second.toUtf8() + " media=A4\n");

    QStringList listed;
    QString shownSelected, title, okCaption;
    withDialog([&](app::ListPrinters& d) {
        listed = entries(d);
        shownSelected = selected(d);
        title = d.windowTitle();
        okCaption = d.Ok->text();
        choose(d, second);
        d.Ok->click();
    });
    EXPECT_EQ(title, app::LangText(QStringLiteral("S91")));
    EXPECT_EQ(okCaption, title);
    QStringList expected;
    for (const auto& p : sp::printers())
        expected << p.name;
    EXPECT_EQ(listed, expected) << "the spooler's order";
    const int at = int(listed.indexOf(pdf->name));
    ASSERT_GE(at, 0);
    EXPECT_EQ(listed.mid(at, 3), (QStringList{pdf->name, first, second})) << "instances follow their queue";
    EXPECT_EQ(shownSelected, machineDefault);
    EXPECT_EQ(sp::defaultPrinter(), second);
    EXPECT_TRUE(readFile(lpoptions()).contains("Default " + second.toUtf8()));
    // Another user (another home) still has the machine's default.
    EXPECT_EQ(defaultSeenFromAnotherHome(), machineDefault);

    // The dialog now selects the new default; choosing it again writes nothing.
    const QByteArray options = readFile(lpoptions());
    withDialog([&](app::ListPrinters& d) {
        shownSelected = selected(d);
        d.List1_DblClick();
    });
    EXPECT_EQ(shownSelected, second);
    EXPECT_EQ(readFile(lpoptions()), options);

    // The close box leaves everything as it was.
    withDialog([&](app::ListPrinters& d) {
        choose(d, first);
        d.close();
    });
    EXPECT_EQ(sp::defaultPrinter(), second);
    EXPECT_EQ(readFile(lpoptions()), options);

    // Ok with a printer that has gone meanwhile: its entry names no port, so nothing changes.
    withDialog([&](app::ListPrinters& d) {
        choose(d, first);
        writeFile(lpoptions(), "Dest " + second.toUtf8() + "\nDefault " + second.toUtf8() + "\n");
        d.Ok->click();
    });
    EXPECT_EQ(sp::defaultPrinter(), second);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(PrinterDialogTest, NoPrintersAtAllIsToldWithoutADialog)
{
    // A print system out of reach lists no printer, as a machine without any does.
    cupsSetServer("/nonexistent/quillmar-test.sock");
    w->Drucker_Click();
    cupsSetServer(nullptr);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.lastPrompt().contains(QStringLiteral("No printer"))) << boxes.lastPrompt().toStdString();
    EXPECT_FALSE(QFile::exists(lpoptions()));
}

TEST(ListPrintersParts, DriverAndPortFromAProfileValue)
{
    struct Case {
        const char* value;
        const char* driver;
        const char* port;
    } cases[] = {
        {"winspool,Ne01:,15,45", "winspool", "Ne01:"},
        {"cups,ipp://host/printers/x,15,45", "cups", "ipp://host/printers/x"},
        {"winspool,Ne01:", "winspool", ""},
        {"winspool", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        QString driver, port;
        app::ListPrinters::SplitDriverAndPort(QString::fromLatin1(c.value), &driver, &port);
        EXPECT_EQ(driver, QString::fromLatin1(c.driver)) << c.value;
        EXPECT_EQ(port, QString::fromLatin1(c.port)) << c.value;
    }
}

} // namespace
} // namespace qm::test
