#pragma once

// The body placeholders: the formatted body (#RTFBody, or #HTMLBody for the mail printer) as RTF
// reworked to the placeholder's look, and the plain body (#Body).

#include "platform/automation/Variant.h"

#include <QString>

#include <cstdint>

namespace qm::merge {

// The plain-text mail font of the PIM program's settings.
struct PlainTextFont {
    QString name;
    int size = 0; // half points
    bool bold = false;
    bool italic = false;
};

// From the "TextFontSimple" value as the registry reader gives it (one character per byte) and
// the program's major version; the version's defaults when the value names no font.
PlainTextFont PlainTextFontFrom(const QString& value, const QString& majorVersion);
// Reads the setting for the running PIM program's version.
void GetOutlookPlainTextFont(QString& fontName, std::int32_t& size, bool& bold, bool& italic);

// The look of the placeholder the body goes to.
struct PlaceholderLook {
    QString fontName;
    double fontSize = 0; // points
    bool bold = false;
    bool italic = false;
    long alignment = 0; // 0 left, 1 centre, 2 right
};

// The item's formatted body: through the extended access library when it is active, else the
// item's own RTFBody when the PIM program is newer than version 12. ok is false when there is none
// or reading it failed.
struct RtfSource {
    bool ok = false;
    QString rtf;
    int bodyFormat = 0;
};
RtfSource ReadItemRtf(const automation::Variant& item);

// Rework steps that the document and the sheet forms share; all are plain text replacements.
namespace rtf {
// The last paragraph mark before a closing brace at a line's end goes.
void DropClosingParagraphMarks(QString& rtf);
// Every size from 12 to 60 half points becomes the given one, when the text has "\f0\fs".
void ScaleSizes(QString& rtf, double halfPoints);
// 1 centre, 2 right: every paragraph takes that alignment; any other value changes nothing.
void Align(QString& rtf, long alignment);
// Every paragraph takes the emphasis; with both, bold and italic.
void Emphasise(QString& rtf, bool bold, bool italic);
// The empty paragraphs an HTML-derived RTF leaves between its blocks.
void DropHtmlGaps(QString& rtf);
// A body read from a byte array: one character per byte, and back.
QByteArray Bytes(const QString& rtf);
} // namespace rtf

// The RTF as it is to be inserted: reworked for the placeholder's look, the list's class, the
// HTML flag and, in plain-font mode, the plain-text mail font.
QString ReworkRtf(QString rtf, const PlaceholderLook& look, bool htmlFlag, bool plainFontMode,
                  const PlainTextFont& plainFont, std::int32_t listClass);

// Fills the formatted-body and plain-body placeholders of the current item. docMode 0 pastes the
// formatted body through the copy buffer; a shared document inserts it from a temporary file, so
// that the copied row template survives. A debug text containing "#RTFBody" (any case) echoes the
// RTF before and after the rework.
void FillBody(const automation::Variant& item, std::int32_t docMode, const QString& prefix, bool htmlFlag,
              const QString& debugText);

// The number of body files written so far in this program run.
int bodyFileCounter();

} // namespace qm::merge
