import QtQuick 2.9
import TovraTest 1.0
import "qrc:/account"
import "qrc:/settings"

// The network invitation tile's two layers, a contact's profile with and without a custom name,
// and the message and login settings drawers, opened. The tile's frames are at the smallest window size.
Column {
    id: section
    spacing: 12

    readonly property bool statesSet: profilesOpen && drawerOpen(messageSettings) && drawerOpen(loginLoader.item)
    property bool profilesOpen: false

    function drawerOpen(drawer) {
        return !!drawer && drawer.panel.x === 0 && drawer.panel.opacity === 1;
    }

    component Caption: Text { font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }

    Component.onCompleted: {
        tovraSettings.resetStandIn();
        // 2FA active without the enabled flag: the leave field shows.
        tovraSettings.store(false, false, true);
        tovraSettings.isAutoUnlockMessages = true;
        pictures.store("invite_gallery", 50, 50);
        bannerTile.networkId = "gallery";
        pageTile.networkId = "gallery";
        bannerTile.show();
        pageTile.show();
        findPick(pageTile);
        messageSettings.openDrawer();
        // Made after the stored state is in place, as at the program's start.
        loginLoader.active = true;
        var login = loginLoader.item;
        login.openDrawer();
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
        // One contact with an avatar: its blurred copy is the backdrop.
        pictures.store("casey_profile", 400, 300);
        directoryModel.findItem("casey").profilePic = "image://imageserver/casey_profile";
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
        width: 1020
        height: 675
        color: "#E8E8E8"
        border.color: "#999"
        clip: true
        NetworkTile {
            id: bannerTile
            networkName: "Acme Networks"
            networkAdmin: "pat.admin@acme.example"
            onNetworkZero: false
        }
    }
    Rectangle {
        width: 1020
        height: 675
        clip: true
        NetworkTile {
            id: pageTile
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
            width: 650
            height: 420
            clip: true
            MessageSettings { id: messageSettings; width: 650; height: 420 }
        }
        Item {
            width: 650
            height: 420
            clip: true
            Loader {
                id: loginLoader
                active: false
                sourceComponent: LoginSettings { width: 650; height: 420 }
            }
        }
    }
}
