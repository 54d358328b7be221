#pragma once

#include "core/api/TovraServiceState.h"

#include <QObject>

#include <atomic>

// The base of a background service with a login: the state it reports and the start the runtime
// calls once every service exists, so that a service may connect itself to the others. The state
// may be read from any thread; it is set on the service's own thread.
class TovraServiceBase : public QObject
{
    Q_OBJECT
public:
    explicit TovraServiceBase(QObject *parent = nullptr);
    ~TovraServiceBase() override;

    virtual void start() = 0;

    TovraServiceState serviceState() const { return TovraServiceState(m_state.load()); }
    // Stores the state and emits nothing: the caller emits its own signalState.
    void setState(TovraServiceState state) { m_state.store(state); }

private:
    std::atomic<int> m_state { ServiceUninitialized };
};
