#pragma once

// The user's steps in the program's window before a print, as a user takes them: items chosen in
// the PIM window, got into the list, a template picked. Header only: it needs the program's
// window, which only the core tests link.

#include "app/Form1.h"
#include "app/SharedState.h"
#include "platform/automation/Variant.h"
#include "platform/outlook/Application.h"
#include "platform/outlook/Item.h"
#include "platform/outlook/Store.h"

#include <QListWidget>
#include <QStringList>

#include <gtest/gtest.h>

namespace qm::test {

// Up to `count` items of the class, in the folder's order.
inline QList<outlook::ItemPtr> itemsOfClass(const outlook::FolderPtr& folder, int itemClass, int count)
{
    QList<outlook::ItemPtr> out;
    for (const auto& i : folder->items())
        if (i->itemClass() == itemClass && out.size() < count)
            out << i;
    return out;
}

// The folder's items with the given subjects, in the order of the subjects.
inline QList<outlook::ItemPtr> itemsWithSubjects(const outlook::FolderPtr& folder, const QStringList& subjects)
{
    const QList<outlook::ItemPtr> all = folder->items();
    QList<outlook::ItemPtr> found;
    for (const QString& s : subjects)
        for (const auto& i : all)
            if (automation::Variant(i).get(QStringLiteral("Subject")).toString() == s)
                found << i;
    return found;
}

// Shows the folder in the explorer and selects the items there.
inline void selectInExplorer(const automation::ObjectPtr& explorer, const outlook::FolderPtr& folder,
                             const QList<outlook::ItemPtr>& items)
{
    outlook::drive::showFolder(explorer, folder);
    outlook::drive::activate(explorer);
    outlook::drive::selectItems(explorer, items);
}

// Selects the items in the explorer and gets the selection; how many items the list then holds.
inline int listSelection(app::Form1& window, const automation::ObjectPtr& explorer, const outlook::FolderPtr& folder,
                         const QList<outlook::ItemPtr>& items)
{
    selectInExplorer(explorer, folder, items);
    window.Command1_Click();
    return app::state().items.count();
}

// Picks the template in the window's template list; false, with a failure, when it is not
// offered exactly once.
inline bool chooseTemplate(app::Form1& window, const QString& name)
{
    const auto found = window.List2->findItems(name, Qt::MatchFixedString);
    if (found.size() != 1) {
        ADD_FAILURE() << name.toStdString() << " is not offered (" << found.size() << " times)";
        return false;
    }
    window.List2->setCurrentItem(found.first());
    return true;
}

} // namespace qm::test
