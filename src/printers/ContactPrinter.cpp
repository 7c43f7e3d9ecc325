/*
 * Fills a template's placeholders from one contact, in a Word document or an Excel sheet.
 * PrintContact takes the contact from the item list or, at index 0, from the run's CurrentItem,
 * which PrintDistList sets for each member before calling it. The picture goes in first, then the
 * texts and dates, then attachments, item properties and the body. Members are read one by one
 * under resume, so one that fails does not stop the rest.
 */
#include "printers/ContactPrinter.h"

#include "app/SharedState.h"
#include "merge/Attachments.h"
#include "merge/Bodies.h"
#include "merge/ExcelSpecials.h"
#include "merge/FillProperties.h"
#include "merge/FillSupport.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "platform/automation/Resume.h"
#include "printers/DistListPrinter.h"
#include "printers/ItemPrinter.h"

#include <QFile>

namespace qm::printers {

using automation::resume;
using automation::Variant;
using merge::ReplaceText;
namespace w = office::word;

namespace {

const QString PictureToken = QStringLiteral("#ContactPicture");
const QString PictureName = QStringLiteral("ContactPicture.jpg");

// Writes the contact's picture to the temporary file; false when it has none or it cannot be
// written.
bool savePicture(const Variant& item, const QString& file)
{
    // Declared outside the lambda so that a picture already saved still counts when the walk over
    // the attachments breaks off later.
    bool saved = false;
    resume([&] {
        for (const Variant& a : item.get(QStringLiteral("Attachments")).toObject()->enumerate()) {
            if (resume([&] { return a.get(QStringLiteral("Filename")).toString(); }).value() != PictureName)
                continue;
            QFile::remove(file);
            if (resume([&] { a.call(QStringLiteral("SaveAsFile"), {file}); }).ok())
                saved = true;
        }
    });
    return saved;
}

void placePicture(const Variant& item)
{
    merge::PrintRunState& run = merge::printRun();
    const QString file = ContactPictureFile();
    const bool available = !file.isEmpty() && savePicture(item, file);
    if (!run.IsWord) {
        // Without a picture the placeholder is left to the sheet's clean-up.
        if (available)
            merge::ExcelContactPicture();
        return;
    }
    if (!run.WordApp)
        return;
    w::Selection sel;
    if (resume([&] { sel = run.WordApp->Selection(); }).ok() && merge::LocateToken(sel, PictureToken)) {
        w::InlineShape shape;
        // Embedded, not linked, so the document keeps the picture when the file is removed below.
        const bool added = available && resume([&] { shape = sel.InlineShapes().AddPicture(file, false, true); }).ok();
        if (added) {
            // With the proportions kept, a picture of 200 by 100 points becomes 98.95 by 49.475
            // here and 217.7 by 108.85 after the next call, so swapping the two changes the
            // result.
            resume([&] { shape.setWidth(ContactPictureWidth); });
            resume([&] { shape.setHeight(ContactPictureHeight); });
        } else {
            // No picture, or one the office cannot read: the placeholder becomes one blank.
            resume([&] { sel.TypeText(QStringLiteral(" ")); });
        }
    }
    if (!file.isEmpty())
        QFile::remove(file);
}

QString text(const Variant& item, const char* member)
{
    return resume([&] { return item.get(QString::fromLatin1(member)).toString(); }).value();
}

} // namespace

void PrintContact(int& mode, int& listIndex, int& docMode)
{
    const app::OutlookSession& session = app::state().session;
    merge::PrintRunState& run = merge::printRun();
    const Variant plain = listIndex != 0 ? app::state().items.item(listIndex) : run.CurrentItem;
    // This may be the session's one SafeContact wrapper, pointed at this contact; the next
    // WrapItem call with that wrapper points it elsewhere, so it must not be kept beyond this
    // call.
    const Variant item = WrapItem(plain, session.SafeContact);

    // While a distribution list is printed, TemplateText holds the text of its member rows, so the
    // placeholder is looked for there.
    if (run.TemplateText.contains(PictureToken))
        placePicture(item);

    PutItemText(QStringLiteral("#<MailingAddressCountry>"), text(item, "MailingAddressCountry"));
    // In Word's replacement text "^l" is a manual line break, which keeps the address in one
    // paragraph: "Street 1\r\nTown" goes in as "Street 1^lTown".
    const auto address = resume([&] { return item.get(QStringLiteral("MailingAddress")).toString(); });
    if (address.ok())
        // A sheet has no line-break code: its cell takes the line feed itself.
        PutItemText(QStringLiteral("#<MailingAddress>"),
                    QString(address.value()).replace(QStringLiteral("\r\n"), run.IsWord ? QStringLiteral("^l") : QStringLiteral("\n")));
    // Each member name is also its placeholder, "WebPage" filling "#<WebPage>". A failed read
    // leaves the placeholder as it is.
    for (const char* member : {"HomeTelephoneNumber", "PrimaryTelephoneNumber", "BusinessTelephoneNumber",
                               "MobileTelephoneNumber", "Email1Address", "WebPage"}) {
        const auto v = resume([&] { return item.get(QString::fromLatin1(member)).toString(); });
        if (v.ok())
            PutItemText(QStringLiteral("#<%1>").arg(QLatin1String(member)), v.value());
    }
    const auto birthday = resume([&] { return item.get(QStringLiteral("Birthday")); });
    if (birthday.ok())
        merge::FillDateProperty(birthday.value(), QStringLiteral("Birthday"), false);
    for (const char* member : {"Profession", "LastName", "FirstName", "FullName", "Title"}) {
        const auto v = resume([&] { return item.get(QString::fromLatin1(member)).toString(); });
        if (v.ok())
            PutItemText(QStringLiteral("#<%1>").arg(QLatin1String(member)), v.value());
    }
    ReplaceText(QStringLiteral("#Importance"), merge::ImportanceText(item, QString()), false, true, true);

    merge::FillSensitivity(item, QString());
    const auto created = resume([&] { return item.get(QStringLiteral("CreationTime")).toDate(); });
    merge::FillAttachments(mode, item, created.value(), QString());
    merge::FillItemProperties(listIndex);
    // The body goes in last, so text in it that looks like a placeholder is not touched by the
    // replacements above.
    merge::FillBody(item, docMode, QString(), false, QString());
}

void RegisterContactPrinters()
{
    merge::itemPrinters().PrintContact = PrintContact;
    merge::itemPrinters().PrintDistList = PrintDistList;
}

} // namespace qm::printers
