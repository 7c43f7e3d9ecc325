// The item list's columns and rows for each kind of item.

#include "app/Form1.h"
#include "app/Language.h"
#include "app/SharedState.h"
#include "app/TextHelpers.h"
#include "merge/DurationText.h"
#include "platform/automation/Locale.h"
#include "platform/automation/Resume.h"
#include "printers/JournalPrinter.h"
#include "printers/RecurrenceTexts.h"

#include <QLocale>

namespace qm::app {

using automation::resume;

namespace {
constexpr int ListHeightShort = 3855;
constexpr int ListHeightTall = 4035;
constexpr int ReportClass = 46;

QString shortTime(const QTime& t) { return QLocale::system().toString(t, QLocale::ShortFormat); }
QString shortDate(const QDateTime& d) { return automation::formatShortDate(d.date()); }
QString shortDateTime(const QDateTime& d) { return shortDate(d) + QLatin1Char(' ') + shortTime(d.time()); }
QString weekday(const QDateTime& d) { return QLocale::system().toString(d.date(), QStringLiteral("ddd")); }
// Cuts padded numbers to a fixed width, so that comparing the texts compares the numbers: "000" +
// "12" cut to 4 gives "0012".
QString lastChars(const QString& s, int n) { return s.right(n); }

// These three let a failed read through, so they are called inside resume() or fill(), which turn
// it into an outcome.
QString text(const Variant& v, const char* member) { return v.get(QString::fromLatin1(member)).toString(); }
QDateTime date(const Variant& v, const char* member) { return v.get(QString::fromLatin1(member)).toDate(); }
std::int64_t whole(const Variant& v, const char* member) { return v.get(QString::fromLatin1(member)).toLongLong(); }

// A date-time's wall clock as a number, which its row texts depend on alone.
qint64 wallClock(const QDateTime& d) { return d.date().toJulianDay() * 86400000LL + d.time().msecsSinceStartOfDay(); }

// The text made for the key, made once while a find keeps its texts.
template <class K, class F>
QString remembered(QHash<K, QString>* known, const K& key, F&& make)
{
    // Without a store, as outside a find, the text is made afresh each time.
    if (!known)
        return make();
    // The text made first serves each later use of the same key, so the key must hold everything
    // the text depends on.
    auto it = known->constFind(key);
    if (it == known->constEnd())
        it = known->insert(key, make());
    return *it;
}

// Values are read through the wrapper; without the library it is the item itself.
void useItemWithoutWrapper(Variant& wrapper, const Variant& item)
{
    // The wrapper is the session's own variant, so the item put here stays in it after the row; as
    // its type name then still lacks "Safe", the next row replaces it again.
    if (!wrapper.typeName().contains(QStringLiteral("Safe"), Qt::CaseInsensitive))
        wrapper = item;
}

// A row whose values are set one by one; a filler that must stop at its first failure asks
// fill() and ends when it answers false.
class RowFiller {
public:
    RowFiller(ListRow* row) : row_(row) {}
    template <class F>
    bool fill(int subItem, F&& value)
    {
        // A failed value leaves the cell as it was; the answer lets callers chain calls with &&
        // and stop there.
        auto o = resume(std::forward<F>(value));
        if (o.ok())
            row_->setText(subItem, o.value());
        return o.ok();
    }

private:
    ListRow* row_;
};
} // namespace

// The tag is the number of the subitem that List1_ColumnClick sorts by, which need not be the
// column's own number.
void Form1::AddListColumn(const QString& tag, const QString& title, int width) { List1->addColumn(title, width, tag); }

// Shows DELDUP, with its text for the kind, only for appointments and mails, and hides the month
// view for contacts and distribution lists. Kinds without DELDUP leave DELDUP_Tag as it was.
void Form1::applyKindControls(std::int32_t listClass)
{
    switch (listClass) {
    case ItemClass::Appointment:
    case ItemClass::Mail:
        DELDUP->setVisible(true);
        DELDUP_Tag = LangText(listClass == ItemClass::Appointment ? QStringLiteral("S73") : QStringLiteral("S74"));
        setListHeight(ListHeightShort);
        MonthView1->setVisible(true);
        break;
    case ItemClass::Contact:
    case ItemClass::DistList:
        DELDUP->setVisible(false);
        setListHeight(ListHeightTall);
        MonthView1->setVisible(false);
        break;
    default:
        DELDUP->setVisible(false);
        setListHeight(ListHeightTall);
        MonthView1->setVisible(true);
        break;
    }
}

// Resets the window and builds the columns for items.ListClass, which the caller must have set. It
// also sets TypeLetter, the prefix of the kind's INI keys. Rows are removed here, but
// items.ItemList is not touched.
void Form1::SetupMainWindow()
{
    List1->clearColumns();
    // The zero-width first column takes subitem 0, so the kind's columns count from 1, as the
    // fill() calls of the row methods do.
    List1->addColumn(QStringLiteral("ID"), 0);
    List1->clear();
    List2->clear();
    MonthView1->setValue(QDate::currentDate());
    VERSION->setText(QStringLiteral("Version ") + QStringLiteral(QUILLMAR_VERSION));
    SSTab1->setCurrentIndex(0);
    DELDUP->setVisible(false);
    setListHeight(ListHeightTall);
    MonthView1->setVisible(true);

    ItemListState& items = state().items;
    const auto t = [](const char* key) { return LangText(QString::fromLatin1(key)); };
    const QString none;
    switch (items.ListClass) {
    case ItemClass::Appointment:
        // A shown column followed by one of width 0 is a pair: the first holds the readable text,
        // the second a sort key, and both carry the second's number as tag. Clicking the start
        // column, subitem 1, thus sorts by subitem 2. The order of the columns must match the
        // fill() numbers in the kind's row method.
        AddListColumn("2", t("S25"), 1500);
        AddListColumn("2", none, 0);
        AddListColumn("4", t("S50"), 1000);
        AddListColumn("4", none, 0);
        AddListColumn("5", t("S28"), 2000);
        AddListColumn("6", t("S48"), 6000);
        AddListColumn("7", t("S55"), 1400);
        items.TypeLetter = QStringLiteral("A");
        break;
    case ItemClass::Contact:
        AddListColumn("1", t("S3"), 3100);
        AddListColumn("2", t("S49"), 3100);
        items.TypeLetter = QStringLiteral("C");
        break;
    case ItemClass::DistList:
        AddListColumn("1", t("S3"), 5400);
        AddListColumn("3", none, 800);
        AddListColumn("3", none, 0);
        items.TypeLetter = QStringLiteral("D");
        break;
    case ItemClass::Journal:
        AddListColumn("1", t("S51"), 1700);
        AddListColumn("3", t("S25"), 1800);
        AddListColumn("3", none, 0);
        AddListColumn("5", t("S50"), 1000);
        AddListColumn("5", none, 0);
        AddListColumn("6", t("S28"), 11000);
        items.TypeLetter = QStringLiteral("J");
        break;
    case ItemClass::Note:
        AddListColumn("1", t("S28"), 3000);
        // S40 is a slash-separated text: its first field is this title, the later ones are the
        // colour names used by AddNoteRow.
        AddListColumn("2", SlashField1(t("S40")), 700);
        AddListColumn("4", t("S46"), 1500);
        AddListColumn("4", none, 0);
        AddListColumn("5", t("S55"), 1400);
        items.TypeLetter = QStringLiteral("N");
        break;
    case ItemClass::Task:
        AddListColumn("2", t("S36"), 1300);
        AddListColumn("2", none, 0);
        AddListColumn("4", t("S25"), 1300);
        AddListColumn("4", none, 0);
        // Needs no hidden key: AddTaskRow pads the percentage to four characters, so the shown
        // text sorts as a number.
        AddListColumn("5", QStringLiteral("   %"), 570);
        AddListColumn("6", QStringLiteral("S"), 280);
        AddListColumn("7", t("S28"), 1400);
        AddListColumn("8", t("S48"), 4000);
        AddListColumn("9", t("S55"), 1400);
        items.TypeLetter = QStringLiteral("T");
        break;
    case ItemClass::Mail:
        AddListColumn("1", none, 270);
        AddListColumn("3", QStringLiteral("A"), 280);
        AddListColumn("3", none, 0);
        AddListColumn("4", t("S3"), 1800);
        AddListColumn("6", t("S46"), 1500);
        AddListColumn("6", none, 0);
        AddListColumn("7", t("S28"), 2500);
        AddListColumn("8", QStringLiteral("R"), 290);
        AddListColumn("10", t("S47"), 1000);
        AddListColumn("10", none, 0);
        items.TypeLetter = QStringLiteral("M");
        break;
    default: break;
    }
    applyKindControls(items.ListClass);
    FillTemplateList();
}

static QString nextKey(const ListView* list, const char* letter)
{
    // Gives the next row's number, so it must be asked for before addRow: with two rows in the
    // list, letter "A" gives "A3". The number matches the item's place in ItemList only as long as
    // each row method appends one item and adds one row.
    return QString::fromLatin1(letter) + QString::number(list->rowCount() + 1);
}

// Lists one appointment, read through the wrapper. Both parameters may be changed: when an
// exception replaces the series master, item and wrapper move to the exception, and the caller
// sees that too.
void Form1::AddAppointmentRow(Variant& wrapper, Variant& item)
{
    useItemWithoutWrapper(wrapper, item);

    // A series listed by its master shows the exception that took the master's own start, as
    // that is what the series' first occurrence now is.
    resume([&] {
        // Only a series master goes on; for other items, or when the pattern cannot be read, the
        // item stays as it came.
        if (!item.get(QStringLiteral("IsRecurring")).toBool() || item.get(QStringLiteral("RecurrenceState")).toLong() != 1)
            return;
        const QDateTime start = date(item, "Start");
        const Variant exceptions = item.call(QStringLiteral("GetRecurrencePattern")).get(QStringLiteral("Exceptions"));
        for (const Variant& ex : exceptions.toObject()->enumerate()) {
            auto occurrence = resume([&] { return ex.get(QStringLiteral("AppointmentItem")); });
            if (occurrence.failed())
                continue;
            auto same = resume([&] { return date(occurrence.value(), "Start") == start; });
            if (same.ok() && same.value()) {
                item = occurrence.value();
                // The wrapper still points at the master and has to follow, or the cells would
                // describe the master while ItemList holds the exception.
                if (wrapper.typeName().contains(QStringLiteral("Safe"), Qt::CaseInsensitive))
                    resume([&] { wrapper.set(QStringLiteral("Item"), item); });
                else
                    wrapper = item;
                return;
            }
        }
    });

    // Appended after the swap, so that a double-click opens the occurrence the row shows.
    state().items.ItemList.append(item);
    auto* row = new ListRow(nextKey(List1, "A"));
    RowFiller r(row);
    // Each value on its own: one that cannot be read leaves its cell empty.
    FindRowTexts* const known = rowTexts_;
    r.fill(1, [&] {
        const QDateTime s = date(wrapper, "Start");
        const bool allDay = wrapper.get(QStringLiteral("AllDayEvent")).toBool();
        if (!known || !s.isValid()) {
            if (allDay)
                return shortDate(s) + QStringLiteral("    (") + weekday(s) + QStringLiteral(")");
            return shortDateTime(s);
        }
        const qint64 day = s.date().toJulianDay();
        if (allDay)
            return remembered(&known->allDays, day,
                              [&] { return shortDate(s) + QStringLiteral("    (") + weekday(s) + QStringLiteral(")"); });
        // Day and time are remembered apart, as they repeat independently: 200 appointments on 20
        // days at 10 different times need 30 texts instead of 400.
        return remembered(&known->days, day, [&] { return shortDate(s); }) + QLatin1Char(' ') +
               remembered(&known->times, s.time().msecsSinceStartOfDay(), [&] { return shortTime(s.time()); });
    });
    r.fill(2, [&] {
        const QDateTime s = date(wrapper, "Start");
        // Keyed by the wall clock, day and time in one number; an invalid start goes past the
        // store.
        return remembered(known && s.isValid() ? &known->startKeys : nullptr, wallClock(s), [&] { return DateSortKey(s); });
    });
    r.fill(3, [&] {
        const std::int64_t m = whole(wrapper, "Duration");
        return remembered(known ? &known->durations : nullptr, m, [&] { return merge::DurationText(std::int32_t(m)); });
    });
    r.fill(4, [&] {
        const std::int64_t m = whole(wrapper, "Duration");
        return remembered(known ? &known->durationKeys : nullptr, m, [&] { return NumSortKey(m); });
    });
    r.fill(5, [&] { return text(wrapper, "Subject"); });
    r.fill(6, [&] {
        QString type;
        if (!known)
            return printers::RecurrenceText(wrapper, type);
        const auto parent = resume([&] { return item.get(QStringLiteral("Parent")); });
        const bool occurrence = parent.ok() && parent.value().isObject() && !parent.value().isNothing() &&
                                parent.value().typeName() == QLatin1String("AppointmentItem");
        if (!occurrence)
            return printers::RecurrenceText(wrapper, type);
        // Occurrences of one series share the text through the address of the parent object, so
        // the first one listed makes it for the rest. An appointment whose parent is not an
        // appointment has its text worked out each time.
        const automation::Object* series = parent.value().toObject().get();
        return remembered(&known->series, series, [&] { return printers::RecurrenceText(wrapper, type); });
    });
    r.fill(7, [&] { return text(wrapper, "Categories"); });
    List1->addRow(row);
    // Selected even if some cells stayed empty, unlike the kinds that stop at the first failure.
    row->setSelected(true);
}

void Form1::AddContactRow(Variant& wrapper, Variant& item)
{
    useItemWithoutWrapper(wrapper, item);
    state().items.ItemList.append(item);
    auto* row = new ListRow(nextKey(List1, "C"));
    RowFiller r(row);
    // The first value that cannot be read ends the row, which then stays unselected.
    const bool ok = r.fill(1, [&] { return text(wrapper, "FullName"); }) &&
                    r.fill(2, [&] { return text(wrapper, "Email1Address"); });
    // Added even when incomplete: the item is in ItemList already, and without its row the next
    // key from nextKey would repeat this number and lead to the wrong item.
    List1->addRow(row);
    if (ok)
        row->setSelected(true);
}

void Form1::AddDistListRow(Variant& wrapper, Variant& item)
{
    useItemWithoutWrapper(wrapper, item);
    state().items.ItemList.append(item);
    auto* row = new ListRow(nextKey(List1, "L"));
    RowFiller r(row);
    bool ok = r.fill(1, [&] { return text(wrapper, "DLName"); });
    auto members = ok ? resume([&] { return whole(wrapper, "MemberCount"); }) : automation::Outcome<std::int64_t>();
    ok = ok && members.ok();
    if (ok) {
        // 12 members show as "(12)" and sort as "0012".
        row->setText(2, QStringLiteral("(") + QString::number(members.value()) + QStringLiteral(")"));
        row->setText(3, lastChars(QStringLiteral("000") + QString::number(members.value()), 4));
    }
    List1->addRow(row);
    if (ok)
        row->setSelected(true);
}

// Stops at the first value that fails: the cells before it are kept, the later ones stay empty and
// the row is added unselected.
void Form1::AddJournalRow(Variant& wrapper, Variant& item)
{
    useItemWithoutWrapper(wrapper, item);
    state().items.ItemList.append(item);
    auto* row = new ListRow(nextKey(List1, "J"));
    RowFiller r(row);
    const bool ok =
        r.fill(1, [&] { return printers::JournalTypeText(wrapper); }) &&
        r.fill(2, [&] {
            const QDateTime s = date(wrapper, "Start");
            return weekday(s) + QLatin1Char(' ') + shortDateTime(s);
        }) &&
        r.fill(3, [&] { return DateSortKey(date(wrapper, "Start")); }) &&
        r.fill(4, [&] { return merge::DurationText(std::int32_t(whole(wrapper, "Duration"))); }) &&
        r.fill(5, [&] { return NumSortKey(whole(wrapper, "Duration")); }) &&
        r.fill(6, [&] { return text(wrapper, "Subject"); });
    List1->addRow(row);
    if (ok)
        row->setSelected(true);
}

void Form1::AddNoteRow(Variant& item)
{
    state().items.ItemList.append(item);
    auto* row = new ListRow(nextKey(List1, "N"));
    RowFiller r(row);
    const bool ok = r.fill(1, [&] { return text(item, "Subject"); }) && r.fill(2, [&] {
        const QString colours = LangText(QStringLiteral("S40"));
        // Colours 3 and 4 take their names crosswise: 4 reads field 5 of S40 and 3 reads field 6.
        // An unlisted colour gives an empty text that counts as filled, so the row goes on.
        switch (whole(item, "Color")) {
        case 0: return SlashField2(colours);
        case 1: return SlashField3(colours);
        case 2: return SlashField4(colours);
        case 4: return SlashField5(colours);
        case 3: return SlashField6(colours);
        default: return QString();
        }
    }) && r.fill(3, [&] { return shortDateTime(date(item, "CreationTime")); }) &&
                    r.fill(4, [&] { return DateSortKey(date(item, "CreationTime")); }) &&
                    r.fill(5, [&] { return text(item, "Categories"); });
    List1->addRow(row);
    if (ok)
        row->setSelected(true);
}

void Form1::AddTaskRow(Variant& wrapper, Variant& item)
{
    useItemWithoutWrapper(wrapper, item);
    state().items.ItemList.append(item);
    auto* row = new ListRow(nextKey(List1, "T"));
    RowFiller r(row);
    // An unset date (a year after 3000) leaves both of its cells empty.
    const auto dayText = [&](const char* member) {
        // The empty text for an unset date is a success for fill(), so the chain continues with
        // the columns after it.
        const QDateTime d = date(wrapper, member);
        return d.date().year() > 3000 ? QString() : weekday(d) + QLatin1Char(' ') + shortDate(d);
    };
    const auto dayKey = [&](const char* member) {
        const QDateTime d = date(wrapper, member);
        return d.date().year() > 3000 ? QString() : DateSortKey(d);
    };
    const bool ok =
        r.fill(1, [&] { return dayText("DueDate"); }) && r.fill(2, [&] { return dayKey("DueDate"); }) &&
        r.fill(3, [&] { return dayText("StartDate"); }) && r.fill(4, [&] { return dayKey("StartDate"); }) &&
        r.fill(5,
               [&] {
                   // 5 gives "   5%", cut to "  5%"; 100 gives "100%". With equal width the texts
                   // sort as numbers.
                   return lastChars(QStringLiteral("   ") + QString::number(whole(wrapper, "PercentComplete")) +
                                        QStringLiteral("%"),
                                    4);
               }) &&
        r.fill(6, [&] { return QString::number(whole(wrapper, "Status")); }) &&
        r.fill(7, [&] { return text(wrapper, "Subject"); }) &&
        r.fill(8,
               [&] {
                   QString type;
                   return printers::RecurrenceText(wrapper, type);
               }) &&
        r.fill(9, [&] { return text(wrapper, "Categories"); });
    List1->addRow(row);
    if (ok)
        row->setSelected(true);
}

// Fills each cell on its own, as a mail list also takes items that lack some of these properties;
// the row is selected in any case.
void Form1::AddMailRow(Variant& wrapper, Variant& item)
{
    useItemWithoutWrapper(wrapper, item);
    state().items.ItemList.append(item);
    auto* row = new ListRow(nextKey(List1, "M"));
    RowFiller r(row);

    r.fill(1, [&] {
        QString mark;
        auto importance = resume([&] { return whole(wrapper, "Importance"); });
        if (importance.ok() && importance.value() == 2)
            mark = QStringLiteral("!");
        else if (importance.ok() && importance.value() == 0)
            mark = QStringLiteral("-");
        // Items without the property (reports) keep their importance mark.
        auto submitted = resume([&] { return wrapper.get(QStringLiteral("Submitted")).toBool(); });
        // The mark set last wins: an unsent item shows "?" even when its importance had given "!"
        // or "-".
        if (submitted.ok() && !submitted.value())
            mark = QStringLiteral("?");
        return mark;
    });
    // With no attachments both the count and its key stay empty; 7 shows as "7" and sorts as
    // "007".
    r.fill(2, [&] {
        const std::int64_t n = whole(wrapper.get(QStringLiteral("Attachments")), "Count");
        return n > 0 ? QString::number(n) : QString();
    });
    r.fill(3, [&] {
        const std::int64_t n = whole(wrapper.get(QStringLiteral("Attachments")), "Count");
        return n > 0 ? lastChars(QStringLiteral("000") + QString::number(n), 3) : QString();
    });

    // The name and the date.
    QString name;
    // The name is looked for in To, then SenderName, then the first recipient; a report with none
    // of these gets "-". This choice stands only where no received date is found or the sender
    // cannot be read, as the branch below replaces it.
    auto to = resume([&] { return text(wrapper, "To"); });
    if (to.failed() || to.value().isEmpty()) {
        name = resume([&] { return text(wrapper, "SenderName"); }).value();
        if (name.isEmpty())
            name = resume([&] {
                       return wrapper.get(QStringLiteral("Recipients")).call(QStringLiteral("Item"), {1}).get(
                           QStringLiteral("Name")).toString();
                   }).value();
        if (name.isEmpty()) {
            auto cls = resume([&] { return whole(wrapper, "Class"); });
            if (cls.ok() && cls.value() == ReportClass)
                name = QStringLiteral("-");
        }
    } else {
        name = to.value();
    }
    auto received = resume([&] { return wrapper.get(QStringLiteral("ReceivedTime")); });
    automation::Outcome<QDateTime> when;
    if (received.failed() || !received.value().isDate()) {
        when = resume([&] { return date(wrapper, "CreationTime"); });
    } else {
        // The sent folder is known by its name alone, German or English, in upper or lower case:
        // "Gesendete Objekte" and "Sent Items" both match and show SentOn; other folders show the
        // received time.
        const QString folder = resume([&] { return text(state().context.CurFolder, "Name"); }).value();
        const bool sentFolder = folder.contains(QStringLiteral("gesendete"), Qt::CaseInsensitive) ||
                                folder.contains(QStringLiteral("sent item"), Qt::CaseInsensitive);
        when = sentFolder ? resume([&] { return date(wrapper, "SentOn"); })
                          : resume([&] { return received.value().toDate(); });
        auto sender = resume([&] { return text(wrapper, "SenderName"); });
        if (sender.ok())
            name = sender.value();
    }
    row->setText(4, name);
    if (when.ok()) {
        row->setText(5, shortDateTime(when.value()));
        row->setText(6, DateSortKey(when.value()));
    }

    r.fill(7, [&] { return text(wrapper, "Subject"); });
    r.fill(8, [&] {
        switch (whole(wrapper, "RemoteStatus")) {
        case 3: return QStringLiteral("C");
        case 4: return QStringLiteral("X");
        case 2: return QStringLiteral("D");
        default: return QString();
        }
    });
    r.fill(9, [&] { return QString::number(whole(wrapper, "Size")); });
    // As plain text "900" would come after "1200"; the hidden key puts them in order of size.
    r.fill(10, [&] { return NumSortKey(whole(wrapper, "Size")); });
    List1->addRow(row);
    row->setSelected(true);
}

} // namespace qm::app
