#pragma once

// HTML into the document at a placeholder, through a temporary file the office inserts: the
// mail's internet headers (plain text, put into a small page) and its HTML body, whose inline
// pictures are pointed at the attachment copies saved for the item.

#include "platform/automation/Variant.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qm::printers {

// True when the content went in at the placeholder. itemDate is the date the item's saved
// attachment copies are named by.
bool InsertHtmlAtPlaceholder(const QString& placeholder, QString html, const QString& fileName,
                             const automation::Variant& item, const QDateTime& itemDate, bool plain);

// The page for plain text: escaped, one line per source line, in a smaller font.
QString HtmlFromPlainText(QString text);
// Points every "cid:" picture whose attachment copy exists at that copy; returns the copies used.
// attachments: (file name, content ID) in the message's order.
QStringList PointInlinePicturesAtCopies(QString& html, const QList<QPair<QString, QString>>& attachments,
                                        const QDateTime& itemDate);

// The page's own charset declarations name UTF-8, the form the page is written in.
QString DeclaredAsUtf8(QString html);

int htmlFileCounter();

} // namespace qm::printers
