#pragma once

// The fillers of the properties every item kind shares: subject, creation and change times, the
// item properties by name, dates, linked contacts, sensitivity, importance and recipients.

#include "platform/automation/Variant.h"

#include <QString>

#include <cstdint>

namespace qm::merge {

// listIndex: the item's 1-based index in the item list; 0 for the run's CurrentItem. Always reads
// the plain item, never a wrapper.
void FillItemProperties(std::int32_t listIndex);
// "#<name>" := the value by the date rule (empty for an unset date, the date alone at midnight or
// with dateOnly, else date and time).
void FillDateProperty(const automation::Variant& value, const QString& name, bool dateOnly);
void FillContactLinks(const automation::Variant& item);
void FillSensitivity(const automation::Variant& item, const QString& prefix);
// Fills "#<prefix + I>" with the importance mark and returns it.
QString ImportanceText(const automation::Variant& item, const QString& prefix);
void FillRecipients(const automation::Variant& item);

// The text FillItemProperties writes for a value of an item property type; nothing (false) for a
// type it does not write or a date type (those go through the date rule).
bool ItemPropertyText(int type, const automation::Variant& value, QString* text);

} // namespace qm::merge
