#pragma once
// Small helpers for the core-library tests: owned CF values and conversions.

#include "platform/cflite/CFLiteTesting.h"
#include "platform/tovracore/TovraCore.h"
#include "platform/tovracore/TovraCoreTesting.h"

#include <QByteArray>
#include <QString>

#include <memory>

// What the layer has handed out and not yet had back: CF values and its own records. A family's
// test takes it at the start and compares at the end, so a value released twice or never fails.
struct LiveValues
{
    CFIndex cfValues = 0;
    long records = 0;
};

inline LiveValues liveValues()
{
    return { cfliteLiveObjectCount(), tovraCoreLiveRecordCount() };
}

inline bool operator==(const LiveValues &a, const LiveValues &b)
{
    return a.cfValues == b.cfValues && a.records == b.records;
}

inline char *toString(const LiveValues &live)
{
    return qstrdup(QByteArray("CF values ") + QByteArray::number(qlonglong(live.cfValues))
        + ", records " + QByteArray::number(qlonglong(live.records)));
}

struct CFDeleter
{
    void operator()(const void *value) const
    {
        if (value)
            CFRelease(value);
    }
};
template <typename T> using CF = std::unique_ptr<std::remove_pointer_t<T>, CFDeleter>;

inline CF<CFDataRef> cfData(const QByteArray &bytes)
{
    return CF<CFDataRef>(bytes.isEmpty()
            ? nullptr
            : CFDataCreate(
                nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size()));
}

inline CF<CFStringRef> cfString(const QString &text)
{
    return CF<CFStringRef>(text.isEmpty()
            ? nullptr
            : CFStringCreateWithCString(nullptr, text.toUtf8().constData(), kCFStringEncodingUTF8));
}

inline CF<CFNumberRef> cfNumber(long long value)
{
    return CF<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberLongLongType, &value));
}

inline QByteArray bytes(CFDataRef data)
{
    return data ? QByteArray(
               reinterpret_cast<const char *>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)))
                : QByteArray();
}

inline QString text(CFStringRef value)
{
    return value ? QString::fromUtf8(CFStringGetCStringPtr(value, kCFStringEncodingUTF8))
                 : QString();
}

// Takes the count of a returned value and gives its content.
inline QByteArray takeBytes(CFDataRef data)
{
    CF<CFDataRef> owned(data);
    return bytes(data);
}

inline QString takeText(CFStringRef value)
{
    CF<CFStringRef> owned(value);
    return text(value);
}

inline long long takeNumber(CFNumberRef value)
{
    CF<CFNumberRef> owned(value);
    long long out = 0;
    if (value)
        CFNumberGetValue(value, kCFNumberLongLongType, &out);
    return out;
}

struct SessionCloser
{
    void operator()(TovraSessionCtx *ctx) const { logoutActiveSession(ctx); }
};
using SessionPtr = std::unique_ptr<TovraSessionCtx, SessionCloser>;

struct UserDeleter
{
    void operator()(TovraUserStorage *user) const { TovraUserStorageFree(&user); }
};
using UserPtr = std::unique_ptr<TovraUserStorage, UserDeleter>;
