// The row continuation of a table run: the copied template rows appended below a table in one
// office call give the document the three calls over the pipe give, formatting included.

#include "OfficeFixture.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/text/TableColumnSeparator.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>

#include <QStringList>

using namespace qm::office;
using namespace qm::office::test;
using namespace qm::office::word;
namespace text = css::text;

namespace {

Reference<css::beans::XPropertySet> propsOf(const Reference<css::uno::XInterface>& o)
{
    return Reference<css::beans::XPropertySet>(o, UNO_QUERY_THROW);
}

Reference<text::XTextTable> firstTable(const Document& d)
{
    Reference<css::container::XIndexAccess> tables(
        Reference<text::XTextTablesSupplier>(unoDoc(d), UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW);
    return Reference<text::XTextTable>(tables->getByIndex(0), UNO_QUERY_THROW);
}

// A header row and a template of two rows: a bold token, an italic run beside a token, a shaded
// cell, a double bottom border and cells of two widths.
Document formattedTemplateDocument(Application& app)
{
    Document d = app.Documents().Add();
    type(d, cr(QStringLiteral("Heading\n")));
    auto doc = unoDoc(d);
    Reference<text::XTextTable> t(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                                      ->createInstance(OU("com.sun.star.text.TextTable")), UNO_QUERY_THROW);
    t->initialize(3, 3);
    Reference<text::XText> body = doc->getText();
    body->insertTextContent(body->getEnd(), t.get(), false);
    const auto cell = [&](const char* name) { return Reference<text::XText>(t->getCellByName(OU(name)), UNO_QUERY_THROW); };
    const auto put = [&](const char* name, const char* plain, const char* styled, const char* prop, const Any& value) {
        Reference<text::XText> c = cell(name);
        c->setString(OU(plain));
        if (!*styled)
            return;
        Reference<text::XTextCursor> cur = c->createTextCursorByRange(c->getEnd());
        cur->setString(OU(styled));
        propsOf(cur)->setPropertyValue(OU(prop), value);
    };
    put("A1", "Name", "", "", {});
    put("B1", "Value", "", "", {});
    put("C1", "Note", "", "", {});
    put("A2", "", "#Name", "CharWeight", Any(css::awt::FontWeight::BOLD));
    put("B2", "#Value ", "see below", "CharPosture", Any(css::awt::FontSlant_ITALIC));
    put("C2", "#Date", "", "", {});
    put("A3", "#Note", "", "", {});
    put("B3", "#More", "", "", {});
    put("C3", "", "#Last", "CharUnderline", Any(sal_Int16(1)));
    propsOf(cell("A2"))->setPropertyValue(OU("BackColor"), Any(sal_Int32(0xFFCC00)));
    css::table::BorderLine2 dbl;
    dbl.LineStyle = css::table::BorderLineStyle::DOUBLE;
    dbl.LineWidth = 60;
    dbl.Color = 0x0000FF;
    propsOf(cell("B3"))->setPropertyValue(OU("BottomBorder"), Any(dbl));
    // The second template row's first separator moved: its cells differ from the first row's.
    Reference<css::container::XIndexAccess> rows(t->getRows(), UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> row3 = propsOf(Reference<css::uno::XInterface>(rows->getByIndex(2), UNO_QUERY_THROW));
    Sequence<text::TableColumnSeparator> seps;
    row3->getPropertyValue(OU("TableColumnSeparators")) >>= seps;
    seps.getArray()[0].Position = sal_Int16(seps[0].Position / 2);
    row3->setPropertyValue(OU("TableColumnSeparators"), Any(seps));
    body->insertString(body->getEnd(), OU("Below"), false);
    return d;
}

QString anyText(const Any& a)
{
    if (sal_Int32 i = 0; a >>= i)
        return QString::number(i);
    if (float f = 0; a >>= f)
        return QString::number(double(f));
    if (css::awt::FontSlant s; a >>= s)
        return QString::number(int(s));
    if (css::table::BorderLine2 b; a >>= b)
        return QStringLiteral("%1/%2/%3/%4/%5").arg(b.LineStyle).arg(b.LineWidth).arg(b.OuterLineWidth).arg(b.InnerLineWidth).arg(b.Color);
    return QStringLiteral("?");
}

// Everything of the table a reader of the printed page could tell apart, row by row: each row's
// cell separators, each cell's shading and borders, each paragraph's alignment and each text
// portion's text, weight, slant and underline.
QStringList tableLook(const Document& d)
{
    Reference<text::XTextTable> t = firstTable(d);
    QStringList out;
    Reference<css::container::XIndexAccess> rows(t->getRows(), UNO_QUERY_THROW);
    for (sal_Int32 r = 0; r < rows->getCount(); ++r) {
        Sequence<text::TableColumnSeparator> seps;
        propsOf(Reference<css::uno::XInterface>(rows->getByIndex(r), UNO_QUERY_THROW))->getPropertyValue(OU("TableColumnSeparators")) >>= seps;
        QString line = QStringLiteral("row %1:").arg(r + 1);
        for (const auto& s : seps)
            line += QStringLiteral(" %1").arg(s.Position);
        out << line;
    }
    for (const auto& name : t->getCellNames()) {
        Reference<css::uno::XInterface> cell(t->getCellByName(name), UNO_QUERY_THROW);
        QString line = toQ(name) + QLatin1Char(':');
        for (const char* p : {"BackColor", "LeftBorder", "RightBorder", "TopBorder", "BottomBorder"})
            line += QLatin1Char(' ') + anyText(propsOf(cell)->getPropertyValue(OU(p)));
        Reference<css::container::XEnumeration> paras = Reference<css::container::XEnumerationAccess>(cell, UNO_QUERY_THROW)->createEnumeration();
        while (paras->hasMoreElements()) {
            Reference<css::uno::XInterface> para(paras->nextElement(), UNO_QUERY_THROW);
            line += QStringLiteral(" | ") + anyText(propsOf(para)->getPropertyValue(OU("ParaAdjust")));
            Reference<css::container::XEnumeration> portions =
                Reference<css::container::XEnumerationAccess>(para, UNO_QUERY_THROW)->createEnumeration();
            while (portions->hasMoreElements()) {
                Reference<css::uno::XInterface> portion(portions->nextElement(), UNO_QUERY_THROW);
                line += QStringLiteral(" [%1]").arg(toQ(Reference<text::XTextRange>(portion, UNO_QUERY_THROW)->getString()));
                for (const char* p : {"CharWeight", "CharPosture", "CharUnderline"})
                    line += QLatin1Char(' ') + anyText(propsOf(portion)->getPropertyValue(OU(p)));
            }
        }
        out << line;
    }
    return out;
}

struct Appended {
    QStringList look;
    QString text;
    long start = 0, end = 0;
    bool undoPossible = false;
    bool undoLocked = true;
    bool heldBeforeRead = false; // the layout still held after the appends
    bool heldAfterRead = true;   // and after the text was read through the stand-in
};

enum class Way { ThreeCalls, OneCall, OneCallNoUndo, OneCallHeld };

// Two items appended below the template rows of the formatted document.
Appended appendTwice(Application& app, Way way)
{
    Document d = formattedTemplateDocument(app);
    Table t = d.Tables()(1);
    Selection sel = d.Selection();
    t.Rows()(2).Select();
    sel.MoveDown(wdLine, 1, wdExtend);
    sel.Copy();
    auto um = Reference<css::document::XUndoManagerSupplier>(unoDoc(d), UNO_QUERY_THROW)->getUndoManager();
    Reference<css::frame::XModel> model(unoDoc(d), UNO_QUERY_THROW);
    for (int item = 0; item < 2; ++item) {
        um->clear();
        const long last = t.Rows().Count();
        if (way == Way::ThreeCalls) {
            t.Rows()(last).Select();
            sel.GoTo(wdGoToLine, wdGoToNext, 1);
            sel.PasteAppendTable();
        } else {
            bool placed = false;
            d.PasteAppendTableBelowRow(1, last, placed, way == Way::OneCall, way == Way::OneCallHeld);
            EXPECT_TRUE(placed);
        }
    }
    Appended a;
    a.heldBeforeRead = model->hasControllersLocked();
    a.look = tableLook(d);
    a.text = d.Content().Text();
    a.heldAfterRead = model->hasControllersLocked();
    a.start = sel.Start();
    a.end = sel.End();
    a.undoPossible = um->isUndoPossible();
    a.undoLocked = um->isLocked();
    d.Close(false);
    return a;
}

} // namespace

TEST(WordRowAppend, OneOfficeCallGivesTheFormattedRowsTheThreeCallsGive)
{
    auto app = sharedWord();
    ASSERT_TRUE(app->instance()->inOffice().is()) << "the program's component is not loaded";
    const Appended byHand = appendTwice(*app, Way::ThreeCalls);
    // The template's looks are in the appended rows (4 to 7): the comparison below is of formatted
    // cells, not of blank ones. (The paste itself gives no cell shading: the caller puts it back.)
    const QString all = byHand.look.join(QLatin1Char('\n'));
    const auto cellLook = [&](const char* cell) { return byHand.look.filter(QString::fromLatin1(cell) + QLatin1Char(':')).value(0); };
    ASSERT_EQ(byHand.look.filter(QStringLiteral("row ")).size(), 7) << all.toStdString();
    EXPECT_TRUE(cellLook("A6").contains(QStringLiteral("[#Name] 150 0 0"))) << all.toStdString();
    EXPECT_TRUE(cellLook("B6").contains(QStringLiteral("[#Value ] 100 0 0 [see below] 100 2 0"))) << all.toStdString();
    EXPECT_TRUE(cellLook("C7").contains(QStringLiteral("[#Last] 100 0 1"))) << all.toStdString();
    EXPECT_TRUE(cellLook("B7").contains(QStringLiteral(" 3/60/"))) << all.toStdString();

    for (Way way : {Way::OneCall, Way::OneCallNoUndo, Way::OneCallHeld}) {
        SCOPED_TRACE(way == Way::OneCall ? "with undo" : way == Way::OneCallNoUndo ? "without undo" : "laid out after");
        const Appended inOffice = appendTwice(*app, way);
        EXPECT_EQ(inOffice.look, byHand.look);
        EXPECT_EQ(inOffice.text, byHand.text);
        EXPECT_EQ(inOffice.start, byHand.start);
        EXPECT_EQ(inOffice.end, byHand.end);
        // Undo steps only where asked for; the undo manager is never left locked.
        EXPECT_EQ(inOffice.undoPossible, way == Way::OneCall);
        EXPECT_FALSE(inOffice.undoLocked);
        // Held, the rows wait for their layout until the text is read, and only then.
        EXPECT_EQ(inOffice.heldBeforeRead, way == Way::OneCallHeld);
        EXPECT_FALSE(inOffice.heldAfterRead);
    }
    EXPECT_TRUE(byHand.undoPossible);

    // Without the component the same member makes the three calls itself.
    auto plain = Application::create({.inOffice = false});
    ASSERT_FALSE(plain->instance()->inOffice().is());
    const Appended fallback = appendTwice(*plain, Way::OneCall);
    EXPECT_EQ(fallback.look, byHand.look);
    EXPECT_EQ(fallback.text, byHand.text);
    EXPECT_EQ(fallback.start, byHand.start);
    EXPECT_EQ(fallback.end, byHand.end);
    plain->Quit();
}

// A table right below the table: no table is above the place below, so nothing is pasted, in one
// call as in three.
TEST(WordRowAppend, ATableRightBelowTakesNoRows)
{
    auto app = sharedWord();
    QString text[2];
    long start[2];
    for (int way = 0; way < 2; ++way) {
        Document d = formattedTemplateDocument(*app);
        auto doc = unoDoc(d);
        Reference<text::XTextTable> next(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                                             ->createInstance(OU("com.sun.star.text.TextTable")), UNO_QUERY_THROW);
        next->initialize(1, 1);
        Reference<text::XText> body = doc->getText();
        // At the start of "Below", the paragraph right below the first table.
        Reference<text::XTextCursor> below = body->createTextCursorByRange(body->getEnd());
        below->goLeft(5, false);
        body->insertTextContent(below->getStart(), next.get(), false);
        Reference<text::XText>(next->getCellByName(OU("A1")), UNO_QUERY_THROW)->setString(OU("Next"));
        ASSERT_EQ(d.Tables().Count(), 2);
        // Nothing between the two tables.
        Reference<css::container::XEnumeration> en = Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
        QList<bool> tables;
        while (en->hasMoreElements())
            tables << Reference<text::XTextTable>(en->nextElement(), UNO_QUERY).is();
        ASSERT_EQ(tables, (QList<bool>{false, true, true, false}));
        Table t = d.Tables()(1);
        Selection sel = d.Selection();
        t.Rows()(2).Select();
        sel.MoveDown(wdLine, 1, wdExtend);
        sel.Copy();
        bool placed = false;
        if (way == 0) {
            t.Rows()(3).Select();
            sel.GoTo(wdGoToLine, wdGoToNext, 1);
            EXPECT_THROW(sel.PasteAppendTable(), qm::automation::AutomationError);
        } else {
            EXPECT_THROW(d.PasteAppendTableBelowRow(1, 3, placed), qm::automation::AutomationError);
            EXPECT_TRUE(placed);
        }
        EXPECT_EQ(t.Rows().Count(), 3);
        EXPECT_EQ(d.Tables()(2).Rows().Count(), 1);
        text[way] = d.Content().Text();
        start[way] = sel.Start();
        d.Close(false);
    }
    EXPECT_EQ(text[1], text[0]);
    EXPECT_EQ(start[1], start[0]);
}
