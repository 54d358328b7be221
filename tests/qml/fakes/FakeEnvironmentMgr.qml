import QtQuick 2.9

// Stand-in for the environment manager: the server-pushed key-verification policy.
QtObject {
    // 0 required, 1 optional, 2 none (EnvironmentMgr.VerificationRequired ...).
    property int verificationMode: 1
}
