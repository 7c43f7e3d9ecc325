#pragma once

// The spreadsheet constants the merge code passes, under their own names.

namespace qm::office::excel {

// Insert and Delete
constexpr long xlShiftDown = -4121;
constexpr long xlShiftToRight = -4161;
constexpr long xlShiftUp = -4162;
constexpr long xlShiftToLeft = -4159;

// Find and Replace
constexpr long xlValues = -4163;
constexpr long xlFormulas = -4123;
constexpr long xlWhole = 1;
constexpr long xlPart = 2;
constexpr long xlByRows = 1;
constexpr long xlByColumns = 2;

// Alignments
constexpr long xlGeneral = 1;
constexpr long xlLeft = -4131;
constexpr long xlCenter = -4108;
constexpr long xlRight = -4152;
constexpr long xlJustify = -4130;
constexpr long xlTop = -4160;
constexpr long xlBottom = -4107;

// Error number of a method the spreadsheet refused ("Method ... of object ... failed").
constexpr long xlErrMethodFailed = 1004;

} // namespace qm::office::excel
