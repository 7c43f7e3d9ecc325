#pragma once

// The printer of appointments: the day heading by start with the day's birthdays, the date and
// time texts of timed and all-day appointments, the meeting, response, reminder and attendee
// texts, the colour label and the recurrence.

#include <QDate>
#include <QString>

namespace qm::printers {

void PrintAppointment(int& mode, int& listIndex, int& docMode, QString templatePath);

// The full names of the contacts in the default contacts folder whose birthday falls on day
// (29 February counts as 1 March in other years), in the folder's order, joined by ", ".
QString BirthdaysOn(const QDate& day);

// Puts the appointment printer into the print run's table of printers.
void RegisterAppointmentPrinter();

} // namespace qm::printers
