#include "platform/office/excel/Handles.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <algorithm>

namespace qm::office::excel {

using namespace detail;

namespace {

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

// Search options shared by Find and Replace. Text is always literal.
void describeSearch(const Reference<css::uno::XInterface>& d, long lookAt, long searchOrder,
                    bool matchCase, std::optional<long> lookIn)
{
    setProp(d, "SearchWords", lookAt == xlWhole); // "entire cells" here
    setProp(d, "SearchCaseSensitive", matchCase);
    setProp(d, "SearchByRow", searchOrder != xlByColumns);
    setProp(d, "SearchRegularExpression", false);
    trySetProp(d, "SearchWildcard", false);
    trySetProp(d, "SearchSimilarity", false);
    if (lookIn)
        setProp(d, "SearchType", sal_Int16(*lookIn == xlFormulas ? 0 : 1));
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
        Reference<css::util::XSearchDescriptor> d = search->createSearchDescriptor();
        d->setSearchString(toOU(a.What));
        describeSearch(d, a.LookAt, a.SearchOrder, a.MatchCase, a.LookIn);
        Reference<css::container::XIndexAccess> found = search->findAll(d);
        if (!found.is() || found->getCount() == 0)
            return std::nullopt;
        // The hits may come as blocks of neighbouring cells.
        QList<std::pair<sal_Int32, sal_Int32>> cells;
        for (sal_Int32 i = 0; i < found->getCount(); ++i) {
            Reference<sheet::XCellRangeAddressable> ra(found->getByIndex(i), UNO_QUERY);
            if (!ra.is())
                continue;
            const auto x = ra->getRangeAddress();
            for (sal_Int32 row = x.StartRow; row <= x.EndRow; ++row)
                for (sal_Int32 col = x.StartColumn; col <= x.EndColumn; ++col)
                    cells.append({row, col});
        }
        if (cells.isEmpty())
            return std::nullopt;
        const bool byRows = a.SearchOrder != xlByColumns;
        auto key = [byRows](const std::pair<sal_Int32, sal_Int32>& c) {
            return byRows ? c : std::make_pair(c.second, c.first);
        };
        std::sort(cells.begin(), cells.end(), [&](const auto& x, const auto& y) { return key(x) < key(y); });
        // The search begins after the first cell and comes round to it last.
        const std::pair<sal_Int32, sal_Int32> first{r.addr.StartRow, r.addr.StartColumn};
        auto hit = cells.front();
        if (hit == first && cells.size() > 1)
            hit = cells[1];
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
        Reference<css::util::XReplaceDescriptor> d = rep->createReplaceDescriptor();
        d->setSearchString(toOU(a.What));
        d->setReplaceString(toOU(a.Replacement));
        describeSearch(d, a.LookAt, a.SearchOrder, a.MatchCase, std::nullopt);
        rep->replaceAll(Reference<css::util::XSearchDescriptor>(d.get()));
        return true;
    });
}

} // namespace qm::office::excel
