// Font and paragraph formatting of a range or of table cells.

#include "platform/office/word/Detail.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/style/LineSpacing.hpp>
#include <com/sun/star/style/LineSpacingMode.hpp>
#include <com/sun/star/style/ParagraphAdjust.hpp>


namespace qm::office::word {

using automation::raise;
using namespace detail;
namespace text = css::text;

// ---- Font, ParagraphFormat, paragraph shading -------------------------------------------------

namespace {

// The text ranges a formatting object works on: the range itself, or each cell's whole text.
QList<Reference<css::uno::XInterface>> targets(const std::shared_ptr<RangeRef>& r)
{
    // The kind decides the number of targets: a text range is one target whatever its length,
    // while a cell range gives one per cell, and none when cells() finds no cell.
    needRange(r);
    QList<Reference<css::uno::XInterface>> out;
    if (r->kind == RangeRef::Text) {
        out.append(Reference<css::uno::XInterface>(r->range, UNO_QUERY));
        return out;
    }
    // A cell is a text object, not a range with character properties, so a cursor is stretched
    // from its start to its end and stands in for its contents.
    for (const auto& c : r->cells()) {
        Reference<text::XText> t(c, UNO_QUERY_THROW);
        Reference<text::XTextCursor> all = t->createTextCursor();
        all->gotoStart(false);
        all->gotoEnd(true);
        out.append(Reference<css::uno::XInterface>(all, UNO_QUERY));
    }
    return out;
}

template <class T>
T readFirst(const std::shared_ptr<RangeRef>& r, const char* name)
{
    // Of several cells, only the first is asked, so differing formats in later cells do not show.
    // With no target, value(0) hands getProp a null reference.
    return guarded(QStringLiteral("format"), [&] { return getProp<T>(targets(r).value(0), name); });
}
template <class T>
void writeAll(const std::shared_ptr<RangeRef>& r, const char* name, const T& v)
{
    // Targets are worked out once and set in order. touched() comes after the loop, once for the
    // whole write and not once per cell.
    guarded(QStringLiteral("format"), [&] {
        for (const auto& t : targets(r))
            setProp(t, name, v);
        r->doc->touched();
    });
}

} // namespace

QString Font::Name() const { return toQ(readFirst<rtl::OUString>(r_, "CharFontName")); }
void Font::setName(const QString& v) { writeAll(r_, "CharFontName", toOU(v)); }
// CharHeight is a float in points, so a size narrowed by setSize comes back with float precision:
// 10.5 is exact, 10.1 reads as about 10.1000004.
double Font::Size() const { return readFirst<float>(r_, "CharHeight"); }
void Font::setSize(double v) { writeAll(r_, "CharHeight", static_cast<float>(v)); }
// The office stores a weight, not a flag: SEMIBOLD (110) and heavier read as bold. setBold writes
// just BOLD (150) or NORMAL (100), so turning bold on and off again does not bring back a light or
// semibold weight.
bool Font::Bold() const { return readFirst<float>(r_, "CharWeight") >= css::awt::FontWeight::SEMIBOLD; }
void Font::setBold(bool v) { writeAll(r_, "CharWeight", v ? css::awt::FontWeight::BOLD : css::awt::FontWeight::NORMAL); }
bool Font::Italic() const
{
    return guarded(QStringLiteral("Font.Italic"), [&] {
        css::awt::FontSlant s = css::awt::FontSlant_NONE;
        // The enum is taken out of the Any by hand. If the property holds no slant, s keeps
        // FontSlant_NONE and the text reads as upright; with no target, UNO_QUERY_THROW raises.
        Reference<css::beans::XPropertySet>(targets(r_).value(0), UNO_QUERY_THROW)->getPropertyValue(OU("CharPosture")) >>= s;
        return s == css::awt::FontSlant_ITALIC || s == css::awt::FontSlant_OBLIQUE;
    });
}
void Font::setItalic(bool v) { writeAll(r_, "CharPosture", v ? css::awt::FontSlant_ITALIC : css::awt::FontSlant_NONE); }

long ParagraphFormat::Alignment() const
{
    // The office hands ParaAdjust over as a short, not as the enum, so it is read as sal_Int16
    // here and cast back to one in setAlignment.
    const sal_Int16 a = readFirst<sal_Int16>(r_, "ParaAdjust");
    switch (a) {
    case css::style::ParagraphAdjust_CENTER: return wdAlignParagraphCenter;
    case css::style::ParagraphAdjust_RIGHT: return wdAlignParagraphRight;
    case css::style::ParagraphAdjust_BLOCK:
    // Both kinds of full justification read as one Word value. Setting that value back writes
    // BLOCK, so STRETCH does not survive a read and a write.
    case css::style::ParagraphAdjust_STRETCH: return wdAlignParagraphJustify;
    default: return wdAlignParagraphLeft;
    }
}
void ParagraphFormat::setAlignment(long v)
{
    // LEFT is the starting value, so an alignment outside the three tested below is written as
    // left.
    css::style::ParagraphAdjust a = css::style::ParagraphAdjust_LEFT;
    if (v == wdAlignParagraphCenter)
        a = css::style::ParagraphAdjust_CENTER;
    else if (v == wdAlignParagraphRight)
        a = css::style::ParagraphAdjust_RIGHT;
    else if (v == wdAlignParagraphJustify)
        a = css::style::ParagraphAdjust_BLOCK;
    writeAll(r_, "ParaAdjust", static_cast<sal_Int16>(a));
}
double ParagraphFormat::SpaceAfter() const { return readFirst<sal_Int32>(r_, "ParaBottomMargin") / kHmmPerPt; }
// The margin is a whole number of 1/100 mm, and the cast cuts off the fraction, so 0.5 is added to
// round to the nearest. With 2540/72 hundredths to a point, 6 pt is 211.67, is stored as 212 and
// reads back as about 6.01.
void ParagraphFormat::setSpaceAfter(double pt) { writeAll(r_, "ParaBottomMargin", static_cast<sal_Int32>(pt * kHmmPerPt + 0.5)); }
long ParagraphFormat::LineSpacingRule() const
{
    const css::style::LineSpacing ls = readFirst<css::style::LineSpacing>(r_, "ParaLineSpacing");
    switch (ls.Mode) {
    case css::style::LineSpacingMode::PROP:
        // In PROP mode Height is a percentage. Three exact values have a Word rule of their own;
        // another one, such as 115, reads as multiple.
        return ls.Height == 100 ? wdLineSpaceSingle : ls.Height == 150 ? wdLineSpace1pt5 : ls.Height == 200 ? wdLineSpaceDouble : wdLineSpaceMultiple;
    case css::style::LineSpacingMode::MINIMUM: return wdLineSpaceAtLeast;
    case css::style::LineSpacingMode::FIX: return wdLineSpaceExactly;
    default: return wdLineSpaceMultiple;
    }
}
void ParagraphFormat::setLineSpacingRule(long v)
{
    // The present spacing is read first because some rules change just the mode and carry the
    // height over. On several cells that height is the first cell's, and writeAll gives it to each
    // of them.
    css::style::LineSpacing ls = readFirst<css::style::LineSpacing>(r_, "ParaLineSpacing");
    switch (v) {
    case wdLineSpaceSingle: ls.Mode = css::style::LineSpacingMode::PROP; ls.Height = 100; break;
    case wdLineSpace1pt5: ls.Mode = css::style::LineSpacingMode::PROP; ls.Height = 150; break;
    case wdLineSpaceDouble: ls.Mode = css::style::LineSpacingMode::PROP; ls.Height = 200; break;
    case wdLineSpaceAtLeast: ls.Mode = css::style::LineSpacingMode::MINIMUM; break;
    case wdLineSpaceExactly: ls.Mode = css::style::LineSpacingMode::FIX; break;
    default: break; // multiple: the height stays
    }
    writeAll(r_, "ParaLineSpacing", ls);
}
Shading ParagraphFormat::Shading() const
{
    word::Shading s;
    // paragraphOnly is set on a copy of the RangeRef. Setting it through r_ would also change the
    // Range and the other handles that share it.
    auto r = std::make_shared<RangeRef>(*r_);
    r->paragraphOnly = true;
    s.r_ = r;
    return s;
}

} // namespace qm::office::word
