// The week calendar grid in real documents: the weeks of a range under both week starts, the items
// in the cells of their days with their texts and colours, the options of the template name, and
// templates or ranges the grid cannot or can just hold.

#include "PrinterFixture.h"

#include "merge/PrintDispatch.h"
#include "platform/automation/Locale.h"
#include "platform/win/MessageBox.h"
#include "printers/WeekGrid.h"

#include <QLocale>

namespace qm::test {
namespace {

using printers::AllDayColour;
using printers::MultiDayColour;

class RangeHost : public ListHost {
public:
    RangeHost(QDate from, QDate to) : ListHost(0, QString(), 0), from_(from), to_(to) {}
    QDate selStart() const override { return from_; }
    QDate selEnd() const override { return to_; }
    bool dateFiltered() const override { return true; }
    void sortRowsAscending(int column) override { sortedBy = column; }
    int sortedBy = -1;

private:
    QDate from_, to_;
};

// One line of a cell: its text and its background colour.
struct Line {
    QString text;
    long colour;
    bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Line& l) { return os << l.text.toStdString() << "/" << l.colour; }

QString header(const QDate& d)
{
    return QLocale::system().toString(d, QStringLiteral("ddd")) + QLatin1Char(' ') + automation::formatShortDate(d);
}

class WeekGridTest : public PrinterTest {
protected:
    void SetUp() override
    {
        PrinterTest::SetUp();
        store.event("team", "BEGIN:VEVENT\nUID:team\nDTSTAMP:20260101T000000Z\nDTSTART:20260302T090000\n"
                            "DTEND:20260302T103000\nSUMMARY:Team\nLOCATION:Room 4\nDESCRIPTION:Agenda\nEND:VEVENT\n");
        store.event("conf", "BEGIN:VEVENT\nUID:conf\nDTSTAMP:20260101T000000Z\nDTSTART:20260310T220000\n"
                            "DTEND:20260312T093000\nSUMMARY:Conference Berlin\nEND:VEVENT\n");
        store.event("trip", "BEGIN:VEVENT\nUID:trip\nDTSTAMP:20260101T000000Z\nDTSTART;VALUE=DATE:20260314\n"
                            "DTEND;VALUE=DATE:20260317\nSUMMARY:Trip to the mountains and back\nEND:VEVENT\n");
        store.event("early", "BEGIN:VEVENT\nUID:early\nDTSTAMP:20260101T000000Z\nDTSTART;VALUE=DATE:20260227\n"
                             "DTEND;VALUE=DATE:20260304\nSUMMARY:Fair\nEND:VEVENT\n");
        store.task("rent", "BEGIN:VTODO\nUID:rent\nDTSTAMP:20260101T000000Z\nDUE;VALUE=DATE:20260329\nSUMMARY:Pay rent\nEND:VTODO\n");
        writeFile(store.root() + QStringLiteral("/Journal/.quillmar-folder"), "[Folder]\nName=Journal\nDefaultItemType=4\nRole=Journal\n");
        writeFile(store.root() + QStringLiteral("/Journal/call.ics"),
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VJOURNAL\r\nUID:call\r\nDTSTAMP:20260101T000000Z\r\n"
                  "DTSTART:20260318T100000\r\nX-QM-DURATION:30\r\nSUMMARY:Calls\\\\Anna Berg about the offer\r\nEND:VJOURNAL\r\nEND:VCALENDAR\r\n");
        store.open(false);
        const Variant session = app::state().session.OutlookApp.get(QStringLiteral("Session"));
        QList<Variant> items;
        for (int folder : {9, 13, 11})
            items += session.call(QStringLiteral("GetDefaultFolder"), {folder}).get(QStringLiteral("Items")).toObject()->enumerate();
        std::sort(items.begin(), items.end(), [](const Variant& a, const Variant& b) {
            return a.get(QStringLiteral("Subject")).toString() < b.get(QStringLiteral("Subject")).toString();
        });
        app::state().items.ItemList = items;
        app::state().items.ListClass = app::ItemClass::Appointment;
        templ = makeGridTemplate(QStringLiteral("grid.dot"), 7);
    }
    void TearDown() override
    {
        merge::setActiveRunHost(nullptr);
        PrinterTest::TearDown();
    }

    QString makeGridTemplate(const QString& name, int columns)
    {
        QStringList head, body;
        for (int c = 0; c < columns; ++c) {
            head << QStringLiteral("Day");
            body << QString();
        }
        return makeWordTemplate(tempDir() + QStringLiteral("/grids/") + name,
                                paragraphs({QStringLiteral("Week grid")}) + table(head, {body.join(QLatin1Char('|'))}),
                                QStringLiteral("MS Word 97 Vorlage"));
    }
    // A template in a given filter (the .dot name keeps the X option off).
    QString makeWordTemplate(const QString& path, const QByteArray& body, const QString& filter)
    {
        const QString flat = writeFile(tempDir() + QStringLiteral("/flat/") + QFileInfo(path).completeBaseName() +
                                           QStringLiteral(".fodt"),
                                       flatDocument(body));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        office::LoadOptions lo;
        auto comp = sharedWord()->instance()->load(flat, lo);
        office::Reference<office::css::frame::XStorable> st(comp, office::UNO_QUERY_THROW);
        st->storeToURL(office::toOU(office::fileUrl(path)),
                       office::props({office::prop("FilterName", office::Any(office::toOU(filter)))}));
        comp->dispose();
        return path;
    }

    // The grid of the range for a template name, every listed item placed.
    QDate grid(const QString& name, QDate from, QDate to)
    {
        host = std::make_unique<RangeHost>(from, to);
        merge::setActiveRunHost(host.get());
        newDocument(templ);
        QDate start = printers::BuildWeekGrid(name);
        if (!start.isValid())
            return start;
        for (int i = 1; i <= app::state().items.count(); ++i)
            printers::PlaceItemInWeekGrid(start, i);
        return start;
    }
    word::Table table1() const { return merge::printRun().WordDoc.Tables()(1); }
    // The lines of a content cell, its empty last paragraph left out.
    QList<Line> cell(int row, int column) const
    {
        QList<Line> out;
        const word::Paragraphs ps = table1().Cell(row, column).Range().Paragraphs();
        for (long i = 1; i < ps.Count(); ++i) {
            const word::Range p = ps(i);
            QString t = p.Text();
            while (t.endsWith(QChar(13)) || t.endsWith(QChar(7)))
                t.chop(1);
            const long c = p.ParagraphFormat().Shading().BackgroundPatternColor();
            out.append({t, c == AllDayColour || c == MultiDayColour ? c : 0});
        }
        return out;
    }
    QString headerCell(int row, int column) const
    {
        QString t = table1().Cell(row, column).Range().Text();
        while (t.endsWith(QChar(13)) || t.endsWith(QChar(7)))
            t.chop(1);
        return t;
    }

    QString templ;
    std::unique_ptr<RangeHost> host;
};

TEST_F(WeekGridTest, FourWeeksFromMondayWithEveryKindOfItem)
{
    // Wednesday 4 to Tuesday 24 March: Monday 2 to Sunday 29, four weeks.
    const QDate start = grid(QStringLiteral("ACalendar color.dot"), QDate(2026, 3, 4), QDate(2026, 3, 24));
    ASSERT_EQ(start, QDate(2026, 3, 2));
    ASSERT_EQ(table1().Rows().Count(), 8);
    EXPECT_EQ(headerCell(1, 1), header(QDate(2026, 3, 2)));
    EXPECT_EQ(headerCell(3, 4), header(QDate(2026, 3, 12)));
    EXPECT_EQ(headerCell(7, 7), header(QDate(2026, 3, 29)));

    const QString trip = QStringLiteral("Trip to the mountains and back");
    // First day of the grid: the timed item, and the last day of an all-day item that began before it.
    // Lines in list order: the middle day of "Fair", then "Team".
    EXPECT_EQ(cell(2, 1), (QList<Line>{{"<Fair" + QString(14, ' ') + ">", AllDayColour}, {"09:00 10:30 Team", 0}}));
    EXPECT_EQ(cell(2, 2), (QList<Line>{{"Fair" + QString(14, ' ') + ">>", AllDayColour}}));
    // Three days, timed, from Tuesday 22:00 to Thursday 09:30.
    EXPECT_EQ(cell(4, 2), (QList<Line>{{"<<22:00 Conference B", MultiDayColour}}));
    EXPECT_EQ(cell(4, 3), (QList<Line>{{"<Conference Berlin >", MultiDayColour}}));
    EXPECT_EQ(cell(4, 4), (QList<Line>{{"09:30 Conference B>>", MultiDayColour}}));
    // All-day over the week's end: Saturday, Sunday, then Monday of the next week.
    EXPECT_EQ(cell(4, 6), (QList<Line>{{"<<" + trip.left(18), AllDayColour}}));
    EXPECT_EQ(cell(4, 7), (QList<Line>{{"<" + trip.left(18) + ">", AllDayColour}}));
    EXPECT_EQ(cell(6, 1), (QList<Line>{{trip.left(18) + ">>", AllDayColour}}));
    // The journal entry: time, the last 12 characters from the backslash on, its duration.
    EXPECT_EQ(cell(6, 3), (QList<Line>{{"10:00 ut the offer 30", 0}}));
    // The task on the last day: its subject alone, no colour.
    EXPECT_EQ(cell(8, 7), (QList<Line>{{"Pay rent", 0}}));
    EXPECT_EQ(cell(8, 6), QList<Line>());
}

TEST_F(WeekGridTest, SundayStartAndTheNameOptions)
{
    const QDate start = grid(QStringLiteral("ACalendarSunday.dot"), QDate(2026, 3, 4), QDate(2026, 3, 24));
    ASSERT_EQ(start, QDate(2026, 3, 1));
    ASSERT_EQ(table1().Rows().Count(), 8);
    EXPECT_EQ(headerCell(1, 1), header(QDate(2026, 3, 1)));
    EXPECT_EQ(headerCell(7, 7), header(QDate(2026, 3, 28)));
    // Without "color" no line has a background.
    EXPECT_TRUE(cell(2, 2).contains(Line{"09:00 10:30 Team", 0}));
    EXPECT_EQ(cell(4, 3), (QList<Line>{{"<<22:00 Conference B", 0}}));
    // Sunday 29 lies after the last week: the task finds no cell.
    EXPECT_EQ(table1().Rows().Count(), 8);

    struct Case {
        const char* name;
        int row, column;
        QStringList lines;
    };
    const Case cases[] = {
        {"ACalendar AMPM.dot", 2, 1, {"9AM 10:30AM Team"}},
        {"ACalendar LOC.dot", 2, 1, {"09:00 10:30 Team (Room 4)"}},
        {"ACalendar LOC.dot", 4, 2, {"<<22:00 Conference B"}},
        {"ACalendar full.dot", 4, 3, {"<Conference Berlin>"}},
        {"ACalendar full.dot", 4, 6, {"<<Trip to the mountains and back"}},
        {"ACalendar body.dot", 2, 1, {QStringLiteral("09:00 10:30 Team") + QChar(11) + "Agenda"}},
        // An x anywhere: timed items show their start only, and the days after get an empty line.
        {"ACalendarX.dot", 4, 2, {"22:00 Conference Berl.."}},
        {"ACalendarX.dot", 4, 3, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid(QString::fromLatin1(c.name), QDate(2026, 3, 2), QDate(2026, 3, 29));
        QStringList texts;
        for (const Line& l : cell(c.row, c.column))
            texts << QString(l.text).replace(QChar(10), QChar(11));
        if (c.lines == QStringList{""})
            EXPECT_EQ(texts, c.lines);
        else
            EXPECT_TRUE(texts.contains(c.lines.first())) << texts.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(WeekGridTest, GridTimeTextAndTheListPreparation)
{
    printers::calendarGridOptions() = printers::GridOptionsFromName(QStringLiteral("ACalendar.dot"));
    EXPECT_EQ(printers::GridTimeText(QDateTime(QDate(2026, 3, 2), QTime(9, 0))), QStringLiteral("09:00 "));
    printers::calendarGridOptions() = printers::GridOptionsFromName(QStringLiteral("ACalendarAMPM.dot"));
    EXPECT_EQ(printers::GridTimeText(QDateTime(QDate(2026, 3, 2), QTime(9, 0))), QStringLiteral("9AM "));
    EXPECT_EQ(printers::GridTimeText(QDateTime(QDate(2026, 3, 2), QTime(21, 30))), QStringLiteral("9:30PM "));
    EXPECT_TRUE(printers::GridOptionsFromName(QStringLiteral("ACalendar.dotx")).CalFlagX);

    RangeHost h(QDate(2026, 3, 2), QDate(2026, 3, 8));
    int sort = 0;
    EXPECT_TRUE(printers::PrepareCalendarList(h, QStringLiteral("ATable.dotx"), false, sort));
    EXPECT_EQ(sort, 2);
    EXPECT_EQ(h.sortedBy, -1);
    win::MessageBoxScript boxes;
    sort = 0;
    EXPECT_FALSE(printers::PrepareCalendarList(h, QStringLiteral("ACalendar.dot"), false, sort));
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.lastPrompt(), app::LangText(QStringLiteral("S68")));
    EXPECT_TRUE(printers::PrepareCalendarList(h, QStringLiteral("ACalendar.dot"), true, sort));
    EXPECT_EQ(h.sortedBy, 2);
}

TEST_F(WeekGridTest, TemplatesThatCannotHoldAWeekAndRangesOfOneDayAndTwoYears)
{
    win::MessageBoxScript boxes;
    templ = makeGridTemplate(QStringLiteral("narrow.dot"), 5);
    EXPECT_FALSE(grid(QStringLiteral("ACalendar.dot"), QDate(2026, 3, 2), QDate(2026, 3, 8)).isValid());
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.lastPrompt().contains(QStringLiteral("seven columns")));
    templ = makeWordTemplate(tempDir() + QStringLiteral("/grids/none.dot"), paragraphs({QStringLiteral("No table")}),
                             QStringLiteral("MS Word 97 Vorlage"));
    EXPECT_FALSE(grid(QStringLiteral("ACalendar.dot"), QDate(2026, 3, 2), QDate(2026, 3, 8)).isValid());
    EXPECT_EQ(boxes.count(), 2);

    templ = makeGridTemplate(QStringLiteral("grid.dot"), 7);
    // One day: its week.
    EXPECT_EQ(grid(QStringLiteral("ACalendar.dot"), QDate(2026, 3, 12), QDate(2026, 3, 12)), QDate(2026, 3, 9));
    EXPECT_EQ(table1().Rows().Count(), 2);
    EXPECT_EQ(cell(2, 2), (QList<Line>{{"<<22:00 Conference B", 0}}));
    // Two years: Monday 29 December 2025 to Sunday 2 January 2028, 105 weeks.
    EXPECT_EQ(grid(QStringLiteral("ACalendar.dot"), QDate(2026, 1, 1), QDate(2027, 12, 31)), QDate(2025, 12, 29));
    EXPECT_EQ(table1().Rows().Count(), 2 * 105);
    EXPECT_EQ(headerCell(2 * 105 - 1, 7), header(QDate(2028, 1, 2)));
    EXPECT_EQ(boxes.count(), 2);
}

} // namespace
} // namespace qm::test
