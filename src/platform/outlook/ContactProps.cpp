// Contacts and distribution lists over the vCard fields.
#include "platform/outlook/ContactProps.h"

#include "platform/automation/Error.h"
#include "platform/outlook/Collections.h"
#include "platform/outlook/Store.h"

#include <KContacts/Address>
#include <KContacts/PhoneNumber>

namespace qm::outlook::contacts {

using automation::Args;
using automation::Variant;
namespace err = automation::err;
using P = KContacts::PhoneNumber;
using A = KContacts::Address;

// Turns the nullable pointer into a reference, so the getters and setters below need no null check
// of their own. The reference is to the item's own card and not to a copy: a setter changes the
// item through it and then has to call markDirty.
KContacts::Addressee& addresseeOf(Item& i)
{
    auto* a = i.addresseeRef();
    // raise has to leave the function, because the dereference after it relies on a non-null
    // pointer.
    if (!a)
        automation::raise(err::Automation, QStringLiteral("The item cannot be read."));
    return *a;
}

namespace {

KContacts::Addressee& card(Item& i) { return addresseeOf(i); }

// ---- names

QString fullName(const KContacts::Addressee& a)
{
    // A card without FN (vCard 2.1 allows it) still has its name parts.
    const QString fn = a.formattedName();
    // simplified() leaves single blanks between the parts, whichever of them are empty.
    return fn.isEmpty() ? a.assembledName().simplified() : fn;
}

// Given name Ann, additional name B. and family name Smith give "Smith, Ann B."; without the
// family name it is "Ann B.", without the first two "Smith". With all three empty the result is
// empty, which fileAs takes as the sign to go on to the full name.
QString lastFirst(const KContacts::Addressee& a)
{
    // The join puts in a blank even when both parts are empty; simplified() removes it, so that
    // the isEmpty test below sees a truly empty string.
    const QString first = QStringList({a.givenName(), a.additionalName()}).join(QLatin1Char(' ')).simplified();
    if (a.familyName().isEmpty())
        return first;
    return first.isEmpty() ? a.familyName() : a.familyName() + QStringLiteral(", ") + first;
}

// One letter and a dot for each blank-separated word: "Mary Ann" with family name "Smith" gives
// "M.A.S.", while a hyphenated "Jean-Luc" counts as one word and gives "J.".
QString initials(const KContacts::Addressee& a)
{
    QString out;
    for (const QString& part : {a.givenName(), a.additionalName(), a.familyName()})
        for (const QString& word : part.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            out += word.left(1) + QLatin1Char('.');
    return out;
}

// The first non-empty of four sources: the card's sort string, last and first name, full name,
// organization. A company's card without a person's name is thus filed under the company.
QString fileAs(const KContacts::Addressee& a)
{
    if (!a.sortString().isEmpty())
        return a.sortString();
    const QString lf = lastFirst(a);
    if (!lf.isEmpty())
        return lf;
    const QString fn = fullName(a);
    return fn.isEmpty() ? a.organization() : fn;
}

// ---- telephone numbers

// The n-th number (from 0) that has every type bit of want and none of avoid.
QString phone(const KContacts::Addressee& a, int want, int avoid, int n = 0)
{
    // The order of the tests matters: n is counted down only for a number that passed both type
    // tests. With n = 1, want Home and avoid Fax, a card with Home, Home|Fax, Home gives its third
    // number: the first takes n to 0, the fax leaves it there.
    for (const auto& p : a.phoneNumbers())
        if ((int(p.type()) & want) == want && !(int(p.type()) & avoid) && n-- == 0)
            return p.number();
    return {};
}

QString otherPhone(const KContacts::Addressee& a)
{
    // Only these types rule a number out. Pref is not among them, so a number marked just as
    // preferred is found here as well as under PrimaryTelephoneNumber.
    const int named = P::Home | P::Work | P::Cell | P::Fax | P::Pager | P::Car;
    for (const auto& p : a.phoneNumbers())
        if (!(int(p.type()) & named))
            return p.number();
    return {};
}

// ---- e-mail addresses

// Email1 is the preferred address (else the first); 2 and 3 the others in the card's order.
QString email(const KContacts::Addressee& a, int n)
{
    const QString first = a.preferredEmail();
    if (n == 1)
        return first;
    QStringList rest = a.emails();
    // The preferred address can stand anywhere in the list, so it is taken out before counting.
    // For a, b, c with b preferred, the rest is a, c: n = 2 gives a and n = 3 gives c.
    rest.removeOne(first);
    // value() returns an empty string past the end, so a card with fewer addresses needs no check.
    return rest.value(n - 2);
}

// ---- addresses

enum class AddressKind { Mailing, Home, Business, Other };

// The first address in the card's order that fits the kind. The kinds can overlap: one typed both
// Home and Work serves for both, and a preferred one can also be the Home address.
A addressOf(const KContacts::Addressee& a, AddressKind kind)
{
    const auto list = a.addresses();
    for (const auto& ad : list) {
        const int t = int(ad.type());
        switch (kind) {
        case AddressKind::Mailing:
            if (t & A::Pref)
                return ad;
            break;
        case AddressKind::Home:
            if (t & A::Home)
                return ad;
            break;
        case AddressKind::Business:
            if (t & A::Work)
                return ad;
            break;
        case AddressKind::Other:
            if (!(t & (A::Home | A::Work)))
                return ad;
            break;
        }
    }
    // Only Mailing falls back to the card's first address. The other kinds yield an empty address,
    // whose parts and formatted text are then empty strings.
    return kind == AddressKind::Mailing && !list.isEmpty() ? list.first() : A();
}

// Empty parts add no line, so the text has no gaps. A street of several lines is split first, so
// that every line break in the result comes from the final join and is CR LF.
QString formatAddress(const A& ad)
{
    QStringList lines;
    if (!ad.postOfficeBox().isEmpty())
        lines << ad.postOfficeBox();
    if (!ad.street().isEmpty())
        lines << ad.street().split(QLatin1Char('\n'));
    // Postal code and city share a line; trimmed() removes the blank left over when one of them is
    // missing.
    const QString city = QStringList({ad.postalCode(), ad.locality()}).join(QLatin1Char(' ')).trimmed();
    if (!city.isEmpty())
        lines << city;
    if (!ad.region().isEmpty())
        lines << ad.region();
    if (!ad.country().isEmpty())
        lines << ad.country();
    return lines.join(QStringLiteral("\r\n"));
}

void addAddress(Table& t, const QString& prefix, AddressKind kind)
{
    // get is a plain function pointer, so the lambdas passed to part cannot capture anything. The
    // getter put in the table outlives this call and therefore holds kind and get by value; it
    // looks the address up anew at each read.
    auto part = [&](const QString& suffix, QString (*get)(const A&)) {
        t.prop(prefix + suffix, [kind, get](Item& i, const Args&) { return Variant(get(addressOf(card(i), kind))); });
    };
    // The empty suffix registers the prefix itself, for example HomeAddress, as the whole
    // formatted address.
    part(QString(), [](const A& ad) { return formatAddress(ad); });
    part(QStringLiteral("Street"), [](const A& ad) { return QString(ad.street()).replace(QLatin1Char('\n'), QLatin1String("\r\n")); });
    part(QStringLiteral("City"), [](const A& ad) { return ad.locality(); });
    part(QStringLiteral("PostalCode"), [](const A& ad) { return ad.postalCode(); });
    part(QStringLiteral("State"), [](const A& ad) { return ad.region(); });
    part(QStringLiteral("Country"), [](const A& ad) { return ad.country(); });
    part(QStringLiteral("PostOfficeBox"), [](const A& ad) { return ad.postOfficeBox(); });
}

// A date becomes midnight of that day; an invalid one becomes noDate(), so the member still
// returns a date value.
Variant dateValue(const QDate& d) { return Variant(d.isValid() ? QDateTime(d, QTime(0, 0)) : automation::noDate()); }

// ---- list members

// Member j (from 1): a contact of this store (by its vCard UID) or a one-off address.
RecipientData memberOf(Item& list, int j)
{
    auto& a = card(list);
    const QStringList members = a.members();
    // Must come before the indexing below, which does no range check of its own. An empty list
    // raises for every j.
    if (j < 1 || j > members.size())
        automation::raise(err::InvalidCall, QStringLiteral("The list has no member %1.").arg(j));
    const QString m = members[j - 1];
    // The custom fields are numbered from 1 like j itself, so a stored name belongs to a position
    // in the list: whoever reorders or removes members has to renumber these fields too.
    const QString given = a.custom(QStringLiteral("QM"), QStringLiteral("MEMBER-NAME-%1").arg(j));
    // An item without a folder has no store to search; its urn members then take the branch for
    // contacts that were not found.
    Store* store = list.folder() ? list.folder()->store() : nullptr;
    RecipientData r;
    if (m.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive) && store) {
        // 9 is the length of "urn:uuid:"; what remains is the UID.
        r.contact = store->contactByUid(m.mid(9));
        if (r.contact) {
            const auto c = r.contact->addressee();
            // A name stored with the list wins over the contact's own.
            r.name = !given.isEmpty() ? given : c ? fullName(*c) : QString();
            r.address = c ? c->preferredEmail() : QString();
            r.entryId = QStringLiteral("0000000000000000") + r.contact->entryId();
        }
    }
    // Not an else of the test above: a urn:uuid member whose lookup failed has to come through
    // here as well.
    if (!r.contact) {
        QString address = m;
        if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            address = address.mid(7);
        else if (address.startsWith(QLatin1String("urn:"), Qt::CaseInsensitive))
            address.clear(); // a contact that is no longer in the store
        r.address = address;
        // When a urn has left the address empty, the raw member text serves as the name, so the
        // recipient is not nameless.
        r.name = !given.isEmpty() ? given : !address.isEmpty() ? address : m;
        // Built from the member text as stored, with any "mailto:" still on it, so the same entry
        // gives the same id each time: "a@b" becomes 00000001614062. The leading digits differ
        // from those of a store contact above.
        r.entryId = QStringLiteral("00000001") + QString::fromLatin1(m.toUtf8().toHex()).toUpper();
    }
    return r;
}

} // namespace

void addContactMembers(Table& t)
{
    t.prop(QStringLiteral("FullName"), [](Item& i, const Args&) { return Variant(fullName(card(i))); },
           [](Item& i, const Variant& v, const Args&) {
               // Changes the formatted name only; FirstName, LastName and the values derived from
               // them still come from the separate name parts.
               card(i).setFormattedName(v.toString());
               i.markDirty();
           });
    t.prop(QStringLiteral("FirstName"), [](Item& i, const Args&) { return Variant(card(i).givenName()); });
    t.prop(QStringLiteral("MiddleName"), [](Item& i, const Args&) { return Variant(card(i).additionalName()); });
    t.prop(QStringLiteral("LastName"), [](Item& i, const Args&) { return Variant(card(i).familyName()); });
    t.prop(QStringLiteral("Suffix"), [](Item& i, const Args&) { return Variant(card(i).suffix()); });
    // Title is the name prefix; the card's own title field is read by JobTitle below.
    t.prop(QStringLiteral("Title"), [](Item& i, const Args&) { return Variant(card(i).prefix()); });
    t.prop(QStringLiteral("NickName"), [](Item& i, const Args&) { return Variant(card(i).nickName()); });
    t.prop(QStringLiteral("Initials"), [](Item& i, const Args&) { return Variant(initials(card(i))); });
    t.prop(QStringLiteral("LastNameAndFirstName"), [](Item& i, const Args&) { return Variant(lastFirst(card(i))); });
    t.prop(QStringLiteral("FileAs"), [](Item& i, const Args&) { return Variant(fileAs(card(i))); });

    t.prop(QStringLiteral("CompanyName"), [](Item& i, const Args&) { return Variant(card(i).organization()); });
    t.prop(QStringLiteral("Department"), [](Item& i, const Args&) { return Variant(card(i).department()); });
    t.prop(QStringLiteral("JobTitle"), [](Item& i, const Args&) { return Variant(card(i).title()); });
    t.prop(QStringLiteral("Profession"), [](Item& i, const Args&) { return Variant(card(i).role()); });

    t.prop(QStringLiteral("Email1Address"), [](Item& i, const Args&) { return Variant(email(card(i), 1)); },
           [](Item& i, const Variant& v, const Args&) {
               KContacts::Email mail(v.toString());
               mail.setPreferred(true);
               card(i).addEmail(mail);
               i.markDirty();
           });
    t.prop(QStringLiteral("Email2Address"), [](Item& i, const Args&) { return Variant(email(card(i), 2)); });
    t.prop(QStringLiteral("Email3Address"), [](Item& i, const Args&) { return Variant(email(card(i), 3)); });
    t.prop(QStringLiteral("WebPage"), [](Item& i, const Args&) { return Variant(card(i).url().url().toString()); });

    t.prop(QStringLiteral("Birthday"), [](Item& i, const Args&) {
        const QDateTime b = card(i).birthday();
        return dateValue(b.isValid() ? b.date() : QDate());
    });
    t.prop(QStringLiteral("Anniversary"), [](Item& i, const Args&) { return dateValue(card(i).anniversary()); });

    addAddress(t, QStringLiteral("MailingAddress"), AddressKind::Mailing);
    addAddress(t, QStringLiteral("HomeAddress"), AddressKind::Home);
    addAddress(t, QStringLiteral("BusinessAddress"), AddressKind::Business);
    addAddress(t, QStringLiteral("OtherAddress"), AddressKind::Other);

    struct PhoneField {
        const char* name;
        int want, avoid, n;
    };
    // Home and Business numbers exclude cell, fax and pager, so a number typed Home|Cell shows up
    // as the mobile number and not as a home number. The fax rows need both bits of want. The last
    // column picks the first (0) or second (1) match.
    static const PhoneField phones[] = {
        {"HomeTelephoneNumber", P::Home, P::Cell | P::Fax | P::Pager, 0},
        {"Home2TelephoneNumber", P::Home, P::Cell | P::Fax | P::Pager, 1},
        {"BusinessTelephoneNumber", P::Work, P::Cell | P::Fax | P::Pager, 0},
        {"Business2TelephoneNumber", P::Work, P::Cell | P::Fax | P::Pager, 1},
        {"MobileTelephoneNumber", P::Cell, 0, 0},
        {"PrimaryTelephoneNumber", P::Pref, 0, 0},
        {"HomeFaxNumber", P::Home | P::Fax, 0, 0},
        {"BusinessFaxNumber", P::Work | P::Fax, 0, 0},
        {"PagerNumber", P::Pager, 0, 0},
        {"CarTelephoneNumber", P::Car, 0, 0},
    };
    for (const PhoneField& f : phones)
        t.prop(QLatin1String(f.name), [f](Item& i, const Args&) { return Variant(phone(card(i), f.want, f.avoid, f.n)); });
    t.prop(QStringLiteral("OtherTelephoneNumber"), [](Item& i, const Args&) { return Variant(otherPhone(card(i))); });
}

void addDistListMembers(Table& t)
{
    // The formatted name as it is, without the fallback to name parts that FullName has.
    t.prop(QStringLiteral("DLName"), [](Item& i, const Args&) { return Variant(card(i).formattedName()); });
    t.prop(QStringLiteral("MemberCount"), [](Item& i, const Args&) { return Variant(int(card(i).members().size())); });
    // Accepts 1 to MemberCount and raises otherwise. Each call builds a new Recipient with the
    // data read at that moment.
    t.method(QStringLiteral("GetMember"), [](Item& i, const Args& args) {
        return Variant(std::make_shared<Recipient>(memberOf(i, int(automation::arg(args, 0).toLong()))));
    });
}

const QList<QPair<QString, int>>& contactFields()
{
    // Filled once, at the first call; later calls return a reference to the same list. The names
    // repeat those registered in addContactMembers, so a member added or renamed there needs the
    // same change here to be listed.
    static const QList<QPair<QString, int>> fields = [] {
        QList<QPair<QString, int>> f;
        for (const char* n : {"FullName", "FirstName", "MiddleName", "LastName", "Suffix", "Title", "NickName",
                              "Initials", "LastNameAndFirstName", "FileAs", "CompanyName", "Department", "JobTitle",
                              "Profession", "Email1Address", "Email2Address", "Email3Address", "WebPage"})
            f.append({QLatin1String(n), 1});
        f.append({QStringLiteral("Birthday"), 5});
        f.append({QStringLiteral("Anniversary"), 5});
        // The empty part comes first, so each whole address precedes its six components.
        for (const char* kind : {"MailingAddress", "HomeAddress", "BusinessAddress", "OtherAddress"})
            for (const char* part : {"", "Street", "City", "PostalCode", "State", "Country", "PostOfficeBox"})
                f.append({QLatin1String(kind) + QLatin1String(part), 1});
        for (const char* p : {"HomeTelephoneNumber", "Home2TelephoneNumber", "BusinessTelephoneNumber",
                              "Business2TelephoneNumber", "MobileTelephoneNumber", "PrimaryTelephoneNumber",
                              "HomeFaxNumber", "BusinessFaxNumber", "PagerNumber", "CarTelephoneNumber",
                              "OtherTelephoneNumber"})
            f.append({QLatin1String(p), 1});
        return f;
    }();
    return fields;
}

const QList<QPair<QString, int>>& distListFields()
{
    // GetMember is missing here because it is a method and not a property.
    static const QList<QPair<QString, int>> fields{{QStringLiteral("DLName"), 1}, {QStringLiteral("MemberCount"), 3}};
    return fields;
}

} // namespace qm::outlook::contacts
