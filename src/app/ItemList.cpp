/*
 * Moves the current Outlook selection into the main window's list and answers clicks on that list.
 * GetOutlookSelection sets the kind in the shared items state, resets the window and passes each
 * item to AddItemToList, which warns about unsaved items, checks the class and points the
 * session's wrapper at the item before the matching row method reads it. A row's key carries the
 * item's number in ItemList, by which List1_DblClick finds the item again however the rows are
 * sorted.
 */
#include "app/Form1.h"
#include "app/Form2.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "merge/PrintRunState.h"
#include "app/SharedState.h"
#include "platform/automation/Resume.h"
#include "platform/win/Events.h"

namespace qm::app {

using automation::resume;

// Blocks the caller for about tenths times 100 ms: 15 gives 1.5 seconds. DoEvents in each step
// lets the box paint, and lets other handlers run meanwhile.
void Form1::ShowTimedMessage(const QString& text, int tenths)
{
    win::Beep();
    Form2 box(this);
    box.Label1->setText(text);
    box.show();
    for (int i = 0; i < tenths; ++i) {
        win::DoEvents();
        win::Sleep(100);
    }
    box.close();
}

void Form1::GetOutlookSelection()
{
    OutlookContext& c = state().context;
    ItemListState& items = state().items;
    if (c.CurClass == 0) {
        ShowTimedMessage(LangDefault(QStringLiteral("Lang"), QStringLiteral("S60"), QStringLiteral("Nichts markiert"),
                                     QStringLiteral("Aucune sélection"), QStringLiteral("Nothing selected")) +
                             QStringLiteral("... "),
                         10);
        SetupMainWindow();
        return;
    }
    // SetupMainWindow picks the columns and TypeLetter by ListClass, so that is set first;
    // ItemList is emptied along with the rows because the row keys count from 1 again.
    items.ListClass = c.CurClass;
    merge::printRun().clearPending();
    items.DateRangeMode = false;
    items.ItemList.clear();
    SetupMainWindow();

    const QString folder = resume([&] { return c.CurFolder.get(QStringLiteral("Name")).toString(); }).value();
    // Without the library the user's name counts as empty and the parentheses stay.
    auto user = resume([&] { return state().session.RdoSession.get(QStringLiteral("CurrentUser")).toString(); });
    // If CurrentUser does not read as text, its Name property is tried instead.
    if (user.failed())
        user = resume([&] {
            return state().session.RdoSession.get(QStringLiteral("CurrentUser")).get(QStringLiteral("Name")).toString();
        });
    KALNAME->setText(folder + QStringLiteral(" (") + user.value() + QStringLiteral(")"));

    bool single = false;
    for (Variant* v : {&c.CurAppointment, &c.CurContact, &c.CurTask, &c.CurNote, &c.CurJournal, &c.CurDistList,
                       &c.CurOtherItem}) {
        if (v->isObject() && !v->isNothing()) {
            // AddItemToList may swap a series for one of its exceptions, so the item that was
            // really listed goes back into the context.
            Variant item = *v;
            AddItemToList(items.ListClass, item, true);
            *v = item;
            single = true;
            break;
        }
    }
    if (!single) {
        const Variant selection = c.CurSelection;
        const int count = resume([&] { return selection.get(QStringLiteral("Count")).toLong(); }).value();
        // Outlook collections count from 1; an item that cannot be fetched is left out and the
        // rest still come.
        for (int i = 1; i <= count; ++i) {
            auto item = resume([&] { return selection.call(QStringLiteral("Item"), {i}); });
            if (item.failed())
                continue;
            Variant v = item.value();
            AddItemToList(items.ListClass, v, true);
        }
    }
    const bool any = items.count() >= 1;
    Ok->setEnabled(any);
    ZEIGE->setEnabled(any);
}

void Form1::AddItemToList(std::int32_t listClass, Variant& item, bool warnUnsaved)
{
    if (warnUnsaved) {
        // An unsaved item is announced but goes on to the list; a Saved that cannot be read gives
        // no warning.
        auto saved = resume([&] { return item.get(QStringLiteral("Saved")).toBool(); });
        if (saved.ok() && !saved.value())
            ShowTimedMessage(LangDefault(QStringLiteral("Lang"), QStringLiteral("S81"),
                                         QStringLiteral("Item nicht gespeichert"),
                                         QStringLiteral("Élément non sauvegardées"), QStringLiteral("Item not saved")) +
                                 QStringLiteral("!"),
                             15);
    }
    OutlookSession& session = state().session;
    // Other kinds keep only items of their own class; a mail list takes every item.
    const auto classIs = [&](std::int32_t cls) {
        auto c = resume([&] { return item.get(QStringLiteral("Class")).toLong(); });
        return c.ok() && c.value() == cls;
    };
    // Without the library the wrapper is the item of the last row, which has no Item to set: it
    // would only refuse, and the row takes the item itself.
    const auto point = [&](Variant& wrapper) {
        if (wrapper.typeName().contains(QStringLiteral("Safe"), Qt::CaseInsensitive))
            resume([&] { wrapper.set(QStringLiteral("Item"), item); });
    };
    // The session holds one wrapper per kind, reused for each row, so it is pointed at the item
    // right before the row is read; notes do without one.
    switch (listClass) {
    case ItemClass::Appointment:
        if (!classIs(listClass))
            return;
        point(session.SafeAppointment);
        AddAppointmentRow(session.SafeAppointment, item);
        break;
    case ItemClass::Contact:
        if (!classIs(listClass))
            return;
        point(session.SafeContact);
        AddContactRow(session.SafeContact, item);
        break;
    case ItemClass::Journal:
        if (!classIs(listClass))
            return;
        point(session.SafeJournal);
        AddJournalRow(session.SafeJournal, item);
        break;
    case ItemClass::Note:
        if (!classIs(listClass))
            return;
        AddNoteRow(item);
        break;
    case ItemClass::Task:
        if (!classIs(listClass))
            return;
        point(session.SafeTask);
        AddTaskRow(session.SafeTask, item);
        break;
    case ItemClass::DistList:
        if (!classIs(listClass))
            return;
        point(session.SafeDistList);
        AddDistListRow(session.SafeDistList, item);
        break;
    default:
        point(session.SafeMail);
        AddMailRow(session.SafeMail, item);
        break;
    }
}

void Form1::SaveTemplateChoice()
{
    // With no template of the kind there is no choice to keep; the stored one stays.
    const QList<QListWidgetItem*> selected = List2->selectedItems();
    if (selected.isEmpty())
        return;
    QString name = selected.first()->text();
    // Drops a folder part: "Team/Week" is stored as "Week". Without a slash lastIndexOf gives -1,
    // and mid(0) keeps the whole name.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    resume([&] {
        WriteIni(QStringLiteral("Option"), state().items.TypeLetter + QStringLiteral("Template"), name,
                 state().settings.UserIniPath);
    });
}

void Form1::List1_ColumnClick(int column)
{
    // The run walks the rows by their place in the list; sorting under it would print some twice
    // and skip others.
    if (state().run.Busy) {
        win::Beep();
        return;
    }
    bool isNumber = false;
    // The tag names the subitem to sort by, which may be a hidden key column next to the clicked
    // one; a tag that is not a positive number leaves the list as it is.
    const int key = List1->columnTag(column).toInt(&isNumber);
    if (!isNumber || key <= 0)
        return;
    // A newly chosen key starts with order 0; a further click on the same key goes to 1, then back
    // to 0.
    const int order = (List1->SortOrder == 1 || List1->SortKey != key) ? 0 : 1;
    List1->SortOrder = order;
    List1->SortKey = key;
    List1->Sorted = true;
    List1->applySort();
    for (int c = 0; c < List1->columnCount(); ++c)
        List1->setHeaderImage(c, c == column ? (order == 1 ? 1 : 2) : 0);
}

void Form1::List1_DblClick()
{
    ListRow* current = static_cast<ListRow*>(List1->currentItem());
    if (!current)
        return;
    // The key is one letter and the item's number: "A12" opens item 12.
    const int n = current->key().mid(1).toInt();
    const Variant item = state().items.item(n);
    resume([&] { item.call(QStringLiteral("Display")); });
}

} // namespace qm::app
