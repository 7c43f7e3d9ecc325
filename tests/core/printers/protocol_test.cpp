// What the printers share: taking the item, the separators and weekday marks of the day
// heading, the "DL" prefix of the fillers, and the attachments of remote items.

#include "PrinterFixture.h"

#include "merge/Attachments.h"
#include "merge/FillProperties.h"
#include "printers/ItemPrinter.h"
#include "platform/outlook/Collections.h"
#include "platform/outlook/Item.h"

#include <QFileInfo>

using namespace qm;
using namespace qm::test;

namespace {

// Makes paragraph and page marks readable, so that expectations and failure messages stay on one
// line: "a", character 13, "b" becomes "a<CR>b". The text is taken by value because replace()
// changes it in place.
QString visible(QString t)
{
    return t.replace(QChar(13), QStringLiteral("<CR>")).replace(QChar(12), QStringLiteral("<FF>"));
}

// The extra text follows directly after the header lines, so it may add headers but must bring the
// blank line before the body itself: "\nText\n" starts the body at once, while "Importance:
// high\n\nText\n" adds a header first.
QByteArray mail(const char* subject, const QByteArray& extra)
{
    return QByteArray("From: Ana <ana@depot.example>\nTo: Sam <sam@depot.example>\nSubject: ") + subject +
           "\nX-QM-Created: 2026-12-18T09:00:00\n" + extra;
}

} // namespace

class ProtocolTest : public PrinterTest {
protected:
    // The name is appended to TemplateDir as it is, so that setting must end with a separator.
    QString memo(const QString& name, const QStringList& lines)
    {
        return makeTemplate(app::state().settings.TemplateDir + name, paragraphs(lines));
    }
};

TEST_F(ProtocolTest, ItemIsReadThroughTheLibrarysWrapperOnlyWhenThereIsOne)
{
    store.mail(QStringLiteral("1"), mail("Wrapped", "\nText\n"));
    store.open(true);
    store.list(6, 43, QStringLiteral("M"));
    // TakeItem counts items from 1 while ItemList counts from 0: number 1 here is the entry that
    // is replaced as ItemList[0] below.
    const Variant wrapped = printers::TakeItem(1, app::state().session.SafeMail);
    EXPECT_EQ(wrapped.typeName(), QStringLiteral("SafeMailItem"));
    EXPECT_EQ(wrapped.get(QStringLiteral("Subject")).toString(), QStringLiteral("Wrapped"));
    // A wrapper in the list is not wrapped again; without the library the item is read itself.
    app::state().items.ItemList[0] = wrapped;
    // is() asks for the same object, so a second wrapper around the same mail would fail here even
    // with equal contents.
    EXPECT_TRUE(printers::TakeItem(1, app::state().session.SafeMail).is(wrapped));
    const Variant plain = app::state().session.SafeMail.get(QStringLiteral("Item"));
    app::state().items.ItemList[0] = plain;
    // With nothing passed as the wrapper, the plain item has to come back under its own type name.
    EXPECT_EQ(printers::TakeItem(1, Variant::nothing()).typeName(), QStringLiteral("MailItem"));
}

TEST_F(ProtocolTest, SeparatorsAndWeekdayMarksOfANewDay)
{
    store.open(false);
    // The bars keep the four marks apart, so the expected text shows which of them was emptied and
    // which became a paragraph: "[|||<CR>]" means that only @Mo left one.
    const QString tpl = memo(QStringLiteral("AMemo.dotx"), {QStringLiteral("[#CRLF|#PAGEBREAK|@Su|@Mo]"), QStringLiteral("End")});
    // A reference to the group state that the fillers read; each case sets its fields before
    // calling them.
    auto& g = merge::groupState();
    const QDateTime sunday(QDate(2026, 12, 20), QTime(9, 0)), monday(QDate(2026, 12, 21), QTime(9, 0)),
        tuesday(QDate(2026, 12, 22), QTime(9, 0));
    // The expected text is compared as a beginning only. Where it has no closing bracket, as in
    // "[<CR>|<CR>", whatever follows is left open.
    struct Case {
        const char* what;
        bool groupActive;
        bool sameGroup;
        int docMode;
        QDateTime last, start;
        const char* expected;
    } cases[] = {
        {"first item of a run", false, false, 0, merge::GroupState::runStartDate(), monday, "[|||]"},
        {"one document per item", false, false, 0, sunday, monday, "[|||<CR>]"},
        {"following item of a shared document", false, false, 3, monday, sunday, "[<CR>|<CR>"},
        {"new day in the same group", true, true, 0, monday, tuesday, "[|<CR>"},
        {"new group", true, false, 2, monday, tuesday, "[|||]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filling replaces the placeholders, so each case needs a fresh document from the
        // template.
        newDocument(tpl);
        g.GroupActive = c.groupActive;
        g.PrevGroupValue = QStringLiteral("a");
        // PrevGroupValue is "a" in every case, so this value alone decides whether the item
        // continues the group or opens a new one.
        g.GroupValue = c.sameGroup ? QStringLiteral("a") : QStringLiteral("b");
        // The weekday marks depend on this date as well as on the item's own. With the run's start
        // date the @Mo mark stays empty for a Monday item; with the Sunday before, it becomes a
        // paragraph.
        g.LastItemDate = c.last;
        printers::FillWeekdayMarks(c.start);
        printers::FillDaySeparators(c.docMode);
        const QString text = visible(merge::printRun().WordDoc.Content().Text());
        EXPECT_TRUE(text.startsWith(QString::fromLatin1(c.expected))) << text.toStdString();
    }
    // The sunday's own marks: a paragraph before it.
    newDocument(tpl);
    // The separators are not filled this time, so #CRLF and #PAGEBREAK still stand at the front
    // and the text is searched instead of compared from its start.
    g.LastItemDate = monday;
    printers::FillWeekdayMarks(sunday);
    EXPECT_TRUE(visible(merge::printRun().WordDoc.Content().Text()).contains(QStringLiteral("|<CR>|]")));
}

TEST_F(ProtocolTest, SameDayEmptiesTheHeadingAndItsMarks)
{
    store.open(false);
    // Eight entries make seven bars. Everything but #Keep must vanish, which leaves
    // "[|||||||#Keep]".
    newDocument(memo(QStringLiteral("AMemo.dotx"), {QStringLiteral("[#StartDateLong|#StartDate|#CRLF|#PAGEBREAK|@Su|@Mo|#Birthdays|#Keep]")}));
    const QDateTime d(QDate(2026, 12, 18), QTime(15, 0));
    // The last item is at 8:00 and the new one at 15:00 on the same date: the time of day must not
    // count.
    merge::groupState().LastItemDate = QDateTime(QDate(2026, 12, 18), QTime(8, 0));
    ASSERT_TRUE(printers::IsSameDay(d));
    EXPECT_FALSE(printers::IsSameDay(d.addDays(1)));
    // Only the two date placeholders are named, yet the separators, the weekday marks and
    // #Birthdays have to be emptied by the same call.
    printers::EmptyDayHeading({QStringLiteral("#StartDateLong"), QStringLiteral("#<StartDate>")}, true);
    EXPECT_TRUE(merge::printRun().WordDoc.Content().Text().startsWith(QStringLiteral("[|||||||#Keep]")))
        << merge::printRun().WordDoc.Content().Text().toStdString();
}

TEST_F(ProtocolTest, DistributionListPrefixAndRemoteItemAttachments)
{
    store.mail(QStringLiteral("1"), mail("Listed", "Importance: high\nSensitivity: Personal\n\nText\n"));
    store.mail(QStringLiteral("2"),
               mail("Remote", "X-QM-Class: 47\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"p\"\n\n"
                              "--p\nContent-Type: text/plain\n\nHeader only\n"
                              "--p\nContent-Type: application/pdf; name=\"a.pdf\"\nContent-Disposition: attachment; filename=\"a.pdf\"\n\nx\n"
                              "--p\nContent-Type: application/pdf; name=\"b.pdf\"\nContent-Disposition: attachment; filename=\"b.pdf\"\n\ny\n"
                              "--p--\n"));
    store.open(false);
    store.list(6, 43, QStringLiteral("M"));

    newDocument(memo(QStringLiteral("DMemo.dotx"), {QStringLiteral("[#I|#DLI|#Sensitivity|#DLSensitivity]")}));
    // The mail is looked up by its subject, so the test does not depend on the order of the list.
    const Variant listed = app::state().items.item(store.indexOf(QStringLiteral("Listed")));
    // The call returns the text and also writes it to the document: the "!" in place of #DLI below
    // comes from here.
    EXPECT_EQ(merge::ImportanceText(listed, QStringLiteral("DL")), QStringLiteral("!"));
    merge::FillSensitivity(listed, QStringLiteral("DL"));
    EXPECT_TRUE(merge::printRun().WordDoc.Content().Text().startsWith(QStringLiteral("[#I|!|#Sensitivity|Personal]")))
        << merge::printRun().WordDoc.Content().Text().toStdString();

    newDocument(memo(QStringLiteral("MMemo.dotx"), {QStringLiteral("[#AttachmentsCount|#Attachments]"), QStringLiteral("#AttachmentsLINK")}));
    const Variant remote = app::state().items.item(store.indexOf(QStringLiteral("Remote")));
    merge::FillAttachments(0, remote, QDateTime(QDate(2026, 12, 18), QTime(9, 0)), QString());
    // Both attachments are counted, but their names stay out and the link paragraph is left as it
    // was.
    EXPECT_TRUE(merge::printRun().WordDoc.Content().Text().startsWith(QStringLiteral("[2|]\r#AttachmentsLINK")))
        << merge::printRun().WordDoc.Content().Text().toStdString();
    // A saved attachment would carry the date passed above in its name: 18 December 2026, 9:00
    // gives 20261218-0900. Its absence shows that a remote item's files are not written to the
    // folder.
    EXPECT_FALSE(QFileInfo::exists(merge::AttachmentsFolder() + QStringLiteral("/20261218-0900_a.pdf")));
}

TEST_F(ProtocolTest, AnOccurrenceTakesWhatOnlyItsSeriesAnswersFromTheSeries)
{
    // The series runs on four Mondays from 7 December 2026, and Room is set on the series only.
    store.event(QStringLiteral("s1"), "BEGIN:VEVENT\nUID:s1\nDTSTAMP:20261201T080000Z\nSUMMARY:Weekly\n"
                                      "DTSTART:20261207T093000\nDTEND:20261207T103000\nRRULE:FREQ=WEEKLY;COUNT=4\n"
                                      "X-QM-USERPROP-1:1|Room|Blue room\nEND:VEVENT\n");
    store.open(false);
    store.list(9, 26, QStringLiteral("A"));
    auto master = std::dynamic_pointer_cast<outlook::Item>(app::state().items.item(1).toObject());
    ASSERT_TRUE(master);
    // The window is the single day of 14 December, so of the dates 7, 14, 21 and 28 just the
    // second falls into it.
    const auto occurrences = outlook::expandOccurrences(master, QDateTime(QDate(2026, 12, 14), QTime(0, 0)),
                                                        QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    ASSERT_EQ(occurrences.size(), 1);
    // The occurrence takes the place of its series in the list, so that item number 1 below means
    // the occurrence.
    app::state().items.ItemList = {Variant(occurrences.first())};
    newDocument(memo(QStringLiteral("AMemo.dotx"), {QStringLiteral("[#Room|#Start|#Subject]")}));
    merge::FillItemProperties(1);
    const QString text = merge::printRun().WordDoc.Content().Text();
    // The start is the occurrence's own, 14 December and not the 7th on which the series begins,
    // while Room can only have come from the series.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Blue room|12/14/2026 9:30 AM|Weekly]"))) << text.toStdString();
}
