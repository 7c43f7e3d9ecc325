#pragma once

// The printer of contacts: names, addresses, numbers, dates and the contact's picture.

#include "merge/FillSupport.h"

#include <QString>

namespace qm::printers {

// listIndex 0 prints the run's CurrentItem (a distribution-list member).
void PrintContact(int& mode, int& listIndex, int& docMode);

// The size a contact's picture gets in a document, in points: the width is set first, then the
// height (the picture keeps its proportions, so the height is what it ends with).
constexpr double ContactPictureWidth = 98.95;
constexpr double ContactPictureHeight = 108.85;
// The temporary file the picture is written to; it does not outlive the contact's printing, except
// in a sheet without a cell that is exactly the placeholder, where it stays until the next contact
// or the program's end.
using merge::ContactPictureFile;

// Puts the contact and distribution-list printers into the print run's table of printers.
void RegisterContactPrinters();

} // namespace qm::printers
