// The placeholders of a sheet that need more than a text, filled by the real printers and fillers
// in workbooks made here: the contact's picture at its cell, a column of attachment links, and the
// formatted body through the auxiliary document instance.

#include "PrinterFixture.h"

#include "merge/Attachments.h"
#include "merge/Bodies.h"
#include "merge/ExcelSheet.h"
#include "merge/ExcelSpecials.h"
#include "merge/PrintDispatch.h"
#include "platform/office/ProgIds.h"
#include "platform/office/excel/Excel.h"
#include "printers/ContactPrinter.h"
#include "support/SheetCells.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QUrl>

using namespace qm;
using namespace qm::test;
namespace xl = qm::office::excel;

namespace {

QByteArray jpegPhoto(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return "PHOTO;ENCODING=b;TYPE=JPEG:" + bytes.toBase64() + "\n";
}

QByteArray attachment(const QByteArray& name, const QByteArray& content)
{
    return "--mixed\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"" + name +
           "\"\nContent-Transfer-Encoding: base64\n\n" + content.toBase64() + "\n";
}

// An RTF body in a font of its own at 12 pt, left-aligned and plain.
QByteArray rtfBody(const char* text)
{
    return (QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Liberation Serif;}}\r\n"
                       "\\pard\\f0\\fs24 ") + text + "\\par\r\n}\r\n").toBase64();
}

QStringList filesNamed(const QString& pattern)
{
    QStringList out;
    QDirIterator it(tempDir(), {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

class SheetSpecialsTest : public PrinterTest {
protected:
    static void TearDownTestSuite()
    {
        if (app_)
            automation::resume([] { app_->Quit(); });
        app_.reset();
    }
    void SetUp() override
    {
        PrinterTest::SetUp();
        office::registerProgIds();
        merge::RegisterExcelEngine();
        if (!app_)
            app_ = xl::Application::create();
        auto& run = merge::printRun();
        run.IsWord = false;
        run.ExcelApp = app_;
    }
    void TearDown() override
    {
        closeWorkbooks(app_);
        office::clipboard() = office::ClipContent{};
        merge::printDispatch().excel = merge::ExcelEngine{};
        PrinterTest::TearDown();
    }

    // A workbook of these cells, prepared as the run prepares it.
    xl::Worksheet sheet(const QList<Cell>& cells)
    {
        return sheetOf(*app_, cells);
    }
    // Each item into its own copy of the block, as the run does it.
    void items(int count, const std::function<void(int index, int& docMode)>& print)
    {
        merge::ExcelPrepareSheet();
        int docMode = 1;
        for (int i = 1; i <= count; ++i) {
            merge::ExcelCopyBlock();
            ++docMode;
            print(i, docMode);
            merge::ExcelNextBlock();
        }
        merge::ExcelFinishSheet();
    }
    static QString at(const xl::Worksheet& ws, long r, long c) { return ws.Cells(r, c).Value().toString(); }

    static std::shared_ptr<xl::Application> app_;
};
std::shared_ptr<xl::Application> SheetSpecialsTest::app_;

TEST_F(SheetSpecialsTest, ContactPictureSitsAtItsCellAndMovesWithIt)
{
    store.contact(QStringLiteral("a"), "BEGIN:VCARD\nVERSION:3.0\nUID:a\nFN:Ana Lopes\nN:Lopes;Ana;;;\n" + jpegPhoto(160, 80) + "END:VCARD\n");
    store.contact(QStringLiteral("b"), "BEGIN:VCARD\nVERSION:3.0\nUID:b\nFN:Bo Brandt\nN:Brandt;Bo;;;\n" + jpegPhoto(80, 80) + "END:VCARD\n");
    store.open(false);
    store.list(10, 40, QStringLiteral("C"));
    ASSERT_EQ(app::state().items.ItemList.size(), 2);

    auto ws = sheet({{1, 1, "Contacts"}, {2, 1, "#"}, {2, 2, "#FullName"}, {2, 3, "#ContactPicture"}, {3, 1, "x"}, {3, 2, "#Email1Address"}});
    ws.Rows(2).setRowHeight(70);
    items(2, [](int index, int& docMode) {
        int mode = 0;
        printers::PrintContact(mode, index, docMode);
    });

    // After the finish the copies begin in row 2: Ana in rows 2 and 3, Bo in 4 and 5.
    EXPECT_EQ(at(ws, 2, 2), QStringLiteral("Ana Lopes"));
    EXPECT_EQ(at(ws, 4, 2), QStringLiteral("Bo Brandt"));
    EXPECT_EQ(at(ws, 2, 3), QString());
    EXPECT_EQ(at(ws, 4, 3), QString());
    auto pictures = ws.Pictures();
    ASSERT_EQ(pictures.Count(), 2);
    // In their own size, and anchored to their cells: the block's rows went, the pictures moved up.
    const auto ana = pictures.Item(1), bo = pictures.Item(2);
    EXPECT_NEAR(ana.Width, 120, 1.5);
    EXPECT_NEAR(ana.Height, 60, 1.5);
    EXPECT_NEAR(bo.Width, 60, 1.5);
    for (const auto& [pic, row] : {std::pair{ana, 2L}, std::pair{bo, 4L}}) {
        EXPECT_NEAR(pic.Top, ws.Cells(row, 3).Top(), 1.0) << row;
        EXPECT_NEAR(pic.Left, ws.Cells(row, 3).Left(), 1.0) << row;
    }
    EXPECT_TRUE(filesNamed(QStringLiteral("ContactPicture*")).isEmpty());

    // A placeholder that is only part of its cell is not found: no picture, the file stays, and
    // the clean-up cuts the placeholder.
    auto ws2 = sheet({{2, 1, "#"}, {2, 2, "Photo: #ContactPicture"}});
    items(1, [](int index, int& docMode) {
        int mode = 0;
        printers::PrintContact(mode, index, docMode);
    });
    EXPECT_EQ(ws2.Pictures().Count(), 0);
    EXPECT_EQ(at(ws2, 2, 2), QStringLiteral("Photo: "));
    EXPECT_TRUE(QFileInfo::exists(printers::ContactPictureFile()));
    QFile::remove(printers::ContactPictureFile());
}

TEST_F(SheetSpecialsTest, ThreeLinkedAttachmentsFillThePlaceholdersCellAndTheTwoBelow)
{
    QByteArray m = "X-QM-Created: 2026-12-18T09:30:00\nFrom: Depot <ops@depot.example>\nTo: Sam <sam@depot.example>\n"
                   "Subject: Files\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"mixed\"\n\n"
                   "--mixed\nContent-Type: text/plain\n\nSee the files.\n";
    for (const char* name : {"plan.pdf", "list.txt", "plan.pdf"})
        m += attachment(name, QByteArray("content of ") + name);
    store.mail(QStringLiteral("1"), m + "--mixed--\n");
    store.open(false);
    store.list(6, 43, QStringLiteral("M"));

    auto ws = sheet({{2, 1, "#"}, {2, 2, "#AttachmentsLINK"}, {2, 3, "#AttachmentsCount"}, {3, 1, "x"}, {3, 2, "earlier"},
                     {4, 1, "x"}, {4, 2, "#Attachments"}, {5, 1, "x"}, {5, 2, "stays"}, {6, 2, "below the block"}});
    const QDateTime date(QDate(2026, 12, 18), QTime(9, 30));
    items(1, [&](int index, int&) { merge::FillAttachments(0, app::state().items.item(index), date, QString()); });

    const QString folder = merge::AttachmentsFolder();
    const QStringList saved{"20261218-0930_plan.pdf", "20261218-0930_list.txt", "20261218-0930_2plan.pdf"};
    const QStringList shown{"plan.pdf", "list.txt", "2plan.pdf"};
    auto links = ws.Hyperlinks();
    ASSERT_EQ(links.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto link = links.Item(i + 1);
        EXPECT_EQ(link.Row, 2 + i);
        EXPECT_EQ(link.Column, 2);
        EXPECT_EQ(link.TextToDisplay, shown[i]);
        EXPECT_EQ(QUrl(link.Address).toLocalFile(), folder + QLatin1Char('/') + saved[i]);
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + saved[i]));
        // The cell shows the link alone, whatever it held before.
        EXPECT_EQ(ws.Cells(2 + i, 2).Text(), shown[i]);
    }
    EXPECT_EQ(at(ws, 2, 3), QStringLiteral("3"));
    EXPECT_EQ(at(ws, 5, 2), QStringLiteral("stays"));
    EXPECT_EQ(at(ws, 6, 2), QStringLiteral("below the block"));
}

TEST_F(SheetSpecialsTest, RtfBodyTakesTheCellsLookEachWholeCellInItsOwnRound)
{
    store.event(QStringLiteral("e1"), vevent("e1", "Planning", "DTSTART:20261218T090000\nDTEND:20261218T100000\n"
                                                               "DESCRIPTION:Agenda line\nX-QM-RTF:" + rtfBody("Agenda line") + "\n"));
    store.open(false);
    struct Case {
        int listClass;
        double size; // points the body comes out in
    } cases[] = {
        {26, 10}, // an appointment list: the cell's size too
        {43, 12}, // a mail list: the body keeps its size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listClass);
        store.list(9, c.listClass, QStringLiteral("A"));
        // Two cells that are exactly the placeholder, and the plain body inside a longer cell.
        auto ws = sheet({{2, 1, "#"}, {2, 2, "#RTFBody"}, {2, 3, "#RTFBody"}, {3, 1, "x"}, {3, 3, "Plain: #Body"}});
        xl::Range styled = ws.Cells(2, 2);
        styled.Font().setName(QStringLiteral("DejaVu Sans Mono"));
        styled.Font().setSize(10);
        styled.Font().setBold(true);
        styled.setHorizontalAlignment(xl::xlCenter);
        styled.setVerticalAlignment(xl::xlTop);
        styled.setWrapText(true);
        const int filesBefore = merge::excelBodyFileCounter();
        items(1, [](int index, int& docMode) {
            merge::FillBody(app::state().items.item(index), docMode, QString(), false, QString());
        });

        EXPECT_EQ(ws.Cells(2, 2).Text(), QStringLiteral("Agenda line"));
        EXPECT_EQ(ws.Cells(2, 3).Text(), QStringLiteral("Agenda line")) << "the second cell in the second round";
        const xl::TextLook f = ws.Cells(2, 2).CharactersFont(1, 6);
        EXPECT_EQ(f.Name, QStringLiteral("DejaVu Sans Mono")) << "the body's own font gave way to the cell's";
        EXPECT_DOUBLE_EQ(f.Size, c.size);
        EXPECT_TRUE(f.Bold);
        EXPECT_EQ(ws.Cells(2, 2).VerticalAlignment(), xl::xlTop);
        EXPECT_TRUE(ws.Cells(2, 2).WrapText());
        // The other cell had the default look; the body's own font gave way to it too.
        EXPECT_NE(ws.Cells(2, 3).CharactersFont(1, 6).Name, QStringLiteral("Liberation Serif"));
        EXPECT_FALSE(ws.Cells(2, 3).CharactersFont(1, 6).Bold);
        EXPECT_EQ(at(ws, 3, 3), QStringLiteral("Plain: Agenda line"));
        EXPECT_EQ(merge::excelBodyFileCounter(), filesBefore + 2);
        EXPECT_TRUE(filesNamed(QStringLiteral("*body.rtf")).isEmpty());
        EXPECT_FALSE(merge::excelBlock().XlWordApp) << "the finish quits the auxiliary instance";
    }
    // A formatted-body placeholder that is only part of its cell is never found: its rounds run
    // out, the plain body is not reached either, and the clean-up cuts both.
    auto ws = sheet({{2, 1, "#"}, {2, 2, "Notes: #RTFBody"}, {2, 3, "Plain: #Body"}});
    items(1, [](int index, int& docMode) {
        merge::FillBody(app::state().items.item(index), docMode, QString(), false, QString());
    });
    EXPECT_EQ(at(ws, 2, 2), QStringLiteral("Notes: "));
    EXPECT_EQ(at(ws, 2, 3), QStringLiteral("Plain: "));
}

// The cell's look written into the RTF: fonts, sizes in appointment and task lists only,
// alignment and emphasis; bold and italic together keep both.
TEST(SheetBodyRework, FontSizeAlignmentAndEmphasisOfTheCell)
{
    const QString rtf = QStringLiteral("{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Calibri;}{\\f1\\fnil\\fcharset0 Segoe UI;}}\r\n"
                                       "\\pard\\f0\\fs22 one\\par\r\n\\pard\\qr\\f1\\fs36 two\\par\r\n}\r\n");
    struct Case {
        long align;
        bool bold, italic;
        int listClass;
        QStringList has, hasNot;
    } cases[] = {
        {xl::xlCenter, true, false, 26,
         {"\\f0\\fswiss\\fcharset0 Arial;", "\\f1\\fnil\\fcharset0 Arial;", "\\pard\\qc\\b\\f0\\fs20 one", "\\pard\\qc\\b\\f1\\fs20 two"},
         {"Calibri", "Segoe", "\\fs22", "\\fs36", "\\qr"}},
        {xl::xlRight, false, true, 48, {"\\pard\\qr\\i\\f0\\fs20 one", "\\pard\\qr\\i\\f1\\fs20 two"}, {"\\qc"}},
        {xl::xlGeneral, true, true, 43, {"\\pard\\b\\i\\f0\\fs22 one", "\\pard\\qr\\b\\i\\", "\\fs36 two"}, {"\\fs20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listClass);
        merge::CellLook look{QStringLiteral("Arial"), 10, c.bold, c.italic, c.align};
        const QString out = merge::ReworkRtfForCell(rtf, look, c.listClass);
        for (const QString& s : c.has)
            EXPECT_TRUE(out.contains(s)) << s.toStdString() << "\n" << out.toStdString();
        for (const QString& s : c.hasNot)
            EXPECT_FALSE(out.contains(s)) << s.toStdString() << "\n" << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("\\par\r\n}"))) << "the last paragraph mark before the brace";
    }
}
