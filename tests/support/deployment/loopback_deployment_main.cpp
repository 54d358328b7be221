// Runs the loopback deployment until interrupted (Ctrl-C), for trying clients by hand and for the
// end-to-end tests. A test deployment: it forgets everything when it stops.
//
//   tovra_loopback_deployment [--user-settings <json>] [--self-provisioning <json>]
//       [--sso <network>] <folder> <sid> [<sid>...]
//
// --user-settings hands every sign-in the network's settings for its users, a JSON object (rooms
// allowed, expiry limits...), as a network's server does. --self-provisioning sets up company
// registrations (see setUpSelfProvisioning below).
// --sso makes <network> a company network whose users sign on through an identity provider on
// 127.0.0.1 (same certificate as the server). Its sign-in page asks for the user name: any name
// given there is vouched for, and its first sign-on provisions the account. It prints
// "sso <network> <issuer>" before "ready".
// One client per machine identity <sid>. For client i it keeps the name "demo<i>" for a program:
// the program's first sign-in registers the account with the network's registration token and the
// password typed in. For scripted core-layer clients it makes the account "peer<i>" with one device
// bound to the i-th <sid>, which others can write to; its password is the first line of standard
// input (never the command line, where other users could see it). Into <folder> (made owner-only)
// it writes "bootstrap.json", the bootstrap document a program loads (the server's address, the
// certificate it pins, the registration key and the network's registration token),
// "bootstrap.tovra", the same sealed with the accounts' password, "server.pem", the certificate
// alone, and "peer<i>.json", what a client stores for the device (Base64 values; the password is
// not among them). It prints the address, the conference relay's ("relay 127.0.0.1:<port>", where
// every call set up here meets), the bootstrap file and the sealed one, a
// line "account demo<i>" and "device peer<i> <file>" per client, and "ready". After that, one line
// per API request ("request <path>", then the sending device's user name when it names one), per
// object stored ("stored <name> <bytes>") and per account terminated ("terminated <user>"), so
// that a driver can tell what reached it. The lines of standard input after the password are
// commands (networks and invitations made while it runs, see TovraDeploymentCommands.h), each
// answered with a line "answer <tag> <result>".

#include "crypto/tovra_byte_buffer.h"
#include "crypto/tovra_crypto_engine.h"
#include "crypto/tovra_descriptors.h"
#include "crypto/tovra_kdf.h"
#include "support/deployment/TovraDeploymentCommands.h"
#include "support/deployment/TovraLoopbackDeployment.h"
#include "support/deployment/TovraLoopbackOidcProvider.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QUrl>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using D = tovratest::TovraLoopbackDeployment;

int g_signalPipe[2] = { -1, -1 };

void onEndSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// Ctrl-C, a terminal closed or a driver's terminate end the run as its end does, so that the
// object store's folder and whatever else the deployment keeps on disk go with it.
bool quitOnEndSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        app.quit();
    });
    struct sigaction action
    {
    };
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction(signal, &action, nullptr);
    return true;
}

bool writePrivate(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(content);
    return file.commit();
}

QByteArray deviceFile(const tovratest::DeviceAccount &d)
{
    auto b64 = [](const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); };
    const QJsonObject json { { QStringLiteral("userName"), d.userName },
        { QStringLiteral("sid"), d.sid }, { QStringLiteral("appId"), d.appId },
        { QStringLiteral("userNameSealed"), b64(d.userNameSealed) },
        { QStringLiteral("appIdSealed"), b64(d.appIdSealed) },
        { QStringLiteral("ePrivateKey"), b64(d.ePrivateKey) },
        { QStringLiteral("userSigningKey"), b64(d.userSigningKey) },
        { QStringLiteral("refreshKey"), b64(d.refreshKey) },
        { QStringLiteral("verifyInfo"), b64(d.verifyInfo) },
        { QStringLiteral("lastApid"), double(d.lastApid) },
        { QStringLiteral("keyBlob"), b64(d.keyBlob) },
        { QStringLiteral("deviceSettings"), b64(d.deviceSettings) } };
    return QJsonDocument(json).toJson();
}

// The bootstrap document of this deployment, as a client's bootstrap loader reads it.
QByteArray bootstrapFile(
    tovratest::TovraLoopbackDeployment &deployment, const QString &token, bool emailUserIds)
{
    const QUrl address(deployment.address());
    const QString host = address.host() + QLatin1Char(':') + QString::number(address.port());
    const QJsonObject json { { QStringLiteral("serviceHost"), host },
        { QStringLiteral("serviceSSLKeys"),
            QJsonArray {
                QString::fromLatin1(deployment.certificate().certificate.toDer().toBase64()) } },
        { QStringLiteral("serviceRegKeys"),
            QJsonArray { QString::fromLatin1(deployment.signIns().registrationPublicKeyPem()) } },
        { QStringLiteral("regToken"), token } };
    QJsonObject document = json;
    // A network whose users are known by their e-mail addresses (company self-registration).
    if (emailUserIds)
        document.insert(QStringLiteral("usernameMode"), 1);
    return QJsonDocument(document).toJson();
}

// The company network signed on through the provider: its client registration, the redirect
// the embedded browser catches, and the devices' wait for each other at the socket service.
bool startSso(tovratest::TovraLoopbackDeployment &deployment,
    tovratest::TovraLoopbackOidcProvider &provider, const QString &network)
{
    if (!provider.start())
        return false;
    const QString clientId = QStringLiteral("tovra-desktop");
    // Made afresh: a client secret of a desktop program is no secret, but nothing fixed either.
    const QString secret
        = QString::fromLatin1(QByteArray::number(QRandomGenerator::system()->generate64(), 16));
    provider.setClient(clientId, secret);
    provider.setAsksForUser(true);
    deployment.sso().addNetwork(network,
        { provider.issuer(), clientId, secret, QStringLiteral("tovrasso://oidc"), QString() });
    tovratest::TovraLoopbackOidcProvider *issuer = &provider;
    deployment.sso().setTokenOwner([issuer, network](const QString &id, const QString &token) {
        return id == network ? issuer->tokenOwner(token) : QString();
    });
    deployment.sso().setPushDeviceEndpoint(deployment.socketBaseUrl());
    return !deployment.socketBaseUrl().isEmpty();
}

// The bootstrap document sealed with a passphrase, as a network's administrator hands it out; the
// cheapest derivation, the one a client's bootstrap loader expects. Empty on failure.
QByteArray sealedBootstrapFile(const QByteArray &document, const QString &passphrase)
{
    tovra_crypto_engine engine;
    tovra_crypto_engine_default(&engine);
    tovra_kdf kdf;
    tovra_cipher cipher;
    if (!tovra_kdf_descriptor(1, &kdf) || !tovra_cipher_by_id(0, &cipher))
        return {};
    const QByteArray pass = passphrase.toUtf8();
    tovra_byte_buffer *data
        = tovra_byte_buffer_create(document.constData(), uint32_t(document.size()));
    tovra_byte_buffer *key = tovra_byte_buffer_create(pass.constData(), uint32_t(pass.size()));
    tovra_byte_buffer *sealed
        = data && key ? tovra_seal_with_passphrase(&engine, kdf, cipher, data, key) : nullptr;
    QByteArray out;
    if (sealed)
        out = QByteArray(reinterpret_cast<const char *>(sealed->bytes), int(sealed->length));
    tovra_byte_buffer_destroy(&data);
    tovra_byte_buffer_destroy_zero(&key);
    tovra_byte_buffer_destroy(&sealed);
    return out;
}

// The company registrations a test walks through: invitation codes (with the number each names),
// the step list, whether an address is confirmed at its first check, the networks and which
// account each invites ("emailUserIds" true also makes the bootstrap document name its users by
// e-mail address). Every texted code is printed, "texted <number> <code>", as the user's phone
// would show it.
void setUpSelfProvisioning(
    tovratest::TovraLoopbackDeployment &deployment, const QJsonObject &setup, QTextStream &out)
{
    tovratest::TovraSelfProvisioningTestServer &server = deployment.selfProvisioning();
    for (const QJsonValue &invite : setup.value(QStringLiteral("invites")).toArray()) {
        const QJsonObject i = invite.toObject();
        server.addInviteCode(
            i.value(QStringLiteral("code")).toString(), i.value(QStringLiteral("cell")).toString());
    }
    if (setup.contains(QStringLiteral("steps"))) {
        QList<int> steps;
        for (const QJsonValue &step : setup.value(QStringLiteral("steps")).toArray())
            steps.append(step.toInt());
        server.setSteps(steps);
    }
    server.setConfirmAtFirstCheck(setup.value(QStringLiteral("confirmAtFirstCheck")).toBool());
    for (const QJsonValue &network : setup.value(QStringLiteral("networks")).toArray()) {
        const QJsonObject n = network.toObject();
        tovratest::NetworkRecord record;
        record.id = n.value(QStringLiteral("id")).toString();
        record.name = n.value(QStringLiteral("name")).toString();
        for (const QJsonValue &admin : n.value(QStringLiteral("admins")).toArray())
            record.admins.append(admin.toString());
        deployment.accountSecurity().addNetwork(record);
    }
    for (const QJsonValue &invitation : setup.value(QStringLiteral("networkInvites")).toArray()) {
        const QJsonObject i = invitation.toObject();
        deployment.accountSecurity().invite(i.value(QStringLiteral("user")).toString(),
            i.value(QStringLiteral("network")).toString());
    }
    server.setTextedHandler([&out](const QString &cell, const QString &code) {
        out << "texted " << cell << ' ' << code << '\n';
        out.flush();
    });
}

// --profiles: {"<user>": {"firstName": ..., "lastName": ...}}, the names others see of them.
void setUpProfiles(tovratest::TovraLoopbackDeployment &deployment, const QJsonObject &profiles)
{
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
        const QJsonObject names = it.value().toObject();
        tovratest::UserProfile profile;
        profile.firstName = names.value(QStringLiteral("firstName")).toString();
        profile.lastName = names.value(QStringLiteral("lastName")).toString();
        // A program that has seen no profile yet asks with no stamp: this one is newer.
        profile.modified = QDateTime::currentSecsSinceEpoch();
        deployment.accounts().setProfile(it.key(), profile);
    }
}

// The first line of standard input, read byte by byte: the command lines that may follow it
// stay unread for the command channel.
QString readFirstLine()
{
    QByteArray line;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line.append(c);
    return QString::fromUtf8(line);
}

// The lines that come after the password, each answered (see TovraDeploymentCommands.h). Ends
// quietly when the input closes.
void listenForCommands(
    tovratest::TovraDeploymentCommands &commands, QTextStream &out, QCoreApplication &app)
{
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app,
        [notifier, &commands, &out, pending = QByteArray()]() mutable {
            char buffer[4096];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                notifier->setEnabled(false);
                return;
            }
            pending.append(buffer, int(got));
            int end = 0;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QString answer = commands.answer(QString::fromUtf8(pending.left(end)));
                pending.remove(0, end + 1);
                if (!answer.isEmpty()) {
                    out << answer << '\n';
                    out.flush();
                }
            }
        });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    QJsonObject userSettings;
    QJsonObject selfProvisioning;
    QJsonObject profiles;
    QString ssoNetwork;
    while (args.size() > 2 && args.at(1).startsWith(QLatin1String("--"))) {
        const QString option = args.at(1);
        const QString value = args.at(2);
        if (option == QLatin1String("--user-settings")
            || option == QLatin1String("--self-provisioning")
            || option == QLatin1String("--profiles")) {
            QJsonParseError parseError {};
            const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8(), &parseError);
            if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
                err << option << " takes a JSON object\n";
                return 2;
            }
            (option == QLatin1String("--user-settings")     ? userSettings
                    : option == QLatin1String("--profiles") ? profiles
                                                            : selfProvisioning)
                = document.object();
        } else if (option == QLatin1String("--sso") && !value.isEmpty()) {
            ssoNetwork = value;
        } else {
            err << "unknown option " << option << '\n';
            return 2;
        }
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    if (args.size() < 3) {
        err << "usage: tovra_loopback_deployment [--user-settings <json>] "
               "[--self-provisioning <json>] [--profiles <json>] [--sso <network>] <folder> <sid> "
               "[<sid>...]\n";
        return 2;
    }
    const QString folder = args.at(1);
    const QStringList sids = args.mid(2);
    const QString password = readFirstLine();
    if (password.isEmpty()) {
        err << "give the accounts' password as the first line of standard input\n";
        return 2;
    }
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        err << "cannot make the folder " << folder << '\n';
        return 1;
    }

    if (!quitOnEndSignals(app)) {
        err << "cannot watch for signals\n";
        return 1;
    }
    // Its own root too, so that a client can trust it by adding "server.pem" to its authorities.
    const TestCertificate certificate = makeTestCertificate(QStringLiteral("localhost"), true);
    tovratest::TovraLoopbackDeployment deployment(certificate);
    deployment.setUserSettings(userSettings);
    // A program's look-up of a name nobody has learns so, as from a network's server.
    deployment.accounts().setReportsSearchMisses(true);
    if (!certificate.isValid() || !deployment.start()) {
        err << "cannot start the deployment\n";
        return 1;
    }
    tovratest::TovraLoopbackOidcProvider provider(certificate);
    if (!ssoNetwork.isEmpty() && !startSso(deployment, provider, ssoNetwork)) {
        err << "cannot start the identity provider\n";
        return 1;
    }
    const QDir dir(folder);
    // The network's registration token: a device of this network registers with it (made afresh:
    // whoever holds it can add devices to the demo accounts whose password they know).
    const QString token
        = QString::fromLatin1(QByteArray::number(QRandomGenerator::system()->generate64(), 16)
            + QByteArray::number(QRandomGenerator::system()->generate64(), 16));
    const bool emailUserIds = selfProvisioning.value(QStringLiteral("emailUserIds")).toBool();
    const QString bootstrap = dir.absoluteFilePath(QStringLiteral("bootstrap.json"));
    // The same document sealed with the accounts' password, for loading through a passphrase.
    const QString sealedBootstrap = dir.absoluteFilePath(QStringLiteral("bootstrap.tovra"));
    const QByteArray sealed
        = sealedBootstrapFile(bootstrapFile(deployment, token, emailUserIds), password);
    if (!writePrivate(dir.filePath(QStringLiteral("server.pem")), certificate.certificate.toPem())
        || !writePrivate(bootstrap, bootstrapFile(deployment, token, emailUserIds))
        || sealed.isEmpty() || !writePrivate(sealedBootstrap, sealed)) {
        err << "cannot write into " << folder << '\n';
        return 1;
    }
    // Names the default name rule accepts (letters and digits only). A program signs in to
    // "demo<i>" from a machine of its own: its first sign-in registers the account with the
    // network's registration token and the password it was given. Scripted clients take in the
    // device files of "peer<i>", an account made here with the password from standard input.
    QStringList users;
    QStringList peers;
    deployment.selfProvisioning().setNetworkToken(token);
    for (int i = 0; i < sids.size(); ++i) {
        const QString user = QStringLiteral("demo%1").arg(i + 1);
        deployment.selfProvisioning().addRegistrationToken(user, token);
        users << user;
        const QString peer = QStringLiteral("peer%1").arg(i + 1);
        tovratest::DeviceAccount device;
        if (!deployment.createAccount(peer, password, sids.at(i), &device)
            || !deployment.uploadMessageKeys(device, 16)
            || !writePrivate(dir.filePath(peer + QStringLiteral(".json")), deviceFile(device))) {
            err << "cannot make the account " << peer << '\n';
            return 1;
        }
        // Its name is taken for a registration, as on a real server.
        deployment.registrations().reserveName(peer);
        peers << peer;
    }
    setUpProfiles(deployment, profiles);
    setUpSelfProvisioning(deployment, selfProvisioning, out);
    out << "address " << deployment.address() << '\n'
        << "api " << deployment.apiBaseUrl() << '\n'
        << "object store " << deployment.storage().url() << '\n'
        << "switchboard " << deployment.switchboardAddress() << '\n'
        << "relay " << deployment.relayAddress() << '\n'
        << "bootstrap " << bootstrap << '\n'
        << "sealed bootstrap " << sealedBootstrap << '\n';
    if (!ssoNetwork.isEmpty())
        out << "sso " << ssoNetwork << ' ' << provider.issuer() << '\n';
    for (const QString &user : qAsConst(users))
        out << "account " << user << '\n';
    for (const QString &peer : qAsConst(peers))
        out << "device " << peer << ' ' << dir.absoluteFilePath(peer + QStringLiteral(".json"))
            << '\n';
    out << "ready\n";
    out.flush();
    QObject::connect(&deployment.http(), &LoopbackHttpServer::requestReceived, &app,
        [&out, &deployment](const QByteArray &path) {
            // The request just received is the last one kept; its sender, when a device signed it.
            const QList<LoopbackHttpServer::Request> all = deployment.requests();
            const auto *device = all.isEmpty()
                ? nullptr
                : deployment.device(QString::fromUtf8(D::part(all.last(), "json_id")));
            out << "request " << QString::fromLatin1(path);
            if (device)
                out << ' ' << device->userName;
            out << '\n';
            out.flush();
        });
    QObject::connect(&deployment, &tovratest::TovraLoopbackDeployment::accountTerminated, &app,
        [&out](const QString &userName) {
            out << "terminated " << userName << '\n';
            out.flush();
        });
    tovratest::TovraDeploymentCommands commands(deployment);
    listenForCommands(commands, out, app);
    QObject::connect(&deployment.storage(), &tovratest::TovraDeploymentStorage::objectStored, &app,
        [&out, &deployment](const QString &bucket, const QString &name) {
            out << "stored " << name << ' ' << deployment.storage().object(bucket, name).size()
                << '\n';
            out.flush();
        });
    return app.exec();
}
