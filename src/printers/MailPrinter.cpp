/*
 * Fills a template's placeholders from one mail. PrintMail works in a fixed order: the day
 * heading, a batch of row replacements with sender, recipient and date texts, the internet
 * headers, the shared fillers and last the body and item properties. The date of the item that
 * opened the current day is kept in the group state's LastItemDate, so the result for one mail
 * depends on those printed before it. HeaderFieldValues cuts single fields out of the raw header
 * text and needs nothing from the print run.
 */
#include "printers/MailPrinter.h"

#include "app/Language.h"
#include "app/SharedState.h"
#include "app/TextHelpers.h"
#include "merge/Attachments.h"
#include "merge/Bodies.h"
#include "merge/FillProperties.h"
#include "merge/FillSupport.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "merge/RowReplacements.h"
#include "platform/automation/Resume.h"
#include "printers/HtmlInsertion.h"
#include "printers/ItemPrinter.h"

namespace qm::printers {

using automation::resume;
using automation::Variant;
using merge::ReplaceText;

namespace {

// The outcome is not checked here, so callers cannot tell a failed read from an empty text. Where
// that difference matters, PrintMail calls resume itself and tests ok().
QString text(const Variant& item, const char* member)
{
    return resume([&] { return item.get(QString::fromLatin1(member)).toString(); }).value();
}

QString firstRecipientName(const Variant& item)
{
    // One guard covers the whole chain, so a mail without recipients ends here as a failed
    // outcome. The collection counts from 1.
    return resume([&] {
        return item.get(QStringLiteral("Recipients")).call(QStringLiteral("Item"), {1}).get(QStringLiteral("Name")).toString();
    }).value();
}

// In the item area, with the literal retry.
void put(const QString& token, const QString& value)
{
    // The third argument follows from the token's form: true for one with an angle bracket, such
    // as #<Size>, and false for a plain one, such as #Importance.
    ReplaceText(token, value, token.contains(QLatin1Char('<')), true, true);
}

} // namespace

const QStringList& HeaderFieldNames()
{
    // Built once, on the first call. HeaderFieldValues returns its results in this order, and each
    // name also forms a placeholder: "Message-ID" becomes #HMessageID, so renaming an entry
    // changes what templates have to contain.
    static const QStringList names{
        QStringLiteral("Received"),     QStringLiteral("Bcc"),          QStringLiteral("Cc"),
        QStringLiteral("From"),         QStringLiteral("To"),           QStringLiteral("Subject"),
        QStringLiteral("Date"),         QStringLiteral("MIME-Version"), QStringLiteral("Content-Type"),
        QStringLiteral("Thread-Index"), QStringLiteral("Reply-To"),     QStringLiteral("In-Reply-To"),
        QStringLiteral("Sender"),       QStringLiteral("Return-Path"),  QStringLiteral("X-MSMail-Priority"),
        QStringLiteral("Message-ID"),   QStringLiteral("X-Priority"),   QStringLiteral("X-Flags"),
        QStringLiteral("Delivered-To"), QStringLiteral("References"),
    };
    return names;
}

QList<QPair<QString, QString>> HeaderFieldValues(const QString& headers)
{
    // Every line end becomes "<br>", and each field is then searched for as "<br>Name: ". With
    // "From: a\r\nTo: b" the text becomes "<br>From: a<br>To: b", and To yields "b". The break in
    // the key keeps "To: " from matching inside "Reply-To: ". Case is ignored, and of a field that
    // occurs several times the first one is taken.
    const QString br = QStringLiteral("<br>");
    QString t = headers;
    // The two-character line ends have to go first; otherwise "\r\n" would turn into two breaks.
    t.replace(QStringLiteral("\r\n"), br);
    t.replace(QStringLiteral("\n\r"), br);
    t.replace(QChar(10), br);
    t.replace(QChar(13), br);
    // Gives the very first field a break in front too, so that the search key can match it.
    t = br + t;
    QList<QPair<QString, QString>> out;
    for (const QString& name : HeaderFieldNames()) {
        const QString key = br + name + QStringLiteral(": ");
        const int p = t.indexOf(key, 0, Qt::CaseInsensitive);
        if (p < 0)
            continue;
        const int from = p + key.size();
        // The search starts behind the key, so its own break is not taken for the end. A field
        // with nothing after the colon gives an empty value, and the last line runs to the end of
        // the text.
        const int end = t.indexOf(br, from);
        out.append({name, end < 0 ? t.mid(from) : t.mid(from, end - from)});
    }
    return out;
}

void PrintMail(int& mode, int& listIndex, int& docMode, QString templatePath)
{
    const app::OutlookSession& session = app::state().session;
    merge::PrintRunState& run = merge::printRun();
    merge::GroupState& group = merge::groupState();

    const Variant item = TakeItem(listIndex, session.SafeMail);

    const auto received = resume([&] { return item.get(QStringLiteral("ReceivedTime")); });
    const bool hasReceived = received.ok() && received.value().isDate();
    const auto creation = resume([&] { return item.get(QStringLiteral("CreationTime")); });
    const bool hasCreation = creation.ok() && creation.value().isDate();
    // The two dates prefer opposite sources: the printed date takes the received time first and
    // the attachment date the creation time first, each falling back on the other. With neither
    // readable as a date, both are invalid QDateTime values.
    const QDateTime d = hasReceived ? received.value().toDate() : (hasCreation ? creation.value().toDate() : QDateTime());
    const QDateTime attachmentDate = hasCreation ? creation.value().toDate() : (hasReceived ? received.value().toDate() : QDateTime());
    const int cls = resume([&] { return int(item.get(QStringLiteral("Class")).toLong()); }).value();

    // Day heading, first part: the separators, and a new copy of a "break" table template.
    if (IsSameDay(d)) {
        EmptyDaySeparators();
    } else {
        if (TemplateContinuationApplies(templatePath, docMode, false))
            ContinueTableTemplate(templatePath);
        FillDaySeparators(docMode);
    }

    // Up to the sender and recipient texts only the item is read: the row's replacements go in together.
    std::optional<merge::RowReplacements> rowBatch(std::in_place);
    QString mark = merge::ImportanceText(item, QString());
    const auto submitted = resume([&] { return item.get(QStringLiteral("Submitted")).toBool(); });
    // An importance text wins over the question mark, which appears just for an item that could be
    // read as not submitted. A failed read adds no mark.
    if (submitted.ok() && !submitted.value() && mark.isEmpty())
        mark = QStringLiteral("?");
    put(QStringLiteral("#Importance"), mark);

    const QString senderName = text(item, "SenderName");
    const QString senderAddress = text(item, "SenderEmailAddress");
    put(QStringLiteral("#<SenderFull>"),
        senderName == senderAddress ? senderName : senderName + QStringLiteral(" <") + senderAddress + QLatin1Char('>'));
    const QString to = text(item, "To");
    put(QStringLiteral("#<To>"), to);

    const QString words = app::LangText(QStringLiteral("S39"));
    // Evaluated on call, so the first recipient is read only when the sender's name is empty. If
    // that gives no name either, an item of class 46 shows a dash.
    auto senderSide = [&] {
        QString name = senderName;
        if (name.isEmpty())
            name = firstRecipientName(item);
        if (name.isEmpty() && cls == 46)
            name = QStringLiteral("-");
        return name;
    };
    QString fromToWord, fromToName;
    // A provisional choice: it stands only when the item has no received time, because the test on
    // hasReceived further down switches both values to the sender's side. A mail with a To text
    // but no received time thus keeps that text and the second word of S39.
    if (to.isEmpty()) {
        fromToName = senderSide();
        fromToWord = app::SlashField1(words);
    } else {
        fromToName = to;
        fromToWord = app::SlashField2(words);
    }

    // Day heading, second part: the date texts, by the calendar day alone.
    if (IsSameCalendarDay(d)) {
        // Items after the first of a day get empty #TimeDate texts, so the date shows once per
        // day. The #Time texts below are filled for each item.
        put(QStringLiteral("#<TimeDateLong>"), QString());
        put(QStringLiteral("#<TimeDateDay>"), QString());
        put(QStringLiteral("#TimeDateAmPm"), QString());
        put(QStringLiteral("#<TimeDate>"), QString());
    } else {
        // Set after both day tests; set earlier, it would already hold this item's own date when
        // the second test runs.
        group.LastItemDate = d;
        put(QStringLiteral("#<TimeDateLong>"), LongDateText(d));
        put(QStringLiteral("#<TimeDateDay>"), ShortDayText(d));
        put(QStringLiteral("#TimeDateAmPm"), ShortDayText(d) + QLatin1Char(' ') + merge::ShortDateText(d));
        put(QStringLiteral("#<TimeDate>"), merge::ShortDateText(d));
    }

    const QString sd = merge::ShortDateText(d), st = merge::ShortTimeText(d), ampm = app::FormatTimeAmPm(d);
    put(QStringLiteral("#<TimeTimeLong>"), st);
    put(QStringLiteral("#TimeTimeAmPm"), ampm);
    put(QStringLiteral("#<TimeTime>"), st);
    put(QStringLiteral("#<TimeLong>"), LongDateText(d) + QLatin1Char(' ') + st);
    put(QStringLiteral("#<TimeDay>"), ShortDayText(d));
    put(QStringLiteral("#TimeAmPm"), ShortDayText(d) + QLatin1Char(' ') + sd + QLatin1Char(' ') + ampm);
    put(QStringLiteral("#<Time>"), sd + QLatin1Char(' ') + st);

    if (hasReceived) {
        fromToWord = app::SlashField1(words);
        fromToName = senderSide();
    }
    // Called directly because put would pass true as the fourth argument, which has to be false
    // for this token.
    ReplaceText(QStringLiteral("#TextFromTo"), fromToWord, false, false, true);
    put(QStringLiteral("#<FromTo>"), fromToName);
    // The batch ends before the headers, which may be inserted as HTML rather than replaced as
    // text.
    rowBatch.reset();

    // Internet headers, from the library's view of the message.
    Variant message;
    bool haveMessage = false;
    if (session.RdoActive) {
        // The message is looked up by its own id and that of its store. If any step fails,
        // haveMessage stays false and the header placeholders are left as they are. The message is
        // kept because the body section may need it.
        auto msg = resume([&] {
            const QString entryId = item.get(QStringLiteral("EntryID")).toString();
            const QString storeId = item.get(QStringLiteral("Parent")).get(QStringLiteral("StoreID")).toString();
            return session.RdoSession.call(QStringLiteral("GetMessageFromID"), {entryId, storeId});
        });
        if (msg.ok()) {
            message = msg.value();
            haveMessage = true;
            const auto headers = resume([&] { return message.call(QStringLiteral("Fields"), {Variant(0x007D001E)}).toString(); });
            if (headers.ok()) {
                InsertHtmlAtPlaceholder(QStringLiteral("#Header"), headers.value(), QStringLiteral("header.html"), item, d, true);
                for (const auto& [name, value] : HeaderFieldValues(headers.value()))
                    put(QStringLiteral("#H") + QString(name).remove(QLatin1Char('-')), value);
            }
        }
    }

    const auto remote = resume([&] { return item.get(QStringLiteral("RemoteStatus")).toLong(); });
    if (remote.ok()) {
        const int r = remote.value();
        // A status outside 2 to 4 empties the placeholder; a status that cannot be read leaves it
        // alone.
        put(QStringLiteral("#<RemoteStatus>"), r == 2 ? QStringLiteral("D") : r == 3 ? QStringLiteral("C") : r == 4 ? QStringLiteral("X") : QString());
    }
    const auto size = resume([&] { return item.get(QStringLiteral("Size")).toString(); });
    if (size.ok())
        put(QStringLiteral("#<Size>"), size.value());

    merge::FillSensitivity(item, QString());
    merge::FillAttachments(mode, item, attachmentDate, QString());
    merge::FillRecipients(item);
    const auto categories = resume([&] { return item.get(QStringLiteral("Categories")).toString(); });
    if (categories.ok())
        put(QStringLiteral("#<Categories>"), categories.value());

    // Body: the mail's own HTML where the template asks for it.
    if (!run.TemplateText.contains(QStringLiteral("#HTMLBody"))) {
        merge::FillBody(item, docMode, QString(), false, QString());
    } else {
        int bodyFormat = 0;
        QString html;
        const auto bf = resume([&] { return int(item.get(QStringLiteral("BodyFormat")).toLong()); });
        // An item that does not offer its body format is read through the library's message
        // instead. Without one the format stays 0, which leads to FillBody below.
        if (bf.failed()) {
            if (haveMessage) {
                bodyFormat = resume([&] { return int(message.get(QStringLiteral("BodyFormat")).toLong()); }).value();
                html = resume([&] { return message.get(QStringLiteral("HTMLBody")).toString(); }).value();
            }
        } else {
            bodyFormat = bf.value();
            html = text(item, "HTMLBody");
        }
        // HTML is inserted only for format 2 in Word. In the other cases, and when the insertion
        // reports false, FillBody supplies the body, with its fourth argument true because the
        // template holds #HTMLBody.
        if (bodyFormat == 2 && run.IsWord) {
            if (!InsertHtmlAtPlaceholder(QStringLiteral("#HTMLBody"), html, QStringLiteral("body.html"), item, attachmentDate, false))
                merge::FillBody(item, docMode, QString(), true, QString());
        } else {
            merge::FillBody(item, docMode, QString(), true, QString());
        }
    }

    merge::FillItemProperties(listIndex);
}

void RegisterMailPrinter() { merge::itemPrinters().PrintMail = PrintMail; }

} // namespace qm::printers
