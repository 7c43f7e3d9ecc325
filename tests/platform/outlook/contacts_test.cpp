// Contacts and distribution lists as vCard 3 and 4 files give them: every member the printers
// read, and list members resolved to the store's contacts.

#include "Fixture.h"

#include "platform/automation/Variant.h"

using namespace qm::outlook;
using namespace qm::outlook::test;
using qm::automation::noDate;
using qm::automation::Variant;

namespace {

// Writes five hand-made cards and lists into Contacts before each test. A test then builds its own
// Store on the same root, finds its items by UID and reads them through the automation members.
// The cards differ in what they leave out, so each expected value below follows from a line in
// SetUp.
class ContactsTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // In a raw string the \n inside the work ADR stays a backslash and an n, which is vCard's
        // own escape for a line break; the street is expected back as two lines. PREF matters as
        // well as order: the second EMAIL carries it and must become Email1Address, while the
        // other two follow in file order.
        write("Contacts/full.vcf", R"(BEGIN:VCARD
VERSION:3.0
UID:full-uid
FN:Prof. Karla M. Ostrova Jr.
N:Ostrova;Karla;Maria;Prof.;Jr.
NICKNAME:Kaja
ORG:Ostrova Werke;Research
TITLE:Head of Lab
ROLE:Chemist
EMAIL;TYPE=INTERNET:karla@home.example
EMAIL;TYPE=INTERNET,PREF:k.ostrova@werke.example
EMAIL;TYPE=INTERNET:kaja@club.example
TEL;TYPE=HOME:+49 40 1
TEL;TYPE=HOME:+49 40 2
TEL;TYPE=WORK:+49 40 3
TEL;TYPE=WORK:+49 40 4
TEL;TYPE=CELL,PREF:+49 170 5
TEL;TYPE=HOME,FAX:+49 40 6
TEL;TYPE=WORK,FAX:+49 40 7
TEL;TYPE=PAGER:+49 40 8
TEL;TYPE=CAR:+49 40 9
TEL:+49 40 10
ADR;TYPE=HOME:;;Elbchaussee 1;Hamburg;HH;22763;Germany
ADR;TYPE=WORK,PREF:PF 12;;Werkstr. 3\nHaus B;Kiel;SH;24103;Germany
ADR;TYPE=POSTAL:;;Postweg 9;Lübeck;;23552;Germany
BDAY:1975-02-03
X-ANNIVERSARY:2001-06-02
URL:https://werke.example/karla
CATEGORIES:Research,VIP
END:VCARD
)");
        // The date has no dashes here and the property has no X- prefix, unlike in full.vcf, so
        // both spellings must be read.
        write("Contacts/four.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:four-uid\r\nFN:Vera Vier\r\nN:Vier;Vera;;;\r\n"
                                   "ANNIVERSARY:20100708\r\nEND:VCARD\r\n");
        // N puts the family name first, so Nils is the last name and Nora the first. FN is left
        // out on purpose.
        write("Contacts/parts.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nUID:parts-uid\r\nN:Nils;Nora;;;\r\nEND:VCARD\r\n");
        // Neither FN nor N, and an ADR without a TYPE, which has to turn up as the mailing
        // address.
        write("Contacts/nameless.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:nameless-uid\r\nEMAIL:who@example.org\r\n"
                                       "ADR:;;Somewhere 1;Town;;12345;;\r\nEND:VCARD\r\n");
        // A vCard 3 list: a contact, a one-off address, a contact that is gone, the list itself
        // and a list that holds this one.
        write("Contacts/crew.vcf", R"(BEGIN:VCARD
VERSION:3.0
UID:crew-uid
KIND:group
FN:Crew
MEMBER:urn:uuid:full-uid
MEMBER:mailto:guest@example.org
MEMBER:urn:uuid:gone-uid
MEMBER:urn:uuid:crew-uid
MEMBER:urn:uuid:loop-uid
X-QM-MEMBER-NAME-2:Guest
X-QM-MEMBER-NAME-3:Old Friend
END:VCARD
)");
        // Points back at crew-uid, so the two lists hold each other and following members without
        // a stop would never end.
        write("Contacts/loop.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:loop-uid\r\nKIND:group\r\nFN:Loop\r\n"
                                   "MEMBER:urn:uuid:crew-uid\r\nEND:VCARD\r\n");
    }
    // Looks up by UID because not every card here has a name. Entries without an addressee are
    // skipped, and an unknown UID gives null.
    ItemPtr byUid(Store& store, const QString& uid)
    {
        for (const auto& i : store.folderByPath(QStringLiteral("Contacts"))->items())
            if (auto a = i->addressee(); a && a->uid() == uid)
                return i;
        return nullptr;
    }
};

TEST_F(ContactsTest, EveryNameAddressNumberAndDateOfACard)
{
    Store store(root);
    auto c = byUid(store, QStringLiteral("full-uid"));
    ASSERT_TRUE(c);
    // The type of expected picks the comparison in the loop below. Address blocks run post office
    // box, street, postal code with city, state, country, and an empty part leaves no blank line:
    // the POSTAL address has no state, so Germany follows 23552 Lübeck directly. The CELL number
    // carries PREF and therefore appears twice, as mobile and as primary number.
    const struct {
        const char* member;
        Variant expected;
    } cases[] = {
        {"FullName", "Prof. Karla M. Ostrova Jr."},
        {"FirstName", "Karla"},
        {"MiddleName", "Maria"},
        {"LastName", "Ostrova"},
        {"Suffix", "Jr."},
        {"Title", "Prof."},
        {"NickName", "Kaja"},
        {"Initials", "K.M.O."},
        {"LastNameAndFirstName", "Ostrova, Karla Maria"},
        {"FileAs", "Ostrova, Karla Maria"},
        {"CompanyName", "Ostrova Werke"},
        {"Department", "Research"},
        {"JobTitle", "Head of Lab"},
        {"Profession", "Chemist"},
        {"Email1Address", "k.ostrova@werke.example"},
        {"Email2Address", "karla@home.example"},
        {"Email3Address", "kaja@club.example"},
        {"WebPage", "https://werke.example/karla"},
        {"Birthday", at(1975, 2, 3)},
        {"Anniversary", at(2001, 6, 2)},
        {"Categories", "Research, VIP"},
        {"MailingAddress", "PF 12\r\nWerkstr. 3\r\nHaus B\r\n24103 Kiel\r\nSH\r\nGermany"},
        {"MailingAddressStreet", "Werkstr. 3\r\nHaus B"},
        {"MailingAddressPostOfficeBox", "PF 12"},
        {"MailingAddressCountry", "Germany"},
        {"BusinessAddressCity", "Kiel"},
        {"HomeAddress", "Elbchaussee 1\r\n22763 Hamburg\r\nHH\r\nGermany"},
        {"HomeAddressStreet", "Elbchaussee 1"},
        {"HomeAddressCity", "Hamburg"},
        {"HomeAddressPostalCode", "22763"},
        {"HomeAddressState", "HH"},
        {"HomeAddressCountry", "Germany"},
        {"OtherAddress", "Postweg 9\r\n23552 Lübeck\r\nGermany"},
        {"HomeTelephoneNumber", "+49 40 1"},
        {"Home2TelephoneNumber", "+49 40 2"},
        {"BusinessTelephoneNumber", "+49 40 3"},
        {"Business2TelephoneNumber", "+49 40 4"},
        {"MobileTelephoneNumber", "+49 170 5"},
        {"PrimaryTelephoneNumber", "+49 170 5"},
        {"HomeFaxNumber", "+49 40 6"},
        {"BusinessFaxNumber", "+49 40 7"},
        {"PagerNumber", "+49 40 8"},
        {"CarTelephoneNumber", "+49 40 9"},
        {"OtherTelephoneNumber", "+49 40 10"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.member);
        Variant v;
        // 0 means that the read raised no error. The assertion ends the test at the first member
        // that fails, since v would hold nothing worth comparing.
        ASSERT_EQ(errorOf([&] { v = c->get(QString::fromLatin1(k.member)); }), 0);
        // Dates are compared as date values, so their text form plays no part; everything else is
        // compared as text.
        if (k.expected.isDate())
            EXPECT_EQ(v.toDate(), k.expected.toDate());
        else
            EXPECT_EQ(v.toString(), k.expected.toString());
    }

    // Every one of them is an item property by its own name, so a template can use them all.
    QStringList names;
    for (const Variant& p : c->get(QStringLiteral("ItemProperties")).toObject()->enumerate())
        names << p.get(QStringLiteral("Name")).toString();
    // These are expectations rather than assertions, so one run names every missing property.
    for (const auto& k : cases)
        EXPECT_TRUE(names.contains(QString::fromLatin1(k.member))) << k.member;

    // vCard 4's ANNIVERSARY; a card without one has no date.
    EXPECT_EQ(byUid(store, QStringLiteral("four-uid"))->get(QStringLiteral("Anniversary")).toDate(), at(2010, 7, 8));
    EXPECT_EQ(byUid(store, QStringLiteral("parts-uid"))->get(QStringLiteral("Anniversary")).toDate(), noDate());
}

TEST_F(ContactsTest, CardsWithoutAFormattedNameOrAnyName)
{
    Store store(root);
    // Without FN the name parts make the full name.
    auto parts = byUid(store, QStringLiteral("parts-uid"));
    ASSERT_TRUE(parts);
    // Only two parts of N are filled, so the full name is first and last name with a single space,
    // and FileAs turns them round with a comma.
    EXPECT_EQ(parts->get(QStringLiteral("FullName")).toString(), "Nora Nils");
    EXPECT_EQ(parts->get(QStringLiteral("FileAs")).toString(), "Nils, Nora");
    // Without any name every name member is empty, and the rest reads as usual.
    auto nameless = byUid(store, QStringLiteral("nameless-uid"));
    ASSERT_TRUE(nameless);
    for (const char* m : {"FullName", "FirstName", "LastName", "Initials", "LastNameAndFirstName", "FileAs"})
        EXPECT_EQ(nameless->get(QString::fromLatin1(m)).toString(), "") << m;
    EXPECT_EQ(nameless->get(QStringLiteral("Email1Address")).toString(), "who@example.org");
    // No state and no country: two lines remain, with no line break at the end.
    EXPECT_EQ(nameless->get(QStringLiteral("MailingAddress")).toString(), "Somewhere 1\r\n12345 Town");
}

TEST_F(ContactsTest, ListMembersResolveToContactsOrStayAddresses)
{
    Store store(root);
    auto crew = byUid(store, QStringLiteral("crew-uid"));
    auto full = byUid(store, QStringLiteral("full-uid"));
    ASSERT_TRUE(crew && full);
    EXPECT_EQ(crew->get(QStringLiteral("Class")).toLong(), 69);
    EXPECT_EQ(crew->get(QStringLiteral("DLName")).toString(), "Crew");
    // All five MEMBER lines count, also the missing contact, the list itself and the nested list,
    // which is not opened into its own members.
    ASSERT_EQ(crew->get(QStringLiteral("MemberCount")).toLong(), 5);
    // In MEMBER order. A resolved contact gives its name and preferred address from its own card;
    // a list gives its FN and no address.
    const struct {
        const char* name;
        const char* address;
        ItemPtr resolves;
    } expected[] = {
        {"Prof. Karla M. Ostrova Jr.", "k.ostrova@werke.example", full},
        {"Guest", "guest@example.org", nullptr},
        {"Old Friend", "", nullptr},
        {"Crew", "", crew},
        {"Loop", "", byUid(store, QStringLiteral("loop-uid"))},
    };
    // GetMember counts from 1, the array from 0.
    for (int j = 1; j <= 5; ++j) {
        SCOPED_TRACE(j);
        const auto& e = expected[j - 1];
        const Variant m = crew->call(QStringLiteral("GetMember"), {j});
        EXPECT_EQ(m.get(QStringLiteral("Name")).toString(), e.name);
        EXPECT_EQ(m.get(QStringLiteral("Address")).toString(), e.address);
        // The last 48 characters of a member's EntryID are taken as a store item's id. For Guest
        // and Old Friend they must match no item, so null is expected.
        EXPECT_EQ(store.itemFromId(m.get(QStringLiteral("EntryID")).toString().right(48)), e.resolves);
    }
    // One past the last member raises an error instead of giving an empty member.
    EXPECT_EQ(errorOf([&] { crew->call(QStringLiteral("GetMember"), {6}); }), 5);
}

} // namespace
