#pragma once

#include <QByteArray>

class QImage;

namespace TovraCore {

class TovraUser;

// A user's picture: encrypted at rest in userImageSec, decrypted once into the owned picture. The
// picture and its stored form change under the user's picture lock; a load never replaces a
// picture that exists, so a pointer the GUI holds stays valid until the user sets a new one.
class TovraUserPicture
{
public:
    // Replaces (or with null removes) the picture and saves the user; a picture that cannot be
    // encrypted is not stored and the previous one stays.
    static void set(TovraUser &user, const QImage *image);
    // Reads and decrypts the stored picture when the user has none yet. Any thread.
    static void load(TovraUser &user);
    static QByteArray storedCopy(const TovraUser &user);
};

} // namespace TovraCore
