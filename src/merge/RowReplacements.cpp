/*
 * Gathers the replacements meant for one table row and sends them to the office in a single call.
 * They go out when the outermost scope ends, when another document, table or row is queued, or
 * when a flush is asked for. One static record holds the scope count and the batch.
 */
#include "merge/RowReplacements.h"

#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "platform/automation/Resume.h"

namespace qm::merge {

namespace word = office::word;

namespace {

// The document, table and row apply to the whole batch and mean something only while finds is not
// empty.
struct Pending {
    int scopes = 0;
    word::Document doc;
    int tableNo = 0;
    long row = 0;
    QList<word::Document::RowFind> finds;
};

Pending& pending()
{
    static Pending p;
    return p;
}

} // namespace

RowReplacements::RowReplacements() { ++pending().scopes; }

RowReplacements::~RowReplacements()
{
    // With two nested scopes the inner one takes the count from 2 to 1 and sends nothing.
    if (--pending().scopes == 0)
        FlushRowReplacements();
}

bool QueueRowReplacement(const word::Document& doc, int tableNo, long row, const QString& cAlt, const QString& cNeu,
                         bool bWildcards, const std::optional<QString>& retryToken)
{
    Pending& p = pending();
    // A missing document fails at once, as the call it stands for does.
    if (p.scopes == 0 || doc.isNothing())
        return false;
    // The old batch must go out before its target is overwritten below, or its searches would run
    // on the new row.
    if (!p.finds.isEmpty() && (p.doc != doc || p.tableNo != tableNo || p.row != row))
        FlushRowReplacements();
    p.doc = doc;
    p.tableNo = tableNo;
    p.row = row;
    word::Document::RowFind f;
    PrepareFind(f.find, cAlt, cNeu, bWildcards, word::wdFindStop);
    if (retryToken) {
        f.retry.emplace();
        PrepareFind(*f.retry, *retryToken, cNeu, false, word::wdFindStop);
    }
    p.finds.append(f);
    return true;
}

void FlushRowReplacements()
{
    Pending& p = pending();
    if (p.finds.isEmpty())
        return;
    // The batch is taken out of the shared record before the office call, so a flush reached
    // during that call finds nothing to send twice.
    const QList<word::Document::RowFind> finds = std::move(p.finds);
    p.finds.clear();
    const word::Document doc = std::move(p.doc);
    p.doc = word::Document();
    const PrintRunState& run = printRun();
    const bool undoable = !(run.undoClearedAfter && doc == run.WordDoc);
    // Its failures are passed over: the office call may wait for the row's clean-up.
    automation::resume([&] { word::Document(doc).ReplaceAllFromRowEach(p.tableNo, p.row, finds, undoable, true); });
}

} // namespace qm::merge
