// A call through call control between two accounts of the loopback deployment, each a callpeer in
// account mode (the program's controller without screens): A calls B, B's call rings and is
// accepted, media flows both ways through the relay the deployment set the call up at, A hangs up
// and B is told the call ended; both conversations end up with the call's summary.

#include "E2eDriver.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using tovratest::scaledMs;

namespace {

// A sign-in registers the account and the device: key derivations, slow under load.
constexpr int kSignInMs = 120000;
constexpr int kStepMs = 30000;

// One callpeer in account mode: its JSON events as they arrive.
class AccountPeer
{
public:
    bool start(const QString &name, const QString &folder, const QString &bootstrap,
        const QString &user, const QString &password, const QString &camera)
    {
        m_name = name;
        const QDir dir(folder);
        const QString home = dir.filePath(name + QStringLiteral("-home"));
        if (!QDir().mkpath(home))
            return false;
        // Sound on ALSA's null device, never a real card; a synthetic camera of its own colour.
        QFile rc(QDir(home).filePath(QStringLiteral(".asoundrc")));
        if (!rc.open(QIODevice::WriteOnly)
            || rc.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n") < 0)
            return false;
        rc.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(
            QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(home).filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("GST_PLUGIN_FEATURE_RANK"), QStringLiteral("openalsrc:NONE"));
        env.insert(QStringLiteral("TOVRA_KALO_DEVICES"),
            QStringLiteral("camera:") + camera + QStringLiteral(";microphone:440 Hz"));
        env.remove(QStringLiteral("QTEST_FUNCTION_TIMEOUT"));
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(dir.filePath(name + QStringLiteral(".log")));
        m_process.start(QStringLiteral(TOVRA_CALLPEER_ACCOUNT),
            { QStringLiteral("--deployment"), bootstrap, QStringLiteral("--user"), user,
                QStringLiteral("--data"), QDir(home).filePath(QStringLiteral("device")) });
        if (!m_process.waitForStarted(scaledMs(kStepMs)))
            return false;
        // The password on the first line, never on the command line.
        m_process.write(password.toUtf8() + '\n');
        return true;
    }

    ~AccountPeer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(scaledMs(10000))) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    void send(const QJsonObject &command)
    {
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    }

    // The events so far (lines that are no JSON object are the call client's own output).
    QList<QJsonObject> events()
    {
        while (m_process.canReadLine()) {
            const QJsonDocument line = QJsonDocument::fromJson(m_process.readLine());
            if (line.isObject())
                m_events.append(line.object());
        }
        return m_events;
    }

    // The first event of that name after the first `after` events that matches, waiting for it on
    // the event loop; an empty object when none came in time or the peer ended.
    QJsonObject waitFor(const QString &event, int timeoutMs,
        const std::function<bool(const QJsonObject &)> &matches = {}, int after = 0)
    {
        QJsonObject found;
        const bool came = tovratest::waitUntil(
            [&] {
                const QList<QJsonObject> seen = events();
                for (int i = after; i < seen.size(); ++i) {
                    const QJsonObject &e = seen.at(i);
                    if (e.value(QStringLiteral("event")).toString() == event
                        && (!matches || matches(e))) {
                        found = e;
                        return true;
                    }
                }
                return m_process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return came ? found : QJsonObject();
    }

    QString explain()
    {
        QStringList lines;
        for (const QJsonObject &e : events())
            lines << QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact));
        return m_name + QStringLiteral(": ") + lines.join(QLatin1Char(' '));
    }

private:
    QString m_name;
    QProcess m_process;
    QList<QJsonObject> m_events;
};

// "<user id>=<count> ... forwarded=<count>" into counts by user id.
QHash<QString, int> framesByUser(const QString &answer)
{
    QHash<QString, int> out;
    for (const QString &part : answer.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = part.lastIndexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq) != QLatin1String("forwarded"))
            out.insert(part.left(eq), part.mid(eq + 1).toInt());
    }
    return out;
}

} // namespace

class tst_CallControlDeployment : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void callIsAnsweredCarriesMediaAndEndsWithSummaries();

private:
    QTemporaryDir m_dir;
    e2e::Deployment m_deployment;
    AccountPeer m_a, m_b;
};

void tst_CallControlDeployment::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_deployment.start(QStringLiteral(TOVRA_DEPLOYMENT), m_dir.path(), 2, &error),
        qPrintable(error));
    const QStringList accounts = m_deployment.accounts();
    QVERIFY(m_a.start(QStringLiteral("a"), m_dir.path(), m_deployment.bootstrapFile(),
        accounts.at(0), m_deployment.password(), QStringLiteral("Red #d02020")));
    QVERIFY(m_b.start(QStringLiteral("b"), m_dir.path(), m_deployment.bootstrapFile(),
        accounts.at(1), m_deployment.password(), QStringLiteral("Blue #2040d0")));
    // Both sign in at once: the first sign-in of each registers its account.
    QVERIFY2(!m_a.waitFor(QStringLiteral("signedIn"), scaledMs(kSignInMs)).isEmpty(),
        qPrintable(m_a.explain()));
    QVERIFY2(!m_b.waitFor(QStringLiteral("signedIn"), scaledMs(kSignInMs)).isEmpty(),
        qPrintable(m_b.explain()));
}

void tst_CallControlDeployment::callIsAnsweredCarriesMediaAndEndsWithSummaries()
{
    const QString userA = m_deployment.accounts().at(0);
    const QString userB = m_deployment.accounts().at(1);
    const int setUps
        = m_deployment.events().filter(QStringLiteral("request /117/src/initCall.php")).size();

    // A calls B: the deployment sets the call up, B's call rings from A.
    m_a.send(
        { { QStringLiteral("cmd"), QStringLiteral("call") }, { QStringLiteral("user"), userB } });
    QVERIFY2(!m_a.waitFor(QStringLiteral("calling"), scaledMs(kStepMs)).isEmpty(),
        qPrintable(m_a.explain()));
    const QJsonObject ringing = m_b.waitFor(QStringLiteral("ringing"), scaledMs(kStepMs));
    QVERIFY2(!ringing.isEmpty(), qPrintable(m_b.explain() + QLatin1Char('\n') + m_a.explain()));
    QCOMPARE(ringing.value(QStringLiteral("from")).toString(), userA);
    QCOMPARE(m_deployment.events().filter(QStringLiteral("request /117/src/initCall.php")).size(),
        setUps + 1);

    // B accepts; A's side is answered once the relay reports B.
    m_b.send({ { QStringLiteral("cmd"), QStringLiteral("accept") } });
    const QJsonObject accepted = m_b.waitFor(QStringLiteral("connected"), scaledMs(kStepMs));
    QVERIFY2(!accepted.isEmpty(), qPrintable(m_b.explain()));
    QCOMPARE(accepted.value(QStringLiteral("outgoing")).toBool(), false);
    const QJsonObject answered = m_a.waitFor(QStringLiteral("connected"), scaledMs(kStepMs));
    QVERIFY2(!answered.isEmpty(), qPrintable(m_a.explain()));
    QCOMPARE(answered.value(QStringLiteral("outgoing")).toBool(), true);

    // Cameras on: each shows the other's video in the other's tile, through the deployment's
    // relay (the only one there is: both participants' frames reached it).
    for (AccountPeer *peer : { &m_a, &m_b })
        peer->send({ { QStringLiteral("cmd"), QStringLiteral("cameraOn") } });
    // Tile statistics every 200 ms: the other's tile has shown a second of video.
    const auto showsVideoOf = [](AccountPeer &peer, const QString &other) {
        const int seen = peer.events().size();
        peer.send(
            { { QStringLiteral("cmd"), QStringLiteral("watch") }, { QStringLiteral("ms"), 200 } });
        const QJsonObject report = peer.waitFor(
            QStringLiteral("tiles"), scaledMs(kStepMs),
            [&other](const QJsonObject &e) {
                for (const QJsonValue &tile : e.value(QStringLiteral("tiles")).toArray()) {
                    const QJsonObject t = tile.toObject();
                    if (t.value(QStringLiteral("user")).toString() == other
                        && t.value(QStringLiteral("frames")).toInt() >= 10
                        && t.value(QStringLiteral("width")).toInt() > 0)
                        return true;
                }
                return false;
            },
            seen);
        peer.send(
            { { QStringLiteral("cmd"), QStringLiteral("watch") }, { QStringLiteral("ms"), 0 } });
        return !report.isEmpty();
    };
    QVERIFY2(showsVideoOf(m_a, userB), qPrintable(m_a.explain()));
    QVERIFY2(showsVideoOf(m_b, userA), qPrintable(m_b.explain()));
    const QHash<QString, int> frames
        = framesByUser(m_deployment.ask(QStringLiteral("relay-frames"), scaledMs(kStepMs)));
    QCOMPARE(frames.size(), 2);
    for (int count : frames)
        QVERIFY(count > 0);

    // A hangs up: the relay ends the call for B, as an end without error.
    const int bSeen = m_b.events().size();
    m_a.send({ { QStringLiteral("cmd"), QStringLiteral("hangup") } });
    QVERIFY(!m_a.waitFor(QStringLiteral("ended"), scaledMs(kStepMs)).isEmpty());
    const QJsonObject ended = m_b.waitFor(QStringLiteral("ended"), scaledMs(kStepMs), {}, bSeen);
    QVERIFY2(!ended.isEmpty(), qPrintable(m_b.explain()));
    QCOMPARE(ended.value(QStringLiteral("reason")).toString(), QString());

    // The call's entry in both conversations reads as a completed call of the same length: A's
    // start entry becomes the summary; B's received summary takes the place of its start entry
    // (the same message id as A's).
    const auto completed = [](const QJsonObject &e) {
        return e.value(QStringLiteral("text")).toString() == QLatin1String("Call Ended")
            && e.value(QStringLiteral("duration")).toDouble() >= 0;
    };
    const QJsonObject outgoing
        = m_a.waitFor(QStringLiteral("summary"), 0, [](const QJsonObject &e) {
              return e.value(QStringLiteral("text")).toString() == QLatin1String("Outgoing Call");
          });
    QVERIFY2(!outgoing.isEmpty(), qPrintable(m_a.explain()));
    const QString startId = outgoing.value(QStringLiteral("msgId")).toString();
    const QJsonObject summaryA
        = m_a.waitFor(QStringLiteral("summary"), scaledMs(kStepMs), completed);
    QVERIFY2(!summaryA.isEmpty(), qPrintable(m_a.explain()));
    QCOMPARE(summaryA.value(QStringLiteral("msgId")).toString(), startId);
    // The call lasted while the frames above flowed.
    QVERIFY(summaryA.value(QStringLiteral("duration")).toDouble() >= 1);

    const QJsonObject incoming
        = m_b.waitFor(QStringLiteral("summary"), 0, [](const QJsonObject &e) {
              return e.value(QStringLiteral("text")).toString() == QLatin1String("Incoming Call");
          });
    QCOMPARE(incoming.value(QStringLiteral("msgId")).toString(), startId);
    const QJsonObject summaryB
        = m_b.waitFor(QStringLiteral("summary"), scaledMs(kStepMs), completed);
    QVERIFY2(!summaryB.isEmpty(), qPrintable(m_b.explain()));
    QVERIFY(summaryB.value(QStringLiteral("msgId")).toString() != startId);
    QCOMPARE(
        summaryB.value(QStringLiteral("duration")), summaryA.value(QStringLiteral("duration")));
    QVERIFY2(!m_b.waitFor(QStringLiteral("entryRemoved"), scaledMs(kStepMs),
                     [&startId](const QJsonObject &e) {
                         return e.value(QStringLiteral("msgId")).toString() == startId;
                     })
                  .isEmpty(),
        qPrintable(m_b.explain()));
}

QTEST_GUILESS_MAIN(tst_CallControlDeployment)
#include "tst_CallControlDeployment.moc"
