#pragma once

// The filter language of Items.Restrict: comparisons of item fields with texts, dates and numbers,
// joined by "and" and "or". The grammar is in this folder's README.

#include <QDateTime>
#include <QList>
#include <QString>

namespace qm::outlook {

class Item;

class Filter {
public:
    // Raises an automation error for a filter it cannot read.
    static Filter parse(const QString& text);
    // Raises when a date field meets a text that is no date.
    bool matches(Item& item) const;
    // The time window the filter puts on [Start]/[End] (for expanding series); invalid ends when open.
    void window(QDateTime* from, QDateTime* to) const;

    // What the filter does with any item whose Start lies in [startLo, startHi] and End in
    // [endLo, endHi] (minutes on the wall clock), judged from its [Start]/[End] terms alone:
    // Fails surely, Unknown when a term it may read first could raise, else Open.
    enum class Verdict { Fails, Unknown, Open };
    Verdict judgeSpan(qint64 startLo, qint64 startHi, qint64 endLo, qint64 endHi) const;

    struct Term {
        QString field;
        QString op;
        bool isNumber = false;
        qint64 number = 0;
        QString text;
        QDateTime date; // valid when the text reads as a date
    };

private:
    QList<QList<Term>> alternatives_; // "or" of "and"s
};

// Reads a filter date: the short date, optionally a blank and "h:mmAM"/"h:mmPM" or "H:mm".
QDateTime parseFilterDate(const QString& text);

} // namespace qm::outlook
