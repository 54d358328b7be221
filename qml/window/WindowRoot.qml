import QtQuick 2.9

// The window's own root functions: the main screen, the message boxes, closing panels and
// shortcuts.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showMainScreen() {
        tovraWindow.__currentScreen = mainView();
    }

    // The main view and its search panel, made on first use: nobody needs them before signing in.
    function mainView() {
        var view = messageViewHolder.get();
        searchPanelHolder.get();
        return view;
    }

    function __buttonsOrOk(buttons) {
        return buttons && buttons.length ? buttons : [qsTr("OK")];
    }

    function showMessageBox(msg, title, buttons, callback) {
        // Taken as text before any test: a non-text message is shown as its text.
        var text = msg === undefined || msg === null ? "" : String(msg);
        var credentialTexts = [qsTr("Login Error - Incorrect Password"), qsTr("Invalid password"),
                               qsTr("Either the username or password you entered was invalid."),
                               qsTr("Validation Error")];
        var counting = text.indexOf(qsTr("attempts")) >= 0;
        if (counting || credentialTexts.indexOf(text) >= 0) {
            if (counting) {
                messageBox.resetStyle(false);
                messageBox.callback = callback;
                messageBox.buttons = __buttonsOrOk(buttons);
                messageBox.messageText = text;
                messageBox.titleText = title ? title : qsTr("Incorrect Password");
                messageBox.show();
            }
            if (tovraSettings.nextGenUI)
                signInScreens.loginScreenNG.get().showCredentialError();
            else
                signInScreens.loginScreen.get().showCredentialError();
            tovraDashboardData.loginAnimation = false;
            return;
        }
        if (text.indexOf(qsTr("Bootstrap Error")) >= 0) {
            if (tovraSettings.nextGenUI)
                signInScreens.bootStrapScreenNG.get().showCredentialError();
            else
                signInScreens.bootStrapScreen.get().showCredentialError();
            return;
        }
        // A device-reset box's red second button and centred text do not carry over.
        messageBox.resetStyle(false);
        messageBox.callback = callback;
        messageBox.buttons = __buttonsOrOk(buttons);
        messageBox.messageText = text;
        messageBox.titleText = title ? title : qsTr("Notice");
        messageBox.show();
    }

    function showNewMessageBox(msg, title, buttons, primaryIndex, callback, ttMaxWidth, mtMaxWidth) {
        newMessageBox.titleTextMaxWidth = ttMaxWidth ? ttMaxWidth : 0;
        newMessageBox.msgTextMaxWidth = mtMaxWidth ? mtMaxWidth : 0;
        newMessageBox.callback = callback;
        newMessageBox.buttons = __buttonsOrOk(buttons);
        newMessageBox.messageText = msg;
        newMessageBox.titleText = title ? title : qsTr("Notice");
        newMessageBox.primaryIndex = primaryIndex ? primaryIndex : 0;
        newMessageBox.show();
    }

    function showResetDeviceBox(msg, title, buttons, callback) {
        messageBox.callback = callback;
        messageBox.buttons = __buttonsOrOk(buttons);
        messageBox.messageText = msg;
        messageBox.titleText = title;
        messageBox.primaryIndex = 1;
        messageBox.primaryBgColor = "#D0021B";
        messageBox.alignCenter = true;
        messageBox.msgPad = 45;
        messageBox.show();
    }

    function showLogoutMessageBox(msg, title, buttons, callback) {
        logoutMessageBox.callback = callback;
        logoutMessageBox.buttons = buttons;
        logoutMessageBox.messageText = msg;
        logoutMessageBox.titleText = title;
        logoutMessageBox.show();
    }

    function showServerConnectionError() {
        showMessageBox("Currently can not connect to server. Please try again at a later time.",
                       "Connection Issue");
    }

    // Closes the first open panel of the main view, in this fixed order; one per call. A panel not
    // made yet is not open.
    function closeAllPanels() {
        if (messageView === null)
            return false;
        var v = messageView;
        function shown(holder) {
            return holder.item !== null && holder.item.visible;
        }
        var drawers = [v.createConvo, v.createRoom, v.editRoom, v.editConvo, v.viewRoom];
        var i;
        for (i = 0; i < drawers.length; ++i) {
            if (shown(drawers[i])) {
                drawers[i].item.closeDrawer();
                return true;
            }
        }
        if (shown(v.receiveVideoIdRequest)) {
            v.receiveVideoIdRequest.item.beginClosePopout();
            convoActivator.activateLandingPage();
            return true;
        }
        if (shown(v.sendVideo)) {
            v.sendVideo.item.gotoPreviousPage();
            return true;
        }
        var rest = [v.contactList, v.blockedUsers, v.invitesListView, v.inviteView, v.inviteUsernameView,
                    v.idConnections, v.viewEditVideoIdRequest, v.changePasswordView, v.leaveNetworkView,
                    v.loginSettingsView, v.messageSettingsView, v.settingsView, v.deviceManagerView,
                    v.addOtherDeviceView, v.terminateAccountView];
        for (i = 0; i < rest.length; ++i) {
            if (shown(rest[i])) {
                rest[i].item.closeDrawer();
                return true;
            }
        }
        return false;
    }

    function processShortcut(shortcut) {
        if (shortcut === "find")
            mainView().header.searchExpanded = true;
    }

    // The pictures on screen follow the stored picture through their own bindings.
    function updateProfilePic() {
    }
}
