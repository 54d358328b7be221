#pragma once

// Accounts that recorded their verification video: each device's turn restores its account's
// verify info (the data key and the video's hash), which the core layer keeps per process.
#include "core/api/TovraSession.h"
#include "core/api/TovraSessionVerify.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/ControlTestSupport.h"
#include "core/runtime/TovraRuntimeAccess.h"

#include <QHash>
#include <QSignalSpy>

namespace ControlTest {

class VerifyVideoTurns
{
public:
    explicit VerifyVideoTurns(RoomWorld &world)
        : m_world(world)
    { }

    // Signs the device in and restores its account's verify info, when it has any.
    bool turn(const DeviceAccount &device)
    {
        if (!m_world.become(device.appId))
            return false;
        const QByteArray info = m_verifyInfo.value(device.userName);
        if (!info.isEmpty())
            tovraSetVerifyInfo(QString::fromLatin1(info.toBase64()));
        return true;
    }

    // The program's upload: the video encrypted under a new data key goes to the server, and the
    // account's verify info (that key and the hash of the encrypted video) goes with its messages.
    bool record(const DeviceAccount &device)
    {
        if (!turn(device))
            return false;
        auto *upload = new TovraVerificationDataSetContext(
            "ftypmp42 the video of " + device.userName.toUtf8());
        QSignalSpy uploaded(upload, &TovraVerificationDataSetContext::signalRequestCompleted);
        const bool sent = runtimePostRequest(upload, false, 0) && uploaded.wait(20000)
            && upload->succeeded() && m_world.settle();
        delete upload;
        if (!sent)
            return false;
        const QByteArray info = tovraCommitDefaultVerifyInfo();
        m_verifyInfo.insert(device.userName, info);
        return !info.isEmpty() && !tovraContextVerifyDataKey().isEmpty();
    }

private:
    RoomWorld &m_world;
    QHash<QString, QByteArray> m_verifyInfo; // sealed verify info by user name
};

} // namespace ControlTest
