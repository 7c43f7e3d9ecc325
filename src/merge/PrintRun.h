#pragma once

#include "merge/PrintRunHost.h"

#include "platform/automation/Object.h"

#include <QList>

#include <memory>

namespace qm::merge {

// Merges every selected row of the host's item list into the chosen template, and prints the
// documents (mode 0) or leaves them open (mode 1).
void PrintSelectedItems(PrintRunHost& host, int& mode);

// The office instances the runs have left open for the user (show mode, a stop, a "Yes" in the
// show prompt), newest last.
QList<automation::ObjectPtr>& instancesLeftOpen();

} // namespace qm::merge
