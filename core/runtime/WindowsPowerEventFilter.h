#pragma once

#include "core/runtime/PowerEventState.h"

#include <QObject>

class LogindSleepSource;

// Turns the system's suspend and resume events into the process-wide power flags and one signal.
// On this system the events come from the login manager (LogindSleepSource), not from native
// window messages. Lives on the GUI thread.
class WindowsPowerEventFilter : public QObject
{
    Q_OBJECT
public:
    // listenToSystem: subscribe to the system's sleep announcements (off in tests).
    explicit WindowsPowerEventFilter(QObject *parent = nullptr, bool listenToSystem = true);

    // Applies one event to systemSleeping/resumedFromSleep; returns whether it is consumed.
    bool handlePowerEvent(PowerEvent event);

    bool isListening() const;

signals:
    void signalWindowsPowerEvent(bool isSleep);

private:
    LogindSleepSource *m_source = nullptr;
};
