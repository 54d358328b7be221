/*
 * Acts as a call window root without a scene: root functions invoked by name come out as
 * rootCalled, and createCallTile also builds a tile whose signals are passed on as tileChanged
 * with the participant's id. The participants' tiles sit in m_tiles by user id, the preview and
 * the large view beside them, and QPointer shows when one has been deleted elsewhere.
 * tileStatistics turns the surface of each tile that still exists into JSON, with a colour sampled
 * from its current frame.
 */
#include "support/callpeer/RecordingCallWindow.h"

#include "calls/CallbackManager.h"
#include "calls/KaloVideoSurface.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QJsonObject>

#include <map>

namespace {

// The most common colour of an RGB32 frame, from a grid of samples grouped by their upper four
// bits per channel; "" when the frame cannot be read.
QString dominantColour(QVideoFrame frame)
{
    if (!frame.isValid() || frame.pixelFormat() != QVideoFrame::Format_RGB32
        || !frame.map(QAbstractVideoBuffer::ReadOnly))
        return {};
    // The sums keep all eight bits of each channel, so the result is the mean of the winning group
    // and not the group's rounded value.
    struct Bucket
    {
        int count = 0;
        qint64 r = 0, g = 0, b = 0;
    };
    std::map<int, Bucket> buckets;
    const int step = 4;
    // Sampling starts half a step in: an 8 by 8 frame is read at 2 and 6 in both directions, four
    // samples. A frame at most two pixels wide or high gives no sample and ends as "".
    for (int y = step / 2; y < frame.height(); y += step) {
        // Rows are found through bytesPerLine, as a row may be padded beyond its visible pixels.
        const auto *row
            = reinterpret_cast<const quint32 *>(frame.bits() + y * frame.bytesPerLine());
        for (int x = step / 2; x < frame.width(); x += step) {
            const quint32 p = row[x];
            const int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
            // The key packs the upper four bits of each channel: r 0x12, g 0x34 and b 0x56 give
            // 0x135.
            Bucket &bucket = buckets[((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)];
            ++bucket.count;
            bucket.r += r;
            bucket.g += g;
            bucket.b += b;
        }
    }
    frame.unmap();
    const Bucket *best = nullptr;
    // The map runs in ascending key order and the comparison is strict, so the lowest key wins a
    // tie.
    for (const auto &entry : buckets)
        if (!best || entry.second.count > best->count)
            best = &entry.second;
    if (!best)
        return {};
    const auto hex = [best](qint64 sum) {
        // The division truncates and the result is padded to two digits: a sum of 29 over 3
        // samples is 9, written "09".
        return QStringLiteral("%1").arg(int(sum / best->count), 2, 16, QLatin1Char('0'));
    };
    return QLatin1Char('#') + hex(best->r) + hex(best->g) + hex(best->b);
}

} // namespace

QJsonObject tileStatistics(const KaloVideoWindow *tile)
{
    using namespace callpeer::tile;
    const KaloVideoSurface *surface = tile->videoSurface();
    // Size and colour are all taken from this one frame, so they describe the same picture even if
    // the surface moves on.
    const QVideoFrame frame = surface->currentFrame();
    QJsonObject o;
    o[kUser] = tile->userId();
    o[kStream] = tile->streamId();
    o[kFrames] = double(surface->presentedFrames());
    o[kWidth] = frame.isValid() ? frame.width() : 0;
    o[kHeight] = frame.isValid() ? frame.height() : 0;
    o[kColour] = dominantColour(frame);
    // The cast gives null for a KaloVideoWindow that is no RecordingTile; its avatar is then
    // reported as not shown.
    const auto *recording = qobject_cast<const RecordingTile *>(tile);
    o[kShowAvatar] = recording && recording->avatarShown();
    o[kOnHold] = tile->onHold();
    return o;
}

RecordingTile::RecordingTile(QQuickItem *parent)
    : KaloVideoWindow(parent)
{
    setSize(QSizeF(360, 360));
}

void RecordingTile::showAvatar()
{
    // Set before the signal, so that a listener asking avatarShown() sees the new state. The
    // signal is emitted on repeated calls too.
    m_avatar = true;
    emit avatarChanged(true);
}

void RecordingTile::hideAvatar()
{
    m_avatar = false;
    emit avatarChanged(false);
}

RecordingCallWindow::RecordingCallWindow(QObject *parent)
    : QObject(parent)
{
    // As the scene has them before a call starts: the session asks for their surfaces.
    m_preview = makeTile(CallbackManager::kPreviewUserId, CallbackManager::kPreviewStreamId);
    // With an empty user id makeTile leaves this tile unregistered.
    m_large = makeTile(QString(), CallbackManager::kActiveSpeakerStreamId);
    CallbackManager::setCallWindowRoot(this);
}

RecordingCallWindow::~RecordingCallWindow()
{
    // The root is withdrawn before the tiles go, so that it no longer points here while they are
    // deleted.
    CallbackManager::setCallWindowRoot(nullptr);
    // Each tile leaves the registry as it goes.
    for (auto &entry : m_tiles)
        delete entry.second.data();
    // A tile deleted elsewhere has cleared its QPointer, and deleting null does nothing.
    delete m_preview.data();
    delete m_large.data();
}

// The tile gets no parent, so whoever calls this has to delete it. Both ids are set before
// registration.
RecordingTile *RecordingCallWindow::makeTile(const QString &userId, const QString &streamId)
{
    auto *tile = new RecordingTile;
    tile->setStreamId(streamId);
    tile->setUserId(userId);
    if (!userId.isEmpty())
        tile->registerVideoWindow();
    return tile;
}

void RecordingCallWindow::record(const char *function, const QVariant &argument)
{
    emit rootCalled(QString::fromLatin1(function), argument);
}

// The call is reported even when the id is empty, but no tile is made for it.
void RecordingCallWindow::createCallTile(const QVariant &userId)
{
    record("createCallTile", userId);
    const QString user = userId.toString();
    if (user.isEmpty())
        return;
    // A participant who comes again gets a new tile, as a new cell would.
    const auto old = m_tiles.find(user);
    if (old != m_tiles.end()) {
        // No removal is emitted here: for a user who comes again, kCreated alone tells the
        // listener of the replacement.
        delete old->second.data();
        m_tiles.erase(old);
    }
    RecordingTile *tile = makeTile(user, QString());
    // As a cell does, the tile starts with the avatar, before anyone listens.
    tile->showAvatar();
    m_tiles[user] = tile;
    connect(tile, &RecordingTile::avatarChanged, this, [this, user](bool shown) {
        emit tileChanged(user,
            QLatin1String(shown ? callpeer::change::kShowAvatar : callpeer::change::kHideAvatar),
            QVariant());
    });
    connect(tile, &KaloVideoWindow::onHoldChanged, this, [this, user](bool onHold) {
        emit tileChanged(user, QLatin1String(callpeer::change::kOnHold), onHold);
    });
    // The entry is erased only while it still holds this tile, so a newer tile of the same user
    // would stay listed. Once erased, the tile is out of the destructor's reach and deleteLater
    // has to free it; deleting it at once would destroy the sender in the middle of its own
    // signal.
    connect(tile, &KaloVideoWindow::removeCallItem, this, [this, user, tile] {
        const auto it = m_tiles.find(user);
        if (it != m_tiles.end() && it->second == tile)
            m_tiles.erase(it);
        tile->deleteLater();
        emit tileChanged(user, QLatin1String(callpeer::change::kRemoved), QVariant());
    });
    emit tileChanged(user, QLatin1String(callpeer::change::kCreated), QVariant());
}

void RecordingCallWindow::setActiveSpeaker(const QVariant &userId)
{
    record("setActiveSpeaker", userId);
}

void RecordingCallWindow::setScreenSharer(const QVariant &userId)
{
    record("setScreenSharer", userId);
}

void RecordingCallWindow::networkUnstable(const QVariant &unstable)
{
    record("networkUnstable", unstable);
}

void RecordingCallWindow::setScreenShareState(const QVariant &on)
{
    record("setScreenShareState", on);
}

void RecordingCallWindow::setRemoteScreenShareState(const QVariant &on)
{
    record("setRemoteScreenShareState", on);
}

QJsonArray RecordingCallWindow::tileStatistics() const
{
    QJsonArray out;
    // The preview and the large view come first, then the participants in the order of their ids.
    // The leading :: is needed because the member function hides the free one of the same name.
    for (const RecordingTile *tile : { m_preview.data(), m_large.data() })
        if (tile)
            out.append(::tileStatistics(tile));
    for (const auto &entry : m_tiles)
        if (entry.second)
            out.append(::tileStatistics(entry.second));
    return out;
}
