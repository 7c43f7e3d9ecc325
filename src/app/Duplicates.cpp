// Duplicate removal: of every run of adjacent equal rows after sorting, the first stays; on
// request the others' items go to Deleted Items.

#include "app/Form1.h"
#include "app/Language.h"
#include "app/SharedState.h"
#include "platform/automation/Resume.h"
#include "platform/win/MessageBox.h"

namespace qm::app {

using automation::resume;

namespace {

// The row's comparison text: sub-items 1 to the last, joined; the row's own text does not count.
QString comparisonText(const QTreeWidgetItem* row, int columns)
{
    QString text;
    for (int c = 1; c < columns; ++c)
        text += row->text(c) + QChar(0x1F);
    return text;
}

// Everything the item holds but its place in the store, so that two items the list shows alike
// but that differ in a field it does not show (a body, an attendee) are not taken for copies.
QString contentText(const Variant& item)
{
    static const QStringList storeFields = {QStringLiteral("EntryID"), QStringLiteral("CreationTime"),
                                            QStringLiteral("LastModificationTime"), QStringLiteral("Size"),
                                            QStringLiteral("Saved"), QStringLiteral("RTFBody")};
    QString text;
    auto props = resume([&] { return item.get(QStringLiteral("ItemProperties")).toObject()->enumerate(); });
    for (const Variant& p : props.value()) {
        const QString name = resume([&] { return p.get(QStringLiteral("Name")).toString(); }).value();
        if (storeFields.contains(name))
            continue;
        const auto value = resume([&] { return p.get(QStringLiteral("Value")).toString(); });
        text += name + QLatin1Char('=') + (value.ok() ? value.value() : QStringLiteral("<unreadable>")) + QChar(0x1F);
    }
    auto attachments = resume([&] { return item.get(QStringLiteral("Attachments")).toObject()->enumerate(); });
    for (const Variant& a : attachments.value())
        text += resume([&] { return a.get(QStringLiteral("Filename")).toString(); }).value() + QLatin1Char('/') +
                resume([&] { return a.get(QStringLiteral("Size")).toString(); }).value() + QChar(0x1F);
    return text;
}

QString entryId(const Variant& item)
{
    return resume([&] { return item.get(QStringLiteral("EntryID")).toString(); }).value();
}

} // namespace

void Form1::DELDUP_Click()
{
    const int answer = win::MsgBox(DELDUP_Tag + QStringLiteral("\n\n") + LangText(QStringLiteral("S70")),
                                   win::vb::YesNoCancel | win::vb::Question | win::vb::DefaultButton2);
    if (answer == win::vb::Cancel)
        return;
    const bool inStoreToo = answer == win::vb::Yes;
    ItemListState& items = state().items;

    const int sortKey = items.ListClass == ItemClass::Appointment ? 2 : items.ListClass == ItemClass::Mail ? 10 : 0;
    List1->SortOrder = 0;
    List1->SortKey = sortKey;
    List1->Sorted = true;
    List1->applySort();
    for (int c = 0; c < List1->columnCount(); ++c)
        List1->setHeaderImage(c, 0);
    if (sortKey > 0 && sortKey <= List1->columnCount())
        List1->setHeaderImage(sortKey - 1, 2);

    const int columns = List1->columnCount();
    int notMoved = 0;
    int current = 0;
    while (current < List1->rowCount() - 1) {
        ListRow* row = List1->row(current);
        ListRow* below = List1->row(current + 1);
        const int keptIndex = row->key().mid(1).toInt();
        const int index = below->key().mid(1).toInt();
        const Variant kept = items.item(keptIndex);
        const Variant item = items.item(index);
        const bool sameItem = kept.is(item) || (!entryId(item).isEmpty() && entryId(item) == entryId(kept));
        if (comparisonText(row, columns) != comparisonText(below, columns) ||
            (!sameItem && contentText(kept) != contentText(item))) {
            ++current;
            continue;
        }
        // A row that lists the kept item a second time only leaves the list.
        if (inStoreToo && !sameItem && resume([&] { item.call(QStringLiteral("Delete")); }).failed())
            ++notMoved;
        delete List1->takeTopLevelItem(current + 1);
        items.ItemList.removeAt(index - 1);
        for (int r = 0; r < List1->rowCount(); ++r) {
            ListRow* other = List1->row(r);
            const int n = other->key().mid(1).toInt();
            if (n > index)
                other->setKey(other->key().left(1) + QString::number(n - 1));
        }
    }
    ZAE->setText(QStringLiteral("(") + QString::number(List1->rowCount()) + QStringLiteral(")"));
    if (notMoved > 0)
        win::MsgBox(QStringLiteral("%1 duplicates could not be moved to Deleted Items; they stay in their folder.")
                        .arg(notMoved),
                    win::vb::Exclamation);
}

} // namespace qm::app
