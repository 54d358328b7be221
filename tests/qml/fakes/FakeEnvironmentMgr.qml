import QtQuick 2.9

// Stand-in for the environment manager: the server-pushed key-verification policy.
QtObject {
    // 0 required, 1 optional, 2 none (EnvironmentMgr.VerificationRequired ...).
    property int verificationMode: 1

    property bool requireTransitiveTrust: false
    property bool canAddContact: true
    property bool canLeaveNetwork: true
    property bool canChangePassword: true
    property bool isComplianceConfigValid: false

    // Network settings read by the sign-in screens, and copied for the validator.
    property bool emailAsUserIdMode: false
    property string userNameRules: "^[A-Za-z0-9._-]+$"
    property bool canResetPassword: false
    property bool isOnPrem: false
}
