#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace TovraCore {

class TovraKeyPair;

// New message key pairs of this device and the text that uploads their public halves. The key
// pairs are not stored yet: the caller saves them once the server took the upload.
struct TovraKeyGenResult
{
    ~TovraKeyGenResult();
    QList<TovraKeyPair *> keyPairs; // owned; only the first is dnd, and only in fallback mode
    QString uploadText;
    qint64 lastApid = 0; // the account's lastAPID once the keys are in use
    bool fallback = false;
};

// count key pairs (the first a new fallback key pair when fallback is set) at the app clock's time.
// A count or time not above 0 gives *status -2 and nothing; otherwise *status is the core
// library's.
std::unique_ptr<TovraKeyGenResult> generateEcKeys(
    int count, bool fallback, qint64 time, int *status);

} // namespace TovraCore
