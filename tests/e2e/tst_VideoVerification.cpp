// Two people verify each other's identity keys with their videos, each a program of their own on a
// fresh profile against the loopback deployment, whose network requires verification (time unit
// 1 s, a viewer's 100 ms). Every camera shows a still picture fed as frames to the recorder's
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
#include "VideoWords.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using e2e::kSessionMs;
using e2e::kStepMs;
using e2e::texts;
using namespace e2e::videowords;

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
// Their first names; his holds markup, which a screen must show as it stands.
const QString kFirstNameA = QStringLiteral("Alma");
const QString kFirstNameB = QStringLiteral("<b>Bo</b>");

bool expect(const QString &what, const QString &actual, const QString &wanted, QString *error)
{
    if (actual == wanted)
        return true;
    *error = QStringLiteral("%1 reads \"%2\", not \"%3\"").arg(what, actual, wanted);
    return false;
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
    // microphone and the recorder's time unit.
    bool startPair();
    // She opens the one-to-one conversation with him; its id.
    QString openOneToOne(e2e::Client &from, const QString &toName, QString *error);
    bool record(e2e::Client &client, QStringList *words, QString *error)
    {
        return recordOwnVideo(client, m_picture, words, error, moments(client));
    }
    // With TOVRA_SHOT_DIR set: the window, light and dark; a failed picture fails no step.
    void shots(e2e::Client &client, const QString &name);
    // The pictures of a recording or a playback, named after the program.
    Moment moments(e2e::Client &client)
    {
        if (qEnvironmentVariableIsEmpty("TOVRA_SHOT_DIR"))
            return {};
        return [this, &client](const QString &moment) {
            shots(client, who(client) + QLatin1Char('-') + moment);
        };
    }

    QString m_picture;
    QTemporaryDir m_pictureDir;
    std::unique_ptr<e2e::Run> m_run;
};

void tst_VideoVerification::initTestCase()
{
    // Read by GStreamer once, at its start, in each program this process starts.
    const QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
    qputenv("GST_PLUGIN_FEATURE_RANK",
        ranks.isEmpty() ? QByteArray(kQuietSound) : ranks + ',' + kQuietSound);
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
    return step(QStringLiteral("both take the recorder's time unit"), [&](QString *error) {
        return setTimeUnit(a(), kTimeUnitMs, error) && setTimeUnit(b(), kTimeUnitMs, error);
    });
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
        [&](QString *error) { return record(a(), &wordsA, error); }));

    QVERIFY(step(QStringLiteral("A's video is uploaded and fetched back; the send drawer opens"),
        [&](QString *error) {
            if (!a().waitFor(kSend, QStringLiteral("visible"), kTrue, waitMs(kSessionMs), error)
                || !a().waitFor(kSend + QStringLiteral("/sendVideoButton"),
                    QStringLiteral("btnLabelText"), QStringLiteral("Send Video"), waitMs(kStepMs),
                    error))
                return false;
            return fetchedOwnVideoIsSmallH264(a(), nameOf(0), error);
        }));
    shots(a(), QStringLiteral("video-a-send"));

    QVERIFY(step(QStringLiteral("A sends it: the drawer reads sent"),
        [&](QString *error) { return sendRequest(a(), error); }));
    shots(a(), QStringLiteral("video-a-sent"));

    QString convoB;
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
        [&](QString *error) { return record(b(), &wordsB, error); }));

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
                || !playIncoming(b(), wordsA, error))
                return false;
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
            if (!playIncoming(a(), wordsB, error))
                return false;
            if (a().read(kHelper, QStringLiteral("receivedUserID"), error) != nameOf(1)) {
                *error = QStringLiteral("A is shown the video of \"%1\"")
                             .arg(a().read(kHelper, QStringLiteral("receivedUserID"), error));
                return false;
            }
            return a().click(kIncoming + QStringLiteral("/acceptVideoButton"), error)
                && a().waitFor(kIncoming + QStringLiteral("/confirmAcceptPage"),
                    QStringLiteral("visible"), kTrue, waitMs(kStepMs), error);
        }));

    QVERIFY(
        step(QStringLiteral("both conversations verified, no drawer left"), [&](QString *error) {
            // Each closes the approved page.
            return a().click(kIncoming + QStringLiteral("/continueBtn"), error)
                && b().click(kIncoming + QStringLiteral("/continueBtn"), error)
                && waitVerified(a(), convoA, nameOf(1), error)
                && waitVerified(b(), convoA, nameOf(0), error) && notShown(a(), kSend, error)
                && notShown(b(), kSend, error) && notShown(a(), kIncoming, error)
                && notShown(b(), kIncoming, error);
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
            && record(a(), &wordsA, error) && sendRequest(a(), error);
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
                   kFirstNameB
                       + QStringLiteral(" declined your video. You cannot\nconnect until both "
                                        "parties are verified."),
                   error)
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
        if (!a().click(kIncoming + QStringLiteral("/resendLbl2/area"), error)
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
