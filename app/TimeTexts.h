#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Time texts shown across the program: a moment relative to today, and a duration.
namespace TimeTexts {

// "Today, " or "Yesterday, " with the locale's short time in lower case, else the locale's short
// date and time (an "AP" at the end of the format shown as "ap"). `now` decides what today is;
// both moments are read in local time.
QString formatRelativeDateTime(
    qint64 secondsSince1970, const QDateTime &now, const QLocale &locale = QLocale::system());
QString formatRelativeDateTime(qint64 secondsSince1970);

// "* <d>d <h>h <m>m <ss>s", the seconds with two digits; a negative duration counts as 0.
QString formatDuration(qint64 seconds);

} // namespace TimeTexts
