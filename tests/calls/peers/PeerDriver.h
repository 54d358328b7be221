#pragma once
// Drives callpeer programs (tests/support/callpeer) against a test relay of its own: starts the
// relay and the peers, sends them commands and waits on the event loop for their events. A peer's
// events are kept in order; waits look at those that arrived since a mark, or at the latest
// statistics reports (a peer sends them while watching). Lives on the test's thread.

#include "support/TestCertificate.h"
#include "support/relay/TestRelay.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class PeerProcess : public QObject
{
    Q_OBJECT
public:
    using EventTest = std::function<bool(const QJsonObject &event)>;
    using ReportTest = std::function<bool(const QJsonArray &entries)>;
    // The bound of a wait as a fast build needs it; every wait grows it by the time scale.
    static constexpr int kWaitMs = 20000;

    PeerProcess(const QString &user, const QString &logFile, QObject *parent = nullptr);
    ~PeerProcess() override;

    // Runs callpeer with these arguments; true once it says it is ready.
    bool launch(const QStringList &arguments, const QProcessEnvironment &environment);
    QString user() const { return m_user; }
    QProcess &process() { return m_process; }

    // Sends the command and waits for its "done"; false when refused or not answered.
    bool command(const QString &name, QJsonObject fields = QJsonObject());
    // Sends the command without waiting.
    void send(const QString &name, QJsonObject fields = QJsonObject());
    // Sends the command and returns its "done" event (empty when not answered); timeoutMs is
    // unscaled.
    QJsonObject ask(
        const QString &name, QJsonObject fields = QJsonObject(), int timeoutMs = kWaitMs / 2);

    // Window mode: the item paths and commands of CallPeerProtocol.h.
    // A real click at the item's centre; false when refused.
    bool click(const QString &item, const QString &button = QStringLiteral("left"));
    // The property's value; undefined when refused.
    QJsonValue property(const QString &item, const QString &name);
    // Waits in the peer until the property holds value; false (saying what it holds) when it does
    // not within timeoutMs (unscaled).
    bool waitProperty(
        const QString &item, const QString &name, const QJsonValue &value, int timeoutMs = kWaitMs);

    // The number of events so far: waits from a mark see only what came after it.
    int mark() const { return int(m_events.size()); }
    const std::vector<QJsonObject> &events() const { return m_events; }
    // The first event from index from on that passes the test, waited for; empty on time-out.
    // timeoutMs is unscaled: tovratest::scaledMs is applied here.
    QJsonObject waitEvent(const EventTest &test, int from = 0, int timeoutMs = kWaitMs);
    // A host notice (callConnectionEnded, ...) from index from on; its args, or null on time-out.
    QJsonArray waitNotice(const QString &notice, int from = 0, int timeoutMs = kWaitMs);

    // Waits until the latest "tiles" (or "audio") report passes the test; the peer must watch.
    // timeoutMs is unscaled, as above.
    bool waitTiles(const ReportTest &test, int timeoutMs = kWaitMs);
    bool waitAudio(const ReportTest &test, int timeoutMs = kWaitMs);
    QJsonArray lastTiles() const { return m_tiles; }
    QJsonArray lastAudio() const { return m_audio; }

    // The tile of user (":preview" for the preview) in a report; empty when none.
    static QJsonObject tileOf(const QJsonArray &tiles, const QString &user);
    // The audio stream published by user in a report; empty when none.
    static QJsonObject audioOf(const QJsonArray &streams, const QString &user);

    // Asks the peer to quit and waits for the process; kills it when it does not go.
    void finish();
    // The peer's log (its stderr), for a failing test.
    QByteArray log() const;

private:
    void readEvents();

    QString m_user;
    QString m_logFile;
    QProcess m_process;
    QByteArray m_pending;
    std::vector<QJsonObject> m_events;
    QJsonArray m_tiles;
    QJsonArray m_audio;
    int m_reports = 0;
};

// Two peers in one call, as most tests start: alice with a red camera and a 440 Hz tone, bob with
// a blue camera and an 880 Hz tone.
struct PeerPair
{
    PeerProcess *alice = nullptr;
    PeerProcess *bob = nullptr;
};

struct PeerPairOptions
{
    // More synthetic devices of each (the layer's device list).
    QString aliceDevices;
    QString bobDevices;
    // Alice in window mode, with these fields added to her start command.
    bool aliceWindow = false;
    QJsonObject aliceStart;
};

class PeerDriver
{
public:
    // An event of its own on a fresh relay; a new call key.
    PeerDriver();
    ~PeerDriver();
    PeerDriver(const PeerDriver &) = delete;
    PeerDriver &operator=(const PeerDriver &) = delete;

    // False (with a message) when the relay could not start or callpeer is missing.
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    TestRelay &relay() { return *m_relay; }
    QString room() const { return m_room; }
    QByteArray callKey() const { return m_callKey; }

    // A running callpeer for user with a camera of that colour and a microphone of that tone,
    // plus extraDevices (the layer's device list), in window mode when window is set; null when
    // it does not come up. Owned here.
    PeerProcess *launch(const QString &user, const QString &colour, int toneHz,
        const QString &extraDevices = QString(), bool window = false);
    // The start command's fields for a peer joining this driver's call; key overrides the call
    // key when not null.
    QJsonObject startFields(const QString &user, bool camera, const QByteArray &key = QByteArray());
    // Starts the peer's call (camera on or off, with extra start fields) and makes it watch every
    // watchMs.
    bool join(PeerProcess *peer, bool camera = true, int watchMs = 150,
        const QJsonObject &extra = QJsonObject());
    // Launches alice and bob (PeerPair), joins both with their cameras on, alice first, and waits
    // until each sees the other's camera; false (after saying what failed) otherwise.
    bool startPair(PeerPair *pair, const PeerPairOptions &options = PeerPairOptions());

    // Kills a peer's process at once (no END_CALL, no goodbye).
    void kill(PeerProcess *peer);
    // Prints the last lines of every peer's log (a test's cleanup calls it after a failure; the
    // driver does when it goes during a failed test).
    void dumpLogs() const;

private:
    QString m_error;
    QTemporaryDir m_home;
    TestCertificate m_certificate;
    std::unique_ptr<TestRelay> m_relay;
    QString m_room;
    QByteArray m_callKey;
    std::vector<std::unique_ptr<PeerProcess>> m_peers;
};
