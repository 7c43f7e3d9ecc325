#pragma once

#include <QString>
#include <QStringList>

namespace qm::office::word {

// A Word wildcard pattern as ICU regular expressions. Word's "*" may run over paragraph ends, which
// the office's search never does within one expression; so the pattern is cut at every top-level
// "*" into pieces, found one after another, each piece starting where the one before ended.
struct WildcardPattern {
    QStringList pieces;
};

// Raises 5560 for a pattern Word would reject.
WildcardPattern translateWildcards(const QString& pattern);

// One piece of a replacement text: a run of text, or a break.
struct ReplacementPart {
    enum Kind { Text, LineBreak, Paragraph, PageBreak };
    Kind kind = Text;
    QString text;
};
// Word's replacement notation: ^92 and any ^<code>, ^p, ^l, ^t, ^m, ^^, ^& (the found text), and the
// raw characters 11 (line break), 12 (page break) and 13 (paragraph). In a wildcard replacement a
// backslash escapes the next character ("\1" group references are not carried over).
QList<ReplacementPart> parseReplacement(const QString& text, bool wildcards, const QString& found);

} // namespace qm::office::word
