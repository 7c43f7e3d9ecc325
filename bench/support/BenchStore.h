#pragma once

// The stores the benchmarks read: folders of generated PIM files in a temporary folder, written
// once per program.

#include <QByteArray>
#include <QString>

namespace qm::bench {

// Writes a file, making its folders.
void writeFile(const QString& path, const QByteArray& bytes);
// A folder's metadata file.
void writeFolder(const QString& dir, const QString& name, int defaultItemType, const QString& role = {});

// 2,000 events, one file each, over 540 days from 1 July 2023; 200 of them recurring series
// (100 weekly without end, 100 every third day 60 times).
void writeYearCalendar(const QString& dir);
// count single events, one file each, over 2,000 days from 2020.
void writeEvents(const QString& dir, int count);
// count mails in cur/, every fifth with an attachment.
void writeMaildir(const QString& dir, int count);
// count contacts, one file each.
void writeContacts(const QString& dir, int count);

} // namespace qm::bench
