// The contact printer in one-document-per-item runs: every placeholder, the picture at its size,
// and cards that are broken or odd.

#include "PrinterFixture.h"

#include "merge/FillSupport.h"
#include "app/TextHelpers.h"
#include "merge/TemplateRules.h"
#include "printers/ContactPrinter.h"


#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>

using namespace qm;
using namespace qm::test;
using automation::resume;

namespace {

// Encodes a picture as JPEG in memory. A flat colour packs into a small file, while with noise
// each pixel is random and hardly compresses, so the byte count grows with the pixel count; size,
// noise and quality together decide how heavy the photo of a card becomes.
QByteArray jpeg(int width, int height, bool noise = false, int quality = 90)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    if (noise) {
        auto* rng = QRandomGenerator::global();
        for (int y = 0; y < height; ++y) {
            // Format_RGB32 keeps one 0xffRRGGBB word per pixel, so a row can be written as 32-bit
            // values; the OR below sets the top byte that the format expects.
            auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = rng->generate() | 0xFF000000u;
        }
    }
    QByteArray out;
    QBuffer buf(&out);
    // QImage::save needs a device that is open for writing; the buffer puts the bytes straight
    // into out.
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", quality);
    return out;
}

// A PHOTO property folded as vCard writers fold it.
QByteArray photo(const QByteArray& bytes)
{
    const QByteArray b64 = bytes.toBase64();
    QByteArray out = "PHOTO;ENCODING=b;TYPE=JPEG:";
    // Each piece after the first begins with a line break and one blank, which tells a vCard
    // reader to join it to the line before: 100 characters of base64 give pieces of 74 and 26.
    for (int i = 0; i < b64.size(); i += 74)
        out += (i ? "\n " : "") + b64.mid(i, 74);
    return out + "\n";
}

// The caller's lines must end with a newline, or END:VCARD would run into the last property.
QByteArray card(const QByteArray& uid, const QByteArray& lines)
{
    return "BEGIN:VCARD\nVERSION:3.0\nUID:" + uid + "\n" + lines + "END:VCARD\n";
}

// The three phone numbers, two mail addresses and two postal addresses all differ, so the printed
// text shows which property was taken: the address marked PREF becomes the mailing address while
// #HomeAddressCity gives Hamburg, and the CELL,PREF number answers for both the mobile and the
// primary phone.
const QByteArray kKarla = "FN:Karla Ostrova\nN:Ostrova;Karla;;Dr.;\nORG:Ostrova Werke;Research\nROLE:Chemist\n"
                          "EMAIL;TYPE=INTERNET,PREF:k.ostrova@werke.example\nEMAIL;TYPE=INTERNET:karla@home.example\n"
                          "TEL;TYPE=HOME:+49 40 1\nTEL;TYPE=WORK:+49 40 3\nTEL;TYPE=CELL,PREF:+49 170 5\n"
                          "ADR;TYPE=WORK,PREF:;;Werkstr. 3;Kiel;;24103;Germany\nADR;TYPE=HOME:;;Elbchaussee 1;Hamburg;;22763;Germany\n"
                          "BDAY:1975-02-03\nX-ANNIVERSARY:2001-06-02\nURL:https://werke.example/karla\n"
                          "CATEGORIES:Research\nX-QM-IMPORTANCE:2\nCLASS:PRIVATE\nNOTE:Allergic to cats.\n";

// Every file of this program's temporary folder that holds a picture.
QStringList pictureFiles()
{
    QStringList out;
    QDirIterator it(tempDir(), {QStringLiteral("*ContactPicture*")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

// Tests store their cards first, then call openContacts to open the store and fill the item list,
// and then print one contact at a time, found in that list by its full name.
class ContactPrinterTest : public PrinterTest {
protected:
    void openContacts()
    {
        store.open();
        app::state().session.SafeContact = Variant(automation::CreateObject(QStringLiteral("RDOTovanel.SafeContactItem")));
        store.list(10, 40, QStringLiteral("C"));
    }
    // The finished text of one contact printed into the template.
    QString print(const QString& fullName, const QStringList& lines)
    {
        // The template is written again under the same name on each call, so every print starts
        // with a fresh document that holds just these lines.
        newDocument(makeTemplate(app::state().settings.TemplateDir + QStringLiteral("CMemo.dotx"), paragraphs(lines)));
        // Positions in the list count from 1, so 0 or less means that the name was not found. An
        // empty name is a valid search too: it must find the card without FN.
        int mode = 0, index = store.indexOf(fullName), docMode = 0;
        EXPECT_GT(index, 0) << fullName.toStdString();
        printers::PrintContact(mode, index, docMode);
        return finishedText();
    }
};

TEST_F(ContactPrinterTest, EveryPlaceholderAndThePictureAtItsSize)
{
    // The picture has the proportions of its frame, so width and height both come out as set.
    store.contact(QStringLiteral("karla"), card("karla-uid", kKarla + photo(jpeg(40, 44))));
    // The doubled backslash leaves a backslash and an n in the card, the vCard escape for a line
    // break inside a value. It must come out as a line break within the address, not as a new
    // paragraph.
    store.contact(QStringLiteral("bob"), card("bob-uid", "FN:Bob Stone\nN:Stone;Bob;;;\nADR;TYPE=HOME:;;Lane 1\\nFlat 2;Leeds;;LS1;UK\n"));
    openContacts();
    // Every entry becomes one paragraph, so the finished text can be split at its paragraph marks
    // and compared by position with the expected lines.
    const QStringList lines{
        QStringLiteral("Photo: #ContactPicture."),
        QStringLiteral("#Title #FirstName #LastName = #FullName"),
        QStringLiteral("#Profession at #CompanyName, #Department"),
        QStringLiteral("#MailingAddress"),
        QStringLiteral("Country #MailingAddressCountry; home in #HomeAddressCity"),
        QStringLiteral("H #HomeTelephoneNumber W #BusinessTelephoneNumber M #MobileTelephoneNumber P #PrimaryTelephoneNumber"),
        QStringLiteral("Mail #Email1Address, #Email2Address; web #WebPage"),
        QStringLiteral("Born #Birthday, married #Anniversary"),
        QStringLiteral("Tags #Categories; mark #Importance; #Sensitivity"),
        QStringLiteral("Note: #Body"),
        QStringLiteral("Files: #Attachments"),
    };
    const QString karla = print(QStringLiteral("Karla Ostrova"), lines);
    // Inside an address the lines are parted by \v, a line break that stays in the paragraph; a \r
    // there would shift all later entries by one. Importance 2 prints as "!", and the photo is
    // also listed among the attachments, as ContactPicture.jpg.
    const QString expected[] = {
        QStringLiteral("Photo: ."), // the picture has no text
        QStringLiteral("Dr. Karla Ostrova = Karla Ostrova"),
        QStringLiteral("Chemist at Ostrova Werke, Research"),
        QStringLiteral("Werkstr. 3\v24103 Kiel\vGermany"),
        QStringLiteral("Country Germany; home in Hamburg"),
        QStringLiteral("H +49 40 1 W +49 40 3 M +49 170 5 P +49 170 5"),
        QStringLiteral("Mail k.ostrova@werke.example, karla@home.example; web https://werke.example/karla"),
        QStringLiteral("Born ") + merge::ShortDateText(QDateTime(QDate(1975, 2, 3), QTime())) + QStringLiteral(", married ") +
            merge::ShortDateText(QDateTime(QDate(2001, 6, 2), QTime())),
        QStringLiteral("Tags Research; mark !; ") + app::SlashField2(app::LangText(QStringLiteral("S31"))),
        QStringLiteral("Note: Allergic to cats."),
        QStringLiteral("Files: ContactPicture.jpg"),
    };
    const QStringList got = karla.split(QChar(13));
    // Stops the test before the loop could index past the end of got; additional paragraphs after
    // the expected ones are allowed.
    ASSERT_GE(got.size(), int(std::size(expected))) << karla.toStdString();
    for (int i = 0; i < int(std::size(expected)); ++i)
        EXPECT_EQ(got[i], expected[i]) << i;

    // These checks look at the run's current document, so they must come before Bob is printed
    // into a new one.
    const auto pictures = graphicsOf(merge::printRun().WordDoc);
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_NEAR(pictures[0].widthPt, printers::ContactPictureWidth, 0.5);
    EXPECT_NEAR(pictures[0].heightPt, printers::ContactPictureHeight, 0.1);
    EXPECT_TRUE(pictureFiles().isEmpty()) << pictureFiles().join(QLatin1Char(' ')).toStdString();

    // Without a picture the placeholder becomes one blank; the unknown values are emptied.
    const QString bob = print(QStringLiteral("Bob Stone"), lines);
    // Two blanks stand before the full stop: one is the template's own after "Photo:", the other
    // replaces the placeholder.
    EXPECT_TRUE(bob.startsWith(QStringLiteral("Photo:  .\r")));
    EXPECT_TRUE(bob.contains(QStringLiteral("\rLane 1\vFlat 2\vLS1 Leeds\vUK\r"))) << bob.toStdString();
    // A date that the card lacks must print as nothing, not as some default date.
    EXPECT_TRUE(bob.contains(QStringLiteral("\rBorn , married \r")));
    EXPECT_FALSE(bob.contains(QLatin1Char('#'))) << bob.toStdString();
    EXPECT_TRUE(graphicsOf(merge::printRun().WordDoc).isEmpty());
}

TEST_F(ContactPrinterTest, BrokenPicturesAndNamelessCardsGiveAClearResult)
{
    // Random bytes in a well-formed PHOTO property: the card can be read and the base64 decoded,
    // but the result is no picture.
    QByteArray junk(300000, '\0');
    for (char& c : junk)
        c = char(QRandomGenerator::global()->bounded(256));
    // A noise picture of about 20 MB, as a camera gives it.
    const QByteArray big = jpeg(3300, 3100, true, 100);
    // Guards the premise of the case. 3300 x 3100 are 10.23 million pixels, so the noise has to
    // take nearly two bytes per pixel to pass 19 MB.
    ASSERT_GT(big.size(), 19 * 1024 * 1024);
    store.contact(QStringLiteral("junk"), card("junk-uid", "FN:Junk Photo\n" + photo(junk)));
    store.contact(QStringLiteral("big"), card("big-uid", "FN:Big Photo\n" + photo(big)));
    // Neither FN nor N is given, so this card is found by the empty name. The country field is
    // empty too, and the address must then end after the town, without a blank last line.
    store.contact(QStringLiteral("none"), card("none-uid", "EMAIL:who@example.org\nADR:;;Somewhere 1;Town;;12345;;\n"));
    openContacts();
    const QStringList lines{QStringLiteral("[#ContactPicture]"), QStringLiteral("Name [#FullName] [#FirstName #LastName]"),
                            QStringLiteral("#MailingAddress"), QStringLiteral("#Email1Address")};
    // In the first bracket "[ ]" means the placeholder became a blank and "[]" that a picture
    // without text stands there. In the last bracket the blank is the template's own between two
    // empty names: FN alone fills #FullName but not #FirstName or #LastName. The closing "\r\r" is
    // the empty address line followed by the empty mail line.
    const struct {
        QString name;
        int pictures;
        QString text;
    } cases[] = {
        {QStringLiteral("Junk Photo"), 0, QStringLiteral("[ ]\rName [Junk Photo] [ ]\r\r")},
        {QStringLiteral("Big Photo"), 1, QStringLiteral("[]\rName [Big Photo] [ ]\r\r")},
        {QString(), 0, QStringLiteral("[ ]\rName [] [ ]\rSomewhere 1\v12345 Town\rwho@example.org")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The time covers making the template, printing and reading the text back, so a photo that
        // stalls the office shows up as a failure even if the text is right in the end.
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(print(c.name, lines), c.text);
        EXPECT_LT(t.elapsed(), 60000);
        EXPECT_EQ(graphicsOf(merge::printRun().WordDoc).size(), c.pictures);
        EXPECT_TRUE(pictureFiles().isEmpty()) << pictureFiles().join(QLatin1Char(' ')).toStdString();
    }
}
