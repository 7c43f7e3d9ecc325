#pragma once

// The placeholders of a sheet that need more than a text, in the current item's rows: the
// contact's picture, a column of attachment links, and the formatted body, which goes through an
// auxiliary document instance (XlWordApp) and its copy.

#include "merge/Bodies.h"
#include "platform/automation/Variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace qm::merge {

// The picture file the contact printer wrote (ContactPictureFile) at the cell that is exactly
// "#ContactPicture", in its own size and anchored to the cell; the file is then deleted. Without
// such a cell nothing happens and the file stays.
void ExcelContactPicture();

// A hyperlink per attachment, the first in the cell that is exactly the placeholder, each further
// one in the cell below the previous one, whatever that held. links: groups of three entries
// (folder, file name in it, text shown).
void ExcelAttachmentLinks(const QString& placeholder, const QStringList& links);

// The body placeholders of a sheet: the formatted one ("#" + prefix + "RTFBody", or "HTMLBody"),
// each cell that is exactly it in a round of its own (ten rounds at most), then the plain one
// ("#" + prefix + "Body") inside its cell. The formatted body takes the cell's font, emphasis and
// alignment (and, in an appointment or task list, its size); without an RTF body, or when it
// cannot be pasted, the cell gets the plain text.
void ExcelFillBody(const automation::Variant& item, std::int32_t docMode, const QString& prefix, bool bHtmlToken,
                   const QString& debugText);

// The cell's look, as the rework takes it.
struct CellLook {
    QString fontName;
    double fontSize = 0; // points
    bool bold = false;
    bool italic = false;
    long horizontalAlignment = 0; // the sheet's constants: -4108 centre, -4152 right
};
// The RTF reworked for the cell: every font of the font table becomes the cell's, sizes only in
// an appointment or task list (listClass 26 or 48).
QString ReworkRtfForCell(QString rtf, const CellLook& look, std::int32_t listClass);

// The number of body files the sheet form has written in this program run.
int excelBodyFileCounter();

} // namespace qm::merge
