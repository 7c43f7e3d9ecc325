#include "merge/PrintRunState.h"

namespace qm::merge {

namespace {
MergeState& instance()
{
    static MergeState s;
    return s;
}
} // namespace

MergeState& mergeState() { return instance(); }

void resetMergeState() { instance() = MergeState{}; }

} // namespace qm::merge
