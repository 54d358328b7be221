#pragma once

#include <QObject>

class QSocketNotifier;

// Quits the application on SIGINT or SIGTERM. The signal handler only writes one byte to a
// socket pair; the quit happens on the GUI thread when the notifier sees it.
class UnixSignalQuitter : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignalQuitter(QObject *parent = nullptr);
    ~UnixSignalQuitter() override;

    bool isActive() const { return m_notifier != nullptr; }

signals:
    void signalReceived(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};
