#pragma once

#include <QMutex>
#include <QObject>
#include <QThread>

namespace TovraCore {

class TovraKeyPair;

// Keeps the pool of message key pairs filled: decides how many to ask for and posts the rotate-key
// request from a thread of its own. One per signed-in session (created by the session, reached as
// keyPairFactory()). requestKeys and retireFallbackKey may be called from any thread.
class TovraKeyPairFactory : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPoolMinimum = 20;
    static constexpr int kMaxPerRequest = 100;

    TovraKeyPairFactory();
    ~TovraKeyPairFactory() override;

    // count 0 tops the pool up to the minimum; otherwise the number of key pairs consumed.
    void requestKeys(qint32 count);
    // Called by the rotate-key request with its reply's outcome. Only an accepted upload retires
    // the held fallback key pair and clears fallbackKeyNeeded; after a failure both stay, so the
    // next request asks for a fallback key pair again.
    void retireFallbackKey(bool uploadSucceeded);

    // The process-wide factory, null when none exists.
    static TovraKeyPairFactory *keyPairFactory();
    // Creates and posts the rotate-key request (number of key pairs, fallback flag); installed by
    // the session layer. Runs on the factory's thread; false when nothing was posted.

signals:
    void acceptkeyrequests(int number, bool fallback);

public slots:
    void makerequest(int number, bool fallback);

private:
    QThread workerThread;
    QMutex m_heldMutex; // guards heldFallbackKey
    TovraKeyPair *heldFallbackKey = nullptr;
};

} // namespace TovraCore
