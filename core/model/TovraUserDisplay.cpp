/*
 * Builds a user's shown names from its name fields; the methods that take a non-const user may
 * decode the user name on the way.
 */
#include "core/model/TovraUserDisplay.h"

#include "core/model/TovraUser.h"

namespace TovraCore {

QString TovraUserDisplay::fullName(const TovraUser &user)
{
    // "Ann", "Marie" and "Lee" give "Ann M. Lee"; trimming drops the blank left by a missing name.
    const QString middle
        = user.middleName.isEmpty() ? QString() : user.middleName.left(1) + QStringLiteral(". ");
    return (user.firstName + QStringLiteral(" ") + middle + user.lastName).trimmed();
}

QString TovraUserDisplay::displayName(TovraUser &user, bool allowUserName)
{
    if (!user.userCustomName.isEmpty())
        return user.userCustomName.trimmed();
    QString name = fullName(user);
    // A full name of at most one character counts as missing.
    if (name.size() <= 1 && allowUserName)
        name = user.getUserName();
    return name.trimmed();
}

QStringList TovraUserDisplay::mentionNames(TovraUser &user)
{
    QStringList names;
    const QString lower = user.getUserName().toLower();
    if (!lower.isEmpty())
        names.append(QStringLiteral("@") + lower);
    QString joined = user.firstName + user.lastName;
    if (!joined.isEmpty())
        names.append(QStringLiteral("@") + joined.remove(QLatin1Char(' ')));
    return names;
}

} // namespace TovraCore
