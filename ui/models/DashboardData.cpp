/*
 * Holds session-wide values for QML and announces changes to them. Most setters pass through one
 * compare-then-emit helper, while the call state is compared as a pair and the online flag and
 * sign-on error are announced on every write. The online flag arrives through a connection that
 * the constructor finds by signature in the parent's meta-object. Camera and microphone presence
 * is found lazily: the getters share one probe, which caches its result in mutable members.
 */
#include "ui/models/DashboardData.h"

#include "core/api/TovraSession.h"
#include "ui/TovraUiLog.h"

#include <QAudioDeviceInfo>
#include <QCameraInfo>
#include <QMetaMethod>

namespace {

// Compare-then-emit, the rule of every setter but the single-sign-on error's.
template <typename T>
void assign(DashboardData *self, T &member, const T &value, void (DashboardData::*changed)())
{
    // An equal value ends here, so a binding that writes back what it read cannot loop. QString
    // treats null and empty as equal, so clearing a string that was never set announces nothing.
    if (member == value)
        return;
    // Stored before the signal, because directly connected slots and bindings call the getter
    // during the emit and must read the new value.
    member = value;
    emit(self->*changed)();
}

} // namespace

DashboardData::DashboardData(QObject *parent)
    : QObject(parent)
{
    qCDebug(lcUi) << "created DashboardData";
    // The parent is named by what it declares, not by its class: this library sits below the
    // application controller.
    if (parent) {
        // metaObject() is virtual: while the parent's constructor is still running, it describes
        // the class being constructed, so a signal declared in a further derived class would not
        // be found.
        const QMetaObject *meta = parent->metaObject();
        const int signal = meta->indexOfSignal("signalOnlineFlag(bool)");
        // Both methods are looked up by text, so renaming the slot or changing its parameter still
        // compiles but breaks the link at run time.
        const int slot = metaObject()->indexOfSlot("slotOnlineFlag(bool)");
        if (signal >= 0)
            connect(parent, meta->method(signal), this, metaObject()->method(slot));
        else
            qCDebug(lcUi) << "DashboardData: the parent does not report the online flag";
    }
}

bool DashboardData::microphoneExists() const
{
    probeDevices();
    return m_microphoneExists;
}

bool DashboardData::cameraExists() const
{
    probeDevices();
    return m_cameraExists;
}

void DashboardData::probeDevices() const
{
    // Both getters come through here, so whichever is read first pays for listing cameras and
    // audio inputs, and later reads of either return the cached flags.
    if (m_devicesProbed)
        return;
    // Set before the listing, so a machine without devices is not probed again on each read.
    m_devicesProbed = true;
    const QList<QCameraInfo> cameras = QCameraInfo::availableCameras();
    for (const QCameraInfo &camera : cameras) {
        qCDebug(lcUi) << "Found camera device: " << camera.description();
        m_cameraExists = true;
    }
    const QList<QAudioDeviceInfo> inputs = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
    for (const QAudioDeviceInfo &input : inputs) {
        qCDebug(lcUi) << "Found audio input device: " << input.deviceName();
        m_microphoneExists = true;
    }
}

void DashboardData::setIsServerConnected(bool value)
{
    assign(this, m_isServerConnected, value, &DashboardData::isServerConnectedChanged);
}

void DashboardData::setMyUserId(const QString &value)
{
    assign(this, m_myUserId, value, &DashboardData::myUserIdChanged);
}

void DashboardData::setLoginAnimation(bool value)
{
    assign(this, m_loginAnimation, value, &DashboardData::loginAnimationChanged);
}

// The notify signal has a different stem from the property, loginLegacyMigrationChanged, and QML
// handlers must use that name.
void DashboardData::setLegacyUserMigrating(bool value)
{
    assign(this, m_legacyUserMigrating, value, &DashboardData::loginLegacyMigrationChanged);
}

void DashboardData::setLoginCompleted(bool value)
{
    assign(this, m_loginCompleted, value, &DashboardData::loginCompletedChanged);
}

void DashboardData::setBrandedProdName(const QString &value)
{
    assign(this, m_brandedProdName, value, &DashboardData::brandedProdNameChanged);
}

void DashboardData::setMyFirstName(const QString &value)
{
    assign(this, m_myFirstName, value, &DashboardData::myFirstNameChanged);
}

void DashboardData::setMyLastName(const QString &value)
{
    assign(this, m_myLastName, value, &DashboardData::myLastNameChanged);
}

void DashboardData::setMyDisplayName(const QString &value)
{
    assign(this, m_myDisplayName, value, &DashboardData::myDisplayNameChanged);
}

void DashboardData::setVersion(const QString &value)
{
    assign(this, m_version, value, &DashboardData::versionChanged);
}

void DashboardData::setProfilePic(const QString &value)
{
    assign(this, m_profilePic, value, &DashboardData::profilePicChanged);
}

void DashboardData::setJoinedNetworkName(const QString &value)
{
    assign(this, m_joinedNetworkName, value, &DashboardData::joinedNetworkNameChanged);
}

void DashboardData::setJoinedNetworkAdmin(const QString &value)
{
    assign(this, m_joinedNetworkAdmin, value, &DashboardData::joinedNetworkAdminChanged);
}

void DashboardData::setJoinedNetworkImage(const QString &value)
{
    assign(this, m_joinedNetworkImage, value, &DashboardData::joinedNetworkImageChanged);
}

// The stored value starts at -1, so a first report of 0 counts as a change and is announced.
void DashboardData::setLoginProgress(int value)
{
    assign(this, m_loginProgress, value, &DashboardData::loginProgressChanged);
}

void DashboardData::setCall(bool inCall, const QString &callID)
{
    // Either half may differ: going from (true, "a") to (true, "b") is a change of call and emits
    // once.
    if (m_inCall == inCall && m_callID == callID)
        return;
    // Both members are written before the one signal, since inCall and callID share it and a
    // handler may read either.
    m_inCall = inCall;
    m_callID = callID;
    emit inCallChanged();
}

void DashboardData::setCallActive(bool value)
{
    assign(this, m_callActive, value, &DashboardData::callActiveChanged);
}

void DashboardData::setShowDebugToolTips(bool value)
{
    assign(this, m_showDebugToolTips, value, &DashboardData::showDebugToolTipsChanged);
}

void DashboardData::setSsoError(const QString &value)
{
    m_ssoError = value;
    emit ssoErrorChanged();
}

void DashboardData::slotOnlineFlag(bool inOnlineFlag)
{
    m_online = inOnlineFlag;
    emit sigOnlineChanged();
}

// Goes through the comparing setter, so repeated reports stay silent. The flag starts as true, so
// a first report of true emits nothing and a first false does.
void DashboardData::slotIsServerConnected(bool isConnected)
{
    setIsServerConnected(isConnected);
}

QString DashboardData::getAppID()
{
    // Asked anew on each call and not cached. No notify signal goes with it, so QML has to call
    // again after the session changes.
    TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession();
    return session ? session->appId() : QString();
}
