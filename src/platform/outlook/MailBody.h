#pragma once

#include <QByteArray>
#include <QString>

namespace qm::outlook {

// What makes a mail too costly for the MIME library's parse (which grows with the square of the
// nesting and of the number of parts), or empty when it may be parsed: more than 100 multipart
// levels, more than 5,000 boundary lines, or more than 64 MiB.
QString mimeStructureProblem(const QByteArray& message);

// The HTML with tags nested deeper than maxDepth left out (their text stays): the HTML-to-text
// step slows down badly with depth.
QString boundHtmlDepth(const QString& html, int maxDepth = 64);

// A mail's HTML part as plain text, its nesting bounded first.
QString htmlToPlainText(const QString& html);

} // namespace qm::outlook
