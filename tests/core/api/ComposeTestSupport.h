#pragma once

// Two accounts on the test server for the composition and send tests: Alice (the data model's
// signed-in user, one device) and Bob (two devices with uploaded one-time keys), plus Carol, whose
// devices stand in for foreign ones. Bob and Carol are imported into Alice's user list with one
// handed-out key per device, as a validation reply leaves them.

#include "core/model/ModelTestSupport.h"
#include "core/model/TovraApp.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraUser.h"

#include <QtTest>

namespace ComposeTest {

using TovraCore::TovraApp;
using TovraCore::TovraConvo;
using TovraCore::TovraUser;

class Accounts
{
public:
    bool setUp()
    {
        if (!fixture.setUp())
            return false;
        auto &server = fixture.server();
        if (!server.createAccount(
                QStringLiteral("bob"), QStringLiteral("pw-b"), QStringLiteral("sid-b1"), &bob1)
            || !server.addDevice(
                QStringLiteral("bob"), QStringLiteral("pw-b"), QStringLiteral("sid-b2"), &bob2)
            || !server.createAccount(
                QStringLiteral("carol"), QStringLiteral("pw-c"), QStringLiteral("sid-c"), &carol))
            return false;
        for (tovratest::DeviceAccount *device : { &bob1, &bob2, &carol }) {
            int status = 0;
            TovraSessionCtx *session = server.signIn(*device, &status);
            if (!session || !uploadKeys(session, device->appId))
                return false;
            m_sessions.append(session);
        }
        setActiveSessionContext(fixture.session());
        return true;
    }

    void tearDown()
    {
        for (TovraSessionCtx *session : qAsConst(m_sessions))
            logoutActiveSession(session);
        m_sessions.clear();
        fixture.tearDown();
    }

    // Before each test: an empty database, Alice's own record, the core library on her session.
    bool open()
    {
        setActiveSessionContext(fixture.session());
        return fixture.openDatabase() && TovraUser::getSelfUser();
    }

    void close() { fixture.closeDatabase(); }

    // The user as the server's validation hands it out: its devices, each with a fresh key.
    TovraUser *contact(const QString &name)
    {
        int status = 0;
        CFStringRef value = qStringToCFString(name);
        ModelTest::UserRecord record(
            activeSessionCreateUserWithUsername(fixture.session(), value, &status));
        CFRelease(value);
        if (!record)
            return nullptr;
        if (record->signingKey)
            CFRelease(record->signingKey);
        record->signingKey = qByteArrayToCFData(fixture.server().userSigningKey(name));
        const QVector<tovratest::DevicePublic> devices = fixture.server().handOut(name);
        record->devices = CFArrayCreateMutable(nullptr, 0, nullptr);
        for (const tovratest::DevicePublic &device : devices) {
            TovraApp app(-1, nullptr);
            app.appIDHash = device.appIdHash;
            app.appIDSec = ModelTest::encrypt(device.appId);
            app.pubKey = device.chain;
            app.pubKey2 = device.deviceId;
            app.ecSigningKeySig = device.nodeSignature;
            CFArrayAppendValue(record->devices, TovraUser::toCoreApp(&app, record->owner));
        }
        TovraUser *user = TovraUser::fromUserStorage(record.get(), true, false);
        if (!user)
            return nullptr;
        for (const tovratest::DevicePublic &device : devices) {
            if (TovraApp *app = user->findApp(device.appIdHash))
                app->transientData1 = device.handedOutKey;
        }
        return user;
    }

    // A stored conversation of the type with those members (Alice's side).
    static TovraConvo *conversation(
        const QList<TovraUser *> &members, qint32 type, qint32 lifetime = 3600)
    {
        int status = 0;
        // Only a one-to-one id comes from its members; rooms and groups get a random one.
        const QString vGroupID
            = generateVGroupID(type == TovraConvo::OneToOne ? members : QList<TovraUser *>(),
                type == TovraConvo::Room, &status);
        if (status != 1 || vGroupID.isEmpty())
            return nullptr;
        return new TovraConvo(vGroupID, QStringLiteral("t"), members, lifetime, type, true, 0);
    }

    // A reply to Alice's post as the server seals it.
    QByteArray postReply(int api, const QString &msgId, qint64 timestamp, int usec)
    {
        return fixture.server().sealReply(fixture.alice.appId,
            QJsonObject { { QStringLiteral("api"), api }, { QStringLiteral("msgid"), msgId },
                { QStringLiteral("ts"), double(timestamp) }, { QStringLiteral("usec"), usec } });
    }

    ModelTest::Fixture fixture;
    tovratest::DeviceAccount bob1, bob2, carol;

private:
    bool uploadKeys(TovraSessionCtx *session, const QString &appId)
    {
        int status = 0;
        CFNumberRef count = cfNumberFromInt(40);
        CFNumberRef now = cfNumberFromLongLong(fixture.clockNow);
        TovraKeygenReceipt *receipt
            = activeSessionGenerateEcKeys(session, count, false, now, &status);
        ModelTest::release({ count, now });
        if (!receipt)
            return false;
        const bool taken = fixture.server().acceptKeyUpload(
            appId, cfStringToQString(receipt->uploadText, false));
        freeKeygenReceipt(receipt);
        return taken;
    }

    QList<TovraSessionCtx *> m_sessions;
};

// A plain text body.
inline QByteArray textBody(const QString &text)
{
    return TovraCore::TovraMessage::encodeTextBody(text, nullptr);
}

} // namespace ComposeTest
