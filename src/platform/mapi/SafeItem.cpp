/*
 * Forwards late-bound member access to a wrapped object that can be swapped at run time. get and
 * call offer the member to the virtual callOwn first and go on to the object from target() when it
 * declines, so a subclass adds members by overriding callOwn. Item has to be set before anything
 * is forwarded, because target() raises while no object is held. SafeMailItem adds Import, which
 * puts a mail file through its checks before it replaces the wrapped item's message.
 */
#include "platform/mapi/SafeItem.h"

#include "platform/outlook/Item.h"

#include <KMime/Message>
#include <KMime/Util>

#include <QFile>
#include <QFileInfo>

namespace qm::mapi {

using namespace automation;

SafeItem::SafeItem(QString typeName) : typeName_(std::move(typeName)) {}

ObjectPtr SafeItem::target(const QString& member) const
{
    ObjectPtr o = item_.isObject() && !item_.isNothing() ? item_.toObject() : ObjectPtr{};
    if (!o)
        raiseObjectNotSet(member);
    return o;
}

bool SafeItem::callOwn(const QString& member, const Args& args, Variant* result)
{
    // Only a bare Item is the wrapper's own; with arguments, as in Item(1), it goes to the wrapped
    // object. Reading it before it was set gives Nothing instead of raising.
    if (member.compare(QLatin1String("Item"), Qt::CaseInsensitive) == 0 && args.isEmpty()) {
        *result = item_.isObject() ? item_ : Variant::nothing();
        return true;
    }
    return false;
}

Variant SafeItem::get(const QString& member, const Args& args)
{
    Variant r;
    if (callOwn(member, args, &r))
        return r;
    return target(member)->get(member, args);
}

Variant SafeItem::call(const QString& member, const Args& args)
{
    Variant r;
    if (callOwn(member, args, &r))
        return r;
    return target(member)->call(member, args);
}

void SafeItem::set(const QString& member, const Variant& value, const Args& args)
{
    if (member.compare(QLatin1String("Item"), Qt::CaseInsensitive) == 0) {
        // Nothing is accepted and unwraps the item. A value that is no object raises before item_
        // changes, so the earlier item stays.
        if (!value.isObject())
            raise(err::TypeMismatch, QStringLiteral("Type mismatch"), typeName_);
        item_ = value.isNothing() ? Variant::nothing() : value;
        return;
    }
    target(member)->set(member, value, args);
}

QList<Variant> SafeItem::enumerate() { return target(QStringLiteral("_NewEnum"))->enumerate(); }

Connection SafeItem::advise(const QString& event, EventHandler handler)
{
    return target(event)->advise(event, std::move(handler));
}

SafeMailItem::SafeMailItem() : SafeItem(QStringLiteral("SafeMailItem")) {}

bool SafeMailItem::callOwn(const QString& member, const Args& args, Variant* result)
{
    if (member.compare(QLatin1String("Import"), Qt::CaseInsensitive) == 0) {
        const QString path = arg(args, 0).toString();
        const Variant fmt = arg(args, 1);
        if (!fmt.isNumeric() || fmt.toLong() != ImportFormatEml)
            raise(err::InvalidCall, QStringLiteral("Unsupported import format"), typeName());
        auto item = std::dynamic_pointer_cast<outlook::Item>(target(member));
        if (!item || item->kind() != outlook::Kind::Mail)
            raise(err::TypeMismatch, QStringLiteral("Import needs a mail item"), typeName());
        QFile f(path);
        // Checked before opening, so that a missing path or a folder is told apart from a file
        // that cannot be opened.
        if (!QFileInfo(path).isFile())
            raise(err::FileNotFound, QStringLiteral("File not found: %1").arg(path), typeName());
        if (!f.open(QIODevice::ReadOnly))
            raise(err::PermissionDenied, QStringLiteral("Permission denied: %1").arg(path), typeName());
        const QByteArray bytes = f.readAll();
        // readAll returns whatever it got when reading fails, so only error() reveals a short
        // read.
        if (f.error() != QFileDevice::NoError)
            raise(err::PermissionDenied, QStringLiteral("Cannot read %1").arg(path), typeName());
        // What the store would not list is no message either: a head with NUL bytes, or without
        // any of the fields every mail carries.
        qsizetype headEnd = bytes.size();
        // The earlier blank line of either style ends the head: with "\r\n\r\n" at 120 and "\n\n"
        // at 300, headEnd is 120. Without one the whole file counts as head.
        for (const char* blank : {"\n\n", "\r\n\r\n"})
            if (const qsizetype at = bytes.indexOf(blank); at >= 0)
                headEnd = std::min(headEnd, at);
        KMime::Message::Ptr msg(new KMime::Message);
        msg->setContent(KMime::CRLFtoLF(bytes));
        msg->parse();
        // Passing false keeps KMime from creating a missing header, which would make this test
        // true for any file.
        const bool hasField = msg->from(false) || msg->subject(false) || msg->date(false) || msg->messageID(false);
        if (bytes.left(headEnd).contains('\0') || !hasField)
            raise(err::InvalidCall, QStringLiteral("Not an internet message: %1").arg(path), typeName());
        // Reached only after the checks above, so a refused file leaves the item's message as it
        // was.
        item->setMessage(msg);
        *result = Variant();
        return true;
    }
    return SafeItem::callOwn(member, args, result);
}

} // namespace qm::mapi
