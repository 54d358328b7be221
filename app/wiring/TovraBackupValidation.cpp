/*
 * Turns the reply to a member check into one outcome, held back by the first member whose key
 * verification failed, with finish() called once on each path before the return.
 */
#include "app/wiring/TovraBackupValidation.h"

#include "app/wiring/TovraWiringLog.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/model/TovraUser.h"

#include <QDebug>

TovraBackupValidation::TovraBackupValidation(const QList<TovraCore::TovraUser *> &members)
    : TovraUserValidateUpdate(members, false, false, true, 0)
{ }

bool TovraBackupValidation::processResponse()
{
    parseResults();
    if (!succeeded()) {
        errorText = failureText();
        logFailure();
        finish();
        return false;
    }
    // With codes 0, -33, -33 the loop ends at the second result and takes the name from its user;
    // the third is not looked at.
    for (const TovraUserValidationResult *result : qAsConst(results)) {
        if (result->code != kKeyVerificationFailed)
            continue;
        apiStatus = result->code;
        errorText = TovraAPICodeStrings::codeText(
            result->code, result->user ? result->user->userName : QString());
        qCDebug(lcWiring) << "HOSTS: conversation backup held, a member's key changed.";
        finish();
        return false;
    }
    finish();
    return true;
}
