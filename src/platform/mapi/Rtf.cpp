/*
 * Converts plain text into an RTF or an HTML document. Both conversions cut the text with
 * splitLines(), so they agree on what a line is, and then escape each line for their own format.
 */
#include "platform/mapi/Rtf.h"

#include <QStringList>
#include <QTextCodec>

namespace qm::mapi {

namespace {

void appendEscaped(QString& out, QChar c, QTextCodec* cp1252)
{
    const ushort u = c.unicode();
    if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
        out += QLatin1Char('\\');
        out += c;
    } else if (c == QLatin1Char('\t')) {
        out += QStringLiteral("\\tab ");
    } else if (u >= 0x20 && u < 0x7F) {
        out += c;
    } else if (u < 0x20) {
        // Other control characters carry nothing printable.
    } else {
        const QByteArray b = cp1252 && cp1252->canEncode(c) ? cp1252->fromUnicode(QString(c)) : QByteArray();
        if (b.size() == 1 && uchar(b[0]) >= 0x80) {
            out += QStringLiteral("\\'%1").arg(uchar(b[0]), 2, 16, QLatin1Char('0'));
        } else {
            // \uN takes a signed 16-bit number; the '?' is what an old reader shows instead.
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        }
    }
}

QStringList splitLines(const QString& text)
{
    QString t = text;
    // Pairs go first; otherwise "\r\n" would count as two line ends. "a\r\nb\r\n" gives a and b,
    // and empty text gives one empty line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    // A final line end closes the last line; it does not open another.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString rtfFromPlainText(const QString& text)
{
    QTextCodec* cp1252 = QTextCodec::codecForName("Windows-1252");
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033"
                                 "{\\fonttbl{\\f0\\fswiss\\fcharset0 Calibri;}}\r\n"
                                 "\\viewkind4\\uc1\\pard\\f0\\fs22 ");
    const QStringList lines = splitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        for (QChar c : lines[i])
            appendEscaped(out, c, cp1252);
        // Ends every line, the last included, whereas the HTML version puts <br> only between
        // lines.
        out += QStringLiteral("\\par\r\n");
    }
    out += QStringLiteral("}\r\n");
    return out;
}

QString htmlFromPlainText(const QString& text)
{
    const QStringList lines = splitLines(text);
    QStringList escaped;
    escaped.reserve(lines.size());
    // Escaping comes before the join, so the <br> tags added there stay markup.
    for (const QString& l : lines)
        escaped << l.toHtmlEscaped();
    return QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                          "</head><body>") +
           escaped.join(QStringLiteral("<br>\r\n")) + QStringLiteral("</body></html>");
}

} // namespace qm::mapi
