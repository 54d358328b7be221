// Core-library adapter of the message key generation.

#include "core/model/TovraKeyGen.h"
#include "core/model/TovraKeyPair.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

namespace TovraCore {

TovraKeyGenResult::~TovraKeyGenResult()
{
    for (TovraKeyPair *pair : qAsConst(keyPairs))
        delete pair;
}

std::unique_ptr<TovraKeyGenResult> generateEcKeys(
    int count, bool fallback, qint64 time, int *status)
{
    int local = 0;
    int *st = status ? status : &local;
    if (count <= 0 || time <= 0) {
        *st = TOVRA_STATUS_VALIDATION;
        return nullptr;
    }
    *st = 0;
    // Both number temporaries live until the end of this full expression, so they outlast the call
    // that uses them.
    TovraKeygenReceipt *receipt = activeSessionGenerateEcKeys(activeSessionContext(),
        cfOwn(cfNumberFromInt(count)).get(), fallback, cfOwn(cfNumberFromLongLong(time)).get(), st);
    if (!receipt)
        return nullptr;
    std::unique_ptr<TovraKeyGenResult> result;
    // On an error status the receipt is still freed below, and the caller gets null with the
    // status set.
    if (!tovraIsError(*st)) {
        result = std::make_unique<TovraKeyGenResult>();
        for (CFIndex i = 0; receipt->keyPairs && i < CFArrayGetCount(receipt->keyPairs); ++i) {
            const auto *element = static_cast<const TovraKeyPairRecord *>(
                CFArrayGetValueAtIndex(receipt->keyPairs, i));
            // With count 3 and fallback set, pair 0 becomes the dnd one and pairs 1 and 2 are
            // ordinary. The expireTime of 0 marks a pair as not yet used, which markUsed relies
            // on; the timestamp is 0 too, so newestFallbackKey has to tell such pairs apart by
            // identifier.
            result->keyPairs.append(new TovraKeyPair(fallback && i == 0, 0,
                qint32(element->identifier), cfDataToQByteArray(element->privateKey, false),
                cfDataToQByteArray(element->publicKey, false), 0));
        }
        result->uploadText = cfStringToQString(receipt->uploadText, false);
        result->lastApid = cfNumberToLongLong(receipt->lastAPID, false);
        result->fallback = receipt->fallback != 0;
    }
    freeKeygenReceipt(receipt);
    return result;
}

} // namespace TovraCore
