/*
 * Runs callpeer processes and steers them over their standard streams. Commands go out as one JSON
 * object per line; the lines coming back are added to a list of events or, for tile and audio
 * statistics, replace the latest report. The waits run the event loop and look at those stores
 * until a test passes or time runs out. The driver holds what its peers share, namely home
 * directory, room, call key, relay and certificate. A peer is launched first and joined
 * afterwards, and startPair does both for two peers and waits until each sees the other.
 */
#include "PeerDriver.h"

#include "PeerChecks.h"
#include "platform/cflite/CFLite.h"
#include "platform/tovracore/TovraCore.h"
#include "support/EventLoopWait.h"
#include "support/TimeScale.h"
#include "support/callpeer/CallPeerProtocol.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>
#include <QtTest/QtTest>

using tovratest::scaledMs;
using tovratest::waitUntil;

namespace {

// The bytes are copied into the QByteArray before the key is released, since the pointer is only
// good while the CFData lives.
QByteArray newCallKey()
{
    CFDataRef key = tovraStreamCryptoGenKey(1);
    QByteArray out(
        reinterpret_cast<const char *>(CFDataGetBytePtr(key)), int(CFDataGetLength(key)));
    CFRelease(key);
    return out;
}

// fields is a copy, so the caller's object stays as it was. A "cmd" already in it is replaced by
// name.
QJsonObject commandObject(const QString &name, QJsonObject fields)
{
    fields.insert(QStringLiteral("cmd"), name);
    return fields;
}

} // namespace

// ---- PeerProcess ----

PeerProcess::PeerProcess(const QString &user, const QString &logFile, QObject *parent)
    : QObject(parent)
    , m_user(user)
    , m_logFile(logFile)
{
    // Standard error goes to the log file, which keeps standard output for the event lines alone.
    m_process.setStandardErrorFile(logFile);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &PeerProcess::readEvents);
}

PeerProcess::~PeerProcess()
{
    finish();
}

// True only once the peer has reported ready. The search starts at event 0, because nothing before
// that report matters, and it ends early if the process exits.
bool PeerProcess::launch(const QStringList &arguments, const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(TOVRA_CALLPEER_PATH), arguments);
    if (!m_process.waitForStarted(scaledMs(10000)))
        return false;
    return !waitEvent(
        [](const QJsonObject &e) {
            return e.value(QStringLiteral("event")).toString()
                == QLatin1String(callpeer::ev::kReady);
        },
        0, kWaitMs)
                .isEmpty();
}

// Output arrives in arbitrary pieces. Complete lines are taken off the front and the rest waits in
// m_pending: after {"a":1}, a line break and {"b the first object is handled and {"b is kept.
void PeerProcess::readEvents()
{
    m_pending += m_process.readAllStandardOutput();
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject()) {
            qWarning().noquote() << m_user << "printed no event:" << line;
            continue;
        }
        const QJsonObject event = document.object();
        const QString name = event.value(QStringLiteral("event")).toString();
        // Statistics are kept as the latest report, not as events.
        if (name == QLatin1String(callpeer::ev::kTilesReport)) {
            m_tiles = event.value(QStringLiteral("tiles")).toArray();
            // Counts tile and audio reports together; the waits compare it to see whether anything
            // new has come in.
            ++m_reports;
        } else if (name == QLatin1String(callpeer::ev::kAudioReport)) {
            m_audio = event.value(QStringLiteral("streams")).toArray();
            ++m_reports;
        } else {
            // waitEvent searches by position in this list, so events are added at the end and stay
            // after they were found.
            m_events.push_back(event);
        }
    }
}

// Compact JSON contains no raw line breaks, so the one added here ends the command.
void PeerProcess::send(const QString &name, QJsonObject fields)
{
    m_process.write(
        QJsonDocument(commandObject(name, fields)).toJson(QJsonDocument::Compact) + '\n');
}

QJsonObject PeerProcess::ask(const QString &name, QJsonObject fields, int timeoutMs)
{
    // Taken before sending, so an earlier answer to a command of the same name is not mistaken for
    // this one. Answers are told apart by that name alone.
    const int from = mark();
    send(name, fields);
    return waitEvent(
        [&](const QJsonObject &e) {
            return e.value(QStringLiteral("event")).toString() == QLatin1String(callpeer::ev::kDone)
                && e.value(QStringLiteral("cmd")).toString() == name;
        },
        from, timeoutMs);
}

// A timeout or a dead peer yields an empty answer, which has no "ok" and so counts as refused,
// with an empty error text.
bool PeerProcess::command(const QString &name, QJsonObject fields)
{
    const QJsonObject answer = ask(name, fields);
    if (!answer.value(QStringLiteral("ok")).toBool()) {
        qWarning().noquote() << m_user << name
                             << "refused:" << answer.value(QStringLiteral("error")).toString();
        return false;
    }
    return true;
}

bool PeerProcess::click(const QString &item, const QString &button)
{
    return command(
        QLatin1String(callpeer::cmd::kClick), { { "item", item }, { "button", button } });
}

// Undefined marks a failed get and differs from a JSON null, which is a value the property may
// have.
QJsonValue PeerProcess::property(const QString &item, const QString &name)
{
    const QJsonObject answer
        = ask(QLatin1String(callpeer::cmd::kGet), { { "item", item }, { "property", name } });
    if (!answer.value(QStringLiteral("ok")).toBool()) {
        qWarning().noquote() << m_user << "get" << item << name
                             << "refused:" << answer.value(QStringLiteral("error")).toString();
        return QJsonValue::Undefined;
    }
    return answer.value(QStringLiteral("value"));
}

// "ms" is scaled here because the peer uses it as it stands. The limit for the answer is passed
// unscaled, since waitEvent scales it.
bool PeerProcess::waitProperty(
    const QString &item, const QString &name, const QJsonValue &value, int timeoutMs)
{
    // The peer times the wait; the answer gets a little longer to come back.
    const QJsonObject answer = ask(QLatin1String(callpeer::cmd::kWaitFor),
        { { "item", item }, { "property", name }, { "value", value },
            { "ms", scaledMs(timeoutMs) } },
        timeoutMs + kWaitMs / 2);
    if (!answer.value(QStringLiteral("ok")).toBool()) {
        qWarning().noquote() << m_user << "waiting for" << item << name << "=" << value << ":"
                             << answer.value(QStringLiteral("error")).toString();
        return false;
    }
    return true;
}

// Gives the first event at or after from that passes the test, or an empty object on timeout or
// exit. next survives between polls, so each event is tested once; a negative from counts as 0.
QJsonObject PeerProcess::waitEvent(const EventTest &test, int from, int timeoutMs)
{
    QJsonObject found;
    size_t next = size_t(std::max(from, 0));
    waitUntil(
        [&] {
            for (; next < m_events.size(); ++next) {
                if (test(m_events[next])) {
                    found = m_events[next];
                    return true;
                }
            }
            // Looked at only after the stored events, so one that arrived before the exit is still
            // found. A dead peer then ends the wait instead of using up the time.
            return m_process.state() == QProcess::NotRunning;
        },
        scaledMs(timeoutMs));
    return found;
}

// An empty array means either that the notice did not come or that it came without arguments.
QJsonArray PeerProcess::waitNotice(const QString &notice, int from, int timeoutMs)
{
    const QJsonObject event = waitEvent(
        [&](const QJsonObject &e) {
            return e.value(QStringLiteral("event")).toString() == QLatin1String(callpeer::ev::kHost)
                && e.value(QStringLiteral("notice")).toString() == notice;
        },
        from, timeoutMs);
    return event.isEmpty() ? QJsonArray() : event.value(QStringLiteral("args")).toArray();
}

bool PeerProcess::waitTiles(const ReportTest &test, int timeoutMs)
{
    // Starting at -1 lets a report that is already there be tested at once. After that the test
    // runs again only when the count has moved, which an audio report also causes. A dead peer
    // does not shorten this wait.
    int seen = -1;
    return waitUntil(
        [&] {
            if (seen == m_reports || m_tiles.isEmpty())
                return false;
            seen = m_reports;
            return test(m_tiles);
        },
        scaledMs(timeoutMs));
}

// Unlike waitTiles, an empty list is passed to the test too, so a test can wait for streams to be
// gone.
bool PeerProcess::waitAudio(const ReportTest &test, int timeoutMs)
{
    int seen = -1;
    return waitUntil(
        [&] {
            if (seen == m_reports)
                return false;
            seen = m_reports;
            return test(m_audio);
        },
        scaledMs(timeoutMs));
}

// No such user gives an empty object, whose frame count reads as 0, so callers need no separate
// check.
QJsonObject PeerProcess::tileOf(const QJsonArray &tiles, const QString &user)
{
    for (const QJsonValue &tile : tiles)
        if (tile.toObject().value(QLatin1String(callpeer::tile::kUser)).toString() == user)
            return tile.toObject();
    return {};
}

QJsonObject PeerProcess::audioOf(const QJsonArray &streams, const QString &user)
{
    for (const QJsonValue &stream : streams)
        if (stream.toObject().value(QLatin1String(callpeer::audio::kUser)).toString() == user)
            return stream.toObject();
    return {};
}

// May be called repeatedly, since it returns at once when the process is not running; the driver's
// destructor and the peer's own both call it. The quit command is followed by the end of input,
// and a peer that outlasts the wait is killed.
void PeerProcess::finish()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    send(QLatin1String(callpeer::cmd::kQuit));
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(scaledMs(20000))) {
        qWarning().noquote() << m_user << "did not quit; killed";
        m_process.kill();
        m_process.waitForFinished(scaledMs(5000));
    }
}

// Read from the file and not from the process, so it also works after the peer has ended. A file
// that cannot be opened gives an empty log.
QByteArray PeerProcess::log() const
{
    QFile file(m_logFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- PeerDriver ----

PeerDriver::PeerDriver()
    : m_room(QStringLiteral("event-") + QUuid::createUuid().toString(QUuid::Id128).left(12))
    , m_callKey(newCallKey())
{
    // Each failed step leaves its reason in m_error and ends the setup, so after an error the
    // relay may not exist.
    if (!QFile::exists(QStringLiteral(TOVRA_CALLPEER_PATH))) {
        m_error = QStringLiteral("no callpeer at " TOVRA_CALLPEER_PATH);
        return;
    }
    // ALSA's default is a null device: Qt's sound device list never reaches a real card.
    QFile rc(m_home.filePath(QStringLiteral(".asoundrc")));
    if (!m_home.isValid() || !rc.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("no home for the peers");
        return;
    }
    // ALSA looks for this file in HOME, which launch() points at this directory for every peer.
    rc.write("pcm.!default { type null }\n");
    rc.close();
    m_certificate = makeTestCertificate();
    // startFields sends this same certificate to the peers as "trust", so relay and peers have to
    // use the one object.
    m_relay = std::make_unique<TestRelay>(m_certificate);
    if (!m_relay->start()) {
        m_error = QStringLiteral("the relay did not start");
        return;
    }
    m_relay->admitEvent(m_room);
}

PeerDriver::~PeerDriver()
{
    // All peers are stopped before the logs are dumped, so that their last lines are included. The
    // dump needs m_peers, which is therefore cleared after it.
    for (auto &peer : m_peers)
        peer->finish();
    if (QTest::currentTestFailed())
        dumpLogs();
    m_peers.clear();
}

void PeerDriver::dumpLogs() const
{
    for (const auto &peer : m_peers)
        qWarning().noquote() << "---- log of" << peer->user() << "(last lines) ----\n"
                             << QString::fromUtf8(peer->log().right(6000));
}

// The driver owns the peer and the caller gets a plain pointer, or null if it did not come up. The
// pointer stays valid as m_peers grows, because the vector moves only the unique_ptrs.
PeerProcess *PeerDriver::launch(const QString &user, const QString &colour, int toneHz,
    const QString &extraDevices, bool window)
{
    // The peers' logs stay where TOVRA_PEER_LOG_DIR names, else go with the driver.
    const QString logDir = qEnvironmentVariable("TOVRA_PEER_LOG_DIR", m_home.path());
    auto peer
        = std::make_unique<PeerProcess>(user, QDir(logDir).filePath(user + QStringLiteral(".log")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    QStringList arguments { QStringLiteral("--camera"), colour, QStringLiteral("--tone"),
        QString::number(toneHz) };
    if (!extraDevices.isEmpty())
        arguments << QStringLiteral("--devices") << extraDevices;
    if (window)
        arguments << QStringLiteral("--window");
    if (!peer->launch(arguments, environment)) {
        qWarning().noquote() << user << "did not come up:" << peer->log().right(3000);
        return nullptr;
    }
    m_peers.push_back(std::move(peer));
    return m_peers.back().get();
}

QJsonObject PeerDriver::startFields(const QString &user, bool camera, const QByteArray &key)
{
    // Only a null key stands for the shared one. An empty key that is not null is sent as it is.
    const QByteArray callKey = key.isNull() ? m_callKey : key;
    return { { "relay", QStringLiteral("127.0.0.1:%1").arg(m_relay->port()) }, { "room", m_room },
        { "key", QString::fromLatin1(callKey.toBase64()) }, { "user", user },
        { "trust", QString::fromLatin1(m_certificate.certificate.toPem()) }, { "camera", camera } };
}

bool PeerDriver::join(PeerProcess *peer, bool camera, int watchMs, const QJsonObject &extra)
{
    if (!peer)
        return false;
    QJsonObject fields = startFields(peer->user(), camera);
    // Inserted over the defaults, so a field in extra replaces the one of the same name, such as
    // "key" or "user".
    for (auto it = extra.begin(); it != extra.end(); ++it)
        fields.insert(it.key(), it.value());
    // The watch command is sent only if the start was accepted.
    return peer->command(QLatin1String(callpeer::cmd::kStart), fields)
        && peer->command(QLatin1String(callpeer::cmd::kWatch), { { "ms", watchMs } });
}

// The pointers in pair are set before the check, so after a failure one may be null while the
// other peer is running.
bool PeerDriver::startPair(PeerPair *pair, const PeerPairOptions &options)
{
    const QString alice = QStringLiteral("alice");
    const QString bob = QStringLiteral("bob");
    // The camera colours here have to match those the two waits below look for: red for alice,
    // blue for bob.
    pair->alice
        = launch(alice, QStringLiteral("red"), 440, options.aliceDevices, options.aliceWindow);
    pair->bob = launch(bob, QStringLiteral("blue"), 880, options.bobDevices);
    if (!pair->alice || !pair->bob) {
        qWarning() << "the pair did not come up";
        return false;
    }
    if (!join(pair->alice, true, 150, options.aliceStart) || !join(pair->bob)) {
        qWarning() << "the pair did not join";
        return false;
    }
    // Joining alone does not prove that pictures flow. Each direction is awaited separately, so on
    // success both peers have had frames in the right colour.
    if (!pair->bob->waitTiles([&](const QJsonArray &t) {
            return peerchecks::showsColour(t, alice, QColor(255, 0, 0));
        })) {
        qWarning() << "bob does not see alice's camera";
        return false;
    }
    if (!pair->alice->waitTiles([&](const QJsonArray &t) {
            return peerchecks::showsColour(t, bob, QColor(0, 0, 255));
        })) {
        qWarning() << "alice does not see bob's camera";
        return false;
    }
    return true;
}

// Ends the peer without a quit command, as in a crash. It stays in m_peers, so its log can still
// be dumped, and a later finish() finds it stopped and returns.
void PeerDriver::kill(PeerProcess *peer)
{
    peer->process().kill();
    peer->process().waitForFinished(scaledMs(5000));
}
