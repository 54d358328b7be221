#pragma once

// Stored messages of a signed-in account on a temporary encrypted store, for the search tests:
// texts, files and voice memos, read or not, starred or not, made with the real data model.

#include "core/model/FileInfo.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraSchema.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "ui/models/SearchItem.h"
#include "ui/models/TovraSearchThread.h"

#include <QList>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStringList>

#include <atomic>

namespace SearchTest {

using TovraCore::FileInfo;
using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;

struct Stored
{
    Stored(const QString &id_, const QString &body_, qint32 timestamp_, bool read_ = true,
        bool starred_ = false, const QByteArray &fileBody_ = {}, const QString &fileName_ = {})
        : id(id_)
        , body(body_)
        , timestamp(timestamp_)
        , read(read_)
        , starred(starred_)
        , fileBody(fileBody_)
        , fileName(fileName_)
    { }

    QString id;
    QString body;
    qint32 timestamp = 0;
    bool read = true;
    bool starred = false;
    QByteArray fileBody; // a file message's body; its name goes to msgFileName
    QString fileName;
};

// A file message's body with one cloud entry.
inline QByteArray fileBody(const QString &name, const QString &mime, qint64 size,
    qint64 audioMs = 0, int width = 0, int height = 0)
{
    FileInfo info;
    info.name = name;
    info.metadata.mimeType = mime;
    info.metadata.size = size;
    info.metadata.cloudEntries.append(
        { QStringLiteral("guid-") + name, QByteArray("\x01\xab", 2), 0 });
    if (audioMs > 0) {
        info.metadata.hasAudioMeta = true;
        info.metadata.duration = audioMs;
    }
    if (width > 0) {
        info.metadata.hasImageMeta = true;
        info.metadata.width = width;
        info.metadata.height = height;
    }
    MessageBody body;
    FileInfoConverter::toProto(info, body.mutable_file());
    QByteArray bytes;
    TovraWire::toByteArray(body, &bytes);
    return bytes;
}

// Stores the message in the conversation; the record is handed to `owned`.
inline TovraInbox *store(TovraConvo *convo, const Stored &s, QList<TovraMessage *> *owned,
    const QString &sender = QStringLiteral("nobody-hash"))
{
    auto *m = new TovraInbox(TovraMessage::Downloaded, false, s.id, convo->vGroupID,
        s.fileBody.isEmpty() ? TovraMessage::TypeText : TovraMessage::TypeFile, 0, s.timestamp, 0,
        QStringLiteral("app-hash"), sender, 0);
    m->convo = convo;
    m->msgClass = s.fileBody.isEmpty() ? TovraMessage::ClassText : TovraMessage::ClassFile;
    if (s.fileBody.isEmpty()) {
        // What the data model stores for a received text: its display text.
        MessageBody_Text text;
        text.set_text(s.body.toStdString());
        m->bodyText = TovraMessage::displayText(text, true, nullptr);
    } else {
        m->bodyText = s.body;
    }
    m->bodyData = s.fileBody;
    m->msgFileName = s.fileName;
    m->bodyKey = QByteArray("message-key");
    m->isRead = s.read;
    m->isMsgStarred = s.starred;
    owned->append(m);
    return m->Save() ? m : nullptr;
}

inline QStringList ids(const QSignalSpy &results)
{
    QStringList list;
    for (const QList<QVariant> &args : results)
        list.append(args.at(0).value<SearchItem>().msgID);
    return list;
}

// The position of the result column of that name in a hit's values, from the reported role names.
inline int columnOf(const QHash<int, QByteArray> &roles, const QString &name)
{
    int best = -1;
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        const int column = it.key() - 356;
        if (column >= 0 && it.value() == name.toUtf8() && (best < 0 || column < best))
            best = column;
    }
    return best;
}

// Holds the search thread inside its first reported hit until released: a search "running" at a
// point the test chooses. Connected directly, so it runs on the search thread.
class FirstHitGate
{
public:
    explicit FirstHitGate(TovraSearchThread *worker)
    {
        m_connection = QObject::connect(
            worker, &TovraSearchThread::signalSearchResult, worker,
            [this](const SearchItem &) {
                if (++m_seen == 1) {
                    m_reached.release();
                    m_proceed.acquire();
                }
            },
            Qt::DirectConnection);
    }
    ~FirstHitGate()
    {
        QObject::disconnect(m_connection);
        release();
    }
    bool waitReached() { return m_reached.tryAcquire(1, 30000); }
    void release()
    {
        if (!m_released.exchange(true))
            m_proceed.release();
    }
    int seen() const { return m_seen.load(); }

private:
    QMetaObject::Connection m_connection;
    QSemaphore m_reached;
    QSemaphore m_proceed;
    std::atomic<int> m_seen { 0 };
    std::atomic<bool> m_released { false };
};

} // namespace SearchTest
