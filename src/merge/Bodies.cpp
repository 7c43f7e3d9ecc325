/*
 * Puts an item's body in place of its rich text and plain text placeholders. FillBody selects a
 * placeholder, gets the RTF from ReadItemRtf, has ReworkRtf fit it to the look of the placeholder
 * or to the PIM program's plain text font, and inserts it through the office's copy buffer or a
 * temporary file. Without usable RTF the plain body is typed instead. ReworkRtf replaces pieces of
 * text and does not parse the RTF, so its steps depend on their order. Excel runs are handed on to
 * ExcelFillBody.
 */
#include "merge/Bodies.h"

#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/TextHelpers.h"
#include "merge/ExcelSpecials.h"
#include "merge/FillSupport.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "platform/automation/Resume.h"
#include "platform/office/Uno.h"
#include "platform/win/Events.h"

#include <com/sun/star/datatransfer/UnsupportedFlavorException.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <cppuhelper/implbase1.hxx>

#include <QFile>

#include <cmath>

namespace qm::merge {

using automation::resume;
using automation::Variant;
namespace w = office::word;
namespace css = office::css;

namespace {

// Numbers the temporary files, "1body.rtf", "2body.rtf" and so on. It is never set back, so each
// body file of this process gets a number of its own.
int gBodyFiles = 0;

// The office's copy buffer gets our RTF as a transferable of its own, so the paste goes through
// the office and never through the desktop clipboard.
class RtfTransferable : public cppu::WeakImplHelper1<css::datatransfer::XTransferable> {
public:
    RtfTransferable(QByteArray rtf, QString text) : rtf_(std::move(rtf)), text_(std::move(text)) {}

    // Only the start of the MIME type is compared, so parameters such as a charset do not matter.
    // What the Any holds has to agree with the DataType announced in getTransferDataFlavors: bytes
    // for RTF, a string for plain text. isDataFlavorSupported must accept the same beginnings.
    css::uno::Any SAL_CALL getTransferData(const css::datatransfer::DataFlavor& flavor) override
    {
        const QString mime = office::toQ(flavor.MimeType);
        if (mime.startsWith(QLatin1String("text/richtext")) || mime.startsWith(QLatin1String("text/rtf")))
            return css::uno::Any(css::uno::Sequence<sal_Int8>(reinterpret_cast<const sal_Int8*>(rtf_.constData()),
                                                              sal_Int32(rtf_.size())));
        if (mime.startsWith(QLatin1String("text/plain")))
            return css::uno::Any(office::toOU(text_));
        throw css::datatransfer::UnsupportedFlavorException(flavor.MimeType, {});
    }
    css::uno::Sequence<css::datatransfer::DataFlavor> SAL_CALL getTransferDataFlavors() override
    {
        css::uno::Sequence<css::datatransfer::DataFlavor> f(3);
        f[0] = flavor("text/richtext", "Rich Text Format", cppu::UnoType<css::uno::Sequence<sal_Int8>>::get());
        f[1] = flavor("text/rtf", "Rich Text Format", cppu::UnoType<css::uno::Sequence<sal_Int8>>::get());
        f[2] = flavor("text/plain;charset=utf-16", "Unicode-Text", cppu::UnoType<rtl::OUString>::get());
        return f;
    }
    sal_Bool SAL_CALL isDataFlavorSupported(const css::datatransfer::DataFlavor& flavor) override
    {
        const QString mime = office::toQ(flavor.MimeType);
        return mime.startsWith(QLatin1String("text/richtext")) || mime.startsWith(QLatin1String("text/rtf")) ||
               mime.startsWith(QLatin1String("text/plain"));
    }

private:
    static css::datatransfer::DataFlavor flavor(const char* mime, const char* name, const css::uno::Type& type)
    {
        css::datatransfer::DataFlavor f;
        f.MimeType = rtl::OUString::createFromAscii(mime);
        f.HumanPresentableName = rtl::OUString::createFromAscii(name);
        f.DataType = type;
        return f;
    }
    QByteArray rtf_;
    QString text_;
};

// Leaves the carriage returns: "a\r\nb" becomes "a\rb", so that a line end is not typed as two.
QString withoutLineFeeds(QString s)
{
    s.remove(QLatin1Char('\n'));
    return s;
}


// The major version of the PIM program as a number ("0" in front, so an empty text reads as 0).
int majorVersion()
{
    const Variant app = app::state().session.OutlookApp;
    const QString v = resume([&] { return app.get(QStringLiteral("Version")).toString(); }).value();
    return (QStringLiteral("0") + app::GetField(v, QStringLiteral("."), 1)).toInt();
}

} // namespace

int bodyFileCounter() { return gBodyFiles; }

// Reads through the RDO session when one is active, otherwise from the item itself if the major
// version is above 12. A failed read in the session does not go on to the item: the result has ok
// false, and FillBody then types the plain body.
RtfSource ReadItemRtf(const Variant& item)
{
    RtfSource src;
    const auto& session = app::state().session;
    if (session.RdoActive) {
        auto got = resume([&] {
            const QString entryId = item.get(QStringLiteral("EntryID")).toString();
            Variant parent = item.get(QStringLiteral("Parent"));
            // The Parent of a single occurrence is the recurring appointment and not the folder,
            // so one more step up is needed to reach the object with the StoreID.
            if (app::state().items.ListClass == app::ItemClass::Appointment &&
                item.get(QStringLiteral("IsRecurring")).toBool() &&
                item.get(QStringLiteral("RecurrenceState")).toLong() != 1)
                parent = parent.get(QStringLiteral("Parent"));
            const QString storeId = parent.get(QStringLiteral("StoreID")).toString();
            const Variant msg = session.RdoSession.call(QStringLiteral("GetMessageFromID"), {entryId, storeId});
            RtfSource s;
            s.rtf = msg.get(QStringLiteral("RTFBody")).toString();
            s.bodyFormat = resume([&] { return msg.get(QStringLiteral("BodyFormat")).toLong(); }).value();
            s.ok = true;
            return s;
        });
        return got.ok() ? got.value() : RtfSource{};
    }
    if (majorVersion() > 12) {
        auto got = resume([&] {
            const QByteArray bytes = item.get(QStringLiteral("RTFBody")).toBytes();
            RtfSource s;
            // Latin-1 maps each byte to the character of the same number, so rtf::Bytes can give
            // back the same bytes later.
            s.rtf = QString::fromLatin1(bytes);
            s.bodyFormat = resume([&] { return item.get(QStringLiteral("BodyFormat")).toLong(); }).value();
            s.ok = true;
            return s;
        });
        return got.ok() ? got.value() : RtfSource{};
    }
    return src;
}


namespace rtf {

// One character above 0xFF switches the entire text to UTF-8. "é" normally becomes the single byte
// E9; with a "€" anywhere in the text it becomes C3 A9.
QByteArray Bytes(const QString& rtf)
{
    for (QChar c : rtf)
        if (c.unicode() > 0xFF)
            return rtf.toUtf8();
    return rtf.toLatin1();
}

// Takes out a "\par" that stands directly before a line break and a closing brace, so that the
// inserted body does not end in an extra empty paragraph. Only "\r\n" line ends match; with a bare
// "\n" nothing changes.
void DropClosingParagraphMarks(QString& rtf)
{
    const QString crlf = QStringLiteral("\r\n");
    ReplaceAll(rtf, QStringLiteral("\\par") + crlf + QStringLiteral("}") + crlf, crlf + QStringLiteral("}") + crlf);
}

// The target is in half points, as \fs counts: a font of 11 points arrives as 22. A size changed
// early may meet its own number later in the loop. With target 24, \fs12 becomes \fs24, and the
// step for 24 puts the same text in again.
void ScaleSizes(QString& rtf, double target)
{
    if (!rtf.contains(QStringLiteral("\\f0\\fs")))
        return;
    const QString size = NumberText(target, target == std::floor(target) ? 0 : 1);
    for (int n = 12; n <= 60; ++n) {
        const QString fs = QStringLiteral("\\fs") + QString::number(n);
        if (rtf.contains(fs))
            ReplaceAll(rtf, fs, QStringLiteral("\\fs") + size);
    }
}

// The old alignment goes first; otherwise "\pard\ql" would become "\pard\qc\ql", and the later \ql
// would win. 1 centres, 2 aligns right, and other values leave the text's own alignment.
void Align(QString& rtf, long alignment)
{
    if (alignment != 1 && alignment != 2)
        return;
    ReplaceAll(rtf, QStringLiteral("\\pard\\qc"), QStringLiteral("\\pard"));
    ReplaceAll(rtf, QStringLiteral("\\pard\\qr"), QStringLiteral("\\pard"));
    ReplaceAll(rtf, QStringLiteral("\\pard\\ql"), QStringLiteral("\\pard"));
    ReplaceAll(rtf, QStringLiteral("\\pard"), alignment == 1 ? QStringLiteral("\\pard\\qc") : QStringLiteral("\\pard\\qr"));
}

// With italic, "\pard\qc\f0" goes by "\par@\qc\i\f0" to "\pard\qc\i\f0". With bold as well,
// clearEmphasis takes that \i out again and the second step puts both in, ending in
// "\pard\qc\b\i\f0".
void Emphasise(QString& rtf, bool bold, bool italic)
{
    auto rep = [&](const QString& a, const QString& b) { ReplaceAll(rtf, a, b); };
    auto clearEmphasis = [&] {
        rep(QStringLiteral("\\pard\\qc\\b\\"), QStringLiteral("\\pard\\qc\\"));
        rep(QStringLiteral("\\pard\\qc\\i\\"), QStringLiteral("\\pard\\qc\\"));
        rep(QStringLiteral("\\pard\\ql\\i\\"), QStringLiteral("\\pard\\ql\\"));
        rep(QStringLiteral("\\pard\\b\\"), QStringLiteral("\\pard\\"));
        rep(QStringLiteral("\\pard\\i\\"), QStringLiteral("\\pard\\"));
    };
    // "\par@\" marks the paragraphs a step has done, so its last, general replacement passes
    // them by.
    if (italic) {
        clearEmphasis();
        rep(QStringLiteral("\\pard\\qc\\"), QStringLiteral("\\par@\\qc\\i\\"));
        rep(QStringLiteral("\\pard\\qr\\"), QStringLiteral("\\par@\\qr\\i\\"));
        rep(QStringLiteral("\\pard\\ql\\"), QStringLiteral("\\par@\\ql\\i\\"));
        rep(QStringLiteral("\\pard\\"), QStringLiteral("\\pard\\i\\"));
        rep(QStringLiteral("\\par@\\"), QStringLiteral("\\pard\\"));
    }
    if (bold) {
        clearEmphasis();
        const QString e = italic ? QStringLiteral("b\\i\\") : QStringLiteral("b\\");
        rep(QStringLiteral("\\pard\\qc\\"), QStringLiteral("\\par@\\qc\\") + e);
        rep(QStringLiteral("\\pard\\qr\\"), QStringLiteral("\\par@\\qr\\") + e);
        rep(QStringLiteral("\\pard\\ql\\"), QStringLiteral("\\par@\\ql\\") + e);
        rep(QStringLiteral("\\pard\\"), QStringLiteral("\\pard\\") + e);
        rep(QStringLiteral("\\par@\\"), QStringLiteral("\\pard\\"));
    }
}

void DropHtmlGaps(QString& rtf)
{
    const QString crlf = QStringLiteral("\r\n");
    if (rtf.contains(QStringLiteral("{\\*\\htmltag92 </span>}\\htmlrtf }\\htmlrtf0 \\htmlrtf\\par}\\htmlrtf0")))
        ReplaceAll(rtf, crlf + QStringLiteral("\\htmlrtf \\par") + crlf + QStringLiteral("\\htmlrtf0 ") + crlf, crlf);
}

} // namespace rtf

// Positions in value count from 1. Characters 13 and 14 form the size, low part first, in tenths
// of a half point: 44 and 1 give 44 + 256 = 300, so 30 half points or 15 points. Character 9 holds
// the style, and the name runs from character 27 to the first character with code 1. A value that
// is too short ends in the defaults instead of failing.
PlainTextFont PlainTextFontFrom(const QString& value, const QString& majorVersion)
{
    PlainTextFont f;
    auto code = [&](int k) -> int { return k <= value.size() ? int(value.at(k - 1).unicode()) : -1; };
    const int c13 = std::max(code(13), 0);
    int c14 = std::max(code(14), 0);
    // A blank as the high part stands for 0; taken as a number it would add 32 * 256 = 8192.
    if (c14 == ' ')
        c14 = 0;
    const double h = c13 + 256.0 * c14;
    f.size = int(std::nearbyint(h / 10.0)); // the default rounding mode rounds a half to even
    if (f.size < 10)
        f.size = 20;
    const int style = code(9);
    f.bold = style == 1 || style == 3;
    f.italic = style == 2 || style == 3;
    QString name = value.size() >= 27 ? value.mid(26) : QString();
    const int cut = name.indexOf(QChar(1));
    if (cut >= 0)
        name = name.left(cut);
    f.name = name.trimmed();
    if (f.name.isEmpty()) {
        // Without a name the size just read is replaced too, while bold and italic stay. Versions
        // are compared as texts, which order like numbers only at equal length; hence the test for
        // two characters below, as "9" would otherwise sort after "12".
        if (majorVersion == QLatin1String("12")) {
            f.name = QStringLiteral("Consolas");
            f.size = 21;
        } else if (majorVersion.size() == 2 && majorVersion > QLatin1String("12")) {
            f.name = QStringLiteral("Calibri");
            f.size = 22;
        } else {
            f.name = QStringLiteral("Courier New");
            f.size = 20;
        }
    }
    return f;
}

void GetOutlookPlainTextFont(QString& fontName, std::int32_t& size, bool& bold, bool& italic)
{
    const Variant app = app::state().session.OutlookApp;
    const QString version = resume([&] { return app.get(QStringLiteral("Version")).toString(); }).value();
    const QString major = app::GetField(version, QStringLiteral("."), 1);
    const QString value = app::RegReadString(
        win::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Microsoft\\Office\\") + major + QStringLiteral(".0\\Common\\MailSettings"),
        QStringLiteral("TextFontSimple"));
    const PlainTextFont f = PlainTextFontFrom(value, major);
    fontName = f.name;
    size = f.size;
    bold = f.bold;
    italic = f.italic;
}

QString ReworkRtf(QString rtf, const PlaceholderLook& look, bool htmlFlag, bool plainFontMode,
                  const PlainTextFont& plainFont, std::int32_t listClass)
{
    // True for list classes 26 and 48 outside HTML; within this function the name hides the alias
    // for office::word. FillBody sets plainFontMode only together with htmlFlag, so in its calls
    // the two are never true at once.
    const bool w = !htmlFlag && (listClass == 26 || listClass == 48);
    auto rep = [&](const QString& a, const QString& b) { ReplaceAll(rtf, a, b); };

    rtf::DropClosingParagraphMarks(rtf); // R1

    if (!htmlFlag || plainFontMode) {
        // R2: every font of the table takes the new name.
        const QString newName = plainFontMode ? plainFont.name : look.fontName;
        const QString marker = QStringLiteral("\\fcharset0 ");
        int from = 0;
        for (;;) {
            const int i = rtf.indexOf(marker, from);
            if (i < 0)
                break;
            // In "{\f0\fnil\fcharset0 Tahoma;}" the name is what stands between the marker and
            // ";}", here "Tahoma". The replacement takes in the blank before it and the ";}" after
            // it, so the bare word elsewhere in the text stays.
            const int j = rtf.indexOf(QStringLiteral(";}"), i);
            if (j > i) {
                const int nameStart = i + marker.size();
                if (j >= nameStart) {
                    const QString name = rtf.mid(nameStart, j - nameStart);
                    rep(QLatin1Char(' ') + name + QStringLiteral(";}"), QLatin1Char(' ') + newName + QStringLiteral(";}"));
                }
            }
            from = i + 10;
        }
        // R3
        if (plainFontMode) {
            rep(QStringLiteral("\\fswiss Arial;"), QStringLiteral("\\fswiss ") + plainFont.name + QLatin1Char(';'));
            if (plainFont.italic) {
                // \plain resets character formatting, so it has to go before \i or \b is put in.
                // With both styles, "\pard\plain\f0" goes by "\pard\i\f0" and "\pard\f0" to
                // "\pard\b\i\f0".
                rep(QStringLiteral("\\pard\\plain\\"), QStringLiteral("\\pard\\"));
                rep(QStringLiteral("\\pard\\"), QStringLiteral("\\pard\\i\\"));
            }
            if (plainFont.bold) {
                rep(QStringLiteral("\\pard\\i\\"), QStringLiteral("\\pard\\"));
                rep(QStringLiteral("\\pard\\plain\\"), QStringLiteral("\\pard\\"));
                rep(QStringLiteral("\\pard\\"), plainFont.italic ? QStringLiteral("\\pard\\b\\i\\") : QStringLiteral("\\pard\\b\\"));
            }
        } else if (listClass != 26 && listClass != 48 && listClass != 40 && listClass != 44 && listClass != 42 &&
                   listClass != 69) {
            rep(QStringLiteral("\\fswiss Arial;"), QStringLiteral("\\fswiss ") + look.fontName + QLatin1Char(';'));
        }
    }

    // R4: every size from 12 to 60 half points becomes the target size.
    if (w || plainFontMode)
        rtf::ScaleSizes(rtf, plainFontMode ? double(plainFont.size) : look.fontSize * 2.0);

    if (w) {
        rtf::Align(rtf, look.alignment);                 // R5
        rtf::Emphasise(rtf, look.bold, look.italic);     // R6, R7
    }
    rtf::DropHtmlGaps(rtf); // R8
    return rtf;
}

void FillBody(const Variant& item, std::int32_t docMode, const QString& prefix, bool htmlFlag,
              const QString& debugText)
{
    const QString fTok = QStringLiteral("#") + prefix + (htmlFlag ? QStringLiteral("HTMLBody") : QStringLiteral("RTFBody"));
    const QString pTok = QStringLiteral("#") + prefix + QStringLiteral("Body");

    const QString body = resume([&] { return item.get(QStringLiteral("Body")).toString(); }).value();
    // The plain body decides: an item whose Body is blank counts as empty even when its RTF holds
    // something, such as a picture. This comes before the split between Word and Excel, so it
    // applies to both.
    if (body.trimmed().isEmpty()) {
        ReplaceText(fTok, QString(), false, true, true);
        ReplaceText(pTok, QString(), false, true, true);
        return;
    }
    PrintRunState& run = printRun();
    if (!run.IsWord) {
        ExcelFillBody(item, docMode, prefix, htmlFlag, debugText);
        return;
    }
    if (!run.WordApp)
        return;

    const QString plainBody = withoutLineFeeds(body);
    const std::int32_t listClass = app::state().items.ListClass;
    // This copy tracks what is still to be done: each filled placeholder is cut out of it, and the
    // positions are then looked up afresh.
    QString work = run.TemplateText;
    int posF = work.indexOf(fTok);
    int posP = work.indexOf(pTok);

    // The limit of ten rounds ends the loop when a placeholder stands in the template text but
    // cannot be found in the document, since nothing is cut from work then. It also caps how many
    // placeholders one call fills.
    for (int round = 0; round < 10 && (posF >= 0 || posP >= 0); ++round) {
        win::DoEvents();
        w::Selection sel;
        if (!resume([&] { sel = run.WordApp->Selection(); }).ok())
            break;
        if (posF >= 0) {
            if (LocateToken(sel, fTok)) {
                // Starts as Plain, so a failed read, an empty RTF or a temporary file that cannot
                // be written all lead to the plain body.
                enum { Plain, Paste, File } way = Plain;
                RtfSource src = ReadItemRtf(item);
                QString rtf = src.rtf;
                if (src.ok && !rtf.isEmpty()) {
                    const bool plainFontMode = src.bodyFormat == 1 && htmlFlag;
                    PlainTextFont plainFont;
                    if (plainFontMode)
                        GetOutlookPlainTextFont(plainFont.name, plainFont.size, plainFont.bold, plainFont.italic);
                    PlaceholderLook look;
                    // The selection is on the placeholder now, and its look must be read before
                    // anything is typed over it. Each property is read on its own, so a failure
                    // leaves only that field at its initial value.
                    resume([&] { look.fontName = sel.Font().Name(); });
                    resume([&] { look.fontSize = sel.Font().Size(); });
                    resume([&] { look.bold = sel.Font().Bold(); });
                    resume([&] { look.italic = sel.Font().Italic(); });
                    resume([&] { look.alignment = sel.ParagraphFormat().Alignment(); });
                    const bool echo = debugText.contains(QStringLiteral("#RTFBody"), Qt::CaseInsensitive);
                    if (echo)
                        resume([&] { sel.TypeText(withoutLineFeeds(rtf)); });
                    rtf = ReworkRtf(rtf, look, htmlFlag, plainFontMode, plainFont, listClass);
                    if (echo)
                        resume([&] { sel.TypeText(QStringLiteral("\n") + withoutLineFeeds(rtf) + QStringLiteral("\n")); });
                    QString file;
                    if (docMode == 0) {
                        office::ClipContent& clip = office::clipboard();
                        clip = office::ClipContent{};
                        clip.transferable = static_cast<cppu::OWeakObject*>(new RtfTransferable(rtf::Bytes(rtf), plainBody));
                        clip.text = plainBody;
                        way = Paste;
                    } else {
                        ++gBodyFiles;
                        file = WritePrivateTempFile(QString::number(gBodyFiles) + QStringLiteral("body.rtf"), rtf::Bytes(rtf));
                        if (!file.isEmpty())
                            way = File;
                    }
                    if (way == Paste) {
                        resume([&] { sel.PasteAndFormat(w::wdPasteDefault); });
                    } else if (way == File) {
                        // InsertFile can bring in the paragraph settings of the file, so the
                        // spacing is noted first and put back afterwards, but only where it could
                        // really be read.
                        double spaceAfter = 0;
                        long lineRule = 0;
                        const bool gotSpace = resume([&] { spaceAfter = sel.ParagraphFormat().SpaceAfter(); }).ok();
                        const bool gotRule = resume([&] { lineRule = sel.ParagraphFormat().LineSpacingRule(); }).ok();
                        const long before = resume([&] { return sel.Start(); }).valueOr(-1);
                        resume([&] { sel.InsertFile(file, QString(), false, false, false); });
                        RemoveEndingParagraphMark(sel, before);
                        if (gotSpace)
                            resume([&] { sel.ParagraphFormat().setSpaceAfter(spaceAfter); });
                        if (gotRule)
                            resume([&] { sel.ParagraphFormat().setLineSpacingRule(lineRule); });
                        QFile::remove(file);
                    }
                }
                if (way == Plain)
                    resume([&] { sel.TypeText(plainBody); });
                // Errors of the insertion are swallowed above, so the placeholder is cut in any
                // case and is not tried twice.
                CutFirst(work, fTok);
            }
        } else if (LocateToken(sel, pTok)) {
            resume([&] { sel.TypeText(plainBody); });
            CutFirst(work, pTok);
        }
        posF = work.indexOf(fTok);
        posP = work.indexOf(pTok);
    }
}

} // namespace qm::merge
