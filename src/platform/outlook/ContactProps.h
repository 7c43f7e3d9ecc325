#pragma once

// The members of contacts and distribution lists, for the item tables of ItemProps.cpp.

#include "platform/automation/Object.h"
#include "platform/outlook/Item.h"

#include <QList>
#include <QPair>

namespace qm::outlook::contacts {

using Table = automation::DispatchTable<Item>;

// The card of a contact or list; raises when the item is of another kind or unreadable.
KContacts::Addressee& addresseeOf(Item& i);

void addContactMembers(Table& t);
void addDistListMembers(Table& t);

// The kind's own entries of ItemProperties, in order: name and ItemProperty type.
const QList<QPair<QString, int>>& contactFields();
const QList<QPair<QString, int>>& distListFields();

} // namespace qm::outlook::contacts
