/*
 * Holds the single process-wide set of run records and tells whether the office process behind the
 * current run is alive.
 */
#include "merge/PrintRunState.h"

#include "platform/automation/Resume.h"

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

bool OfficeAlive()
{
    const PrintRunState& run = printRun();
    // An empty application reference raises inside resume and so reads as false.
    return automation::resume([&] {
               const office::InstancePtr inst = run.IsWord ? run.WordApp->instance() : run.ExcelApp->instance();
               return inst && inst->alive();
           })
        .valueOr(false);
}

} // namespace qm::merge
