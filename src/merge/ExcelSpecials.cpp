/*
 * Puts the picture, the attachment links and the bodies into the current item's rows of a sheet.
 * Picture, links and formatted bodies start from a cell that ExcelFindInItem returns, while the
 * plain body goes through ReplaceText. A formatted body takes the longest way: its RTF is reworked
 * to the cell's look, written to a private file, inserted into a document of the auxiliary Word
 * instance, copied there and pasted into the sheet. This uses the clipboard and the selection, so
 * the order of copying, selecting and pasting matters.
 */
#include "merge/ExcelSpecials.h"

#include "app/SharedState.h"
#include "merge/ExcelSheet.h"
#include "merge/FillSupport.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "platform/automation/CreateObject.h"
#include "platform/automation/Resume.h"
#include "platform/win/Events.h"

#include <QFile>

namespace qm::merge {

using automation::resume;
using automation::Variant;
namespace w = office::word;

namespace {

// Goes up before each write, even one that then fails, so the bodies get different file names:
// "1body.rtf", "2body.rtf" and so on.
int gSheetBodyFiles = 0;

// Selects and empties the found cell: what the picture and the links go to.
void takeCell(excel::Range& cell)
{
    // Three separate resume calls, so that a failing Select or Activate does not keep the
    // placeholder text from being removed.
    resume([&] { cell.Select(); });
    resume([&] { cell.Activate(); });
    resume([&] { cell.setValue(QString()); });
}

QString plainBody(const Variant& item)
{
    // Line ends come as CR and LF; without the CR, a cell breaks its line at the LF alone.
    QString body = resume([&] { return item.get(QStringLiteral("Body")).toString(); }).value();
    body.remove(QChar(13));
    return body;
}

// The auxiliary document instance, made by the first body of a run.
w::Application& bodyWordApp()
{
    // The instance is kept in the shared block state, so later bodies reuse it instead of starting
    // Word again.
    ExcelBlockState& xl = excelBlock();
    if (!xl.XlWordApp)
        xl.XlWordApp = w::Application::from(automation::CreateObject(QStringLiteral("Word.Application")));
    // Its screen is never frozen: the copy of a body goes through the document view, which a
    // frozen screen leaves empty.
    return *xl.XlWordApp;
}

// The formatted body into the found cell. Until the paste, a failing call ends the operation
// (false: the placeholder stays for the clean-up); from the paste on everything is passed over.
bool pasteFormattedBody(excel::Range cell, const Variant& item, const QString& plain)
{
    // An item without RTF counts as done (true) with its plain text, so ExcelFillBody cuts the
    // placeholder and goes on to the next one.
    const RtfSource src = ReadItemRtf(item);
    if (!src.ok || src.rtf.isEmpty()) {
        resume([&] { cell.setValue(plain); });
        return true;
    }
    // The look is read while the cell is still untouched; if that fails, the placeholder is left
    // as it was.
    CellLook look;
    const bool read = resume([&] {
                          const excel::Font f = cell.Font();
                          look.fontName = f.Name();
                          look.fontSize = f.Size();
                          look.bold = f.Bold();
                          look.italic = f.Italic();
                          look.horizontalAlignment = cell.HorizontalAlignment();
                      }).ok();
    if (!read)
        return false;
    const QString rtf = ReworkRtfForCell(src.rtf, look, app::state().items.ListClass);

    ++gSheetBodyFiles;
    const QString file = WritePrivateTempFile(QString::number(gSheetBodyFiles) + QStringLiteral("body.rtf"), rtf::Bytes(rtf));
    if (file.isEmpty()) {
        resume([&] { cell.setValue(plain); });
        return true;
    }

    // Declared outside the lambda, so that a document already added can still be closed below when
    // a later step fails.
    w::Document doc;
    const auto copied = resume([&] {
        w::Application& word = bodyWordApp();
        doc = word.Documents().Add();
        w::Selection sel = word.Selection();
        // The start before the insertion lets RemoveEndingParagraphMark see whether anything was
        // inserted at all.
        const long before = sel.Start();
        sel.InsertFile(file, QString(), false, false, false);
        RemoveEndingParagraphMark(sel, before);
        sel.WholeStory();
        sel.Copy();
    });
    QFile::remove(file);
    long vertical = 0;
    bool wrap = false;
    // The cell is emptied only once the copy has succeeded. It must be selected because Paste,
    // called without a target, goes to the selection; vertical alignment and wrapping are noted
    // here to be put back after the paste.
    const bool noted = copied.ok() && resume([&] {
                                          cell.setValue(QString());
                                          cell.Select();
                                          vertical = cell.VerticalAlignment();
                                          wrap = cell.WrapText();
                                      }).ok();
    if (noted) {
        if (resume([&] { ExcelActiveSheet().Paste(); }).failed())
            resume([&] { cell.setValue(plain); });
        resume([&] { cell.setVerticalAlignment(vertical); });
        resume([&] { cell.setWrapText(wrap); });
    }
    // Runs after failures too. Marking the Normal template as saved keeps Word from treating it as
    // changed, and Close(false) drops the document without saving.
    if (!doc.isNothing()) {
        resume([&] { excelBlock().XlWordApp->NormalTemplate().Saved = true; });
        resume([&] { doc.Close(false); });
    }
    return noted;
}

} // namespace

int excelBodyFileCounter() { return gSheetBodyFiles; }

QString ReworkRtfForCell(QString rtf, const CellLook& look, std::int32_t listClass)
{
    rtf::DropClosingParagraphMarks(rtf);
    // Every font named after "\fcharset0 " (up to its ";") becomes the cell's.
    const QString marker = QStringLiteral("\\fcharset0 ");
    for (int from = 0;;) {
        const int i = rtf.indexOf(marker, from);
        if (i < 0)
            break;
        const int nameStart = i + marker.size();
        const int j = rtf.indexOf(QLatin1Char(';'), nameStart);
        // Without a closing ";" j is -1 and this marker is skipped. The blank and the ";" around
        // the name keep "Arial" from also hitting "Arial Black;".
        if (j >= nameStart) {
            const QString name = rtf.mid(nameStart, j - nameStart);
            ReplaceAll(rtf, QLatin1Char(' ') + name + QLatin1Char(';'), QLatin1Char(' ') + look.fontName + QLatin1Char(';'));
        }
        // The marker has 11 characters, so the search resumes at its final blank: past its start,
        // which keeps the loop moving, and before the name just written.
        from = i + 10;
    }
    // RTF counts font sizes in half-points, so a cell font of 11 points is passed on as 22.
    if (listClass == 26 || listClass == 48)
        rtf::ScaleSizes(rtf, look.fontSize * 2.0);
    // 1 is centre and 2 right; every other alignment of the cell falls back to 0.
    rtf::Align(rtf, look.horizontalAlignment == excel::xlCenter ? 1 : look.horizontalAlignment == excel::xlRight ? 2 : 0);
    rtf::Emphasise(rtf, look.bold, look.italic);
    rtf::DropHtmlGaps(rtf);
    return rtf;
}

void ExcelContactPicture()
{
    auto found = ExcelFindInItem(QStringLiteral("#ContactPicture"), excel::xlWhole);
    if (!found)
        return;
    // Insert places the picture at the active cell, so the cell has to be taken first.
    takeCell(*found);
    const QString file = ContactPictureFile();
    resume([&] { ExcelActiveSheet().Pictures().Insert(file); });
    QFile::remove(file);
}

void ExcelAttachmentLinks(const QString& placeholder, const QStringList& links)
{
    auto found = ExcelFindInItem(placeholder, excel::xlWhole);
    if (!found)
        return;
    takeCell(*found);
    const auto ws = resume([] { return ExcelActiveSheet(); });
    if (ws.failed())
        return;
    excel::Range cell = *found;
    // Only complete groups count: with 7 entries, k takes 0 and 3, and the seventh entry is
    // ignored.
    for (int k = 0; k + 2 < links.size(); k += 3) {
        // A link that fails is passed over, but the cell still moves down, so its row stays
        // without a link.
        resume([&] {
            ws.value().Hyperlinks().Add(cell, links[k] + QLatin1Char('/') + links[k + 1], QString(), QString(), links[k + 2]);
        });
        const auto below = resume([&] { return ws.value().Cells(cell.Row() + 1, cell.Column()); });
        if (below.failed())
            return;
        cell = below.value();
    }
}

void ExcelFillBody(const Variant& item, std::int32_t, const QString& prefix, bool bHtmlToken, const QString&)
{
    const QString rtfToken = QStringLiteral("#") + prefix + (bHtmlToken ? QStringLiteral("HTMLBody") : QStringLiteral("RTFBody"));
    const QString bodyToken = QStringLiteral("#") + prefix + QStringLiteral("Body");
    const QString plain = plainBody(item);
    // A working copy: cutting placeholders from it only counts what is left to do and leaves the
    // run's TemplateText unchanged.
    QString text = printRun().TemplateText;
    int pR = text.indexOf(rtfToken);
    int pB = text.indexOf(bodyToken);
    // Formatted placeholders go first, one per round. With two "#RTFBody" cells and one "#Body",
    // rounds 0 and 1 paste, and round 2 finds pR at -1, replaces the plain one and ends.
    for (int round = 0; round < 10 && (pR >= 0 || pB >= 0); ++round) {
        win::DoEvents();
        if (pR >= 0) {
            // Only a cell that is exactly the placeholder takes the formatted body.
            if (auto found = ExcelFindInItem(rtfToken, excel::xlWhole)) {
                // A formatted body that fails before its paste ends the whole fill, the plain
                // placeholder included.
                if (!pasteFormattedBody(*found, item, plain))
                    return;
                CutFirst(text, rtfToken);
            }
        } else {
            ReplaceText(bodyToken, plain, false, true, true);
            return;
        }
        pR = text.indexOf(rtfToken);
        pB = text.indexOf(bodyToken);
    }
}

} // namespace qm::merge
