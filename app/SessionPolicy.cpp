/*
 * Turns plain numbers into decisions without touching settings, sessions or the screen, so a
 * decision depends on its arguments alone. Conversation limits go through allowedLifetime, and a
 * change is recorded only where the permitted value differs from the held one. For refused
 * sign-ins, lockoutOutcome picks the notice and lockoutText words it. The reset flag is merely
 * reported; carrying it out is left to the caller.
 */
#include "app/SessionPolicy.h"

#include <QCoreApplication>

namespace SessionPolicy {

int allowedLifetime(int value, int maximum)
{
    if (maximum < 1)
        return value;
    return (value >= 1 && value <= maximum) ? value : maximum;
}

QVector<LifetimeChange> lifetimeChanges(
    const QVector<ConvoLifetime> &convos, int maxTTL, int maxBOR)
{
    QVector<LifetimeChange> changes;
    for (const ConvoLifetime &convo : convos) {
        if (convo.convoType != 0)
            continue;
        const int ttl = allowedLifetime(convo.ttl, maxTTL);
        // With maxTTL 60, a ttl of 0 or 90 gives a change to 60 and a ttl of 30 gives none. One
        // conversation can thus add two entries, one or none.
        if (ttl != convo.ttl)
            changes.append({ convo.vgroupId, false, convo.ttl, ttl });
        const int bor = allowedLifetime(convo.bor, maxBOR);
        if (bor != convo.bor)
            changes.append({ convo.vgroupId, true, convo.bor, bor });
    }
    return changes;
}

LockoutOutcome lockoutOutcome(int count, int limit, int failureDetail, bool accountExists)
{
    LockoutOutcome outcome;
    const bool limitApplies = limit != 0 && accountExists;
    // At or past the limit: a limit lowered below the count still resets instead of never.
    if (limitApplies && count >= limit) {
        outcome.notice = LockoutOutcome::DeviceReset;
        outcome.reset = true;
        return outcome;
    }
    // The server's warning goes ahead of the device's: with failureDetail 2, count 4 and limit 5
    // the notice speaks of 2 attempts before suspension, not of 1 before the reset.
    if (failureDetail >= 1 && failureDetail <= 3) {
        outcome.notice = LockoutOutcome::AccountWarning;
        outcome.attemptsLeft = failureDetail;
    } else if (limitApplies && limit - count >= 1 && limit - count <= 3) {
        outcome.notice = LockoutOutcome::DeviceWarning;
        outcome.attemptsLeft = limit - count;
    }
    return outcome;
}

QString lockoutText(const LockoutOutcome &outcome, const QString &errorText)
{
    switch (outcome.notice) {
    case LockoutOutcome::DeviceReset:
        return QCoreApplication::translate(
            "tovraMain", "Too many failed login attempts. Your device has been reset.");
    case LockoutOutcome::AccountWarning:
        return QCoreApplication::translate("tovraMain",
            "You have %1 attempts left before your account will be suspended for 24 hours")
            .arg(outcome.attemptsLeft);
    case LockoutOutcome::DeviceWarning:
        return QCoreApplication::translate(
            "tovraMain", "You have %1 attempts left before your device is reset")
            .arg(outcome.attemptsLeft);
    case LockoutOutcome::ServerText:
        break;
    }
    return errorText;
}

} // namespace SessionPolicy
