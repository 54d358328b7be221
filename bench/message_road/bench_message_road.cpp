// The whole road of 1,000 text messages from Alice to Bob on the loopback deployment: compose (the
// send context with its encoding session and outgoing record), validate and post through the send
// worker, then on Bob's device one check, the downloads with their decoding, and the store. Prints
// messages per second and each stage's share of the time; asserts nothing.

#include "core/api/TovraDownloadJobContext.h"
#include "core/api/TovraMsgCheckContext.h"
#include "core/api/TovraMsgDownloadContext.h"
#include "core/api/TovraUserValidation.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/transport/TransportTestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>

using namespace TransportTest;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;

namespace {

template <class Context> bool run(Context *context)
{
    QSignalSpy done(context, &Context::signalRequestCompleted);
    return runtimePostRequest(context, false, 0)
        && QTest::qWaitFor([&] { return done.count() > 0; }, 60000);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const int messages = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;

    World world;
    DeviceAccount bobDevice, aliceOther;
    if (!world.setUp(QStringLiteral("bench_message_road"))
        // Alice's other device takes the synced copies (a sender with no other device is
        // answered with an empty device list, which refuses a one-to-one send).
        || !world.addDevice(QStringLiteral("alice"), QStringLiteral("sid-a2"), true, &aliceOther)
        || !world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &bobDevice)
        || !world.login()) {
        out << "set-up failed\n";
        return 1;
    }

    // Alice: compose, then validate, encode and post through the worker, one message at a time.
    qint64 composeNs = 0, postNs = 0;
    TovraUser *bob = World::contact(QStringLiteral("bob"));
    TovraConvo *convo = World::conversation({ bob }, TovraConvo::OneToOne);
    QElapsedTimer clock;
    int sent = 0;
    for (int i = 0; i < messages; ++i) {
        clock.start();
        auto *context = new TovraSendContext(1000, convo,
            TovraMessage::encodeTextBody(QStringLiteral("message %1 on the road").arg(i), convo),
            QList<TovraUser *>());
        composeNs += clock.nsecsElapsed();
        clock.start();
        QSignalSpy done(context, &TovraSendContext::signalRequestCompleted);
        world.queue(context);
        QTest::qWaitFor([&] { return done.count() > 0; }, 60000);
        postNs += clock.nsecsElapsed();
        sent += context->sendState == TovraSendContext::SendDone ? 1 : 0;
        delete context;
    }

    // Bob: one check, every download (decoded as it arrives), then the store.
    qint64 checkNs = 0, downloadNs = 0, storeNs = 0;
    TovraDBAdapter::closeDatabase();
    world.signInAgain(bobDevice.appId);
    world.openDatabase();
    world.storeKeys(bobDevice.appId);
    clock.start();
    TovraMsgCheckContext check(1, SyncOnNormal);
    run(&check);
    const QList<TovraInbox *> stubs = check.takeResults();
    // The sender's key and devices, as the receive road validates them before decoding.
    if (!stubs.isEmpty()) {
        TovraUserValidateUpdate sender({ stubs.first()->getSenderUser() }, true, true, true, 0);
        run(&sender);
    }
    checkNs = clock.nsecsElapsed();
    for (TovraInbox *inbox : stubs) {
        inbox->saveEnabled = false; // the job saves them, as the message service arranges
        inbox->notifyEnabled = false;
    }
    TovraDownloadJobContext job(1, QList<TovraMessage *>(stubs.cbegin(), stubs.cend()));
    clock.start();
    int index = 0;
    for (TovraInbox *inbox : stubs) {
        job.messageDownloaded(inbox);
        TovraMsgDownloadContext download(inbox, &job, index++, SyncOnNormal);
        run(&download);
    }
    downloadNs = clock.nsecsElapsed();
    clock.start();
    for (TovraInbox *inbox : stubs)
        job.messageCommitted(inbox);
    job.saveCommitted();
    storeNs = clock.nsecsElapsed();

    const qint64 total = composeNs + postNs + checkNs + downloadNs + storeNs;
    const double seconds = double(total) / 1e9;
    auto share = [total](qint64 ns) {
        return QString::number(100.0 * double(ns) / double(total), 'f', 1);
    };
    out << "messages sent " << sent << " of " << messages << ", found " << stubs.size()
        << ", decoded " << job.decodedOk.load() << '\n';
    out << "messages per second " << QString::number(double(messages) / seconds, 'f', 1) << " ("
        << QString::number(seconds, 'f', 2) << " s)\n";
    out << "compose " << share(composeNs) << " %\n";
    out << "validate, encode and post " << share(postNs) << " %\n";
    out << "check " << share(checkNs) << " %\n";
    out << "download and decode " << share(downloadNs) << " %\n";
    out << "store " << share(storeNs) << " %\n";
    out.flush();
    world.tearDown();
    return 0;
}
