/*
 * Checks a raw mail before it is parsed and turns HTML into text at a bounded cost. The structure
 * check walks the message once by lines, collects the boundaries that multipart headers declare
 * and counts the lines that use them, stopping at the first limit passed. The HTML path is
 * separate: htmlToPlainText() sends the markup through boundHtmlDepth(), which drops deep tags,
 * and hands the result to QTextDocument. The two paths share no state.
 */
#include "platform/outlook/MailBody.h"

#include <QList>
#include <QSet>
#include <QTextDocument>

namespace qm::outlook {

namespace {

constexpr qint64 kMaxMessage = qint64(64) << 20;
constexpr int kMaxMultiparts = 100;
constexpr int kMaxBoundaryLines = 5000;

bool startsWithNoCase(const QByteArray& s, const char* prefix)
{
    return qstrnicmp(s.constData(), prefix, int(qstrlen(prefix))) == 0;
}

QByteArray boundaryOf(const QByteArray& field)
{
    // The lowered copy only serves the search; the value is cut from the original because
    // boundaries are case-sensitive. A field with boundary="a b"; x=1 gives a b, and
    // boundary=abc;x=1 gives abc.
    const int at = field.toLower().indexOf("boundary=");
    if (at < 0)
        return {};
    QByteArray v = field.mid(at + 9).trimmed();
    if (v.startsWith('"')) {
        const int end = v.indexOf('"', 1);
        return end < 0 ? v.mid(1) : v.mid(1, end - 1);
    }
    // Lines are split at '\n' alone, so a '\r' can follow an unquoted value and must end it.
    int end = 0;
    while (end < v.size() && v.at(end) != ';' && v.at(end) != ' ' && v.at(end) != '\t' && v.at(end) != '\r')
        ++end;
    return v.left(end);
}

} // namespace

QString mimeStructureProblem(const QByteArray& message)
{
    // Past this check sizes and offsets fit an int, which the casts below rely on.
    if (message.size() > kMaxMessage)
        return QStringLiteral("larger than 64 MiB");
    int multiparts = 0, boundaryLines = 0;
    QList<QByteArray> boundaries;
    qint64 at = 0;
    while (at < message.size()) {
        qint64 nl = message.indexOf('\n', int(at));
        if (nl < 0)
            nl = message.size();
        const QByteArray line = QByteArray::fromRawData(message.constData() + at, int(nl - at));
        at = nl + 1;
        if (line.startsWith("--")) {
            // Only boundaries declared further up count. The comparison is by prefix, so the
            // closing "--b--" counts as well as "--b", and the break counts a line once even if
            // two boundaries match.
            for (const QByteArray& b : boundaries)
                if (line.size() >= b.size() + 2 && qstrncmp(line.constData() + 2, b.constData(), uint(b.size())) == 0) {
                    if (++boundaryLines > kMaxBoundaryLines)
                        return QStringLiteral("more than %1 boundary lines").arg(kMaxBoundaryLines);
                    break;
                }
            continue;
        }
        if (!startsWithNoCase(line, "content-type:") || !line.toLower().contains("multipart/"))
            continue;
        if (++multiparts > kMaxMultiparts)
            return QStringLiteral("more than %1 multipart parts").arg(kMaxMultiparts);
        // The field with its continuation lines, where the boundary often stands.
        QByteArray field = line;
        while (at < message.size() && (message.at(int(at)) == ' ' || message.at(int(at)) == '\t')) {
            qint64 next = message.indexOf('\n', int(at));
            if (next < 0)
                next = message.size();
            field += message.mid(int(at), int(next - at));
            at = next + 1;
        }
        const QByteArray b = boundaryOf(field);
        // Repeated boundaries are stored once, and the list cannot outgrow kMaxMultiparts, which
        // bounds the loop over it for each "--" line.
        if (!b.isEmpty() && !boundaries.contains(b))
            boundaries.append(b);
    }
    return {};
}

QString boundHtmlDepth(const QString& html, int maxDepth)
{
    // Elements without content or usually left open do not nest.
    static const QSet<QString> kFlat = {
        QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),    QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),    QStringLiteral("img"),   QStringLiteral("input"),
        QStringLiteral("link"),  QStringLiteral("meta"),  QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),   QStringLiteral("p"),     QStringLiteral("li"),
        QStringLiteral("td"),    QStringLiteral("th"),    QStringLiteral("tr"),    QStringLiteral("dt"),
        QStringLiteral("dd"),    QStringLiteral("option")};
    QString out;
    out.reserve(html.size());
    int depth = 0;
    const int n = html.size();
    int i = 0;
    while (i < n) {
        const int lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0) {
            out += html.midRef(i);
            break;
        }
        out += html.midRef(i, lt - i);
        // A comment is copied whole, so tags inside it do not change the depth; an unclosed one
        // runs to the end.
        if (html.midRef(lt, 4) == QLatin1String("<!--")) {
            const int e = html.indexOf(QLatin1String("-->"), lt + 4);
            const int stop = e < 0 ? n : e + 3;
            out += html.midRef(lt, stop - lt);
            i = stop;
            continue;
        }
        // Finds the '>' that ends the tag, passing over one in quotes as in title="x>y".
        int j = lt + 1;
        QChar quote;
        while (j < n) {
            const QChar c = html.at(j);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                break;
            }
            ++j;
        }
        if (j >= n)
            j = html.indexOf(QLatin1Char('>'), lt + 1); // a stray quote: the first '>' ends the tag
        if (j < 0) {
            out += html.midRef(lt);
            break;
        }
        const QStringRef tag = html.midRef(lt + 1, j - lt - 1);
        const bool closing = tag.startsWith(QLatin1Char('/'));
        int k = closing ? 1 : 0;
        while (k < tag.size() && tag.at(k).isLetterOrNumber())
            ++k;
        const QString name = tag.mid(closing ? 1 : 0, k - (closing ? 1 : 0)).toString().toLower();
        const bool counted = !name.isEmpty() && !kFlat.contains(name) && !tag.endsWith(QLatin1Char('/'));
        bool keep = true;
        // The depth also counts dropped tags, and a closing tag is judged before it is subtracted,
        // so both ends of a pair share one fate. With maxDepth 2, b, i and u nested around a text
        // reach 1, 2 and 3: both u tags go, b and i stay.
        if (counted && !closing) {
            keep = ++depth <= maxDepth;
        } else if (counted) {
            keep = depth <= maxDepth;
            // A surplus closing tag must not drive the depth below zero, or later nesting would be
            // undercounted.
            if (depth > 0)
                --depth;
        }
        // The blank keeps the words on both sides of a dropped tag apart.
        if (keep)
            out += html.midRef(lt, j + 1 - lt);
        else
            out += QLatin1Char(' ');
        i = j + 1;
    }
    return out;
}

QString htmlToPlainText(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(boundHtmlDepth(html));
    return doc.toPlainText();
}

} // namespace qm::outlook
