/*
 * Searches and replaces text in a range through the office's own search engine, then puts the
 * results in the order the spreadsheet would visit them. Both methods take a descriptor kept in
 * the application state, bring its options up to date through describeSearch, and hand it to the
 * range's cells. Find collects all hits, sorts them and picks one, while Replace lets the office
 * change the matches in a single call. The descriptors belong to the instance and not to a range,
 * so calls on other sheets and workbooks reuse them.
 */
#include "platform/office/excel/Handles.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <algorithm>

namespace qm::office::excel {

using namespace detail;

namespace {

// For properties a descriptor may not have: a UNO exception becomes false, so a missing option
// does not end the whole search.
template <class T>
bool trySetProp(const Reference<css::uno::XInterface>& o, const char* name, const T& v)
{
    try {
        setProp(o, name, v);
        return true;
    } catch (const css::uno::Exception&) {
        return false;
    }
}

// Search options shared by Find and Replace. Text is always literal. A descriptor kept from an
// earlier call is set again only where the options differ.
void describeSearch(const Reference<css::uno::XInterface>& d, QList<QVariant>& last, long lookAt, long searchOrder,
                    bool matchCase, std::optional<long> lookIn)
{
    // One entry per option, in the order the changed(i) calls below use. Find's defaults give
    // {false, false, true, 1}; Replace passes no lookIn, so its last entry is an invalid QVariant
    // and SearchType is left alone.
    const QList<QVariant> now{lookAt == xlWhole, matchCase, searchOrder != xlByColumns,
                              lookIn ? QVariant(qlonglong(*lookIn == xlFormulas ? 0 : 1)) : QVariant()};
    const QList<QVariant> before = last;
    const bool fresh = before.isEmpty();
    last.clear(); // a call that fails half way sets everything again next time
    // fresh has to be tested first: before is then empty and has no element i to compare.
    auto changed = [&](int i) { return fresh || before[i] != now[i]; };
    if (changed(0))
        setProp(d, "SearchWords", now[0].toBool()); // "entire cells" here
    if (changed(1))
        setProp(d, "SearchCaseSensitive", matchCase);
    if (changed(2))
        setProp(d, "SearchByRow", now[2].toBool());
    // These three never vary between calls, so setting them once per descriptor is enough. Literal
    // matching depends on the first, which must succeed; the other two may be refused.
    if (fresh) {
        setProp(d, "SearchRegularExpression", false);
        trySetProp(d, "SearchWildcard", false);
        trySetProp(d, "SearchSimilarity", false);
    }
    if (lookIn && changed(3))
        setProp(d, "SearchType", sal_Int16(now[3].toLongLong()));
    last = now;
}

constexpr int MaxReplaceText = 255;

} // namespace

std::optional<Range> Range::Find(const FindArgs& a) const
{
    const auto& r = Access::of(*this);
    return office(QStringLiteral("Range.Find"), [&]() -> std::optional<Range> {
        if (a.What.isEmpty())
            raise(automation::err::InvalidCall, QStringLiteral("Find: nothing to find"), source);
        Reference<css::util::XSearchable> search(cellRange(r), UNO_QUERY_THROW);
        auto app = appOf(*r.b);
        // A new descriptor knows none of the remembered options. Clearing the list makes
        // describeSearch set them all.
        if (!app->findDescriptor.is()) {
            app->findDescriptor = search->createSearchDescriptor();
            app->findOptions.clear();
        }
        const auto& d = app->findDescriptor;
        d->setSearchString(toOU(a.What));
        describeSearch(d, app->findOptions, a.LookAt, a.SearchOrder, a.MatchCase, a.LookIn);
        Reference<css::container::XIndexAccess> found = search->findAll(d);
        if (!found.is())
            return std::nullopt;
        // The hits may come as blocks of neighbouring cells; their addresses come in one call.
        QList<std::pair<sal_Int32, sal_Int32>> cells;
        // Both ends of a block are inclusive: rows 2 to 3 and columns 0 to 1 give four cells.
        auto add = [&cells](const CellRangeAddress& x) {
            for (sal_Int32 row = x.StartRow; row <= x.EndRow; ++row)
                for (sal_Int32 col = x.StartColumn; col <= x.EndColumn; ++col)
                    cells.append({row, col});
        };
        if (Reference<sheet::XSheetCellRanges> ranges(found, UNO_QUERY); ranges.is()) {
            for (const auto& x : ranges->getRangeAddresses())
                add(x);
        } else {
            const sal_Int32 blocks = found->getCount();
            for (sal_Int32 i = 0; i < blocks; ++i)
                if (Reference<sheet::XCellRangeAddressable> ra(found->getByIndex(i), UNO_QUERY); ra.is())
                    add(ra->getRangeAddress());
        }
        if (cells.isEmpty())
            return std::nullopt;
        const bool byRows = a.SearchOrder != xlByColumns;
        // Pairs compare by their first member, so swapping them changes the search order. Of the
        // cells (row 0, column 5) and (row 3, column 1), the first leads by rows, but by columns
        // the second does, as (1, 3) is less than (5, 0).
        auto key = [byRows](const std::pair<sal_Int32, sal_Int32>& c) {
            return byRows ? c : std::make_pair(c.second, c.first);
        };
        std::sort(cells.begin(), cells.end(), [&](const auto& x, const auto& y) { return key(x) < key(y); });
        // The search begins after the first cell and comes round to it last.
        const std::pair<sal_Int32, sal_Int32> first{r.addr.StartRow, r.addr.StartColumn};
        // The range's first cell has the smallest key in either order, so if it matches it is at
        // the front. With hits in A1 and C4 of a range starting at A1 the result is C4; with A1
        // alone it is A1.
        auto hit = cells.front();
        if (hit == first && cells.size() > 1)
            hit = cells[1];
        // Hits carry sheet positions, not positions within the range, so they go into the address
        // unchanged.
        return Access::range(r.b, address(r.addr.Sheet, hit.first, hit.second, hit.first, hit.second),
                             Kind::Cells);
    });
}

bool Range::Replace(const ReplaceArgs& a)
{
    const auto& r = Access::of(*this);
    return office(QStringLiteral("Range.Replace"), [&] {
        if (a.What.isEmpty())
            raise(automation::err::InvalidCall, QStringLiteral("Replace: nothing to find"), source);
        // The spreadsheet takes at most 255 characters in each of the two texts.
        if (a.What.size() > MaxReplaceText || a.Replacement.size() > MaxReplaceText)
            fail(QStringLiteral("Replace method of Range class failed: a text longer than %1 characters").arg(MaxReplaceText));
        Reference<css::util::XReplaceable> rep(cellRange(r), UNO_QUERY_THROW);
        auto app = appOf(*r.b);
        if (!app->replaceDescriptor.is()) {
            app->replaceDescriptor = rep->createReplaceDescriptor();
            app->replaceOptions.clear();
        }
        const auto& d = app->replaceDescriptor;
        d->setSearchString(toOU(a.What));
        d->setReplaceString(toOU(a.Replacement));
        describeSearch(d, app->replaceOptions, a.LookAt, a.SearchOrder, a.MatchCase, std::nullopt);
        // replaceAll takes the base descriptor interface, hence the conversion. Its count is
        // dropped: the result is true even when nothing matched.
        rep->replaceAll(Reference<css::util::XSearchDescriptor>(d.get()));
        return true;
    });
}

} // namespace qm::office::excel
