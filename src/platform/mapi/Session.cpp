/*
 * Answers late-bound reads on a session, its messages and their attachments out of the mail
 * program's store. Writing MAPIOBJECT gives the session its store; getMessageFromId then finds an
 * item there and wraps it in an RdoMessage, whose get picks fields, bodies or attachments by
 * lower-cased member name. A well-formed field key without a value yields an empty Variant, a
 * malformed one raises. Sessions register themselves in a process-wide set, which Cleanup walks to
 * disconnect them. Messages share ownership of their item and so keep it after a disconnect.
 */
#include "platform/mapi/Session.h"

#include "platform/mapi/Rtf.h"
#include "platform/mapi/Library.h"
#include "platform/outlook/Application.h"
#include "platform/outlook/Item.h"
#include "platform/outlook/Store.h"

#include "platform/automation/Resume.h"

#include <KCalendarCore/Recurrence>
#include <KCalendarCore/RecurrenceRule>
#include <KMime/Content>

#include <QBitArray>
#include <QFile>
#include <QSaveFile>
#include <QSet>

namespace qm::mapi {

using namespace automation;
using outlook::Item;
using outlook::Kind;

namespace {

// A 32-bit tag holds the property id in its upper half and the value type in its lower: 0x007D001E
// asks for the transport headers as 8-bit text.
constexpr quint16 PropTransportHeaders = 0x007D;
constexpr quint16 PropAttachContentId = 0x3712;
constexpr quint16 TypeString8 = 0x001E;
constexpr quint16 TypeUnicode = 0x001F;

// The named properties, by the memory image of their set's GUID and their id.
const QString AppointmentSet = QStringLiteral("0220060000000000C000000000000046");
// In the memory image the first GUID field is little-endian, so 00062003 is written 03200600.
const QString TaskSet = QStringLiteral("0320060000000000C000000000000046");
constexpr int LabelId = 0x8214;
constexpr int TaskRecurrenceId = 0x8116;

// named decides which members count: set and id when it is true, tag when it is false.
struct FieldKey {
    bool named = false;
    QString set;      // named: upper-case hex
    int id = 0;       // named: the property id
    quint32 tag = 0;  // tagged: the 32-bit tag
};

// Raises 5 for a key that is neither a tag nor a named-property text.
FieldKey parseKey(const Variant& key)
{
    FieldKey k;
    // An empty key is kept out of this branch, so it ends at the raise below and not as tag 0.
    if (key.isNumeric() && !key.isEmpty()) {
        // Tags with the top bit set may arrive as negative numbers; the mask keeps their 32 bits,
        // so -2147418082 becomes 0x8001001E.
        k.tag = quint32(key.toLongLong() & 0xFFFFFFFFLL);
        return k;
    }
    if (key.kind() == VarKind::String) {
        const QString s = key.toString().trimmed();
        bool ok = false;
        if (s.startsWith(QLatin1Char('{'))) {
            const int close = s.indexOf(QLatin1Char('}'));
            // The brace at 0 and 32 digits put the closing brace at 33. A GUID written with dashes
            // closes later and is refused.
            const QString guid = close == 33 ? s.mid(1, 32) : QString();
            const QString id = s.mid(close + 1);
            bool hexOk = !guid.isEmpty();
            for (QChar c : guid)
                hexOk = hexOk && (c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c));
            if (hexOk && id.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
                k.named = true;
                k.set = guid.toUpper();
                // The id is read as hex after its 0x: "}0x8214" gives 0x8214, the value of
                // LabelId.
                k.id = id.mid(2).toInt(&ok, 16);
                if (ok)
                    return k;
            }
        } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            k.tag = s.mid(2).toUInt(&ok, 16);
            if (ok)
                return k;
        } else {
            // Text without 0x is decimal, so "8192030" is the same tag as "0x007D001E".
            k.tag = s.toUInt(&ok, 10);
            if (ok)
                return k;
        }
    }
    raise(err::InvalidCall, QStringLiteral("Invalid property name or tag"), QStringLiteral("Fields"));
}

bool isStringType(quint32 tag)
{
    // Both string types are accepted, since the caller gets the same text for either.
    const quint16 type = tag & 0xFFFF;
    return type == TypeString8 || type == TypeUnicode;
}

// An 8-bit header text as the mail carries it: UTF-8 when it is valid, else one character per byte.
QString eightBitText(const QByteArray& bytes)
{
    // fromUtf8 puts the replacement character in place of bytes it cannot decode, which makes that
    // character the test for invalid UTF-8.
    QString s = QString::fromUtf8(bytes);
    if (s.contains(QChar::ReplacementCharacter))
        s = QString::fromLatin1(bytes);
    return s;
}

bool isMailKind(Kind k) { return k == Kind::Mail; }

QString partFileName(KMime::Content* c)
{
    // The name in Content-Disposition wins over the one in Content-Type. Passing false keeps a
    // read from adding headers to the message.
    QString name = c->contentDisposition(false) ? c->contentDisposition(false)->filename() : QString();
    if (name.isEmpty() && c->contentType(false))
        name = c->contentType(false)->name();
    return name;
}

bool isAttachmentPart(KMime::Content* c)
{
    // A file name alone is enough: a named part counts as an attachment even when it is marked
    // inline or has no disposition.
    auto* cd = c->contentDisposition(false);
    return (cd && cd->disposition() == KMime::Headers::CDattachment) || !partFileName(c).isEmpty();
}

// The HTML body: the first text/html part anywhere in the tree that is not an attachment.
KMime::Content* htmlPart(KMime::Content* c)
{
    if (!c)
        return nullptr;
    if (c->contentType(false) && c->contentType(false)->isMultipart()) {
        // Depth first in document order, so the first match wins. A multipart node is only
        // searched and never returned itself.
        for (KMime::Content* child : c->contents())
            if (KMime::Content* h = htmlPart(child))
                return h;
        return nullptr;
    }
    if (c->contentType()->mimeType() == "text/html" && !isAttachmentPart(c))
        return c;
    return nullptr;
}

// Every part of a mail that is not one of its bodies: files, inline pictures (with their content
// IDs) and attached messages, in the order of the file.
void collectAttachments(KMime::Content* c, bool top, QList<outlook::AttachmentData>& out)
{
    // top is true only for the message's root. A root without a file name or attachment
    // disposition is therefore a body, even if it has a content ID.
    auto* ct = c->contentType(false);
    if (ct && ct->isMultipart()) {
        for (KMime::Content* child : c->contents())
            collectAttachments(child, false, out);
        return;
    }
    // A part without a Content-Type is plain text, the MIME default.
    const QByteArray type = ct ? ct->mimeType() : QByteArray("text/plain");
    // Parts without a file name, a content ID or a message of their own are bodies (plain, HTML,
    // RTF) or report data, not attachments.
    if (!isAttachmentPart(c) && (top || (!c->contentID(false) && type != "message/rfc822")))
        return;
    outlook::AttachmentData d;
    d.fileName = partFileName(c);
    if (d.fileName.isEmpty())
        d.fileName = type == "message/rfc822" ? QStringLiteral("message.eml") : QStringLiteral("attachment");
    if (KMime::Headers::ContentID* id = c->contentID(false))
        d.contentId = QString::fromLatin1(id->identifier());
    d.mimeType = QString::fromLatin1(type);
    // An attached message is parsed into its own tree; its file is that tree written out again.
    d.data = c->bodyIsMessage() && c->bodyAsMessage() ? c->bodyAsMessage()->encodedContent() : c->decodedContent();
    out.append(d);
}

// Sessions alive in this process, so that Cleanup reaches them all.
QSet<RdoSession*>& liveSessions()
{
    // Created on first use. The set does not own the sessions; it holds plain pointers that the
    // session's constructor and destructor maintain.
    static QSet<RdoSession*> s;
    return s;
}

// Keeps its own copy of the attachment data, so it does not need the message it came from.
class RdoAttachment : public Object {
public:
    explicit RdoAttachment(outlook::AttachmentData d) : d_(std::move(d)) {}
    QString typeName() const override { return QStringLiteral("RDOAttachment"); }

    Variant get(const QString& member, const Args& args) override
    {
        const QString m = member.toLower();
        if (m == QLatin1String("fields")) {
            const FieldKey k = parseKey(arg(args, 0));
            // Either string type of the content ID tag is answered. A missing ID gives Empty and
            // not an empty string, as do other keys.
            if (!k.named && (k.tag >> 16) == PropAttachContentId && isStringType(k.tag))
                return d_.contentId.isEmpty() ? Variant() : Variant(d_.contentId);
            return Variant();
        }
        if (m == QLatin1String("filename") || m == QLatin1String("displayname"))
            return d_.fileName;
        if (m == QLatin1String("pathname"))
            return d_.pathName;
        if (m == QLatin1String("size"))
            return int(content().size());
        if (m == QLatin1String("saveasfile")) {
            const QString path = arg(args, 0).toString();
            // QSaveFile writes to a temporary file and replaces the target on commit, so a failed
            // write leaves an existing file untouched.
            QSaveFile f(path);
            if (path.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(content()) < 0 || !f.commit())
                raise(err::PathNotFound, QStringLiteral("Cannot write the attachment to %1").arg(path), typeName());
            return Variant();
        }
        raiseNoSuchMember(typeName(), member);
    }

private:
    QByteArray content() const
    {
        // A path means that the data lies in a file, which is read anew on each call; size
        // therefore follows the file as it is now. An unreadable file gives no bytes.
        if (d_.pathName.isEmpty())
            return d_.data;
        QFile f(d_.pathName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    outlook::AttachmentData d_;
};

class RdoAttachments : public Object {
public:
    explicit RdoAttachments(QList<outlook::AttachmentData> list)
    {
        for (auto& d : list)
            items_.append(Variant(std::make_shared<RdoAttachment>(std::move(d))));
    }
    QString typeName() const override { return QStringLiteral("RDOAttachments"); }
    Variant get(const QString& member, const Args& args) override
    {
        const QString m = member.toLower();
        if (m == QLatin1String("count"))
            return int(items_.size());
        if (m == QLatin1String("item")) {
            // Indexes start at 1: Item(1) is items_[0], while 0 and count + 1 raise.
            const int i = arg(args, 0).toLong();
            if (i < 1 || i > items_.size())
                raise(err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), typeName());
            return items_[i - 1];
        }
        raiseNoSuchMember(typeName(), member);
    }
    QList<Variant> enumerate() override { return items_; }

private:
    QList<Variant> items_;
};

// Low byte first whatever the machine's byte order: 0x200A is stored as 0A 20.
void putU16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void putU32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
// Minutes since 1 January 1601, the unit of the blob's dates.
quint32 blobMinutes(const QDate& d)
{
    // The time of day is not counted, so a date stands for its midnight: 2 January 1601 gives
    // 1440, and 1 January 2024 gives 154497 days or 222475680 minutes.
    return quint32(qint64(QDate(1601, 1, 1).daysTo(d)) * 1440);
}
quint32 dayMask(const QBitArray& days)
{
    // KCalendarCore counts Monday as 0; the blob counts Sunday as bit 0.
    quint32 mask = 0;
    // The shift by one moves Monday (0) to bit 1 and wraps Sunday (6) to bit 0. Monday and
    // Wednesday together give 0x0A.
    for (int i = 0; i < days.size() && i < 7; ++i)
        if (days.testBit(i))
            mask |= 1u << ((i + 1) % 7);
    return mask;
}

} // namespace

// ---------------------------------------------------------------------------------------- session

RdoSession::RdoSession() { liveSessions().insert(this); }

// Must stay paired with the insert, or Cleanup would call disconnect on a destroyed session.
RdoSession::~RdoSession() { liveSessions().remove(this); }

void RdoSession::disconnect()
{
    // The session stays in the live set and can be connected again by another write of MAPIOBJECT.
    store_.reset();
    mapiObject_ = Variant();
}

Variant RdoSession::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("mapiobject"))
        return mapiObject_;
    if (m == QLatin1String("currentuser"))
        return currentUserName();
    if (m == QLatin1String("loggedon"))
        return loggedOn();
    // A store ID that was left out becomes an empty string, which getMessageFromId takes as the
    // session's own store.
    if (m == QLatin1String("getmessagefromid"))
        return getMessageFromId(arg(args, 0).toString(), arg(args, 1).isEmpty() ? QString() : arg(args, 1).toString());
    raiseNoSuchMember(typeName(), member);
}

void RdoSession::set(const QString& member, const Variant& value, const Args& args)
{
    if (member.compare(QLatin1String("MAPIOBJECT"), Qt::CaseInsensitive) != 0)
        raiseNoSuchMember(typeName(), member);
    // Only the profile's own session handle connects us; anything else is refused.
    auto handle = value.isObject() && !value.isNothing()
                      ? std::dynamic_pointer_cast<outlook::SessionHandle>(value.toObject())
                      : nullptr;
    if (!handle || !handle->store())
        raise(err::Generic, QStringLiteral("The value is not a MAPI session object"), typeName());
    // Assigned only after the handle and its store were checked, so a refused write keeps an
    // earlier connection.
    mapiObject_ = value;
    store_ = handle->store();
}

Variant RdoSession::getMessageFromId(const QString& entryId, const QString& storeId)
{
    if (!store_)
        raise(mapiErr::NotInitialized, QStringLiteral("The session is not logged on"), typeName());
    // A session knows one store, so any other store ID is reported as not found. Upper and lower
    // case count as equal.
    if (!storeId.isEmpty() && storeId.compare(store_->storeId(), Qt::CaseInsensitive) != 0)
        raise(mapiErr::NotFound, QStringLiteral("No store with the ID %1").arg(storeId), typeName());
    // An empty entry ID is not passed to the store; it ends as not found like an unknown one.
    outlook::ItemPtr item = entryId.isEmpty() ? nullptr : store_->itemFromId(entryId);
    if (!item)
        raise(mapiErr::NotFound, QStringLiteral("No message with the ID %1").arg(entryId), typeName());
    return Variant(std::make_shared<RdoMessage>(item));
}

// ---------------------------------------------------------------------------------------- message

RdoMessage::RdoMessage(std::shared_ptr<Item> item) : item_(std::move(item)) {}

QString RdoMessage::typeName() const { return QStringLiteral("RDOMail"); }

Variant RdoMessage::get(const QString& member, const Args& args)
{
    const QString m = member.toLower();
    if (m == QLatin1String("fields"))
        return field(arg(args, 0));
    if (m == QLatin1String("rtfbody"))
        return rtfBody();
    if (m == QLatin1String("bodyformat"))
        return bodyFormat();
    if (m == QLatin1String("htmlbody"))
        return htmlBody();
    if (m == QLatin1String("body"))
        return plainBody();
    if (m == QLatin1String("entryid"))
        return item_->entryId();
    if (m == QLatin1String("subject"))
        return item_->get(QStringLiteral("Subject"));
    // The collection is built anew on each read. One that a caller holds does not follow later
    // changes to the message's parts.
    if (m == QLatin1String("attachments"))
        return Variant(std::make_shared<RdoAttachments>(attachments()));
    raiseNoSuchMember(typeName(), member);
}

Variant RdoMessage::field(const Variant& key) const
{
    const FieldKey k = parseKey(key);
    const Kind kind = item_->kind();
    if (k.named) {
        if (k.set == AppointmentSet && k.id == LabelId &&
            (kind == Kind::Appointment || kind == Kind::Mail)) {
            // The spelling of the property depends on the kind of item. Its text has to be a whole
            // number after trimming: " 3 " gives 3, while missing or other text gives Empty.
            const QString v = item_->customProperty(
                kind == Kind::Mail ? QStringLiteral("X-QM-Label") : QStringLiteral("X-QM-LABEL"));
            bool ok = false;
            const int n = v.trimmed().toInt(&ok);
            return ok ? Variant(n) : Variant();
        }
        if (k.set == TaskSet && k.id == TaskRecurrenceId && kind == Kind::Task) {
            // A stored blob, kept as hex text, wins over one computed from the rule: "0430"
            // becomes the bytes 04 30.
            const QString stored = item_->customProperty(QStringLiteral("X-QM-TASK-RECUR")).trimmed();
            if (!stored.isEmpty())
                return QByteArray::fromHex(stored.toLatin1());
            const QByteArray blob = taskRecurrenceBlob(*item_);
            return blob.isEmpty() ? Variant() : Variant(blob);
        }
        return Variant();
    }
    // Only mails have transport headers; for other kinds the tag yields Empty.
    if ((k.tag >> 16) == PropTransportHeaders && isStringType(k.tag) && isMailKind(kind)) {
        const QByteArray h = item_->transportHeaders();
        return h.isEmpty() ? Variant() : Variant(eightBitText(h));
    }
    return Variant();
}

QString RdoMessage::plainBody() const
{
    return resume([&] { return item_->get(QStringLiteral("Body")).toString(); }).value();
}

QString RdoMessage::rtfBody() const
{
    const QByteArray own = item_->rtfBody();
    // Latin-1 turns each byte into one character, so the stored RTF reaches the caller byte for
    // byte.
    if (!own.isEmpty())
        return QString::fromLatin1(own);
    return rtfFromPlainText(plainBody());
}

QList<outlook::AttachmentData> RdoMessage::attachments() const
{
    // Other kinds list their attachments themselves; a mail's are derived from its MIME tree. A
    // mail without a message has none.
    if (item_->kind() != Kind::Mail)
        return item_->attachmentData();
    QList<outlook::AttachmentData> list;
    if (auto msg = item_->message())
        collectAttachments(msg.data(), true, list);
    return list;
}

int RdoMessage::bodyFormat() const
{
    // HTML is looked for first, so a mail with both an HTML part and a rich text body reports 2.
    // Other kinds report 1 or 3.
    if (item_->kind() == Kind::Mail) {
        if (auto msg = item_->message(); msg && htmlPart(msg.data()))
            return 2;
    }
    // 3 = rich text: the item carries a formatted body of its own but no HTML.
    return item_->rtfBody().isEmpty() ? 1 : 3;
}

QString RdoMessage::htmlBody() const
{
    // Without an HTML part the plain body is turned into a page, so callers get HTML even when
    // bodyFormat does not return 2.
    if (item_->kind() == Kind::Mail) {
        if (auto msg = item_->message()) {
            if (KMime::Content* html = htmlPart(msg.data()))
                return html->decodedText();
        }
    }
    return htmlFromPlainText(plainBody());
}

// An empty array stands for no blob: the item is not a task, does not recur, has no rule, or
// repeats at a frequency the blob cannot express. field() turns it into Empty.
QByteArray taskRecurrenceBlob(const Item& task)
{
    if (task.kind() != Kind::Task)
        return {};
    KCalendarCore::Incidence::Ptr inc = task.incidence();
    if (!inc || !inc->recurs())
        return {};
    KCalendarCore::RecurrenceRule* rule = inc->recurrence()->defaultRRule();
    if (!rule)
        return {};
    // At least 1, so that the period is not written as zero.
    const int interval = qMax(1, int(rule->frequency()));
    quint16 frequency = 0, patternType = 0;
    quint32 period = 0;
    QByteArray specific;
    using R = KCalendarCore::RecurrenceRule;
    switch (rule->recurrenceType()) {
    case R::rDaily:
        frequency = 0x200A;
        patternType = 0;
        // The unit of the period depends on the frequency: minutes here, weeks for weekly rules,
        // months for monthly and yearly ones. Every 3 days gives 4320.
        period = quint32(interval) * 1440;
        break;
    case R::rWeekly:
        frequency = 0x200B;
        patternType = 1;
        period = quint32(interval);
        putU32(specific, dayMask(inc->recurrence()->days()));
        break;
    case R::rMonthly:
    case R::rYearly: {
        const bool yearly = rule->recurrenceType() == R::rYearly;
        frequency = yearly ? 0x200D : 0x200C;
        // Years are counted in months: every 2 years gives 24.
        period = quint32(interval) * (yearly ? 12 : 1);
        const auto positions = rule->byDays();
        if (!positions.isEmpty()) {
            patternType = 3;
            quint32 mask = 0;
            // Days run from Monday as 1 to Sunday as 7, so the remainder puts Sunday on bit 0, as
            // dayMask does. Friday (5) gives 0x20.
            for (const auto& p : positions)
                mask |= 1u << (p.day() % 7);
            putU32(specific, mask);
            // The blob has room for one position, so the first one stands for the weekdays in the
            // mask. Both -1, the last in the month, and 5 are written as 5.
            const int pos = positions.first().pos();
            putU32(specific, pos < 0 || pos > 4 ? 5 : quint32(pos));
        } else {
            patternType = 2;
            const auto days = rule->byMonthDays();
            // A rule that names no day of the month falls back to the start date: a task that
            // starts on the 15th writes 15.
            putU32(specific, quint32(days.isEmpty() ? inc->dtStart().date().day() : days.first()));
        }
        break;
    }
    default:
        // Minutely, hourly and secondly rules have no counterpart in the blob.
        return {};
    }
    const bool regenerate =
        task.customProperty(QStringLiteral("X-QM-REGENERATE")).trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    // Without a valid start the current date stands in, so the blob then depends on the day it is
    // built.
    const QDate start = inc->dtStart().isValid() ? inc->dtStart().date() : QDate::currentDate();

    QByteArray b;
    // The fields carry no names or lengths; a reader finds them by position. Order and width of
    // these writes must not change.
    putU16(b, 0x3004);
    putU16(b, 0x3004);
    putU16(b, frequency);
    putU16(b, patternType);
    putU16(b, 0); // calendar type: Gregorian
    putU32(b, 0); // first date-time offset
    putU32(b, period);
    putU32(b, regenerate ? 1 : 0);
    // The fixed part before this is 22 bytes. The pattern data adds none for daily, 4 for weekly
    // and day-of-month, and 8 for weekday-position rules, so the end type starts at 22, 26 or 30.
    b.append(specific);
    const int duration = rule->duration(); // -1 no end, 0 until a date, n occurrences
    // A rule with 10 occurrences writes 0x2022 and then 10; the other two end types write a count
    // of 0.
    if (duration > 0) {
        putU32(b, 0x2022);
        putU32(b, quint32(duration));
    } else if (duration == 0) {
        putU32(b, 0x2021);
        putU32(b, 0);
    } else {
        putU32(b, 0x2023);
        putU32(b, 0);
    }
    putU32(b, 0); // first day of the week: Sunday
    putU32(b, 0); // deleted instances
    putU32(b, 0); // modified instances
    putU32(b, blobMinutes(start));
    // Only a rule with an end date writes a computed date. Rules with a count or without an end
    // share one fixed value.
    putU32(b, duration == 0 ? blobMinutes(rule->endDt().date()) : 0x5AE980DF);
    return b;
}

// ---------------------------------------------------------------------------------------- utils

Variant MapiUtils::get(const QString& member, const Args& args)
{
    if (member.compare(QLatin1String("Cleanup"), Qt::CaseInsensitive) == 0) {
        // disconnect does not change the set, so it can be called while the set is walked. The
        // sessions themselves live on.
        for (RdoSession* s : liveSessions())
            s->disconnect();
        return Variant();
    }
    raiseNoSuchMember(typeName(), member);
}

} // namespace qm::mapi
