#pragma once

#include "core/runtime/PowerEventState.h"

#include <QObject>

// Suspend and resume as the login manager announces them on the system bus (PrepareForSleep:
// true before sleeping, false after waking). Without a system bus it simply stays silent.
// Lives on the GUI thread.
class LogindSleepSource : public QObject
{
    Q_OBJECT
public:
    explicit LogindSleepSource(QObject *parent = nullptr);

    // Subscribes to the signal; false when there is no system bus to listen on.
    bool start();
    bool isListening() const { return m_listening; }

    static PowerEvent eventForPrepareForSleep(bool start)
    {
        return start ? PowerEvent::Suspend : PowerEvent::Resume;
    }

    // One PrepareForSleep signal of the login manager.
    void onPrepareForSleep(bool start);

signals:
    void powerEvent(PowerEvent event);

private:
    bool m_listening = false;
};
