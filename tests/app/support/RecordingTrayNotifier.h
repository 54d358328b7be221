/*
 * Keeps tray notices in order as "title: text", but only the latest icon path.
 */
#pragma once

#include "app/TrayNotifier.h"

#include <QString>
#include <QStringList>

// Tray notices as the tests see them.
class RecordingTrayNotifier : public TrayNotifier
{
public:
    QStringList notices;
    QString icon;
    void showIcon(const QString &iconPath) override { icon = iconPath; }
    void showMessage(const QString &title, const QString &text) override
    {
        // An empty title still leaves the leading ": ".
        notices << title + QStringLiteral(": ") + text;
    }
};
