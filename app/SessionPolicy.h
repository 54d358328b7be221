#pragma once

#include <QString>
#include <QVector>

// The controller's rules that depend only on values: the expiry limits a server imposes on
// one-to-one conversations, and the count of refused sign-ins that leads to warnings and to the
// reset of the device.
namespace SessionPolicy {

// A value is allowed when the maximum is below 1, or when it lies in 1..maximum; anything else
// becomes the maximum (so 0, "never", is not allowed under a limit).
int allowedLifetime(int value, int maximum);

struct ConvoLifetime
{
    QString vgroupId;
    int convoType = 0; // 0 one-to-one, 1 room, 2 group
    int ttl = 0;
    int bor = 0;
};

struct LifetimeChange
{
    QString vgroupId;
    bool burnOnRead = false; // false: expiry
    int from = 0;
    int to = 0;
};

// The changes that bring every one-to-one conversation within the limits, expiry before
// burn-on-read per conversation; rooms and groups keep their values.
QVector<LifetimeChange> lifetimeChanges(
    const QVector<ConvoLifetime> &convos, int maxTTL, int maxBOR);

struct LockoutOutcome
{
    enum Notice {
        ServerText, // the error text as it came
        AccountWarning, // attempts left before the server suspends the account
        DeviceWarning, // attempts left before this device is reset
        DeviceReset,
    };
    Notice notice = ServerText;
    int attemptsLeft = 0;
    bool reset = false;
};

// After the count of refused sign-ins has become `count`: limit 0 means no limit; the limit
// applies only while an account exists on this device. failureDetail is the server's count of
// attempts left before it suspends the account (1..3 warn, anything else not).
LockoutOutcome lockoutOutcome(int count, int limit, int failureDetail, bool accountExists);

// The text shown for an outcome, translated in the controller's context.
QString lockoutText(const LockoutOutcome &outcome, const QString &errorText);

} // namespace SessionPolicy
