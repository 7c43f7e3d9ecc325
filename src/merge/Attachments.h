#pragma once

// The attachment placeholders: the names and number of an item's attachments, and, when the
// template asks for it, copies saved in the attachments folder that are printed, opened or linked.

#include "platform/automation/Variant.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace qm::merge {

// mode: 0 print, 1 show. itemDate names the saved copies; prefix is "" or "DL".
void FillAttachments(int mode, const automation::Variant& item, const QDateTime& itemDate, const QString& prefix);

// The folder of saved documents and attachment copies, without a trailing "/".
QString AttachmentsFolder();
// The exclusion list of the options, prepared: ",a,b,".
QString PrepareExclusionList(const QString& text);
bool IsExcludedAttachment(const QString& preparedList, const QString& fileName);
// A file name that stays inside the folder it is put in: the last path piece of name without
// control characters and outer blanks, and a neutral name when nothing usable is left.
QString SafeAttachmentFileName(const QString& name);
// Creates the folder (with missing parents); false when it is a link. A folder that cannot be
// made is not refused: saving into it fails like any failed save.
bool PrepareAttachmentsFolder(const QString& folder);
// Lets save write a fresh file of ours in folder, then gives it the name: a link at that name is
// replaced, never followed. False when nothing was saved.
bool SaveWithoutFollowingLinks(const QString& folder, const QString& name,
                               const std::function<void(const QString&)>& save);
// A program, script, launcher or installer, by its MIME type (name and content): show mode does
// not open these.
bool IsProgramOrLauncher(const QString& path);

} // namespace qm::merge
