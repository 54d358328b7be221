import QtQuick 2.9

// Stand-in for the verification-video helper.
QtObject {
    property bool selfVideo: false
    property int popupCloses: 0

    function hasSelfVideo() { return selfVideo; }
    function closePopupWindow() { popupCloses += 1; }

    // The recorder's words and its retake call (a no-op in the program), counted.
    property var randomWords: ["apple", "brick", "cloud", "dune", "ember", "frost", "grove", "harbor", "ivory"]
    property int resets: 0
    function reset() { resets += 1; }

    // ---- the verification drawers and screens ---------------------------------------------------
    // The main window a test wires: closing the approval screen asks it to hide the screen.
    property var hostWindow: null
    onPopupClosesChanged: {
        if (popupCloses === 0)   // a test's reset
            return;
        calls = calls.concat(["closePopupWindow"]);
        if (hostWindow)
            hostWindow.hideApprovalPopup();
    }

    // The own video, and the contact's video as the helper prepares the screen.
    property string selfVideoUrl: "qrc:///images/black.mp4"
    property string receivedNameToShow: ""
    property string receivedFirstName: ""
    property string receivedLastName: ""
    property string receivedUserID: ""
    property string receivedVideoUrl: ""
    property int convoState: 0
    property string vGroupID2: ""

    signal replaceSelfVideoComplete()
    signal replaceSelfVideoError()

    // Every call in order, with its argument: "fetchSelfVideo", "replaceSelfVideo|<url>", ...
    property var calls: []
    // What fetchSelfVideo puts into selfVideoUrl after the placeholder (empty: it stays).
    property string fetchedSelfVideoUrl: ""
    // Set: replaceSelfVideo reports its error during the call, as a work file that cannot be
    // prepared does.
    property bool failReplaceAtOnce: false

    function fetchSelfVideo() {
        calls = calls.concat(["fetchSelfVideo"]);
        selfVideoUrl = "qrc:///images/black.mp4";
        if (fetchedSelfVideoUrl !== "")
            selfVideoUrl = fetchedSelfVideoUrl;
    }
    function updateSelfWords(version) { calls = calls.concat(["updateSelfWords|" + version]); }
    function replaceSelfVideo(url) {
        calls = calls.concat(["replaceSelfVideo|" + url]);
        if (failReplaceAtOnce)
            replaceSelfVideoError();
    }
    function notNowUsersVideo(userName) { calls = calls.concat(["notNowUsersVideo|" + userName]); }
    function declineUsersVideo(userName) { calls = calls.concat(["declineUsersVideo|" + userName]); }
    function acceptUsersVideo(userName) { calls = calls.concat(["acceptUsersVideo|" + userName]); }

    function resetVerification() {
        calls = [];
        selfVideo = false;
        selfVideoUrl = "qrc:///images/black.mp4";
        fetchedSelfVideoUrl = "";
        failReplaceAtOnce = false;
        randomWords = [];
        receivedNameToShow = "";
        receivedFirstName = "";
        receivedLastName = "";
        receivedUserID = "";
        receivedVideoUrl = "";
        convoState = 0;
        vGroupID2 = "";
    }
}
