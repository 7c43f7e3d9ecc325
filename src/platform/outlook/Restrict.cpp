/*
 * Reads a filter text into terms and tests items against them. Filter::parse() drives a Reader
 * over the text, one term and one joiner at a time, and stores groups of "and" terms as
 * alternatives; parseFilterDate() gives a quoted value its date. matches() fetches fields from an
 * item and compares by the kind of value found. judgeSpan() and window() look at the terms alone,
 * so a caller can narrow its work beforehand, but neither replaces matches().
 */
#include "platform/outlook/Restrict.h"

#include "platform/automation/Error.h"
#include "platform/automation/Locale.h"
#include "platform/automation/Variant.h"
#include "platform/outlook/Item.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

namespace qm::outlook {

using automation::Variant;
using automation::VarKind;
namespace err = automation::err;

QDateTime parseFilterDate(const QString& text)
{
    const QString t = text.trimmed();
    const QLocale loc = QLocale::system();
    const int blank = t.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? t : t.left(blank);
    const QString timePart = blank < 0 ? QString() : t.mid(blank + 1).trimmed();
    // Both short date formats are tried on the part before the first blank; the general parser
    // comes last and gets the whole text with its time.
    QDate d = loc.toDate(datePart, automation::shortDatePattern());
    if (!d.isValid())
        d = loc.toDate(datePart, loc.dateFormat(QLocale::ShortFormat));
    if (!d.isValid()) {
        const QDateTime any = automation::parseDateTime(t);
        return any.isValid() ? any : QDateTime();
    }
    QTime tm(0, 0);
    if (!timePart.isEmpty()) {
        // "h:mmAM" as the filter date text writes it, or a 24-hour "H:mm[:ss]".
        static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?$"));
        const auto m = re.match(timePart);
        // A good date with an unreadable time is refused as a whole and not taken as midnight.
        if (!m.hasMatch())
            return {};
        int h = m.captured(1).toInt();
        const int mi = m.captured(2).toInt();
        const QString ap = m.captured(4).toUpper();
        if (!ap.isEmpty()) {
            if (h < 1 || h > 12)
                return {};
            // 12 has to wrap to 0 first: 12:05AM gives hour 0, 12:05PM gives 12 and 2:30PM gives
            // 14.
            h = (h % 12) + (ap == QLatin1String("PM") ? 12 : 0);
        }
        tm = QTime(h, mi, m.captured(3).toInt());
        if (!tm.isValid())
            return {};
    }
    return QDateTime(d, tm);
}

namespace {

[[noreturn]] void refuse(const QString& text, const QString& at)
{
    automation::raise(err::Generic, QStringLiteral("Cannot parse condition. Error at \"%1\".").arg(at.isEmpty() ? text : at));
}

// Fields whose values are dates on every kind that has them: a text compared with them must be one.
bool isDateField(const QString& field)
{
    static const QSet<QString> names = {
        QStringLiteral("start"),        QStringLiteral("end"),          QStringLiteral("duedate"),
        QStringLiteral("startdate"),    QStringLiteral("datecompleted"), QStringLiteral("receivedtime"),
        QStringLiteral("senton"),       QStringLiteral("creationtime"), QStringLiteral("lastmodificationtime"),
        QStringLiteral("remindertime"), QStringLiteral("replytime"),
    };
    return names.contains(field.toLower());
}

// A hand-written scanner: the grammar is this object model's own.
class Reader {
public:
    explicit Reader(const QString& text) : s_(text) {}

    void skipBlanks()
    {
        while (p_ < s_.size() && s_[p_].isSpace())
            ++p_;
    }
    bool atEnd()
    {
        skipBlanks();
        return p_ >= s_.size();
    }
    QString rest() const { return s_.mid(p_); }

    Filter::Term term()
    {
        skipBlanks();
        if (p_ >= s_.size() || s_[p_] != QLatin1Char('['))
            refuse(s_, rest());
        const int close = s_.indexOf(QLatin1Char(']'), p_ + 1);
        if (close < 0)
            refuse(s_, rest());
        Filter::Term t;
        t.field = s_.mid(p_ + 1, close - p_ - 1).trimmed();
        if (t.field.isEmpty() || t.field.contains(QLatin1Char('[')))
            refuse(s_, rest());
        p_ = close + 1;
        skipBlanks();
        // The two-character operators must be tried first, or "<=" would be taken as "<" with "="
        // left where the value belongs.
        for (const char* op : {"<=", ">=", "<>", "<", ">", "="}) {
            const QLatin1String o(op);
            if (s_.midRef(p_, o.size()) == o) {
                t.op = o;
                p_ += o.size();
                break;
            }
        }
        if (t.op.isEmpty())
            refuse(s_, rest());
        skipBlanks();
        if (p_ < s_.size() && (s_[p_] == QLatin1Char('\'') || s_[p_] == QLatin1Char('"'))) {
            t.text = quoted();
            // The text is tried as a date whatever the field is. An invalid one is an error here
            // only for the known date fields, since the kind of another field shows only when an
            // item is read.
            t.date = parseFilterDate(t.text);
            if (isDateField(t.field) && !t.date.isValid())
                refuse(s_, t.text);
        } else {
            // Unquoted values are whole numbers. A lone '-', a word or a number beyond 64 bits
            // fails toLongLong(), and 1.5 stops after the 1, so that parse() refuses ".5" for want
            // of a joiner.
            const int from = p_;
            if (p_ < s_.size() && s_[p_] == QLatin1Char('-'))
                ++p_;
            while (p_ < s_.size() && s_[p_].isDigit())
                ++p_;
            bool ok = false;
            t.number = s_.mid(from, p_ - from).toLongLong(&ok);
            if (!ok)
                refuse(s_, s_.mid(from));
            t.isNumber = true;
        }
        return t;
    }

    // "and" or "or" followed by a blank; empty when neither stands here.
    QString joiner()
    {
        skipBlanks();
        for (const char* w : {"and", "or"}) {
            const QLatin1String j(w);
            // The blank required behind the word keeps "order" from being read as "or".
            if (s_.midRef(p_, j.size()) == j && p_ + j.size() < s_.size() && s_[p_ + j.size()].isSpace()) {
                p_ += j.size();
                return j;
            }
        }
        return {};
    }

private:
    // A text in single or double quotes; the quote doubled stands for itself.
    QString quoted()
    {
        const QChar q = s_[p_++];
        QString out;
        while (p_ < s_.size()) {
            if (s_[p_] == q) {
                if (p_ + 1 < s_.size() && s_[p_ + 1] == q) {
                    out += q;
                    p_ += 2;
                    continue;
                }
                ++p_;
                return out;
            }
            out += s_[p_++];
        }
        refuse(s_, out);
    }

    // A reference, so the text must outlive the reader, as the argument of parse() does.
    const QString& s_;
    int p_ = 0;
};

} // namespace

Filter Filter::parse(const QString& text)
{
    Filter f;
    Reader r(text);
    if (r.atEnd())
        refuse(text, text);
    QList<Term> current;
    while (true) {
        current.append(r.term());
        if (r.atEnd())
            break;
        const QString j = r.joiner();
        if (j.isEmpty())
            refuse(text, r.rest());
        // "or" closes the current group, so "and" binds tighter: a and b or c gives one group of a
        // and b and a second of c. A joiner at the very end is refused by the next term().
        if (j == QLatin1String("or")) {
            f.alternatives_.append(current);
            current.clear();
        }
    }
    f.alternatives_.append(current);
    return f;
}

namespace {

template <class T>
bool compare(const T& a, const T& b, const QString& op)
{
    if (op == QLatin1String("="))
        return a == b;
    if (op == QLatin1String("<>"))
        return a != b;
    if (op == QLatin1String("<"))
        return a < b;
    if (op == QLatin1String("<="))
        return a <= b;
    if (op == QLatin1String(">"))
        return a > b;
    return a >= b;
}

// Dates compare to the minute, on the wall clock.
qint64 toMinute(const QDateTime& d) { return wallKey(d) / 60000; }

bool termMatches(Item& item, const Filter::Term& t)
{
    Variant v;
    try {
        v = item.get(t.field);
    } catch (const automation::AutomationError&) {
        return false; // an item without the field does not match
    }
    // An empty value fails under each operator, "<>" included.
    if (v.isEmpty())
        return false;
    if (t.isNumber) {
        if (!v.isNumeric())
            return false;
        return compare(qint64(v.toLongLong()), t.number, t.op);
    }
    if (v.kind() == VarKind::Date) {
        // This stands outside the try, so it reaches the caller and is not taken for a missing
        // field. parse() has already refused such texts for the names in isDateField(), which
        // leaves other fields that hold dates.
        if (!t.date.isValid())
            automation::raise(err::Generic, QStringLiteral("Cannot parse condition. \"%1\" is no date.").arg(t.text));
        return compare(toMinute(v.toDate()), toMinute(t.date), t.op);
    }
    if (v.kind() == VarKind::NotADate)
        return false;
    // A quoted number is compared as a double, so '1.5' works here though an unquoted 1.5 does not
    // parse.
    if (v.isNumeric()) {
        bool ok = false;
        const double n = t.text.toDouble(&ok);
        return ok && compare(v.toDouble(), n, t.op);
    }
    if (v.kind() == VarKind::Bool) {
        // Other texts count as false, so even 'yes' equals a false value.
        const bool b = t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.text == QLatin1String("1");
        return compare(int(v.toBool()), int(b), t.op);
    }
    // Comparing the three-way result with 0 gives each operator its text order: "<" holds when the
    // value sorts before the text.
    return compare(v.toString().compare(t.text, Qt::CaseInsensitive), 0, t.op);
}

} // namespace

bool Filter::matches(Item& item) const
{
    // One alternative that holds in full is enough. Terms are read left to right up to the first
    // failure, so a later term that would raise may not be reached; judgeSpan() builds on this
    // order.
    for (const auto& alt : alternatives_) {
        bool all = true;
        for (const auto& t : alt)
            if (!termMatches(item, t)) {
                all = false;
                break;
            }
        if (all)
            return true;
    }
    return false;
}

Filter::Verdict Filter::judgeSpan(qint64 startLo, qint64 startHi, qint64 endLo, qint64 endHi) const
{
    // A text that is no date raises on a field whose value turns out to be one.
    const auto mayRaise = [](const Term& t) { return !t.isNumber && !t.date.isValid(); };
    // True when the term fails for every value in [lo, hi].
    const auto fails = [&](const Term& t) {
        if (t.isNumber || !t.date.isValid())
            return false;
        qint64 lo, hi;
        if (t.field.compare(QLatin1String("Start"), Qt::CaseInsensitive) == 0) {
            lo = startLo;
            hi = startHi;
        } else if (t.field.compare(QLatin1String("End"), Qt::CaseInsensitive) == 0) {
            lo = endLo;
            hi = endHi;
        } else {
            return false;
        }
        const qint64 d = toMinute(t.date);
        // Each test asks whether even the most favourable minute fails. With lo 600 and hi 660,
        // "<" against 600 fails since lo is not below it, while "<=" stays open because 600 itself
        // would pass.
        if (t.op == QLatin1String("="))
            return d < lo || d > hi;
        if (t.op == QLatin1String("<>"))
            return lo == d && hi == d;
        if (t.op == QLatin1String("<"))
            return lo >= d;
        if (t.op == QLatin1String("<="))
            return lo > d;
        if (t.op == QLatin1String(">"))
            return hi <= d;
        return hi < d;
    };
    if (alternatives_.size() == 1) {
        // Terms are read in order up to the first that fails.
        for (const auto& t : alternatives_.first()) {
            // A term that surely fails stops matches() before later terms are read, so a raising
            // term behind it does not matter, but one in front does.
            if (fails(t))
                return Verdict::Fails;
            if (mayRaise(t))
                return Verdict::Unknown;
        }
        return Verdict::Open;
    }
    bool allFail = true;
    for (const auto& alt : alternatives_) {
        bool altFails = false;
        for (const auto& t : alt) {
            // With several alternatives a term that may raise gives Unknown wherever it stands.
            // Otherwise one failing term sinks its alternative, and all alternatives must sink for
            // Fails.
            if (mayRaise(t))
                return Verdict::Unknown;
            altFails = altFails || fails(t);
        }
        allFail = allFail && altFails;
    }
    return allFail ? Verdict::Fails : Verdict::Open;
}

void Filter::window(QDateTime* from, QDateTime* to) const
{
    *from = QDateTime();
    *to = QDateTime();
    // Another alternative could match outside the dates of the first, so "or" leaves the window
    // open.
    if (alternatives_.size() != 1)
        return;
    for (const auto& t : alternatives_.first()) {
        if (!t.date.isValid())
            continue;
        const QString f = t.field.toLower();
        if (f != QLatin1String("start") && f != QLatin1String("end"))
            continue;
        // The loosest bound wins: [Start] before 5 May and [End] before 7 May set the upper end to
        // 7 May, and lower bounds keep the earliest date. The window can be wider than the filter;
        // "=" and "<>" set no bound.
        if (t.op.startsWith(QLatin1Char('<')) && (!to->isValid() || t.date > *to))
            *to = t.date;
        if (t.op.startsWith(QLatin1Char('>')) && (!from->isValid() || t.date < *from))
            *from = t.date;
    }
}

} // namespace qm::outlook
