// A block of whole rows copied and inserted through the stand-in must give the sheet that the
// office's own whole-row copy gives: the stand-in copies only as many columns as hold anything,
// and these tests hold it to the whole-row result cell by cell.

#include "platform/office/Uno.h"
#include "platform/office/inoffice/SheetRows.h"
#include "platform/office/excel/Excel.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XMergeable.hpp>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace xl = qm::office::excel;
namespace css = qm::office::css;
using qm::office::Any;
using qm::office::Reference;
using qm::office::UNO_QUERY_THROW;

namespace {

constexpr int kColumns = 14; // every column the tests write to, and a few more
constexpr int kBlockFirst = 3, kBlockLast = 5; // 1-based, as the callers count
constexpr int kCopies = 3;

// The template each case starts from: a title, the block of three rows, an empty row, a footer
// row; the case adds its own formats.
void fillTemplate(xl::Worksheet ws)
{
    ws.Cells(1, 1).setValue(QStringLiteral("Title"));
    ws.Cells(1, 4).setValue(7);
    ws.Cells(3, 1).setValue(QStringLiteral("#"));
    ws.Cells(3, 2).setValue(QStringLiteral("#Subject"));
    ws.Cells(3, 3).setValue(12.5);
    ws.Cells(4, 2).setValue(QStringLiteral("Date: #Date"));
    ws.Cells(5, 1).setValue(QStringLiteral("^"));
    ws.Cells(7, 1).setValue(QStringLiteral("footer"));
    ws.Rows(4).setRowHeight(31);
    ws.Cells(3, 2).Font().setBold(true);
    ws.Cells(4, 3).setHorizontalAlignment(xl::xlRight);
}

// The document the case's shapes are made by (set while a case shapes its template).
Reference<css::lang::XMultiServiceFactory>& docFactory()
{
    static Reference<css::lang::XMultiServiceFactory> f;
    return f;
}

Reference<css::drawing::XShapes> shapesOf(const Reference<css::sheet::XSpreadsheet>& s)
{
    Reference<css::drawing::XDrawPageSupplier> dps(s, UNO_QUERY_THROW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Still the way to a sheet's own drawing layer.
    return Reference<css::drawing::XShapes>(dps->getDrawPage(), UNO_QUERY_THROW);
#pragma GCC diagnostic pop
}

Reference<css::sheet::XSpreadsheet> firstSheet(const Reference<css::uno::XInterface>& doc)
{
    Reference<css::sheet::XSpreadsheetDocument> sd(doc, UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> sheets(sd->getSheets(), UNO_QUERY_THROW);
    return Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(0), UNO_QUERY_THROW);
}

// Formulas and formats the stand-in's value setter does not make, written straight to the sheet.
struct Case {
    const char* name;
    std::function<void(const Reference<css::sheet::XSpreadsheet>&)> shape;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

css::table::BorderLine2 thinLine()
{
    css::table::BorderLine2 b;
    b.OuterLineWidth = 26;
    b.LineWidth = 26;
    b.Color = 0x336699;
    return b;
}

void formulasAndMerge(const Reference<css::sheet::XSpreadsheet>& s)
{
    // Into the block (relative, so each copy refers to its own rows) and out of it.
    s->getCellByPosition(3, 2)->setFormula(qm::office::OU("=C3*2"));
    s->getCellByPosition(4, 2)->setFormula(qm::office::OU("=$D$1+C4"));
    s->getCellByPosition(5, 3)->setFormula(qm::office::OU("=A1&B3"));
    s->getCellByPosition(6, 2)->setFormula(qm::office::OU("=SUM(D1:D2)"));
    Reference<css::util::XMergeable>(s->getCellRangeByPosition(1, 4, 2, 4), UNO_QUERY_THROW)->merge(true);
    qm::office::setProp(s->getCellByPosition(2, 2), "NumberFormat", sal_Int32(10)); // a percentage
}

void formatsRightOfTheText(const Reference<css::sheet::XSpreadsheet>& s)
{
    formulasAndMerge(s);
    // Backgrounds and a border well right of the last text, inside the block only, and a format
    // that shows nothing in an empty cell, further right still.
    qm::office::setProp(s->getCellRangeByPosition(8, 2, 9, 3), "CellBackColor", sal_Int32(0xFFEE99));
    qm::office::setProp(s->getCellByPosition(10, 4), "BottomBorder", thinLine());
    qm::office::setProp(s->getCellByPosition(11, 3), "CharWeight", float(150));
}

// A shape anchored to a cell of the block, as a template's logo would be.
void aShapeInTheBlock(const Reference<css::sheet::XSpreadsheet>& s)
{
    formulasAndMerge(s);
    Reference<css::table::XCell> cell = s->getCellByPosition(2, 3);
    const auto pos = qm::office::getProp<css::awt::Point>(cell, "Position");
    Reference<css::drawing::XShape> shape(docFactory()->createInstance(qm::office::OU("com.sun.star.drawing.RectangleShape")),
                                          UNO_QUERY_THROW);
    shapesOf(s)->add(shape);
    shape->setSize(css::awt::Size{1500, 300});
    shape->setPosition(css::awt::Point{pos.X + 100, pos.Y + 50});
    qm::office::setProp(shape, "Anchor", Reference<css::uno::XInterface>(cell, UNO_QUERY_THROW));
}

void wholeRowFormats(const Reference<css::sheet::XSpreadsheet>& s)
{
    formulasAndMerge(s);
    // A whole block row and the footer row formatted out to the sheet's last column.
    Reference<css::table::XColumnRowRange> cr(s, UNO_QUERY_THROW);
    const sal_Int32 last = cr->getColumns()->getCount() - 1;
    qm::office::setProp(s->getCellRangeByPosition(0, 3, last, 3), "CellBackColor", sal_Int32(0xCCE5FF));
    qm::office::setProp(s->getCellRangeByPosition(0, 6, last, 6), "CharWeight", float(150));
}

// What a cell holds and looks like, as far as a copy can change it.
QString describe(const Reference<css::sheet::XSpreadsheet>& s, int col, int row)
{
    Reference<css::table::XCell> c = s->getCellByPosition(col, row);
    Reference<css::uno::XInterface> cell(c, UNO_QUERY_THROW);
    QString d = qm::office::toQ(c->getFormula());
    for (const char* p : {"CellBackColor", "CharWeight", "NumberFormat", "HoriJustify", "CellStyle"}) {
        const Any v = Reference<css::beans::XPropertySet>(cell, UNO_QUERY_THROW)->getPropertyValue(qm::office::OU(p));
        d += QLatin1Char('|') + qm::office::toQ(v.getValueTypeName()) + QLatin1Char('=');
        if (sal_Int32 i = 0; v >>= i)
            d += QString::number(i);
        else if (float f = 0; v >>= f)
            d += QString::number(f);
        else if (rtl::OUString t; v >>= t)
            d += qm::office::toQ(t);
        else
            d += QStringLiteral("enum");
    }
    const auto border = qm::office::getProp<css::table::BorderLine2>(cell, "BottomBorder");
    d += QStringLiteral("|border=%1/%2").arg(border.OuterLineWidth).arg(border.Color);
    Reference<css::sheet::XSheetCellCursor> cur =
        s->createCursorByRange(Reference<css::sheet::XSheetCellRange>(s->getCellRangeByPosition(col, row, col, row), UNO_QUERY_THROW));
    cur->collapseToMergedArea();
    const auto m = Reference<css::sheet::XCellRangeAddressable>(cur, UNO_QUERY_THROW)->getRangeAddress();
    d += QStringLiteral("|merge=%1,%2:%3,%4").arg(m.StartColumn).arg(m.StartRow).arg(m.EndColumn).arg(m.EndRow);
    return d;
}

QStringList describeSheet(const Reference<css::sheet::XSpreadsheet>& s, int rows)
{
    QStringList out;
    Reference<css::table::XColumnRowRange> cr(s, UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> all(cr->getRows(), UNO_QUERY_THROW);
    const sal_Int32 lastCol = cr->getColumns()->getCount() - 1;
    for (int r = 0; r < rows; ++r) {
        Reference<css::uno::XInterface> row(all->getByIndex(r), UNO_QUERY_THROW);
        out << QStringLiteral("row %1 height %2 optimal %3").arg(r + 1)
                   .arg(qm::office::getProp<sal_Int32>(row, "Height"))
                   .arg(qm::office::getProp<bool>(row, "OptimalHeight"));
        for (int c = 0; c < kColumns; ++c)
            out << QStringLiteral("%1,%2 %3").arg(c).arg(r + 1).arg(describe(s, c, r));
        // Far right, where only whole-row formats reach.
        out << QStringLiteral("last,%1 %2").arg(r + 1).arg(describe(s, lastCol, r));
    }
    Reference<css::container::XIndexAccess> shapes(shapesOf(s), UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < shapes->getCount(); ++i) {
        Reference<css::drawing::XShape> shape(shapes->getByIndex(i), UNO_QUERY_THROW);
        out << QStringLiteral("shape at %1,%2 size %3x%4")
                   .arg(shape->getPosition().X).arg(shape->getPosition().Y)
                   .arg(shape->getSize().Width).arg(shape->getSize().Height);
    }
    return out;
}

class BlockCopyTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { app_ = xl::Application::create(); }
    static void TearDownTestSuite()
    {
        if (app_)
            app_->Quit();
        app_.reset();
    }
    static std::shared_ptr<xl::Application> app_;
};
std::shared_ptr<xl::Application> BlockCopyTest::app_;

TEST_P(BlockCopyTest, CopiedBlockEqualsTheWholeRowCopy)
{
    ASSERT_TRUE(app_);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tpl = dir.filePath(QStringLiteral("block.ods"));
    {
        auto wb = app_->Workbooks().Add();
        fillTemplate(wb.ActiveSheet());
        wb.SaveAs(tpl);
        wb.Close();
    }
    // The case's formulas and formats go in through the office, then the template is kept.
    {
        auto doc = app_->instance()->load(tpl, {});
        docFactory().set(doc, UNO_QUERY_THROW);
        GetParam().shape(firstSheet(doc));
        docFactory().clear();
        Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)->store();
        Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
    }

    // The stand-in's way, as the print run copies a block once per item.
    auto wb = app_->Workbooks().Open(tpl);
    auto ws = wb.ActiveSheet();
    long out = kBlockLast + 1;
    for (int i = 0; i < kCopies; ++i) {
        const QString block = QStringLiteral("%1:%2").arg(kBlockFirst).arg(kBlockLast);
        ws.Rows(block).Select();
        ws.Rows(block).Copy();
        ws.Rows(out).Select();
        ws.Rows(out).Insert(xl::xlShiftDown);
        app_->setCutCopyMode(false);
        out += kBlockLast - kBlockFirst + 1;
    }
    const QString mine = dir.filePath(QStringLiteral("mine.ods"));
    wb.SaveAs(mine);
    wb.Close();

    // The office's whole-row copy of the same rows, with the row heights carried over.
    auto ref = app_->instance()->load(tpl, {});
    const auto s = firstSheet(ref);
    Reference<css::sheet::XCellRangeMovement> mv(s, UNO_QUERY_THROW);
    Reference<css::table::XColumnRowRange> cr(s, UNO_QUERY_THROW);
    const sal_Int32 lastCol = cr->getColumns()->getCount() - 1;
    const sal_Int32 h = kBlockLast - kBlockFirst + 1;
    sal_Int32 at = kBlockLast; // 0-based row below the block
    for (int i = 0; i < kCopies; ++i) {
        css::table::CellRangeAddress ins{0, 0, at, lastCol, at + h - 1};
        mv->insertCells(ins, css::sheet::CellInsertMode_ROWS);
        css::table::CellRangeAddress from{0, 0, kBlockFirst - 1, lastCol, kBlockLast - 1};
        mv->copyRange(css::table::CellAddress{0, 0, at}, from);
        Reference<css::container::XIndexAccess> rows(cr->getRows(), UNO_QUERY_THROW);
        for (sal_Int32 k = 0; k < h; ++k) {
            Reference<css::uno::XInterface> a(rows->getByIndex(kBlockFirst - 1 + k), UNO_QUERY_THROW);
            Reference<css::uno::XInterface> b(rows->getByIndex(at + k), UNO_QUERY_THROW);
            if (qm::office::getProp<bool>(a, "OptimalHeight"))
                qm::office::setProp(b, "OptimalHeight", true);
            else
                qm::office::setProp(b, "Height", qm::office::getProp<sal_Int32>(a, "Height"));
        }
        at += h;
    }
    // Both sheets are read back from their files: what a file keeps is what counts.
    const QString theirs = dir.filePath(QStringLiteral("theirs.ods"));
    Reference<css::frame::XStorable>(ref, UNO_QUERY_THROW)
        ->storeToURL(qm::office::toOU(qm::office::fileUrl(theirs)), {});
    Reference<css::util::XCloseable>(ref, UNO_QUERY_THROW)->close(true);
    const int rows = at + 3;
    auto back = app_->instance()->load(theirs, {});
    const QStringList expected = describeSheet(firstSheet(back), rows);
    Reference<css::util::XCloseable>(back, UNO_QUERY_THROW)->close(true);

    auto got = app_->instance()->load(mine, {});
    const auto gs = firstSheet(got);
    const QStringList actual = describeSheet(gs, rows);
    // The formulas moved as the sheet moves them: the last copy's refer to its own rows, to D1,
    // and (relative) to the rows above it.
    const sal_Int32 lastCopy = at - h; // 0-based first row of the last copy
    const auto formula = [&](int col, int row) { return qm::office::toQ(gs->getCellByPosition(col, row)->getFormula()); };
    EXPECT_EQ(formula(3, lastCopy), QStringLiteral("=C%1*2").arg(lastCopy + 1));
    EXPECT_EQ(formula(4, lastCopy), QStringLiteral("=$D$1+C%1").arg(lastCopy + 2));
    EXPECT_EQ(formula(5, lastCopy + 1), QStringLiteral("=A%1&B%2").arg(lastCopy - 1).arg(lastCopy + 1));
    Reference<css::util::XCloseable>(got, UNO_QUERY_THROW)->close(true);

    if (std::string(GetParam().name) == "AShapeInTheBlock") {
        EXPECT_EQ(actual.filter(QStringLiteral("shape at")).size(), kCopies + 1) << "each copy has the block's shape";
    }
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString());

    // The same copy made over the pipe, as the stand-in does when the office lacks our component.
    auto piped = app_->instance()->load(tpl, {});
    const auto ps = firstSheet(piped);
    for (int i = 0; i < kCopies; ++i) {
        const sal_Int32 row = kBlockLast + i * h;
        qm::sheetrows::insertRowsCopy(ps, css::table::CellRangeAddress{0, 0, kBlockFirst - 1, lastCol, kBlockLast - 1},
                                      css::table::CellRangeAddress{0, 0, row, lastCol, row + h - 1}, lastCol);
    }
    const QString pipedFile = dir.filePath(QStringLiteral("piped.ods"));
    Reference<css::frame::XStorable>(piped, UNO_QUERY_THROW)
        ->storeToURL(qm::office::toOU(qm::office::fileUrl(pipedFile)), {});
    Reference<css::util::XCloseable>(piped, UNO_QUERY_THROW)->close(true);
    auto pipedBack = app_->instance()->load(pipedFile, {});
    const QStringList overThePipe = describeSheet(firstSheet(pipedBack), rows);
    Reference<css::util::XCloseable>(pipedBack, UNO_QUERY_THROW)->close(true);
    EXPECT_EQ(overThePipe.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockCopyTest,
                         ::testing::Values(Case{"FormulasAndAMergedCell", formulasAndMerge},
                                           Case{"FormatsRightOfTheText", formatsRightOfTheText},
                                           Case{"AShapeInTheBlock", aShapeInTheBlock},
                                           Case{"WholeRowFormats", wholeRowFormats}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

} // namespace
