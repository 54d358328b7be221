// The whole road of 1,000 text messages from Alice to Bob on the loopback deployment: compose (the
// send context with its encoding session and outgoing record), validate and post through the send
// worker, then on Bob's device one check, the downloads with their decoding, and the store. The
// deployment serves from a thread of its own and the benchmark waits on a real event loop, so that
// the wall time is the road's. Prints messages per second and each stage's wall time with the CPU
// time of the client and of the deployment; asserts nothing.

#include "bench/support/SignalWait.h"
#include "bench/support/StageClock.h"
#include "core/api/TovraDownloadJobContext.h"
#include "core/api/TovraMsgCheckContext.h"
#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/transport/TransportTestSupport.h"
#include "support/deployment/TovraDeploymentThread.h"

#include <QGuiApplication>
#include <QTextStream>

using namespace TransportTest;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using tovratest::World;

namespace {

constexpr int kTimeoutMs = 60000;

template <class Context> bool run(Context *context)
{
    Bench::SignalWait done(context, &Context::signalRequestCompleted);
    return runtimePostRequest(context, false, 0) && done.wait(kTimeoutMs);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const int messages = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    const QString loadBefore = Bench::loadAverage();

    World world;
    DeviceAccount bobDevice, aliceOther;
    if (!world.setUpRuntime(QStringLiteral("bench_message_road"))
        // Alice's other device takes the synced copies (a sender with no other device is
        // answered with an empty device list, which refuses a one-to-one send).
        || !world.addDevice(QStringLiteral("alice"), QStringLiteral("sid-a2"), true, &aliceOther)
        || !world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &bobDevice)
        || !world.login()) {
        out << "set-up failed\n";
        return 1;
    }
    // As in the program: diagnostics are not written anywhere (the set-up installs the tests'
    // logger, so this comes after it).
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    auto serving = std::make_unique<tovratest::TovraDeploymentThread>(*world.deployment);
    Bench::StageClock clock;
    serving->call([&clock] { clock.setServerClock(Bench::currentThreadClock()); });

    // Alice: compose, then validate, encode and post through the worker, one message at a time.
    const QString compose = QStringLiteral("compose");
    const QString post = QStringLiteral("validate, encode and post");
    TovraUser *bob = World::contact(QStringLiteral("bob"));
    TovraConvo *convo = World::conversation({ bob }, TovraConvo::OneToOne);
    int sent = 0;
    clock.begin();
    for (int i = 0; i < messages; ++i) {
        Bench::StageClock::Sample from = clock.now();
        auto context = std::make_unique<TovraSendContext>(1000, convo,
            TovraMessage::encodeTextBody(QStringLiteral("message %1 on the road").arg(i), convo),
            QList<TovraUser *>());
        clock.charge(compose, from);
        from = clock.now();
        Bench::SignalWait done(context.get(), &TovraSendContext::signalRequestCompleted);
        world.queue(context.get());
        const bool completed = done.wait(kTimeoutMs);
        // The worker is done with a send once it has completed it.
        world.flushWorker();
        clock.charge(post, from);
        if (!completed) {
            out << "send " << i << " did not complete\n";
            return 1;
        }
        sent += context->sendState == TovraSendContext::SendDone ? 1 : 0;
    }
    clock.end();

    // Bob's device: not timed.
    TovraDBAdapter::closeDatabase();
    bool signedIn = false;
    serving->call([&] { signedIn = world.signInAgain(bobDevice.appId) != nullptr; });
    if (!signedIn || !world.openDatabase() || !world.storeKeys(bobDevice.appId)) {
        out << "receiver set-up failed\n";
        return 1;
    }

    // Bob: one check, every download (decoded as it arrives), then the store.
    clock.begin();
    Bench::StageClock::Sample from = clock.now();
    TovraMsgCheckContext check(1, SyncOnNormal);
    run(&check);
    const QList<TovraInbox *> stubs = check.takeResults();
    // The sender's key and devices, as the receive road validates them before decoding.
    if (!stubs.isEmpty()) {
        TovraUserValidateUpdate sender({ stubs.first()->getSenderUser() }, true, true, true, 0);
        run(&sender);
    }
    clock.charge(QStringLiteral("check"), from);
    for (TovraInbox *inbox : stubs) {
        inbox->saveEnabled = false; // the job saves them, as the message service arranges
        inbox->notifyEnabled = false;
    }
    from = clock.now();
    TovraDownloadJobContext job(1, QList<TovraMessage *>(stubs.cbegin(), stubs.cend()));
    int index = 0;
    for (TovraInbox *inbox : stubs) {
        job.messageDownloaded(inbox);
        TovraMsgDownloadContext download(inbox, &job, index++, SyncOnNormal);
        run(&download);
    }
    clock.charge(QStringLiteral("download and decode"), from);
    from = clock.now();
    for (TovraInbox *inbox : stubs)
        job.messageCommitted(inbox);
    job.saveCommitted();
    clock.charge(QStringLiteral("store"), from);
    clock.end();
    const QString loadAfter = Bench::loadAverage();

    serving.reset();
    world.tearDown();

    out << "load average before " << loadBefore << ", after " << loadAfter << " ("
        << QThread::idealThreadCount() << " cores)\n";
    clock.print(out);
    out << "messages sent " << sent << " of " << messages << ", found " << stubs.size()
        << ", decoded " << job.decodedOk.load() << '\n';
    // Over the road's wall time: both ends' stages, not the receiver's set-up between them.
    const double seconds = double(clock.runWallNs()) / 1e9;
    out << "messages per second " << QString::number(double(messages) / seconds, 'f', 1) << " ("
        << QString::number(seconds, 'f', 2) << " s)\n";
    out.flush();
    return 0;
}
