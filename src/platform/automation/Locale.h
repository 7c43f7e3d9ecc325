#pragma once

#include <QDateTime>
#include <QString>

namespace qm::automation {

// The system's short date pattern with a four-digit year (what the desktop's short date is
// expected to look like when dates travel as text between the stand-ins and their callers).
QString shortDatePattern();
// The system's time pattern with seconds ("long time").
QString longTimePattern();

QString formatShortDate(const QDate& d);
QString formatLongTime(const QTime& t);
// CStr of a date: the date alone at midnight, the time alone on 30 Dec 1899, else both.
QString formatDateTime(const QDateTime& d);

// Reads a date, a date and time, or a time alone, in the system's formats, in ISO form, or
// in the English month-name forms. Invalid result on failure.
QDateTime parseDateTime(const QString& text);

// Double from text with the system's or the C decimal point; false when it is not a number.
bool parseNumber(const QString& text, double* out);

} // namespace qm::automation
