// Conversation ids (made by the core library, see TovraVGroupIdCore.cpp) and the room title,
// stored encrypted.

#include "core/model/TovraConvo.h"
#include "core/model/TovraModelLog.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraAppContext.h"
#include "core/store/TovraGlobalLists.h"
#include "platform/tovracore/TovraCoreStatus.h"

#include <QDebug>

QByteArray encryptConvoString(const QString &plain, int *status)
{
    return TovraAppContext::activeSessionEncryptString(plain, status);
}

QString decryptConvoString(const QByteArray &cipher, int *status)
{
    return TovraAppContext::activeSessionDecryptString(cipher, status);
}

namespace TovraCore {

// A one-to-one list with exactly one non-null user takes its id from that user. An empty list, a
// null entry, two users or another type goes through makeVGroupID.
QString TovraConvo::computeVGroupID(const QList<TovraUser *> &users, qint32 type)
{
    if (type == OneToOne && users.size() == 1 && users.first())
        return users.first()->oneToOneVGroupID();
    return makeVGroupID(users, type);
}

// The core library is told just whether the type is Room, so Group and OneToOne reach it with the
// same flag. Any status other than TOVRA_STATUS_OK yields a null string, which callers see as an
// empty id.
QString TovraConvo::makeVGroupID(const QList<TovraUser *> &users, qint32 type)
{
    int status = 0;
    const QString id = generateVGroupID(users, type == Room, &status);
    if (status != TOVRA_STATUS_OK) {
        qCDebug(lcModel) << "VGroupID Generate Error: " << status;
        return {};
    }
    return id;
}

// The title is decrypted on first need and then kept in vGroupTag, so later reads skip the
// session. With neither form set the result is empty.
QString TovraConvo::getVGroupTag()
{
    if (!vGroupTag.isEmpty())
        return vGroupTag;
    if (!vGroupTagSec.isEmpty()) {
        int status = 0;
        const QString clear = decryptConvoString(vGroupTagSec, &status);
        // A failure may be passing (no session yet): the stored title is kept for a later read.
        if (status == TOVRA_STATUS_OK)
            vGroupTag = clear;
    }
    return vGroupTag;
}

void TovraConvo::setVGroupTag(const QString &title)
{
    // A title of nothing but spaces counts as no title. This branch comes before the equality
    // test, so clearing saves and notifies even when there was no title.
    if (title.trimmed().isEmpty()) {
        vGroupTag.clear();
        vGroupTagSec.clear();
        isSticky = false;
        dirty = true;
        Save();
        getConvoList()->emitChangedItem(this);
        return;
    }
    // Comparing through getVGroupTag decrypts a title that is so far held in encrypted form, so
    // setting the same title again writes nothing.
    if (title == getVGroupTag())
        return;
    isSticky = true;
    int status = 0;
    const QByteArray cipher = encryptConvoString(title, &status);
    if (status != TOVRA_STATUS_OK) {
        qCDebug(lcModel) << "Error saving vGroupTag: " << status;
        return;
    }
    // Both forms change together, and after the encryption has succeeded, because getVGroupTag
    // returns the clear form without looking at the encrypted one.
    vGroupTagSec = cipher;
    vGroupTag = title;
    dirty = true;
    Save();
    getConvoList()->emitChangedItem(this);
}

} // namespace TovraCore
