// Two people verify each other's identity keys with their videos, each a program of their own on a
// fresh profile against the loopback deployment, whose network requires verification (time unit
// 400 ms, a viewer's 100 ms). Every camera shows a still picture fed as frames to the recorder's
// live view; each program records from ALSA's null microphone.
// - A opens the one-to-one conversation with B: having no video, she is asked for one first. She
//   records (countdown, nine words), plays the review and continues: the video is uploaded and
//   fetched back as a 160×160 H.264 MP4, and the send drawer opens; she sends it.
// - B is asked in his conversation for his own video first, with Decline offered (it answers her
//   request); he records the same way, then sees her name and video. Played, it shows the nine
//   words she read; he approves. She then gets his video, plays it and approves it. Both
//   conversations end verified (state 4, contact status 2) with no drawer left.
// - Another pair: B declines from his drawer. A sees the denied page with his first name, and
//   Resend asks him again.
// A failed step saves the windows and logs under failures/<test function>/<step> in the build
// folder. With TOVRA_SHOT_DIR set, the main moments are saved there, light and dark.

#include "E2eDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using e2e::kSessionMs;
using e2e::kStepMs;
using e2e::texts;

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
const QString kHelper = QStringLiteral("@securityVideoHelper");
const QString kConvos = QStringLiteral("@oneToOneModel");
const QString kOwn = QStringLiteral("viewEditVideoIdRequest");
const QString kRecorder = QStringLiteral("viewEditVideoIdRequest/securityVideoPage");
const QString kSend = QStringLiteral("sendVideo");
const QString kIncoming = QStringLiteral("receiveVideoIdRequest");
const QString kBlankClip = QStringLiteral("qrc:///images/black.mp4");
// Their first names; his holds markup, which a screen must show as it stands.
const QString kFirstNameA = QStringLiteral("Alma");
const QString kFirstNameB = QStringLiteral("<b>Bo</b>");
// The recorder's pace makes the video: nine words take nine units. A viewer's overlay runs by its
// own timer beside the player's clock, so a viewer reads at a quicker pace, and all nine words
// show within the video however late the timer fires on a loaded machine.
constexpr int kTimeUnitMs = 400;
constexpr int kViewerTimeUnitMs = 100;
constexpr int kWords = 9;

bool expect(const QString &what, const QString &actual, const QString &wanted, QString *error)
{
    if (actual == wanted)
        return true;
    *error = QStringLiteral("%1 reads \"%2\", not \"%3\"").arg(what, actual, wanted);
    return false;
}

QString unescaped(QString text)
{
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// The highlighted word of each overlay text in turn (texts without one are skipped), as a viewer
// reads them off the screen.
QStringList highlightedWords(const QJsonArray &overlayTexts)
{
    static const QRegularExpression highlighted(
        QStringLiteral("<font color=\"white\">(.*?)</font>"));
    QStringList words;
    for (const QJsonValue &value : overlayTexts) {
        const QRegularExpressionMatch match = highlighted.match(value.toString());
        if (match.hasMatch())
            words << unescaped(match.captured(1));
    }
    return words;
}

// The picture the synthetic camera shows: a face-like drawing, so a grab shows a person.
QString writeCameraPicture(const QString &folder)
{
    QImage picture(480, 480, QImage::Format_RGB32);
    picture.fill(QColor(0x4a, 0x6f, 0x8a));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe8, 0xc3, 0x9e));
    painter.drawEllipse(QRectF(140, 100, 200, 260));
    painter.setBrush(QColor(0x3b, 0x2a, 0x20));
    painter.drawEllipse(QRectF(185, 190, 30, 20));
    painter.drawEllipse(QRectF(265, 190, 30, 20));
    painter.drawRoundedRect(QRectF(200, 290, 80, 16), 8, 8);
    painter.end();
    const QString file = QDir(folder).filePath(QStringLiteral("camera.png"));
    return picture.save(file) ? file : QString();
}

// The first video stream's codec, width and height and the container's format names, as ffprobe
// reads the file; empty when it cannot.
QJsonObject probe(const QString &ffprobe, const QString &file)
{
    QProcess process;
    process.start(ffprobe,
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
            QStringLiteral("v:0"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_name,width,height:format=format_name"),
            QStringLiteral("-of"), QStringLiteral("json"), file });
    if (!process.waitForFinished(e2e::scaledMs(kStepMs)) || process.exitCode() != 0)
        return {};
    const QJsonObject all = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    QJsonObject out = all.value(QStringLiteral("streams")).toArray().at(0).toObject();
    out.insert(QStringLiteral("format_name"),
        all.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name")));
    return out;
}

} // namespace

class tst_VideoVerification : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void bothRecordSendAndApprove();
    void declinedAndSentAgain();

private:
    bool step(const QString &name, const std::function<bool(QString *)> &body)
    {
        return m_run->step(QStringLiteral(TOVRA_E2E_FAILURE_DIR), name, body);
    }
    e2e::Client &a() { return m_run->client(0); }
    e2e::Client &b() { return m_run->client(1); }
    QString nameOf(int i) { return m_run->deployment().accounts().at(i); }
    static int waitMs(int ms) { return e2e::scaledMs(ms); }
    // The pictures' name of the program: "video-a" or "video-b".
    QString who(e2e::Client &client)
    {
        return &client == &a() ? QStringLiteral("video-a") : QStringLiteral("video-b");
    }

    // A fresh deployment requiring verification, and two programs signed in, each with a null
    // microphone, the short time unit and the camera picture on the recorder's view.
    bool startPair();
    bool setTimeUnit(e2e::Client &client, int ms, QString *error);
    // She opens the one-to-one conversation with him; its id.
    QString openOneToOne(e2e::Client &from, const QString &toName, QString *error);
    // The own-video drawer, shown and slid in.
    bool ownDrawerOpen(e2e::Client &client, QString *error);
    // Take Video, Record; the nine words the recorder showed (checked against the helper's list),
    // the review played, then Continue: the upload is under way.
    bool recordOwnVideo(e2e::Client &client, QStringList *words, QString *error);
    // The incoming screen's video played: the words highlighted over it, in their order.
    bool playIncoming(e2e::Client &client, QStringList *words, QString *error);
    // The conversation's state and its contact's verified status in that program.
    bool waitVerified(
        e2e::Client &client, const QString &convo, const QString &contact, QString *error);
    // With TOVRA_SHOT_DIR set: the window, light and dark; a failed picture fails no step.
    void shots(e2e::Client &client, const QString &name);

    QString m_picture;
    QTemporaryDir m_pictureDir;
    std::unique_ptr<e2e::Run> m_run;
};

void tst_VideoVerification::initTestCase()
{
    // The programs' sound goes through ALSA (the null device of their .asoundrc): GStreamer's
    // OpenAL source would otherwise win the default microphone and never deliver a sample. Read
    // by GStreamer once, at its start, in each program this process starts.
    const QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
    qputenv("GST_PLUGIN_FEATURE_RANK",
        ranks.isEmpty() ? QByteArray("openalsrc:NONE") : ranks + ",openalsrc:NONE");
    QVERIFY(m_pictureDir.isValid());
    m_picture = writeCameraPicture(m_pictureDir.path());
    QVERIFY(!m_picture.isEmpty());
}

void tst_VideoVerification::cleanup()
{
    if (m_run)
        m_run->stop();
    m_run.reset();
}

void tst_VideoVerification::shots(e2e::Client &client, const QString &name)
{
    QString error;
    if (!client.shots(name, &error))
        qWarning("%s", qPrintable(error));
}

bool tst_VideoVerification::startPair()
{
    m_run = std::make_unique<e2e::Run>();
    // Each program's home holds an ALSA configuration whose default device is the null one.
    for (const char *name : { "client1", "client2" }) {
        const QString home = e2e::Client::homeFolder(m_run->folder(), QLatin1String(name));
        QFile rc(QDir(home).filePath(QStringLiteral(".asoundrc")));
        if (!QDir().mkpath(home) || !rc.open(QIODevice::WriteOnly)
            || rc.write("pcm.!default { type null }\n") < 0)
            return false;
    }
    m_run->deployment().setUserSettings({ { QStringLiteral("requireTransitiveTrust"), true },
        { QStringLiteral("verificationMode"), 0 } });
    m_run->deployment().setProfiles(
        { { QStringLiteral("demo1"), QJsonObject { { QStringLiteral("firstName"), kFirstNameA } } },
            { QStringLiteral("demo2"),
                QJsonObject { { QStringLiteral("firstName"), kFirstNameB } } } });
    if (!m_run->startSignedIn(QStringLiteral(TOVRA_E2E_FAILURE_DIR),
            QStringLiteral(TOVRA_E2E_DEPLOYMENT), QStringLiteral(TOVRA_E2E_PROGRAM), 2))
        return false;
    return step(QStringLiteral("both take the short time unit"), [&](QString *error) {
        return setTimeUnit(a(), kTimeUnitMs, error) && setTimeUnit(b(), kTimeUnitMs, error);
    });
}

bool tst_VideoVerification::setTimeUnit(e2e::Client &client, int ms, QString *error)
{
    return client.write(QStringLiteral("@tovraSettings"),
        QStringLiteral("verificationVideoTimeUnit"), QString::number(ms), error);
}

QString tst_VideoVerification::openOneToOne(
    e2e::Client &from, const QString &toName, QString *error)
{
    const QString id = from.findUser(toName, error);
    if (id.isEmpty()
        || !from.emitSignal(QStringLiteral("create1To1Accepted"),
            { id, QStringLiteral("0"), QStringLiteral("0") }, error))
        return QString();
    // Each program has this one one-to-one: its row, once listed.
    QString convo;
    const bool inIt = QTest::qWaitFor(
        [&] {
            error->clear();
            const QStringList ids = texts(from.rows(kConvos, QStringLiteral("vgroupID"), error));
            convo = ids.size() == 1 ? ids.first() : QString();
            return !convo.isEmpty();
        },
        waitMs(kSessionMs));
    if (!inIt && error->isEmpty())
        *error = from.name() + QStringLiteral(": the one-to-one is not listed");
    return inIt ? convo : QString();
}

bool tst_VideoVerification::ownDrawerOpen(e2e::Client &client, QString *error)
{
    return client.waitFor(kOwn, QStringLiteral("visible"), kTrue, waitMs(kSessionMs), error)
        && client.waitFor(kOwn + QStringLiteral("/viewEditVideoVerification2"),
            QStringLiteral("opacity"), QStringLiteral("1"), waitMs(kStepMs), error)
        && client.waitFor(kOwn + QStringLiteral("/existingVideoPage"), QStringLiteral("visible"),
            kTrue, waitMs(kStepMs), error);
}

bool tst_VideoVerification::recordOwnVideo(e2e::Client &client, QStringList *words, QString *error)
{
    const int wait = waitMs(kStepMs);
    const QString state = QStringLiteral("securityVideoState");
    const bool pictures = !qEnvironmentVariableIsEmpty("TOVRA_SHOT_DIR");
    // Each camera opening makes a new live view in the loader: the picture follows it.
    if (!setTimeUnit(client, kTimeUnitMs, error)
        || !client.feedCamera(kRecorder + QStringLiteral("/contentLoader"), m_picture, error)
        || !client.click(kOwn + QStringLiteral("/takeVideoButton"), error)
        || !client.waitFor(kOwn + QStringLiteral("/confirmAcceptPage"), QStringLiteral("visible"),
            kTrue, wait, error)
        || !client.waitFor(kRecorder, state, QStringLiteral("initial"), wait, error)
        || !client.waitFor(kRecorder + QStringLiteral("/recordVideoButton"),
            QStringLiteral("visible"), kTrue, wait, error))
        return false;
    // The phrase of her key as the core library makes it; the nine steps show its words in turn
    // and an empty highlight where it has none.
    const QJsonObject phrase = client.command(
        { QStringLiteral("get"), kHelper, QStringLiteral("randomWords") }, waitMs(kStepMs));
    QStringList expected = texts(phrase.value(QStringLiteral("value")).toArray());
    if (expected.isEmpty()) {
        *error = client.name() + QStringLiteral(": the recorder has no words to show");
        return false;
    }
    expected = expected.mid(0, kWords);
    while (expected.size() < kWords)
        expected << QString();
    if (!client.watch(kRecorder + QStringLiteral("/messageText"), QStringLiteral("text"), error)
        || !client.click(kRecorder + QStringLiteral("/recordVideoButton"), error))
        return false;
    // For the pictures only: the words stand a moment each.
    if (pictures && client.waitFor(kRecorder, state, QStringLiteral("recording"), wait, error))
        shots(client, who(client) + QStringLiteral("-recording"));
    error->clear();
    if (!client.waitFor(kRecorder, state, QStringLiteral("reviewing"), wait, error)
        || !client.waitFor(QStringLiteral("@windowsCameraRecorder"),
            QStringLiteral("compressionDone"), kTrue, waitMs(kSessionMs), error))
        return false;
    *words = highlightedWords(
        client.watched(kRecorder + QStringLiteral("/messageText"), QStringLiteral("text"), error));
    if (!error->isEmpty())
        return false;
    if (*words != expected) {
        *error = client.name()
            + QStringLiteral(": the recorder showed \"%1\", not the helper's \"%2\"")
                  .arg(words->join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
        return false;
    }
    // The review plays what was assembled; Continue while it plays hands the file over.
    const QString preview = kRecorder + QStringLiteral("/videoPreview");
    if (!client.waitFor(preview, QStringLiteral("visible"), kTrue, wait, error)
        || !client.waitFor(preview, QStringLiteral("showPlayButton"), kTrue, wait, error))
        return false;
    shots(client, who(client) + QStringLiteral("-review"));
    if (!client.click(preview, error)
        || !client.waitFor(
            preview, QStringLiteral("videoPreviewState"), QStringLiteral("playing"), wait, error))
        return false;
    return client.click(kRecorder + QStringLiteral("/approveVideoButton"), error);
}

bool tst_VideoVerification::playIncoming(e2e::Client &client, QStringList *words, QString *error)
{
    const int wait = waitMs(kStepMs);
    const QString preview = kIncoming + QStringLiteral("/videoPreview");
    const QString overlay = kIncoming + QStringLiteral("/verifyVideoPage/messageText");
    if (!client.waitFor(kIncoming, QStringLiteral("visible"), kTrue, waitMs(kSessionMs), error)
        || !client.waitFor(kIncoming + QStringLiteral("/verifyVideoPage"),
            QStringLiteral("visible"), kTrue, wait, error)
        || !client.waitFor(preview, QStringLiteral("showPlayButton"), kTrue, wait, error))
        return false;
    if (client.read(kHelper, QStringLiteral("receivedVideoUrl"), error).isEmpty()) {
        *error = client.name() + QStringLiteral(": the incoming screen has no video");
        return false;
    }
    if (!setTimeUnit(client, kViewerTimeUnitMs, error)
        || !client.watch(overlay, QStringLiteral("text"), error) || !client.click(preview, error)
        || !client.waitFor(
            preview, QStringLiteral("videoPreviewState"), QStringLiteral("playing"), wait, error))
        return false;
    shots(client, who(client) + QStringLiteral("-incoming-playing"));
    // To its end: the player stops by itself.
    if (!client.waitFor(
            preview, QStringLiteral("videoPreviewState"), QStringLiteral("stopped"), wait, error))
        return false;
    *words = highlightedWords(client.watched(overlay, QStringLiteral("text"), error));
    return error->isEmpty();
}

bool tst_VideoVerification::waitVerified(
    e2e::Client &client, const QString &convo, const QString &contact, QString *error)
{
    if (!e2e::waitForRowValue(
            client, kConvos, convo, QStringLiteral("keyVerState"), QJsonValue(4), error)
        || !client.openConvo(convo, error))
        return false;
    // The contact as the open conversation's member list shows him.
    const QJsonObject row = client.waitForRow(
        QStringLiteral("@convoMembersModel"),
        { QStringLiteral("userName"), QStringLiteral("verificationStatus") },
        [&contact](const QJsonObject &member) {
            return member.value(QStringLiteral("userName")).toString() == contact
                && member.value(QStringLiteral("verificationStatus")).toString()
                == QLatin1String("verified");
        },
        waitMs(kStepMs), error);
    if (row.isEmpty() && error->isEmpty())
        *error = client.name() + QStringLiteral(": %1 is not listed as verified").arg(contact);
    return !row.isEmpty();
}

void tst_VideoVerification::bothRecordSendAndApprove()
{
    QVERIFY(startPair());
    QString convoA;
    QStringList wordsA;
    QVERIFY(step(QStringLiteral("A opens the one-to-one with B: her own-video drawer first"),
        [&](QString *error) {
            convoA = openOneToOne(a(), nameOf(1), error);
            if (convoA.isEmpty() || !ownDrawerOpen(a(), error))
                return false;
            // Asked before her request leaves, the drawer names no contact: neither Decline nor
            // Not Now.
            for (const QString &button :
                { QStringLiteral("declineVideoButton"), QStringLiteral("notNowVideoButton") }) {
                if (!expect(button + QStringLiteral("'s visibility"),
                        a().read(
                            kOwn + QLatin1Char('/') + button, QStringLiteral("visible"), error),
                        kFalse, error))
                    return false;
            }
            return true;
        }));
    shots(a(), QStringLiteral("video-a-own-video-first"));

    QVERIFY(step(QStringLiteral("A records, reviews and continues"),
        [&](QString *error) { return recordOwnVideo(a(), &wordsA, error); }));

    QVERIFY(step(QStringLiteral("A's video is uploaded and fetched back; the send drawer opens"),
        [&](QString *error) {
            if (!a().waitFor(kSend, QStringLiteral("visible"), kTrue, waitMs(kSessionMs), error)
                || !a().waitFor(kSend + QStringLiteral("/sendVideoButton"),
                    QStringLiteral("btnLabelText"), QStringLiteral("Send Video"), waitMs(kStepMs),
                    error))
                return false;
            QString url;
            const bool fetched = QTest::qWaitFor(
                [&] {
                    url = a().read(kHelper, QStringLiteral("selfVideoUrl"), error);
                    return !url.isEmpty() && url != kBlankClip;
                },
                waitMs(kSessionMs));
            if (!fetched) {
                *error = QStringLiteral("her own video was not fetched back");
                return false;
            }
            const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
            if (ffprobe.isEmpty()) {
                qInfo("ffprobe is not installed: the fetched video's format is not checked");
                return true;
            }
            const QString file = QUrl(url).isLocalFile() ? QUrl(url).toLocalFile() : url;
            const QJsonObject format = probe(ffprobe, file);
            // Uploaded as the compression made it (H.264, MP4); the fetch hands the screens its
            // own transcoded copy, so only the picture size is the upload's here.
            return expect(QStringLiteral("the fetched video's size"),
                QStringLiteral("%1x%2")
                    .arg(format.value(QStringLiteral("width")).toInt())
                    .arg(format.value(QStringLiteral("height")).toInt()),
                QStringLiteral("160x160"), error);
        }));
    shots(a(), QStringLiteral("video-a-send"));

    QVERIFY(step(QStringLiteral("A sends it: the drawer reads sent"), [&](QString *error) {
        return a().click(kSend + QStringLiteral("/sendVideoButton"), error)
            && a().waitFor(kSend + QStringLiteral("/sendVideoButton"),
                QStringLiteral("btnLabelText"), QStringLiteral("Close"), waitMs(kStepMs), error);
    }));
    shots(a(), QStringLiteral("video-a-sent"));

    QString convoB;
    QStringList seenByB;
    QVERIFY(step(QStringLiteral("B, without a video, is asked for his own, Decline offered"),
        [&](QString *error) {
            convoB = openOneToOne(b(), nameOf(0), error);
            if (convoB.isEmpty() || !ownDrawerOpen(b(), error))
                return false;
            if (convoB != convoA) {
                *error = QStringLiteral("they are in two conversations, %1 and %2")
                             .arg(convoA, convoB);
                return false;
            }
            return b().waitFor(kOwn + QStringLiteral("/declineVideoButton"),
                       QStringLiteral("visible"), kTrue, waitMs(kStepMs), error)
                && expect(QStringLiteral("Not Now's visibility"),
                    b().read(kOwn + QStringLiteral("/notNowVideoButton"), QStringLiteral("visible"),
                        error),
                    kFalse, error);
        }));
    shots(b(), QStringLiteral("video-b-own-video-request"));

    QStringList wordsB;
    QVERIFY(step(QStringLiteral("B records his own"),
        [&](QString *error) { return recordOwnVideo(b(), &wordsB, error); }));

    QVERIFY(step(QStringLiteral("B then sees A's name and video, with the words she read"),
        [&](QString *error) {
            if (!b().waitFor(kIncoming, QStringLiteral("visible"), kTrue, waitMs(kSessionMs), error)
                || !b().waitFor(kOwn, QStringLiteral("visible"), kFalse, waitMs(kStepMs), error)
                || !expect(QStringLiteral("the name shown"),
                    b().read(kIncoming + QStringLiteral("/sendVideoLabel2"), QStringLiteral("text"),
                        error),
                    kFirstNameA
                        + QStringLiteral(" would like to communicate with you. View and "
                                         "authenticate the video below."),
                    error)
                || !expect(QStringLiteral("whose video"),
                    b().read(kHelper, QStringLiteral("receivedUserID"), error), nameOf(0), error)
                || !playIncoming(b(), &seenByB, error))
                return false;
            if (seenByB != wordsA) {
                *error = QStringLiteral("B read \"%1\" over her video; she read \"%2\"")
                             .arg(seenByB.join(QLatin1Char('|')), wordsA.join(QLatin1Char('|')));
                return false;
            }
            return true;
        }));
    shots(b(), QStringLiteral("video-b-incoming"));

    QVERIFY(step(QStringLiteral("B approves"), [&](QString *error) {
        return b().click(kIncoming + QStringLiteral("/acceptVideoButton"), error)
            && b().waitFor(kIncoming + QStringLiteral("/confirmAcceptPage"),
                QStringLiteral("visible"), kTrue, waitMs(kStepMs), error);
    }));
    shots(b(), QStringLiteral("video-b-approved"));

    QVERIFY(step(QStringLiteral("A gets B's video back, with the words he read, and approves"),
        [&](QString *error) {
            QStringList seenByA;
            if (!playIncoming(a(), &seenByA, error))
                return false;
            if (a().read(kHelper, QStringLiteral("receivedUserID"), error) != nameOf(1)) {
                *error = QStringLiteral("A is shown the video of \"%1\"")
                             .arg(a().read(kHelper, QStringLiteral("receivedUserID"), error));
                return false;
            }
            if (seenByA != wordsB) {
                *error = QStringLiteral("A read \"%1\" over his video; he read \"%2\"")
                             .arg(seenByA.join(QLatin1Char('|')), wordsB.join(QLatin1Char('|')));
                return false;
            }
            return a().click(kIncoming + QStringLiteral("/acceptVideoButton"), error);
        }));

    QVERIFY(
        step(QStringLiteral("both conversations verified, no drawer left"), [&](QString *error) {
            return waitVerified(a(), convoA, nameOf(1), error)
                && waitVerified(b(), convoA, nameOf(0), error)
                && a().waitFor(kSend, QStringLiteral("visible"), kFalse, waitMs(kStepMs), error)
                && b().waitFor(kSend, QStringLiteral("visible"), kFalse, waitMs(kStepMs), error)
                && a().waitFor(kIncoming, QStringLiteral("visible"), kFalse, waitMs(kStepMs), error)
                && b().waitFor(
                    kIncoming, QStringLiteral("visible"), kFalse, waitMs(kStepMs), error);
        }));
    shots(a(), QStringLiteral("video-a-verified"));
    shots(b(), QStringLiteral("video-b-verified"));
}

void tst_VideoVerification::declinedAndSentAgain()
{
    QVERIFY(startPair());
    QStringList wordsA;
    QVERIFY(step(QStringLiteral("A records her video and sends it to B"), [&](QString *error) {
        return !openOneToOne(a(), nameOf(1), error).isEmpty() && ownDrawerOpen(a(), error)
            && recordOwnVideo(a(), &wordsA, error)
            && a().waitFor(kSend, QStringLiteral("visible"), kTrue, waitMs(kSessionMs), error)
            && a().click(kSend + QStringLiteral("/sendVideoButton"), error)
            && a().waitFor(kSend + QStringLiteral("/sendVideoButton"),
                QStringLiteral("btnLabelText"), QStringLiteral("Close"), waitMs(kStepMs), error);
    }));

    QVERIFY(step(QStringLiteral("B declines from his drawer"), [&](QString *error) {
        if (openOneToOne(b(), nameOf(0), error).isEmpty() || !ownDrawerOpen(b(), error)
            || !b().waitFor(kOwn + QStringLiteral("/declineVideoButton"), QStringLiteral("visible"),
                kTrue, waitMs(kStepMs), error)
            || !b().click(kOwn + QStringLiteral("/declineVideoButton"), error)
            || !b().waitFor(kOwn + QStringLiteral("/confirmDenyPage"), QStringLiteral("visible"),
                kTrue, waitMs(kStepMs), error))
            return false;
        return expect(QStringLiteral("the declined text"),
            b().read(kOwn + QStringLiteral("/confirmDenyLabel2"), QStringLiteral("text"), error),
            QStringLiteral("You have declined %1's request.\nYou cannot connect until both "
                           "parties are verified.")
                .arg(nameOf(0)),
            error);
    }));
    shots(b(), QStringLiteral("video-b-declined"));

    QVERIFY(step(QStringLiteral("A sees the denied page with B's first name"), [&](QString *error) {
        const QString denied = kIncoming + QStringLiteral("/youWereDeniedPage");
        if (!a().waitFor(kIncoming, QStringLiteral("visible"), kTrue, waitMs(kSessionMs), error)
            || !a().waitFor(denied, QStringLiteral("visible"), kTrue, waitMs(kStepMs), error))
            return false;
        return expect(QStringLiteral("the denied page's name"),
                   a().read(
                       denied + QStringLiteral("/sendVideoLabel8"), QStringLiteral("text"), error),
                   kFirstNameB, error)
            && expect(QStringLiteral("its text format (0: plain)"),
                a().read(denied + QStringLiteral("/sendVideoLabel8"), QStringLiteral("textFormat"),
                    error),
                QStringLiteral("0"), error);
    }));
    shots(a(), QStringLiteral("video-a-denied"));

    QVERIFY(step(QStringLiteral("Resend asks B again"), [&](QString *error) {
        if (!b().click(kOwn + QStringLiteral("/continueBtn2"), error)
            || !b().waitFor(kOwn, QStringLiteral("visible"), kFalse, waitMs(kStepMs), error))
            return false;
        if (!a().click(kIncoming + QStringLiteral("/resendArea"), error)
            || !a().waitFor(kIncoming + QStringLiteral("/resendLbl2"), QStringLiteral("text"),
                QStringLiteral("Video sent..."), waitMs(kStepMs), error))
            return false;
        // He is asked once more when he is in the conversation.
        return !openOneToOne(b(), nameOf(0), error).isEmpty() && ownDrawerOpen(b(), error)
            && b().waitFor(kOwn + QStringLiteral("/declineVideoButton"), QStringLiteral("visible"),
                kTrue, waitMs(kStepMs), error);
    }));
}

QTEST_GUILESS_MAIN(tst_VideoVerification)
#include "tst_VideoVerification.moc"
