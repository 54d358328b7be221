// Pushed messages through the commit worker: 10,000 text messages from Alice to Bob's device, as
// the switchboard hands them over during a login sync, are decoded, committed and stored in
// batches into a database that already holds 100,000 messages. Composing them and filling the
// database are not timed. Prints messages per second; asserts nothing.
// Every message costs at least its packet's P-521 signature check and one P-521 key agreement
// (about 0.4 ms and 0.23 ms on a current server core): one core commits at most about 1,600
// messages per second, whatever the rest costs.

#include "core/api/TovraUserValidation.h"
#include "core/transport/MessageServiceTestSupport.h"
#include "core/transport/TovraMessageCommitThread.h"
#include "core/transport/TovraMessageService.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>

using namespace TransportTest;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const int messages = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int stored = argc > 2 ? QByteArray(argv[2]).toInt() : 100000;

    World world;
    DeviceAccount aliceOther, bobDevice;
    if (!world.setUp(QStringLiteral("bench_message_commit"))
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

    auto service = std::make_unique<TovraMessageService>();
    service->login();
    if (!QTest::qWaitFor([&] { return service->serviceState() == ServiceLoggedIn; }, 10000)) {
        out << "service login failed\n";
        return 1;
    }
    TovraMessageCommitThread *worker = service->commitWorker();
    QElapsedTimer clock;
    clock.start();
    for (TovraInbox *message : qAsConst(pushed))
        service->commitMessage(2, message, nullptr); // the login sync
    service->commitMessage(3, nullptr, nullptr);
    runOn(worker, [] {}); // everything handed over has run
    const qint64 ms = clock.elapsed();

    const int rows = World::count(
        QStringLiteral("Tovra_Message WHERE state = ? AND msgID NOT LIKE 'stored-%'"),
        { int(TovraMessage::Downloaded) });
    out << messages << " pushed messages committed (" << rows << " stored) into " << stored
        << " stored messages in " << ms << " ms: " << (ms > 0 ? qint64(messages * 1000.0 / ms) : 0)
        << " messages/s\n";
    service.reset();
    delete validation;
    world.tearDown();
    return rows == messages ? 0 : 2;
}
