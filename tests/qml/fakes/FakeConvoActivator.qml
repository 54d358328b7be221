import QtQuick 2.9

// Stand-in for the open-conversation controller: landing flag, the open conversation with its
// state, lifetimes and drafts (one per conversation id, in memory), and counts of the calls made.
QtObject {
    id: activator

    property bool displayLanding: true
    property int landingActivations: 0
    property int readMarks: 0
    property int unreadMessages: 0

    property string vgroupID: ""
    property string convoState: "notsynced"
    property int convoTTL: 0
    property int convoBOR: 0
    property var drafts: ({})
    // Every draft written, in order.
    property var draftWrites: []

    signal currentConvoChanged()
    signal draftCleared()

    // Every activation in order: "activate|<id>" for activateConvo and for a written vgroupID
    // (the same step in the controller), "landing" for activateLandingPage.
    property var activations: []
    property bool __setting: false

    // As the controller: writing the id activates it; the properties are set, then the signal.
    onVgroupIDChanged: {
        if (__setting)
            return;
        activations = activations.concat(["activate|" + vgroupID]);
        currentConvoChanged();
    }

    function activateConvo(id) {
        var wanted = id === undefined || id === null ? "" : String(id);
        activations = activations.concat(["activate|" + wanted]);
        if (wanted !== "" && wanted !== vgroupID) {
            __setting = true;
            vgroupID = wanted;
            __setting = false;
        }
        currentConvoChanged();
    }

    function activateLandingPage() {
        landingActivations += 1;
        activations = activations.concat(["landing"]);
        var had = vgroupID !== "";
        __setting = true;
        vgroupID = "";
        __setting = false;
        displayLanding = true;
        if (had)
            currentConvoChanged();
    }

    function markCurrentConversationReadLocally() { readMarks += 1; }

    // As the controller does: the first row, newest first, whose whole id matches in any case.
    function getMessageFromId(msgId) {
        var wanted = String(msgId).toLowerCase();
        var rows = convoMessages ? convoMessages.rowCount() : 0;
        for (var row = 0; row < rows; ++row) {
            if (wanted !== "" && String(convoMessages.value(row, "msgId")).toLowerCase() === wanted)
                return row;
        }
        return -1;
    }

    function getDraftMessage() {
        return drafts.hasOwnProperty(vgroupID) ? drafts[vgroupID] : "";
    }

    function setDraftMessage(msg) {
        drafts[vgroupID] = msg;
        draftWrites = draftWrites.concat([msg]);
    }

    // Test controls: what the controller does when a conversation opens and when a send went out.
    function openConvo(id, state, ttl, bor) {
        __setting = true;
        vgroupID = id;
        __setting = false;
        convoTTL = ttl === undefined ? 0 : ttl;
        convoBOR = bor === undefined ? 0 : bor;
        convoState = state === undefined ? "synced" : state;
        currentConvoChanged();
    }

    function clearCurrentDraft() {
        delete drafts[vgroupID];
        draftCleared();
    }

    function reset() {
        __setting = true;
        vgroupID = "";
        __setting = false;
        activations = [];
        convoState = "notsynced";
        convoTTL = 0;
        convoBOR = 0;
        drafts = {};
        draftWrites = [];
    }

    // Every unlock asked for by a lock cover, in order: { vgroupId, timestamp, usecs }.
    property var unlockCalls: []
    function messageUnlock(vgroupId, timestamp, usecs) {
        unlockCalls = unlockCalls.concat([{ vgroupId: vgroupId, timestamp: timestamp, usecs: usecs }]);
    }

    // The open conversation as the conversation header reads it; tests set these before they
    // open the conversation, as the controller does before it announces the change.
    property string convoTitle: ""
    property string convoPurpose: ""
    property bool isSecureRoom: false
    property bool isConvoRoom: false
    property bool convoIsMaster: false
    property var convoUsers: undefined
    property var convoMasters: undefined
    property bool convoNotifyMe: false
    // What activeCallInfo() answers: a call under way in the open conversation, or {}.
    property var callInfo: ({})
    function activeCallInfo() { return callInfo; }
    // The open conversation's display name, as the upload dialog preselects it.
    property string currentConvoName: ""
    function getCurrentConvoName() { return currentConvoName; }
}
