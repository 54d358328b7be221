import QtQuick 2.9
import QtQuick.Controls 2.2
import com.tovra.interfaces 1.0
import "../widgets"

// The user menu of the main view, under the arrow beside the user's name: its entries follow the
// settings and the network's rights, each opens its drawer or panel or runs its command. A part of
// MessageView: it reads the view's drawers, panels and handlers by name.
StandardMenu {
    id: menu

    // The notifications that rebuild the menu; other inputs wait for the next rebuild.
    property var __rebuildInputs: [environmentMgr.canChangePassword, environmentMgr.requireTransitiveTrust,
                                   environmentMgr.canAddContact, environmentMgr.verificationMode,
                                   environmentMgr.canLeaveNetwork,
                                   tovraSettings.isSettingsDrawerEnabled, tovraSettings.isDirectorySearchEnabled,
                                   tovraSettings.isPasswordConfigured]

    // The arrow toggles the menu: a press on it must not close the menu first.
    controller: userProfile.menuArrow

    on__RebuildInputsChanged: loadMenuItems()
    Component.onCompleted: loadMenuItems()

    // Opens just below the arrow rather than over it, so that the arrow stays in reach to
    // close the menu again.
    onVisibleChanged: {
        var arrow = userProfile.menuArrow;
        var p = arrow.mapToItem(menu.parent, 0, arrow.height);
        menu.x = p.x - 5;
        menu.y = p.y + 5;
    }

    onMenuItemClicked: handleUserMenuCommand(sig)

    Dialog {
        id: pipitAddressDialog
        objectName: "pipitAddressDialog"
        title: qsTr("Pipit Address")
        standardButtons: Dialog.Ok | Dialog.Cancel
        // No relay client reads an override address: the entry stays without effect.
        contentItem: Rectangle {
            color: "white"
            implicitWidth: 400
            implicitHeight: 25

            TextEdit {
                id: pipitAddress
                anchors.fill: parent
            }
        }
    }

    function loadMenuItems() {
        var S = tovraSettings;
        var E = environmentMgr;
        var labels = [];
        var sigs = [];
        function add(label, sig) {
            labels.push(label);
            sigs.push(sig);
        }
        add(qsTr("Contacts"), "show contacts");
        if (!S.isEnterprise && S.isMac && E.canAddContact)
            add(qsTr("Contact Finder"), "show invites");
        if (!S.isSettingsDrawerEnabled && !S.isEnterprise)
            add(qsTr("ID Connections"), "show connections");
        if (E.requireTransitiveTrust && E.verificationMode !== EnvironmentMgr.VerificationNone)
            add(qsTr("Identity Verification Video"), "show video");
        if (!S.isSettingsDrawerEnabled) {
            add(qsTr("Device Management"), "show devices");
            add(qsTr("Reset Device"), "do reset");
        }
        if (!S.isSettingsDrawerEnabled && E.canLeaveNetwork && !S.ssoEnabled && !S.isMessenger
                && !S.isEnterprise)
            add(qsTr("Leave Network"), "do leavenetwork");
        if (!S.isSettingsDrawerEnabled && S.isMessenger)
            add(qsTr("Terminate Account"), "do terminateaccount");
        if (E.canChangePassword && S.enableChangePW && !S.ssoEnabled)
            add(qsTr("Change Password"), "show changepw");
        if (!S.isSettingsDrawerEnabled && !S.ssoEnabled)
            add(qsTr("Login Settings"), "login settings");
        if (!S.isSettingsDrawerEnabled)
            add(qsTr("Message Settings"), "message settings");
        add(qsTr("Blocked Users"), "blocked");
        if (S.isSettingsDrawerEnabled) {
            add(qsTr("Settings"), "settings");
            add("", "");
        }
        if (!E.isOnPrem && !S.isEnterprise) {
            add(qsTr("Support"), "support");
            add(qsTr("Privacy Policy"), "privacy policy");
        }
        if (S.isMessenger)
            add(qsTr("Tovra Zendra"), "tovrazendra");
        if (S.isAlpha)
            add(qsTr("Set Pipit Address"), "pipitAddr");
        if (S.isAutoUpdate)
            add(qsTr("Check for updates"), "checkupdates");
        if (S.isSettingsDrawerEnabled)
            add("", "");
        if (!S.isSettingsDrawerEnabled && !S.isProduct)
            add(qsTr("Enable / Disable Alpha Features"), "alphafeatures");
        if (!S.ssoEnabled)
            add(qsTr("Log Out"), "do logout");
        add(qsTr("Quit"), "do quit");
        menu.labels = labels;
        menu.sigs = sigs;
        menu.init();
    }

    // False, after the standard notice, when the server is out of reach.
    function serverReachable() {
        if (tovraDashboardData.isServerConnected)
            return true;
        tovraWindow.showServerConnectionError();
        return false;
    }

    function handleUserMenuCommand(sig) {
        switch (sig) {
        case "show contacts":
            if (serverReachable())
                contactList.get().openDrawer();
            break;
        case "show invites":
            if (serverReachable()) {
                invitesListView.get().reset();
                invitesListView.get().openDrawer();
            }
            break;
        case "show connections":
            if (serverReachable())
                idConnections.get().openDrawer();
            break;
        case "show video":
            if (serverReachable())
                showRecordPopup();
            break;
        case "show devices":
            if (serverReachable())
                deviceManagerView.get().openDrawer();
            break;
        case "do reset":
            tovraWindow.showMessageBox(
                        qsTr("Resetting %1 removes all conversations and preferences on your device.")
                        .arg(branding.productName),
                        qsTr("Reset Device"), [qsTr("Reset your device"), qsTr("No way")],
                        function (index) {
                            if (index === 0)
                                sigResetDevice();
                        });
            break;
        case "do leavenetwork":
            if (serverReachable())
                leaveNetworkView.get().openDrawer();
            break;
        case "do terminateaccount":
            if (serverReachable())
                terminateAccountView.get().openDrawer();
            break;
        case "show changepw":
            if (serverReachable())
                changePasswordView.get().openDrawer();
            break;
        case "login settings":
            if (serverReachable())
                loginSettingsView.get().openDrawer();
            break;
        case "message settings":
            if (serverReachable())
                messageSettingsView.get().openDrawer();
            break;
        case "blocked":
            if (serverReachable())
                blockedUsers.get().openDrawer();
            break;
        case "settings":
            settingsView.get().openDrawer();
            break;
        case "support":
            hyperlinkClicked(branding.supportURL);
            break;
        case "privacy policy":
            hyperlinkClicked(branding.privacyPolicyURL);
            break;
        case "tovrazendra":
            hyperlinkClicked(branding.tovraProducts);
            break;
        case "pipitAddr":
            if (serverReachable())
                pipitAddressDialog.open();
            break;
        case "checkupdates":
            if (serverReachable())
                sigCheckForUpdates();
            break;
        case "alphafeatures":
            if (serverReachable())
                alphaFeatureSettingsView.get().openDrawer();
            break;
        case "do logout":
            tovraDashboardData.loginCompleted = false;
            showLogoutMessageBox("Logging Out", "Please Wait");
            messages.resetMessageEntry();
            optionsMenuItemClicked("do logout");
            break;
        case "do quit":
            optionsMenuItemClicked("do quit");
            break;
        }
    }
}
