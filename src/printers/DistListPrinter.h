#pragma once

// The printer of distribution lists: the list's own placeholders ("DL"), and in a document of its
// own one copy of the template's member rows per member.

namespace qm::printers {

// docMode counts the members while they are printed and is 0 again at the end of a document of
// its own; a shared document keeps its value.
void PrintDistList(int& mode, int& listIndex, int& docMode);

} // namespace qm::printers
