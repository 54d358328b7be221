// Pushed messages through the commit worker: 10,000 text messages from Alice to Bob's device, as
// the switchboard hands them over during a login sync, are decoded, committed and stored in
// batches into a database that already holds 100,000 messages. Composing them and filling the
// database are not timed. Asserts nothing.
// Every message costs at least its packet's P-521 signature check and one P-521 key agreement, so
// one core commits at most as many messages per second as it does those two: the run measures
// that bound with the crypto engine's own calls, before and after the commit, and prints the
// commit's rate beside it, over wall time and over the commit thread's CPU time (the machine may
// be loaded), with the load average.

#include "bench/support/StageClock.h"
#include "core/api/TovraUserValidation.h"
#include "core/transport/MessageServiceTestSupport.h"
#include "core/transport/TovraMessageCommitThread.h"
#include "core/transport/TovraMessageService.h"
#include "crypto/tovra_crypto_engine.h"
#include "crypto/tovra_descriptors.h"
#include "crypto/tovra_ec_key.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>

using namespace TransportTest;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using tovratest::World;

namespace {

constexpr int kBoundRounds = 1000;

// Messages already stored: downloaded text in one conversation, written in bulk.
bool fillDatabase(int count, const QString &vGroupId)
{
    constexpr int kChunk = 10000;
    for (int done = 0; done < count; done += kChunk) {
        QList<TovraMessage *> chunk;
        for (int i = done; i < std::min(count, done + kChunk); ++i) {
            auto *m = new TovraInbox(TovraMessage::Downloaded, false,
                QStringLiteral("stored-%1").arg(i, 8, 10, QLatin1Char('0')), vGroupId, 1000, 0,
                1700000000 + i, 0, QString(), QString(), i + 1);
            m->saveEnabled = false;
            m->notifyEnabled = false;
            m->bodyText = QStringLiteral("an older message");
            chunk.append(m);
        }
        const int stored = TovraMessage::bulkInsert(chunk, true);
        qDeleteAll(chunk);
        if (stored != chunk.size())
            return false;
    }
    return true;
}

// One core's bound: a signature check plus a key agreement, on P-521 through the crypto engine,
// per second of wall time and of this thread's CPU time.
struct CryptoBound
{
    double verifyUs = 0, agreeUs = 0; // CPU time of one call
    double perSecondWall = 0, perSecondCpu = 0;
};

CryptoBound measureBound(int signedBytes, int rounds)
{
    tovra_crypto_engine engine;
    tovra_crypto_engine_default(&engine);
    tovra_digest sha512;
    tovra_digest_by_id(TOVRA_DIGEST_SHA512, &sha512);
    tovra_ec_key *signer = engine.ec_random_key(engine.default_curve);
    tovra_ec_key *own = engine.ec_random_key(engine.default_curve);
    tovra_ec_key *peer = engine.ec_random_key(engine.default_curve);
    tovra_byte_buffer *data = engine.random_bytes(signedBytes);
    tovra_ecdsa_result *signature = engine.ec_sign(signer, data, sha512);
    CryptoBound bound;
    int ok = 0;
    const clockid_t cpu = Bench::currentThreadClock();
    QElapsedTimer wall;
    wall.start();
    const qint64 cpu0 = Bench::clockNs(cpu);
    for (int i = 0; i < rounds; ++i)
        ok += engine.ec_verify(signature, signer, data) == 1 ? 1 : 0;
    const qint64 cpu1 = Bench::clockNs(cpu);
    for (int i = 0; i < rounds; ++i) {
        tovra_byte_buffer *secret = engine.ecdh_shared_secret(own, peer);
        ok += secret ? 1 : 0;
        tovra_byte_buffer_destroy(&secret);
    }
    const qint64 cpu2 = Bench::clockNs(cpu);
    const qint64 wallNs = wall.nsecsElapsed();
    if (ok == 2 * rounds) {
        bound.verifyUs = double(cpu1 - cpu0) / rounds / 1e3;
        bound.agreeUs = double(cpu2 - cpu1) / rounds / 1e3;
        bound.perSecondCpu = 1e9 * rounds / double(cpu2 - cpu0);
        bound.perSecondWall = 1e9 * rounds / double(wallNs);
    }
    tovra_ecdsa_result_destroy(&signature);
    tovra_byte_buffer_destroy(&data);
    tovra_ec_key_destroy(&peer);
    tovra_ec_key_destroy(&own);
    tovra_ec_key_destroy(&signer);
    return bound;
}

QString rate(double perSecond)
{
    return QString::number(perSecond, 'f', 0);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const int messages = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int stored = argc > 2 ? QByteArray(argv[2]).toInt() : 100000;

    World world;
    DeviceAccount aliceOther, bobDevice;
    if (!world.setUpRuntime(QStringLiteral("bench_message_commit"))
        || !world.addDevice(QStringLiteral("alice"), QStringLiteral("sid-a2"), true, &aliceOther)
        || !world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &bobDevice)) {
        out << "set-up failed\n";
        return 1;
    }
    // As in the program: diagnostics are not written anywhere (the set-up installs the tests'
    // logger, so this comes after it).
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    TovraDBAdapter::closeDatabase();
    if (!world.signInAgain(bobDevice.appId) || !world.openDatabase()
        || !world.storeKeys(bobDevice.appId)) {
        out << "device set-up failed\n";
        return 1;
    }
    TovraCore::TovraUser *alice = World::contact(QStringLiteral("alice"));
    auto *validation = new TovraUserValidateUpdate({ alice }, true, true, true, 0);
    QSignalSpy validated(validation, &TovraUserValidateUpdate::signalRequestCompleted);
    if (!alice || !runtimePostRequest(validation, false, 0) || !validated.wait(30000)
        || !validation->succeeded()) {
        out << "sender validation failed\n";
        return 1;
    }
    if (!fillDatabase(stored, QStringLiteral("Vbench"))) {
        out << "database fill failed\n";
        return 1;
    }

    QList<TovraInbox *> pushed;
    for (int i = 0; i < messages; ++i) {
        QString msgId;
        const QByteArray download
            = composeText(world, aliceOther, QStringLiteral("alice"), QStringLiteral("bob"),
                bobDevice.appId, QStringLiteral("pushed message %1").arg(i), &msgId);
        if (download.isEmpty()) {
            out << "compose failed at " << i << "\n";
            return 1;
        }
        pushed.append(pushedStub(world, aliceOther, alice, msgId, download, stored + i + 1));
    }

    // The signed bytes of the bound are as long as a pushed message's download (the commit clears
    // the payloads and hands the records on, so it is taken now).
    const int packetBytes = pushed.isEmpty() ? 0 : pushed.first()->payload.size();
    const CryptoBound before = measureBound(packetBytes, kBoundRounds);

    auto service = std::make_unique<TovraMessageService>();
    service->login();
    if (!QTest::qWaitFor([&] { return service->serviceState() == ServiceLoggedIn; }, 10000)) {
        out << "service login failed\n";
        return 1;
    }
    TovraMessageCommitThread *worker = service->commitWorker();
    clockid_t commitClock = CLOCK_THREAD_CPUTIME_ID;
    runOn(worker, [&commitClock] { commitClock = Bench::currentThreadClock(); });
    const QString loadBefore = Bench::loadAverage();
    QElapsedTimer clock;
    clock.start();
    const qint64 commitCpu0 = Bench::clockNs(commitClock);
    for (TovraInbox *message : qAsConst(pushed))
        service->commitMessage(2, message, nullptr); // the login sync
    service->commitMessage(3, nullptr, nullptr);
    runOn(worker, [] {}); // everything handed over has run
    const qint64 commitCpuNs = Bench::clockNs(commitClock) - commitCpu0;
    const qint64 wallNs = clock.nsecsElapsed();
    const QString loadAfter = Bench::loadAverage();

    const int rows = World::count(
        QStringLiteral("Tovra_Message WHERE state = ? AND msgID NOT LIKE 'stored-%'"),
        { int(TovraMessage::Downloaded) });
    service.reset();
    delete validation;
    const CryptoBound after = measureBound(packetBytes, kBoundRounds);
    world.tearDown();

    const double wallRate = wallNs > 0 ? messages * 1e9 / double(wallNs) : 0;
    const double cpuRate = commitCpuNs > 0 ? messages * 1e9 / double(commitCpuNs) : 0;
    // The mean of the two measurements (the load may change during the run).
    const double boundWall = (before.perSecondWall + after.perSecondWall) / 2;
    const double boundCpu = (before.perSecondCpu + after.perSecondCpu) / 2;
    if (boundCpu <= 0 || before.perSecondCpu <= 0 || after.perSecondCpu <= 0) {
        out << "the crypto bound could not be measured\n";
        return 1;
    }
    out << "load average before the commit " << loadBefore << ", after " << loadAfter << " ("
        << QThread::idealThreadCount() << " cores)\n";
    for (const CryptoBound *b : { &before, &after })
        out << "bound " << (b == &before ? "before" : "after ") << ": P-521 check "
            << QString::number(b->verifyUs, 'f', 1) << " us + agreement "
            << QString::number(b->agreeUs, 'f', 1) << " us of CPU: " << rate(b->perSecondCpu)
            << " per CPU second, " << rate(b->perSecondWall) << " per wall second\n";
    out << messages << " pushed messages committed (" << rows << " stored) into " << stored
        << " stored messages in " << wallNs / 1000000 << " ms wall, " << commitCpuNs / 1000000
        << " ms of the commit thread's CPU\n";
    out << "one core, wall time: " << rate(wallRate) << " messages/s, bound " << rate(boundWall)
        << "/s, ratio " << QString::number(boundWall > 0 ? wallRate / boundWall : 0, 'f', 3)
        << " (target >= 0.8)\n";
    out << "one core, CPU time: " << rate(cpuRate) << " messages/s, bound " << rate(boundCpu)
        << "/s, ratio " << QString::number(boundCpu > 0 ? cpuRate / boundCpu : 0, 'f', 3)
        << " (target >= 0.8)\n";
    out.flush();
    return rows == messages ? 0 : 2;
}
