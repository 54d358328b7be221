// Qt Quick Test runner of the front end's roads: the real front-end controller over the real
// application controller, talking to the loopback deployment with two accounts ("alice" signs in
// on this machine, "bob" is the other party). Each test file hands the controller the stand-in
// windows of tests/ui/front/stubs and reads, through the object "loopbackServer", the requests
// the server saw. One runtime per process: CTest runs each file in its own process.

#include "app/support/TovraQuickWorld.h"
#include "core/api/TovraSession.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraConvoList.h"
#include "crypto/tovra_byte_buffer.h"
#include "crypto/tovra_crypto_engine.h"
#include "crypto/tovra_descriptors.h"
#include "crypto/tovra_kdf.h"
#include "support/TovraTestHosts.h"
#include "ui/front/tovraQuickMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

namespace {

const QList<TovraMainTest::QuickWorld::Account> kAccounts {
    { QStringLiteral("alice"), QStringLiteral("pw-alice-1") }, // test values only
    { QStringLiteral("bob"), QStringLiteral("pw-bob-1") },
};

TovraMainTest::QuickWorld &quickWorld()
{
    static TovraMainTest::QuickWorld world;
    return world;
}

} // namespace

// What QML sees of the server and of the session under test.
class LoopbackServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int requestCount READ requestCount)
    Q_PROPERTY(int waitMs READ waitMs CONSTANT)
    Q_PROPERTY(int applicationState READ applicationState)

public:
    LoopbackServer()
    {
        if (!quickWorld().world.deployment)
            return;
        tovratest::TovraDeploymentSwitchboard &board = quickWorld().world.deployment->switchboard();
        connect(&board, &tovratest::TovraDeploymentSwitchboard::loginAccepted, this,
            [this](const QString &appId) { m_appId = appId; });
    }

    int requestCount() const { return requests().size(); }
    int waitMs() const { return TovraMainTest::kWaitMs; }

    Q_INVOKABLE QString userName(int account) const { return kAccounts.value(account).first; }
    Q_INVOKABLE QString password(int account) const { return kAccounts.value(account).second; }

    // The paths (below the API folder) of the requests from index since on.
    Q_INVOKABLE QStringList pathsSince(int since) const
    {
        QStringList out;
        const auto all = requests();
        for (int i = qMax(0, since); i < all.size(); ++i)
            out.append(shortPath(all.at(i).path));
        return out;
    }
    Q_INVOKABLE int countSince(const QString &path, int since) const
    {
        return pathsSince(since).count(path);
    }
    // The user record of an account on this device, made from its name as a directory pick
    // makes it; its id as the screens pass it.
    Q_INVOKABLE QString userId(const QString &name) const
    {
        TovraCore::TovraUser *user = TovraCore::TovraUser::findByName(name);
        if (!user) {
            int status = 0;
            user = TovraCore::TovraUser::createUserWithUsername(name, &status);
        }
        return user ? user->userId() : QString();
    }
    // While on, the server answers the self-info request (the device list) with an error 500.
    Q_INVOKABLE void failSelfInfo(bool fail)
    {
        tovratest::TovraLoopbackDeployment &deployment = *quickWorld().world.deployment;
        const QByteArray path("/getSelfInfo.php");
        if (fail && !m_selfInfo) {
            m_selfInfo = deployment.endpoint(path);
            deployment.addEndpoint(path, [](const tovratest::TovraLoopbackDeployment::Request &) {
                tovratest::TovraLoopbackDeployment::Reply refusal;
                refusal.status = 500;
                return refusal;
            });
        } else if (!fail && m_selfInfo) {
            deployment.addEndpoint(path, m_selfInfo);
            m_selfInfo = nullptr;
        }
    }
    // The network's longest burn-on-read time in seconds (0: none), as its settings set it.
    Q_INVOKABLE void setMaxMessageBOR(int seconds)
    {
        TovraTestHosts::shared().model.on_maxMessageBOR = [seconds] { return seconds; };
    }
    Q_INVOKABLE bool convoExists(const QString &vgroupID) const
    {
        return TovraCore::TovraConvo::findConvo(vgroupID) != nullptr;
    }
    // What this device holds of a conversation: type, title, purpose, expiry, burn-on-read, muted
    // flag, member and moderator counts and the ids of its messages; empty when it has none.
    Q_INVOKABLE QVariantMap convo(const QString &vgroupID) const
    {
        TovraCore::TovraConvo *convo = TovraCore::TovraConvo::findConvo(vgroupID);
        if (!convo)
            return {};
        convo->getMessages();
        return { { QStringLiteral("type"), convo->convoType },
            { QStringLiteral("title"), convo->getVGroupTag() },
            { QStringLiteral("purpose"), convo->roomPurpose },
            { QStringLiteral("ttl"), convo->destructTime }, { QStringLiteral("bor"), convo->bor },
            { QStringLiteral("muted"), convo->isMuted() },
            { QStringLiteral("members"), convo->m_users.size() },
            { QStringLiteral("masters"), convo->masters().size() },
            { QStringLiteral("messages"), convo->messageList.getKeys() } };
    }
    // The conversations of a type this device lists.
    Q_INVOKABLE QStringList convoIds(int type) const
    {
        QStringList out;
        for (const QString &id : TovraCore::TovraConvo::getConvoList()->getKeys()) {
            TovraCore::TovraConvo *convo = TovraCore::TovraConvo::findConvo(id);
            if (convo && convo->convoType == type)
                out.append(id);
        }
        return out;
    }
    // This device's app id, as the switchboard saw it log in.
    Q_INVOKABLE QString ownAppId() const { return m_appId; }
    int applicationState() const { return int(quickWorld().world.state()); }

    // A company network that invites the signed-in account; the network the server has it in.
    Q_INVOKABLE void inviteToNetwork(const QString &networkId, const QString &name)
    {
        tovratest::TovraAccountTestServer &server
            = quickWorld().world.deployment->accountSecurity();
        tovratest::NetworkRecord network;
        network.id = networkId;
        network.name = name;
        server.addNetwork(network);
        server.invite(userName(0), networkId);
    }
    Q_INVOKABLE QString networkOf(const QString &name) const
    {
        return quickWorld().world.deployment->accountSecurity().networkOf(name);
    }
    // The code the server sent to a phone number linked and not yet confirmed.
    Q_INVOKABLE QString pendingCode(const QString &value) const
    {
        return quickWorld().world.deployment->accountSecurity().pendingCode(userName(0), value);
    }
    Q_INVOKABLE bool deviceSuspended(const QString &appId) const
    {
        return quickWorld().world.deployment->accountSecurity().deviceDetails(appId).suspended;
    }

    // A bootstrap file in the test's folder: sealed with the passphrase as the administration
    // tool seals it, or as it stands when the passphrase is empty. Its file URL.
    Q_INVOKABLE QString bootstrapFile(
        const QString &name, const QString &text, const QString &passphrase)
    {
        QByteArray contents = text.toUtf8();
        if (!passphrase.isEmpty()) {
            tovra_crypto_engine engine;
            tovra_crypto_engine_default(&engine);
            tovra_kdf kdf;
            tovra_cipher cipher;
            if (!tovra_kdf_descriptor(1, &kdf) || !tovra_cipher_by_id(0, &cipher))
                return QString();
            const QByteArray pass = passphrase.toUtf8();
            tovra_byte_buffer *data
                = tovra_byte_buffer_create(contents.constData(), uint32_t(contents.size()));
            tovra_byte_buffer *key
                = tovra_byte_buffer_create(pass.constData(), uint32_t(pass.size()));
            tovra_byte_buffer *sealed = tovra_seal_with_passphrase(&engine, kdf, cipher, data, key);
            contents = sealed
                ? QByteArray(reinterpret_cast<const char *>(sealed->bytes), int(sealed->length))
                : QByteArray();
            tovra_byte_buffer_destroy(&data);
            tovra_byte_buffer_destroy(&key);
            tovra_byte_buffer_destroy(&sealed);
            if (contents.isEmpty())
                return QString();
        }
        QFile file(m_files.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return QString();
        return QUrl::fromLocalFile(file.fileName()).toString();
    }

    // The deployment's host and port, as a bootstrap file names its server.
    Q_INVOKABLE QString serviceHost() const
    {
        const QUrl address(quickWorld().world.deployment->address());
        return address.host() + QLatin1Char(':') + QString::number(address.port());
    }
    // The file of a file URL as the program names it to the user.
    Q_INVOKABLE QString nativePath(const QString &url) const
    {
        return QDir::toNativeSeparators(QUrl(url).toLocalFile());
    }
    Q_INVOKABLE bool removeFile(const QString &url) const
    {
        return QFile::remove(QUrl(url).toLocalFile());
    }

    // The switchboard drops this device's channel: the session is offline until it is back.
    Q_INVOKABLE void dropSwitchboard()
    {
        quickWorld().world.deployment->switchboard().dropConnections(m_appId);
    }

    // The controller ends while the file's engine still exists.
    Q_INVOKABLE void shutDown() { quickWorld().tearDown(); }

private:
    static QList<tovratest::TovraLoopbackDeployment::Request> requests()
    {
        return quickWorld().world.deployment ? quickWorld().world.deployment->requests()
                                             : QList<tovratest::TovraLoopbackDeployment::Request>();
    }
    static QString shortPath(const QByteArray &path)
    {
        QString text = QString::fromUtf8(path);
        const QString api = QString::fromLatin1(tovratest::TovraLoopbackDeployment::kApiPath);
        if (text.startsWith(api))
            text = text.mid(api.size());
        return text.section(QLatin1Char('?'), 0, 0);
    }

    QString m_appId;
    tovratest::TovraLoopbackDeployment::Endpoint m_selfInfo; // the real one while failSelfInfo
    QTemporaryDir m_files;
};

// The harness of a file: hands the stand-in windows to the controller.
class FrontRoads : public QObject
{
    Q_OBJECT
public:
    explicit FrontRoads(tovraQuickMain *front)
        : m_front(front)
    { }
    Q_INVOKABLE QUrl stub(const QString &name) const
    {
        return QUrl::fromLocalFile(QStringLiteral(TOVRA_FRONT_STUBS_DIR "/") + name);
    }
    Q_INVOKABLE bool attach(QObject *mainRoot, QObject *callRoot)
    {
        if (!m_front)
            return false;
        m_front->attachScenes(mainRoot, callRoot);
        return true;
    }

private:
    QPointer<tovraQuickMain> m_front;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        m_ready = quickWorld().setUp("tst_front_road_quick", kAccounts);
        if (!m_ready)
            qWarning("The loopback deployment or the accounts could not be set up");
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // One controller per process: a second file in the same run gets no controller.
        tovraQuickMain *front = nullptr;
        if (m_ready && !m_started) {
            m_started = true;
            front = quickWorld().start(engine);
        }
        if (!front)
            qWarning("No controller for this file: run one file per process");
        QQmlContext *context = engine->rootContext();
        auto *server = new LoopbackServer;
        auto *roads = new FrontRoads(front);
        context->setContextProperty(QStringLiteral("loopbackServer"), server);
        context->setContextProperty(QStringLiteral("frontRoads"), roads);
        connect(engine, &QObject::destroyed, server, [server, roads] {
            delete server;
            delete roads;
        });
    }
    void cleanupTestCase()
    {
        // A file that did not shut its controller down ends here (its engine already gone).
        if (quickWorld().front || quickWorld().world.deployment)
            quickWorld().tearDown();
    }

private:
    bool m_ready = false;
    bool m_started = false;
};

// The application controller is a window: the runner needs a widget application.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "tst_front_road_quick", nullptr, &setup);
}

#include "main.moc"
