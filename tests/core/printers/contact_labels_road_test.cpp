// Address labels end to end: the program starts on the bundled sample store, the user selects the
// contacts in the PIM window, gets the selection, chooses the bundled label template with a start
// row and prints; the PDF queue then holds one sheet with every name and address.

#include "RoadFixture.h"

#include "printers/ContactPrinter.h"

#include <QSpinBox>

using namespace qm;

class ContactLabelsRoad : public test::RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        printers::RegisterContactPrinters();
        installTemplate(QStringLiteral("CLabel.dotx"));
    }
};

TEST_F(ContactLabelsRoad, SelectedSampleContactsPrintAsAddressLabels)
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
