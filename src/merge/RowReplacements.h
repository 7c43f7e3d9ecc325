#pragma once

#include "platform/office/word/Word.h"

#include <QString>

#include <optional>

namespace qm::merge {

// While one is alive, the replacements ReplaceText makes in a table run's row are gathered and
// made at its end (the outermost one's), in their order and with their retries, in one call into
// the office where it can. Only for code that touches the run document through ReplaceText
// alone while it lives: any other ReplaceText call makes the gathered ones first.
class RowReplacements {
public:
    RowReplacements();
    ~RowReplacements();
    RowReplacements(const RowReplacements&) = delete;
    RowReplacements& operator=(const RowReplacements&) = delete;
};

// Gathers a row replacement when a RowReplacements lives; false when it is to be made now.
// retryToken: the literal search tried after an office error.
bool QueueRowReplacement(const office::word::Document& doc, int tableNo, long row, const QString& cAlt,
                         const QString& cNeu, bool bWildcards, const std::optional<QString>& retryToken);
// Makes the gathered replacements.
void FlushRowReplacements();

} // namespace qm::merge
