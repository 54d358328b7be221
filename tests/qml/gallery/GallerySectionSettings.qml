import QtQuick 2.9
import TovraTest 1.0
import "qrc:/account"
import "qrc:/settings"

// The network invitation tile's two layers, a contact's profile with and without a custom name,
// and the message and login settings drawers, opened. Frames are at window size, scaled down.
Column {
    id: section
    spacing: 12

    readonly property bool statesSet: profilesOpen && messageDrawer.x === 0 && messageDrawer.opacity === 1
                                      && loginDrawer.x === 0 && loginDrawer.opacity === 1
    property bool profilesOpen: false
    readonly property var messageDrawer: messageSettings.panel
    readonly property var loginDrawer: loginSettings.panel

    component Caption: Text { font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }

    Component.onCompleted: {
        tovraSettings.resetStandIn();
        // 2FA active without the enabled flag: the leave field shows.
        tovraSettings.store(false, false, true);
        tovraSettings.isAutoUnlockMessages = true;
        pictures.store("invite_gallery", 50, 50);
        bannerTile.show();
        pageTile.show();
        findPick(pageTile);
        messageSettings.openDrawer();
        loginSettings.openDrawer();
        var login = loginSettings;
        for (var i = 0; i < login.panel.children.length; ++i) {
            var item = login.panel.children[i];
            if (item.objectName === "optionAutoLogin")
                item.checked = true;
            if (item.objectName === "verifyPassword") {
                item.visible = true;
                item.text = "password";
            }
        }
        // Side by side: the dimming of a modal popup would cover the other.
        [withCustomName, withoutCustomName].forEach(function (profile) {
            for (var j = 0; j < profile.data.length; ++j) {
                if (profile.data[j].objectName === "profilePopup")
                    profile.data[j].modal = false;
            }
        });
        withCustomName.open("casey");
        withoutCustomName.open("dana");
        profilesOpen = true;
    }

    PictureStore { id: pictures }

    // The pick button's click, as the banner's own handler does it.
    function findPick(tile) {
        for (var i = 0; i < tile.children.length; ++i) {
            var layer = tile.children[i];
            if (layer.objectName === "pickBanner")
                layer.visible = false;
            if (layer.objectName === "networkSelectPage")
                layer.visible = true;
        }
    }

    Caption { text: "NetworkTile: the banner over the window, then the selection page (\"Acme Networks\")" }
    Rectangle {
        width: 816
        height: 540
        color: "#E8E8E8"
        border.color: "#999"
        clip: true
        NetworkTile {
            id: bannerTile
            networkId: "gallery"
            networkName: "Acme Networks"
            networkAdmin: "pat.admin@acme.example"
            onNetworkZero: false
        }
    }
    Rectangle {
        width: 816
        height: 540
        clip: true
        NetworkTile {
            id: pageTile
            networkId: "gallery"
            networkName: "Acme Networks"
            networkAdmin: "pat.admin@acme.example"
            onNetworkZero: false
        }
    }

    Caption { text: "UserSettings: with a custom name (\"Case\"), and without" }
    Row {
        spacing: 16
        Rectangle {
            width: 520
            height: 420
            color: "#555"
            UserSettings {
                id: withCustomName
                // open() places the popup at the window's middle less 400 / 300.
                x: 10 - (tovraWindow.width / 2 - 400)
                y: 10 - (tovraWindow.height / 2 - 300)
            }
        }
        Rectangle {
            width: 520
            height: 420
            color: "#555"
            UserSettings {
                id: withoutCustomName
                x: 10 - (tovraWindow.width / 2 - 400)
                y: 10 - (tovraWindow.height / 2 - 300)
            }
        }
    }

    Caption { text: "MessageSettings and LoginSettings (password asked, 2FA leave field shown), opened" }
    Row {
        spacing: 16
        Item {
            width: 400
            height: 420
            clip: true
            MessageSettings { id: messageSettings; width: 400; height: 420 }
        }
        Item {
            width: 400
            height: 420
            clip: true
            LoginSettings { id: loginSettings; width: 400; height: 420 }
        }
    }
}
