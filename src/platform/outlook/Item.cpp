/*
 * Holds one item read from a file: a mail, or one part of an iCalendar or vCard file. Constructing
 * an item parses nothing; ensureLoaded fills its Data record on first need, and the getters then
 * answer from that record. A mail loads in two stages, the headers first and the body through
 * message(), and attachments are listed once but decoded one at a time. Changes are made in the
 * parsed objects, flagged with markDirty and written by save, while remove moves the item to
 * Deleted Items. An occurrence of a recurring event works on a copy of its master's record and
 * hands save and remove on to the master.
 */
#include "platform/outlook/Item.h"

#include "platform/automation/Locale.h"
#include "platform/outlook/Application.h"
#include "platform/outlook/Collections.h"
#include "platform/outlook/ItemFile.h"
#include "platform/outlook/MailBody.h"
#include "platform/outlook/Store.h"

#include <KCalendarCore/Event>
#include <KCalendarCore/ICalFormat>
#include <KCalendarCore/Journal>
#include <KCalendarCore/MemoryCalendar>
#include <KCalendarCore/Todo>
#include <KContacts/VCardConverter>
#include <KMime/HeaderParsing>
#include <KMime/Headers>
#include <KMime/KMimeMessage>
#include <KMime/Util>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QCoreApplication>
#include <QSaveFile>
#include <QTextCodec>
#include <QUuid>

#include <atomic>
#include <cstdio>

namespace qm::outlook {

using automation::Args;
using automation::DispatchTable;
using automation::ObjectPtr;
using automation::Variant;
namespace err = automation::err;
using KCalendarCore::Incidence;

// ---------------------------------------------------------------- helpers

int defaultItemTypeOf(Kind kind)
{
    switch (kind) {
    case Kind::Mail: return 0;
    case Kind::Appointment: return 1;
    case Kind::Contact: return 2;
    case Kind::Task: return 3;
    case Kind::Journal: return 4;
    case Kind::Note: return 5;
    case Kind::DistList: return 7;
    }
    // Reached only by a value outside the listed kinds, which then counts as mail.
    return 0;
}

// Inverts defaultItemTypeOf for its seven numbers. A number without a case, such as 6 or -1, gives
// Mail instead of an error.
Kind kindOfDefaultItemType(int type)
{
    switch (type) {
    case 1: return Kind::Appointment;
    case 2: return Kind::Contact;
    case 3: return Kind::Task;
    case 4: return Kind::Journal;
    case 5: return Kind::Note;
    case 7: return Kind::DistList;
    default: return Kind::Mail;
    }
}

QDateTime localTime(const QDateTime& d, bool allDay)
{
    if (!d.isValid())
        return automation::noDate();
    // An all-day date keeps its calendar day and is not converted as an instant: midnight UTC on
    // the 5th, seen from a zone five hours behind, would otherwise become the 4th.
    if (allDay)
        return QDateTime(d.date(), QTime(0, 0), Qt::LocalTime);
    if (d.timeSpec() == Qt::LocalTime)
        return d;
    return d.toLocalTime();
}

QString crlf(QString s)
{
    // The pairs must be collapsed first, or the two characters of "\r\n" would end up as two line
    // breaks. "a\r\nb\rc" becomes "a\nb\nc", and the last step then gives each break its pair.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

namespace {

// Gives 40 upper-case hex digits whatever the length of the text; entryId cuts and joins these.
QString sha1Hex(const QString& s)
{
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1).toHex()).toUpper();
}


// Only reports. The caller still has to return failure itself.
void complain(const QString& path, const QString& why)
{
    std::fprintf(stderr, "Quillmar: skipped unreadable item file %s (%s)\n", qPrintable(path), qPrintable(why));
}

// When the folder is already gone this answers 0, the same as a mail folder.
int folderTypeOf(const FolderPtr& f) { return f ? f->defaultItemType() : 0; }

// A null message, a missing header and an empty header all give an empty string, so callers cannot
// tell them apart.
QString headerText(const KMime::Message::Ptr& m, const char* name)
{
    auto* h = m ? m->headerByType(name) : nullptr;
    return h ? h->asUnicodeString().trimmed() : QString();
}

// The head alone makes KMime read a multipart type as text/plain (it finds no parts), so the
// report test reads the Content-Type header by itself.
QByteArray topMimeType(const QByteArray& head)
{
    // Only the Content-Type field (with its continuation lines) goes to KMime's parser.
    const QByteArray lf = KMime::CRLFtoLF(head);
    qint64 at = 0;
    while (at < lf.size()) {
        qint64 nl = lf.indexOf('\n', at);
        if (nl < 0)
            nl = lf.size();
        // "content-type:" is 13 characters long, so the length test keeps the comparison within
        // the current line.
        if (nl - at > 13 && qstrnicmp(lf.constData() + at, "content-type:", 13) == 0) {
            qint64 end = nl;
            // A line that starts with a space or tab continues the field. In "Content-Type:
            // multipart/report;\n report-type=x\nTo: y" the end moves from the first newline to
            // the second, and the value is cut from after the colon up to there.
            while (end + 1 < lf.size() && (lf.at(int(end + 1)) == ' ' || lf.at(int(end + 1)) == '\t')) {
                const qint64 next = lf.indexOf('\n', end + 1);
                end = next < 0 ? lf.size() : next;
            }
            KMime::Headers::ContentType ct;
            ct.from7BitString(lf.mid(at + 13, end - at - 13).trimmed());
            return ct.mimeType().toLower();
        }
        at = nl + 1;
    }
    // MIME's default for a message without the field. Such a mail also qualifies for the shortcut
    // in readAttachments that skips reading the body.
    return "text/plain";
}

// A name from the file may carry folders ("../x"); an attachment's name is its last part only.
QString plainFileName(QString name)
{
    // Backslashes are turned first so that one split serves both separators: "C:\docs\a.pdf" gives
    // "a.pdf". A name that ends in a separator gives an empty string.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1).trimmed();
    return name == QLatin1String("..") || name == QLatin1String(".") ? QString() : name;
}

// The Maildir flags are the letters after ":2," in the file name: "123.P4Q1.host:2,DS" gives "DS".
// A name without that marker has no flags.
QString maildirFlags(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int i = name.indexOf(QLatin1String(":2,"));
    return i < 0 ? QString() : name.mid(i + 3);
}

// Keeps names apart that one process makes within the same second; atomic, so that two threads
// cannot draw the same number.
std::atomic<int> gUnique{0};

// Builds for example "1700000000.P42Q1.host:2,S". S marks the mail as seen and D as a draft;
// isDraft later reads the D back from the name, and fileKey drops everything from the colon on.
QString newMaildirName(bool draft)
{
    return QStringLiteral("%1.P%2Q%3.%4:2,%5")
        .arg(QDateTime::currentSecsSinceEpoch())
        .arg(QCoreApplication::applicationPid())
        .arg(++gUnique)
        .arg(QSysInfo::machineHostName().isEmpty() ? QStringLiteral("localhost") : QSysInfo::machineHostName())
        .arg(draft ? QStringLiteral("DS") : QStringLiteral("S"));
}

// QSaveFile writes to a temporary file and puts it in place on commit, so on failure the old file
// stays as it was and a reader does not meet a half-written one.
bool writeAtomic(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The result needs no check here: QSaveFile remembers a failed write, and commit then returns
    // false.
    f.write(bytes);
    return f.commit();
}

} // namespace

// ---------------------------------------------------------------- data

struct Item::Data {
    // loaded means that loading was tried, ok that it worked. Loaded without ok is a remembered
    // failure, so a bad file is not parsed and reported again on each question.
    bool loaded = false;
    bool ok = false;
    // True while the parsed objects hold changes the file lacks; rawSource and fileSize then work
    // from the objects instead of the file.
    bool dirty = false;
    // The bytes of this item alone when its file holds several, otherwise those of the whole file.
    qint64 size = 0;
    QDateTime mtime;
    // iCalendar
    KCalendarCore::MemoryCalendar::Ptr cal;
    // Belongs to cal. It is the incidence without a recurrence id, except in an occurrence made
    // from an exception, where it is that exception.
    Incidence::Ptr inc;
    // vCard
    std::optional<KContacts::Addressee> addr;
    // mail
    KMime::Message::Ptr msg;
    // Set once the full parse has been tried, even when it failed and msg still holds the headers
    // alone.
    bool fullParsed = false;
    // The header bytes with the line ends they had in the file; transportHeaders answers from
    // them.
    QByteArray head;
    QByteArray topType;
    int mailClass = 43;
    // Attachments: the list read once, each one's bytes decoded when first asked for.
    bool attachmentsRead = false;
    // These three lists run in parallel: one index means the same attachment in each, so they must
    // grow and be cleared together.
    QList<AttachmentData> attachments;
    QList<std::function<QByteArray()>> attachmentLoaders;
    QList<bool> attachmentLoaded;
    // The HTML body as text, made once.
    QByteArray htmlKey;
    QString htmlText;
};

Item::Item(const FolderPtr& folder, Kind kind, QString filePath)
    : folder_(folder), kind_(kind), filePath_(std::move(filePath))
{
}

// The kind and key are read from file before it is moved into file_. Members are initialised in
// the order the class declares them, so kind_ and partKey_ must stay declared ahead of file_. The
// part must be a valid index.
Item::Item(const FolderPtr& folder, QString filePath, std::shared_ptr<const ItemFile> file, int part)
    : folder_(folder), kind_(file->parts().at(part).kind), filePath_(std::move(filePath)),
      partKey_(file->parts().at(part).key), file_(std::move(file)), part_(part)
{
}

// The new item has no path and is not yet known to its folder; save gives it a file and calls
// addSaved.
ItemPtr Item::createNew(const FolderPtr& folder, Kind kind)
{
    auto item = std::make_shared<Item>(folder, kind, QString());
    auto d = std::make_shared<Data>();
    // Marked as loaded so that ensureLoaded does not try to open the empty path, and as dirty so
    // that rawSource builds its answer from the objects.
    d->loaded = d->ok = d->dirty = true;
    d->mtime = QDateTime::currentDateTime();
    if (kind == Kind::Mail) {
        d->msg.reset(new KMime::Message);
        d->msg->contentType()->setMimeType("text/plain");
        d->msg->contentType()->setCharset("utf-8");
        // With no file name to carry a D flag yet, this header is what makes isDraft true; save
        // then puts the flag into the name.
        d->msg->appendHeader(new KMime::Headers::Generic("X-Unsent"));
        d->msg->headerByType("X-Unsent")->fromUnicodeString(QStringLiteral("1"), "utf-8");
        d->msg->date()->setDateTime(QDateTime::currentDateTime());
        // Keeps message() from looking for a file to parse.
        d->fullParsed = true;
    } else if (kind == Kind::Contact || kind == Kind::DistList) {
        KContacts::Addressee a;
        // ensureLoaded recognises a distribution list by this same value when the card is read
        // again.
        if (kind == Kind::DistList)
            a.setKind(QStringLiteral("group"));
        d->addr = a;
    } else {
        d->cal.reset(new KCalendarCore::MemoryCalendar(QTimeZone::systemTimeZone()));
        Incidence::Ptr inc;
        if (kind == Kind::Appointment) {
            auto ev = KCalendarCore::Event::Ptr(new KCalendarCore::Event);
            const QDateTime now = QDateTime::currentDateTime();
            ev->setDtStart(now);
            // A new appointment starts now and lasts 1800 seconds, half an hour.
            ev->setDtEnd(now.addSecs(1800));
            inc = ev;
        } else if (kind == Kind::Task) {
            inc = KCalendarCore::Todo::Ptr(new KCalendarCore::Todo);
        } else {
            auto j = KCalendarCore::Journal::Ptr(new KCalendarCore::Journal);
            j->setDtStart(QDateTime::currentDateTime());
            // iCalendar has no note component, so a note is a journal entry with this mark, which
            // ensureLoaded reads back.
            if (kind == Kind::Note)
                j->setNonKDECustomProperty("X-QM-KIND", QStringLiteral("NOTE"));
            inc = j;
        }
        inc->setCreated(QDateTime::currentDateTimeUtc());
        d->cal->addIncidence(inc);
        d->inc = inc;
    }
    item->data_ = d;
    return item;
}

// The master must be loaded and hold an event, because data() does not load and the incidence is
// used at once. originalStart is the start the series rule gives; remove uses it to find the
// exception and to exclude the date.
ItemPtr Item::occurrence(const ItemPtr& master, const QDateTime& originalStart, const Incidence::Ptr& exception)
{
    auto item = std::make_shared<Item>(master->folder(), Kind::Appointment, master->filePath());
    item->master_ = master;
    item->partKey_ = master->partKey_;
    item->occOriginal_ = originalStart;
    // Copies the record but not what its pointers refer to: the calendar and incidence are shared
    // with the master, so a change made through them shows in both.
    auto d = std::make_shared<Data>(master->data());
    if (exception)
        d->inc = exception;
    item->data_ = d;
    auto ev = d->inc.dynamicCast<KCalendarCore::Event>();
    const bool allDay = ev->allDay();
    if (exception) {
        item->occStart_ = localTime(ev->dtStart(), allDay);
        // KCalendarCore keeps the last day of an all-day event, while occEnd_ is the midnight
        // after it: an event on the 5th alone has dtEnd on the 5th and ends here on the 6th at
        // 00:00.
        item->occEnd_ = allDay ? localTime(ev->dtEnd(), true).addDays(1) : localTime(ev->dtEnd());
    } else {
        auto mev = master->incidence().dynamicCast<KCalendarCore::Event>();
        // The master's length carries over to each regular occurrence. 9:00 to 9:30 gives 1800
        // seconds; an all-day event of one day gives 0 plus 86400, since its start and end name
        // the same day.
        const qint64 len = mev->dtStart().secsTo(mev->dtEnd()) + (allDay ? 86400 : 0);
        item->occStart_ = localTime(originalStart, allDay);
        item->occEnd_ = item->occStart_.addSecs(len);
        item->occLength_ = len;
    }
    return item;
}

ItemPtr Item::occurrence(const ItemPtr& master, const QDateTime& originalStart, const QDateTime& start,
                         const QDateTime& end)
{
    // The qint64 argument selects the overload that takes a length. The end it works out from zero
    // seconds is replaced right after.
    auto item = occurrence(master, originalStart, start, qint64(0));
    item->occEnd_ = end;
    item->occLength_ = -1;
    return item;
}

// Looks at no incidence, so unlike the first overload it also works for a master that is not
// loaded; the occurrence then loads the file by itself. The start is used as given, without
// conversion to local time, and the length is in seconds.
ItemPtr Item::occurrence(const ItemPtr& master, const QDateTime& originalStart, const QDateTime& start,
                         qint64 length)
{
    auto item = std::make_shared<Item>(master->folder(), Kind::Appointment, master->filePath());
    item->master_ = master;
    item->partKey_ = master->partKey_;
    item->occOriginal_ = originalStart;
    item->data_ = std::make_shared<Data>(master->data());
    item->occStart_ = start;
    item->occEnd_ = start.addSecs(length);
    item->occLength_ = length;
    return item;
}

// The folder is held weakly, so this is null once the folder is gone, and callers must check it.
FolderPtr Item::folder() const { return folder_.lock(); }

// Makes an empty record when there is none but does not load. Callers that need content call
// ensureLoaded first, and must not keep the reference across reset or reload, which drop the
// record.
Item::Data& Item::data() const
{
    if (!data_)
        data_ = std::make_shared<Data>();
    return *data_;
}

// Unsaved changes are lost. The path, part key and kind stay, so the next question loads the item
// from disk again.
void Item::reset()
{
    values_.reset();
    data_.reset();
    file_.reset();
}

// Takes a file that has been read already, which spares ensureLoaded the reading. The part key is
// left alone, so the index must point to the part with this item's key.
void Item::reload(std::shared_ptr<const ItemFile> file, int part)
{
    values_.reset();
    data_.reset();
    file_ = std::move(file);
    part_ = part;
    // Needed before any loading, because kind() can answer from kind_ without it.
    kind_ = file_->parts().at(part).kind;
}

// A mail's name is cut at the colon because its flags change while it stays the same mail:
// "123.P4Q1.host:2,S" and "123.P4Q1.host:2,DS" share one key. Other items add the part key, which
// tells the items of one file apart.
QString Item::fileKey() const
{
    QString name = QFileInfo(filePath_).fileName();
    if (kind_ == Kind::Mail) {
        const int i = name.indexOf(QLatin1Char(':'));
        if (i > 0)
            name = name.left(i);
    }
    return name + partKey_;
}

// Eight digits from the folder's path and 40 from the file key make 48. The id outlives a change
// of mail flags but not a move to another folder. An occurrence answers with the id of its series,
// and an unsaved item with an empty string.
QString Item::entryId() const
{
    if (master_)
        return master_->entryId();
    if (filePath_.isEmpty())
        return {};
    auto f = folder();
    return sha1Hex(f ? f->relPath() : QString()).left(8) + sha1Hex(fileKey());
}

bool Item::isLoaded() const { return data().loaded; }

// Tries once and remembers the outcome until reset or reload. Mail is read here up to the end of
// its headers; calendar and card items are parsed whole.
bool Item::ensureLoaded() const
{
    Data& d = data();
    if (d.loaded)
        return d.ok;
    d.loaded = true;
    // Loading is const for callers, yet the content may correct the kind given at construction.
    auto self = const_cast<Item*>(this);
    if (kind_ == Kind::Mail) {
        QFile file(filePath_);
        QFileInfo fi(filePath_);
        d.size = fi.size();
        d.mtime = fi.lastModified();
        if (!file.open(QIODevice::ReadOnly)) {
            complain(filePath_, "cannot be read");
            return false;
        }
        // The list needs the headers only; the body is parsed when first asked for.
        QByteArray buf;
        qint64 end = -1;
        // Reads blocks of 64 KiB until a blank line ends the headers, and stops at 8 MiB so that a
        // file without one is not taken in whole.
        while (end < 0 && !file.atEnd() && buf.size() < (8 << 20)) {
            // Goes back two bytes because the three-byte "\n\r\n" can straddle two blocks: one may
            // end in "\n\r" and the next begin with "\n".
            const qint64 from = qMax<qint64>(0, buf.size() - 2);
            buf += file.read(64 * 1024);
            const qint64 a = buf.indexOf("\n\n", from), b = buf.indexOf("\n\r\n", from);
            // The earlier of the two blank lines counts, since a body may use other line ends than
            // the headers.
            end = a < 0 ? b : b < 0 ? a : qMin(a, b);
        }
        // One byte past the match keeps the newline that ends the last header. Without a blank
        // line, everything read counts as headers.
        const QByteArray head = end < 0 ? buf : buf.left(end + 1);
        // This and the NUL test come before KMime sees the bytes.
        if (hasHugeLine(head)) {
            complain(filePath_, "line too long");
            return false;
        }
        if (head.contains('\0')) {
            complain(filePath_, "not a message");
            return false;
        }
        d.msg.reset(new KMime::Message);
        // The added newline is the blank line that closes the headers for the parser; the cut
        // above left it out.
        d.msg->setContent(KMime::CRLFtoLF(head) + "\n");
        d.msg->parse();
        d.head = head;
        // Other text files can also parse as a message, so at least one of these four headers must
        // be present.
        if (!d.msg->headerByType("From") && !d.msg->headerByType("Subject") && !d.msg->headerByType("Date") &&
            !d.msg->headerByType("Message-ID")) {
            complain(filePath_, "not a message");
            d.msg.reset();
            return false;
        }
        d.topType = topMimeType(head);
        // The item's own class header wins over the MIME type. Without it, a multipart/report
        // counts as class 46 and other mail keeps 43.
        const QString cls = headerText(d.msg, "X-QM-Class");
        if (!cls.isEmpty())
            d.mailClass = cls.toInt();
        else if (d.topType == "multipart/report")
            d.mailClass = 46;
        d.ok = true;
        return true;
    }
    if (!file_) {
        // Made from a path alone: the file's item of this key.
        QString error;
        file_ = ItemFile::read(filePath_, folderTypeOf(folder()), &error);
        part_ = file_ ? file_->indexOfKey(partKey_) : -1;
        if (part_ < 0) {
            complain(filePath_, file_ ? QStringLiteral("holds no such item") : error);
            // Dropped so that no other code takes part_, now -1, as an index into this file.
            file_.reset();
            return false;
        }
        self->kind_ = file_->parts().at(part_).kind;
    }
    d.size = file_->fileSize();
    d.mtime = file_->fileTime();
    QString note;
    const QByteArray bytes = file_->itemText(part_, &note);
    if (!note.isEmpty())
        std::fprintf(stderr, "Quillmar: %s: %s\n", qPrintable(filePath_ + partKey_), qPrintable(note));
    // A file of several items would otherwise lend its full size to each of them.
    if (file_->parts().size() > 1)
        d.size = bytes.size();
    if (file_->isCard()) {
        KContacts::VCardConverter conv;
        const auto list = conv.parseVCards(bytes);
        if (list.isEmpty()) {
            complain(filePath_, "not a vCard");
            return false;
        }
        d.addr = list.first();
        // The card itself decides between contact and distribution list, whatever kind the item
        // was made with.
        self->kind_ = d.addr->kind().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0 ? Kind::DistList
                                                                                                : Kind::Contact;
        d.ok = true;
        return true;
    }
    // Looked up once per process, so a later change of the system's time zone is not followed
    // here.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    d.cal.reset(new KCalendarCore::MemoryCalendar(zone));
    KCalendarCore::ICalFormat fmt;
    // The END line is tested separately so that a calendar that breaks off is refused before it
    // reaches the parser.
    if (!bytes.contains("END:VCALENDAR") || !fmt.fromRawString(d.cal, bytes)) {
        complain(filePath_, "not an iCalendar file");
        d.cal.reset();
        return false;
    }
    // The first incidence without a recurrence id is the item. Exceptions to its series stay in
    // the calendar, where remove finds them through instances().
    for (const auto& inc : d.cal->incidences())
        if (!inc->hasRecurrenceId()) {
            d.inc = inc;
            break;
        }
    if (!d.inc) {
        complain(filePath_, "holds no item");
        d.cal.reset();
        return false;
    }
    switch (d.inc->type()) {
    case KCalendarCore::IncidenceBase::TypeEvent: self->kind_ = Kind::Appointment; break;
    case KCalendarCore::IncidenceBase::TypeTodo: self->kind_ = Kind::Task; break;
    case KCalendarCore::IncidenceBase::TypeJournal: {
        auto f = folder();
        // The mark decides when present; without it the folder does, 5 being the type of a notes
        // folder. A journal entry with another mark stays a journal even there.
        const bool note = d.inc->nonKDECustomProperty("X-QM-KIND").compare(QLatin1String("NOTE"),
                                                                           Qt::CaseInsensitive) == 0 ||
                          (f && f->defaultItemType() == 5 &&
                           d.inc->nonKDECustomProperty("X-QM-KIND").isEmpty());
        self->kind_ = note ? Kind::Note : Kind::Journal;
        break;
    }
    default:
        complain(filePath_, "holds no item");
        return false;
    }
    d.ok = true;
    return true;
}

Kind Item::kind() const
{
    // Values kept for this file content came from an item of the kind its part names.
    if (answersUnread())
        return kind_;
    // The outcome is ignored on purpose: if loading fails, the kind known so far still answers.
    ensureLoaded();
    return kind_;
}

int Item::itemClass() const
{
    switch (kind()) {
    case Kind::Appointment: return 26;
    case Kind::Contact: return 40;
    case Kind::DistList: return 69;
    case Kind::Task: return 48;
    case Kind::Journal: return 42;
    case Kind::Note: return 44;
    // Set while loading; an unreadable mail keeps the starting value of 43.
    case Kind::Mail: return data().mailClass;
    }
    return 43;
}

QString Item::typeName() const
{
    switch (kind()) {
    case Kind::Appointment: return QStringLiteral("AppointmentItem");
    case Kind::Contact: return QStringLiteral("ContactItem");
    case Kind::DistList: return QStringLiteral("DistListItem");
    case Kind::Task: return QStringLiteral("TaskItem");
    case Kind::Journal: return QStringLiteral("JournalItem");
    case Kind::Note: return QStringLiteral("NoteItem");
    case Kind::Mail:
        // Class 47 can come only from the X-QM-Class header, as loading itself assigns no class
        // but 46.
        switch (itemClass()) {
        case 46: return QStringLiteral("ReportItem");
        case 47: return QStringLiteral("RemoteItem");
        default: return QStringLiteral("MailItem");
        }
    }
    return QStringLiteral("MailItem");
}

bool Item::isDraft() const
{
    if (kind() != Kind::Mail)
        return false;
    // A D flag settles it without the header. The header serves mails that have no file name yet
    // or whose name lacks the flag.
    if (maildirFlags(filePath_).contains(QLatin1Char('D')))
        return true;
    return headerText(data().msg, "X-Unsent") == QLatin1String("1");
}

QByteArray Item::rawSource() const
{
    if (filePath_.isEmpty() || data().dirty) {
        // Unsaved: what Save would write.
        ensureLoaded();
        Data& d = data();
        if (d.msg) {
            // Changed headers reach the encoded text only through assemble.
            d.msg->assemble();
            return d.msg->encodedContent();
        }
        if (d.addr)
            return KContacts::VCardConverter().exportVCard(*d.addr, KContacts::VCardConverter::v4_0);
        if (d.cal)
            return KCalendarCore::ICalFormat().toString(d.cal).toUtf8();
        return {};
    }
    if (ensureLoaded() && file_ && file_->parts().size() > 1)
        return file_->itemText(part_); // the item alone, not its neighbours in the file
    QFile f(filePath_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

KCalendarCore::Calendar::Ptr Item::calendar() const
{
    ensureLoaded();
    return data().cal;
}

Incidence::Ptr Item::incidence() const
{
    ensureLoaded();
    return data().inc;
}

// Hands out a copy, so changes to it do not reach the item; addresseeRef is the way to edit.
std::optional<KContacts::Addressee> Item::addressee() const
{
    ensureLoaded();
    return data().addr;
}

KMime::Message::Ptr Item::message() const
{
    if (!ensureLoaded())
        return {};
    Data& d = data();
    if (d.msg && !d.fullParsed) {
        // Set ahead of the attempt, so a file that cannot be opened or parsed is not tried again
        // on each call.
        d.fullParsed = true;
        QFile f(filePath_);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            // A structure the library's parse cannot take in bounded time and memory keeps the
            // head alone: the item lists and prints without its body.
            QString problem = mimeStructureProblem(bytes);
            if (problem.isEmpty()) {
                try {
                    KMime::Message::Ptr m(new KMime::Message);
                    m->setContent(KMime::CRLFtoLF(bytes));
                    m->parse();
                    // Exchanged only after parse has returned, so an exception leaves the
                    // header-only message in use.
                    d.msg = m;
                } catch (const std::exception& e) {
                    problem = QString::fromLatin1(e.what());
                }
            }
            if (!problem.isEmpty())
                std::fprintf(stderr, "Quillmar: %s: only the headers are read (%s)\n", qPrintable(filePath_),
                             qPrintable(problem));
        }
    }
    return d.msg;
}

// Divides RTF parts into two groups: without a file name in the disposition a part is body text
// for rtfBody, with one it is an attachment. readAttachments uses the same test, so no part shows
// up as both.
static bool isRtfBodyPart(KMime::Content* c)
{
    const QByteArray t = c->contentType()->mimeType();
    if (t != "text/rtf" && t != "application/rtf")
        return false;
    // Passing false keeps KMime from adding an empty header to the part just because it was asked.
    return c->contentDisposition(false) == nullptr || c->contentDisposition()->filename().isEmpty();
}

QList<AttachmentData> Item::attachmentData(bool withContent) const
{
    if (!ensureLoaded())
        return {};
    Data& d = data();
    if (!d.attachmentsRead) {
        d.attachments.clear();
        d.attachmentLoaders.clear();
        readAttachments();
        d.attachmentLoaded = QList<bool>();
        for (int i = 0; i < d.attachments.size(); ++i)
            d.attachmentLoaded.append(false);
        // Must be set before the loop below, because attachmentContent calls back into this method
        // while it is false.
        d.attachmentsRead = true;
    }
    if (withContent)
        for (int i = 0; i < d.attachments.size(); ++i)
            attachmentContent(i);
    if (withContent)
        return d.attachments;
    // The bytes are cleared in a copy: the caller gets names without data even if some were
    // decoded earlier, and the cache keeps them.
    QList<AttachmentData> names = d.attachments;
    for (auto& a : names)
        a.data.clear();
    return names;
}

QByteArray Item::attachmentContent(int index) const
{
    if (!ensureLoaded())
        return {};
    Data& d = data();
    if (!d.attachmentsRead)
        attachmentData(false);
    // An index out of range gives empty bytes, just as an empty or merely linked attachment does.
    if (index < 0 || index >= d.attachments.size())
        return {};
    // A flag tells what was decoded, not the size of the data, so an attachment that decodes to
    // nothing is not decoded anew each time.
    if (!d.attachmentLoaded[index]) {
        d.attachments[index].data = d.attachmentLoaders[index]();
        d.attachmentLoaded[index] = true;
    }
    return d.attachments[index].data;
}

// Remembers one result under the SHA-1 of the HTML, so a changed body is converted again. The key
// starts out empty and cannot equal a 20-byte hash.
QString Item::htmlAsText(const QString& html) const
{
    Data& d = data();
    const QByteArray key = QCryptographicHash::hash(html.toUtf8(), QCryptographicHash::Sha1);
    if (d.htmlKey != key) {
        d.htmlText = htmlToPlainText(html);
        d.htmlKey = key;
    }
    return d.htmlText;
}

// Expects a loaded item and empty lists; attachmentData sees to both. It collects names and types,
// with a loader for each attachment that runs when the bytes are asked for.
void Item::readAttachments() const
{
    Data& d = data();
    // Appending to both lists in one place keeps their indexes in step.
    auto add = [&d](AttachmentData a, std::function<QByteArray()> load) {
        d.attachments.append(std::move(a));
        d.attachmentLoaders.append(std::move(load));
    };
    switch (kind_) {
    case Kind::Mail: {
        // A single text part without a file name has nothing attached; no need to read the body.
        if (!d.fullParsed && d.msg && d.topType.startsWith("text/")) {
            auto* cd = d.msg->contentDisposition(false);
            if ((!cd || (cd->filename().isEmpty() && cd->disposition() != KMime::Headers::CDattachment)) &&
                d.msg->contentType()->name().isEmpty())
                break;
        }
        auto m = message();
        if (!m)
            break;
        QList<KMime::Content*> parts;
        std::function<void(KMime::Content*)> walk = [&](KMime::Content* c) {
            const auto subs = c->contents();
            // A forwarded mail is listed as one attachment; its own parts are not walked, or they
            // would appear as attachments of the outer mail.
            if (!subs.isEmpty() && c->contentType()->mimeType() != "message/rfc822") {
                for (auto* sub : subs)
                    walk(sub);
                return;
            }
            if (c == m.data())
                return;
            const QByteArray type = c->contentType()->mimeType();
            auto* cd = c->contentDisposition(false);
            const bool named = (cd && !cd->filename().isEmpty()) || !c->contentType()->name().isEmpty();
            const bool attached = cd && cd->disposition() == KMime::Headers::CDattachment;
            if (type == "message/rfc822" || named || attached)
                parts.append(c);
        };
        walk(m.data());
        for (KMime::Content* c : parts) {
            if (isRtfBodyPart(c))
                continue;
            AttachmentData a;
            if (auto* cd = c->contentDisposition(false))
                a.fileName = cd->filename();
            // The name is sought in the disposition, then in the content type; a forwarded mail
            // without either becomes "message.eml". Other parts may keep an empty name.
            if (a.fileName.isEmpty())
                a.fileName = c->contentType()->name();
            if (a.fileName.isEmpty() && c->contentType()->mimeType() == "message/rfc822")
                a.fileName = QStringLiteral("message.eml");
            a.fileName = plainFileName(a.fileName);
            if (auto* id = c->contentID(false))
                a.contentId = QString::fromLatin1(id->identifier());
            a.mimeType = QString::fromLatin1(c->contentType()->mimeType());
            // The part lives as long as the parsed message, which this list is dropped with.
            add(a, [c] { return c->decodedContent(); });
        }
        break;
    }
    case Kind::Contact:
    case Kind::DistList: {
        if (!d.addr)
            break;
        const KContacts::Picture p = d.addr->photo();
        if (p.isEmpty())
            break;
        AttachmentData a;
        a.fileName = QStringLiteral("ContactPicture.jpg");
        a.mimeType = QStringLiteral("image/jpeg");
        // A photo that is only linked gives its local path or URL here, and its loader returns no
        // bytes.
        if (!p.isIntern())
            a.pathName = QUrl(p.url()).isLocalFile() ? QUrl(p.url()).toLocalFile() : p.url();
        add(a, [p] { return p.isIntern() ? p.rawData() : QByteArray(); });
        break;
    }
    default: {
        if (!d.inc)
            break;
        for (const auto& att : d.inc->attachments()) {
            AttachmentData a;
            a.mimeType = att.mimeType();
            if (att.isUri()) {
                const QUrl u(att.uri());
                a.pathName = u.isLocalFile() ? u.toLocalFile() : att.uri();
                // A link without a label takes the last piece of its URL's path:
                // ".../docs/plan.pdf" is named "plan.pdf".
                a.fileName = att.label().isEmpty() ? QFileInfo(u.path()).fileName() : att.label();
                add(a, [] { return QByteArray(); });
            } else {
                a.fileName = plainFileName(att.label());
                // The attachment is captured by value, so the loader does not depend on the
                // incidence's own list.
                add(a, [att] { return att.decodedData(); });
            }
        }
    }
    }
}

QByteArray Item::transportHeaders() const
{
    if (!ensureLoaded() || kind_ != Kind::Mail)
        return {};
    // Latin-1 maps each byte to one character and back, so header bytes of any encoding pass
    // through unchanged and only line ends differ.
    return crlf(QString::fromLatin1(data().head)).toLatin1();
}

QByteArray Item::rtfBody() const
{
    if (!ensureLoaded())
        return {};
    if (kind_ == Kind::Mail) {
        auto m = message();
        if (!m)
            return {};
        std::function<QByteArray(KMime::Content*)> find = [&](KMime::Content* c) -> QByteArray {
            if (isRtfBodyPart(c))
                return c->decodedContent();
            // Depth first: the first RTF body part that is not empty wins.
            for (auto* sub : c->contents())
                if (QByteArray r = find(sub); !r.isEmpty())
                    return r;
            return {};
        };
        return find(m.data());
    }
    // Items other than mail keep their RTF as base64 in a custom property; without the property
    // the result is empty.
    return QByteArray::fromBase64(customProperty(QStringLiteral("X-QM-RTF")).toLatin1());
}

QString Item::customProperty(const QString& name) const
{
    if (!ensureLoaded())
        return {};
    const Data& d = data();
    if (d.inc)
        return d.inc->nonKDECustomProperty(name.toUpper().toLatin1());
    if (d.addr) {
        // KContacts splits a custom field into application and name: "X-QM-RTF" loses its "X-",
        // then gives "QM" and "RTF". A name with no dash left cannot be looked up and gives an
        // empty string.
        QString n = name.toUpper();
        if (n.startsWith(QLatin1String("X-")))
            n = n.mid(2);
        const int dash = n.indexOf(QLatin1Char('-'));
        return dash < 0 ? QString() : d.addr->custom(n.left(dash), n.mid(dash + 1));
    }
    // Read from the headers at hand, so the question does not cause a full parse.
    if (d.msg)
        return headerText(d.msg, name.toLatin1().constData());
    return {};
}

// The message must not be null. It replaces the old one in memory only; save writes it.
void Item::setMessage(const KMime::Message::Ptr& message)
{
    ensureLoaded();
    Data& d = data();
    d.msg = message;
    // Otherwise message() would read the file and put its content over the message just set.
    d.fullParsed = true;
    d.dirty = true;
    // The old loaders point into the message just replaced. This makes attachmentData clear them
    // before one can run.
    d.attachmentsRead = false;
    // Must come before head(), which returns the header text that assemble builds.
    d.msg->assemble();
    d.head = d.msg->head();
    d.topType = d.msg->contentType()->mimeType().toLower();
}

void Item::save()
{
    if (master_) {
        master_->save();
        return;
    }
    if (!ensureLoaded())
        automation::raise(err::Automation, QStringLiteral("The item cannot be saved."));
    Data& d = data();
    auto f = folder();
    if (!f)
        automation::raise(err::Automation, QStringLiteral("The item has no folder."));
    const bool isNewItem = filePath_.isEmpty();
    QByteArray bytes;
    QString path = filePath_;
    if (d.msg) {
        // The header-only message must be exchanged for the full one before it is assembled, or
        // the mail would be written without its body.
        message();
        d.msg->assemble();
        bytes = d.msg->encodedContent();
        if (isNewItem)
            path = f->fileDirFor(Kind::Mail) + QLatin1Char('/') + newMaildirName(isDraft() || f->role() == QLatin1String("Drafts"));
    } else if (d.addr) {
        // The UID names the file of a new card, so it must exist before the path is built.
        if (d.addr->uid().isEmpty())
            d.addr->setUid(QUuid::createUuid().toString(QUuid::WithoutBraces));
        d.addr->setRevision(QDateTime::currentDateTimeUtc());
        // A group needs vCard 4.0, because version 3.0 has no KIND property and the card would
        // read back as a plain contact.
        bytes = KContacts::VCardConverter().exportVCard(*d.addr, kind_ == Kind::DistList
                                                                     ? KContacts::VCardConverter::v4_0
                                                                     : KContacts::VCardConverter::v3_0);
        if (isNewItem)
            path = f->fileDirFor(kind_) + QLatin1Char('/') + d.addr->uid() + QStringLiteral(".vcf");
    } else if (d.cal) {
        d.inc->setLastModified(QDateTime::currentDateTimeUtc());
        bytes = KCalendarCore::ICalFormat().toString(d.cal).toUtf8();
        if (isNewItem)
            path = f->fileDirFor(kind_) + QLatin1Char('/') + d.inc->uid() + QStringLiteral(".ics");
    }
    std::shared_ptr<const ItemFile> written;
    if (!isNewItem && !d.msg) {
        // Read the file again: only this item's components change, its other items keep their bytes.
        QString error;
        auto now = ItemFile::read(path, folderTypeOf(f), &error);
        const int at = now ? now->indexOfKey(partKey_) : -1;
        // An item with a part key is treated as shared even when it is the last one in the file,
        // so it is still looked up by that key.
        const bool shared = now && (now->parts().size() > 1 || !partKey_.isEmpty());
        if (shared && at < 0)
            automation::raise(err::Automation, QStringLiteral("The item is no longer in its file %1.").arg(path));
        if (shared) {
            const QByteArray own = ItemFile::componentsOf(bytes, now->isCard());
            if (own.isEmpty())
                automation::raise(err::Automation, QStringLiteral("The item cannot be saved."));
            bytes = now->replaced(at, own);
            written = now;
        }
    }
    // The path and the dirty flag change only below this point, so after a failed write the item
    // still counts as unsaved.
    if (!writeAtomic(path, bytes))
        automation::raise(err::PermissionDenied, QStringLiteral("Cannot write %1").arg(path));
    // Read back because the replaced text may have changed the parts; file_ and part_ must
    // describe the bytes now on disk.
    if (written) {
        QString error;
        written = ItemFile::read(path, folderTypeOf(f), &error);
    }
    if (written) {
        file_ = written;
        part_ = qMax(0, written->indexOfKey(partKey_));
    } else if (!d.msg) {
        // The parts read earlier describe the old bytes. Without them rawSource reads the file
        // itself.
        file_.reset();
    }
    filePath_ = path;
    d.dirty = false;
    d.size = bytes.size();
    d.mtime = QFileInfo(path).lastModified();
    d.head = d.msg ? d.msg->head() : QByteArray();
    if (written && written->parts().size() > 1)
        d.size = written->itemText(part_).size();
    f->addSaved(std::static_pointer_cast<Item>(shared_from_this()));
}

void Item::remove()
{
    if (master_) {
        // One occurrence goes, not the series: the master gets an EXDATE (and loses the override).
        auto inc = master_->incidence();
        auto cal = master_->calendar();
        if (!inc || !cal)
            automation::raise(err::Automation, QStringLiteral("The series cannot be read."));
        // The exception goes first. An excluded date alone would leave its changed version in the
        // calendar.
        for (const auto& ex : cal->instances(inc))
            if (ex->recurrenceId() == occOriginal_)
                cal->deleteIncidence(ex);
        // An all-day series is excluded by date, a timed one by the exact start, to match how its
        // occurrences are counted.
        if (inc->allDay())
            inc->recurrence()->addExDate(occOriginal_.date());
        else
            inc->recurrence()->addExDateTime(occOriginal_);
        master_->markDirty();
        master_->save();
        return;
    }
    ItemPtr target = std::static_pointer_cast<Item>(shared_from_this());
    // An item that was never saved has no file to move.
    if (target->filePath_.isEmpty())
        return;
    auto f = target->folder();
    Store* store = f ? f->store() : nullptr;
    FolderPtr bin = store ? store->defaultFolder(defaultFolder::DeletedItems) : nullptr;
    if (!bin)
        automation::raise(err::Automation, QStringLiteral("The store has no Deleted Items folder."));
    if (bin == f)
        automation::raise(err::Automation, QStringLiteral("The item is in Deleted Items already."));
    const QString dir = target->kind() == Kind::Mail ? bin->dirPath() + QStringLiteral("/cur") : bin->dirPath();
    QDir().mkpath(dir);
    const QFileInfo source(target->filePath_);
    std::shared_ptr<const ItemFile> now;
    int at = -1;
    if (target->kind() != Kind::Mail) {
        QString error;
        now = ItemFile::read(target->filePath_, folderTypeOf(f), &error);
        at = now ? now->indexOfKey(partKey_) : -1;
    }
    // Mail has no parts, so its index stays -1 and the file is moved as it is.
    const bool alone = at < 0 || now->parts().size() == 1;
    // One of several items of a file goes to a file of its own; the others stay where they are.
    QString name = source.fileName();
    // From "team.ics", a key whose text after its first character is "a/b" gives "team-a_b.ics",
    // and an empty key gives "team-1.ics". A slash left in would name a folder.
    if (!alone)
        name = source.completeBaseName() + QLatin1Char('-') +
               QString(partKey_.isEmpty() ? QStringLiteral("1") : partKey_.mid(1)).replace(QLatin1Char('/'), QLatin1Char('_')) +
               QLatin1Char('.') + source.suffix();
    QString dest = dir + QLatin1Char('/') + name;
    // A taken name gets a number in front, "1-team.ics", then "2-team.ics", which leaves the
    // suffix and any Maildir flags at the end intact. QFile::rename does not replace an existing
    // file, so a free name is needed.
    for (int n = 1; QFileInfo::exists(dest); ++n)
        dest = dir + QLatin1Char('/') + QStringLiteral("%1-").arg(n) + name;
    if (alone) {
        if (!QFile::rename(target->filePath_, dest))
            automation::raise(err::PermissionDenied, QStringLiteral("Cannot move %1").arg(target->filePath_));
    } else {
        // The copy first: a failure in between leaves the item twice, never nowhere.
        if (!writeAtomic(dest, now->itemText(at)))
            automation::raise(err::PermissionDenied, QStringLiteral("Cannot write %1").arg(dest));
        // Replacing the part with nothing takes it out of the file.
        if (!writeAtomic(target->filePath_, now->replaced(at, {}))) {
            // The original still holds the item, so the copy is withdrawn to keep it from
            // appearing in both folders.
            QFile::remove(dest);
            automation::raise(err::PermissionDenied, QStringLiteral("Cannot write %1").arg(target->filePath_));
        }
    }
    // Reached only once the files are in place; the rescan then lets Deleted Items pick up the new
    // file.
    f->forget(target.get());
    bin->rescan();
}

} // namespace qm::outlook

namespace qm::outlook {
// Until the body is parsed this is the header-only message. A later call of message() may replace
// it, so edits made through a pointer kept from here can miss the item's current message.
KMime::Message::Ptr Item::headers() const
{
    ensureLoaded();
    return data().msg;
}
// Points into the item's own record, for editing in place. It is null when there is no card and
// goes stale after reset or reload; call markDirty after a change.
KContacts::Addressee* Item::addresseeRef()
{
    ensureLoaded();
    return data().addr ? &*data().addr : nullptr;
}
qint64 Item::fileSize() const
{
    ensureLoaded();
    // With unsaved changes the item is written out in memory for each call just to be measured.
    return data().dirty ? rawSource().size() : data().size;
}
QDateTime Item::fileTime() const
{
    ensureLoaded();
    return data().mtime;
}
bool Item::isDirty() const { return data().dirty; }
// The attachment list is dropped as well, since the change may have touched it; the next request
// builds it anew from the objects.
void Item::markDirty()
{
    data().dirty = true;
    data().attachmentsRead = false;
}
} // namespace qm::outlook
