#include "app/Form1.h"
#include "app/Form2.h"
#include "app/SharedState.h"
#include "platform/automation/Resume.h"
#include "platform/win/Events.h"

namespace qm::app {

using automation::resume;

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

void Form1::List1_ColumnClick(int column)
{
    bool isNumber = false;
    const int key = List1->columnTag(column).toInt(&isNumber);
    if (!isNumber || key <= 0)
        return;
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
    const int n = current->key().mid(1).toInt();
    const Variant item = state().items.item(n);
    resume([&] { item.call(QStringLiteral("Display")); });
}

} // namespace qm::app
