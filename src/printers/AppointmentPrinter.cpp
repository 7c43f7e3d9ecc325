/*
 * Prints an appointment by replacing the tokens of the template with texts made from its
 * properties. PrintAppointment takes the item and fills the day heading, the times in a timed or
 * an all-day form, the recurrence, the meeting data and the attendees, and leaves the general item
 * properties and the body for the end. Properties are read as outcomes that may fail, and a failed
 * read mostly leaves its tokens unfilled instead of stopping the print. The appointments of a run
 * are tied together by shared merge state, above all the date of the last item.
 */
#include "printers/AppointmentPrinter.h"

#include "app/Language.h"
#include "app/MapiHelper.h"
#include "app/SharedState.h"
#include "app/TextHelpers.h"
#include "merge/Attachments.h"
#include "merge/Bodies.h"
#include "merge/DurationText.h"
#include "merge/FillProperties.h"
#include "merge/FillSupport.h"
#include "merge/PrintDispatch.h"
#include "merge/PrintRunState.h"
#include "merge/ReplaceText.h"
#include "merge/TemplateRules.h"
#include "platform/automation/Resume.h"
#include "platform/office/word/Constants.h"
#include "printers/ItemPrinter.h"
#include "printers/ItemReads.h"
#include "printers/RecurrenceTexts.h"

#include <cmath>

namespace qm::printers {

using automation::resume;
using automation::Variant;
using merge::ReplaceText;
namespace w = office::word;

namespace {

// The date forms of the appointment texts.
QString hm(const QDateTime& d) { return HourMinuteText(d); }
QString longT(const QDateTime& d) { return LongDateTimeText(d); }
QString sd(const QDateTime& d) { return merge::ShortDateText(d); }
QString st(const QDateTime& d) { return merge::ShortTimeText(d); }
QString day(const QDateTime& d) { return ShortDayText(d); }
QString ampm(const QDateTime& d) { return app::FormatTimeAmPm(d); }
QString join(const QString& a, const QString& b) { return Blanked(a, b); }

// These are the tokens fillDayHeading fills on a new day and empties on a repeated one; a date
// token added there belongs in this list too.
const QStringList& headingTokens()
{
    static const QStringList tokens{QStringLiteral("#StartDateLong"), QStringLiteral("#StartDateShort"),
                                    QStringLiteral("#StartDateDay"), QStringLiteral("#StartDateAmPm"),
                                    QStringLiteral("#<StartDate>")};
    return tokens;
}

void fillDayHeading(const Variant& item, const automation::Outcome<QDateTime>& start, int docMode,
                    const QString& templatePath)
{
    // The value is used even when the read failed: for the day test, the weekday marks and
    // LastItemDate. Only the date tokens and the birthdays wait for start.ok().
    const QDateTime s = start.value();
    // A repeated day gets no heading: its tokens are emptied, and the continuation, weekday marks
    // and separators below are skipped.
    if (IsSameDay(s)) {
        EmptyDayHeading(headingTokens(), true);
        return;
    }
    if (TemplateContinuationApplies(templatePath, docMode, true))
        ContinueTableTemplate(templatePath);
    if (const auto c = textOf(item, "Categories"); c.ok())
        putEverywhere(QStringLiteral("#<Categories>"), c.value());
    FillWeekdayMarks(s);
    // Stored after the IsSameDay test, so the shared state still held the previous item's date
    // while that ran.
    merge::groupState().LastItemDate = s;
    if (start.ok()) {
        putEverywhere(QStringLiteral("#StartDateLong"), LongDateText(s));
        putEverywhere(QStringLiteral("#StartDateShort"), sd(s));
        putEverywhere(QStringLiteral("#StartDateDay"), day(s));
        putEverywhere(QStringLiteral("#StartDateAmPm"), join(day(s), sd(s)));
        putEverywhere(QStringLiteral("#<StartDate>"), join(day(s), sd(s)));
    }
    FillDaySeparators(docMode);
    // Collecting birthdays walks through the whole contacts folder, so it is done only for a
    // template that has the token, and once per day heading.
    if (start.ok() && merge::printRun().TemplateText.contains(QStringLiteral("#Birthdays")))
        put(QStringLiteral("#Birthdays"), BirthdaysOn(s.date()));
}

// The name of the appointment's calendar; an occurrence's parent is its series.
automation::Outcome<QString> calendarName(const Variant& item)
{
    // A failure at any step fails the whole outcome, and the caller then leaves #<Calendar> alone.
    return resume([&] {
        const Variant parent = item.get(QStringLiteral("Parent"));
        if (parent.typeName().contains(QStringLiteral("AppointmentItem")))
            return parent.get(QStringLiteral("Parent")).get(QStringLiteral("Name")).toString();
        return parent.get(QStringLiteral("Name")).toString();
    });
}

// The #EndTime tokens and #<EndTime> give the bare time when the appointment ends on the day it
// starts, and add the date otherwise. With a start at 9:00 and an end at 10:30 the same day,
// #EndTimeShort is just the time; with an end on the next day, the short date comes before it. The
// #End tokens without "Time" carry the date in both cases.
void fillTimed(const Variant& item, const automation::Outcome<QDateTime>& start)
{
    if (start.ok()) {
        const QDateTime s = start.value();
        put(QStringLiteral("#StartTimeLong"), hm(s));
        put(QStringLiteral("#StartTimeShort"), st(s));
        put(QStringLiteral("#StartTimeAmPm"), ampm(s));
        put(QStringLiteral("#<StartTime>"), st(s));
        put(QStringLiteral("#StartLong"), longT(s));
        put(QStringLiteral("#StartShort"), join(sd(s), st(s)));
        put(QStringLiteral("#StartDay"), day(s));
        put(QStringLiteral("#StartAmPm"), join(join(day(s), sd(s)), ampm(s)));
        put(QStringLiteral("#<Start>"), join(join(day(s), sd(s)), st(s)));
    }
    if (const auto end = dateOf(item, "End"); end.ok()) {
        const QDateTime e = end.value();
        // When the start could not be read the days count as different, so the end is printed with
        // its date.
        const bool sameDay = start.ok() && e.date() == start.value().date();
        put(QStringLiteral("#EndTimeLong"), sameDay ? hm(e) : longT(e));
        put(QStringLiteral("#EndTimeShort"), sameDay ? st(e) : join(sd(e), st(e)));
        put(QStringLiteral("#EndTimeAmPm"), sameDay ? ampm(e) : join(join(day(e), sd(e)), ampm(e)));
        put(QStringLiteral("#<EndTime>"), sameDay ? st(e) : join(join(day(e), sd(e)), st(e)));
        put(QStringLiteral("#EndLong"), longT(e));
        put(QStringLiteral("#EndShort"), join(sd(e), st(e)));
        put(QStringLiteral("#EndDay"), day(e));
        put(QStringLiteral("#EndAmPm"), join(join(day(e), sd(e)), ampm(e)));
        put(QStringLiteral("#<End>"), join(join(day(e), sd(e)), st(e)));
    }
    if (const auto d = numberOf(item, "Duration"); d.ok()) {
        // #Duration is also the beginning of #DurationText, so the longer token is filled first.
        put(QStringLiteral("#DurationText"), merge::DurationText(d.value()));
        put(QStringLiteral("#Duration"), merge::DurationText(d.value()));
    }
}

// The item's rows of an "allday" table are lighter: a point smaller, not bold, unshaded and
// without a line above.
void lightenAllDayRow()
{
    merge::PrintRunState& run = merge::printRun();
    const merge::DocLayout& layout = merge::docLayout();
    if (!run.IsWord)
        return;
    w::Row row;
    // Takes the last row the current table format names in the current table. Without that row
    // there is nothing to format, so this failure ends the function.
    if (!resume([&] { row = run.WordDoc.Tables().Item(layout.TableNo).Rows().Item(layout.TableFormat.lastRow()); }).ok())
        return;
    // Each change runs in its own resume, so one that Word refuses does not keep the others from
    // being made. The size is relative: a row of 10 points becomes 9, and a second call on the
    // same row would make it 8.
    resume([&] {
        w::Font f = row.Range().Font();
        f.setSize(f.Size() - 1);
    });
    resume([&] { row.Range().Font().setBold(false); });
    resume([&] {
        w::Shading sh = row.Cells().Shading();
        sh.setTexture(w::wdTextureNone);
        sh.setForegroundPatternColor(w::wdColorAutomatic);
        sh.setBackgroundPatternColor(w::wdColorAutomatic);
    });
    resume([&] { row.Cells().Borders(w::wdBorderTop).setLineStyle(w::wdLineStyleNone); });
}

void fillAllDay(const Variant& item, const automation::Outcome<QDateTime>& start, const QString& templatePath)
{
    if (merge::PathKeyword(templatePath, QStringLiteral("allday")) && merge::docLayout().TableMode)
        lightenAllDayRow();
    // An all-day appointment has no time of day, so these are emptied whether or not the start
    // could be read.
    put(QStringLiteral("#StartTimeLong"), QString());
    put(QStringLiteral("#StartTimeShort"), QString());
    put(QStringLiteral("#StartTimeAmPm"), QString());
    put(QStringLiteral("#<StartTime>"), QString());
    if (start.ok()) {
        const QDateTime s = start.value();
        put(QStringLiteral("#StartLong"), LongDateText(s));
        put(QStringLiteral("#StartShort"), sd(s));
        put(QStringLiteral("#StartDay"), day(s));
        put(QStringLiteral("#StartAmPm"), join(day(s), sd(s)));
        put(QStringLiteral("#<Start>"), join(day(s), sd(s)));
    }
    if (const auto end = dateOf(item, "End"); end.ok()) {
        // The last day the appointment covers: it ends at midnight after it.
        const QDateTime e = end.value().addDays(-1);
        // An appointment from 3 May 0:00 to 4 May 0:00 has 3 May as its last day, the same as its
        // start, so the #EndTime tokens stay empty. One that ends on 6 May 0:00 shows 5 May in
        // them.
        const bool sameDay = start.ok() && e.date() == start.value().date();
        put(QStringLiteral("#EndTimeLong"), sameDay ? QString() : LongDateText(e));
        put(QStringLiteral("#EndTimeShort"), sameDay ? QString() : sd(e));
        put(QStringLiteral("#EndTimeAmPm"), sameDay ? QString() : join(day(e), sd(e)));
        put(QStringLiteral("#<EndTime>"), sameDay ? QString() : join(day(e), sd(e)));
        put(QStringLiteral("#EndLong"), LongDateText(e));
        put(QStringLiteral("#EndShort"), sd(e));
        put(QStringLiteral("#EndDay"), day(e));
        put(QStringLiteral("#EndAmPm"), join(day(e), sd(e)));
        put(QStringLiteral("#<End>"), join(day(e), sd(e)));
    }
    if (const auto d = numberOf(item, "Duration"); d.ok()) {
        // Whole days, a half going to the even neighbour.
        const double days = std::nearbyint(double(d.value()) / 1440.0);
        // The fifth field of S38 goes with exactly one day, the sixth with every other number, 0
        // included. 1440 minutes give 1, 2160 (1.5 days) give 2, 3600 (2.5 days) also give 2, and
        // 720 give 0.
        const QString words = app::LangText(QStringLiteral("S38"));
        const QString text = QString::number(days, 'f', 0) + QLatin1Char(' ') +
                             (days == 1 ? app::SlashField5(words) : app::SlashField6(words));
        put(QStringLiteral("#DurationText"), text);
        put(QStringLiteral("#Duration"), text);
    }
}

void fillMeeting(const Variant& item)
{
    const auto reminderSet = flagOf(item, "ReminderSet");
    const auto minutes = numberOf(item, "ReminderMinutesBeforeStart");
    if (reminderSet.ok()) {
        // A reminder set to 0 minutes prints as nothing, just like one that is switched off.
        const QString text = reminderSet.value() && minutes.value() > 0 ? QString::number(minutes.value()) : QString();
        put(QStringLiteral("#ReminderMinutesBeforeStart"), text);
        put(QStringLiteral("#<Reminder>"), text);
    }

    // The words in S33 are not in the order of Outlook's numbers: 2 (busy) takes the first field,
    // 0 (free) the second, 3 (out of office) the third and 1 (tentative) the fourth.
    if (const auto busy = numberOf(item, "BusyStatus"); busy.ok()) {
        const QString words = app::LangText(QStringLiteral("S33"));
        switch (busy.value()) {
        case 2: put(QStringLiteral("#BusyStatus"), app::SlashField1(words)); break;
        case 0: put(QStringLiteral("#BusyStatus"), app::SlashField2(words)); break;
        case 3: put(QStringLiteral("#BusyStatus"), app::SlashField3(words)); break;
        case 1: put(QStringLiteral("#BusyStatus"), app::SlashField4(words)); break;
        default: break; // the raw value, from the item properties
        }
    }

    // Outlook's 1 is a meeting, 5 a cancelled one and 3 one received from somebody else. All other
    // values, such as 0 for a plain appointment, leave the piece empty.
    if (const auto status = numberOf(item, "MeetingStatus"); status.ok()) {
        const QString words = app::LangText(QStringLiteral("S20"));
        QString piece;
        switch (status.value()) {
        case 1: piece = app::SlashField1(words); break;
        case 5: piece = app::SlashField2(words); break;
        case 3: piece = app::SlashField3(words); break;
        default: break;
        }
        // Testing the piece instead of the number also covers an empty field in the language text,
        // which would otherwise print as an organizer in brackets with no word before it.
        if (piece.isEmpty()) {
            put(QStringLiteral("#MeetingStatus"), QString());
            put(QStringLiteral("#<Meeting>"), QString());
        } else {
            put(QStringLiteral("#MeetingStatus"), piece + QStringLiteral(" (") + textOf(item, "Organizer").value() + QLatin1Char(')'));
            put(QStringLiteral("#<Meeting>"), piece);
        }
    }

    if (const auto requested = flagOf(item, "ResponseRequested"); requested.ok())
        put(QStringLiteral("#ResponseRequested"), app::LangText(requested.value() ? QStringLiteral("S34") : QStringLiteral("S35")));
    if (const auto response = numberOf(item, "ResponseStatus"); response.ok())
        put(QStringLiteral("#ResponseStatus"), ResponseStatusText(response.value()));
}

// The attendees one per line with their responses: required (and the organizer), optional,
// resources. An occurrence that cannot count its own recipients lists its series'.
void fillAttendeeDetails(const Variant& item)
{
    Variant recipients;
    // Reading the count serves as the test of whether the item can give its own recipients;
    // recipients and count are therefore set together, here and in the second try.
    auto count = resume([&] {
        recipients = item.get(QStringLiteral("Recipients"));
        return std::int64_t(recipients.get(QStringLiteral("Count")).toLong());
    });
    if (count.failed()) {
        count = resume([&] {
            const Variant parent = item.get(QStringLiteral("Parent"));
            // Class 2 is an Outlook folder: the parent is then the calendar of a single
            // appointment, not a series, and has no recipients to offer.
            if (parent.get(QStringLiteral("Class")).toLong() == 2)
                return std::int64_t(0);
            recipients = parent.get(QStringLiteral("Recipients"));
            return std::int64_t(recipients.get(QStringLiteral("Count")).toLong());
        });
    }
    QString lists[3];
    // Outlook's collections count from 1, so the last index is the count itself.
    for (std::int64_t i = 1; i <= count.value(); ++i) {
        struct Line {
            std::int32_t type;
            QString text;
        };
        // All properties of a recipient are read in one go, so a line is either complete or
        // missing. It ends with character 13, Word's paragraph mark.
        const auto line = resume([&] {
            const Variant r = recipients.call(QStringLiteral("Item"), {Variant(static_cast<long>(i))});
            const std::int32_t type = r.get(QStringLiteral("Type")).toLong();
            const QString name = r.get(QStringLiteral("Name")).toString();
            const QString address = r.get(QStringLiteral("Address")).toString();
            const std::int32_t status = r.get(QStringLiteral("MeetingResponseStatus")).toLong();
            return Line{type, name + QStringLiteral(" <") + address + QStringLiteral("> ") + ResponseStatusText(status) + QChar(13)};
        });
        // The first recipient that cannot be read ends the walk; the lines gathered before it are
        // still printed.
        if (line.failed())
            break;
        const std::int32_t type = line.value().type;
        if (type == 0 || type == 1)
            lists[0] += line.value().text;
        else if (type == 2)
            lists[1] += line.value().text;
        else if (type == 3)
            lists[2] += line.value().text;
    }
    // Takes off the paragraph mark after the last line; an empty list stays empty.
    for (QString& l : lists)
        l.chop(1);
    put(QStringLiteral("#RequiredDetail"), lists[0]);
    put(QStringLiteral("#OptionalDetail"), lists[1]);
    put(QStringLiteral("#ResourceDetail"), lists[2]);
}

void fillAttendees(const Variant& item)
{
    const auto required = textOf(item, "RequiredAttendees");
    const auto optional = textOf(item, "OptionalAttendees");
    if (required.ok())
        put(QStringLiteral("#<Required>"), required.value());
    if (optional.ok())
        put(QStringLiteral("#<Optional>"), optional.value());
    const QString sep = QStringLiteral("; ");
    // The four parts are joined without regard to empty ones, and the spare separators are removed
    // afterwards. With organizer A, required B, no optional and resource R, "A; B; ; R" becomes
    // "A; B; R".
    QString a = textOf(item, "Organizer").value() + sep + required.value() + sep + optional.value() + sep +
                textOf(item, "Resources").value();
    // A replacement does not look again at what it has put in. When all four parts are empty,
    // three separators stand in a row: the first pass leaves two and the second leaves one, which
    // the end test removes.
    for (int pass = 0; pass < 2; ++pass)
        a.replace(QStringLiteral("; ; "), sep);
    if (a.endsWith(sep))
        a.chop(2);
    if (a.startsWith(sep))
        a.remove(0, 2);
    put(QStringLiteral("#Attendees"), a);
}

} // namespace

QString BirthdaysOn(const QDate& day)
{
    QString list;
    // The list lives outside the lambda, so if Outlook fails midway the names found so far are
    // still returned.
    resume([&] {
        // 10 is Outlook's number for the default contacts folder; contacts in other folders are
        // not searched.
        const Variant contacts = app::state()
                                     .session.OutlookApp.call(QStringLiteral("GetNamespace"), {QStringLiteral("MAPI")})
                                     .call(QStringLiteral("GetDefaultFolder"), {10})
                                     .get(QStringLiteral("Items"));
        for (const Variant& contact : contacts.toObject()->enumerate()) {
            // Lists have no birthday, and contacts without one carry the no-date value.
            const auto birthday = dateOf(contact, "Birthday");
            // Outlook writes "no date" as a day in the year 4501, which the test for years after
            // 3000 catches.
            if (birthday.failed() || !birthday.value().isValid() || birthday.value().date().year() > 3000)
                continue;
            // The year of birth plays no part; the day and month are laid into the year of the day
            // asked for. A birthday on 29 February falls on that date in a leap year, and on 1
            // March in others: 1 February plus 28 days.
            const QDate b = birthday.value().date();
            // A day past the end of its month carries into the next one.
            if (QDate(day.year(), b.month(), 1).addDays(b.day() - 1) != day)
                continue;
            if (const auto name = textOf(contact, "FullName"); name.ok())
                list += name.value() + QStringLiteral(", ");
        }
    });
    if (!list.isEmpty())
        list.chop(2);
    return list;
}

void PrintAppointment(int& mode, int& listIndex, int& docMode, QString templatePath)
{
    const app::OutlookSession& session = app::state().session;
    const Variant item = TakeItem(listIndex, session.SafeAppointment);
    const auto start = dateOf(item, "Start");

    // Has to see the item before the next one is printed, because it also records the date that
    // the next heading is compared with.
    fillDayHeading(item, start, docMode, templatePath);

    if (const auto name = calendarName(item); name.ok())
        ReplaceText(QStringLiteral("#<Calendar>"), name.value(), true, docMode >= 3, true);
    if (const auto location = textOf(item, "Location"); location.ok())
        put(QStringLiteral("#<Location>"), location.value());
    // The plain minutes, filled before the all-day or timed part, whose #Duration is also the
    // beginning of this token.
    if (const auto d = numberOf(item, "Duration"); d.ok())
        put(QStringLiteral("#DurationMin"), QString::number(d.value()));

    // If the flag cannot be read, the appointment is printed as a timed one.
    if (flagOf(item, "AllDayEvent").valueOr(false))
        fillAllDay(item, start, templatePath);
    else
        fillTimed(item, start);

    if (const auto reply = resume([&] { return item.get(QStringLiteral("ReplyTime")); }); reply.ok())
        merge::FillDateProperty(reply.value(), QStringLiteral("ReplyTime"), false);

    QString type;
    // RecurrenceText returns the pattern and sets type through its second argument, so it must run
    // before either token is put.
    const QString pattern = RecurrenceText(item, type);
    put(QStringLiteral("#RecurrenceType"), type);
    put(QStringLiteral("#RecurrencePattern"), pattern);

    fillMeeting(item);
    fillAttendeeDetails(item);
    fillAttendees(item);

    put(QStringLiteral("#Importance"), merge::ImportanceText(item, QString()));
    put(QStringLiteral("#ColorLabel"), app::GetAppointmentLabel(item));
    put(QStringLiteral("#LabelColor"), app::GetAppointmentLabel(item));
    merge::FillSensitivity(item, QString());
    merge::FillContactLinks(item);
    // On a new day the heading has already put this token everywhere; on a repeated day this is
    // its only filling here.
    if (const auto c = textOf(item, "Categories"); c.ok())
        put(QStringLiteral("#<Categories>"), c.value());

    const auto created = dateOf(item, "CreationTime");
    merge::FillAttachments(mode, item, created.value(), QString());
    // Comes after the specific texts, because it supplies raw values for tokens left open above,
    // such as #BusyStatus with an unlisted number. Run earlier, it could take those tokens before
    // their worded forms.
    merge::FillItemProperties(listIndex);
    // The body goes in last, so anything in it that looks like a token is not touched by the
    // replacements above.
    merge::FillBody(item, docMode, QString(), false, templatePath);
}

// Puts the function into the shared table of item printers, which must happen before an
// appointment is printed through that table.
void RegisterAppointmentPrinter() { merge::itemPrinters().PrintAppointment = PrintAppointment; }

} // namespace qm::printers
