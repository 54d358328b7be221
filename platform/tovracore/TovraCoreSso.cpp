// The bare status replies of the single sign-on requests: a reply too short to be sealed carries
// the server's API code as decimal text.

#include "platform/tovracore/TovraCore.h"
#include "platform/tovracore/TovraCoreInternal.h"

namespace {

constexpr int kApiInvalidResult = 9;

} // namespace

extern "C" {

CFStringRef stringFromResult(CFDataRef reply)
{
    const QByteArray bytes = tvc::bytesOf(reply);
    if (bytes.isEmpty() || bytes.size() > 2)
        return nullptr;
    return tvc::newString(QString::fromLatin1(bytes));
}

int tovraStatusFromString(CFStringRef text)
{
    const QString value = tvc::textOf(text).trimmed();
    bool ok = false;
    const int code = value.toInt(&ok, 10);
    return ok && !value.startsWith(QLatin1Char('+')) ? code : kApiInvalidResult;
}

} // extern "C"
