/*
 * Cuts a calendar or address-book file into items by scanning its lines, and gives single items
 * back as text a library can parse. read() loads the bytes and hands them to fromBytes(), which
 * walks logical lines, notes the closed item components as byte ranges and groups those into
 * parts. itemText() and replaced() work from these offsets, so they hold only for the bytes that
 * were cut. Conversion to UTF-8 happens on the way out in itemText(); replaced() copies the bytes
 * around an item as they stand. componentsOf() runs the same cut over serialised text to strip
 * what surrounds its items.
 */
#include "platform/outlook/ItemFile.h"

#include <KCodecs>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextCodec>

#include <sys/stat.h>

namespace qm::outlook {

namespace {

constexpr qint64 kMaxLine = 1 << 20;
// More than any real card holds; the library's checks grow with the square of a card's lines.
constexpr int kMaxCardProperties = 1000;

bool startsWithNoCase(const QByteArray& s, const char* prefix)
{
    // A shorter s cannot match: its terminating zero differs from the prefix before the count runs
    // out.
    return qstrnicmp(s.constData(), prefix, int(qstrlen(prefix))) == 0;
}

// One property line with its folded continuation lines (and, in vCard 2.1, quoted-printable soft
// line breaks): [begin, next) in the file, text without line ends.
struct Logical {
    qint64 begin = 0;
    qint64 next = 0;
    QByteArray first; // the first physical line, without its line end
    QByteArray text;  // unfolded
};

// One line from at, without its LF or CR LF; *next is where the following line starts, or end.
// With "UID:1\r\n" at 0 the LF is at 6, so *next is 7 and the text is the first 5 bytes. For at <
// end, *next is past at, which is what lets the scanning loops finish.
QByteArray physicalAt(const QByteArray& b, qint64 at, qint64 end, qint64* next)
{
    qint64 nl = b.indexOf('\n', int(at));
    if (nl < 0 || nl >= end) {
        nl = end;
        *next = end;
    } else {
        *next = nl + 1;
    }
    qint64 stop = nl;
    if (stop > at && b.at(int(stop - 1)) == '\r')
        --stop;
    return b.mid(int(at), int(stop - at));
}

// The name and parameters of a property line: the text before the first ':' outside quotes.
QByteArray nameAndParams(const QByteArray& line)
{
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c == '"')
            quoted = !quoted;
        else if (c == ':' && !quoted)
            return line.left(i);
    }
    // A line with no ':' counts as all name, which makes valueOf() give an empty value for it.
    return line;
}

// The parameters are cut off before the group is looked for, otherwise a dot inside a parameter
// value would be taken for the group's dot. "item1.TEL;TYPE=home:123" becomes "item1.TEL", then
// "TEL".
QByteArray propertyName(const QByteArray& line)
{
    QByteArray n = nameAndParams(line);
    const int semi = n.indexOf(';');
    if (semi >= 0)
        n.truncate(semi);
    const int dot = n.lastIndexOf('.'); // vCard groups: "item1.EMAIL"
    if (dot >= 0)
        n = n.mid(dot + 1);
    return n.trimmed().toUpper();
}

// The first parameter of that name, without its surrounding quotes, or empty when there is none.
// param has to be given in upper case, since only the line's side is folded.
QByteArray paramValue(const QByteArray& line, const char* param)
{
    const QList<QByteArray> params = nameAndParams(line).split(';');
    for (int i = 1; i < params.size(); ++i) {
        const int eq = params[i].indexOf('=');
        if (eq > 0 && params[i].left(eq).trimmed().toUpper() == param) {
            QByteArray v = params[i].mid(eq + 1).trimmed();
            if (v.startsWith('"') && v.endsWith('"') && v.size() >= 2)
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

bool isQuotedPrintable(const QByteArray& line)
{
    // Searching the whole head finds both "ENCODING=QUOTED-PRINTABLE" and the bare
    // "QUOTED-PRINTABLE" that vCard 2.1 allows.
    const QByteArray head = nameAndParams(line).toUpper();
    return head.contains("QUOTED-PRINTABLE");
}

QByteArray valueOf(const QByteArray& text) { return text.mid(nameAndParams(text).size() + 1).trimmed(); }

bool isEndCard(const QByteArray& physical) { return physical.trimmed().toUpper() == "END:VCARD"; }

// Gathers one property from at. text is the joined form used for looking at names and values,
// while [begin, next) still covers the raw bytes with their folds, which is what gets copied or
// converted.
Logical logicalAt(const QByteArray& b, qint64 at, qint64 end, bool card)
{
    Logical l;
    l.begin = at;
    qint64 next = 0;
    l.first = physicalAt(b, at, end, &next);
    l.text = l.first;
    // Decided from the first physical line alone. Outside quoted-printable a trailing '=' is
    // ordinary text, as at the end of Base64 data, and must not pull in the next line.
    const bool qp = card && isQuotedPrintable(l.first);
    while (next < end) {
        const char c = b.at(int(next));
        const bool folded = c == ' ' || c == '\t';
        const bool soft = qp && l.text.endsWith('=');
        if (!folded && !soft)
            break;
        qint64 after = 0;
        const QByteArray cont = physicalAt(b, next, end, &after);
        // A soft line break before the card's end would join the end into the value.
        if (soft && !folded && isEndCard(cont))
            break;
        // A soft break loses its '=' and takes the next line whole, so "ab=" and "cd" give "abcd";
        // a folded line loses just the one blank that marks the fold.
        if (soft && !folded) {
            l.text.chop(1);
            l.text += cont;
        } else {
            l.text += cont.mid(1);
        }
        next = after;
    }
    l.next = next;
    return l;
}

QString note(const QString& a, const QString& b) { return a.isEmpty() ? b : a + QStringLiteral("; ") + b; }

// The bytes of one property as UTF-8: its CHARSET when it names one, else Windows-1252 for text
// that is not UTF-8. A card's CHARSET is left to the vCard library, which honours it.
QByteArray toUtf8(const QByteArray& raw, const Logical& l, bool card, bool* guessed)
{
    const QByteArray charset = paramValue(l.first, "CHARSET");
    if (card && !charset.isEmpty())
        return raw;
    if (card && isQuotedPrintable(l.first)) {
        // The encoded bytes are ASCII; what they stand for may be Windows-1252.
        const QByteArray decoded = KCodecs::quotedPrintableDecode(valueOf(l.text));
        if (!isValidUtf8(decoded)) {
            *guessed = true;
            // The charset is declared instead of the value being re-encoded:
            // "NOTE;ENCODING=QUOTED-PRINTABLE:caf=E9" gets ";CHARSET=windows-1252" before its
            // colon, and the library does the decoding. raw starts with the same head as l.first,
            // so its size is the place to insert.
            const QByteArray head = nameAndParams(l.first);
            return head + ";CHARSET=windows-1252" + raw.mid(head.size());
        }
        return raw;
    }
    // Valid UTF-8 wins over a CHARSET that says otherwise, so such a line passes through
    // unchanged.
    if (isValidUtf8(raw))
        return raw;
    // An unknown charset name falls back to Windows-1252 as well, but *guessed is raised only when
    // the line named no charset.
    QTextCodec* codec = charset.isEmpty() ? nullptr : QTextCodec::codecForName(charset);
    if (!codec || codec->mibEnum() == 106) // a line that says UTF-8 but is not
        codec = QTextCodec::codecForName("windows-1252");
    *guessed = charset.isEmpty();
    return codec->toUnicode(raw).toUtf8();
}

// Every property of [from, to) converted to UTF-8.
QByteArray convertRange(const QByteArray& b, qint64 from, qint64 to, bool card, bool* guessed)
{
    QByteArray out;
    qint64 at = from;
    while (at < to) {
        // Each property is judged on its own, so in a file of mixed encodings the lines that are
        // UTF-8 already keep their bytes.
        const Logical l = logicalAt(b, at, to, card);
        out += toUtf8(b.mid(l.begin, l.next - l.begin), l, card, guessed);
        at = l.next;
    }
    return out;
}


} // namespace

bool hasHugeLine(const QByteArray& b)
{
    qint64 start = 0;
    while (start < b.size()) {
        qint64 nl = b.indexOf('\n', start);
        if (nl < 0)
            nl = b.size();
        // Counts physical lines without the LF: exactly 1048576 bytes still pass, one more does
        // not. Folded lines are not added up.
        if (nl - start > kMaxLine)
            return true;
        start = nl + 1;
    }
    return false;
}

bool isValidUtf8(const QByteArray& bytes)
{
    QTextCodec::ConverterState state;
    // The decoded text is thrown away; the call is made for the counters it leaves in state. Empty
    // input is valid.
    QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    // A sequence cut off by the end is left in the converter's state, not counted as invalid.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

std::shared_ptr<const ItemFile> ItemFile::read(const QString& path, int folderType, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot be read");
        return nullptr;
    }
    const QFileInfo fi(f);
    // Taken from the open handle before the bytes are read. If the file is written to meanwhile,
    // the noted time is the older one, so a later comparison shows a change instead of hiding it.
    struct stat st {};
    const bool statted = ::fstat(f.handle(), &st) == 0;
    auto file = fromBytes(f.readAll(), path.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive), folderType, error);
    if (!file)
        return nullptr;
    // Casting const away is allowed here because fromBytes() creates the object non-const, and
    // nobody else holds it yet.
    auto own = std::const_pointer_cast<ItemFile>(file);
    own->size_ = fi.size();
    own->mtime_ = fi.lastModified();
    if (statted) {
        own->mtimeNs_ = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        own->inode_ = qint64(st.st_ino);
    }
    return file;
}

const QByteArray& ItemFile::digest() const
{
    // Empty means not worked out yet. An MD5 digest has 16 bytes even for empty input, so the test
    // cannot mistake a finished one. The reference lives as long as this object.
    if (digest_.isEmpty())
        digest_ = QCryptographicHash::hash(bytes_, QCryptographicHash::Md5);
    return digest_;
}

std::shared_ptr<const ItemFile> ItemFile::fromBytes(QByteArray bytes, bool card, int folderType, QString* error)
{
    // A zero byte also turns away UTF-16 text, whose ASCII characters each carry one.
    if (bytes.contains('\0')) {
        *error = QStringLiteral("not text");
        return nullptr;
    }
    if (hasHugeLine(bytes)) {
        *error = QStringLiteral("line too long");
        return nullptr;
    }
    auto file = std::make_shared<ItemFile>();
    file->bytes_ = std::move(bytes);
    file->card_ = card;
    // Offsets from here on refer to the stored copy; bytes has been moved from.
    const QByteArray& b = file->bytes_;
    struct Component {
        qint64 begin, end;
        QByteArray name, uid, kindText;
        bool override = false;
    };
    QList<Component> comps;
    // Names of the open BEGINs, outermost first. compDepth is the stack's size just inside the
    // current item, -1 outside one. In a VEVENT within a VCALENDAR it is 2; a VALARM in it makes
    // the size 3, so the alarm's own lines are not read as the event's.
    QList<QByteArray> stack;
    Component cur;
    int compDepth = -1;
    qint64 at = 0;
    qint64 lastCalendarEnd = -1;
    while (at < b.size()) {
        const Logical l = logicalAt(b, at, b.size(), card);
        at = l.next;
        const QByteArray t = l.text.trimmed();
        if (startsWithNoCase(t, "BEGIN:")) {
            const QByteArray name = t.mid(6).trimmed().toUpper();
            // A card counts only at the top level, so one nested in another stays part of the
            // outer card. Calendar items must sit directly in a VCALENDAR, which leaves VTIMEZONE
            // out of the items.
            const bool item = card ? name == "VCARD" && stack.isEmpty()
                                   : stack.size() == 1 && stack.first() == "VCALENDAR" &&
                                         (name == "VEVENT" || name == "VTODO" || name == "VJOURNAL");
            stack.append(name);
            if (item) {
                cur = Component();
                cur.begin = l.begin;
                cur.name = name;
                compDepth = int(stack.size());
            }
            continue;
        }
        if (startsWithNoCase(t, "END:")) {
            const QByteArray name = t.mid(4).trimmed().toUpper();
            // A stray END closes up to its BEGIN; one with no BEGIN is ignored.
            const int open = int(stack.lastIndexOf(name));
            if (open < 0)
                continue;
            // The END closes the current item or something around it. Only its own END (compDepth
            // == open + 1) records it: with VCALENDAR and VEVENT open, END:VEVENT gives open = 1
            // and 2 == 2, while END:VCALENDAR gives open = 0 and the unfinished event is dropped.
            if (compDepth > open) {
                if (compDepth == open + 1) {
                    cur.end = l.next;
                    comps.append(cur);
                }
                compDepth = -1;
            }
            stack.erase(stack.begin() + open, stack.end());
            if (!card && name == "VCALENDAR")
                lastCalendarEnd = l.begin;
            continue;
        }
        if (compDepth < 0 || int(stack.size()) != compDepth)
            continue;
        const QByteArray prop = propertyName(l.text);
        if (prop == "UID")
            cur.uid = valueOf(l.text);
        else if (prop == "RECURRENCE-ID")
            cur.override = true;
        else if (prop == "KIND" || prop == "X-QM-KIND")
            cur.kindText = valueOf(l.text).toUpper();
    }
    // A calendar needs a closed VCALENDAR, because its END is where itemText() puts the
    // components. One without items passes here and fails below as holding no item.
    if (card ? comps.isEmpty() : lastCalendarEnd < 0) {
        *error = card ? QStringLiteral("not a vCard") : QStringLiteral("not an iCalendar file");
        return nullptr;
    }
    // Components of one UID are one item: a series and its changed occurrences.
    QHash<QByteArray, int> byUid;
    // masters and ranges run in step: the same index means the same item.
    QList<Component> masters;
    QList<QList<QPair<qint64, qint64>>> ranges;
    for (const Component& c : comps) {
        // Cards are kept apart even when they share a UID, and so are components without one.
        const int known = c.uid.isEmpty() || card ? -1 : byUid.value(c.uid, -1);
        if (known >= 0) {
            ranges[known].append({c.begin, c.end});
            // A changed occurrence may stand before its series. It holds the place until the
            // component without RECURRENCE-ID turns up and takes over, while the ranges of both
            // are kept.
            if (masters[known].override && !c.override)
                masters[known] = c;
            continue;
        }
        if (!c.uid.isEmpty() && !card)
            byUid.insert(c.uid, int(masters.size()));
        masters.append(c);
        ranges.append({{c.begin, c.end}});
    }
    QHash<QString, int> keys;
    for (int i = 0; i < masters.size(); ++i) {
        const Component& c = masters[i];
        if (c.override)
            continue; // changed occurrences of a series the file does not hold
        Part p;
        p.uid = c.uid;
        p.ranges = ranges[i];
        if (card)
            p.kind = c.kindText == "GROUP" ? Kind::DistList : Kind::Contact;
        else if (c.name == "VTODO")
            p.kind = Kind::Task;
        else if (c.name == "VJOURNAL")
            p.kind = c.kindText == "NOTE" || (folderType == 5 && c.kindText.isEmpty()) ? Kind::Note : Kind::Journal;
        else
            p.kind = Kind::Appointment;
        // The first part keeps the empty key. Later ones use their UID, or their position when it
        // is missing or taken: three cards that share the UID "a" get "", "#a" and "#2".
        if (!file->parts_.isEmpty()) {
            QString key = c.uid.isEmpty() ? QString() : QStringLiteral("#") + QString::fromUtf8(c.uid);
            if (key.isEmpty() || keys.contains(key))
                key = QStringLiteral("#%1").arg(file->parts_.size());
            p.key = key;
        }
        keys.insert(p.key, 1);
        file->parts_.append(p);
    }
    if (file->parts_.isEmpty()) {
        *error = QStringLiteral("holds no item");
        return nullptr;
    }
    if (!card) {
        // The calendar around the items: its own lines and time zones, the components taken out.
        qint64 from = 0, removedBefore = 0;
        // comps is in file order without overlaps, so one forward pass copies the gaps. With an
        // event at [100, 300) and the last END:VCALENDAR at 400, 200 bytes go and insertAt_ is
        // 200. Components after that END do not shift it, hence the test.
        for (const Component& c : comps) {
            file->shell_ += b.mid(int(from), int(c.begin - from));
            from = c.end;
            if (c.end <= lastCalendarEnd)
                removedBefore += c.end - c.begin;
        }
        file->shell_ += b.mid(int(from));
        file->insertAt_ = lastCalendarEnd - removedBefore;
    }
    return file;
}

// The empty key finds the first part; -1 means no part has the key.
int ItemFile::indexOfKey(const QString& key) const
{
    for (int i = 0; i < parts_.size(); ++i)
        if (parts_[i].key == key)
            return i;
    return -1;
}

QByteArray ItemFile::itemText(int part, QString* noteOut) const
{
    const Part& p = parts_.at(part);
    bool guessed = false;
    QString n;
    QByteArray out;
    if (!card_) {
        QByteArray comps;
        for (const auto& r : p.ranges)
            comps += bytes_.mid(r.first, r.second - r.first);
        // The item goes in just before the last END:VCALENDAR, so the calendar's time zones come
        // with it. For a series, comps holds the master and its changed occurrences in file order.
        const QByteArray raw = shell_.left(insertAt_) + comps + shell_.mid(insertAt_);
        out = isValidUtf8(raw) ? raw : convertRange(raw, 0, raw.size(), false, &guessed);
    } else {
        // A card has exactly one range, as fromBytes() does not merge cards.
        const qint64 from = p.ranges.first().first, to = p.ranges.first().second;
        const QByteArray whole = bytes_.mid(int(from), int(to - from));
        // The usual card needs none of the guards below.
        if (whole.count('\n') <= kMaxCardProperties && isValidUtf8(whole) &&
            !whole.toUpper().contains("QUOTED-PRINTABLE")) {
            if (noteOut)
                noteOut->clear();
            return whole.endsWith('\n') ? whole : whole + "\r\n";
        }
        int props = 0;
        qint64 at = from;
        while (at < to) {
            const Logical l = logicalAt(bytes_, at, to, true);
            at = l.next;
            const QByteArray t = l.text.trimmed();
            // These lines are not counted as properties, so a card that is cut still gets its END.
            if (startsWithNoCase(t, "BEGIN:") || startsWithNoCase(t, "END:")) {
                out += l.first.trimmed() + "\r\n";
                continue;
            }
            // The note is added once, at property 1001; that one and the ones after it are
            // skipped.
            if (++props > kMaxCardProperties) {
                if (props == kMaxCardProperties + 1)
                    n = note(n, QStringLiteral("cut after %1 properties").arg(kMaxCardProperties));
                continue;
            }
            QByteArray raw = bytes_.mid(l.begin, l.next - l.begin);
            if (isQuotedPrintable(l.first)) {
                // A soft line break with nothing after it makes the library read past the card.
                while (raw.endsWith('\n') || raw.endsWith('\r') || raw.endsWith('=') || raw.endsWith(' ') ||
                       raw.endsWith('\t'))
                    raw.chop(1);
                // The loop above took the line end too, and without a new one the next property
                // would run into this value.
                raw += "\r\n";
            } else if (!raw.endsWith('\n')) {
                raw += "\r\n";
            }
            out += toUtf8(raw, l, true, &guessed);
        }
        if (!out.trimmed().toUpper().endsWith("END:VCARD"))
            out += "END:VCARD\r\n";
    }
    if (guessed)
        n = note(n, QStringLiteral("text not in UTF-8 read as Windows-1252"));
    if (noteOut)
        *noteOut = n;
    return out;
}

// replacement takes the place of the first range and the other ranges are dropped. With [100, 300)
// and [500, 600) the result is bytes 0 to 100, replacement, 300 to 500, then 600 onwards. A range
// includes the line end after its END line, so replacement has to bring its own.
QByteArray ItemFile::replaced(int part, const QByteArray& replacement) const
{
    auto ranges = parts_.at(part).ranges;
    // The copy runs forward only, so the ranges must ascend.
    std::sort(ranges.begin(), ranges.end());
    QByteArray out;
    qint64 from = 0;
    for (int i = 0; i < ranges.size(); ++i) {
        out += bytes_.mid(from, ranges[i].first - from);
        if (i == 0)
            out += replacement;
        from = ranges[i].second;
    }
    return out + bytes_.mid(from);
}

// Gives text of the form replaced() takes, without the VCALENDAR lines or time zones. Components
// come out item by item, so those of one UID stand together. Text that cannot be cut gives an
// empty result, which replaced() would treat as a removal, so check for it first.
QByteArray ItemFile::componentsOf(const QByteArray& serialised, bool card)
{
    QString error;
    // The folder type affects only a part's kind, which is not used here. The bytes are stored
    // unchanged, so the ranges fit serialised too.
    const auto f = fromBytes(serialised, card, 0, &error);
    if (!f)
        return {};
    QByteArray out;
    for (const Part& p : f->parts())
        for (const auto& r : p.ranges)
            out += serialised.mid(r.first, r.second - r.first);
    return out;
}

} // namespace qm::outlook
