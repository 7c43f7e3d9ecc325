#pragma once

// The printer of notes: the colour in words, the categories and the shared fillers.

namespace qm::printers {

void PrintNote(int& mode, int& listIndex, int& docMode);

// Puts the note printer into the print run's table of printers.
void RegisterNotePrinter();

} // namespace qm::printers
