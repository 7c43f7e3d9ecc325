// The members of the seven item kinds, by name.
#include "platform/automation/Locale.h"
#include "platform/outlook/Application.h"
#include "platform/outlook/Collections.h"
#include "platform/outlook/ContactProps.h"
#include "platform/outlook/Item.h"
#include "platform/outlook/Store.h"

#include <KCalendarCore/Event>
#include <KCalendarCore/Journal>
#include <KCalendarCore/Todo>
#include <KMime/Headers>
#include <KMime/KMimeMessage>

#include <QFileInfo>

#include <map>

namespace qm::outlook {

using automation::Args;
using automation::DispatchTable;
using automation::ObjectPtr;
using automation::Variant;
namespace err = automation::err;
using KCalendarCore::Incidence;
using Table = DispatchTable<Item>;

namespace {

// A null message and a missing header both give an empty string, so callers test isEmpty() and
// need no null check of their own.
QString headerText(const KMime::Message::Ptr& m, const char* name)
{
    auto* h = m ? m->headerByType(name) : nullptr;
    return h ? h->asUnicodeString().trimmed() : QString();
}

// Takes the date part of a header, such as the tail of a Received line. Text that cannot be parsed
// leaves the result invalid, and ReceivedTime tests for that before it uses the value.
QDateTime parseRfcDate(const QString& text)
{
    KMime::Headers::Date d;
    d.from7BitString(text.trimmed().toLatin1());
    return d.dateTime();
}

// The address stands in for a missing display name, so a list of names has no blank entry as long
// as one of the two is known.
QString personName(const QString& name, const QString& email) { return name.isEmpty() ? email : name; }

// Joins with "; ", the separator the To setter accepts when it turns semicolons into commas.
QString joinMailboxes(const QVector<KMime::Types::Mailbox>& list)
{
    QStringList names;
    for (const auto& mb : list)
        names << personName(mb.name(), QString::fromLatin1(mb.address()));
    return names.join(QStringLiteral("; "));
}

// Raises instead of returning null, which is why callers dereference the result without a check.
// It suits calendar kinds; mail and contacts go through head, full and addr.
Incidence::Ptr inc(Item& i)
{
    auto p = i.incidence();
    if (!p)
        automation::raise(err::Automation, QStringLiteral("The item cannot be read."));
    return p;
}
// Gives null when the incidence is of another type. endOf tests for that, while the appointment
// members dereference the result directly, so an item of that kind must hold an Event.
KCalendarCore::Event::Ptr ev(Item& i) { return inc(i).dynamicCast<KCalendarCore::Event>(); }
KCalendarCore::Todo::Ptr todo(Item& i) { return inc(i).dynamicCast<KCalendarCore::Todo>(); }
// The first reminder that is on, or none.
KCalendarCore::Alarm::Ptr firstAlarm(Item& i)
{
    for (const auto& a : inc(i)->alarms())
        if (a->enabled())
            return a;
    return {};
}
// Contacts and distribution lists both live in an Addressee, so the two kinds share their branches
// in the functions below.
KContacts::Addressee& addr(Item& i) { return contacts::addresseeOf(i); }
// For members that need header fields alone. Those that read or change the body call full instead.
KMime::Message::Ptr head(Item& i)
{
    auto m = i.headers();
    if (!m)
        automation::raise(err::Automation, QStringLiteral("The item cannot be read."));
    return m;
}
// Gives the message with its body. bodyPart returns raw pointers into this tree, so the caller
// must hold the returned pointer for as long as it uses a part.
KMime::Message::Ptr full(Item& i)
{
    auto m = i.message();
    if (!m)
        automation::raise(err::Automation, QStringLiteral("The item cannot be read."));
    return m;
}

QString x(Item& i, const char* name) { return i.customProperty(QString::fromLatin1(name)); }
// Empty and non-numeric text both give the default. Callers that must know whether a value was
// stored pass -1 and test for v >= 0, so a stored negative number counts as not stored.
int xInt(Item& i, const char* name, int def)
{
    bool ok = false;
    const int v = x(i, name).toInt(&ok);
    return ok ? v : def;
}
// Accepts TRUE, FALSE, 1 and 0 in either case; other text, empty included, gives the default.
bool xBool(Item& i, const char* name, bool def)
{
    const QString v = x(i, name).toUpper();
    if (v == QLatin1String("TRUE") || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("FALSE") || v == QLatin1String("0"))
        return false;
    return def;
}
// Writes to whichever backing object the item has, tried in the order incidence, addressee,
// message. It marks the item dirty itself, so a setter that does nothing else, such as the note's
// Color, needs no markDirty of its own.
void setX(Item& i, const char* name, const QString& value)
{
    if (auto p = i.incidence())
        p->setNonKDECustomProperty(name, value);
    else if (auto* a = i.addresseeRef()) {
        // A contact's custom field is stored as an application and a name. "X-QM-IMPORTANCE" loses
        // its "X-" and is cut at the first dash, giving "QM" and "IMPORTANCE". Names passed here
        // for a contact must therefore have the form X-APP-NAME.
        QString n = QString::fromLatin1(name).mid(2);
        const int dash = n.indexOf(QLatin1Char('-'));
        a->insertCustom(n.left(dash), n.mid(dash + 1), value);
    } else if (auto m = i.message()) {
        auto* h = m->headerByType(name);
        if (!h) {
            h = new KMime::Headers::Generic(name);
            // The message takes ownership of the new header, so it must not be deleted here.
            m->appendHeader(h);
        }
        h->fromUnicodeString(value, "utf-8");
    }
    i.markDirty();
}

// Converts to local time before dropping the clock part, because the day can differ: 23:30 UTC is
// already the next day one hour further east. An invalid date becomes the automation layer's "no
// date" value rather than a midnight of nothing.
QDateTime dateOnly(const QDateTime& d)
{
    if (!d.isValid())
        return automation::noDate();
    return QDateTime(localTime(d).date(), QTime(0, 0));
}

// An occurrence carries its own times. Its incidence may describe the whole series, whose start is
// that of the first instance, so it must not be asked here.
QDateTime startOf(Item& i)
{
    if (i.isOccurrence())
        return i.occurrenceStart();
    auto p = inc(i);
    return localTime(p->dtStart(), p->allDay());
}

// Serves appointments and journal entries; an incidence that is neither an Event nor a Journal
// gets "no date". As in startOf, an occurrence answers from its own times before the incidence is
// looked at.
QDateTime endOf(Item& i)
{
    if (i.isOccurrence())
        return i.occurrenceEnd();
    if (auto e = ev(i)) {
        // KCalendarCore keeps the last day of an all-day event as inclusive, while the value
        // returned here is the first moment after it. An event on the 5th alone therefore ends on
        // the 6th, and without the added day its length would be zero.
        if (e->allDay())
            return localTime(e->dtEnd(), true).addDays(1);
        // With neither an end nor a duration the event ends where it starts, so Duration comes out
        // as 0.
        return e->hasEndDate() || e->hasDuration() ? localTime(e->dtEnd()) : localTime(e->dtStart());
    }
    if (auto j = inc(i).dynamicCast<KCalendarCore::Journal>()) {
        // A stored end wins over stored minutes. Without either, or with minutes that are not a
        // number, the entry ends at its start. A start of 10:00 with 45 stored minutes gives
        // 10:45.
        const QString end = x(i, "X-QM-END");
        if (!end.isEmpty())
            return localTime(QDateTime::fromString(end, Qt::ISODate));
        bool ok = false;
        const int mins = x(i, "X-QM-DURATION").toInt(&ok);
        return localTime(j->dtStart()).addSecs(ok ? mins * 60 : 0);
    }
    return automation::noDate();
}

// Maps each format's own scale to 0 for low, 1 for normal and 2 for high.
int importanceOf(Item& i)
{
    switch (i.kind()) {
    case Kind::Mail: {
        auto m = head(i);
        const QString imp = headerText(m, "Importance").toLower();
        if (imp == QLatin1String("high"))
            return 2;
        if (imp == QLatin1String("low"))
            return 0;
        // Reached when the Importance header is neither high nor low. Just the first character
        // counts, because the value often carries a label: "1 (Highest)" gives 1 and so high, "5"
        // gives low. A missing header converts to 0 and ends as normal.
        const int p = headerText(m, "X-Priority").left(1).toInt();
        return p == 1 || p == 2 ? 2 : p == 4 || p == 5 ? 0 : 1;
    }
    case Kind::Contact:
    case Kind::DistList: return xInt(i, "X-QM-IMPORTANCE", 1);
    default: {
        // iCalendar priorities run from 1, the most urgent, to 9, with 0 for undefined. So 1 to 4
        // are high, 6 to 9 low, and both 5 and 0 are normal. The Importance setter writes 1, 5 or
        // 9, which this reads back unchanged.
        const int p = inc(i)->priority();
        return p >= 1 && p <= 4 ? 2 : p >= 6 ? 0 : 1;
    }
    }
}

// Returns 0 for normal, 1 for personal, 2 for private and 3 for confidential. Contacts cannot give
// 1, since their secrecy types have no match for it.
int sensitivityOf(Item& i)
{
    switch (i.kind()) {
    case Kind::Mail: {
        const QString s = headerText(head(i), "Sensitivity").toLower();
        return s == QLatin1String("personal") ? 1 : s == QLatin1String("private") ? 2
               : s == QLatin1String("company-confidential")                     ? 3
                                                                                 : 0;
    }
    case Kind::Contact:
    case Kind::DistList:
        switch (addr(i).secrecy().type()) {
        case KContacts::Secrecy::Private: return 2;
        case KContacts::Secrecy::Confidential: return 3;
        default: return 0;
        }
    default: {
        auto p = inc(i);
        // iCalendar has no class for "personal", so a custom property carries it. It is tested
        // before the secrecy, which would otherwise answer first with 0, 2 or 3.
        if (p->nonKDECustomProperty("X-QM-SENSITIVITY") == QLatin1String("1"))
            return 1;
        return p->secrecy() == Incidence::SecrecyPrivate ? 2 : p->secrecy() == Incidence::SecrecyConfidential ? 3 : 0;
    }
    }
}

QString subjectOf(Item& i)
{
    switch (i.kind()) {
    case Kind::Mail: return head(i)->subject()->asUnicodeString();
    case Kind::Contact:
    case Kind::DistList: return addr(i).formattedName();
    // A note without a summary is titled by the first line of its text. Once the Subject setter
    // has stored a summary, that takes over and the title no longer follows the text.
    case Kind::Note: {
        const QString s = inc(i)->summary();
        if (!s.isEmpty())
            return s;
        return inc(i)->description().section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    default: return inc(i)->summary();
    }
}

// The first body part of a MIME type anywhere in the tree, attachments excepted: HTML often sits
// in an alternative part nested inside a related or mixed one, where the main-part lookup misses it.
KMime::Content* bodyPart(KMime::Content* c, const QByteArray& mime)
{
    if (!c)
        return nullptr;
    // The false argument asks for the header without creating it, so looking does not alter the
    // message. A multipart node is never a hit itself: its children are searched depth first, and
    // the first match in document order wins.
    if (c->contentType(false) && c->contentType(false)->isMultipart()) {
        for (KMime::Content* child : c->contents())
            if (KMime::Content* hit = bodyPart(child, mime))
                return hit;
        return nullptr;
    }
    if (auto* cd = c->contentDisposition(false); cd && cd->disposition() == KMime::Headers::CDattachment)
        return nullptr;
    // A part with no Content-Type header matches nothing here; bodyOf has a separate fallback for
    // messages without child parts.
    if (c->contentType(false) && c->contentType(false)->mimeType() == mime)
        return c;
    return nullptr;
}

// Plain text is preferred and HTML is converted only when there is none. Line ends go out as CRLF
// whatever the format stores, and the Body setter reverses this.
QString bodyOf(Item& i)
{
    switch (i.kind()) {
    case Kind::Mail: {
        auto m = full(i);
        if (auto* t = bodyPart(m.data(), "text/plain"))
            return crlf(t->decodedText());
        if (auto* h = bodyPart(m.data(), "text/html")) {
            return crlf(i.htmlAsText(h->decodedText()));
        }
        // Covers a message that is one single text part of another subtype, which the two searches
        // above do not match. A multipart message without a usable text part gives an empty body.
        if (m->contents().isEmpty() && m->contentType()->isText())
            return crlf(m->decodedText());
        return {};
    }
    case Kind::Contact:
    case Kind::DistList: return crlf(addr(i).note());
    default: return crlf(inc(i)->description());
    }
}

// Gives an empty string when the mail has no HTML part; nothing is built from the plain text.
QString htmlOf(Item& i)
{
    auto m = full(i);
    if (auto* h = bodyPart(m.data(), "text/html"))
        return crlf(h->decodedText());
    return {};
}

// Builds a minimal RTF document around plain text. Everything it emits is ASCII, so the RTFBody
// getter can convert the result with toLatin1 without losing characters.
QString rtfFromText(const QString& text)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Calibri;}}\\f0\\fs22 ");
    // bodyOf delivers CRLF. Dropping the CR first leaves one LF per line, and so one \par each.
    const QString plain = QString(text).remove(QLatin1Char('\r'));
    for (QChar c : plain) {
        // Backslash and braces are RTF syntax and would break the document if they went out bare.
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\par\r\n");
        else if (c.unicode() > 127)
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
        else
            out += c;
    }
    return out + QLatin1Char('}');
}

// Goes from the most specific source to the weakest and ends at the file's own time, so an item
// whose format records no creation date still gets an answer.
QDateTime creationOf(Item& i)
{
    switch (i.kind()) {
    case Kind::Mail: {
        auto m = head(i);
        const QString c = headerText(m, "X-QM-Created");
        if (!c.isEmpty())
            return localTime(QDateTime::fromString(c, Qt::ISODate));
        if (!i.isDraft()) {
            // Goes back through Item::get to reuse the header search of ReceivedTime. When that
            // finds no usable header its result is not of kind Date, and the search moves on to
            // the Date header. Drafts are kept out because ReceivedTime raises for them.
            const Variant r = i.get(QStringLiteral("ReceivedTime"));
            if (r.kind() == automation::VarKind::Date)
                return r.toDate();
        }
        if (m->date(false) && m->date()->dateTime().isValid())
            return localTime(m->date()->dateTime());
        return localTime(i.fileTime());
    }
    case Kind::Contact:
    case Kind::DistList: {
        const QString c = x(i, "X-QM-CREATED");
        if (!c.isEmpty())
            return localTime(QDateTime::fromString(c, Qt::ISODate));
        return localTime(i.fileTime());
    }
    default: {
        auto p = inc(i);
        // A creation stamp in 1970 or earlier counts as unset, so a zero epoch value is not
        // reported as a real date.
        if (p->created().isValid() && p->created().date().year() > 1970)
            return localTime(p->created());
        if (i.kind() == Kind::Note && p->dtStart().isValid())
            return localTime(p->dtStart());
        return localTime(i.fileTime());
    }
    }
}

// The revision or last-modified stamp inside the item wins over the file time, which can change
// when a file is merely copied. Mail has no such stamp here and uses the file time directly.
QDateTime modificationOf(Item& i)
{
    switch (i.kind()) {
    case Kind::Mail: return localTime(i.fileTime());
    case Kind::Contact:
    case Kind::DistList:
        return addr(i).revision().isValid() ? localTime(addr(i).revision()) : localTime(i.fileTime());
    default: {
        auto p = inc(i);
        return p->lastModified().isValid() ? localTime(p->lastModified()) : localTime(i.fileTime());
    }
    }
}

// Categories come out as one string joined by ", ", and the setter splits at commas. A category
// name that contains a comma would therefore be read back as two.
QString categoriesOf(Item& i)
{
    switch (i.kind()) {
    case Kind::Mail: return headerText(head(i), "Keywords");
    case Kind::Contact:
    case Kind::DistList: return addr(i).categories().join(QStringLiteral(", "));
    default: return inc(i)->categories().join(QStringLiteral(", "));
    }
}

// ---- recipients

class Recipients : public SimpleCollection {
public:
    // With failCount set the collection can still be obtained, but reading a member or enumerating
    // it raises. Scripts thus get the error on using an occurrence's recipients, not on fetching
    // the Recipients property.
    Recipients(QList<Variant> items, bool failCount) : SimpleCollection(QStringLiteral("Recipients"), std::move(items)), failCount_(failCount) {}
    Variant get(const QString& member, const Args& args) override
    {
        if (failCount_)
            automation::raise(err::Automation, QStringLiteral("The recipients of an occurrence cannot be read."));
        return SimpleCollection::get(member, args);
    }
    // Needs the same test as get, because enumeration does not pass through get and would
    // otherwise show an empty list.
    QList<Variant> enumerate() override
    {
        if (failCount_)
            automation::raise(err::Automation, QStringLiteral("The recipients of an occurrence cannot be read."));
        return items_;
    }

private:
    bool failCount_;
};

// Builds one uniform list from mail headers or from calendar attendees. Both the Recipients
// collection and the attendee name strings are made from it, so a change to a type number here
// also moves names between RequiredAttendees, OptionalAttendees and Resources.
QList<RecipientData> recipientsOf(Item& i)
{
    QList<RecipientData> out;
    if (i.kind() == Kind::Mail) {
        auto m = head(i);
        auto add = [&](KMime::Headers::Generics::AddressList* h, int type) {
            if (!h)
                return;
            for (const auto& mb : h->mailboxes())
                out.append({personName(mb.name(), QString::fromLatin1(mb.address())),
                            QString::fromLatin1(mb.address()), type, 0, {}, {}});
        };
        // Types are 1 for To, 2 for CC and 3 for BCC. Passing false keeps a missing header from
        // being created; add then receives null and returns.
        add(m->to(false), 1);
        add(m->cc(false), 2);
        add(m->bcc(false), 3);
        return out;
    }
    auto p = inc(i);
    const bool meeting = i.kind() == Kind::Appointment;
    // A meeting's organizer comes first, with type 0 and status 1. Since attendeeNames is asked
    // for types 1 to 3, the organizer does not show up in those strings.
    if (meeting && !p->organizer().isEmpty())
        out.append({personName(p->organizer().name(), p->organizer().email()), p->organizer().email(), 0, 1, {}, {}});
    for (const auto& a : p->attendees()) {
        // The organizer is often listed among the attendees too and would appear twice. The empty
        // test matters when neither has an address: two empty strings are equal, and an attendee
        // known by name alone would be dropped.
        if (meeting && a.email() == p->organizer().email() && !a.email().isEmpty())
            continue;
        int status = 0;
        switch (a.status()) {
        case KCalendarCore::Attendee::NeedsAction: status = 5; break;
        case KCalendarCore::Attendee::Tentative: status = 2; break;
        case KCalendarCore::Attendee::Accepted: status = 3; break;
        case KCalendarCore::Attendee::Declined: status = 4; break;
        default: break;
        }
        int type = 1;
        using A = KCalendarCore::Attendee;
        // The resource test comes before the optional one, so a room invited as optional is still
        // type 3.
        if (a.cuType() == A::Resource || a.cuType() == A::Room || a.role() == A::NonParticipant)
            type = 3;
        else if (a.role() == A::OptParticipant)
            type = 2;
        // The distinction by role applies to appointments; attendees of tasks and journal entries
        // are all type 1.
        out.append({personName(a.name(), a.email()), a.email(), meeting ? type : 1, status, {}, {}});
    }
    return out;
}

QString attendeeNames(Item& i, int type)
{
    QStringList names;
    for (const auto& r : recipientsOf(i))
        if (r.type == type)
            names << r.name;
    return names.join(QStringLiteral("; "));
}

// For an occurrence the list stays empty and the flag makes its use raise, so recipientsOf is not
// run at all.
Variant recipientsObject(Item& i)
{
    QList<Variant> list;
    if (!i.isOccurrence())
        for (const auto& r : recipientsOf(i))
            list.append(Variant(std::make_shared<Recipient>(r)));
    return Variant(std::static_pointer_cast<automation::Object>(std::make_shared<Recipients>(list, i.isOccurrence())));
}

// ---- user properties

struct UserProp {
    QString name;
    // Uses the same numbering as Field::type, since both are handed to ItemProperty in the same
    // position.
    int type;
    Variant value;
};

// Reads numbered custom properties of the form type|name|value, starting at 1. The first empty
// number ends the list, so numbering must have no gaps: with 1, 2 and 4 stored, the fourth is not
// found.
QList<UserProp> userProps(Item& i)
{
    QList<UserProp> out;
    const char* prefix = i.kind() == Kind::Mail ? "X-QM-UserProp-%1" : "X-QM-USERPROP-%1";
    for (int n = 1;; ++n) {
        const QString raw = i.customProperty(QString::fromLatin1(prefix).arg(n));
        if (raw.isEmpty())
            break;
        const QStringList parts = raw.split(QLatin1Char('|'));
        // A malformed entry is skipped without ending the list, unlike an empty one. An entry with
        // an empty value, such as "1|Project|", still splits into three parts and is kept.
        if (parts.size() < 3)
            continue;
        const int type = parts[0].toInt();
        // Takes everything after the second bar, so the value may itself contain bars:
        // "1|Path|a|b" gives the value "a|b". parts[2] would give just "a".
        const QString text = raw.section(QLatin1Char('|'), 2);
        Variant v = text;
        switch (type) {
        case 3:
        case 7:
        // A dot decides between a floating and a whole number: "2.5" becomes a double, "40" an
        // integer. Text that is not a number becomes 0.
        case 12: v = text.contains(QLatin1Char('.')) ? Variant(text.toDouble()) : Variant(text.toLongLong()); break;
        case 5: v = localTime(QDateTime::fromString(text, Qt::ISODate)); break;
        case 6: v = text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; break;
        case 14: v = automation::Currency::fromDouble(text.toDouble()); break;
        default: break;
        }
        out.append({parts[1], type, v});
    }
    return out;
}

// ---- links

class SimpleLink : public automation::Object {
public:
    // Keeps a strong pointer, so the linked item lives as long as a script holds the link.
    explicit SimpleLink(ItemPtr item) : item_(std::move(item)) {}
    QString typeName() const override { return QStringLiteral("Link"); }
    Variant get(const QString& member, const Args& args) override
    {
        const QString m = member.toLower();
        if (m == QLatin1String("item"))
            return Variant(item_);
        if (m == QLatin1String("name"))
            return item_->get(QStringLiteral("FullName"));
        if (m == QLatin1String("type"))
            return 40;
        return Object::get(member, args);
    }

private:
    ItemPtr item_;
};

// ---- the tables

struct Field {
    // Must match the name registered in the kind's table, because tableFor leaves out a field that
    // the table does not have.
    const char* name;
    int type;
};

// The order of ItemProperties: common first, then the kind's own.
const Field kCommonFields[] = {
    {"Class", 3},       {"EntryID", 1},    {"MessageClass", 1}, {"Subject", 1},
    {"Body", 1},        {"RTFBody", 0},    {"Categories", 11},  {"CreationTime", 5},
    {"LastModificationTime", 5},           {"Importance", 3},   {"Sensitivity", 3},
    {"Size", 3},        {"Saved", 6},
};
// A new appointment member shows up in ItemProperties only if it is added here as well as in
// addAppointment. Scripts that address properties by position depend on this order, so additions
// belong at the end.
const Field kAppointmentFields[] = {
    {"Start", 5}, {"End", 5}, {"AllDayEvent", 6}, {"Duration", 7}, {"Location", 1}, {"BusyStatus", 3},
    {"ReminderSet", 6}, {"ReminderMinutesBeforeStart", 3}, {"Organizer", 1}, {"MeetingStatus", 3},
    {"ResponseRequested", 6}, {"ResponseStatus", 3}, {"ReplyTime", 5}, {"RequiredAttendees", 1},
    {"OptionalAttendees", 1}, {"Resources", 1}, {"IsRecurring", 6}, {"RecurrenceState", 3},
};
const Field kTaskFields[] = {
    {"StartDate", 5}, {"DueDate", 5}, {"DateCompleted", 5}, {"PercentComplete", 12}, {"Status", 3},
    {"DelegationState", 3}, {"Ownership", 3}, {"ResponseState", 3}, {"ReminderSet", 6}, {"ReminderTime", 5},
    {"TeamTask", 6}, {"TotalWork", 7}, {"ActualWork", 7}, {"IsRecurring", 6}, {"Owner", 1},
};
const Field kJournalFields[] = {{"Type", 1}, {"Start", 5}, {"End", 5}, {"Duration", 7}};
const Field kNoteFields[] = {{"Color", 3}};
// Submitted and BodyFormat are not registered for reports, so they drop out of that list although
// they are named here.
const Field kMailFields[] = {
    {"To", 1}, {"CC", 1}, {"BCC", 1}, {"SenderName", 1}, {"SenderEmailAddress", 1}, {"ReceivedTime", 5},
    {"SentOn", 5}, {"Submitted", 6}, {"RemoteStatus", 3}, {"BodyFormat", 3}, {"HTMLBody", 1},
};

// Registers the members shared between kinds. The kind is tested while the table is being built;
// the functions themselves get the item at each call and keep no item, so one table can serve all
// items of its kind.
void addCommon(Table& t, Kind k)
{
    t.prop(QStringLiteral("Class"), [](Item& i, const Args&) { return Variant(i.itemClass()); });
    // The parent of an occurrence is its series, not a folder. An item in no folder answers with
    // an empty object reference instead of raising.
    t.prop(QStringLiteral("Parent"), [](Item& i, const Args&) -> Variant {
        if (i.isOccurrence())
            return Variant(i.master());
        if (auto f = i.folder())
            return Variant(f);
        return Variant::nothing();
    });
    t.prop(QStringLiteral("EntryID"), [](Item& i, const Args&) { return Variant(i.entryId()); });
    t.prop(QStringLiteral("MessageClass"), [](Item& i, const Args&) -> Variant {
        switch (i.kind()) {
        case Kind::Appointment: return QStringLiteral("IPM.Appointment");
        case Kind::Contact: return QStringLiteral("IPM.Contact");
        case Kind::DistList: return QStringLiteral("IPM.DistList");
        case Kind::Task: return QStringLiteral("IPM.Task");
        case Kind::Journal: return QStringLiteral("IPM.Activity");
        case Kind::Note: return QStringLiteral("IPM.StickyNote");
        case Kind::Mail: return i.itemClass() == 46 ? QStringLiteral("REPORT.IPM.Note") : QStringLiteral("IPM.Note");
        }
        return QString();
    });
    t.prop(QStringLiteral("Saved"), [](Item& i, const Args&) { return Variant(!i.isNew() && !i.isDirty()); });
    t.method(QStringLiteral("Display"), [](Item& i, const Args&) {
        auto app = Application::instance();
        if (!app)
            automation::raise(err::Automation, QStringLiteral("No window can be opened."));
        // Requires the item to be owned by a shared_ptr, as shared_from_this throws otherwise. The
        // same holds for Attachments, ItemProperties and the recurrence pattern.
        app->openInspector(std::static_pointer_cast<Item>(i.shared_from_this()));
        return Variant();
    });
    t.method(QStringLiteral("Delete"), [](Item& i, const Args&) {
        i.remove();
        return Variant();
    });
    t.method(QStringLiteral("Save"), [](Item& i, const Args&) {
        i.save();
        return Variant();
    });
    // The setter changes the loaded object and marks the item dirty; writing it out is left to a
    // separate Save. Body, Categories and the other setters work the same way.
    t.prop(
        QStringLiteral("Subject"), [](Item& i, const Args&) { return Variant(subjectOf(i)); },
        [](Item& i, const Variant& v, const Args&) {
            const QString s = v.toString();
            if (auto p = i.incidence())
                p->setSummary(s);
            else if (auto* a = i.addresseeRef())
                a->setFormattedName(s);
            else if (auto m = i.message())
                m->subject()->fromUnicodeString(s, "utf-8");
            i.markDirty();
        });
    t.prop(
        QStringLiteral("Body"), [](Item& i, const Args&) { return Variant(bodyOf(i)); },
        [](Item& i, const Variant& v, const Args&) {
            // Stores bare LF, since the getter adds the CR again through crlf.
            const QString s = QString(v.toString()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
            if (auto p = i.incidence())
                p->setDescription(s);
            else if (auto* a = i.addresseeRef())
                a->setNote(s);
            else if (auto m = i.message()) {
                // A message without child parts holds its text itself. With parts, the plain text
                // part is the one that is rewritten, and an HTML part keeps its old content.
                KMime::Content* part = m->contents().isEmpty() ? m.data() : m->mainBodyPart("text/plain");
                if (part) {
                    // The charset must be set before the text, because the text is encoded with
                    // the charset declared at that moment. Under a previous us-ascii, for example,
                    // accented letters would be lost.
                    part->contentType()->setCharset("utf-8");
                    part->fromUnicodeString(s);
                }
            }
            i.markDirty();
        });
    t.prop(QStringLiteral("RTFBody"), [](Item& i, const Args&) {
        QByteArray rtf = i.rtfBody();
        // RTF kept with the item is passed on as it is; otherwise a plain version is generated
        // from the body text, with no formatting carried over.
        if (rtf.isEmpty())
            rtf = rtfFromText(bodyOf(i)).toLatin1();
        return Variant(rtf);
    });
    t.prop(QStringLiteral("CreationTime"), [](Item& i, const Args&) { return Variant(creationOf(i)); });
    t.prop(QStringLiteral("LastModificationTime"), [](Item& i, const Args&) { return Variant(modificationOf(i)); });
    t.prop(
        QStringLiteral("Categories"), [](Item& i, const Args&) { return Variant(categoriesOf(i)); },
        [](Item& i, const Variant& v, const Args&) {
            QStringList cats;
            for (const QString& c : v.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
                cats << c.trimmed();
            if (auto p = i.incidence())
                p->setCategories(cats);
            else if (auto* a = i.addresseeRef())
                a->setCategories(cats);
            else
                setX(i, "Keywords", cats.join(QStringLiteral(", ")));
            i.markDirty();
        });
    t.prop(QStringLiteral("Size"), [](Item& i, const Args&) { return Variant(qint64(i.fileSize())); });
    // Notes get no Importance, Sensitivity or Attachments. tableFor then also leaves the first two
    // out of a note's ItemProperties.
    if (k != Kind::Note) {
        t.prop(
            QStringLiteral("Importance"), [](Item& i, const Args&) { return Variant(importanceOf(i)); },
            [](Item& i, const Variant& v, const Args&) {
                const int imp = v.toLong();
                if (auto p = i.incidence())
                    p->setPriority(imp == 2 ? 1 : imp == 0 ? 9 : 5);
                else if (i.addresseeRef())
                    setX(i, "X-QM-IMPORTANCE", QString::number(imp));
                else
                    setX(i, "Importance", imp == 2 ? QStringLiteral("high") : imp == 0 ? QStringLiteral("low") : QStringLiteral("normal"));
                i.markDirty();
            });
        t.prop(QStringLiteral("Sensitivity"), [](Item& i, const Args&) { return Variant(sensitivityOf(i)); });
        t.prop(QStringLiteral("Attachments"), [](Item& i, const Args&) {
            QList<Variant> list;
            int n = 0;
            // Attachments hold the item weakly, so a script that keeps one does not keep the item
            // alive. Their numbers start at 1, as automation collections count.
            std::weak_ptr<Item> weak = std::static_pointer_cast<Item>(i.shared_from_this());
            for (const auto& a : i.attachmentData(false))
                list.append(Variant(std::make_shared<Attachment>(a, ++n, weak)));
            return Variant(std::static_pointer_cast<automation::Object>(
                std::make_shared<SimpleCollection>(QStringLiteral("Attachments"), list)));
        });
    }
    t.prop(QStringLiteral("Links"), [](Item& i, const Args&) {
        QList<Variant> list;
        // Stored ids are looked up in the store of the item's folder. Without a folder, nothing
        // can be resolved and the collection is empty; an id that finds no item is left out, so
        // the count can be lower than the number of stored ids.
        Store* store = i.folder() ? i.folder()->store() : nullptr;
        for (const QString& id : i.customProperty(QStringLiteral("X-QM-LINKS")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            ItemPtr c = store ? store->itemFromId(id.trimmed()) : nullptr;
            if (c)
                list.append(Variant(std::make_shared<SimpleLink>(c)));
        }
        return Variant(std::static_pointer_cast<automation::Object>(
            std::make_shared<SimpleCollection>(QStringLiteral("Links"), list)));
    });
    if (k == Kind::Appointment || k == Kind::Task || k == Kind::Journal || k == Kind::Mail)
        t.prop(QStringLiteral("Recipients"), [](Item& i, const Args&) { return recipientsObject(i); });
}

void addAppointment(Table& t)
{
    t.prop(
        QStringLiteral("Start"), [](Item& i, const Args&) { return Variant(startOf(i)); },
        [](Item& i, const Variant& v, const Args&) {
            auto e = ev(i);
            // The length is measured before the start moves, so that the event shifts as a whole.
            // A meeting from 9:00 to 10:30 set to 14:00 then ends at 15:30; measured after
            // setDtStart, the difference would be taken from the new start.
            const qint64 len = e->dtStart().secsTo(e->dtEnd());
            e->setDtStart(v.toDate());
            e->setDtEnd(v.toDate().addSecs(len));
            i.markDirty();
        });
    t.prop(
        QStringLiteral("End"), [](Item& i, const Args&) { return Variant(endOf(i)); },
        [](Item& i, const Variant& v, const Args&) {
            // Moves the end alone, so the duration changes, whereas setting Start preserves it.
            ev(i)->setDtEnd(v.toDate());
            i.markDirty();
        });
    t.prop(QStringLiteral("AllDayEvent"), [](Item& i, const Args&) { return Variant(inc(i)->allDay()); });
    t.prop(QStringLiteral("Duration"), [](Item& i, const Args&) {
        // A length of zero or more seconds on the occurrence is used directly: 5400 gives 90
        // minutes. A negative one means it is not known, and the length is computed from start and
        // end. Leftover seconds are cut off.
        if (i.occurrenceLength() >= 0)
            return Variant(int(i.occurrenceLength() / 60));
        return Variant(int(startOf(i).secsTo(endOf(i)) / 60));
    });
    t.prop(QStringLiteral("BusyStatus"), [](Item& i, const Args&) {
        // A stored status wins because iCalendar knows just transparent and opaque, which map to 0
        // and 2. Values other than these two survive only in the custom property.
        const QString v = x(i, "X-QM-BUSY-STATUS");
        if (!v.isEmpty())
            return Variant(v.toInt());
        return Variant(ev(i)->transparency() == KCalendarCore::Event::Transparent ? 0 : 2);
    });
    t.prop(
        QStringLiteral("Location"), [](Item& i, const Args&) { return Variant(inc(i)->location()); },
        [](Item& i, const Variant& v, const Args&) {
            inc(i)->setLocation(v.toString());
            i.markDirty();
        });
    t.prop(QStringLiteral("ReminderSet"), [](Item& i, const Args&) { return Variant(bool(firstAlarm(i))); });
    t.prop(QStringLiteral("ReminderMinutesBeforeStart"), [](Item& i, const Args&) {
        auto a = firstAlarm(i);
        // 15 is the answer for an appointment with no active reminder, so scripts must read
        // ReminderSet to tell that from a real 15-minute reminder.
        if (!a)
            return Variant(15);
        // An offset before the start is negative, so the sign is flipped: -900 seconds gives 15. A
        // reminder after the start gives a negative number.
        if (a->hasStartOffset())
            return Variant(int(-a->startOffset().asSeconds() / 60));
        if (a->hasTime())
            return Variant(int(a->time().secsTo(inc(i)->dtStart()) / 60));
        return Variant(0);
    });
    t.prop(QStringLiteral("Organizer"), [](Item& i, const Args&) {
        const auto o = inc(i)->organizer();
        return Variant(personName(o.name(), o.email()));
    });
    t.prop(QStringLiteral("MeetingStatus"), [](Item& i, const Args&) {
        // A stored status wins. Otherwise a cancelled event gives 5, which is tested before the
        // attendees because a cancelled meeting normally still has them; then 1 with attendees and
        // 0 without.
        const int v = xInt(i, "X-QM-MEETING-STATUS", -1);
        if (v >= 0)
            return Variant(v);
        if (inc(i)->status() == Incidence::StatusCanceled)
            return Variant(5);
        return Variant(inc(i)->attendees().isEmpty() ? 0 : 1);
    });
    t.prop(QStringLiteral("ResponseRequested"), [](Item& i, const Args&) {
        // Any stored text settles the question, and unreadable text counts as false. Only when
        // nothing is stored do the attendees' RSVP flags decide, and one of them is enough.
        if (!x(i, "X-QM-RESPONSE-REQUESTED").isEmpty())
            return Variant(xBool(i, "X-QM-RESPONSE-REQUESTED", false));
        for (const auto& a : inc(i)->attendees())
            if (a.RSVP())
                return Variant(true);
        return Variant(false);
    });
    t.prop(QStringLiteral("ResponseStatus"), [](Item& i, const Args&) {
        const int v = xInt(i, "X-QM-RESPONSE-STATUS", -1);
        if (v >= 0)
            return Variant(v);
        return Variant(inc(i)->attendees().isEmpty() ? 0 : 1);
    });
    t.prop(QStringLiteral("ReplyTime"), [](Item& i, const Args&) {
        const QString v = x(i, "X-QM-REPLY-TIME");
        return Variant(v.isEmpty() ? automation::noDate() : localTime(QDateTime::fromString(v, Qt::ISODate)));
    });
    t.prop(QStringLiteral("RequiredAttendees"), [](Item& i, const Args&) { return Variant(attendeeNames(i, 1)); });
    t.prop(QStringLiteral("OptionalAttendees"), [](Item& i, const Args&) { return Variant(attendeeNames(i, 2)); });
    t.prop(QStringLiteral("Resources"), [](Item& i, const Args&) { return Variant(attendeeNames(i, 3)); });
    t.prop(QStringLiteral("IsRecurring"), [](Item& i, const Args&) {
        return Variant(i.isOccurrence() || inc(i)->recurs());
    });
    t.prop(QStringLiteral("RecurrenceState"), [](Item& i, const Args&) {
        // 0 is a single event and 1 a series. For an occurrence, 2 means it follows the rule and 3
        // that it has been changed: a changed instance is a separate incidence with a recurrence
        // id.
        if (i.isOccurrence())
            return Variant(inc(i)->hasRecurrenceId() ? 3 : 2);
        return Variant(inc(i)->recurs() ? 1 : 0);
    });
    t.method(QStringLiteral("GetRecurrencePattern"), [](Item& i, const Args&) {
        // The rule belongs to the series, so an occurrence hands out its master's pattern.
        ItemPtr m = i.isOccurrence() ? i.master() : std::static_pointer_cast<Item>(i.shared_from_this());
        return Variant(std::static_pointer_cast<automation::Object>(std::make_shared<RecurrencePattern>(m)));
    });
}

void addTask(Table& t)
{
    t.prop(QStringLiteral("StartDate"), [](Item& i, const Args&) { return Variant(dateOnly(todo(i)->dtStart())); });
    t.prop(
        QStringLiteral("DueDate"), [](Item& i, const Args&) {
            // Without a due date the task reports "no date". The getter cuts the time of day off,
            // while the setter stores the date as it was passed.
            auto td = todo(i);
            return Variant(td->hasDueDate() ? dateOnly(td->dtDue()) : automation::noDate());
        },
        [](Item& i, const Variant& v, const Args&) {
            todo(i)->setDtDue(v.toDate());
            i.markDirty();
        });
    t.prop(QStringLiteral("DateCompleted"), [](Item& i, const Args&) {
        auto td = todo(i);
        return Variant(td->hasCompletedDate() ? dateOnly(td->completed()) : automation::noDate());
    });
    t.prop(QStringLiteral("PercentComplete"), [](Item& i, const Args&) { return Variant(todo(i)->percentComplete()); });
    t.prop(QStringLiteral("Status"), [](Item& i, const Args&) {
        // A stored status wins, as it can hold states beyond the three derived below.
        const int v = xInt(i, "X-QM-TASK-STATUS", -1);
        if (v >= 0)
            return Variant(v);
        auto td = todo(i);
        // Completion is tested first because 100 percent would also satisfy the "greater than 0"
        // test and be reported as 1, in progress.
        if (td->status() == Incidence::StatusCompleted || td->percentComplete() == 100)
            return Variant(2);
        if (td->status() == Incidence::StatusInProcess || td->percentComplete() > 0)
            return Variant(1);
        return Variant(0);
    });
    t.prop(QStringLiteral("DelegationState"), [](Item& i, const Args&) { return Variant(xInt(i, "X-QM-DELEGATION-STATE", 0)); });
    // Defaults to 2, unlike its neighbours, which default to 0 or false when nothing is stored.
    t.prop(QStringLiteral("Ownership"), [](Item& i, const Args&) { return Variant(xInt(i, "X-QM-OWNERSHIP", 2)); });
    t.prop(QStringLiteral("ResponseState"), [](Item& i, const Args&) { return Variant(xInt(i, "X-QM-RESPONSE-STATE", 0)); });
    t.prop(QStringLiteral("TeamTask"), [](Item& i, const Args&) { return Variant(xBool(i, "X-QM-TEAM-TASK", false)); });
    t.prop(QStringLiteral("TotalWork"), [](Item& i, const Args&) { return Variant(xInt(i, "X-QM-TOTAL-WORK", 0)); });
    t.prop(QStringLiteral("ActualWork"), [](Item& i, const Args&) { return Variant(xInt(i, "X-QM-ACTUAL-WORK", 0)); });
    t.prop(QStringLiteral("Owner"), [](Item& i, const Args&) {
        const auto o = inc(i)->organizer();
        return Variant(personName(o.name(), o.email()));
    });
    t.prop(QStringLiteral("ReminderSet"), [](Item& i, const Args&) { return Variant(bool(firstAlarm(i))); });
    t.prop(QStringLiteral("ReminderTime"), [](Item& i, const Args&) {
        auto a = firstAlarm(i);
        if (!a)
            return Variant(automation::noDate());
        if (a->hasTime())
            return Variant(localTime(a->time()));
        auto td = todo(i);
        // An offset needs a base date. One relative to the end counts from the due date, or from
        // the start if there is none; one relative to the start counts from the start. With a due
        // time of 10:00 and an end offset of minus one hour, the reminder is at 9:00. Without a
        // valid base there is no date.
        const QDateTime base = a->hasEndOffset() && td->hasDueDate() ? td->dtDue() : td->dtStart();
        const auto off = a->hasEndOffset() ? a->endOffset() : a->startOffset();
        return Variant(base.isValid() ? localTime(off.end(base)) : automation::noDate());
    });
    t.prop(QStringLiteral("IsRecurring"), [](Item& i, const Args&) { return Variant(inc(i)->recurs()); });
    t.method(QStringLiteral("GetRecurrencePattern"), [](Item& i, const Args&) {
        return Variant(std::static_pointer_cast<automation::Object>(
            std::make_shared<RecurrencePattern>(std::static_pointer_cast<Item>(i.shared_from_this()))));
    });
}

void addJournal(Table& t)
{
    t.prop(QStringLiteral("Type"), [](Item& i, const Args&) {
        const QString v = x(i, "X-QM-JOURNAL-TYPE");
        return Variant(v.isEmpty() ? QStringLiteral("Phone Call") : v);
    });
    t.prop(QStringLiteral("Start"), [](Item& i, const Args&) { return Variant(localTime(inc(i)->dtStart())); });
    t.prop(QStringLiteral("End"), [](Item& i, const Args&) { return Variant(endOf(i)); });
    t.prop(QStringLiteral("Duration"), [](Item& i, const Args&) {
        // Stored minutes win here, whereas endOf looks at a stored end first. Without them the
        // length is worked out from start and end, and an entry with neither gives 0.
        bool ok = false;
        const int mins = x(i, "X-QM-DURATION").toInt(&ok);
        if (ok)
            return Variant(mins);
        return Variant(int(localTime(inc(i)->dtStart()).secsTo(endOf(i)) / 60));
    });
}

void addNote(Table& t)
{
    t.prop(QStringLiteral("Color"), [](Item& i, const Args&) { return Variant(xInt(i, "X-QM-NOTE-COLOR", 3)); },
           [](Item& i, const Variant& v, const Args&) { setX(i, "X-QM-NOTE-COLOR", QString::number(v.toLong())); });
}

// Mail members read the headers through head where that is enough. HTMLBody and BodyFormat have to
// look into the body and use full.
void addMail(Table& t, bool report)
{
    t.prop(QStringLiteral("To"), [](Item& i, const Args&) {
        auto m = head(i);
        // Asks with false first, because to() without it would add an empty header to a message
        // that has none. CC, BCC and the sender members follow the same pattern.
        return Variant(m->to(false) ? joinMailboxes(m->to()->mailboxes()) : QString());
    }, [](Item& i, const Variant& v, const Args&) {
        // Scripts separate addresses with semicolons, while a mail header needs commas. The change
        // goes into the full message, as the headers alone are not what the other setters edit.
        full(i)->to()->fromUnicodeString(v.toString().replace(QLatin1Char(';'), QLatin1Char(',')), "utf-8");
        i.markDirty();
    });
    t.prop(QStringLiteral("CC"), [](Item& i, const Args&) {
        auto m = head(i);
        return Variant(m->cc(false) ? joinMailboxes(m->cc()->mailboxes()) : QString());
    });
    t.prop(QStringLiteral("BCC"), [](Item& i, const Args&) {
        auto m = head(i);
        return Variant(m->bcc(false) ? joinMailboxes(m->bcc()->mailboxes()) : QString());
    });
    t.prop(QStringLiteral("SenderName"), [](Item& i, const Args&) {
        auto m = head(i);
        if (!m->from(false) || m->from()->mailboxes().isEmpty())
            return Variant(QString());
        const auto mb = m->from()->mailboxes().first();
        return Variant(personName(mb.name(), QString::fromLatin1(mb.address())));
    });
    t.prop(QStringLiteral("SenderEmailAddress"), [](Item& i, const Args&) {
        auto m = head(i);
        if (!m->from(false) || m->from()->mailboxes().isEmpty())
            return Variant(QString());
        return Variant(QString::fromLatin1(m->from()->mailboxes().first().address()));
    });
    t.prop(QStringLiteral("ReceivedTime"), [](Item& i, const Args&) {
        // Raises "no such member" rather than returning an empty date, so a script can tell a mail
        // that was never received from one whose date is unknown.
        if (i.isDraft() || i.isNew())
            automation::raise(err::NoSuchMember, QStringLiteral("The item was never received."));
        auto m = head(i);
        // The item's own header is preferred over the transport headers; Received comes next, then
        // Delivery-Date.
        const QString own = headerText(m, "X-QM-Received-Time");
        if (!own.isEmpty())
            return Variant(localTime(QDateTime::fromString(own, Qt::ISODate)));
        const auto received = m->headersByType("Received");
        if (!received.isEmpty()) {
            // Mail servers put their Received line on top, so the first one is from the last hop
            // and closest to the arrival. The date follows the last semicolon of the line, hence
            // the section from the end.
            const QString r = received.first()->asUnicodeString();
            const QDateTime d = parseRfcDate(r.section(QLatin1Char(';'), -1));
            if (d.isValid())
                return Variant(localTime(d));
        }
        const QString delivery = headerText(m, "Delivery-Date");
        if (!delivery.isEmpty() && parseRfcDate(delivery).isValid())
            return Variant(localTime(parseRfcDate(delivery)));
        // Says that a received mail has no usable date, which creationOf detects by testing the
        // value's kind.
        return Variant::notADate();
    });
    t.prop(QStringLiteral("SentOn"), [](Item& i, const Args&) {
        auto m = head(i);
        // A draft may already have a Date header, but it has not been sent, so it reports "no
        // date".
        if (i.isDraft() || !m->date(false) || !m->date()->dateTime().isValid())
            return Variant(automation::noDate());
        return Variant(localTime(m->date()->dateTime()));
    });
    if (!report) {
        t.prop(QStringLiteral("Submitted"), [](Item& i, const Args&) { return Variant(!i.isDraft() && !i.isNew()); });
        t.prop(QStringLiteral("BodyFormat"), [](Item& i, const Args&) {
            // Gives 2 when an HTML part that is not an attachment exists anywhere in the message,
            // and 1 otherwise.
            return Variant(bodyPart(full(i).data(), "text/html") ? 2 : 1);
        });
    }
    t.prop(QStringLiteral("RemoteStatus"), [](Item& i, const Args&) {
        return Variant(headerText(head(i), "X-QM-Remote-Status").toInt());
    });
    t.prop(QStringLiteral("HTMLBody"), [](Item& i, const Args&) { return Variant(htmlOf(i)); });
}

struct KindTable {
    Table table;
    // The names and types that ItemProperties lists, in that order, already reduced to members the
    // table has.
    QList<QPair<QString, int>> fields;
};

// Builds the table for a kind on first use and returns the same one from then on, so the
// registration functions run once per key.
const KindTable& tableFor(Kind kind, int cls)
{
    // The map must keep its elements in place: callers hold references into it, and the
    // ItemProperties function below captures one. std::map does so when more entries are added; a
    // container that moves its elements would leave those references dangling.
    static std::map<int, KindTable> tables;
    // Mail needs separate tables by class, because reports lack some members. Class 46 gets key
    // 1046, 47 gets 1047, and other mail shares 1043. The added 1000 keeps these apart from the
    // small numbers of the kinds.
    const int key = kind == Kind::Mail ? 1000 + (cls == 46 || cls == 47 ? cls : 43) : int(kind);
    auto it = tables.find(key);
    if (it != tables.end())
        return it->second;
    KindTable& kt = tables[key];
    Table& t = kt.table;
    addCommon(t, kind);
    // Copies the fields whose names are registered. This works only after the members have been
    // added, so the calls have to stay below the first switch.
    auto fields = [&](const Field* begin, const Field* end) {
        for (const Field* f = begin; f != end; ++f)
            if (t.has(QLatin1String(f->name)))
                kt.fields.append({QLatin1String(f->name), f->type});
    };
    switch (kind) {
    case Kind::Appointment: addAppointment(t); break;
    case Kind::Task: addTask(t); break;
    case Kind::Journal: addJournal(t); break;
    case Kind::Note: addNote(t); break;
    case Kind::Contact: contacts::addContactMembers(t); break;
    case Kind::DistList: contacts::addDistListMembers(t); break;
    case Kind::Mail: addMail(t, cls == 46 || cls == 47); break;
    }
    // Does the same for the lists that the contact code supplies as Qt lists instead of arrays.
    auto own = [&](const QList<QPair<QString, int>>& list) {
        for (const auto& f : list)
            if (t.has(f.first))
                kt.fields.append(f);
    };
    fields(std::begin(kCommonFields), std::end(kCommonFields));
    switch (kind) {
    case Kind::Appointment: fields(std::begin(kAppointmentFields), std::end(kAppointmentFields)); break;
    case Kind::Task: fields(std::begin(kTaskFields), std::end(kTaskFields)); break;
    case Kind::Journal: fields(std::begin(kJournalFields), std::end(kJournalFields)); break;
    case Kind::Note: fields(std::begin(kNoteFields), std::end(kNoteFields)); break;
    case Kind::Contact: own(contacts::contactFields()); break;
    case Kind::DistList: own(contacts::distListFields()); break;
    case Kind::Mail: fields(std::begin(kMailFields), std::end(kMailFields)); break;
    }
    // Not named in the field lists, so the collection does not contain itself. Built-in fields are
    // passed without a value, the user's own with the value decoded by userProps. As with
    // attachments, the item is held weakly.
    t.prop(QStringLiteral("ItemProperties"), [&kt](Item& i, const Args&) {
        QList<Variant> list;
        std::weak_ptr<Item> weak = std::static_pointer_cast<Item>(i.shared_from_this());
        for (const auto& f : kt.fields)
            list.append(Variant(std::make_shared<ItemProperty>(weak, f.first, f.second, std::nullopt)));
        // An occurrence shows the series' fields only; its master holds the user's own.
        if (!i.isOccurrence())
            for (const auto& u : userProps(i))
                list.append(Variant(std::make_shared<ItemProperty>(weak, u.name, u.type, u.value)));
        return Variant(std::static_pointer_cast<automation::Object>(
            std::make_shared<SimpleCollection>(QStringLiteral("ItemProperties"), list)));
    });
    return kt;
}

} // namespace

// Every read and method call on an item passes through here. While the item can answer unread, a
// value already kept is returned without opening the file, which spares loading each item when a
// folder is listed.
Variant Item::get(const QString& member, const Args& args)
{
    if (args.isEmpty() && answersUnread()) {
        // Keys in the kept values are lower case, so the name has to be lowered before the lookup.
        // answersUnread() is tested first because values_ is dereferenced without a check.
        const auto kept = values_->constFind(member.toLower());
        if (kept != values_->constEnd())
            return *kept;
        // These read the item's place and state, not its file.
        for (const char* own : {"Class", "Parent", "Saved"})
            if (member.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
                return tableFor(kind(), itemClass()).table.get(*this, member, args);
    }
    if (!ensureLoaded())
        automation::raise(err::Automation, QStringLiteral("The item's file cannot be read."));
    try {
        return tableFor(kind(), itemClass()).table.get(*this, member, args);
    } catch (const automation::AutomationError&) {
        // Errors raised by the members themselves keep their code and text, such as "no such
        // member" from ReceivedTime. Wrapping them would turn each into a general automation
        // error.
        throw;
    } catch (const std::exception& e) {
        // The libraries throw on what they cannot take (memory, say); a read only fails.
        automation::raise(err::Automation, QStringLiteral("The item's %1 cannot be read (%2).").arg(member, QString::fromLatin1(e.what())));
    }
}

// A write needs the loaded object, since the setters change it in memory, so there is no shortcut
// for unread items as in get.
void Item::set(const QString& member, const Variant& value, const Args& args)
{
    if (!ensureLoaded())
        automation::raise(err::Automation, QStringLiteral("The item's file cannot be read."));
    tableFor(kind(), itemClass()).table.set(*this, member, value, args);
}

// Methods are registered in the same table as properties, so Save, Delete and Display run through
// the same lookup, loading and error handling as a read.
Variant Item::call(const QString& member, const Args& args) { return get(member, args); }

} // namespace qm::outlook
