/*
 * Reads the properties that item kinds have in common through late-bound calls and writes them
 * over their placeholders with ReplaceText. FillItemProperties handles a few fixed properties
 * first, then walks the item's own property list, where ItemPropertyText or FillDateProperty turns
 * each value into text according to its type. The other fillers each gather one subject, such as
 * linked contacts or recipients, into finished strings before replacing anything. Reads run inside
 * resume, so that an item lacking a property does not stop the rest of the fill.
 */
#include "merge/FillProperties.h"

#include "app/Language.h"
#include "app/SharedState.h"
#include "app/TextHelpers.h"
#include "merge/FillSupport.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "platform/automation/Resume.h"

#include <QLocale>

namespace qm::merge {

using automation::resume;
using automation::Variant;

namespace {

// The brackets belong to the search pattern, not to the template text: "#<Start>" finds "#Start"
// but not the beginning of "#StartDate". In a sheet the placeholder must fill the whole cell.
QString wholeWord(const QString& name) { return QStringLiteral("#<") + name + QLatin1Char('>'); }

// The texts of the cells of the current item's block that hold a "#".
QString sheetSearchText()
{
    QString out;
    const PrintRunState& run = printRun();
    const ExcelBlockState& xl = excelBlock();
    if (!run.ExcelDoc)
        return out;
    resume([&] {
        auto sheet = run.ExcelDoc->ActiveSheet();
        // The copy has as many rows as the template block: with XlOutRow 12 and a block from row 5
        // to 7, last is 12 + 7 - 5 = 14, so rows 12 to 14 are read.
        const long last = xl.XlOutRow + xl.XlBlockLast - xl.XlBlockFirst;
        for (long r = xl.XlOutRow; r <= last; ++r)
            for (long c = 1; c <= xl.XlUsedCols; ++c) {
                // A resume of its own, so that one unreadable cell does not end the scan. The CR
                // added after each text keeps a placeholder from seeming to run on into the next
                // cell.
                const QString t = resume([&] { return sheet.Cells(r, c).Value().toString(); }).value();
                if (t.contains(QLatin1Char('#')))
                    out += t + QChar(13);
            }
    });
    return out;
}

void fillEntries(const Variant& item, const QString& searchText)
{
    const auto entries = resume([&] { return item.get(QStringLiteral("ItemProperties")).toObject()->enumerate(); });
    if (entries.failed())
        return;
    for (const Variant& entry : entries.value()) {
        const auto name = resume([&] { return entry.get(QStringLiteral("Name")).toString(); });
        if (name.failed() || name.value().isEmpty())
            continue;
        const QString n = name.value();
        // Spares reading the values of properties the template does not use. It is a plain
        // substring test, so "#StartDate" also lets "Start" through; the whole-word replacement
        // then decides.
        if (!searchText.contains(QLatin1Char('#') + n))
            continue;
        // Bodies have fillers of their own and must not be written here as ordinary text.
        if (n == QLatin1String("Body") || n == QLatin1String("RTFBody"))
            continue;
        const auto value = resume([&] { return entry.get(QStringLiteral("Value")); });
        if (value.failed())
            continue;
        // An unreadable type becomes -1, which ItemPropertyText refuses, so the placeholder stays.
        const int type = resume([&] { return int(entry.get(QStringLiteral("Type")).toLong()); }).valueOr(-1);
        // Both types take the date rule, which falls back to the value's plain text when the value
        // is not a date.
        if (type == 0 || type == 5) {
            FillDateProperty(value.value(), n, false);
            continue;
        }
        QString text;
        if (resume([&] { return ItemPropertyText(type, value.value(), &text); }).value())
            ReplaceText(wholeWord(n), text, true, true, true);
    }
}

} // namespace

// Leaves *text unchanged when it returns false, so callers must test the result before using the
// text.
bool ItemPropertyText(int type, const Variant& value, QString* text)
{
    switch (type) {
    case 1: {
        QString s = value.toString();
        // "^l" is Word's replacement code for a manual line break, so a text of several lines
        // stays within one paragraph.
        s.replace(QStringLiteral("\r\n"), QStringLiteral("^l"));
        *text = s;
        return true;
    }
    case 3:
    case 7:
    case 11:
    case 18:
    case 19: *text = ValueText(value); return true;
    case 6: *text = app::LangText(value.toBool() ? QStringLiteral("S34") : QStringLiteral("S35")); return true;
    // The value is a fraction: 0.25 becomes 25 with two decimals and a percent sign, the decimal
    // sign being the system's.
    case 12: *text = NumberText(value.toDouble() * 100.0, 2) + QLatin1Char('%'); return true;
    case 14: {
        QLocale l = QLocale::system();
        *text = l.toCurrencyString(value.toDouble());
        return true;
    }
    default: return false;
    }
}

// Subject and the two times come before the probe, each in its own resume, so they are filled even
// for an item whose property list cannot be read.
void FillItemProperties(std::int32_t listIndex)
{
    PrintRunState& run = printRun();
    Variant item = listIndex == 0 ? run.CurrentItem : app::state().items.item(listIndex);

    resume([&] { ReplaceText(QStringLiteral("#<Subject>"), item.get(QStringLiteral("Subject")).toString(), true, true, true); });
    resume([&] {
        const QDateTime d = item.get(QStringLiteral("CreationTime")).toDate();
        ReplaceText(QStringLiteral("#CreationTime"), ShortDateTimeText(d), false, true, true);
    });
    resume([&] {
        const QDateTime d = item.get(QStringLiteral("LastModificationTime")).toDate();
        ReplaceText(QStringLiteral("#LastModificationTime"), ShortDateTimeText(d), false, true, true);
    });

    // Probe: an item without readable properties ends here.
    const auto probe = resume([&] {
        const auto list = item.get(QStringLiteral("ItemProperties")).toObject()->enumerate();
        // Raised inside the resume, so that an empty list ends the fill in the same way as an
        // unreadable one.
        if (list.isEmpty())
            automation::raise(automation::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        return list.first().get(QStringLiteral("Name")).toString();
    });
    if (probe.failed())
        return;

    // Taken after the replacements above, so it shows what is still open: the whole document in
    // Word, only the current item's rows in a sheet.
    QString searchText;
    if (run.IsWord)
        searchText = resume([&] { return run.WordDoc.Content().Text(); }).value();
    else
        searchText = sheetSearchText();
    if (!searchText.contains(QLatin1Char('#')))
        return;

    // Starts with the item itself and climbs through Parent while that is an appointment, so an
    // occurrence's own values go in before those of its series. The limit of 16 bounds the climb.
    for (int depth = 0; depth < 16; ++depth) {
        fillEntries(item, searchText);
        // An occurrence answers some properties only through its series.
        const auto parent = resume([&] { return item.get(QStringLiteral("Parent")); });
        if (parent.failed() || !parent.value().typeName().contains(QStringLiteral("AppointmentItem")))
            break;
        item = parent.value();
    }
}

void FillDateProperty(const Variant& value, const QString& name, bool dateOnly)
{
    const QString token = wholeWord(name);
    if (!value.isDate()) {
        resume([&] { ReplaceText(token, value.toString(), true, true, true); });
        return;
    }
    const QDateTime d = value.toDate();
    // Outlook marks an unset date with a day in the year 4501; anything beyond 3000 is taken as
    // unset and clears the placeholder.
    if (d.date().year() > 3000)
        ReplaceText(token, QString(), true, true, true);
    else if (d.time() == QTime(0, 0) || dateOnly)
        ReplaceText(token, ShortDateText(d), true, true, true);
    else
        ReplaceText(token, ShortDateTimeText(d), true, true, true);
}

void FillContactLinks(const Variant& item)
{
    QString withMail, names;
    resume([&] {
        const Variant links = item.get(QStringLiteral("Links"));
        const int count = links.get(QStringLiteral("Count")).toLong();
        // Links counts from 1. Each link has its own resume, so one whose contact cannot be opened
        // or has no readable name is left out and the loop goes on.
        for (int i = 1; i <= count; ++i) {
            resume([&] {
                const Variant linked = links.call(QStringLiteral("Item"), {i}).get(QStringLiteral("Item"));
                const QString fullName = linked.get(QStringLiteral("FullName")).toString();
                names += fullName + QStringLiteral(", ");
                const QString mail = resume([&] { return linked.get(QStringLiteral("Email1Address")).toString(); }).value();
                // A contact named by its own mail address is listed once, not as the address
                // followed by itself in angle brackets.
                if (fullName == mail)
                    withMail += fullName + QStringLiteral(", ");
                else
                    withMail += fullName + QStringLiteral(" <") + mail + QStringLiteral(">, ");
            });
        }
    });
    // Each entry was added with ", " after it, so the last two characters go; an empty list is
    // left alone.
    if (!withMail.isEmpty())
        withMail.chop(2);
    if (!names.isEmpty())
        names.chop(2);
    // These run even without linked contacts, so that the placeholders then become empty.
    ReplaceText(QStringLiteral("#ContactWithEmails"), withMail, false, true, true);
    ReplaceText(QStringLiteral("#ContactNames"), names, false, true, true);
    ReplaceText(QStringLiteral("#Contacts"), names, false, true, true);
}

void FillSensitivity(const Variant& item, const QString& prefix)
{
    const auto s = resume([&] { return item.get(QStringLiteral("Sensitivity")).toLong(); });
    if (s.failed())
        return;
    // One language text holds all four words as slash-separated fields. Their order is not that of
    // the values: value 2 takes the second field and value 1 the third.
    const QString words = app::LangText(QStringLiteral("S31"));
    QString word;
    switch (s.value()) {
    case 0: word = app::SlashField1(words); break;
    case 2: word = app::SlashField2(words); break;
    case 1: word = app::SlashField3(words); break;
    case 3: word = app::SlashField4(words); break;
    // An unknown value leaves the placeholder unfilled, as does a failed read above.
    default: return;
    }
    ReplaceText(QStringLiteral("#") + prefix + QStringLiteral("Sensitivity"), word, false, true, true);
}

QString ImportanceText(const Variant& item, const QString& prefix)
{
    const auto imp = resume([&] { return item.get(QStringLiteral("Importance")).toLong(); });
    QString mark;
    // 2 gives "!" and 0 gives "-"; 1 or a failed read gives an empty mark, which still replaces
    // the placeholder.
    if (imp.ok() && imp.value() == 2)
        mark = QStringLiteral("!");
    else if (imp.ok() && imp.value() == 0)
        mark = QStringLiteral("-");
    ReplaceText(QStringLiteral("#<") + prefix + QStringLiteral("I>"), mark, true, true, true);
    return mark;
}

void FillRecipients(const Variant& item)
{
    QString names[4], addresses[4]; // To, CC, BCC, all
    resume([&] {
        const Variant recipients = item.get(QStringLiteral("Recipients"));
        // Leaves only the lambda: the replacements at the end still run and empty the
        // placeholders.
        if (recipients.get(QStringLiteral("Count")).toLong() <= 0)
            return;
        for (const Variant& r : recipients.toObject()->enumerate()) {
            // All reads that can end this step come before the lists are extended, so a recipient
            // that fails adds nothing to any of them.
            resume([&] {
                const QString given = r.get(QStringLiteral("Name")).toString();
                const QString address = resume([&] { return r.get(QStringLiteral("Address")).toString(); }).value();
                QString name = given;
                // A name that is really a quoted mail address loses its quotes; other names keep
                // theirs.
                if (name.startsWith(QLatin1Char('\'')) && name.contains(QLatin1Char('@'))) {
                    name.remove(0, 1);
                    if (name.endsWith(QLatin1Char('\'')))
                        name.chop(1);
                }
                const QString namePart = name + QStringLiteral("; ");
                // Compares the name as given, quotes included: if it is just the quoted address,
                // the address stands alone, otherwise it follows the name in angle brackets.
                const QString addressPart = given == QLatin1Char('\'') + address + QLatin1Char('\'')
                                                ? address + QStringLiteral("; ")
                                                : given + QStringLiteral(" <") + address + QStringLiteral(">; ");
                const int type = r.get(QStringLiteral("Type")).toLong();
                // Type 2, for example, goes to index 1 (CC) and to index 3, the list of all. Type
                // 0 enters no list, and a type above 3 only the last.
                if (type >= 1 && type <= 3) {
                    names[type - 1] += namePart;
                    addresses[type - 1] += addressPart;
                }
                if (type != 0) {
                    names[3] += namePart;
                    addresses[3] += addressPart;
                }
            });
        }
    });
    for (int i = 0; i < 4; ++i) {
        if (!names[i].isEmpty())
            names[i].chop(2);
        if (!addresses[i].isEmpty())
            addresses[i].chop(2);
    }
    static const char* const kinds[4] = {"To", "CC", "BCC", ""};
    // The "H" placeholders take the lists with addresses, the others the names alone. The empty
    // last kind yields "#<HRecipients>" and "#<Recipients>" for the complete lists.
    for (int i = 0; i < 4; ++i)
        ReplaceText(QStringLiteral("#<HRecipients") + QLatin1String(kinds[i]) + QLatin1Char('>'), addresses[i], true, true, true);
    for (int i = 0; i < 4; ++i)
        ReplaceText(QStringLiteral("#<Recipients") + QLatin1String(kinds[i]) + QLatin1Char('>'), names[i], true, true, true);
}

} // namespace qm::merge
