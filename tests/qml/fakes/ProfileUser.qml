import QtQuick 2.9

// A directory user as the contact profile sees it: names, picture, verification and the three
// edits, which behave as the user item's slots do and are recorded in `edits`.
QtObject {
    id: user

    property string userName: ""
    property string customName: ""
    property string fullName: ""
    property string profilePic: ""
    property bool inNetwork: true
    property string verificationStatus: "unverified"
    property bool isFavorite: false
    property bool isBlocked: false
    // Without an alias the favourite and block slots change nothing.
    property bool hasAlias: true
    readonly property string displayName: {
        if (customName !== "")
            return customName.trim();
        if (fullName.length > 1)
            return fullName.trim();
        return userName.trim();
    }
    property var edits: []

    function setCustomName(name) {
        edits = edits.concat(["setCustomName|" + name]);
        customName = name;
    }
    function setIsFavorite(flag) {
        edits = edits.concat(["setIsFavorite|" + flag]);
        if (!hasAlias)
            return;
        isFavorite = flag;
        if (flag)
            isBlocked = false;
    }
    function setIsBlocked(flag) {
        edits = edits.concat(["setIsBlocked|" + flag]);
        if (!hasAlias)
            return;
        isBlocked = flag;
        if (flag)
            isFavorite = false;
    }
}
