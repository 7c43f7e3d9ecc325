// Find by date range and field filter: DFIND, MORE and the hour totals.

#include "app/Find.h"

#include "app/Form1.h"
#include "app/Form3.h"
#include "app/Language.h"
#include "app/SharedState.h"
#include "app/TextHelpers.h"
#include "merge/PrintRunState.h"
#include "platform/automation/CallPump.h"
#include "platform/automation/Error.h"
#include "platform/automation/Locale.h"
#include "platform/automation/Object.h"
#include "platform/automation/Resume.h"
#include "platform/win/Events.h"

#include <QLocale>

#include <cmath>
#include <memory>

namespace qm::app {

using automation::resume;

namespace {

bool isSet(const Variant& v) { return v.isObject() && !v.isNothing(); }

// Pads with a leading zero: 5 gives 05, 15 stays 15.
QString pad2(std::int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// With on set and both texts empty, an item must still have the field to match.
struct FieldFilter {
    bool on = false;
    QString field, beginsWith, contains;
};

// The value of the first property named exactly so; false when the item has none.
bool propertyText(const Variant& item, const QString& field, QString* value)
{
    const Variant props = item.get(QStringLiteral("ItemProperties"));
    // Walks the properties instead of asking for one by name, comparing names with case. A
    // property whose name cannot be read is passed over and does not end the search.
    for (const Variant& p : props.toObject()->enumerate()) {
        auto name = resume([&] { return p.get(QStringLiteral("Name")).toString(); });
        if (name.failed() || name.value() != field)
            continue;
        *value = resume([&] { return p.get(QStringLiteral("Value")).toString(); }).value();
        return true;
    }
    return false;
}

// Both tests must hold, and an empty text is a test that passes. An item without the field,
// neither its own nor its series', does not match.
bool fieldMatches(const Variant& item, const FieldFilter& f)
{
    QString value;
    // A failure while reading the properties counts as not found, so the series is still tried.
    bool found = resume([&] { return propertyText(item, f.field, &value); }).valueOr(false);
    if (!found) {
        // An occurrence takes the field from its series.
        resume([&] {
            const Variant parent = item.get(QStringLiteral("Parent"));
            if (isSet(parent) && parent.typeName() == QLatin1String("AppointmentItem"))
                found = propertyText(parent, f.field, &value);
        });
    }
    if (!found)
        return false;
    // Case is ignored: "mei" accepts "Meier". A value shorter than the wanted beginning is
    // compared whole and therefore fails.
    if (!f.beginsWith.isEmpty() && value.left(f.beginsWith.size()).compare(f.beginsWith, Qt::CaseInsensitive) != 0)
        return false;
    if (!f.contains.isEmpty() && !value.contains(f.contains, Qt::CaseInsensitive))
        return false;
    return true;
}

// How a list class is searched: the property to sort by, whether series are spread into their
// occurrences, and whether the date filter applies.
struct Candidates {
    QString sortKey;
    bool recurrences = false;
    bool restrict = false;
};

// Keep this in step with BuildFindFilter: a class with restrict set needs a filter there, or
// Restrict would be called with an empty one. Contacts and distribution lists have no date to
// filter by, so the whole folder is taken. False means the class cannot be searched.
bool candidatesOf(std::int32_t listClass, Candidates* c)
{
    switch (listClass) {
    case ItemClass::Appointment: *c = {QStringLiteral("[Start]"), true, true}; return true;
    case ItemClass::Contact:
    case ItemClass::DistList: *c = {QStringLiteral("[FullName]"), false, false}; return true;
    case ItemClass::Journal: *c = {QStringLiteral("[Start]"), false, true}; return true;
    case ItemClass::Mail: *c = {QStringLiteral("[ReceivedTime]"), false, true}; return true;
    case ItemClass::Note: *c = {QStringLiteral("[CreationTime]"), false, true}; return true;
    case ItemClass::Task: *c = {QStringLiteral("[DueDate]"), true, true}; return true;
    default: return false;
    }
}

} // namespace

QString HourTotalsText(std::int64_t timedMinutes, std::int64_t allDayMinutes, int langIndex)
{
    // Example: 135 timed and 2880 all-day minutes give h = 2 and m = "15", then 2880 / 180 = 16
    // all-day hours from 2 days, and a total of 18:15. The all-day part is cut to whole hours, so
    // the minutes of the total are those of the timed part.
    const std::int64_t h = timedMinutes / 60;
    const QString m = pad2(timedMinutes - 60 * h);
    // An all-day day of 1440 minutes counts as 8 hours.
    const std::int64_t a = allDayMinutes / 180;
    const QString d = QLocale::system().toString(double(allDayMinutes) / 1440.0, 'g', 15);
    QString l1, l2, l3;
    switch (langIndex) {
    case 1:
        l1 = QStringLiteral("Summe Stunden");
        l2 = QStringLiteral(" ohne Ganztage  => ");
        l3 = QStringLiteral(" Ganztage ");
        break;
    case 2:
        l1 = QStringLiteral("Total heures");
        l2 = QStringLiteral(" sans toute l'jours => ");
        l3 = QStringLiteral(" toute l'jours ");
        break;
    default:
        l1 = QStringLiteral("Sum Hours");
        l2 = QStringLiteral(" without allday => ");
        l3 = QStringLiteral(" allday ");
        break;
    }
    const QString crlf = QStringLiteral("\r\n");
    return l1 + crlf + l2 + QString::number(h) + QLatin1Char(':') + m + crlf + l3 + d + QStringLiteral("*8:00 => ") +
           QString::number(a) + QStringLiteral(":00") + crlf + QStringLiteral("TOTAL => ") + QString::number(a + h) +
           QLatin1Char(':') + m;
}

// Fills the placeholders @1 and @2 with the two ends of the range as text. The upper end carries a
// time of day so that items during the last day are still found.
FindFilter BuildFindFilter(std::int32_t listClass, const QDate& first, const QDate& last)
{
    const QDateTime from(first, QTime(0, 0));
    const QDateTime to = CombineDateTime(QDateTime(last, QTime(0, 0)), QDateTime(first, QTime(23, 59)));
    QString f;
    QString a = FilterDateText(from), b = FilterDateText(to);
    switch (listClass) {
    case ItemClass::Appointment:
    // Tests for overlap, not for a start inside the range: an appointment from the evening before
    // is found if it runs past the range's first moment. One that ends exactly at that moment is
    // left out, because the End test is strict.
    case ItemClass::Journal: f = QStringLiteral("[Start]<='@2' and [End]>'@1'"); break;
    case ItemClass::Task:
        f = QStringLiteral("[DueDate]<='@2' and [DueDate]>='@1'");
        // Due dates are compared as plain days, so both ends are replaced by short dates without a
        // time.
        a = automation::formatShortDate(first);
        b = automation::formatShortDate(last);
        break;
    case ItemClass::Note: f = QStringLiteral("[CreationTime]<='@2' and [CreationTime]>='@1'"); break;
    case ItemClass::Mail: f = QStringLiteral("[ReceivedTime]<='@2' and [ReceivedTime]>='@1'"); break;
    default: return {};
    }
    f.replace(QLatin1String("@1"), a).replace(QLatin1String("@2"), b);
    return {f, true};
}

// Once a range is picked the focus moves to the find button, so the space bar starts the find.
void Form1::MonthView1_MouseUp() { DFIND->setFocus(); }

// Runs in phases: claim the run state, list and filter the folder, empty the window's list, then
// add the matching rows. The folder's items are held in a local list before the old rows go, so a
// failure up to there costs the user nothing. MORE_Click enters here too, with the field filter
// switched on through the month view's Tag.
void Form1::DFIND_Click()
{
    RunControl& run = state().run;
    // The button can be clicked again during a find because the loop and the call pump dispatch
    // window events. That second click only leaves the request; the running find sees it at its
    // next check and cleans up itself.
    if (run.Busy) {
        win::Beep();
        run.StopRequested = true;
        return;
    }
    run.Busy = true;
    run.StopRequested = false;
    ItemListState& list = state().items;
    list.DateRangeMode = true;

    const FindFilter ff = BuildFindFilter(list.ListClass, MonthView1->SelStart(), MonthView1->SelEnd());
    DateFiltered = ff.dateFiltered;

    // From here on a failing call ends the find; the list stays as it was.
    const auto fail = [&] {
        // A stop the user asked for ends quietly; the beep is for real failures.
        if (!run.StopRequested)
            win::Beep();
        run.Busy = false;
        run.StopRequested = false;
        EXIT->setText(LangText(QStringLiteral("S24")));
    };
    Candidates how;
    if (!candidatesOf(list.ListClass, &how)) {
        fail();
        return;
    }
    // A large folder keeps the window answering, and a stop ends the find even there; the bar
    // shows how far the folder's listing and filter have come.
    bool listingShown = false;
    const automation::CallPumpScope pump([&] {
        const automation::LongCallProgress p = automation::longCallProgress();
        // A total of 0 means there is nothing to measure yet; the test also keeps the division
        // below from a zero divisor.
        if (p.total > 0) {
            ProgressBar1->setValue(int(std::lround(double(p.done) / double(p.total) * 100.0)));
            ProgressBar1->setVisible(true);
            listingShown = true;
        }
        win::DoEvents();
        return !run.StopRequested;
    });
    Variant items, candidates;
    int total = 0;
    QList<Variant> all;
    try {
        const Variant folder = state().context.CurFolder;
        if (!isSet(folder))
            automation::raiseObjectNotSet(QStringLiteral("CurFolder"));
        items = folder.get(QStringLiteral("Items"));
        // Outlook spreads a series into occurrences only for a collection already sorted, and
        // Restrict must see them spread to filter single occurrences. So the order is Sort,
        // IncludeRecurrences, Restrict.
        items.call(QStringLiteral("Sort"), {how.sortKey});
        if (how.recurrences)
            items.set(QStringLiteral("IncludeRecurrences"), true);
        candidates = how.restrict ? items.call(QStringLiteral("Restrict"), {ff.filter}) : items;
        total = candidates.get(QStringLiteral("Count")).toLong();
        all = candidates.toObject()->enumerate();
    } catch (const automation::AutomationError&) {
        // Undoes the setting if the failure came after the items were fetched; items is still
        // unset when the folder itself could not be read.
        resume([&] {
            if (how.recurrences && isSet(items))
                items.set(QStringLiteral("IncludeRecurrences"), false);
        });
        if (listingShown)
            ProgressBar1->setVisible(false);
        fail();
        return;
    }

    merge::printRun().clearPending();
    List1->clear();
    list.ItemList.clear();

    FieldFilter field;
    if (MonthView1->Tag == QLatin1String("1")) {
        // Read from the dialog still loaded by MORE; loaded afresh from the INI file otherwise.
        std::unique_ptr<Form3> loaded;
        Form3* dialog = findDialog_;
        if (!dialog) {
            loaded = std::make_unique<Form3>(this);
            loaded->Form_Load();
            dialog = loaded.get();
        }
        // The texts are copied out here, so they outlive a dialog loaded just for this block.
        field = {true, dialog->Combo1->currentText(), dialog->Text1->text(), dialog->Text2->text()};
    }

    // With recurrences included, Outlook's Count is no usable number of occurrences. A huge value
    // is replaced by 100, and the bar then runs in rounds of a hundred items.
    if (list.ListClass == ItemClass::Appointment && total > 1000)
        total = 100;
    int position = 0;
    std::int64_t timed = 0, allDay = 0;
    FindRowTexts rowTexts;
    rowTexts_ = &rowTexts;
    // rowTexts_ points at a local. Declared after it, this guard is destroyed first and clears the
    // pointer before the texts go, also when an exception leaves the loop.
    struct Forget {
        FindRowTexts*& texts;
        ~Forget() { texts = nullptr; }
    } forget{rowTexts_};
    List1->beginRowBatch();
    for (const Variant& v : all) {
        win::DoEvents();
        if (run.StopRequested)
            break;
        // With total at 100, item 101 starts again at 1 percent. The total only drives the bar;
        // the loop covers the whole of the list.
        if (++position > total)
            position = 1;
        ProgressBar1->setValue(int(std::lround(double(position) / double(std::max(total, 1)) * 100.0)));
        ProgressBar1->setVisible(true);
        if (field.on && !fieldMatches(v, field))
            continue;
        // AddItemToList takes a changeable reference, so it gets a copy of the list's entry.
        Variant item = v;
        AddItemToList(list.ListClass, item, true);
        if (list.ListClass == ItemClass::Appointment) {
            // An unreadable duration adds 0, and an unreadable all-day flag counts the item as
            // timed.
            const auto minutes = resume([&] { return std::int64_t(item.get(QStringLiteral("Duration")).toLongLong()); });
            const bool whole = resume([&] { return item.get(QStringLiteral("AllDayEvent")).toBool(); }).valueOr(false);
            (whole ? allDay : timed) += minutes.valueOr(0);
        }
    }

    List1->endRowBatch();
    // The field filter holds for one find; the next plain click on the find button searches by
    // date alone.
    MonthView1->Tag = QStringLiteral("0");
    // The same classes for which candidatesOf asks for recurrences.
    if (list.ListClass == ItemClass::Appointment || list.ListClass == ItemClass::Task)
        resume([&] { items.set(QStringLiteral("IncludeRecurrences"), false); });
    if (list.ListClass == ItemClass::Appointment) {
        Zaehler->setVisible(true);
        Zaehler->setText(HourTotalsText(timed, allDay, state().settings.LangIndex));
    }
    ProgressBar1->setVisible(false);
    const bool any = list.count() >= 1;
    Ok->setEnabled(any);
    ZEIGE->setEnabled(any);
    ZAE->setText(QStringLiteral("(") + QString::number(list.count()) + QStringLiteral(")"));
    List1->setFocus();
    // A stop asked through EXIT left its caption saying so.
    EXIT->setText(LangText(QStringLiteral("S24")));
    // Released last, so clicks dispatched earlier in this method cannot start a second find. After
    // a stop the rows found so far stay, and the totals cover just those.
    run.Busy = false;
    run.StopRequested = false;
}

// Unlike the find button, this one does not stop a running find; it is refused with a beep.
void Form1::MORE_Click()
{
    if (state().run.Busy) {
        win::Beep();
        return;
    }
    state().items.DateRangeMode = true;
    Form3 dialog(this);
    dialog.Form_Load();
    dialog.setWindowTitle(QStringLiteral("Quillmar: ") + DFIND->text());
    dialog.Find->setText(DFIND->text());
    dialog.Cancel->setText(EXIT->text());
    const auto label = [](const char* key) { return LangText(QString::fromLatin1(key)) + QLatin1Char(':'); };
    dialog.Label1->setText(label("S25"));
    dialog.Label2->setText(label("S29"));
    dialog.Label3->setText(label("S83"));
    dialog.Label4->setText(label("S84"));
    dialog.Label5->setText(label("S85"));
    if (FindRangeSet) {
        dialog.VON->setDate(FindFrom);
        dialog.BIS->setDate(FindTo);
    } else {
        const QDate today = QDate::currentDate();
        dialog.VON->setDate(QDate(today.year(), today.month(), 1));
        dialog.BIS->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    }
    dialog.showModal();
    // Kept even when the dialog is cancelled, so the next opening shows the same range.
    FindFrom = dialog.VON->date();
    FindTo = dialog.BIS->date();
    FindRangeSet = true;
    if (!dialog.Tag)
        return;
    // The month view can refuse a range; then nothing is searched and the Tag stays as it was.
    if (!MonthView1->trySetRange(FindFrom, FindTo)) {
        win::Beep();
        return;
    }
    // Choosing a field alone sets no filter; at least one of the two texts must be filled.
    if (!dialog.Text1->text().isEmpty() || !dialog.Text2->text().isEmpty())
        MonthView1->Tag = QStringLiteral("1");
    // The dialog is a local of this method, so the pointer is set just for the duration of the
    // call, letting DFIND_Click read the entries from the dialog itself.
    findDialog_ = &dialog;
    DFIND_Click();
    findDialog_ = nullptr;
}

} // namespace qm::app
