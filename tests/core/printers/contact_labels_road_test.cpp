// Contacts end to end: the program starts on the bundled sample store, the user selects contacts in
// the PIM window, gets the selection, chooses a bundled template and prints; the PDF queue then
// holds one label sheet with every name and address, or a contact sheet with the picture.

#include "RoadFixture.h"

#include "merge/FillSupport.h"
#include "printers/ContactPrinter.h"

#include <QSpinBox>

using namespace qm;

class ContactLabelsRoad : public test::RoadTest {
protected:
    // The program's temporary folder is found once per run: it stays the test program's own,
    // which outlives the HOME of each test.
    static void SetUpTestSuite() { merge::PrivateTempFolder(); }
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        printers::RegisterContactPrinters();
        installTemplate(QStringLiteral("CLabel.dotx"));
        installTemplate(QStringLiteral("CMemo.dotx"));
    }
};

TEST_F(ContactLabelsRoad, SelectedSampleContactsPrintAsAddressLabels)
{
    app::Form1 window;
    auto contacts = startOn(window, outlook::defaultFolder::Contacts);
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
    // Other programs may print to the same queue: the sheet is the new PDF with every name.
    const QStringList sheet = printThrough(window, contacts, people, QStringLiteral("CLabel.dotx"), {names},
                                           [&] { window.LZEILE->setValue(2); });
    ASSERT_EQ(sheet.size(), 1);
    ASSERT_FALSE(sheet[0].isEmpty());
    const QString text = test::pdfText(test::printedFolder() + QLatin1Char('/') + sheet[0], true);
    for (const QString& town : towns)
        EXPECT_TRUE(text.contains(town)) << town.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('#')) || text.contains(QStringLiteral("<%"))) << text.toStdString();
}

TEST_F(ContactLabelsRoad, ContactSheetShowsThePictureAtItsHeightOnPaper)
{
    app::Form1 window;
    auto contacts = startOn(window, outlook::defaultFolder::Contacts);
    ASSERT_TRUE(contacts);
    outlook::ItemPtr withPhoto;
    for (const auto& i : contacts->items())
        if (!withPhoto && i->itemClass() == 40 &&
            automation::Variant(i).get(QStringLiteral("Attachments")).get(QStringLiteral("Count")).toLong() > 0)
            withPhoto = i;
    ASSERT_TRUE(withPhoto);
    const QString name = automation::Variant(withPhoto).get(QStringLiteral("FullName")).toString();
    const QStringList sheet = printThrough(window, contacts, {withPhoto}, QStringLiteral("CMemo.dotx"),
                                           {{name, QStringLiteral("Job title:")}});
    ASSERT_EQ(sheet.size(), 1);
    ASSERT_FALSE(sheet[0].isEmpty());
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), test::printedFolder() + QLatin1Char('/') + sheet[0]});
    ASSERT_TRUE(images.waitForFinished(30000));
    const QStringList rows = QString::fromUtf8(images.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(rows.size(), 1) << rows.join(QLatin1Char('\n')).toStdString();
    const QStringList f = rows[0].simplified().split(QLatin1Char(' '));
    ASSERT_GE(f.size(), 14);
    const double heightPt = f[4].toDouble() / f[13].toDouble() * 72.0; // pixels over pixels per inch
    EXPECT_NEAR(heightPt, printers::ContactPictureHeight, 1.5) << rows[0].toStdString();
}
