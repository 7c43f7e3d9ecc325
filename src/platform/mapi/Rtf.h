#pragma once

#include <QString>

namespace qm::mapi {

// A minimal RTF document that carries a plain body: one paragraph per line, CR LF line ends, one
// font in the table, characters outside ASCII as \'hh (Windows-1252) or \uN escapes. The callers
// rework exactly these control words (\fcharset0 <name>;, \f0\fs, \pard, \par), so the shape is kept
// close to what a mail program writes.
QString rtfFromPlainText(const QString& text);

// An HTML page for a plain body: escaped text, line ends as <br>.
QString htmlFromPlainText(const QString& text);

} // namespace qm::mapi
