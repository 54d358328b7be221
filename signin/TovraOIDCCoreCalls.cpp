/*
 * Wraps two core-library calls for Qt code, converting between QByteArray and CF types and keeping
 * the CF objects in cfOwn holders meanwhile.
 */
#include "signin/TovraOIDCCoreCalls.h"

#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/tovracore/TovraCore.h"

int oidcShortReplyStatus(const QByteArray &reply)
{
    const auto data = cfOwn(qByteArrayToCFData(reply));
    const auto text = cfOwn(stringFromResult(data.get()));
    return tovraStatusFromString(text.get());
}

QByteArray oidcRandomKey()
{
    const auto key = cfOwn(randomGCMKey());
    return cfDataToQByteArray(key.get(), false);
}
