/*
 * Builds display texts from seconds: a moment named relative to today, and a duration split into
 * days, hours, minutes and seconds. The short overload supplies the current time and the default
 * locale.
 */
#include "app/TimeTexts.h"

#include <QCoreApplication>

namespace TimeTexts {

QString formatRelativeDateTime(qint64 secondsSince1970, const QDateTime &now, const QLocale &locale)
{
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::LocalTime);
    const QDate today = now.toLocalTime().date();
    const QString time = locale.toString(moment.time(), QLocale::ShortFormat).toLower();
    // Calendar dates are compared, not elapsed hours: at 00:01, a moment two minutes earlier
    // already reads as yesterday.
    if (moment.date() == today)
        return QCoreApplication::translate("TovraUtil", "Today, ") + time;
    if (moment.date() == today.addDays(-1))
        return QCoreApplication::translate("TovraUtil", "Yesterday, ") + time;
    QString format = locale.dateTimeFormat(QLocale::ShortFormat);
    // Qt writes am/pm in lower case for "ap", in line with the lowered time above.
    if (format.endsWith(QLatin1String("AP")))
        format.replace(format.size() - 2, 2, QStringLiteral("ap"));
    return locale.toString(moment, format);
}

QString formatRelativeDateTime(qint64 secondsSince1970)
{
    return formatRelativeDateTime(secondsSince1970, QDateTime::currentDateTime());
}

QString formatDuration(qint64 seconds)
{
    // 93784 seconds give "* 1d 2h 3m 04s".
    const qint64 total = qMax<qint64>(0, seconds);
    const qint64 days = total / 86400;
    const qint64 hours = (total % 86400) / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 secs = total % 60;
    return QCoreApplication::translate("TovraUtil", "* %1d %2h %3m %4s")
        .arg(days)
        .arg(hours)
        .arg(minutes)
        .arg(secs, 2, 10, QLatin1Char('0'));
}

} // namespace TimeTexts
