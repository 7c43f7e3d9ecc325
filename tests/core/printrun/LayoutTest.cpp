/*
 * Runs the mail printing on small RTF templates and checks where the values land when one document
 * holds several items: table rows, repeated report lines and label cells. A case builds a
 * template, sets up a mail list, registers the test printer and names the template in the host;
 * PrintSelectedItems comes after all of that, since it works from this set-up. Runs in Show mode
 * leave an office instance open, from which shownDocument reads the result, while the Print run is
 * judged by its jobs and saved files. The table case also reads the layout state the run leaves in
 * docLayout.
 */
#include "RunFixture.h"

#include "app/SharedState.h"
#include "merge/PrintRun.h"
#include "merge/PrintRunState.h"
#include "platform/office/word/Word.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QStandardPaths>

using namespace qm;
using namespace qm::test;
namespace word = qm::office::word;

namespace {

// Header row; two template rows: grey with single borders, then white with a double left border.
QByteArray tableRtf()
{
    // RTF lists a cell's borders before the \cellx that ends its definition, and they hold for
    // that cell alone, so this string is repeated in front of each \cellx that needs a full frame.
    const QByteArray all = "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
    // Cell paddings of their own: 0.1 inch left and right, 0.05 inch top and bottom.
    const QByteArray pad = "\\trpaddl144\\trpaddr144\\trpaddt72\\trpaddb72\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
    QByteArray b = "\\pard Table heading #Folder\\par\n";
    b += "\\trowd\\trgaph108" + pad + all + "\\cellx3000" + all + "\\cellx6000\\pard\\intbl Subject\\cell Body\\cell\\row\n";
    // \clcbpat3 is an index into the document's colour table. This function returns only body
    // text, so the header put around it has to define that colour, or the shading checks have
    // nothing to compare.
    b += "\\trowd\\trgaph108" + pad + all + "\\clcbpat3\\cellx3000" + all + "\\clcbpat3\\cellx6000"
         "\\pard\\intbl #Subject\\cell #Body\\cell\\row\n";
    // This row leaves out the full frame: only its first cell has a border, the double one on the
    // left. The \par before the last \cell leaves an empty paragraph at the end of that cell,
    // which the run is expected to trim.
    b += "\\trowd\\trgaph108" + pad + "\\clbrdrl\\brdrdb\\brdrw30\\cellx3000\\cellx6000"
         "\\pard\\intbl more #Subject\\cell\\pard\\intbl x\\par\\cell\\row\n";
    b += "\\pard After the table\\par\n";
    return b;
}

// The instance index counts from 0, while Word's Documents count from 1. The index must be in
// range, so callers first assert how many instances were left open.
word::Document shownDocument(int instance = 0)
{
    return word::Application::from(merge::instancesLeftOpen().at(instance))->Documents().Item(1);
}

} // namespace

// With one header row and three items of two rows each, the table must end at 1 + 3 * 2 = 7 rows,
// and the blocks start at rows 2, 4 and 6.
TEST_F(PrintRunTest, TableRunRepeatsTwoRowBlockWithItsFormattingAndTrimsCells)
{
    FakeHost host;
    makeTemplate(QStringLiteral("MTable.dotx"), tableRtf());
    setUpMailList(host, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")},
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // An item that leaves the table with other paddings: the end of the run puts the template's back.
    registerTestMailPrinter([](int listIndex) {
        // List positions count from 1, so 3 is Gamma, the last item. No later item can put the
        // paddings back before the run ends.
        if (listIndex != 3)
            return;
        word::Table t = merge::printRun().WordDoc.Tables()(1);
        t.setLeftPadding(1);
        t.setRightPadding(2);
        t.setTopPadding(3);
        t.setBottomPadding(4);
    });
    host.templ = QStringLiteral("MTable.dotx");
    int mode = app::PrintMode::Show;
    merge::PrintSelectedItems(host, mode);

    EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    word::Document doc = shownDocument();
    word::Table t = doc.Tables()(1);
    ASSERT_EQ(t.Rows().Count(), 7) << doc.Content().Text().toStdString();
    // This is the state after the last item: Gamma's block covers rows 6 and 7, so ItemStart is 6
    // and lastRow is 7, while startRow still points at the first template row.
    const merge::TableFormat& tf = merge::docLayout().TableFormat;
    EXPECT_EQ(tf.rowsPerItem(), 2);
    EXPECT_EQ(tf.startRow(), 2);
    EXPECT_EQ(tf.lastRow(), 7);
    EXPECT_EQ(merge::docLayout().ItemStart, 6);

    // Word ends a cell's text with a paragraph mark and \x07, so the checks below compare
    // beginnings instead of whole strings.
    const auto cellText = [&](int r, int c) {
        return t.Rows()(r).Cells()(c).Range().Text();
    };
    EXPECT_TRUE(cellText(2, 1).startsWith(QLatin1String("Alpha"))) << doc.Content().Text().replace(QLatin1Char('\r'), QLatin1Char('|')).toStdString();
    EXPECT_TRUE(cellText(4, 1).startsWith(QLatin1String("Beta")));
    EXPECT_TRUE(cellText(6, 1).startsWith(QLatin1String("Gamma")));
    EXPECT_TRUE(cellText(7, 1).startsWith(QLatin1String("more Gamma")));
    // Each item's own values, never an earlier item's.
    EXPECT_TRUE(cellText(4, 2).startsWith(QLatin1String("b")));
    EXPECT_TRUE(doc.Content().Text().contains(QLatin1String("Table heading Inbox")));

    // The formatting of the template rows is back on every appended block.
    for (int block : {4, 6}) {
        // Each row is compared with the template row at the same place in its block: for block 4,
        // row 4 goes with row 2 and row 5 with row 3.
        for (int i = 0; i < 2; ++i) {
            for (int c = 1; c <= 2; ++c) {
                word::Cell tpl = t.Rows()(2 + i).Cells()(c);
                word::Cell got = t.Rows()(block + i).Cells()(c);
                EXPECT_EQ(got.Shading().BackgroundPatternColor(), tpl.Shading().BackgroundPatternColor())
                    << "row " << block + i << " cell " << c;
                for (long side : {word::wdBorderLeft, word::wdBorderRight, word::wdBorderTop, word::wdBorderBottom})
                    EXPECT_EQ(got.Borders(side).LineStyle(), tpl.Borders(side).LineStyle())
                        << "row " << block + i << " cell " << c << " side " << side;
            }
        }
    }
    // Comparing rows with each other would also pass if all of them had lost their formatting.
    // These two checks pin Beta's block to the grey and the double border of the template.
    EXPECT_NE(t.Rows()(4).Cells()(1).Shading().BackgroundPatternColor(), word::wdColorAutomatic);
    EXPECT_EQ(t.Rows()(5).Cells()(1).Borders(word::wdBorderLeft).LineStyle(), word::wdLineStyleDouble);
    // The last row's cell that ended in an empty paragraph lost it.
    EXPECT_FALSE(cellText(7, 2).endsWith(QStringLiteral("\r\r\x07")));
    // The template gives paddings in twips, 20 to a point: 144 is 7.2 points and 72 is 3.6. The
    // tolerance leaves room for rounding in the office's own units.
    EXPECT_NEAR(tf.leftPadding(), 7.2, 0.2);
    EXPECT_NEAR(tf.rightPadding(), 7.2, 0.2);
    EXPECT_NEAR(tf.topPadding(), 3.6, 0.2);
    EXPECT_NEAR(tf.bottomPadding(), 3.6, 0.2);
    // The table itself must match the recorded values exactly; the 1 to 4 points set during Gamma
    // would fail here.
    EXPECT_DOUBLE_EQ(t.LeftPadding(), tf.leftPadding());
    EXPECT_DOUBLE_EQ(t.RightPadding(), tf.rightPadding());
    EXPECT_DOUBLE_EQ(t.TopPadding(), tf.topPadding());
    EXPECT_DOUBLE_EQ(t.BottomPadding(), tf.bottomPadding());
}

// Only the line between <% and %> is repeated for each item. The heading and the line below it
// must appear once, with the copies between them in list order.
TEST_F(PrintRunTest, ReportRunPutsLinesInItemOrderAboveTheTextBelow)
{
    FakeHost host;
    makeTemplate(QStringLiteral("MReport.dotx"),
                 rtfParagraphs({QStringLiteral("Report of #Folder"), QStringLiteral("<%^#Subject\t#Body%>"),
                                QStringLiteral("Text below the report")}));
    setUpMailList(host, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")},
                  {QStringLiteral("one"), QString(), QStringLiteral("three")});
    registerTestMailPrinter();
    host.templ = QStringLiteral("MReport.dotx");
    int mode = app::PrintMode::Show;
    merge::PrintSelectedItems(host, mode);

    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    QString text = shownDocument().Content().Text();
    // Beta's value is empty but its name is visible: the line stays, without its caret.
    EXPECT_EQ(text, QStringLiteral("Report of Inbox\rAlpha\tone\rBeta\t\rGamma\tthree\rText below the report"))
        << text.replace(QLatin1Char('\r'), QLatin1Char('|')).toStdString();
    // A bookmark adds no characters, so the text comparison above cannot tell whether it is there.
    EXPECT_TRUE(shownDocument().Bookmarks().Exists(QStringLiteral("QUILLMAR")));
}

// Here the repeated line is the last paragraph, so there is no text below it to insert the copies
// in front of. Beta must neither replace Alpha's line nor run into it.
TEST_F(PrintRunTest, ReportLineThatEndsTheDocumentKeepsEveryCopy)
{
    FakeHost host;
    makeTemplate(QStringLiteral("MReportEnd.dotx"),
                 rtfParagraphs({QStringLiteral("Report of #Folder"), QStringLiteral("<%#Subject: #Body%>")}));
    setUpMailList(host, {QStringLiteral("Alpha"), QStringLiteral("Beta")}, {QStringLiteral("one"), QStringLiteral("two")});
    registerTestMailPrinter();
    host.templ = QStringLiteral("MReportEnd.dotx");
    int mode = app::PrintMode::Show;
    merge::PrintSelectedItems(host, mode);

    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    QString text = shownDocument().Content().Text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Report of Inbox\rAlpha: one\rBeta: two")))
        << text.replace(QLatin1Char('\r'), QLatin1Char('|')).toStdString();
}

// Two copies of four items make eight labels. Starting in row 3 leaves three label cells on the
// first sheet: Alpha, Alpha, Beta. The second sheet starts at the top with the other five: Beta,
// Gamma, Gamma, Delta, Delta. An item's copies may therefore be split between sheets.
TEST_F(PrintRunTest, LabelRunStartsInRowThreeMakesTwoCopiesAndPrintsFullSheet)
{
    REQUIRE_CUPS();
    FakeHost host;
    // Three label columns with narrow spacer columns between them, three rows.
    makeTemplate(QStringLiteral("MLabel.dotx"), rtfLabelRows("\\pard\\par\n", 3, {2500, 2700, 5200, 5400, 7900}, "<%Label #Subject%>"));
    setUpMailList(host, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("Delta")});
    registerTestMailPrinter();
    host.templ = QStringLiteral("MLabel.dotx");
    host.labelRowText = QStringLiteral("3");
    host.copies = QStringLiteral("2");
    host.saveDocsOn = true;

    // Taken before the run, so that jobs already in the queue are not counted as its output.
    const int before = lastJobId();
    int mode = app::PrintMode::Print;
    merge::PrintSelectedItems(host, mode);

    EXPECT_EQ(boxes.count(), 0) << boxes.lastPrompt().toStdString();
    const auto pdfs = printedAfter(before, 2);
    ASSERT_EQ(pdfs.size(), 2);
    EXPECT_EQ(pdfs[0].text.count(QLatin1String("Label Alpha")), 2) << pdfs[0].text.toStdString();
    EXPECT_EQ(pdfs[0].text.count(QLatin1String("Label Beta")), 1);
    EXPECT_FALSE(pdfs[0].text.contains(QLatin1String("Gamma")));
    EXPECT_FALSE(pdfs[0].text.contains(QLatin1String("<%")));
    EXPECT_EQ(pdfs[1].text.count(QLatin1String("Label Beta")), 1) << pdfs[1].text.toStdString();
    EXPECT_EQ(pdfs[1].text.count(QLatin1String("Label Gamma")), 2);
    EXPECT_EQ(pdfs[1].text.count(QLatin1String("Label Delta")), 2);
    // One file is saved for each sheet, not for each item, so four items leave two files.
    const QDir saved(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                     + QStringLiteral("/AttachmentsQuillmar"));
    const QStringList files = saved.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].endsWith(QLatin1String("_MLabel_1.docx")));
    EXPECT_TRUE(files[1].endsWith(QLatin1String("_MLabel_2.docx")));
}

// The cell edges 2500, 2700 and 5200 make a narrow column between two wide ones, so labels belong
// in columns 1 and 3. Three items then fill (1,1), (1,3) and (2,1).
TEST_F(PrintRunTest, LabelLayoutInShowModeFillsCellsSkippingSpacers)
{
    FakeHost host;
    makeTemplate(QStringLiteral("MLabel2.dotx"), rtfLabelRows("\\pard Labels\\par\n", 2, {2500, 2700, 5200}, "<%#Subject%>"));
    setUpMailList(host, {QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")});
    registerTestMailPrinter();
    host.templ = QStringLiteral("MLabel2.dotx");
    host.labelRowText = QStringLiteral("12"); // out of range: row 1
    int mode = app::PrintMode::Show;
    merge::PrintSelectedItems(host, mode);

    ASSERT_EQ(merge::instancesLeftOpen().size(), 1);
    word::Table t = shownDocument().Tables()(1);
    EXPECT_TRUE(t.Cell(1, 1).Range().Text().startsWith(QLatin1String("A1"))) << shownDocument().Content().Text().replace(QLatin1Char('\r'), QLatin1Char('|')).toStdString();
    EXPECT_FALSE(t.Cell(1, 2).Range().Text().contains(QLatin1String("B2")));
    EXPECT_TRUE(t.Cell(1, 3).Range().Text().startsWith(QLatin1String("B2")));
    EXPECT_TRUE(t.Cell(2, 1).Range().Text().startsWith(QLatin1String("C3")));
}
