/*
 * Rewrites HTML so that scripts, loading elements and addresses that are not local are taken out,
 * and tells whether a file is HTML. cleanHtml parses the bytes with libxml2, walks the tree
 * through cleanChildren and cleanElement, and writes it out as UTF-8. Style sheets and style
 * attributes pass through cleanCss, and isLocalReference decides on addresses in both markup and
 * CSS. The cleaning works on the folders it is given; the process-wide list is only stored and
 * handed out here.
 */
#include "platform/office/HtmlClean.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <QTextCodec>
#include <QUrl>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

namespace qm::office {

namespace {

QStringList& folders()
{
    static QStringList f;
    return f;
}

// Null, which libxml2 returns for a missing attribute, becomes an empty string. The text is
// copied, so the caller may free its buffer at once.
QString fromXml(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

// The bytes live until the end of the calling statement; a pointer from constData() must not be
// kept beyond it.
QByteArray toXml(const QString& s) { return s.toUtf8(); }

// Elements that load something by their nature, or that change how other addresses resolve.
const QSet<QString>& droppedElements()
{
    static const QSet<QString> s = {
        QStringLiteral("script"), QStringLiteral("link"),    QStringLiteral("base"),   QStringLiteral("iframe"),
        QStringLiteral("frame"),  QStringLiteral("frameset"), QStringLiteral("object"), QStringLiteral("embed"),
        QStringLiteral("applet"), QStringLiteral("bgsound"), QStringLiteral("param"),  QStringLiteral("portal"),
        QStringLiteral("import"), QStringLiteral("xml"),
    };
    return s;
}

// Attributes that hold an address the office (or any HTML reader) may fetch.
bool isAddressAttribute(const QString& name)
{
    // The names are matched in lower case, as attributeName delivers them.
    static const QSet<QString> s = {
        QStringLiteral("src"),       QStringLiteral("srcset"),     QStringLiteral("href"),    QStringLiteral("background"),
        QStringLiteral("lowsrc"),    QStringLiteral("dynsrc"),     QStringLiteral("poster"),  QStringLiteral("data"),
        QStringLiteral("action"),    QStringLiteral("formaction"), QStringLiteral("cite"),    QStringLiteral("longdesc"),
        QStringLiteral("codebase"),  QStringLiteral("code"),       QStringLiteral("archive"), QStringLiteral("classid"),
        QStringLiteral("usemap"),    QStringLiteral("profile"),    QStringLiteral("icon"),    QStringLiteral("manifest"),
        QStringLiteral("ping"),      QStringLiteral("datasrc"),    QStringLiteral("imagesrcset"),
        QStringLiteral("xml:base"),
    };
    // SVG and XLink spell it with a prefix (xlink:href); any "...:href" counts.
    return s.contains(name) || name.endsWith(QLatin1String(":href")) || name.endsWith(QLatin1String(":src"));
}

QString attributeName(xmlAttrPtr a)
{
    // libxml2 keeps a namespace prefix apart from the name. Joining them again gives "xlink:href",
    // which the suffix test in isAddressAttribute needs.
    QString n = fromXml(a->name).toLower();
    if (a->ns && a->ns->prefix)
        n = fromXml(a->ns->prefix).toLower() + QLatin1Char(':') + n;
    return n;
}

QString nodeText(xmlNodePtr n)
{
    // Returns a new buffer that has to be freed here. Attributes work as well as elements, because
    // both structures begin with the same fields.
    xmlChar* c = xmlNodeGetContent(n);
    const QString s = fromXml(c);
    xmlFree(c);
    return s;
}

void drop(xmlNodePtr n)
{
    // Unlinked first, since xmlFreeNode does not detach the node and its neighbours would point at
    // freed memory. The whole subtree goes, so a loop must fetch the next node beforehand.
    xmlUnlinkNode(n);
    xmlFreeNode(n);
}

// Resolves CSS escapes (\75 rl is url) and removes comments, so that what is checked is what a
// style sheet reader sees.
QString plainCss(const QString& css)
{
    QString out;
    out.reserve(css.size());
    for (int i = 0; i < css.size(); ++i) {
        const QChar c = css[i];
        if (c == QLatin1Char('/') && i + 1 < css.size() && css[i + 1] == QLatin1Char('*')) {
            const int end = css.indexOf(QLatin1String("*/"), i + 2);
            // A comment that is never closed swallows the rest of the sheet.
            if (end < 0)
                break;
            i = end + 1;
            out += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < css.size()) {
            int j = i + 1;
            QString hex;
            // An escape takes up to six hex digits and one space after them. For "\75 rl(" the
            // digits are 75, the space is skipped, and the result is "url(".
            while (j < css.size() && hex.size() < 6 && isxdigit(css[j].toLatin1()) && css[j].unicode() < 128)
                hex += css[j++];
            if (!hex.isEmpty()) {
                if (j < css.size() && css[j].isSpace())
                    ++j;
                const uint code = hex.toUInt(nullptr, 16);
                // Zero, surrogates and values beyond Unicode are no characters and are left out.
                if (code > 0 && code < 0x110000 && (code < 0xD800 || code > 0xDFFF))
                    out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                i = j - 1;
            } else if (css[j] == QLatin1Char('\n')) {
                i = j; // a line continuation
            } else {
                // Another escaped character stands for itself, so "\@import" is seen as "@import".
                out += css[j];
                i = j;
            }
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

bool isLocalReference(const QString& url, const QStringList& localFolders)
{
    // Spaces and control characters are removed before the scheme is tested, so "fi" and "le:"
    // split by a tab are still judged as "file:".
    QString u;
    for (QChar c : url)
        if (c.unicode() > 0x20 && c.unicode() != 0x7f)
            u += c;
    const QString lower = u.toLower();
    if (lower.startsWith(QLatin1String("cid:")) || lower.startsWith(QLatin1String("data:")))
        return true;
    // Relative addresses and other schemes end here and count as not local.
    if (!lower.startsWith(QLatin1String("file:")))
        return false;
    const QUrl parsed(u);
    if (!parsed.isValid() || !parsed.isLocalFile())
        return false;
    const QString host = parsed.host().toLower();
    if (!host.isEmpty() && host != QLatin1String("localhost"))
        return false;
    // ".." is resolved before the comparison: "/tmp/a/../x" is judged as "/tmp/x" and does not
    // pass for folder "/tmp/a".
    const QString path = QDir::cleanPath(parsed.path());
    for (const QString& f : localFolders) {
        const QString folder = QDir::cleanPath(f);
        // The added slash keeps "/tmp/mailbox/p.png" from matching folder "/tmp/mail". An empty
        // folder is skipped, as it would match any absolute path.
        if (!folder.isEmpty() && path.startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

QString cleanCss(const QString& css, const QStringList& localFolders)
{
    // Escapes and comments have to be resolved first, because the searches below look for plain
    // spellings.
    QString s = plainCss(css);
    // @import (with or without url()) loads a whole style sheet: gone, up to its ";" or line end.
    for (int at; (at = s.indexOf(QLatin1String("@import"), 0, Qt::CaseInsensitive)) >= 0;) {
        int end = at;
        while (end < s.size() && s[end] != QLatin1Char(';') && s[end] != QLatin1Char('\n') && s[end] != QLatin1Char('}'))
            ++end;
        // The search starts from the beginning each time, so a rule that forms when its
        // surroundings join is found too: "@imp@import;ort" becomes "@import" and goes in the next
        // round. A closing brace or line end stays.
        s.remove(at, end < s.size() && s[end] == QLatin1Char(';') ? end - at + 1 : end - at);
    }
    // url(...), also one that is never closed (it then runs to the end of the sheet).
    QString out;
    int from = 0;
    for (int at; (at = s.indexOf(QLatin1String("url("), from, Qt::CaseInsensitive)) >= 0;) {
        out += s.mid(from, at - from);
        int close = s.indexOf(QLatin1Char(')'), at + 4);
        // A length of -1 takes everything to the end, for a url( without a closing bracket.
        const QString inner = s.mid(at + 4, close < 0 ? -1 : close - at - 4).trimmed();
        QString address = inner;
        if (address.size() >= 2 && (address[0] == QLatin1Char('"') || address[0] == QLatin1Char('\'')) &&
            address.endsWith(address[0]))
            address = address.mid(1, address.size() - 2);
        // A local address is written in double quotes, and quotes inside it are removed so that it
        // cannot end the string early. Others become the keyword none: "background: url(pic.png)"
        // turns into "background: none".
        if (isLocalReference(address, localFolders))
            out += QStringLiteral("url(\"") + address.remove(QLatin1Char('"')) + QStringLiteral("\")");
        else
            out += QStringLiteral("none");
        from = close < 0 ? int(s.size()) : close + 1;
    }
    // Copies what follows the last url(). After an unclosed one, from is the sheet's length and
    // nothing is added.
    out += s.mid(from);
    // Functions that take bare strings as addresses.
    for (const char* f : {"image-set(", "-webkit-image-set(", "image(", "cross-fade(", "element("})
        out.replace(QLatin1String(f), QStringLiteral("none-("), Qt::CaseInsensitive);
    return out;
}

namespace {

void cleanElement(xmlNodePtr el, const QStringList& localFolders);

void cleanChildren(xmlNodePtr parent, const QStringList& localFolders)
{
    for (xmlNodePtr n = parent->children; n;) {
        // Fetched before the node is handled, because drop frees it.
        xmlNodePtr next = n->next;
        switch (n->type) {
        case XML_ELEMENT_NODE: {
            const QString name = fromXml(n->name).toLower();
            if (droppedElements().contains(name)) {
                drop(n);
                break;
            }
            if (name == QLatin1String("meta")) {
                // xmlGetProp returns a copy that has to be freed, or null when the attribute is
                // missing. A meta element without http-equiv is kept.
                xmlChar* eq = xmlGetProp(n, BAD_CAST "http-equiv");
                const QString equiv = fromXml(eq).trimmed().toLower();
                xmlFree(eq);
                if (!equiv.isEmpty() && equiv != QLatin1String("content-type")) {
                    drop(n); // refresh, link, set-cookie: none belongs in a printout
                    break;
                }
            }
            if (name == QLatin1String("style")) {
                const QString sheet = cleanCss(nodeText(n), localFolders);
                // Emptied and filled in two steps, because xmlNodeAddContent takes the text
                // literally while xmlNodeSetContent would read entity references in it.
                xmlNodeSetContent(n, nullptr);
                xmlNodeAddContent(n, BAD_CAST toXml(sheet).constData());
                // Only the element's own attributes remain to be cleaned; its content is now plain
                // text.
                cleanElement(n, localFolders);
                break;
            }
            cleanElement(n, localFolders);
            cleanChildren(n, localFolders);
            break;
        }
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            drop(n); // conditional comments and processing instructions are markup of their own
            break;
        default:
            break;
        }
        n = next;
    }
}

void cleanElement(xmlNodePtr el, const QStringList& localFolders)
{
    const QString element = fromXml(el->name).toLower();
    const bool link = element == QLatin1String("a") || element == QLatin1String("area");
    for (xmlAttrPtr a = el->properties; a;) {
        // Fetched first, because xmlRemoveProp frees the attribute.
        xmlAttrPtr next = a->next;
        const QString name = attributeName(a);
        const QString value = nodeText(reinterpret_cast<xmlNodePtr>(a));
        // Event handlers are known by their prefix, so onclick and onload need no list; other
        // names that begin with "on" go too.
        if (name.startsWith(QLatin1String("on"))) {
            xmlRemoveProp(a);
        } else if (name == QLatin1String("style")) {
            // Replaces the value of the existing attribute, so the walk through the list goes on
            // undisturbed.
            xmlSetProp(el, a->name, BAD_CAST toXml(cleanCss(value, localFolders)).constData());
        } else if (isAddressAttribute(name)) {
            // Only a and area keep an href unchecked; on other elements it is judged like src.
            // srcset is removed in any case, since it lists several addresses and the check judges
            // one.
            if (link && name == QLatin1String("href"))
                ; // a link fetches nothing until someone follows it
            else if (name != QLatin1String("srcset") && isLocalReference(value, localFolders))
                xmlSetProp(el, a->name, BAD_CAST toXml(value.trimmed()).constData());
            else
                xmlRemoveProp(a);
        }
        a = next;
    }
}

bool isUtf8(const QByteArray& raw)
{
    // Only invalid sequences are counted. A character cut off at the end of the data is held as
    // incomplete in the state, so such data still passes as UTF-8.
    QTextCodec::ConverterState st;
    QTextCodec::codecForName("UTF-8")->toUnicode(raw.constData(), raw.size(), &st);
    return st.invalidChars == 0;
}

} // namespace

QByteArray cleanHtml(const QByteArray& raw, const QStringList& localFolders)
{
    // Broken markup is repaired into a tree, libxml2 itself may not use the network while it
    // parses, and its messages are silenced.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
    // Valid UTF-8 is read as such; anything else by its own meta charset, else as Latin-1.
    htmlDocPtr doc = htmlReadMemory(raw.constData(), int(raw.size()), nullptr, isUtf8(raw) ? "UTF-8" : nullptr, options);
    // When no tree can be built the caller still gets a valid page, with an empty body.
    if (!doc)
        return QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
                          "<body></body></html>");
    if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
        // The root itself may carry attributes (<html background=...>), its children the rest.
        cleanElement(root, localFolders);
        cleanChildren(root, localFolders);
    }
    // Anything outside the root (a doctype's internal subset, comments) goes.
    for (xmlNodePtr n = doc->children; n;) {
        // These are the document's direct children; cleanChildren saw only what lies below the
        // root.
        xmlNodePtr next = n->next;
        if (n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE)
            drop(n);
        n = next;
    }
    // The encoding is written into a head (made when the markup had none), and the text follows it.
    if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
        xmlNodePtr head = root->children;
        while (head && !(head->type == XML_ELEMENT_NODE && xmlStrcasecmp(head->name, BAD_CAST "head") == 0))
            head = head->next;
        if (!head) {
            // Placed before the root's first child, so that the encoding is declared ahead of the
            // text. A root without children simply gets it added.
            head = xmlNewDocNode(doc, nullptr, BAD_CAST "head", nullptr);
            if (root->children)
                xmlAddPrevSibling(root->children, head);
            else
                xmlAddChild(root, head);
        }
    }
    // Needs the head made above, as it sets nothing without one. The dump below takes its output
    // encoding from this declaration, so the bytes and the declared charset agree.
    htmlSetMetaEncoding(doc, BAD_CAST "UTF-8");
    xmlChar* out = nullptr;
    int size = 0;
    // Format 0 adds no indentation, which could show up as white space in the page.
    htmlDocDumpMemoryFormat(doc, &out, &size, 0);
    // Copied with its size before libxml2's buffer and the tree are freed; both belong to this
    // function.
    QByteArray result(reinterpret_cast<const char*>(out), size);
    xmlFree(out);
    xmlFreeDoc(doc);
    return result;
}

void setLocalHtmlFolders(const QStringList& f) { folders() = f; }

QStringList localHtmlFolders() { return folders(); }

bool looksLikeHtml(const QString& path)
{
    // A known suffix decides without opening the file, so the answer is true even if it does not
    // exist.
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm") || suffix == QLatin1String("xhtml") ||
        suffix == QLatin1String("shtml"))
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The start of the file is enough for both the type lookup and the tag test.
    const QByteArray head = f.read(4096);
    const QMimeType t = QMimeDatabase().mimeTypeForData(head);
    if (t.inherits(QStringLiteral("text/html")) || t.inherits(QStringLiteral("application/xhtml+xml")))
        return true;
    // The office's own detection takes text that opens with a tag as HTML too.
    QByteArray trimmed = head;
    // The byte order mark is cut off first, since trimmed() does not count it as white space and
    // the tag behind it would be missed.
    if (trimmed.startsWith("\xEF\xBB\xBF"))
        trimmed = trimmed.mid(3);
    trimmed = trimmed.trimmed().left(64).toLower();
    // These are prefixes, not whole tags: "<p" also takes "<pre", and "<head" also takes
    // "<header".
    return trimmed.startsWith("<!doctype html") || trimmed.startsWith("<html") || trimmed.startsWith("<head") ||
           trimmed.startsWith("<body") || trimmed.startsWith("<meta") || trimmed.startsWith("<img") ||
           trimmed.startsWith("<p") || trimmed.startsWith("<div") || trimmed.startsWith("<table");
}

} // namespace qm::office
