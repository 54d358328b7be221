#include "core/model/TovraUserPicture.h"

#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraUtil.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlQuery>
#include <QVariant>

namespace TovraCore {

void TovraUserPicture::set(TovraUser &user, const QImage *image)
{
    QByteArray cipher;
    if (image) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        TovraUtil::saveImageAsJpeg(*image, &buffer);
        int status = 0;
        cipher = TovraAppContext::activeSessionEncryptBytes(jpeg, &status);
        if (status != TOVRA_STATUS_OK || cipher.isEmpty()) {
            // The previous picture stays rather than a picture that cannot be read back.
            qCDebug(lcModel) << "USER IMAGE: could not encrypt the picture, status" << status;
            return;
        }
    }
    {
        QMutexLocker locker(&user.m_pictureMutex);
        user.pictureLoaded = false;
        user.picture = image ? std::make_unique<QImage>(*image) : nullptr;
        user.userImageSec = cipher;
        // Set so that the save does not read the old picture back.
        user.pictureLoaded = true;
    }
    user.dirty = true;
    user.save();
    user.pictureLoaded = false;
}

void TovraUserPicture::load(TovraUser &user)
{
    {
        QMutexLocker locker(&user.m_pictureMutex);
        if (user.picture)
            return;
    }
    // The database and the core library are used without the picture lock, so that a save that
    // holds the database mutex never waits for it while a load waits for the database.
    const bool known = user.pictureLoaded;
    QByteArray cipher = known ? storedCopy(user) : QByteArray();
    if (!known) {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        if (query.prepare(QStringLiteral("SELECT userImageSec from %1 where _id = ?")
                              .arg(TovraSchema::User::table))) {
            query.addBindValue(user.id);
            if (query.exec())
                while (query.next())
                    cipher = query.value(0).toByteArray();
        }
    }
    auto image = std::make_unique<QImage>();
    if (!cipher.isEmpty()) {
        int status = 0;
        const QByteArray plain = TovraAppContext::activeSessionDecryptBytes(cipher, &status);
        if (status == TOVRA_STATUS_OK && !plain.isEmpty())
            image->loadFromData(plain, "JPG");
    }
    QMutexLocker locker(&user.m_pictureMutex);
    if (user.picture)
        return; // another thread was first
    user.userImageSec = cipher;
    user.picture = std::move(image);
    user.pictureLoaded = true;
}

QByteArray TovraUserPicture::storedCopy(const TovraUser &user)
{
    QMutexLocker locker(&user.m_pictureMutex);
    return user.userImageSec;
}

// ---- For the view models

bool TovraUser::profileImageCopy(QImage *out)
{
    loadSecureProfileImage();
    QMutexLocker locker(&m_pictureMutex);
    if (!picture)
        return false;
    if (out)
        *out = *picture;
    return true;
}

} // namespace TovraCore
