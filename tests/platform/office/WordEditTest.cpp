/*
 * Exercises Word-style editing on live documents of one shared office instance: selection moves,
 * table rows, inserted files, pictures and links, copying, printing and closing. Results are read
 * back through the same object model or directly through UNO. Where one office call stands for a
 * longer sequence, a case runs twice on equally built documents, index 0 the long way and index 1
 * the short way, and the two outcomes are compared. The selection and its Find are the state that
 * the steps share: a replace-all takes its text and options from that Find, so these have to be
 * set before it runs.
 */
#include "OfficeFixture.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include "support/TestEnv.h"

#include <cups/cups.h>

#include <functional>

using namespace qm::office;
using namespace qm::office::test;
using namespace qm::office::word;

namespace {

// A document with text, a table of a header row and two template rows, and text below.
Document tableDocument(int templateRows = 2)
{
    // Builds the layout that the row numbers in the tests below rely on: row 1 is the header, row
    // 2 holds #Name and #Value, and row 3, made only for more than one template row, holds #Note
    // and #More. With the default argument the table has three rows, with 1 it has two.
    auto app = sharedWord();
    Document d = app->Documents().Add();
    type(d, cr(QStringLiteral("Heading\n")));
    auto doc = unoDoc(d);
    Reference<css::text::XTextTable> t(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                                           ->createInstance(OU("com.sun.star.text.TextTable")), UNO_QUERY_THROW);
    // The size has to be set while the table is still detached; a text table takes its dimensions
    // before it is inserted into a text.
    t->initialize(1 + templateRows, 2);
    Reference<css::text::XText> body = doc->getText();
    body->insertTextContent(body->getEnd(), t.get(), false);
    auto cell = [&](const char* name, const char* text) {
        Reference<css::text::XText>(t->getCellByName(OU(name)), UNO_QUERY_THROW)->setString(OU(text));
    };
    cell("A1", "Name");
    cell("B1", "Value");
    cell("A2", "#Name");
    cell("B2", "#Value");
    if (templateRows > 1) {
        cell("A3", "#Note");
        cell("B3", "#More");
    }
    // The text goes into the paragraph that follows the table, so a selection moved down out of
    // the last row has a line to land on.
    body->insertString(body->getEnd(), OU("Below"), false);
    return d;
}

// Rows(row).Select, Selection.End = Selection.Start, then the selection's Find as a replace-all.
void replaceFromRowByHand(Document& d, long row)
{
    // The reference that the one-call versions are measured against. The caller sets the Find's
    // text, replacement and options first; here only the replace-all mode is passed. Collapsing to
    // the row's start is what makes the search run on from there: a selection left spanning the
    // row would be a range to search in, not a starting point.
    Selection sel = d.Selection();
    d.Tables()(1).Rows()(row).Select();
    sel.setEnd(sel.Start());
    FindArgs a;
    a.Replace = wdReplaceAll;
    sel.Find().Execute(a);
}

} // namespace

// The return value is the distance really moved, not the distance asked for. In the two-character
// story the calls take the end from 0 to 1, then from 1 to 2 although three steps were asked for,
// and then nowhere.
TEST(WordSelection, MoveRightTellsHowFarItWent)
{
    auto app = sharedWord();
    Document d = app->Documents().Add();
    Selection sel = app->Selection();
    sel.TypeText(QStringLiteral("ab"));
    // Typing leaves the insertion point at 2. Moving the start first gives the range 0 to 2, and
    // moving the end then collapses it at 0, which is the anchor that the extending moves below
    // grow from.
    sel.setStart(0);
    sel.setEnd(0);
    EXPECT_EQ(sel.MoveRight(wdCharacter, 1, wdExtend), 1);
    EXPECT_EQ(sel.MoveRight(wdCharacter, 3, wdExtend), 1); // only "b" was left
    EXPECT_EQ(sel.Text(), QStringLiteral("ab"));
    EXPECT_EQ(sel.MoveRight(wdCharacter, 1, wdExtend), 0); // the end of the story
    d.Close(false);
}

TEST(WordTables, ADocumentThatBeginsWithATableReadsItsCells)
{
    auto app = sharedWord();
    Document d = app->Documents().Add();
    auto doc = unoDoc(d);
    Reference<css::text::XTextTable> t(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                                           ->createInstance(OU("com.sun.star.text.TextTable")), UNO_QUERY_THROW);
    t->initialize(2, 1);
    Reference<css::text::XText> body = doc->getText();
    // Inserted at the start, the table comes before the document's one empty paragraph. That makes
    // it the first thing in the story, where code that expects to begin at a paragraph would miss
    // it.
    body->insertTextContent(body->getStart(), t.get(), false);
    Reference<css::text::XText>(t->getCellByName(OU("A1")), UNO_QUERY_THROW)->setString(OU("Name"));
    Reference<css::text::XText>(t->getCellByName(OU("A2")), UNO_QUERY_THROW)->setString(OU("#Subject"));
    // No paragraph text at all beside the table: its cells are still the story's text.
    EXPECT_TRUE(d.Content().Text().contains(QStringLiteral("#Subject"))) << d.Content().Text().toStdString();
    d.Close(false);
}

// The row replace-all runs inside the office in one call; it must leave the text and the
// selection as the three calls it stands for do.
TEST(WordTables, RowReplaceAllInTheOfficeDoesWhatSelectCollapseAndFindDo)
{
    auto app = sharedWord();
    ASSERT_TRUE(app->instance()->inOffice().is()) << "the program's component is not loaded";
    struct Case {
        const char* find;
        bool wildcards;
        const char* with;
    };
    // The four cases are a whole-word token by wildcards, a plain token that also matches the
    // front of #Names, a replacement with a line break in it, and a token that is nowhere. The
    // backslash checks that a plain replacement is put in literally.
    for (const Case& c : {Case{"#<Name>", true, "Ann"}, Case{"#Name", false, "B\\o"}, Case{"#<Name>", true, "two^lparts"},
                          Case{"#<Gone>", true, "x"}}) {
        QString text[2];
        long start[2], end[2];
        for (int way = 0; way < 2; ++way) {
            Document d = tableDocument();
            auto doc = unoDoc(d);
            Reference<css::text::XTextTable> t(Reference<css::container::XIndexAccess>(
                Reference<css::text::XTextTablesSupplier>(doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW)->getByIndex(0), UNO_QUERY_THROW);
            // Row 3 gets both #Name and #Names, which tells whole-word matching from plain
            // matching. The #Name appended below the table on the next line shows whether the
            // replace runs on past the table's end.
            Reference<css::text::XText>(t->getCellByName(OU("B3")), UNO_QUERY_THROW)->setString(OU("#Name and #Names"));
            doc->getText()->insertString(doc->getText()->getEnd(), OU(" #Name"), false);
            Selection sel = d.Selection();
            // A reference, not a copy: the settings have to land in the selection's own Find,
            // since both ways read them from there. ReplaceAllFromRow is given only the table and
            // the row.
            Find& f = sel.Find();
            f.Text = QString::fromUtf8(c.find);
            f.Replacement.Text = QString::fromUtf8(c.with);
            f.MatchWildcards = c.wildcards;
            f.Wrap = wdFindStop;
            if (way == 0)
                replaceFromRowByHand(d, 3);
            else
                d.ReplaceAllFromRow(1, 3);
            // The snapshot is taken before the document closes. Start and end are compared as well
            // as the text, because the caller goes on working from wherever the selection was
            // left.
            text[way] = d.Content().Text();
            start[way] = sel.Start();
            end[way] = sel.End();
            d.Close(false);
        }
        EXPECT_EQ(text[1], text[0]) << c.find << " -> " << c.with;
        EXPECT_EQ(start[1], start[0]) << c.find;
        EXPECT_EQ(end[1], end[0]) << c.find;
    }
    // Rows before the given one keep their tokens; a row that is not there fails.
    Document d = tableDocument();
    Selection sel = d.Selection();
    sel.Find().Text = QStringLiteral("#<Name>");
    sel.Find().Replacement.Text = QStringLiteral("Ann");
    sel.Find().MatchWildcards = true;
    sel.Find().Wrap = wdFindStop;
    // False means that nothing was replaced: #Name stands in row 2 only, and the search starts at
    // row 3. The two calls that must throw name row 9 of a three-row table and table 2 where there
    // is one.
    EXPECT_FALSE(d.ReplaceAllFromRow(1, 3));
    EXPECT_TRUE(d.Content().Text().contains(QStringLiteral("#Name")));
    EXPECT_THROW(d.ReplaceAllFromRow(1, 9), qm::automation::AutomationError);
    EXPECT_THROW(d.ReplaceAllFromRow(2, 1), qm::automation::AutomationError);
    d.Close(false);
}

// Appending the copied template rows below a row in one office call leaves what the three calls
// it stands for leave: the rows, their text, the selection.
TEST(WordTables, RowsAppendedInTheOfficeAsSelectGoToAndPasteDo)
{
    auto app = sharedWord();
    const QString cellEnd = QString(QChar(13)) + QChar(7);
    QString text[2];
    long rows[2], start[2], end[2];
    for (int way = 0; way < 2; ++way) {
        Document d = tableDocument();
        Table t = d.Tables()(1);
        Selection sel = d.Selection();
        t.Rows()(2).Select();
        // One line down from a selected row takes in the next row whole, so rows 2 and 3 are
        // copied together as the template.
        sel.MoveDown(wdLine, 1, wdExtend);
        sel.Copy();
        for (int item = 0; item < 2; ++item) {
            // Counted again for each item, as the table grows by two rows per paste: the first
            // round appends below row 3, the second below row 5, and the table ends with 7.
            const long last = t.Rows().Count();
            if (way == 0) {
                t.Rows()(last).Select();
                sel.GoTo(wdGoToLine, wdGoToNext, 1);
                sel.PasteAppendTable();
            } else {
                bool placed = false;
                d.PasteAppendTableBelowRow(1, last, placed);
                EXPECT_TRUE(placed);
            }
        }
        text[way] = d.Content().Text();
        rows[way] = t.Rows().Count();
        start[way] = sel.Start();
        end[way] = sel.End();
        // Row 7 is the second copy of row 3, so its second cell has to read #More. Fewer rows or a
        // changed order would show here.
        EXPECT_EQ(t.Cell(7, 2).Range().Text(), QStringLiteral("#More") + cellEnd);
        // A row that is not there: nothing placed, nothing pasted.
        bool placed = true;
        // The flag starts as true so that a false afterwards proves that the call wrote it before
        // it threw. A caller can then tell a failed placing from a failed paste.
        if (way == 1) {
            EXPECT_THROW(d.PasteAppendTableBelowRow(1, 40, placed), qm::automation::AutomationError);
            EXPECT_FALSE(placed);
            EXPECT_EQ(t.Rows().Count(), rows[way]);
        }
        d.Close(false);
    }
    EXPECT_EQ(rows[0], 7);
    EXPECT_EQ(rows[1], rows[0]);
    EXPECT_EQ(text[1], text[0]);
    EXPECT_EQ(start[1], start[0]);
    EXPECT_EQ(end[1], end[0]);
}

// Follows a row template through the steps a caller takes: read its look, copy it, append it
// twice, set the look on the new cells, and then edit text, fonts and rows. The steps build on one
// another, so a row number further down counts the rows that the pastes have added.
TEST(WordTables, RowTemplateCopiedAppendedAndFormatted)
{
    auto app = sharedWord();
    Document d = tableDocument();
    Table t = d.Tables()(1);
    ASSERT_EQ(t.Rows().Count(), 3);
    // Shading and borders of the template rows.
    t.Rows()(2).Cells()(1).Shading().setBackgroundPatternColor(0x00CCFFFF); // BGR
    t.Rows()(3).Cells()(2).Borders(wdBorderBottom).setLineStyle(wdLineStyleDouble);
    // The neighbouring cell is read too: it must still report the automatic colour, which shows
    // that shading is applied to the one cell and not to its whole row.
    EXPECT_EQ(t.Rows()(2).Cells()(1).Shading().BackgroundPatternColor(), 0x00CCFFFF);
    EXPECT_EQ(t.Rows()(2).Cells()(2).Shading().BackgroundPatternColor(), wdColorAutomatic);
    EXPECT_EQ(t.Rows()(3).Cells()(2).Borders(wdBorderBottom).LineStyle(), wdLineStyleDouble);

    // Select rows 2..3 the way the row template is taken, and copy.
    Selection sel = app->Selection();
    t.Rows()(2).Select();
    EXPECT_EQ(sel.MoveDown(wdLine, 1, wdExtend), 1);
    const QString cellEnd = QString(QChar(13)) + QChar(7);
    // A cell's text ends in a carriage return and a bell character, and a row adds one more such
    // pair as its own end mark. That is why two pairs stand together after #Value and after #More.
    EXPECT_EQ(sel.Text(), QStringLiteral("#Name") + cellEnd + QStringLiteral("#Value") + cellEnd + cellEnd +
                              QStringLiteral("#Note") + cellEnd + QStringLiteral("#More") + cellEnd + cellEnd);
    sel.Copy();

    // Twice below the table: the rows continue table 1.
    for (int item = 0; item < 2; ++item) {
        const long last = t.Rows().Count();
        t.Rows()(last).Select();
        // Going to the next line from the selected last row puts the selection below the table,
        // where the paste has to happen for its rows to join the table above. The counts run from
        // 3 to 5 to 7.
        sel.GoTo(wdGoToLine, wdGoToNext, 1);
        sel.PasteAppendTable();
        EXPECT_EQ(t.Rows().Count(), last + 2);
    }
    // Still one table: the pasted rows became part of it. Rows 4 and 5 are the first copy and rows
    // 6 and 7 the second, so cell (4, 1) repeats A2 and cell (7, 2) repeats B3.
    EXPECT_EQ(d.Tables().Count(), 1);
    EXPECT_EQ(t.Cell(4, 1).Range().Text(), QStringLiteral("#Name") + cellEnd);
    EXPECT_EQ(t.Cell(7, 2).Range().Text(), QStringLiteral("#More") + cellEnd);
    EXPECT_TRUE(d.Content().Text().endsWith(QStringLiteral("Below")));

    // The caller restores shading and borders on the new cells; they read back.
    Cell fresh = t.Rows()(6).Cells()(1);
    fresh.Shading().setBackgroundPatternColor(0x00CCFFFF);
    fresh.Borders(wdBorderLeft).setLineStyle(wdLineStyleSingle);
    fresh.Borders(wdBorderLeft).setLineWidth(12);
    fresh.Borders(wdBorderLeft).setColor(0x000000FF);
    EXPECT_EQ(fresh.Shading().BackgroundPatternColor(), 0x00CCFFFF);
    EXPECT_EQ(fresh.Borders(wdBorderLeft).LineStyle(), wdLineStyleSingle);
    EXPECT_EQ(fresh.Borders(wdBorderLeft).LineWidth(), 12);
    EXPECT_EQ(fresh.Borders(wdBorderLeft).Color(), 0x000000FF);
    fresh.Borders(wdBorderLeft).setLineStyle(wdLineStyleNone);
    EXPECT_EQ(fresh.Borders(wdBorderLeft).LineStyle(), wdLineStyleNone);

    // Paddings go and come back in points.
    t.setTopPadding(3);
    t.setLeftPadding(5.5);
    // The comparison leaves room for rounding, because the office's length properties are whole
    // hundredths of a millimetre. Three points are 105.83 of them, and 106 read back as about
    // 3.005 points.
    EXPECT_NEAR(t.TopPadding(), 3, 0.05);
    EXPECT_NEAR(t.LeftPadding(), 5.5, 0.05);
    EXPECT_GT(t.Cell(1, 1).Width(), 20);

    // A content cell: a paragraph added, the one before the last one set and shaded.
    Range cell = t.Cell(2, 1).Range();
    cell.InsertParagraphAfter();
    cell.InsertParagraphAfter();
    // The cell held one paragraph and two were added after it. The range grows with its cell, so
    // the count through the same object is 3.
    EXPECT_EQ(cell.Paragraphs().Count(), 3);
    Range before = cell.Paragraphs()(2);
    // The new text brings its own paragraph mark in place of the one it overwrites, so the
    // paragraph count does not change: #Name, the meeting line, and an empty last paragraph in
    // front of the cell's end mark.
    before.setText(QStringLiteral("09:00 Meeting\r"));
    before.ParagraphFormat().Shading().setBackgroundPatternColor(10079487);
    EXPECT_EQ(cell.Text(), QStringLiteral("#Name\r09:00 Meeting\r") + cellEnd);
    EXPECT_EQ(cell.Paragraphs()(2).ParagraphFormat().Shading().BackgroundPatternColor(), 10079487);
    // The first paragraph must stay unshaded. A fill set on the cell instead of the paragraph
    // would show through here.
    EXPECT_EQ(cell.Paragraphs()(1).ParagraphFormat().Shading().BackgroundPatternColor(), wdColorAutomatic);
    // Row fonts of an all-day row.
    Range row = t.Rows()(3).Range();
    const double size = row.Font().Size();
    // Set on the row's range but read back from one of its cells, which shows that the change
    // reaches the text inside the cells.
    row.Font().setSize(size - 1);
    row.Font().setBold(false);
    EXPECT_DOUBLE_EQ(t.Cell(3, 2).Range().Font().Size(), size - 1);
    EXPECT_FALSE(t.Cell(3, 2).Range().Font().Bold());

    // Row deletion, and a row that does not exist.
    t.Rows()(7).Delete();
    // With six rows left, row 9 is out of range. Selecting a cell there has to throw and not
    // settle on some nearby cell.
    EXPECT_EQ(t.Rows().Count(), 6);
    EXPECT_THROW(t.Cell(9, 1).Select(), qm::automation::AutomationError);
    d.Close(false);
}

// Shows the selection moves that cut one trailing break from a cell, and the one-call check that
// tells whether a row needs them at all. The check looks at the row as a whole, so one cell with a
// trailing break is enough for it to answer true.
TEST(WordTables, TrimmingTheCharacterBeforeACellEnd)
{
    auto app = sharedWord();
    Document d = tableDocument(1);
    Table t = d.Tables()(1);
    Selection sel = app->Selection();
    const QString cellEnd = QString(QChar(13)) + QChar(7);
    // Cell A2 ends in an empty paragraph, B2 in a line break.
    t.Cell(2, 1).Select();
    // Puts the insertion point at the end of the cell's text. Selecting the cell takes in its end
    // mark, the step left with extension gives the mark up again, and the step right without
    // extension collapses the selection to its right edge. Typing then goes in before the mark.
    sel.MoveLeft(wdCharacter, 1, wdExtend);
    sel.MoveRight(wdCharacter, 1);
    sel.TypeText(QString(QChar(13)));
    t.Cell(2, 2).Select();
    sel.MoveLeft(wdCharacter, 1, wdExtend);
    sel.MoveRight(wdCharacter, 1);
    sel.TypeText(QString(QChar(11)));
    // Whether a row can need trimming is told in one call, for each ending alone too.
    EXPECT_FALSE(d.RowCellsMayEndInBreaks(1, 1));
    EXPECT_TRUE(d.RowCellsMayEndInBreaks(1, 2));
    struct {
        long col;
        QString before, after;
    } cases[] = {
        {1, QStringLiteral("#Name\r") + cellEnd, QStringLiteral("#Name") + cellEnd},
        {2, QStringLiteral("#Value") + QChar(11) + cellEnd, QStringLiteral("#Value") + cellEnd},
    };
    for (const auto& c : cases) {
        t.Rows()(2).Cells()(c.col).Select();
        EXPECT_EQ(sel.Text(), c.before);
        sel.MoveLeft(wdCharacter, 1, wdExtend);
        sel.MoveRight(wdCharacter, 1);
        // With the point at the end of the text, one step left with extension selects just the
        // last character, which is the break. Delete then removes that and leaves the cell's end
        // mark alone.
        sel.MoveLeft(wdCharacter, 1, wdExtend);
        sel.Delete(wdCharacter, 1);
        t.Rows()(2).Cells()(c.col).Select();
        EXPECT_EQ(sel.Text(), c.after);
        // After the first round A2 is trimmed but B2 still ends in its break, so the answer is
        // true; after the second neither does and it is false. The order of the cases matters for
        // this expectation.
        EXPECT_EQ(d.RowCellsMayEndInBreaks(1, 2), c.col == 1) << c.col; // B2's break is still there
    }
    d.Close(false);
}

TEST(WordSelection, BookmarkKeepsTheInsertionPoint)
{
    auto app = sharedWord();
    Document d = app->Documents().Add();
    type(d, cr(QStringLiteral("one\ntwo\nthree")));
    Selection sel = app->Selection();
    // The three lines start at positions 0, 4 and 8, since "one" and "two" take four characters
    // each with their marks. The bookmark goes to 4 first and then, under the same name, to 8.
    sel.GoTo(wdGoToLine, wdGoToAbsolute, 2);
    d.Bookmarks().Add(QStringLiteral("QUILLMAR"), sel.Range());
    sel.GoTo(wdGoToLine, wdGoToAbsolute, 3);
    d.Bookmarks().Add(QStringLiteral("QUILLMAR"), sel.Range()); // replaces the first
    EXPECT_EQ(d.Bookmarks().Count(), 1);
    // Moves away to the first line, so that landing on 8 can only come from the jump to the
    // bookmark.
    sel.GoTo(wdGoToLine, wdGoToAbsolute, 1);
    sel.GoTo(wdGoToBookmark, 0, 0, QStringLiteral("QUILLMAR"));
    EXPECT_EQ(sel.Start(), 8);
    sel.TypeText(QStringLiteral("X"));
    EXPECT_EQ(d.Content().Text(), cr(QStringLiteral("one\ntwo\nXthree")));
    d.Bookmarks()(QStringLiteral("QUILLMAR")).Delete();
    EXPECT_FALSE(d.Bookmarks().Exists(QStringLiteral("QUILLMAR")));
    // Once the bookmark is gone a jump to it must throw. A silent no-op would let the caller type
    // at whatever place the selection happened to be.
    EXPECT_THROW(sel.GoTo(wdGoToBookmark, 0, 0, QStringLiteral("QUILLMAR")), qm::automation::AutomationError);
    d.Close(false);
}

// Going to a line and extending by one line works on the lines of the page layout. A long
// paragraph therefore gives several lines, and only the last of them carries its paragraph mark.
TEST(WordSelection, LinesAreLaidOutLinesNotParagraphs)
{
    auto app = sharedWord();
    Document d = app->Documents().Add();
    QString longPara;
    for (int i = 0; i < 40; ++i)
        longPara += QStringLiteral("word%1 ").arg(i);
    type(d, cr(QStringLiteral("^Phone:\t   \n") + longPara.trimmed() + QStringLiteral("\nlast")));
    Selection sel = app->Selection();
    // Leaves the line selected as well as returning its text. The deletion further down calls it
    // just for that selection.
    auto line = [&](long n) {
        sel.GoTo(wdGoToLine, wdGoToAbsolute, n);
        sel.MoveDown(wdLine, 1, wdExtend);
        return sel.Text();
    };
    // The tab and the trailing spaces have to come back unchanged, with the paragraph mark at the
    // end.
    EXPECT_EQ(line(1), QStringLiteral("^Phone:\t   \r"));
    const QString l2 = line(2);
    EXPECT_TRUE(l2.startsWith(QStringLiteral("word0 "))) << l2.toStdString();
    EXPECT_FALSE(l2.contains(QChar(13))) << "a wrapped line ends inside its paragraph";
    EXPECT_LT(l2.size(), longPara.size() - 10);
    // The last line of the long paragraph carries its paragraph mark; then the next paragraph.
    long n = 2;
    while (!line(n).endsWith(QChar(13)) && n < 20)
        ++n;
    EXPECT_GT(n, 2);
    EXPECT_EQ(line(n + 1), QStringLiteral("last"));
    // Deleting a selected line removes it with its mark.
    line(1);
    sel.Delete(wdCharacter, 1);
    EXPECT_TRUE(d.Content().Text().startsWith(QStringLiteral("word0")));
    // Three paragraphs were typed, and one went together with its mark. Without the mark in the
    // selection an empty first paragraph would stay and the count would still be 3.
    EXPECT_EQ(d.Paragraphs().Count(), 2);
    d.Close(false);
}

TEST(WordInsert, RtfAndHtmlWithoutNetwork)
{
    QTcpServer server;
    // Listens on the loopback address at a port chosen by the system, so any fetch of the
    // references in the HTML would arrive here as a connection.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            ++connections;
            s->close();
        }
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    // The references come in the forms an importer might follow: a linked stylesheet, a style
    // import, a background image, pictures with double and single quotes, and a hyperlink. They
    // share the local server's address, so a request for any of them is counted.
    const QString html = qm::test::writeFile(tempPath(QStringLiteral("1body.html")),
        QStringLiteral("<html><head><link rel=stylesheet href=\"%1/s.css\"><style>@import url(%1/i.css); p{background:url('%1/b.png')}</style></head>"
                       "<body><p>Hello <b>there</b> <img src=\"%1/pic.png\" width=10> <img src='%1/p2.png'>"
                       "<a href=\"%1/x\">link</a></p></body></html>").arg(base).toUtf8());
    const QString rtf = qm::test::writeFile(tempPath(QStringLiteral("1body.rtf")),
                                            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Plain {\\b Bold} text\\par}");
    auto app = sharedWord();
    Document d = app->Documents().Add();
    type(d, cr(QStringLiteral("Start\n#RTFBody\n#HTMLBody\nEnd")));
    Selection sel = app->Selection();
    struct {
        QString token, file, expect;
    } cases[] = {{QStringLiteral("#RTFBody"), rtf, QStringLiteral("Plain Bold text")},
                 {QStringLiteral("#HTMLBody"), html, QStringLiteral("Hello there")}};
    for (const auto& c : cases) {
        // A hit leaves the token selected, which is what lets the inserted file take its place.
        // The check of the selected text makes sure of that before anything is overwritten.
        ASSERT_TRUE(sel.Find().Execute({.FindText = c.token, .MatchWildcards = false, .Wrap = wdFindContinue}));
        ASSERT_EQ(sel.Text(), c.token);
        sel.InsertFile(c.file);
        // Removes the character in front of the point where the insert has left the selection.
        sel.TypeBackspace();
    }
    QElapsedTimer wait;
    wait.start();
    // The server reports connections through the event loop, so events have to be processed for
    // the counter to move at all; a plain sleep would leave it at zero whatever the office did.
    // The wait also gives a late fetch time to arrive.
    while (wait.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(connections, 0) << "the office fetched a remote reference";
    const QString text = d.Content().Text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Start\rPlain Bold text\r"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Hello there"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("#RTFBody")));
    EXPECT_FALSE(text.contains(QStringLiteral("#HTMLBody")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("End"))) << text.toStdString();
    d.Close(false);
}

// The same template serves twice, once as the base of the new document and once as the file
// inserted below that document's table. The inserted table has to join the one above it.
TEST(WordInsert, TemplateBelowATableContinuesIt)
{
    const QString tpl = makeTemplate(QStringLiteral("break Table.dotx"), [](Document& d) {
        auto doc = unoDoc(d);
        Reference<css::text::XTextTable> t(Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
                                               ->createInstance(OU("com.sun.star.text.TextTable")), UNO_QUERY_THROW);
        t->initialize(2, 2);
        doc->getText()->insertTextContent(doc->getText()->getStart(), t.get(), false);
        Reference<css::text::XText>(t->getCellByName(OU("A1")), UNO_QUERY_THROW)->setString(OU("#DayHeader"));
        Reference<css::text::XText>(t->getCellByName(OU("A2")), UNO_QUERY_THROW)->setString(OU("#Subject"));
        setProp(t->getCellByName(OU("A1")), "BackColor", sal_Int32(0xFFCC00));
    });
    auto app = sharedWord();
    Document d = app->Documents().Add(tpl);
    Table t = d.Tables()(1);
    ASSERT_EQ(t.Rows().Count(), 2);
    Selection sel = app->Selection();
    t.Rows()(2).Select();
    // Moves the selection from the last row to the line below the table. Inserting there makes the
    // file's table directly follow the existing one.
    sel.GoTo(wdGoToLine, wdGoToNext, 1);
    sel.InsertFile(tpl);
    EXPECT_EQ(d.Tables().Count(), 1);
    EXPECT_EQ(t.Rows().Count(), 4);
    // Row 3 is the first inserted row, so it repeats the header text of row 1. Two rows and two
    // more make the four counted above.
    EXPECT_EQ(t.Cell(3, 1).Range().Text(), QStringLiteral("#DayHeader") + QChar(13) + QChar(7));
    // The same colour in two byte orders: the template set it through UNO as red-green-blue,
    // 0xFFCC00, while this model reads blue-green-red, which turns it into 0x0000CCFF.
    EXPECT_EQ(t.Cell(3, 1).Shading().BackgroundPatternColor(), 0x0000CCFF);
    d.Close(false);
}

TEST(WordInsert, PictureAndHyperlinksAtPlaceholders)
{
    // The picture is twice as high as it is wide. The expected width of half the height, 54.425
    // for a height of 108.85, follows from these numbers.
    QImage img(40, 80, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString pic = tempPath(QStringLiteral("ContactPicture.jpg"));
    ASSERT_TRUE(img.save(pic, "JPG"));
    auto app = sharedWord();
    Document d = app->Documents().Add();
    type(d, cr(QStringLiteral("Photo: #ContactPicture\nFiles: #AttachmentsLINK\nEnd")));
    Selection sel = app->Selection();
    ASSERT_TRUE(sel.Find().Execute({.FindText = QStringLiteral("#ContactPicture"), .Wrap = wdFindContinue}));
    // The found placeholder is still selected, and the picture replaces it; the check below that
    // the token is gone depends on this.
    InlineShape shape = sel.InlineShapes().AddPicture(pic, false, true);
    shape.setWidth(98.95);
    shape.setHeight(108.85); // the aspect stays locked, as Word's does: the width follows
    EXPECT_NEAR(shape.Height(), 108.85, 0.1);
    EXPECT_NEAR(shape.Width(), 108.85 / 2, 0.1);
    EXPECT_EQ(sel.InlineShapes().Count(), 1);
    EXPECT_FALSE(d.Content().Text().contains(QStringLiteral("#ContactPicture")));

    ASSERT_TRUE(sel.Find().Execute({.FindText = QStringLiteral("#AttachmentsLINK"), .Wrap = wdFindContinue}));
    // The blank in the folder name makes the expected address contain an escape, so the comparison
    // also covers the encoding of paths.
    const QString folder = QDir::tempPath() + QStringLiteral("/att dir");
    d.Hyperlinks().Add(sel.Range(), folder, {}, {}, QStringLiteral("a.pdf"));
    sel.TypeParagraph();
    // Joined with a backslash, as a caller used to Windows paths would do it. The address has to
    // come back as a file URL with forward slashes.
    d.Hyperlinks().Add(sel.Range(), folder + QStringLiteral("\\b.txt"), {}, {}, QStringLiteral("b.txt"));
    sel.TypeParagraph();
    EXPECT_EQ(d.Hyperlinks().Count(), 2);
    EXPECT_EQ(d.Hyperlinks().Address(2), QUrl::fromLocalFile(folder + QStringLiteral("/b.txt")).toString(QUrl::FullyEncoded));
    const QString text = d.Content().Text();
    // The second paragraph break was typed in front of the one that already ended the line, so an
    // empty paragraph stands between b.txt and End.
    EXPECT_TRUE(text.contains(QStringLiteral("Files: a.pdf\rb.txt\r\rEnd"))) << text.toStdString();
    d.Close(false);
}

TEST(WordInsert, CopyAndPasteUseTheInstanceNotTheDesktop)
{
    auto app = sharedWord();
    Document d = app->Documents().Add();
    type(d, cr(QStringLiteral("<% #Name %>\nrest")));
    Selection sel = app->Selection();
    // In Word's search notation a caret with a number is a character code: 60 is the less-than
    // sign and 62 the greater-than sign. Written this way they are not taken for the word-start
    // and word-end operators of a wildcard search, and the pattern finds the whole block from <%
    // to %>.
    ASSERT_TRUE(sel.Find().Execute({.FindText = QStringLiteral("[^60]%*%[^62]"), .MatchWildcards = true, .Wrap = wdFindContinue}));
    // Takes the paragraph mark into the copy as well, so that each pasted block ends its own line.
    sel.MoveRight(wdCharacter, 1, wdExtend);
    sel.Copy();
    EXPECT_EQ(clipboard().text, cr(QStringLiteral("<% #Name %>\n")));
    sel.PasteAndFormat(wdPasteDefault); // over itself: the point ends behind the block
    // The first paste replaced the selected block with itself, and this one adds a second behind
    // it. The text therefore holds the block twice and not three times.
    sel.PasteAndFormat(wdPasteDefault);
    EXPECT_EQ(d.Content().Text(), cr(QStringLiteral("<% #Name %>\n<% #Name %>\nrest")));
    // The copy keeps a rich text form beside the plain text, so formatting can be pasted too.
    EXPECT_FALSE(clipboardData(QStringLiteral("text/richtext")).isEmpty());
    d.Close(false);
}

TEST(WordPrint, PrintOutReachesTheDefaultQueue)
{
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests(&dests);
    cups_dest_t* def = cupsGetDest(nullptr, nullptr, n, dests);
    // The name is copied before the list is freed, because the default destination points into
    // that list. An empty name stands for no default printer and skips the test.
    const QString printer = def ? QString::fromUtf8(def->name) : QString();
    cupsFreeDests(n, dests);
    if (printer.isEmpty())
        GTEST_SKIP() << "no CUPS default printer (start cupsd with a default queue to run this test)";
    // The newest job id of the queue (the job history is capped, so ids, not counts).
    auto jobs = [&printer] {
        QProcess p;
        // Finished jobs are asked for too. A small page can be printed before the first look at
        // the queue, and a listing of waiting jobs alone would miss it.
        p.start(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), printer});
        p.waitForFinished(10000);
        int newest = 0;
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString id = line.section(QLatin1Char(' '), 0, 0);
            // A line starts with the queue's name, a hyphen and the job number. Taking the part
            // after the last hyphen copes with hyphens in the name: a queue called front-desk with
            // job 57 gives 57. With no jobs the result stays 0.
            newest = std::max(newest, id.section(QLatin1Char('-'), -1).toInt());
        }
        return newest;
    };
    const int before = jobs();
    auto app = sharedWord();
    Document d = app->Documents().Add();
    type(d, QStringLiteral("Printed page"));
    d.PrintOut();
    EXPECT_EQ(app->BackgroundPrintingStatus(), 0);
    QElapsedTimer t;
    t.start();
    // The job may reach the queue some time after the call returns, so the newest number is polled
    // for up to ten seconds.
    while (jobs() <= before && t.elapsed() < 10000)
        QThread::msleep(200);
    EXPECT_GT(jobs(), before) << "no job reached " << printer.toStdString();
    d.Close(false);
}

namespace {

// Each cell of a table row as text with the look of each of its portions, its shading and borders.
QString rowLook(Document& d, long row)
{
    // Turns a row into one string, so that two documents can be compared for formatting as well as
    // text. A portion is a run with one set of attributes, so a bold run that has shifted by a
    // character changes the string even when the words are the same.
    auto doc = unoDoc(d);
    Reference<css::text::XTextTable> t(Reference<css::container::XIndexAccess>(
        Reference<css::text::XTextTablesSupplier>(doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW)->getByIndex(0), UNO_QUERY_THROW);
    QString out;
    Cells cells = d.Tables()(1).Rows()(row).Cells();
    for (long c = 1; c <= cells.Count(); ++c) {
        // Forms the cell's name from column and row: column 2 of row 3 is B3. One letter is enough
        // for the two-column tables used here; it would not reach past column Z.
        const QString name = QChar(char16_t(u'A' + c - 1)) + QString::number(row);
        Reference<css::container::XEnumerationAccess> paras(t->getCellByName(toOU(name)), UNO_QUERY_THROW);
        auto pe = paras->createEnumeration();
        while (pe->hasMoreElements()) {
            Reference<css::container::XEnumerationAccess> para(pe->nextElement(), UNO_QUERY_THROW);
            auto portions = para->createEnumeration();
            while (portions->hasMoreElements()) {
                Reference<css::text::XTextRange> r(portions->nextElement(), UNO_QUERY_THROW);
                Reference<css::beans::XPropertySet> ps(r, UNO_QUERY_THROW);
                // Zero is what remains if a property's value does not convert, as an extraction
                // that fails leaves its target untouched.
                float weight = 0, height = 0;
                css::awt::FontSlant slant{};
                sal_Int32 color = 0;
                ps->getPropertyValue(OU("CharWeight")) >>= weight;
                ps->getPropertyValue(OU("CharHeight")) >>= height;
                ps->getPropertyValue(OU("CharPosture")) >>= slant;
                ps->getPropertyValue(OU("CharColor")) >>= color;
                out += QStringLiteral("[%1|w%2 h%3 s%4 c%5]").arg(toQ(r->getString())).arg(weight).arg(height).arg(int(slant)).arg(color);
            }
            out += QLatin1Char('/');
        }
        Cell cell = cells(c);
        out += QStringLiteral(" shade %1 bottom %2 left %3; ")
                   .arg(cell.Shading().BackgroundPatternColor())
                   .arg(cell.Borders(wdBorderBottom).LineStyle())
                   .arg(cell.Borders(wdBorderLeft).LineStyle());
    }
    return out;
}

Find rowFind(const char* text, const char* with, bool wildcards)
{
    // A free-standing Find that belongs to no selection, for use in lists of row finds. Stopping
    // at the document's end keeps it from wrapping round to rows above the starting one.
    Find f;
    f.Text = QString::fromUtf8(text);
    f.Replacement.Text = QString::fromUtf8(with);
    f.MatchWildcards = wildcards;
    f.Wrap = wdFindStop;
    return f;
}

// Has no retry, so these entries depend on the wildcard search alone.
Document::RowFind wildcardRowFind(const char* text, const char* with) { return {rowFind(text, with, true), std::nullopt}; }

} // namespace

// A row's finds made in one office call leave what each find made by select, collapse and
// replace-all leaves: the cells' texts and looks, the text below, the selection and its Find.
TEST(WordTables, RowFindsTogetherInTheOfficeDoWhatEachFindDoes)
{
    auto app = sharedWord();
    ASSERT_TRUE(app->instance()->inOffice().is()) << "the program's component is not loaded";
    using RowFind = Document::RowFind;
    // The retry is the same find in plain notation: #<Name> becomes #Name with wildcards off. The
    // by-hand way ignores retries, and the Find texts must still agree, so a search that merely
    // finds nothing may not fall back to its retry; only a failing one may.
    const auto withRetry = [](Find f) {
        RowFind rf{f, f};
        rf.retry->Text.remove(QLatin1Char('<'));
        rf.retry->Text.remove(QLatin1Char('>'));
        rf.retry->MatchWildcards = false;
        return rf;
    };
    struct Case {
        QList<RowFind> finds;
        const char* below = ""; // more text after the table
    };
    const QList<Case> cases = {
        // Plain values, an empty one, backslashes in both notations, a token the row lacks.
        {{withRetry(rowFind("#<Name>", "Ann", true)), withRetry(rowFind("#<Note>", "", true)),
          withRetry(rowFind("#<More>", "B^92o", true)), RowFind{rowFind("#Names", "C\\d", false), std::nullopt},
          withRetry(rowFind("#<Gone>", "x", true))}},
        // A line break cannot be put in by the office: the finds around it keep their order.
        {{withRetry(rowFind("#<Name>", "one^ltwo", true)), withRetry(rowFind("#<Names>", "#Name", true)),
          withRetry(rowFind("#<Note>", "N", true)), withRetry(rowFind("#<Name>", "again", true))}},
        // Nothing found at all: the selection is the row's collapsed start.
        {{withRetry(rowFind("#<Gone>", "x", true))}},
        // A repeated token finds nothing left: the last find replaced nothing, so the selection is
        // the row's collapsed start.
        {{withRetry(rowFind("#<Name>", "Ann", true)), withRetry(rowFind("#<More>", "M", true)),
          withRetry(rowFind("#<Name>", "again", true))}},
        // Text that an earlier replacement joins into a token a later find then finds (#Y#Xz
        // becomes #Yz), and a token that an earlier value takes its word end from (#Ab#Cd
        // becomes #Abzz, which #<Ab> no longer finds).
        {{RowFind{rowFind("#X", "", false), std::nullopt}, withRetry(rowFind("#<Yz>", "R", true)),
          withRetry(rowFind("#<Cd>", "zz", true)), withRetry(rowFind("#<Ab>", "S", true))},
         " #Y#Xz #Ab#Cd"},
        // Case-blind tokens found in any case, next to punctuation, in every row below.
        {{RowFind{rowFind("#note", "n", false), std::nullopt}, RowFind{rowFind("#MORE", "m", false), std::nullopt},
          withRetry(rowFind("#<Name>", "Ann", true))},
         " (#NOTE), #Name; #More."},
    };
    // Both ways start from a freshly built document, as a replaced token could not be found a
    // second time. The case number goes into the messages because the cases have no names.
    for (int k = 0; k < cases.size(); ++k) {
        QString text[2], look[2], findText[2];
        long start[2], end[2];
        for (int way = 0; way < 2; ++way) {
            Document d = tableDocument();
            auto doc = unoDoc(d);
            Table t = d.Tables()(1);
            // A formatted template row: bold and italic runs, shading, a double bottom border.
            t.Cell(3, 1).Range().setText(QStringLiteral("#More #Note"));
            t.Cell(3, 2).Range().setText(QStringLiteral("#Name and #Names"));
            Reference<css::text::XTextTable> ut(Reference<css::container::XIndexAccess>(
                Reference<css::text::XTextTablesSupplier>(doc, UNO_QUERY_THROW)->getTextTables(), UNO_QUERY_THROW)->getByIndex(0), UNO_QUERY_THROW);
            Reference<css::text::XText> a3(ut->getCellByName(OU("A3")), UNO_QUERY_THROW);
            // Makes the first five characters of A3, #More, bold. The token and its neighbour then
            // differ in look, and the replacement has to take over the look of the text it
            // replaces.
            Reference<css::text::XTextCursor> bold = a3->createTextCursor();
            bold->gotoStart(false);
            bold->goRight(5, true);
            Reference<css::beans::XPropertySet>(bold, UNO_QUERY_THROW)->setPropertyValue(OU("CharWeight"), Any(css::awt::FontWeight::BOLD));
            Reference<css::text::XText> b3(ut->getCellByName(OU("B3")), UNO_QUERY_THROW);
            Reference<css::text::XTextCursor> italic = b3->createTextCursor();
            italic->gotoEnd(false);
            // Six characters back from the end of B3 are exactly #Names, so the italic run begins
            // in the middle of the cell's text.
            italic->goLeft(6, true);
            Reference<css::beans::XPropertySet>(italic, UNO_QUERY_THROW)->setPropertyValue(OU("CharPosture"), Any(css::awt::FontSlant_ITALIC));
            t.Rows()(3).Cells()(1).Shading().setBackgroundPatternColor(0x00CCFFFF);
            t.Rows()(3).Cells()(2).Borders(wdBorderBottom).setLineStyle(wdLineStyleDouble);
            doc->getText()->insertString(doc->getText()->getEnd(), OU(" #Name") + OU(cases[k].below), false);

            Selection sel = d.Selection();
            if (way == 0) {
                // The reference applies the finds one after another, each starting again from row
                // 3. A later find therefore sees the text that earlier ones have produced, and the
                // one-call version has to reproduce that order.
                for (const RowFind& rf : cases[k].finds) {
                    Find& f = sel.Find();
                    f.Text = rf.find.Text;
                    f.Replacement.Text = rf.find.Replacement.Text;
                    f.MatchWildcards = rf.find.MatchWildcards;
                    f.Wrap = wdFindStop;
                    replaceFromRowByHand(d, 3);
                }
            } else {
                d.ReplaceAllFromRowEach(1, 3, cases[k].finds);
            }
            text[way] = d.Content().Text();
            look[way] = rowLook(d, 3);
            start[way] = sel.Start();
            end[way] = sel.End();
            // The Find left behind is compared as well, since later code may search with whatever
            // it holds. The separator keeps the search text and the replacement apart.
            findText[way] = sel.Find().Text + QLatin1Char('>') + sel.Find().Replacement.Text;
            d.Close(false);
        }
        EXPECT_EQ(text[1], text[0]) << "case " << k;
        EXPECT_EQ(look[1], look[0]) << "case " << k;
        EXPECT_EQ(start[1], start[0]) << "case " << k;
        EXPECT_EQ(end[1], end[0]) << "case " << k;
        EXPECT_EQ(findText[1], findText[0]) << "case " << k;
        // Fixed expectations for the first case, so that two ways that both did nothing could not
        // pass. B3 becomes "Ann and C\d" because the whole-word find leaves #Names for the plain
        // find, and the weight of 150, UNO's bold, shows that the value put in for #More kept its
        // look.
        if (k == 0) {
            EXPECT_TRUE(text[1].contains(QStringLiteral("Ann"))) << text[1].toStdString();
            EXPECT_TRUE(text[1].contains(QStringLiteral("B\\o"))) << text[1].toStdString();
            EXPECT_TRUE(text[1].contains(QStringLiteral("Ann and C\\d"))) << text[1].toStdString();
            EXPECT_TRUE(look[1].contains(QStringLiteral("w150"))) << look[1].toStdString();
        }
    }

    // A row that is not there: every find and its retry fail, nothing changes, nothing raises.
    Document d = tableDocument();
    const QString before = d.Content().Text();
    EXPECT_NO_THROW(d.ReplaceAllFromRowEach(1, 9, {withRetry(rowFind("#<Name>", "Ann", true))}));
    EXPECT_EQ(d.Content().Text(), before);
    // The text without the angle brackets is the retry's, which shows that the failed wildcard
    // find was followed by its plain form and that the Find keeps the last one tried.
    EXPECT_EQ(d.Selection().Find().Text, QStringLiteral("#Name"));
    d.Close(false);
}

// Close with saving writes the document under its name before it lets go of it; a new document
// that was never saved has no name to write to and just closes.
TEST(WordDocument, CloseWithSavingSavesFirst)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Kept.odt"));
    auto app = sharedWord();
    Document made = app->Documents().Add();
    type(made, QStringLiteral("first"));
    made.SaveAs(file);
    // Closing without saving here is harmless, as the text was written by the save just before. It
    // frees the file so that it can be opened afresh.
    made.Close(false);

    Document opened = app->Documents().Open(file);
    type(opened, QStringLiteral(" second"));
    EXPECT_NO_THROW(opened.Close(true));
    EXPECT_THROW(opened.Content(), qm::automation::AutomationError) << "still open after Close";
    // Read from the file again, since only that shows that the added text reached the disk and was
    // not merely held by the closed document.
    Document again = app->Documents().Open(file, false, true);
    EXPECT_TRUE(again.Content().Text().contains(QStringLiteral("second"))) << again.Content().Text().toStdString();
    again.Close(false);

    Document unnamed = app->Documents().Add();
    EXPECT_NO_THROW(unnamed.Close(true));
    EXPECT_THROW(unnamed.Content(), qm::automation::AutomationError);
}

// A table row's fill and leftover clean-up in the office: the document ends modified exactly when
// something was replaced, and undo steps are recorded only where the caller keeps the undo.
TEST(WordRowFill, ModifiedExactlyWhenSomethingChangedAndUndoOnlyWhereKept)
{
    auto app = sharedWord();
    ASSERT_TRUE(app->instance()->inOffice().is()) << "the program's component is not loaded";
    struct Case {
        const char* name;
        // The action takes the undo choice as an argument, so one table of cases serves both
        // settings.
        std::function<void(Document&, bool undoable)> act;
        bool changes;
        const char* cell; // A2's text after it
    };
    const QList<Case> cases = {
        // One search for both tokens, and one by one (a value holding "#" rules the union out).
        {"fill together", [](Document& d, bool u) { d.ReplaceAllFromRowEach(1, 2, {wildcardRowFind("#<Name>", "Ann"), wildcardRowFind("#<Value>", "V")}, u); },
         true, "Ann"},
        {"fill one by one", [](Document& d, bool u) { d.ReplaceAllFromRowEach(1, 2, {wildcardRowFind("#<Name>", "A#n")}, u); }, true, "A#n"},
        {"fill finding nothing", [](Document& d, bool u) { d.ReplaceAllFromRowEach(1, 2, {wildcardRowFind("#<Gone>", "x")}, u); }, false, "#Name"},
        {"clean-up", [](Document& d, bool u) { EXPECT_TRUE(d.DeleteAllFromRow(1, 2, QStringLiteral("#<([A-Z])*([A-Z,1-9,a-z])>"), u)); },
         true, ""},
        {"clean-up finding nothing", [](Document& d, bool u) { EXPECT_FALSE(d.DeleteAllFromRow(1, 2, QStringLiteral("#<Gone>"), u)); },
         false, "#Name"},
    };
    for (const Case& c : cases)
        for (bool undoable : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (undoable ? ", undo kept" : ", undo cleared after"));
            Document d = tableDocument(1);
            auto doc = unoDoc(d);
            Reference<css::util::XModifiable> mod(doc, UNO_QUERY_THROW);
            auto um = Reference<css::document::XUndoManagerSupplier>(doc, UNO_QUERY_THROW)->getUndoManager();
            // Building the table has already marked the document as modified and recorded undo
            // steps. Both are reset, so that what is read afterwards comes from the action alone.
            mod->setModified(false);
            um->clear();

            c.act(d, undoable);

            EXPECT_EQ(d.Tables()(1).Cell(2, 1).Range().Text(), QString::fromUtf8(c.cell) + QStringLiteral("\r\x07"));
            EXPECT_EQ(bool(mod->isModified()), c.changes);
            // Undo steps are expected only when something changed and the caller keeps them. A
            // search that found nothing must not leave an empty step behind, even with undo kept.
            EXPECT_EQ(bool(um->isUndoPossible()), c.changes && undoable);
            // A lock left behind on the undo manager would keep later edits from being recorded,
            // so both settings have to end unlocked.
            EXPECT_FALSE(um->isLocked());
            if (c.changes && undoable) {
                // Undoes until nothing is left, because the action may have been recorded as more
                // than one step. The bound keeps a faulty undo stack from looping without end, and
                // the original token must be back afterwards.
                for (int n = 0; n < 10 && um->isUndoPossible(); ++n)
                    um->undo();
                EXPECT_EQ(d.Tables()(1).Cell(2, 1).Range().Text(), QStringLiteral("#Name\r\x07"));
            }
            d.Close(false);
        }
}

// A fill put off until the document's next call: the same row's clean-up takes it into the office
// with it, any other call makes it first, and a row that is not there fails it as the call made
// at once does. Each way ends as the fill made at once and then the clean-up.
TEST(WordRowFill, APutOffFillEndsAsOneMadeAtOnce)
{
    auto app = sharedWord();
    ASSERT_TRUE(app->instance()->inOffice().is()) << "the program's component is not loaded";
    const QString leftover = QStringLiteral("#<([A-Z])*([A-Z,1-9,a-z])>");
    Find retried = rowFind("#<Value>", "V", true);
    // Written out by hand here: a wildcard find for #<Value> whose retry looks for the plain
    // #Value. The case with the missing row expects that retry to be left in the selection's Find.
    Document::RowFind withRetry{retried, retried};
    withRetry.retry->Text = QStringLiteral("#Value");
    withRetry.retry->MatchWildcards = false;
    struct Case {
        const char* name;
        long fillRow, cleanRow;
        bool readBetween;
        bool undoable;
    };
    const QList<Case> cases = {
        {"taken by the clean-up", 2, 2, false, false},
        {"taken by the clean-up, undo kept", 2, 2, false, true},
        {"made before a read", 2, 2, true, false},
        {"made before another row's clean-up", 2, 3, false, false},
        {"a row that is not there", 9, 9, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text[2], look[2], findText[2], between[2];
        long start[2], end[2], raised[2];
        bool modified[2], undo[2];
        // Pass 0 makes the fill at once and is the reference; pass 1 puts it off. The last
        // argument of the fill call is the only thing that differs between them.
        for (int later = 0; later < 2; ++later) {
            Document d = tableDocument(2);
            auto doc = unoDoc(d);
            Reference<css::util::XModifiable> mod(doc, UNO_QUERY_THROW);
            auto um = Reference<css::document::XUndoManagerSupplier>(doc, UNO_QUERY_THROW)->getUndoManager();
            // Cleared before the fill, so that the modified flag and the undo state compared at
            // the end come from the fill and the clean-up and not from building the table.
            mod->setModified(false);
            um->clear();
            Selection sel = d.Selection();

            d.ReplaceAllFromRowEach(1, c.fillRow, {wildcardRowFind("#<Name>", "Ann"), withRetry}, c.undoable, later == 1);
            // This read comes before the clean-up, so the put-off fill has to be made for it.
            // Otherwise the cell would still show #Name.
            if (c.readBetween)
                between[later] = d.Tables()(1).Cell(2, 1).Range().Text();
            raised[later] = 0;
            try {
                // Where undo is not kept, the call is also told to clear it, and it names the
                // clean-up's own row as the one to read. Zero stays in the array when nothing is
                // raised, so the error numbers of both passes can be compared directly.
                d.DeleteAllFromRow(1, c.cleanRow, leftover, c.undoable, {!c.undoable, c.cleanRow});
            } catch (const qm::automation::AutomationError& e) {
                raised[later] = e.number();
            }

            text[later] = d.Content().Text();
            look[later] = rowLook(d, 2);
            start[later] = sel.Start();
            end[later] = sel.End();
            findText[later] = sel.Find().Text + QLatin1Char('>') + sel.Find().Replacement.Text;
            modified[later] = mod->isModified();
            undo[later] = um->isUndoPossible();
            d.Close(false);
        }
        EXPECT_EQ(text[1], text[0]);
        EXPECT_EQ(look[1], look[0]);
        EXPECT_EQ(start[1], start[0]);
        EXPECT_EQ(end[1], end[0]);
        EXPECT_EQ(findText[1], findText[0]);
        EXPECT_EQ(between[1], between[0]);
        EXPECT_EQ(raised[1], raised[0]);
        EXPECT_EQ(modified[1], modified[0]);
        EXPECT_EQ(undo[1], undo[0]);
        // The fill takes the tokens of row 2, and the clean-up takes those left from its row to
        // the end, #Note and #More in row 3. No hash sign remains even when the clean-up starts at
        // row 3, as row 2 is filled completely by then.
        if (c.fillRow == 2) {
            EXPECT_TRUE(text[1].contains(QStringLiteral("Ann"))) << text[1].toStdString();
            EXPECT_FALSE(text[1].contains(QLatin1Char('#'))) << text[1].toStdString();
            EXPECT_EQ(raised[1], 0);
        } else {
            // The failed fill itself raises nothing in either pass; the error comes from the
            // clean-up, which names the same missing row.
            EXPECT_NE(raised[1], 0) << "a clean-up of a row that is not there raises";
            EXPECT_EQ(findText[1], QStringLiteral("#Value>V")) << "the failed find's retry is left set";
        }
        if (c.readBetween)
            EXPECT_EQ(between[1], QStringLiteral("Ann\r\x07"));
    }
}

// The clean-up's call also clears the undo and reads another row's cells (B3, which ends in a line
// break once the clean-up has emptied it); an edit after it makes UndoClear and the trim check ask
// the office again.
TEST(WordRowFill, TheCleanUpsUndoClearAndCellReadHoldUntilTheNextEdit)
{
    auto app = sharedWord();
    ASSERT_TRUE(app->instance()->inOffice().is()) << "the program's component is not loaded";
    Document d = tableDocument(2);
    auto um = Reference<css::document::XUndoManagerSupplier>(unoDoc(d), UNO_QUERY_THROW)->getUndoManager();
    Table t = d.Tables()(1);
    Selection sel = app->Selection();
    // Places the insertion point behind the cell's text and in front of its end mark, so that
    // typing adds to the text and one extending step left selects its last character.
    const auto toCellEnd = [&](long row, long col) {
        t.Cell(row, col).Select();
        sel.MoveLeft(wdCharacter, 1, wdExtend);
        sel.MoveRight(wdCharacter, 1);
    };
    toCellEnd(3, 2);
    sel.TypeText(QString(QChar(11))); // B3 ends in a line break
    // Makes sure that there is something to clear; without recorded steps the check after the
    // clean-up would prove nothing.
    ASSERT_TRUE(um->isUndoPossible());

    // The undo is kept for the deletion itself, but the last argument asks for it to be cleared
    // afterwards and for row 3 to be read. The search runs on from row 2, so B3 loses #More and
    // keeps only its line break.
    EXPECT_TRUE(d.DeleteAllFromRow(1, 2, QStringLiteral("#<([A-Z])*([A-Z,1-9,a-z])>"), true, {true, 3}));
    EXPECT_EQ(t.Cell(2, 1).Range().Text(), QStringLiteral("\r\x07"));
    EXPECT_FALSE(um->isUndoPossible());
    // Row 3 was read along with the clean-up and row 2 was not, so the two checks cover an answer
    // that may be remembered and one that has to be found out.
    EXPECT_TRUE(d.RowCellsMayEndInBreaks(1, 3));
    EXPECT_FALSE(d.RowCellsMayEndInBreaks(1, 2));

    // The break taken out again: an edit the undo records and the trim check sees.
    toCellEnd(3, 2);
    sel.MoveLeft(wdCharacter, 1, wdExtend);
    sel.Delete(wdCharacter, 1);
    // A remembered answer for row 3 would still be true here. The edit has to discard it.
    EXPECT_FALSE(d.RowCellsMayEndInBreaks(1, 3));
    ASSERT_TRUE(um->isUndoPossible());
    // The edit has recorded new steps since the clean-up cleared the undo. If UndoClear still took
    // the stack for empty, those steps would stay.
    d.UndoClear();
    EXPECT_FALSE(um->isUndoPossible());

    // Nothing asked besides: the undo stays.
    toCellEnd(3, 2);
    sel.TypeText(QString(QChar(11)));
    // The earlier clean-up has removed the tokens, so this one deletes nothing and returns false.
    // Without the extra argument the step recorded for the typed break has to survive, and the row
    // check still has to find that break.
    EXPECT_FALSE(d.DeleteAllFromRow(1, 2, QStringLiteral("#<([A-Z])*([A-Z,1-9,a-z])>")));
    EXPECT_TRUE(um->isUndoPossible());
    EXPECT_TRUE(d.RowCellsMayEndInBreaks(1, 3));
    d.Close(false);
}
