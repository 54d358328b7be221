#include "calls/KaloVersion.h"

#include "platform/kalo/Kalo.h"

QString kaloVersionText()
{
    // The layer keeps the text; nothing to free.
    const char *version = KaloGetVersionString();
    return version ? QString::fromUtf8(version) : QString();
}
