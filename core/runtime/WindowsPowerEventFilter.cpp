/*
 * Feeds each sleep or wake event through applyPowerEvent, which works on the process-wide flags,
 * and emits the signal only when the resulting transition asks for it.
 */
#include "core/runtime/WindowsPowerEventFilter.h"

#include "core/runtime/LogindSleepSource.h"
#include "core/runtime/PowerFlags.h"

WindowsPowerEventFilter::WindowsPowerEventFilter(QObject *parent, bool listenToSystem)
    : QObject(parent)
{
    if (!listenToSystem)
        return;
    m_source = new LogindSleepSource(this);
    connect(
        m_source, &LogindSleepSource::powerEvent, this, &WindowsPowerEventFilter::handlePowerEvent);
    m_source->start();
}

bool WindowsPowerEventFilter::handlePowerEvent(PowerEvent event)
{
    const PowerTransition t = applyPowerEvent(event, systemSleeping, resumedFromSleep);
    if (t.emitted)
        emit signalWindowsPowerEvent(t.isSleep);
    return t.consumed;
}

bool WindowsPowerEventFilter::isListening() const
{
    // Also false when listenToSystem was off, since no source exists then.
    return m_source && m_source->isListening();
}
