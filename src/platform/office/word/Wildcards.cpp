/*
 * Wildcard patterns are translated in two passes: the first splits the pattern at its top-level
 * stars, and the second turns each segment into a regular expression, character by character. Both
 * passes must agree on what counts as an escape, a set or a group, since the split decides what
 * the second pass sees. An error found at any depth is raised with the complete pattern, which is
 * why it is handed down beside the piece. Replacement text takes a separate path that collects
 * plain characters in a run and closes the run whenever a break is due. Nothing is kept between
 * calls.
 */
#include "platform/office/word/Wildcards.h"

#include "platform/automation/Error.h"

namespace qm::office::word {

namespace {

// Does not return, so callers need no fallback value after it, as at the end of the switch in
// caretCode.
[[noreturn]] void bad(const QString& pattern)
{
    automation::raise(5560, QStringLiteral("The Find What text contains a Pattern Match expression which is not valid: %1").arg(pattern),
                      QStringLiteral("Find"));
}

// Makes one character literal: letters, digits, space and underscore stay bare because a backslash
// could give a letter or digit a special meaning, while "." becomes "\.".
QString escapeChar(QChar c)
{
    if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('_'))
        return QString(c);
    if (c == QLatin1Char('\t'))
        return QStringLiteral("\\t");
    if (c.unicode() == 11)
        return QStringLiteral("\\n"); // a line break inside a paragraph
    // The office's search reads "\<" and "\>" as word boundaries, so these two go by code.
    if (c.unicode() < 32 || c == QLatin1Char('<') || c == QLatin1Char('>'))
        return QStringLiteral("\\x{%1}").arg(c.unicode(), 0, 16);
    return QStringLiteral("\\") + c;
}

// "^" codes: ^nnn, ^t, ^^, ^#, ^$, ^?. Returns the regex and advances i past the code.
QString caretCode(const QString& p, int& i, bool inSet, const QString& whole)
{
    // p[i] == '^'
    if (i + 1 >= p.size())
        bad(whole);
    QChar c = p[i + 1];
    if (c.isDigit()) {
        // At most three digits belong to the code: "^0134" is read as 13, and the "4" stays behind
        // as ordinary text.
        int j = i + 1;
        int code = 0;
        while (j < p.size() && p[j].isDigit() && j < i + 4)
            code = code * 10 + p[j++].digitValue();
        i = j;
        // The paragraph end is matched as a position, not a character, so a set has no way to hold
        // it. A set of nothing but ^13 therefore ends up empty and is rejected by translatePiece.
        if (code == 13)
            return inSet ? QString() : QStringLiteral("$");
        return escapeChar(QChar(code));
    }
    i += 2;
    switch (c.unicode()) {
    case 't': return QStringLiteral("\\t");
    case '^': return QStringLiteral("\\^");
    case 'l': return QStringLiteral("\\n");
    // Inside a set the brackets are already open, so only the bare range is added.
    case '#': return inSet ? QStringLiteral("0-9") : QStringLiteral("[0-9]");
    case '$': return inSet ? QStringLiteral("\\p{L}") : QStringLiteral("\\p{L}");
    case '?': return QStringLiteral(".");
    default: bad(whole);
    }
}

// Translates one segment between top-level stars. Groups must open and close within it, and
// `whole` serves only the error message.
QString translatePiece(const QString& p, const QString& whole)
{
    QString out;
    int depth = 0;
    for (int i = 0; i < p.size();) {
        QChar c = p[i];
        switch (c.unicode()) {
        case '\\':
            if (i + 1 >= p.size())
                bad(whole);
            out += escapeChar(p[i + 1]);
            i += 2;
            break;
        case '^':
            out += caretCode(p, i, false, whole);
            break;
        case '?':
            out += QLatin1Char('.');
            ++i;
            break;
        case '*': // only inside a group: the piece stays in one paragraph
            out += QStringLiteral(".*?");
            ++i;
            break;
        case '@':
            out += QStringLiteral("+");
            ++i;
            break;
        // "\b" alone matches at both ends of a word; the lookahead keeps the start, and the
        // lookbehind for ">" keeps the end.
        case '<':
            out += QStringLiteral("\\b(?=\\w)");
            ++i;
            break;
        case '>':
            out += QStringLiteral("\\b(?<=\\w)");
            ++i;
            break;
        case '(':
            ++depth;
            out += QLatin1Char('(');
            ++i;
            break;
        case ')':
            if (--depth < 0)
                bad(whole);
            out += QLatin1Char(')');
            ++i;
            break;
        // Repeat counts may be separated by a semicolon or a comma: "{2;4}" becomes "{2,4}".
        case '{': {
            int close = p.indexOf(QLatin1Char('}'), i);
            if (close < 0)
                bad(whole);
            QString inner = p.mid(i + 1, close - i - 1);
            inner.replace(QLatin1Char(';'), QLatin1Char(','));
            for (QChar d : inner)
                if (!d.isDigit() && d != QLatin1Char(','))
                    bad(whole);
            out += QLatin1Char('{') + inner + QLatin1Char('}');
            i = close + 1;
            break;
        }
        // "!" negates only as the first character, so "[!0-9]" becomes "[^0-9]"; further on it is
        // an ordinary member.
        case '[': {
            ++i;
            QString set = QStringLiteral("[");
            if (i < p.size() && p[i] == QLatin1Char('!')) {
                set += QLatin1Char('^');
                ++i;
            }
            bool closed = false;
            while (i < p.size()) {
                QChar s = p[i];
                if (s == QLatin1Char(']')) {
                    closed = true;
                    ++i;
                    break;
                }
                if (s == QLatin1Char('^')) {
                    set += caretCode(p, i, true, whole);
                } else if (s == QLatin1Char('-')) {
                    // Left unescaped so that it still forms a range; escapeChar would turn "a-z"
                    // into three separate characters.
                    set += QLatin1Char('-');
                    ++i;
                } else if (s == QLatin1Char('\\') && i + 1 < p.size()) {
                    set += escapeChar(p[i + 1]);
                    i += 2;
                } else {
                    set += escapeChar(s);
                    ++i;
                }
            }
            // Catches a missing "]" as well as sets without members, such as "[]" and "[!]".
            if (!closed || set == QLatin1String("[") || set == QLatin1String("[^"))
                bad(whole);
            out += set + QLatin1Char(']');
            break;
        }
        default:
            out += escapeChar(c);
            ++i;
        }
    }
    if (depth != 0)
        bad(whole);
    return out;
}

} // namespace

// "ab*cd" gives the pieces "ab" and "cd". Empty segments are folded into a neighbour: "*b" becomes
// "(.*?)b" and "a*" becomes "a.*".
WildcardPattern translateWildcards(const QString& pattern)
{
    if (pattern.isEmpty())
        bad(pattern);
    // Cut at each "*" outside sets, groups and escapes.
    QStringList raw;
    QString cur;
    int depth = 0;
    bool inSet = false;
    for (int i = 0; i < pattern.size(); ++i) {
        QChar c = pattern[i];
        // The escaped character is taken along at once, so "\*" does not cut and "\[" does not
        // open a set.
        if (c == QLatin1Char('\\') || (c == QLatin1Char('^') && !inSet)) {
            cur += c;
            if (i + 1 < pattern.size())
                cur += pattern[++i];
            continue;
        }
        if (inSet) {
            if (c == QLatin1Char(']'))
                inSet = false;
        } else if (c == QLatin1Char('[')) {
            inSet = true;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            // A stray ")" takes the depth below zero, which stops further cuts; translatePiece
            // then rejects the segment.
            --depth;
        } else if (c == QLatin1Char('*') && depth == 0) {
            raw << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // Added even when empty, because that is how the loop below recognises a trailing "*".
    raw << cur;
    WildcardPattern wp;
    for (int k = 0; k < raw.size(); ++k) {
        if (raw[k].isEmpty()) {
            // A leading, trailing or doubled "*": keep it inside its neighbour, in one paragraph.
            if (k + 1 < raw.size())
                raw[k + 1].prepend(QStringLiteral("(*)"));
            else if (!wp.pieces.isEmpty())
                wp.pieces.last() += QStringLiteral(".*");
            else
                bad(pattern);
            continue;
        }
        wp.pieces << translatePiece(raw[k], pattern);
    }
    if (wp.pieces.isEmpty())
        bad(pattern);
    return wp;
}

// Scans once from left to right, so "a^pb" gives the text "a", a paragraph and the text "b". A "^"
// at the very end is kept as a plain character.
QList<ReplacementPart> parseReplacement(const QString& text, bool wildcards, const QString& found)
{
    QList<ReplacementPart> parts;
    QString run;
    // Empty runs are skipped, so neighbouring breaks have no empty text parts between them.
    auto flush = [&] {
        if (!run.isEmpty())
            parts.append({ReplacementPart::Text, run});
        run.clear();
    };
    // The pending text has to go first, or the break would land ahead of it.
    auto brk = [&](ReplacementPart::Kind k) {
        flush();
        parts.append({k, {}});
    };
    // Shared by numeric codes, letter codes and raw characters, so "^13", "^p" and a raw carriage
    // return give the same part.
    auto ch = [&](int code) {
        switch (code) {
        case 11: brk(ReplacementPart::LineBreak); break;
        case 12: brk(ReplacementPart::PageBreak); break;
        case 13: brk(ReplacementPart::Paragraph); break;
        case 10: break; // a lone line feed has no place in a paragraph
        default: run += QChar(code);
        }
    };
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('^') && i + 1 < text.size()) {
            QChar n = text[i + 1];
            if (n.isDigit()) {
                int j = i + 1, code = 0;
                while (j < text.size() && text[j].isDigit() && j < i + 4)
                    code = code * 10 + text[j++].digitValue();
                ch(code);
                // Stops on the last digit because the loop's own increment steps past it.
                i = j - 1;
                continue;
            }
            ++i;
            switch (n.unicode()) {
            case 'p': ch(13); break;
            case 'l': ch(11); break;
            case 'm': ch(12); break;
            case 't': run += QLatin1Char('\t'); break;
            case '^': run += QLatin1Char('^'); break;
            // Inserted as it stands: a "^" within the found text is not read as a code.
            case '&': run += found; break;
            // These three are the no-break space, the non-breaking hyphen and the soft hyphen.
            case 's': run += QChar(0xA0); break;
            case '~': run += QChar(0x2011); break;
            case '-': run += QChar(0xAD); break;
            default: run += c; run += n; // not a code: kept as typed
            }
            continue;
        }
        // Without wildcards a backslash is ordinary text. With them "\1" disappears entirely,
        // digit included, while "\^" leaves a plain "^".
        if (wildcards && c == QLatin1Char('\\') && i + 1 < text.size()) {
            QChar n = text[++i];
            if (!n.isDigit())
                run += n;
            continue;
        }
        ch(c.unicode());
    }
    // Text after the last break is still in the run and would be lost without this.
    flush();
    return parts;
}

} // namespace qm::office::word
