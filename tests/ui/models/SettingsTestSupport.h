#pragma once

// What the settings facade announces, for its tests.

#include "ui/models/Settings.h"

#include <QObject>
#include <QStringList>

namespace SettingsTest {

const QString kCouldNot = QStringLiteral("Could not enable auto login.");

// What the facade announces, in order, with the arguments of the signals that carry any.
class SignalLog : public QObject
{
public:
    explicit SignalLog(Settings *settings)
    {
        connect(settings, &Settings::is2FAEnabledChanged, this,
            [this](bool isError, const QString &url) {
                entries << QStringLiteral("enabled %1 %2").arg(isError).arg(url);
            });
        connect(settings, &Settings::is2FAActiveChanged, this,
            [this](bool isError) { entries << QStringLiteral("active %1").arg(isError); });
        connect(settings, &Settings::isAutoLoginEnabledChanged, this,
            [this](bool isError, bool passwordFail, const QString &msg1, const QString &msg2) {
                entries << QStringLiteral("autologin %1 %2 %3|%4")
                               .arg(isError)
                               .arg(passwordFail)
                               .arg(msg1, msg2);
            });
    }
    QStringList entries;
};

} // namespace SettingsTest
