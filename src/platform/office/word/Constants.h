/*
 * Plain numbers with the values of Word's own enumerations, so that a caller's argument can be
 * compared with them directly. They stand in groups, one for each kind of argument, and the same
 * number recurs across groups: 1 is a character unit, an extending movement and the main text
 * story. A value therefore has a meaning just for the argument its group belongs to.
 */
#pragma once

// Word's constants as the callers pass them.

namespace qm::office::word {

// GoTo
constexpr long wdGoToBookmark = -1;
constexpr long wdGoToLine = 3;
// This and the next tell how GoTo counts, the two above what it goes to: a line with absolute and
// 3 is the third line, with next it is three lines further on.
constexpr long wdGoToAbsolute = 1;
constexpr long wdGoToNext = 2;
// Units and movement
constexpr long wdCharacter = 1;
constexpr long wdLine = 5;
constexpr long wdMove = 0;
constexpr long wdExtend = 1;
// Find
constexpr long wdFindStop = 0;
constexpr long wdFindContinue = 1;
constexpr long wdReplaceNone = 0;
constexpr long wdReplaceOne = 1;
constexpr long wdReplaceAll = 2;
// PasteAndFormat
constexpr long wdPasteDefault = 0;
// Borders
constexpr long wdBorderTop = -1;
constexpr long wdBorderLeft = -2;
constexpr long wdBorderBottom = -3;
constexpr long wdBorderRight = -4;
// Line styles (Border.LineStyle)
constexpr long wdLineStyleNone = 0;
constexpr long wdLineStyleSingle = 1;
constexpr long wdLineStyleDot = 2;
constexpr long wdLineStyleDashSmallGap = 3;
constexpr long wdLineStyleDashLargeGap = 4;
constexpr long wdLineStyleDashDot = 5;
constexpr long wdLineStyleDashDotDot = 6;
constexpr long wdLineStyleDouble = 7;
// Story types
constexpr long wdMainTextStory = 1;
constexpr long wdFootnotesStory = 2;
constexpr long wdEndnotesStory = 3;
constexpr long wdCommentsStory = 4;
constexpr long wdTextFrameStory = 5;
constexpr long wdEvenPagesHeaderStory = 6;
constexpr long wdPrimaryHeaderStory = 7;
constexpr long wdEvenPagesFooterStory = 8;
constexpr long wdPrimaryFooterStory = 9;
constexpr long wdFirstPageHeaderStory = 10;
constexpr long wdFirstPageFooterStory = 11;
// Colours are 0x00BBGGRR; automatic is its own value.
constexpr long wdColorAutomatic = -16777216;
// Paragraph alignment
constexpr long wdAlignParagraphLeft = 0;
constexpr long wdAlignParagraphCenter = 1;
constexpr long wdAlignParagraphRight = 2;
constexpr long wdAlignParagraphJustify = 3;
// Line spacing rules
constexpr long wdLineSpaceSingle = 0;
constexpr long wdLineSpace1pt5 = 1;
constexpr long wdLineSpaceDouble = 2;
constexpr long wdLineSpaceAtLeast = 3;
constexpr long wdLineSpaceExactly = 4;
constexpr long wdLineSpaceMultiple = 5;
// Texture
constexpr long wdTextureNone = 0;

} // namespace qm::office::word
