// Mails of the sample store through the bundled spreadsheet template: one sheet with one filled
// block per mail, printed on the PDF queue.

#include "RoadFixture.h"

#include "merge/ExcelSheet.h"
#include "platform/office/excel/Excel.h"
#include "printers/MailPrinter.h"

#include <QRegularExpression>

using namespace qm;

namespace {

// The sheet's font joins "fi" and "fl" into glyphs the PDF text leaves out: a text is looked for
// as its pieces between them.
QStringList pieces(const QString& text)
{
    QStringList out;
    for (const QString& p : text.split(QRegularExpression(QStringLiteral("ff|fi|fl"))))
        if (!p.simplified().isEmpty())
            out << p.simplified();
    return out;
}

QString longest(const QStringList& l)
{
    QString best;
    for (const QString& s : l)
        if (s.size() > best.size())
            best = s;
    return best;
}

} // namespace

class SheetRoad : public test::RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        office::excel::RegisterExcelProgId();
        printers::RegisterMailPrinter();
        merge::RegisterExcelEngine();
        installTemplate(QStringLiteral("MList.xltx"));
    }
    void TearDown() override
    {
        merge::printDispatch().excel = merge::ExcelEngine{};
        RoadTest::TearDown();
    }
};

TEST_F(SheetRoad, SampleMailsPrintAsOneBlockEachThroughTheBundledSheet)
{
    app::Form1 window;
    window.Form_Load();
    auto pim = outlook::Application::instance();
    ASSERT_TRUE(pim);
    auto inbox = pim->store().defaultFolder(outlook::defaultFolder::Inbox);
    ASSERT_TRUE(inbox);
    QList<outlook::ItemPtr> mails;
    for (const auto& i : inbox->items())
        if (i->itemClass() == 43 && mails.size() < 3)
            mails << i;
    ASSERT_EQ(mails.size(), 3);
    QStringList subjects, senders;
    for (const auto& m : mails) {
        const automation::Variant v(m);
        subjects << v.get(QStringLiteral("Subject")).toString().simplified();
        senders << v.get(QStringLiteral("SenderName")).toString().simplified();
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(!subjects[i].isEmpty() && !senders[i].isEmpty());

    // All mails on one sheet: one PDF.
    QStringList needles;
    for (const QString& t : subjects + senders)
        needles << pieces(t);
    const QStringList pdfs = printThrough(window, inbox, mails, QStringLiteral("MList.xltx"), {needles});
    ASSERT_EQ(pdfs.size(), 1);
    ASSERT_FALSE(pdfs[0].isEmpty());
    const QString text = test::pdfText(test::printedFolder() + QLatin1Char('/') + pdfs[0], true).simplified();
    // Each block once, the template block gone and nothing left unfilled.
    for (const QString& s : subjects)
        EXPECT_EQ(text.count(longest(pieces(s))), 1) << s.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('#'))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('^'))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("From:")), 3) << text.toStdString();
}
