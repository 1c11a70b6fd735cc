#pragma once

#include "data_global.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// Date-time as a day count from 30 December 1899; the time of day is the fraction.
using TDateTime = double;

// 30/12/1899, the day count 0: "no date" in the date edits and an open end of a range.
DATA_EXPORT QDate noDateDay();
DATA_EXPORT bool isNoDate(const QDate &date);

DATA_EXPORT TDateTime dateToDateTime(const QDate &date);
DATA_EXPORT QDate dateTimeToDate(TDateTime value);
// Milliseconds of the time of day held in the fraction of a day count.
DATA_EXPORT int timeOfDayMs(TDateTime value);

// The one parser of dates typed or stored as text: dd/mm/aaaa (optionally with hh:mm or
// hh:mm:ss) or ISO (aaaa-mm-dd, optionally with a time). Blanks around are ignored. An invalid
// value when the text is neither.
DATA_EXPORT QDateTime parseDateTimeText(const QString &text);
DATA_EXPORT QDate parseDateText(const QString &text);
// A date as typed in a date edit: dd/mm/aaaa, where day and month take one or two digits and
// the year four digits, or two (00-49 are 2000-2049, 50-99 are 1950-1999), or none ("dd/mm"
// alone is a day of the current year). Invalid when a part is missing or the day does not exist.
DATA_EXPORT QDate parseTypedDate(const QString &text);
// dd/mm/aaaa; the empty text for an invalid date.
DATA_EXPORT QString formatDate(const QDate &date);
// dd/mm/aaaa, followed by hh:mm:ss when the day count has a time of day.
DATA_EXPORT QString formatDateTime(TDateTime value);
// aaaa-mm-dd, as SQLite keeps dates.
DATA_EXPORT QString isoDate(const QDate &date);

// A value of any type as a day count: dates, date-times, texts through the parser, numbers as
// day counts; 0 when it is none of them.
DATA_EXPORT TDateTime variantToDateTime(const QVariant &value);
// The calendar day of a value: dates, date-times (their local day, never a UTC instant), day
// counts, texts through the parser. ok false when the value holds no date.
DATA_EXPORT QDate variantToDate(const QVariant &value, bool *ok);
