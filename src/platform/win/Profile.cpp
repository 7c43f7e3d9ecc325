/*
 * Reads and changes single values in INI files without keeping anything in memory between calls.
 * Both public functions load the whole file, decode() it into lines plus the facts needed to write
 * it back (byte-order mark and line end), and search those lines with the same helpers. The writer
 * edits the line list and passes it through encode(), so comments, blank lines and unknown lines
 * survive. No lock is held between reading and writing, so callers must not write the same file at
 * the same time.
 */
#include "platform/win/Profile.h"

#include "platform/win/TextFile.h"

#include <QFileInfo>
#include <QStringList>
#include <QTextCodec>

namespace qm::win {

namespace {

enum class Bom { None, Utf8, Utf16Le, Utf16Be };

struct ProfileText {
    QStringList lines; // without their line ends
    Bom bom = Bom::None;
    // True for a new file too, since the writer starts from an empty ProfileText.
    bool crlf = true;
};

ProfileText decode(const QByteArray& bytes)
{
    ProfileText p;
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        p.bom = bytes.startsWith("\xFF\xFE") ? Bom::Utf16Le : Bom::Utf16Be;
        text = QTextCodec::codecForName(p.bom == Bom::Utf16Le ? "UTF-16LE" : "UTF-16BE")->toUnicode(bytes.mid(2));
    } else {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            p.bom = Bom::Utf8;
        text = ansiToText(bytes);
    }
    // The first line end decides for the whole file, and encode() uses that one for all lines.
    // Text without a line end counts as CR LF.
    int nl = int(text.indexOf(QLatin1Char('\n')));
    p.crlf = nl < 0 || (nl > 0 && text.at(nl - 1) == QLatin1Char('\r'));
    // Drops the final line end so that split() yields no extra empty line, which encode() would
    // write back as a growing tail: "a\r\nb\r\n" must give two lines, not three.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // An empty file has no lines, but a file holding just a line end has one blank line, which is
    // why the bytes are tested as well as the text.
    if (!text.isEmpty() || !bytes.isEmpty())
        p.lines = text.split(QLatin1Char('\n'));
    for (QString& l : p.lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return p;
}

QByteArray encode(const ProfileText& p)
{
    const QString eol = p.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    // The last line gets a line end too, even if the file that was read had none.
    for (const QString& l : p.lines)
        text += l + eol;
    switch (p.bom) {
    case Bom::Utf16Le:
        return QByteArray("\xFF\xFE", 2) + QTextCodec::codecForName("UTF-16LE")->fromUnicode(text);
    case Bom::Utf16Be:
        return QByteArray("\xFE\xFF", 2) + QTextCodec::codecForName("UTF-16BE")->fromUnicode(text);
    case Bom::Utf8:
        return QByteArray("\xEF\xBB\xBF") + textToAnsi(text);
    case Bom::None:
        break;
    }
    return textToAnsi(text);
}

// The name of a "[Section]" line, or a null string for any other line.
QString sectionName(const QString& line)
{
    QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    int end = int(t.indexOf(QLatin1Char(']')));
    if (end < 0) // an unclosed bracket opens no section
        return {};
    QString name = t.mid(1, end - 1);
    name = name.trimmed();
    // "[]" is a section with an empty name. It must not come back null, because callers use
    // isNull() to tell where a section ends.
    return name.isNull() ? QStringLiteral("") : name;
}

// Splits a "key=value" line; false for lines without "=" or with an empty key.
bool keyLine(const QString& line, QString* key, QString* value)
{
    // The first "=" separates, so "a=b=c" has the key "a" and the value "b=c".
    int eq = int(line.indexOf(QLatin1Char('=')));
    if (eq < 0)
        return false;
    QString k = line.left(eq).trimmed();
    if (k.isEmpty() || k.startsWith(QLatin1Char('[')))
        return false;
    *key = k;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first "[section]" line, -1 when none.
int findSection(const QStringList& lines, const QString& section)
{
    for (int i = 0; i < lines.size(); ++i) {
        QString name = sectionName(lines[i]);
        if (!name.isNull() && sameName(name, section.trimmed()))
            return i;
    }
    return -1;
}

// Turns line breaks into blanks, CR LF into a single one, so that a name or value cannot spill
// into a further line of the file.
QString oneLine(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

} // namespace

int GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue, QString* out,
                            int size, const QString& file)
{
    // Stays in place on each path that finds nothing: unreadable file, missing section, missing
    // key.
    QString result = defaultValue;
    if (auto bytes = readWholeFile(file)) {
        ProfileText p = decode(*bytes);
        int start = findSection(p.lines, section);
        if (start >= 0) {
            for (int i = start + 1; i < p.lines.size(); ++i) {
                // The next section line ends the search, so a later section with the same name is
                // not looked at.
                if (!sectionName(p.lines[i]).isNull())
                    break;
                QString k, v;
                if (keyLine(p.lines[i], &k, &v) && sameName(k, key.trimmed())) {
                    // Needs two characters, since a lone quote is both front and back. Quotes that
                    // differ, as in 'abc", stay.
                    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
                        v.back() == v.front())
                        v = v.mid(1, v.size() - 2);
                    result = v;
                    break;
                }
            }
        }
    }
    if (size <= 0) {
        if (out)
            out->clear();
        return 0;
    }
    // One place is reserved for the terminator of a C buffer: with size 5, "abcdef" becomes "abcd"
    // and 4 is returned. The default value is cut in the same way.
    if (result.size() > size - 1)
        result.truncate(size - 1);
    if (out)
        *out = result;
    return int(result.size());
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file)
{
    const QString sec = oneLine(section).trimmed();
    const QString k = oneLine(key).trimmed();
    // A key containing "=" could not be found again, because keyLine() would split it at that
    // sign.
    if (sec.isEmpty() || k.isEmpty() || k.contains(QLatin1Char('=')) || file.isEmpty())
        return false;
    const QString v = oneLine(value);

    ProfileText p;
    // A missing file is created, but one that exists and cannot be read is an error; going on
    // would replace its contents with the new key alone.
    if (QFileInfo::exists(file)) {
        auto bytes = readWholeFile(file);
        if (!bytes)
            return false;
        p = decode(*bytes);
    }
    int start = findSection(p.lines, sec);
    if (start < 0) {
        p.lines << QStringLiteral("[") + sec + QStringLiteral("]") << k + QStringLiteral("=") + v;
        return writeWholeFile(file, encode(p));
    }
    // A new key goes after this line and so before the blank lines that set off the next section.
    // For "[A]", "x=1", "", "[B]" it is index 1, and the key is inserted at 2.
    int lastContent = start; // the section's last non-blank line
    int i = start + 1;
    for (; i < p.lines.size(); ++i) {
        if (!sectionName(p.lines[i]).isNull())
            break;
        QString lineKey;
        if (keyLine(p.lines[i], &lineKey, nullptr) && sameName(lineKey, k)) {
            const QString& line = p.lines[i];
            // Keeps the key's spelling from the file; the caller's may differ in letter case.
            p.lines[i] = line.left(line.indexOf(QLatin1Char('='))).trimmed() + QStringLiteral("=") + v;
            return writeWholeFile(file, encode(p));
        }
        if (!p.lines[i].trimmed().isEmpty())
            lastContent = i;
    }
    p.lines.insert(lastContent + 1, k + QStringLiteral("=") + v);
    return writeWholeFile(file, encode(p));
}

} // namespace qm::win
