#pragma once

// Whole-file reads and writes and the text encoding that stands in for the ANSI code page.

#include <QByteArray>
#include <QString>

#include <optional>

namespace qm::win {

// Bytes to text: UTF-8 (a leading byte-order mark dropped) when the bytes are valid UTF-8,
// else Windows-1252, the encoding of files written on Windows.
QString ansiToText(const QByteArray& bytes);
// Text to bytes: always UTF-8.
QByteArray textToAnsi(const QString& text);

// The whole file; nullopt when it cannot be opened or read.
std::optional<QByteArray> readWholeFile(const QString& path);
// Replaces the file by the bytes; false on any failure (missing folder, no access, short write).
bool writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace qm::win
