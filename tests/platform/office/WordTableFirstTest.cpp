// A document that opens with a table (a label sheet): its cells are searched and replaced like
// any other main text.

#include "OfficeFixture.h"

#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>

using namespace qm::office;
using namespace qm::office::test;
using namespace qm::office::word;

TEST(WordTableFirst, PlaceholdersInTheOpeningTableAreReplaced)
{
    const struct {
        const char* value;
        const char* cell; // what a cell that held "<Name #Name>" shows
    } cases[] = {
        {"Ada", "<Name Ada>"},
        {"Ada^lRoad 1", "<Name Ada\vRoad 1>"}, // a line break makes it more than plain text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Document d = sharedWord()->Documents().Add();
        Reference<css::text::XTextDocument> doc(d.component(), UNO_QUERY_THROW);
        Reference<css::text::XTextTable> t(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                                               ->createInstance(OU("com.sun.star.text.TextTable")), UNO_QUERY_THROW);
        t->initialize(2, 2);
        Reference<css::text::XText> body = doc->getText();
        body->insertTextContent(body->getStart(), t.get(), false);
        for (const char* name : {"A1", "B2"})
            Reference<css::text::XText>(t->getCellByName(OU(name)), UNO_QUERY_THROW)->setString(OU("<Name #Name>"));
        // The first search reads the document as it stands.
        EXPECT_EQ(d.Content().Text().count(QStringLiteral("#Name")), 2);

        Range content = d.Content();
        EXPECT_TRUE(content.Find().Execute({.FindText = QStringLiteral("#<Name>"), .MatchWildcards = true, .Wrap = wdFindContinue,
                                            .ReplaceWith = QString::fromLatin1(c.value), .Replace = wdReplaceAll}));
        Table table = d.Tables()(1);
        for (const auto& [row, col] : {std::pair{1, 1}, std::pair{2, 2}}) {
            QString text = table.Cell(row, col).Range().Text();
            text.chop(2);
            EXPECT_EQ(text, QString::fromLatin1(c.cell)) << row << "," << col;
        }
        d.Close(false);
    }
}
