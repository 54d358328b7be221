#pragma once

#include "core/api/TovraUserValidation.h"

// The member check the task worker runs before a conversation backup: the members whose keys
// this device cannot give are validated against the server. A member the server reports with a
// changed key (its automatic key verification failed) holds the backup back: the validation then
// ends with that code, and the worker completes the backup unsent with the reason. The backup
// stays needed, so a later tick asks again. Made and run on the task worker's thread.
class TovraBackupValidation : public TovraUserValidateUpdate
{
    Q_OBJECT
public:
    static constexpr int kKeyVerificationFailed = -33;

    explicit TovraBackupValidation(const QList<TovraCore::TovraUser *> &members);

    bool processResponse() override;
};
