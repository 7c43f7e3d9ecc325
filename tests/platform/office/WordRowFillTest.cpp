// A table row's fill and leftover clean-up in the office: the document ends modified exactly when
// something was replaced, undo steps are recorded only where the caller keeps the undo, and what
// the clean-up does besides holds until the next edit.

#include "OfficeFixture.h"

#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include <functional>

using namespace qm::office;
using namespace qm::office::test;
using namespace qm::office::word;

namespace {

// Heading, a table of a header row, the template row "#Name" | "#Value" and `more` empty rows,
// and text below.
Document rowDocument(int more = 0)
{
    auto app = sharedWord();
    Document d = app->Documents().Add();
    type(d, cr(QStringLiteral("Heading\n")));
    auto doc = unoDoc(d);
    Reference<css::text::XTextTable> t(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                                           ->createInstance(OU("com.sun.star.text.TextTable")), UNO_QUERY_THROW);
    t->initialize(2 + more, 2);
    Reference<css::text::XText> body = doc->getText();
    body->insertTextContent(body->getEnd(), t.get(), false);
    Reference<css::text::XText>(t->getCellByName(OU("A1")), UNO_QUERY_THROW)->setString(OU("Name"));
    Reference<css::text::XText>(t->getCellByName(OU("A2")), UNO_QUERY_THROW)->setString(OU("#Name"));
    Reference<css::text::XText>(t->getCellByName(OU("B2")), UNO_QUERY_THROW)->setString(OU("#Value"));
    body->insertString(body->getEnd(), OU("Below"), false);
    return d;
}

Document::RowFind fill(const char* text, const char* with)
{
    Document::RowFind rf;
    rf.find.Text = QString::fromUtf8(text);
    rf.find.Replacement.Text = QString::fromUtf8(with);
    rf.find.MatchWildcards = true;
    rf.find.Wrap = wdFindStop;
    return rf;
}

} // namespace

TEST(WordRowFill, ModifiedExactlyWhenSomethingChangedAndUndoOnlyWhereKept)
{
    auto app = sharedWord();
    ASSERT_TRUE(app->instance()->inOffice().is()) << "the program's component is not loaded";
    struct Case {
        const char* name;
        std::function<void(Document&, bool undoable)> act;
        bool changes;
        const char* cell; // A2's text after it
    };
    const QList<Case> cases = {
        // One search for both tokens, and one by one (a value holding "#" rules the union out).
        {"fill together", [](Document& d, bool u) { d.ReplaceAllFromRowEach(1, 2, {fill("#<Name>", "Ann"), fill("#<Value>", "V")}, u); },
         true, "Ann"},
        {"fill one by one", [](Document& d, bool u) { d.ReplaceAllFromRowEach(1, 2, {fill("#<Name>", "A#n")}, u); }, true, "A#n"},
        {"fill finding nothing", [](Document& d, bool u) { d.ReplaceAllFromRowEach(1, 2, {fill("#<Gone>", "x")}, u); }, false, "#Name"},
        {"clean-up", [](Document& d, bool u) { EXPECT_TRUE(d.DeleteAllFromRow(1, 2, QStringLiteral("#<([A-Z])*([A-Z,1-9,a-z])>"), u)); },
         true, ""},
        {"clean-up finding nothing", [](Document& d, bool u) { EXPECT_FALSE(d.DeleteAllFromRow(1, 2, QStringLiteral("#<Gone>"), u)); },
         false, "#Name"},
    };
    for (const Case& c : cases)
        for (bool undoable : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (undoable ? ", undo kept" : ", undo cleared after"));
            Document d = rowDocument();
            auto doc = unoDoc(d);
            Reference<css::util::XModifiable> mod(doc, UNO_QUERY_THROW);
            auto um = Reference<css::document::XUndoManagerSupplier>(doc, UNO_QUERY_THROW)->getUndoManager();
            mod->setModified(false);
            um->clear();

            c.act(d, undoable);

            EXPECT_EQ(d.Tables()(1).Cell(2, 1).Range().Text(), QString::fromUtf8(c.cell) + QStringLiteral("\r\x07"));
            EXPECT_EQ(bool(mod->isModified()), c.changes);
            EXPECT_EQ(bool(um->isUndoPossible()), c.changes && undoable);
            EXPECT_FALSE(um->isLocked());
            if (c.changes && undoable) {
                for (int n = 0; n < 10 && um->isUndoPossible(); ++n)
                    um->undo();
                EXPECT_EQ(d.Tables()(1).Cell(2, 1).Range().Text(), QStringLiteral("#Name\r\x07"));
            }
            d.Close(false);
        }
}

// The clean-up's call also clears the undo and reads another row's cells; an edit after it makes
// UndoClear and the trim check ask the office again.
TEST(WordRowFill, TheCleanUpsUndoClearAndCellReadHoldUntilTheNextEdit)
{
    auto app = sharedWord();
    ASSERT_TRUE(app->instance()->inOffice().is()) << "the program's component is not loaded";
    Document d = rowDocument(1);
    auto um = Reference<css::document::XUndoManagerSupplier>(unoDoc(d), UNO_QUERY_THROW)->getUndoManager();
    Table t = d.Tables()(1);
    Selection sel = app->Selection();
    const auto toCellEnd = [&](long row, long col) {
        t.Cell(row, col).Select();
        sel.MoveLeft(wdCharacter, 1, wdExtend);
        sel.MoveRight(wdCharacter, 1);
    };
    toCellEnd(3, 2);
    sel.TypeText(QString(QChar(11))); // B3 ends in a line break
    ASSERT_TRUE(um->isUndoPossible());

    EXPECT_TRUE(d.DeleteAllFromRow(1, 2, QStringLiteral("#<([A-Z])*([A-Z,1-9,a-z])>"), true, {true, 3}));
    EXPECT_EQ(t.Cell(2, 1).Range().Text(), QStringLiteral("\r\x07"));
    EXPECT_FALSE(um->isUndoPossible());
    EXPECT_TRUE(d.RowCellsMayEndInBreaks(1, 3));
    EXPECT_FALSE(d.RowCellsMayEndInBreaks(1, 2));

    // The break taken out again: an edit the undo records and the trim check sees.
    toCellEnd(3, 2);
    sel.MoveLeft(wdCharacter, 1, wdExtend);
    sel.Delete(wdCharacter, 1);
    EXPECT_FALSE(d.RowCellsMayEndInBreaks(1, 3));
    ASSERT_TRUE(um->isUndoPossible());
    d.UndoClear();
    EXPECT_FALSE(um->isUndoPossible());

    // Nothing asked besides: the undo stays.
    toCellEnd(3, 2);
    sel.TypeText(QString(QChar(11)));
    EXPECT_FALSE(d.DeleteAllFromRow(1, 2, QStringLiteral("#<([A-Z])*([A-Z,1-9,a-z])>")));
    EXPECT_TRUE(um->isUndoPossible());
    EXPECT_TRUE(d.RowCellsMayEndInBreaks(1, 3));
    d.Close(false);
}
