/*
 * Holds the front end's small decisions as functions of their arguments alone, with no stored
 * state, so they can be called in any order.
 */
#include "ui/front/FrontCommandRules.h"

#include <QUrl>

#include <cmath>

namespace FrontCommandRules {

std::optional<int> downloadProgress(int done, int total)
{
    // Small totals show no progress, which also keeps zero out of the division below. With done
    // 150 of 400, 37.5 rounds to 38.
    if (done == 0 || total <= 100)
        return std::nullopt;
    // In 64 bits: a count times 100 may pass the int range.
    return int(std::lround(double(qint64(done) * 100) / double(total)));
}

QRect centredSquare(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    // The longer side loses equally at both ends: 400 by 300 gives x 50 and a 300 square.
    if (w > h)
        return QRect((w - h) / 2, 0, h, h);
    return QRect(0, (h - w) / 2, w, w);
}

QImage squareProfilePicture(const QImage &picture)
{
    return picture.copy(centredSquare(picture.size()))
        .scaledToHeight(200, Qt::SmoothTransformation);
}

QString inviteAddress(const QString &typed, const QString &selfUserName)
{
    const QString address = typed.trimmed().toLower();
    if (address.isEmpty() || address == selfUserName.toLower())
        return {};
    return address;
}

QStringList splitIds(const QString &ids)
{
    return ids.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QStringList withSelf(const QStringList &ids, const QString &selfId)
{
    QStringList out = ids;
    if (!selfId.isEmpty() && !out.contains(selfId))
        out.append(selfId);
    return out;
}

InboxNotification inboxNotification(bool hasActiveConvo, bool hasMessage, bool messageInActive,
    bool mainWindowActive, bool listsReady)
{
    if (!hasActiveConvo || !hasMessage) {
        // One of the two is missing here. Only a message with no open conversation passes this
        // test and depends on listsReady.
        if (hasActiveConvo || !hasMessage)
            return { true, false };
        return { listsReady, listsReady };
    }
    if ((!messageInActive || !mainWindowActive) && listsReady)
        return { true, true };
    return {};
}

bool isOpenableLink(const QString &url)
{
    // A text without a scheme yields an empty one and is refused.
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto");
}

int cappedBurnOnRead(int chosen, int networkMaximum)
{
    // A maximum below 1 means no limit: 600 stays 600 under 0 but becomes 300 under 300.
    return networkMaximum >= 1 && chosen > networkMaximum ? networkMaximum : chosen;
}

} // namespace FrontCommandRules
