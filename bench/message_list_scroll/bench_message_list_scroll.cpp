// The real message list in a 1020x675 window over the real message model of a stored conversation
// of 10,000 messages (texts with links and mentions, sent and received, control lines, calls, and
// 15 % files: pictures whose encrypted previews lie in the attachments folder, decrypted and
// decoded by the rows as they come into view, and documents), with the QML test environment's
// fakes for the controllers. The view scrolls a fixed step per
// frame up to the oldest row and back down to the newest; prints the frame times (median, p95,
// max) and the row delegates created per second. Asserts nothing. Run it under xvfb-run:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_message_list_scroll [--step px] [--messages n]

#include "bench/support/BenchStore.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "qml/support/QmlTestEnvironment.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "ui/front/MarkdownEngine.h"
#include "ui/front/MessageFormatHelper.h"
#include "ui/front/VoiceMemoPlayback.h"
#include "ui/models/AsyncImage.h"
#include "ui/models/AsyncImageLoader.h"
#include "ui/models/MessageModel.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <vector>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using TovraCore::TovraOutbox;

namespace {

constexpr double kTargetMs = 16.7; // one frame at 60 Hz
constexpr int kMostFrames = 200000;

const QString kSelf = QStringLiteral("me-0123456789abcdef0123456789abcdef");
const QString kPeers[] = { QStringLiteral("alice-0123456789abcdef0123456789abcd"),
    QStringLiteral("bob-0123456789abcdef0123456789abcdef"),
    QStringLiteral("carol-0123456789abcdef0123456789abc") };

const char *const kTexts[] = {
    "Lunch at 12:30? see https://example.org/menu/%1 first",
    "@alice could you look at the draft before the call, it is at https://example.org/d/%1",
    "ok",
    "Numbers for the week: 4711 orders, 12 returns, call me at 555 0134 if anything looks off. "
    "The long version is in the shared folder, and @bob has the spreadsheet.",
    "mail me at someone@example.org or @carol, whichever is faster",
    "Three lines\nof text\nwith breaks %1",
};

// Rows i with i % 20 in these are files: 15 %, two pictures for each document.
bool isPictureRow(int i)
{
    return i % 20 == 3 || i % 20 == 10;
}

bool isDocumentRow(int i)
{
    return i % 20 == 17;
}

QString fileGuid(int i)
{
    // The strict form of a transfer id: the bubbles take no other for their pictures.
    return QStringLiteral("%1-0000-4000-8000-000000000000")
        .arg(i, 8, 16, QLatin1Char('0'))
        .toUpper();
}

QByteArray fileKey(int i)
{
    QByteArray key(32, '\0');
    for (int b = 0; b < key.size(); ++b)
        key[b] = char((i * 31 + b * 7) & 0xff);
    return key;
}

// A picture of its own per row (a photo-like gradient with the row's number), so that every
// preview is decrypted and decoded on its own; sizes vary between wide and tall.
QSize pictureSize(int i)
{
    return (i / 20) % 3 == 0 ? QSize(640, 480)
                             : ((i / 20) % 3 == 1 ? QSize(480, 640) : QSize(800, 400));
}

QByteArray pictureJpeg(int i)
{
    const QSize size = pictureSize(i);
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x + i) & 0xff, (y * 2 + i) & 0xff, (x + y) & 0xff);
    }
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans"), 40));
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(i));
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 85);
    return jpeg;
}

// The file body of row i; a picture's encrypted file goes to the attachments folder.
QByteArray fileBody(int i)
{
    MessageBody body;
    auto *file = body.mutable_file();
    auto *meta = file->mutable_filemetadata();
    meta->set_guid(fileGuid(i).toStdString());
    meta->set_key(fileKey(i).toStdString());
    if (isPictureRow(i)) {
        const QByteArray jpeg = pictureJpeg(i);
        const QString cipher = runtimeAttachmentFilesDir().absoluteFilePath(fileGuid(i));
        const QString hash = encryptBytesToFileGCM(fileKey(i), jpeg, cipher);
        meta->set_filehash(hash.toStdString());
        meta->set_mimetype("image/jpeg");
        meta->set_name(QStringLiteral("IMG_%1.jpg").arg(i).toStdString());
        meta->set_size(quint64(jpeg.size()));
        file->mutable_imagemetadata()->set_width(quint64(pictureSize(i).width()));
        file->mutable_imagemetadata()->set_height(quint64(pictureSize(i).height()));
    } else {
        meta->set_mimetype("application/pdf");
        meta->set_name(QStringLiteral("Quarterly report %1.pdf").arg(i).toStdString());
        meta->set_size(quint64(180000 + i));
    }
    QByteArray bytes;
    TovraWire::toByteArray(body, &bytes);
    return bytes;
}

// Row i, newest last in time: mostly texts of three peers and the user, a control line every 25th
// row, a call every 40th, files (above); the room's creation first.
TovraMessage *fixtureMessage(TovraConvo *convo, int i)
{
    const qint32 timestamp = 1700000000 + i * 97;
    const qint32 usec = (i % 10) * 1000;
    const QString id = QStringLiteral("msg-%1").arg(i, 40, 10, QLatin1Char('0'));
    qint32 type = 1000;
    qint32 cls = TovraMessage::ClassText;
    QString text = QString::fromLatin1(kTexts[i % int(sizeof kTexts / sizeof *kTexts)]);
    if (text.contains(QLatin1String("%1")))
        text = text.arg(i);
    if (i == 0) {
        type = 4001;
        cls = TovraMessage::ClassControl;
        text = QStringLiteral("alice created the room \"Bench\"\n\tpurpose: scrolling");
    } else if (i % 25 == 0) {
        type = 4003;
        cls = TovraMessage::ClassControl;
        text = QStringLiteral("bob changed the message lifetime to 1 day");
    } else if (i % 40 == 0) {
        type = 7000;
        cls = TovraMessage::ClassCall;
        text = QStringLiteral("Call ended");
    } else if (isPictureRow(i) || isDocumentRow(i)) {
        type = 6000;
        cls = TovraMessage::ClassFile;
    }
    TovraMessage *m = nullptr;
    if (i % 3 == 2 && cls == TovraMessage::ClassText) {
        auto *sent = new TovraOutbox(TovraMessage::Sent, timestamp, usec, type, QByteArray(33, 'k'),
            id, 3600, 0, kSelf, QStringLiteral("app-self"), 100000 + i);
        sent->vGroupID = convo->vGroupID;
        m = sent;
    } else {
        m = new TovraInbox(TovraMessage::Downloaded, false, id, convo->vGroupID, type, 0, timestamp,
            usec, QStringLiteral("app-hash-0123456789abcdef0123456789abcdef"), kPeers[i % 3],
            100000 + i);
        m->isRead = true;
    }
    m->convo = convo;
    m->msgClass = cls;
    m->bodyKey = QByteArray(33, 'k');
    if (cls == TovraMessage::ClassFile)
        m->setBodyData(fileBody(i), false, false);
    else
        m->bodyText = text.toHtmlEscaped();
    m->ttl = 86400 * 30;
    m->destructTime = m->timestamp + m->ttl;
    return m;
}

void storeConversation(TovraConvo *convo, int messages)
{
    QList<TovraMessage *> batch;
    batch.reserve(messages);
    for (int i = 0; i < messages; ++i)
        batch.append(fixtureMessage(convo, i));
    TovraMessage::bulkInsert(batch, true);
    qDeleteAll(batch);
}

double percentile(std::vector<double> sorted, double p)
{
    if (sorted.empty())
        return 0;
    std::sort(sorted.begin(), sorted.end());
    const size_t at = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted.at(at);
}

// Scrolls the view a fixed step per frame: up until the oldest row shows, then down to the newest.
class Scroller : public QObject
{
public:
    Scroller(QQuickWindow *window, QQuickItem *view, double step)
        : m_window(window)
        , m_view(view)
        , m_step(step)
    {
        connect(window, &QQuickWindow::frameSwapped, this, [this] { onFrame(); });
    }

    void start()
    {
        m_clock.start();
        m_total.start();
        m_window->update();
    }

    bool done() const { return m_done; }
    const std::vector<double> &frames() const { return m_frames; }
    int created() const { return m_created; }
    double seconds() const { return m_total.nsecsElapsed() / 1e9; }
    int framesUp() const { return m_framesUp; }

private:
    void countDelegates()
    {
        const auto content = m_view->property("contentItem").value<QQuickItem *>();
        if (!content)
            return;
        for (QQuickItem *row : content->childItems()) {
            if (m_rows.contains(row))
                continue;
            m_rows.insert(row);
            ++m_created;
            connect(row, &QObject::destroyed, this, [this, row] { m_rows.remove(row); });
        }
    }

    void onFrame()
    {
        if (m_done)
            return;
        m_frames.push_back(m_clock.nsecsElapsed() / 1e6);
        m_clock.restart();
        countDelegates();
        const double y = m_view->property("contentY").toDouble();
        if (m_goingUp) {
            if (m_view->property("atYBeginning").toBool()) {
                m_goingUp = false;
                m_framesUp = int(m_frames.size());
            } else {
                m_view->setProperty("contentY", y - m_step);
            }
        } else {
            if (m_view->property("atYEnd").toBool() || int(m_frames.size()) > kMostFrames) {
                m_done = true;
                return;
            }
            m_view->setProperty("contentY", y + m_step);
        }
        m_window->update();
    }

    QQuickWindow *m_window;
    QQuickItem *m_view;
    double m_step;
    bool m_goingUp = true;
    bool m_done = false;
    int m_created = 0;
    int m_framesUp = 0;
    QSet<QQuickItem *> m_rows;
    std::vector<double> m_frames;
    QElapsedTimer m_clock;
    QElapsedTimer m_total;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int stepAt = args.indexOf(QStringLiteral("--step"));
    const double step = stepAt > 0 ? args.value(stepAt + 1).toDouble() : 120.0;
    const int countAt = args.indexOf(QStringLiteral("--messages"));
    const int messages = countAt > 0 ? args.value(countAt + 1).toInt() : 10000;
    QTextStream out(stdout);
    if (step <= 0 || messages <= 0) {
        QTextStream(stderr) << "--step and --messages take positive numbers\n";
        return 2;
    }

    Bench::TemporaryStore store;
    if (!store.open())
        return 1;
    // The store silences diagnostics; the list's own warnings are worth seeing here.
    qInstallMessageHandler(nullptr);
    auto *convo = new TovraConvo(
        QStringLiteral("Gbenchscroll"), QString(), {}, 3600, TovraConvo::Group, true, 0);
    storeConversation(convo, messages);
    int files = 0;
    int pictures = 0;
    for (int i = 1; i < messages; ++i) {
        if (i % 25 == 0 || i % 40 == 0)
            continue;
        pictures += isPictureRow(i) ? 1 : 0;
        files += isPictureRow(i) || isDocumentRow(i) ? 1 : 0;
    }
    convo->messagesLoaded = false;
    convo->getMessages();
    MessageModel model(nullptr, nullptr);
    model.setMessageList(&convo->messageList);

    QQmlEngine engine;
    installQmlTestEnvironment(&engine);
    // The voice-memo rows' player, as the program registers it (the file rows import it).
    qmlRegisterType<VoiceMemoPlayback>("VoiceMemoPlayback", 1, 0, "VoiceMemoPlayback");
    // The real picture item over the test environment's stand-in: previews are decrypted and
    // decoded as the program does it.
    qmlRegisterType<AsyncImage>("AsyncImage", 1, 0, "AsyncImage");
    MessageFormatHelper formatHelper;
    MarkdownEngine markdown;
    engine.rootContext()->setContextProperty(QStringLiteral("convoMessages"), &model);
    engine.rootContext()->setContextProperty(QStringLiteral("messageFormatHelper"), &formatHelper);
    engine.rootContext()->setContextProperty(QStringLiteral("markdownEngine"), &markdown);

    QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(TOVRA_BENCH_QML)));
    QObject *root = component.create();
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (!window) {
        QTextStream(stderr) << "cannot create the window: " << component.errorString() << "\n";
        return 1;
    }
    QObject *list = root->property("list").value<QObject *>();
    auto *view = list ? list->property("msgListView").value<QQuickItem *>() : nullptr;
    if (!view || !view->inherits("QQuickListView")) {
        QTextStream(stderr) << "the message list has no list view (a stand-in?)\n";
        return 1;
    }

    Scroller scroller(window, view, step);
    // First frames settle the layout at the newest row; the scroll starts after them.
    QTimer::singleShot(1000, &scroller, [&] { scroller.start(); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (scroller.done())
            app.quit();
    });
    poll.start(100);
    app.exec();

    std::vector<double> frames = scroller.frames();
    if (!frames.empty())
        frames.erase(frames.begin()); // the wait before the first step
    const double median = percentile(frames, 0.5);
    const double p95 = percentile(frames, 0.95);
    const double most = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    out << "message list scroll: " << model.rowCount() << " rows, step " << step << " px, "
        << frames.size() << " frames (" << scroller.framesUp() << " up), "
        << (QQuickWindow::sceneGraphBackend().isEmpty() ? QStringLiteral("default")
                                                        : QQuickWindow::sceneGraphBackend())
        << " scene graph\n";
    out << "  frame time: median " << median << " ms, p95 " << p95 << " ms, max " << most
        << " ms (target p95 <= " << kTargetMs << " ms, ratio " << p95 / kTargetMs << ")\n";
    out << "  file rows: " << files << " (" << pictures << " pictures, "
        << AsyncImageLoader::decryptions() << " previews decrypted)\n";
    out << "  delegates created: " << scroller.created() << " in " << scroller.seconds() << " s, "
        << scroller.created() / std::max(scroller.seconds(), 1e-9) << " per second\n";

    delete root;
    model.shutDown();
    return 0;
}
