#pragma once

// The attachment placeholders: the names and number of an item's attachments, and, when the
// template asks for it, copies saved in the attachments folder that are printed, opened or linked.

#include "platform/automation/Variant.h"

#include <QDateTime>
#include <QString>

namespace qm::merge {

// mode: 0 print, 1 show. itemDate names the saved copies; prefix is "" or "DL".
void FillAttachments(int mode, const automation::Variant& item, const QDateTime& itemDate, const QString& prefix);

// The folder of saved documents and attachment copies, without a trailing "/".
QString AttachmentsFolder();
// The exclusion list of the options, prepared: ",a,b,".
QString PrepareExclusionList(const QString& text);
bool IsExcludedAttachment(const QString& preparedList, const QString& fileName);
// A file name that stays inside the folder it is put in: the last path piece of name, and a
// neutral name when nothing usable is left.
QString SafeAttachmentFileName(const QString& name);

} // namespace qm::merge
