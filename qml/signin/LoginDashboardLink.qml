import QtQuick 2.15

// The dashboard's sign-in news as both password sign-in screens take it: the fields locked while
// a sign-in runs, the legacy migration's notice over the window, a reset when a sign-in completes
// or the network drops. The screen enables it while it is the edition shown.
Connections {
    id: link

    // The screen: reset(), clearCredentialError(), enableLoginButton(), disableLoginButton().
    property Item screen: null
    property Item email: null
    property Item password: null
    property Item legacyNotice: null
    // The newer screen also drops a credential error it shows when a sign-in completes.
    property bool clearsErrorOnCompletion: false

    target: tovraDashboardData

    function onLoginCompletedChanged() {
        if (clearsErrorOnCompletion)
            screen.clearCredentialError();
        screen.reset();
    }

    function onLoginAnimationChanged() {
        if (tovraDashboardData.loginAnimation) {
            email.enabled = true;
            email.readOnly = true;
            password.enabled = false;
            screen.disableLoginButton();
        } else {
            email.enabled = true;
            email.readOnly = email.text.length > 0;
            password.enabled = true;
            screen.enableLoginButton();
        }
    }

    function onSigOnlineChanged() {
        if (!tovraDashboardData.online)
            screen.reset();
    }

    function onLoginLegacyMigrationChanged() {
        if (tovraDashboardData.legacyUserMigrating) {
            legacyNotice.visible = true;
            legacyNotice.color = "#99999999";
            tovraWindow.dragDropArea.setBlocker("msgdialog");
        } else {
            legacyNotice.visible = false;
            tovraWindow.dragDropArea.clearBlocker("msgdialog");
        }
    }
}
