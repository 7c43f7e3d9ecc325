#pragma once

// The printer of journal entries, and the entry's type in the user's language.

#include "platform/automation/Variant.h"

#include <QString>

namespace qm::printers {

void PrintJournal(int& mode, int& listIndex, int& docMode);

// The type of a journal entry (or of its wrapper) in the language of the texts when it is one of
// the twenty known English names, spelled exactly so; else the type as it stands; empty when it
// cannot be read.
QString JournalTypeText(const automation::Variant& item);

// Puts the journal printer into the print run's table of printers.
void RegisterJournalPrinter();

} // namespace qm::printers
