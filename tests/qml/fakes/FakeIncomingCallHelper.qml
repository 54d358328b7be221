import QtQuick 2.9

// Stand-in for the incoming-call helper: whether a call is being announced.
QtObject {
    property bool callRinging: false

    // ---- the incoming-call banner: its texts, the caller, and the answers it gave, in order
    // ("accepted", "declined"). Like the native object, an answer clears the ringing and is
    // ignored while nothing rings.
    property string callStatusMsg: ""
    property string callSubStatusMsg: ""
    property string userId: ""
    property var answers: []

    function callAccepted() {
        if (!callRinging)
            return;
        answers = answers.concat(["accepted"]);
        callRinging = false;
    }

    function callDeclined() {
        if (!callRinging)
            return;
        answers = answers.concat(["declined"]);
        callRinging = false;
    }

    function resetBanner() {
        callRinging = false;
        callStatusMsg = "";
        callSubStatusMsg = "";
        userId = "";
        answers = [];
    }
}
