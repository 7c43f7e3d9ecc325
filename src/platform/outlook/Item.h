#pragma once

#include "platform/automation/Object.h"

#include <KCalendarCore/Calendar>
#include <KCalendarCore/Incidence>
#include <KContacts/Addressee>
#include <KMime/Message>

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace qm::outlook {

class Folder;
class Item;
class ItemFile;
class Store;
using FolderPtr = std::shared_ptr<Folder>;
using ItemPtr = std::shared_ptr<Item>;

enum class Kind { Mail, Appointment, Contact, Task, Journal, Note, DistList };

// Values of an item's members as its parse gives them, by the member's name in lower case.
using ItemValues = QHash<QString, automation::Variant>;

// The folder type numbers (DefaultItemType) and the item class codes of the object model.
int defaultItemTypeOf(Kind kind);
Kind kindOfDefaultItemType(int type);

// One attachment as the store holds it. Embedded ones carry their bytes; linked ones a path.
struct AttachmentData {
    QString fileName;
    QString pathName;  // "" = embedded
    QString contentId; // without angle brackets
    QString mimeType;
    QByteArray data;   // embedded content (linked: read from pathName on demand)
};

// A stored item, a new unsaved item, or an occurrence of a recurring appointment. Reached by member
// name through the automation interface; the C++ accessors below give the store-level data to the
// other stand-ins. Every accessor loads the file on first use.
class Item : public automation::Object {
public:
    // A stored item; kind may be refined when the file is read (a VJOURNAL note, a report).
    Item(const FolderPtr& folder, Kind kind, QString filePath);
    // One item of a calendar or address-book file, read when first asked for.
    Item(const FolderPtr& folder, QString filePath, std::shared_ptr<const ItemFile> file, int part);
    // A new item of folder's default kind; it gets a file on Save.
    static ItemPtr createNew(const FolderPtr& folder, Kind kind);
    // An occurrence of master starting at originalStart (its RECURRENCE-ID); exception is the
    // overriding component, or null for a plain occurrence.
    static ItemPtr occurrence(const ItemPtr& master, const QDateTime& originalStart,
                              const KCalendarCore::Incidence::Ptr& exception);
    // A plain occurrence whose local start and end the caller has worked out already.
    static ItemPtr occurrence(const ItemPtr& master, const QDateTime& originalStart, const QDateTime& start,
                              const QDateTime& end);
    // The same by its length in seconds, which it keeps.
    static ItemPtr occurrence(const ItemPtr& master, const QDateTime& originalStart, const QDateTime& start,
                              qint64 length);

    QString typeName() const override;
    automation::Variant get(const QString& member, const automation::Args& args = {}) override;
    void set(const QString& member, const automation::Variant& value, const automation::Args& args = {}) override;
    automation::Variant call(const QString& member, const automation::Args& args = {}) override;

    Kind kind() const;
    int itemClass() const;
    QString entryId() const;
    QString filePath() const { return filePath_; }
    // The file's key: its name, for Maildir the unique part before ":2,"; a later item of a file
    // holding several has "#" and its UID (or its position) appended.
    QString fileKey() const;
    // That appended part ("" for a file's first or only item).
    QString partKey() const { return partKey_; }
    // The cut file the item was listed from (null for mail and new items) and its part in it.
    std::shared_ptr<const ItemFile> fileData() const { return file_; }
    int filePart() const { return part_; }
    FolderPtr folder() const;
    bool isOccurrence() const { return master_ != nullptr; }
    ItemPtr master() const { return master_; }
    bool isNew() const { return filePath_.isEmpty(); }
    bool isDraft() const;

    // Reads the file (headers only for mail). False, with one line on stderr, when it is malformed.
    bool ensureLoaded() const;
    // Whether the file was read already.
    bool isLoaded() const;

    QByteArray rawSource() const;
    // iCalendar kinds: the file's calendar and the item's own component (the master for a series;
    // the overriding component for an exception occurrence).
    KCalendarCore::Calendar::Ptr calendar() const;
    KCalendarCore::Incidence::Ptr incidence() const;
    // Contacts and distribution lists.
    std::optional<KContacts::Addressee> addressee() const;
    // Mail: the whole message, parsed on demand.
    KMime::Message::Ptr message() const;
    // withContent false leaves AttachmentData::data empty (for counting and names). The list is
    // read once per item, each attachment's content decoded once.
    QList<AttachmentData> attachmentData(bool withContent = true) const;
    // The content of attachment index (from 0), decoded when first asked for.
    QByteArray attachmentContent(int index) const;
    // Mail: an HTML body as plain text, converted once per item.
    QString htmlAsText(const QString& html) const;
    // Mail: the header block as it stands in the file (CR LF line ends).
    QByteArray transportHeaders() const;
    // The RTF body when the file carries one, else empty.
    QByteArray rtfBody() const;
    // An X- property (iCalendar, vCard) or header (mail) by its full name, e.g. "X-QM-LABEL".
    QString customProperty(const QString& name) const;
    // Mail: the message as read so far (headers only until the body is asked for).
    KMime::Message::Ptr headers() const;
    // For edits through the object model: the contact to change in place.
    KContacts::Addressee* addresseeRef();
    qint64 fileSize() const;
    QDateTime fileTime() const;
    bool isDirty() const;
    void markDirty();

    // Occurrence data.
    QDateTime occurrenceStart() const { return occStart_; }
    QDateTime occurrenceEnd() const { return occEnd_; }
    QDateTime occurrenceOriginalStart() const { return occOriginal_; }
    // A plain occurrence's length in seconds; -1 for a changed one and for everything else.
    qint64 occurrenceLength() const { return occLength_; }

    // Replaces a mail item's message (the .eml import); Save writes it.
    void setMessage(const KMime::Message::Ptr& message);
    // Writes the item atomically into its folder (a new item gets its file here).
    void save();
    // Moves the item's file to Deleted Items.
    void remove();

    // For the folder: what the item's parse gives for some members, from the span index of this
    // very file content; they are answered from it until the file is parsed.
    void useValues(std::shared_ptr<const ItemValues> values) { values_ = std::move(values); }
    bool answersUnread() const { return values_ && !isLoaded(); }

    // For the folder: the file was replaced on disk; forget what was read.
    void reset();
    // For the folder: the file was read again; this is its part now.
    void reload(std::shared_ptr<const ItemFile> file, int part);
    // For the folder: the file got a new name (Maildir flags changed).
    void relocate(const QString& path) { filePath_ = path; }

    struct Data;

private:
    Data& data() const;
    void readAttachments() const;

    std::weak_ptr<Folder> folder_;
    Kind kind_;
    QString filePath_;
    QString partKey_;
    mutable std::shared_ptr<const ItemFile> file_;
    mutable int part_ = 0;
    ItemPtr master_;
    QDateTime occStart_, occEnd_, occOriginal_;
    qint64 occLength_ = -1;
    mutable std::shared_ptr<Data> data_;
    std::shared_ptr<const ItemValues> values_;
};

// The date values of the object model: local wall-clock times; the no-date value for unset ones.
QDateTime localTime(const QDateTime& d, bool allDay = false);
// Line ends as the object model gives them: CR LF, whatever the file had.
QString crlf(QString s);
// A wall-clock ordering key (milliseconds) that needs no time-zone lookup.
inline qint64 wallKey(const QDateTime& d)
{
    return d.date().toJulianDay() * 86400000LL + d.time().msecsSinceStartOfDay();
}

} // namespace qm::outlook
