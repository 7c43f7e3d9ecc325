// A table run's clean-up of each item, which searches from the item's first row, against the
// clean-up of the whole main text after every item.

#include "RunFixture.h"

#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "merge/TemplateRules.h"
#include "platform/office/Uno.h"
#include "platform/office/word/Word.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>

using namespace qm;
using namespace qm::test;
namespace word = qm::office::word;
namespace css = qm::office::css;
using office::OU;
using office::Reference;
using office::UNO_QUERY_THROW;

namespace {

Reference<css::text::XTextTable> firstTable(const Reference<css::text::XTextDocument>& doc)
{
    Reference<css::container::XIndexAccess> tables(Reference<css::text::XTextTablesSupplier>(doc, UNO_QUERY_THROW)->getTextTables(),
                                                   UNO_QUERY_THROW);
    return Reference<css::text::XTextTable>(tables->getByIndex(0), UNO_QUERY_THROW);
}

// What one item of the run does before its clean-up.
struct Item {
    const char* cellA;
    const char* cellB;
    const char* belowValue = nullptr; // the item's fill replaces "#below" under the table with it
    const char* wholeTextValue = nullptr; // a replacement over the whole text puts it in the heading
};

} // namespace

TEST_F(PrintRunTest, ItemCleanupFromItsRowLeavesWhatAWholeTextCleanupLeaves)
{
    // The whole text each time; from the item's row in the office's component; the same over the
    // pipe, without it.
    auto app = word::Application::create();
    auto overPipe = word::Application::create({.inOffice = false});
    ASSERT_TRUE(app->instance()->inOffice().is()) << "the program's component is not loaded";
    const QList<Item> items = {
        {"#Name", "plain"},
        // Leftovers in the row, one closed by a comma, one running into the word after it.
        {"Ann #Left", "#Tag, b #Q x"},
        // A "#" and capital whose closing letter lies in the next cell: not one match, kept.
        {"end #A", "next"},
        // Nothing after it in its cell, nothing closing in the next: kept, and passed over later.
        {"#Z.", "..."},
        // The fill puts a leftover below the table.
        {"b", "c", "#Gone tail, #Also"},
        // A replacement over the whole text puts one before the table.
        {"d", "e", nullptr, "Head #Kept"},
        {"f #Last", "g"},
    };
    QStringList texts[3];
    for (int way = 0; way < 3; ++way) {
        merge::resetMergeState();
        merge::PrintRunState& run = merge::printRun();
        merge::DocLayout& layout = merge::docLayout();
        run.IsWord = true;
        run.WordDoc = (way == 2 ? overPipe : app)->Documents().Add();
        word::Document& d = run.WordDoc;
        Reference<css::text::XTextDocument> doc(d.component(), UNO_QUERY_THROW);
        Reference<css::text::XText> body = doc->getText();
        body->setString(OU("Heading #Top\n"));
        Reference<css::text::XTextTable> t(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                                               ->createInstance(OU("com.sun.star.text.TextTable")), UNO_QUERY_THROW);
        t->initialize(1, 2);
        body->insertTextContent(body->getEnd(), t.get(), false);
        body->insertString(body->getEnd(), OU("Below #below"), false);
        layout.TableMode = true;
        layout.TableNo = 1;
        for (int i = 0; i < items.size(); ++i) {
            const Item& it = items[i];
            Reference<css::text::XTextTable> table = firstTable(doc);
            const long row = i + 2;
            table->getRows()->insertByIndex(row - 1, 1);
            Reference<css::text::XText>(table->getCellByName(OU("A") + rtl::OUString::number(row)), UNO_QUERY_THROW)->setString(OU(it.cellA));
            Reference<css::text::XText>(table->getCellByName(OU("B") + rtl::OUString::number(row)), UNO_QUERY_THROW)->setString(OU(it.cellB));
            layout.ItemStart = row;
            if (it.belowValue) {
                word::Document::RowFind f;
                f.find.Text = QStringLiteral("#below");
                f.find.Replacement.Text = QString::fromUtf8(it.belowValue);
                f.find.Wrap = word::wdFindStop;
                d.ReplaceAllFromRowEach(1, row, {f});
            }
            if (it.wholeTextValue)
                merge::ReplaceText(QStringLiteral("Heading"), QString::fromUtf8(it.wholeTextValue), false, false, false);
            if (way == 0)
                merge::LeftoverCleanup();
            else
                merge::ItemLeftoverCleanup();
            texts[way] << d.Content().Text();
        }
        if (way > 0) {
            // An edit the run does not make (straight through the office) before the item's row:
            // the next item's clean-up does not search there, which shows that it starts at its row.
            body->insertString(body->getStart(), OU("#Sneak "), false);
            Reference<css::text::XTextTable> table = firstTable(doc);
            table->getRows()->insertByIndex(items.size() + 1, 1);
            layout.ItemStart = items.size() + 2;
            Reference<css::text::XText>(table->getCellByName(OU("A") + rtl::OUString::number(layout.ItemStart)), UNO_QUERY_THROW)
                ->setString(OU("#Row"));
            merge::ItemLeftoverCleanup();
            const QString text = d.Content().Text();
            EXPECT_TRUE(text.contains(QStringLiteral("#Sneak"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("#Row"))) << text.toStdString();
        }
        d.Close(false);
        run.WordDoc = word::Document();
    }
    for (int way = 1; way < 3; ++way) {
        ASSERT_EQ(texts[way].size(), items.size());
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ(texts[way][i].toStdString(), texts[0][i].toStdString()) << "way " << way << ", item " << i;
    }
    // The whole-text clean-ups did what the cases say.
    const QString last = texts[0].last();
    for (const char* gone : {"#Top", "#Name", "#Left", "#Tag", "#Q", "#Gone", "#Also", "#Kept", "#Last"})
        EXPECT_FALSE(last.contains(QString::fromUtf8(gone))) << gone << " in " << last.toStdString();
    for (const char* kept : {"#A", "#Z", "Ann ", "Head ", "Below "})
        EXPECT_TRUE(last.contains(QString::fromUtf8(kept))) << kept << " not in " << last.toStdString();
    app->Quit();
    overPipe->Quit();
}
