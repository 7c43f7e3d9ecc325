#pragma once

// Small services the fillers and the item printers share: the date and number texts of the
// regional settings, and private temporary files for the content the office inserts.

#include "platform/automation/Variant.h"
#include "platform/office/word/Word.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace qm::merge {

// "Short Date", "Short Time" and both with a blank between them, as the system writes them.
QString ShortDateText(const QDateTime& d);
QString ShortTimeText(const QDateTime& d);
QString ShortDateTimeText(const QDateTime& d);
// "yyyyMMdd-hhnn": the prefix of an item's saved attachment copies.
QString AttachmentDatePrefix(const QDateTime& d);
// The number as the system writes it, with the given decimals and without digit grouping.
QString NumberText(double x, int decimals);
// CStr of a read value, without automation's date rules for dates (callers format those).
QString ValueText(const automation::Variant& v);

// The folder that holds this program's temporary files: made once per process inside the TEMP
// folder, readable and writable by its owner only, removed when the program ends. "" when it
// cannot be made.
QString PrivateTempFolder();
// Writes bytes to PrivateTempFolder() + name, created afresh (an existing file of that name is
// deleted first) with owner-only access, never through a link. Returns the path, or "" when
// the file could not be written.
QString WritePrivateTempFile(const QString& name, const QByteArray& bytes);

// PrivateTempFolder() + "ContactPicture.jpg", where the contact printer writes a contact's picture
// for the document or the sheet; "" without the folder.
QString ContactPictureFile();

// The search of an inserting placeholder (a picture, links, a body file): one plain locate in the
// main text through the selection; true when the selection then holds exactly the token. A failing
// search reads as not found.
bool LocateToken(office::word::Selection& sel, const QString& token);

// After a file was inserted at the selection: takes away the paragraph mark that ends the
// inserted content. Only a paragraph mark right before the selection goes, and only when the
// selection moved on from `before`, so content that ended inside its paragraph loses nothing.
void RemoveEndingParagraphMark(office::word::Selection& sel, long before);

// Takes the first occurrence of token out of text; its position, or -1 when there is none.
inline int CutFirst(QString& text, const QString& token)
{
    const int p = text.indexOf(token);
    if (p >= 0)
        text.remove(p, token.size());
    return p;
}

// Every occurrence of `what` replaced, case-sensitively (the RTF and HTML reworks are plain text
// replacements).
inline void ReplaceAll(QString& s, const QString& what, const QString& with)
{
    s.replace(what, with, Qt::CaseSensitive);
}

} // namespace qm::merge
