#pragma once

#include <QString>
#include <QStringList>

namespace TovraCore {

class TovraUser;

// What the program shows of a user: the full name, the display name and the names a mention may
// use. Holds no state.
class TovraUserDisplay
{
public:
    // First name, middle initial and last name.
    static QString fullName(const TovraUser &user);
    // The custom name, else the full name, else (when allowed) the user name.
    static QString displayName(TovraUser &user, bool allowUserName);
    // "@" + the lower-case user name and "@" + first and last name without blanks.
    static QStringList mentionNames(TovraUser &user);
};

} // namespace TovraCore
