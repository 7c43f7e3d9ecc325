/*
 * Fills a template's placeholders from one note. PrintNote reads the note straight from the item
 * list, writes colour, categories and importance itself and leaves the rest to the shared fillers
 * of merge. RegisterNotePrinter enters it in the print run's table, through which it is called.
 */
#include "printers/NotePrinter.h"

#include "app/Language.h"
#include "app/SharedState.h"
#include "merge/Attachments.h"
#include "merge/Bodies.h"
#include "merge/FillProperties.h"
#include "merge/PrintDispatch.h"
#include "printers/ItemReads.h"

namespace qm::printers {

using automation::Variant;

void PrintNote(int& mode, int& listIndex, int& docMode)
{
    // Notes have no library wrapper.
    const Variant note = app::state().items.item(listIndex);

    if (const auto color = numberOf(note, "Color"); color.ok()) {
        const QString words = app::LangText(QStringLiteral("S40"));
        switch (color.value()) {
        case 0: put(QStringLiteral("#<Color>"), app::SlashField2(words)); break;
        case 1: put(QStringLiteral("#<Color>"), app::SlashField3(words)); break;
        case 2: put(QStringLiteral("#<Color>"), app::SlashField4(words)); break;
        // The pieces do not follow the values: 3 takes the sixth word and 4 the fifth, so the word
        // cannot be computed as value plus 2.
        case 3: put(QStringLiteral("#<Color>"), app::SlashField6(words)); break;
        case 4: put(QStringLiteral("#<Color>"), app::SlashField5(words)); break;
        default: break; // the raw value, from the item properties
        }
    }
    merge::FillContactLinks(note);
    if (const auto c = textOf(note, "Categories"); c.ok())
        put(QStringLiteral("#<Categories>"), c.value());
    put(QStringLiteral("#Importance"), merge::ImportanceText(note, QString()));
    merge::FillAttachments(mode, note, dateOf(note, "CreationTime").value(), QString());
    // Has to come after the colour words, since it writes the raw number into a #<Color> that is
    // still there.
    merge::FillItemProperties(listIndex);
    merge::FillBody(note, docMode, QString(), false, QString());
}

void RegisterNotePrinter() { merge::itemPrinters().PrintNote = PrintNote; }

} // namespace qm::printers
