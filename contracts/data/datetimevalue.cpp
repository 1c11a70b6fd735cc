/*
 * Converts between TDateTime, a day count from 30 December 1899 whose fraction is the time of day,
 * and Qt dates, and parses and formats dd/MM/yyyy and ISO text.
 */
#include "datetimevalue.h"

#include <QStringList>

#include <cmath>

QDate noDateDay()
{
    // Day 0 of the count, which isNoDate treats as no date.
    return QDate(1899, 12, 30);
}

bool isNoDate(const QDate &date)
{
    return date == noDateDay();
}

TDateTime dateToDateTime(const QDate &date)
{
    // An invalid date gives 0, the no-date day; 1900-01-01 gives 2.
    return date.isValid() ? double(noDateDay().daysTo(date)) : 0.0;
}

QDate dateTimeToDate(TDateTime value)
{
    if (!std::isfinite(value))
        return {};
    // Non-finite values give an invalid date; the fraction is cut toward zero, so 2.75 gives
    // 1900-01-01.
    return noDateDay().addDays(qint64(std::trunc(value)));
}

int timeOfDayMs(TDateTime value)
{
    if (!std::isfinite(value))
        return 0;
    // The fraction is taken as positive, so negative values still give a time; 0.5 gives 43200000,
    // and a fraction rounding to a full day is held at 86399999.
    const double fraction = std::abs(value - std::trunc(value));
    return qBound(0, int(std::llround(fraction * 86400000.0)), 86399999);
}

QDateTime parseDateTimeText(const QString &text)
{
    const QString t = text.trimmed();
    // Date-only forms come first, then dd/MM/yyyy with a time, then ISO.
    for (const char *format : {"yyyy-MM-dd", "dd/MM/yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d.startOfDay();
    }
    for (const char *format : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return QDateTime::fromString(t, Qt::ISODate);
}

QDate parseDateText(const QString &text)
{
    const QDateTime dt = parseDateTimeText(text);
    if (dt.isValid())
        return dt.date();
    // An ISO day followed by anything (a time in a form of its own, a zone).
    return QDate::fromString(text.trimmed().left(10), Qt::ISODate);
}

// Day and month need one or two digits; an empty year is this year, two digits pivot at 50 ("49"
// is 2049, "50" is 1950), four are taken as they are; any other form, or an impossible day like
// 31/02, gives an invalid date.
QDate parseTypedDate(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    int values[3];
    for (int i = 0; i < 3; ++i) {
        const QString part = parts.at(i).trimmed();
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
        if (i < 2) {
            if (part.isEmpty() || part.size() > 2)
                return {};
            values[i] = part.toInt();
            continue;
        }
        switch (part.size()) {
        case 0:
            values[i] = QDate::currentDate().year();
            break;
        case 2:
            values[i] = part.toInt() + (part.toInt() < 50 ? 2000 : 1900);
            break;
        case 4:
            values[i] = part.toInt();
            break;
        default:
            return {};
        }
    }
    return QDate(values[2], values[1], values[0]);
}

QString formatDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString formatDateTime(TDateTime value)
{
    QString text = formatDate(dateTimeToDate(value));
    const int ms = timeOfDayMs(value);
    // The time is shown only when not midnight, and to the second.
    if (ms != 0)
        text += QLatin1Char(' ') +
                QTime::fromMSecsSinceStartOfDay(ms).toString(QStringLiteral("HH:mm:ss"));
    return text;
}

QString isoDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

TDateTime variantToDateTime(const QVariant &value)
{
    const auto ofDateTime = [](const QDateTime &dt) {
        // A date-time gives its day count plus the milliseconds of the day as a fraction.
        return dateToDateTime(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    };
    switch (value.typeId()) {
    case QMetaType::QDate:
        return dateToDateTime(value.toDate());
    case QMetaType::QDateTime:
        return ofDateTime(value.toDateTime());
    case QMetaType::QString: {
        const QDateTime dt = parseDateTimeText(value.toString());
        return dt.isValid() ? ofDateTime(dt) : 0.0;
    }
    default:
        // Other values become a double when they can, else 0.
        return value.canConvert<double>() ? value.toDouble() : 0.0;
    }
}

QDate variantToDate(const QVariant &value, bool *ok)
{
    *ok = true;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        // Converted to local time before the day is taken.
        return value.toDateTime().toLocalTime().date();
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Numbers are read as TDateTime day counts.
        return dateTimeToDate(value.toDouble());
    case QMetaType::QString: {
        const QDate date = parseDateText(value.toString());
        *ok = date.isValid();
        return date;
    }
    default:
        *ok = false;
        return {};
    }
}
