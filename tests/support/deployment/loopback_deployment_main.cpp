// Runs the loopback deployment until interrupted (Ctrl-C), for trying two clients by hand.
//
//   tovra_loopback_deployment <folder> <sid>
//
// Reads the demo accounts' password as the first line of standard input (never from the command
// line, where other users could see it) and makes two demo accounts, "demo-a" and "demo-b", one
// device each, bound to the machine identity <sid> of the client that will open them. Into
// <folder> (made owner-only) it writes "server.pem", the certificate a client pins, and per device
// "<user>.json" with what the client stores for the device (Base64 values; the password is not
// among them). The server forgets everything when it stops. The program itself cannot take such
// a device in yet; scripted core-layer clients can. Prints the address the clients use.

#include "support/deployment/TovraLoopbackDeployment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>

namespace {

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: tovra_loopback_deployment <folder> <sid>\n";
        return 2;
    }
    const QString folder = args.at(1);
    const QString sid = args.at(2);
    const QString password = QTextStream(stdin).readLine();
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

    // Its own root too, so that a client can trust it by adding "server.pem" to its authorities.
    const TestCertificate certificate = makeTestCertificate(QStringLiteral("localhost"), true);
    tovratest::TovraLoopbackDeployment deployment(certificate);
    if (!certificate.isValid() || !deployment.start()) {
        err << "cannot start the deployment\n";
        return 1;
    }
    const QDir dir(folder);
    if (!writePrivate(
            dir.filePath(QStringLiteral("server.pem")), certificate.certificate.toPem())) {
        err << "cannot write into " << folder << '\n';
        return 1;
    }
    for (const QString &user : { QStringLiteral("demo-a"), QStringLiteral("demo-b") }) {
        tovratest::DeviceAccount device;
        if (!deployment.createAccount(user, password, sid, &device)
            || !writePrivate(dir.filePath(user + QStringLiteral(".json")), deviceFile(device))) {
            err << "cannot make the account " << user << '\n';
            return 1;
        }
    }
    out << "address " << deployment.address() << '\n'
        << "api " << deployment.apiBaseUrl() << '\n'
        << "object store " << deployment.storage().url() << '\n'
        << "switchboard " << deployment.switchboardAddress() << '\n'
        << "devices and certificate in " << QDir(folder).absolutePath() << '\n';
    out.flush();
    return app.exec();
}
