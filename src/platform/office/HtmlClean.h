#pragma once

// HTML the office may load without reaching out: parsed with the distribution's HTML parser and
// written back from the parsed tree, so that the office reads our markup, never the sender's.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qm::office {

// Every reference the office would fetch is dropped unless it is a "cid:" or "data:" address or a
// local "file:" address inside one of localFolders: src, srcset, background, poster, data, SVG
// hrefs and the like, CSS url(...) and @import in style attributes and elements, <link>, <base>,
// frames, objects, scripts, meta refresh. Links of <a> and <area> stay: following one is the
// reader's choice. The result is UTF-8 and says so.
QByteArray cleanHtml(const QByteArray& raw, const QStringList& localFolders);
// A style sheet or style attribute under the same rules.
QString cleanCss(const QString& css, const QStringList& localFolders);
// Whether the office may fetch this address (after the whitespace a URL parser skips is removed).
bool isLocalReference(const QString& url, const QStringList& localFolders);

// The folders whose files HTML inserted or opened through the office may show (the run's own
// attachment copies); empty by default.
void setLocalHtmlFolders(const QStringList& folders);
QStringList localHtmlFolders();

// Whether a file is HTML by its name or its content (the office would detect it either way).
bool looksLikeHtml(const QString& path);

} // namespace qm::office
