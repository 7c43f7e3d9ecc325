#pragma once

#include <QString>

namespace qm::office::word {
class Find;
}

namespace qm::merge {

// Every search of the merge runs with these settings: formatting cleared on the find and its
// replacement, forward, every Match option off but MatchWildcards.
void PrepareFind(office::word::Find& f, const QString& text, const QString& value, bool wildcards, long wrap);

// Puts cNeu in place of the placeholder cAlt in the current document of the run. A token with
// angle brackets ("#<Subject>") is a whole-word wildcard search; without them the search is
// literal. lTest: skip the token unless the template text uses it, and in a table or report
// document search only from the current item's area on. bRetry: after an office error, try once
// more literally without the brackets. In a spreadsheet run the call goes on to the sheet engine.
void ReplaceText(const QString& cAlt, QString cNeu, bool bWildcards, bool lTest, bool bRetry);

} // namespace qm::merge
