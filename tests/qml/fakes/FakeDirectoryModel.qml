import QtQuick 2.9

// Stand-in for the directory model: a few users, found by user name. A list model without rows,
// so that the user list proxies of the screens take it as their source.
ListModel {
    id: model

    property list<QtObject> items: [
        QtObject {
            property string userName: "me"
            property string displayName: "Morgan Example"
            property string profilePic: ""
            property bool inNetwork: true
            property string verificationStatus: "verified"
        },
        QtObject {
            property string userName: "alex"
            property string displayName: "Alex Sample"
            property string profilePic: ""
            property bool inNetwork: true
            property string verificationStatus: "unverified"
        },
        QtObject {
            property string userName: "kim"
            property string displayName: "Kim de la Test"
            property string profilePic: ""
            property bool inNetwork: false
            property string verificationStatus: "failed"
        },
        // Contacts of the profile popup: one with a custom name, one without.
        ProfileUser {
            objectName: "casey"
            userName: "casey"
            customName: "Case"
            fullName: "Casey Q. Tester"
            verificationStatus: "pending"
        },
        ProfileUser {
            objectName: "dana"
            userName: "dana"
            fullName: "Dana Rowe"
        }
    ]

    function findItem(userName) {
        for (var i = 0; i < items.length; ++i) {
            if (items[i].userName === userName)
                return items[i];
        }
        return null;
    }

    function getDisplayNameFromUserId(userId) {
        var item = findItem(userId);
        if (!item)
            return "";
        return item.displayName !== "" ? item.displayName : item.userName;
    }
}
