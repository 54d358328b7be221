// What the plain and the voice-memo entry bars do alike with the open conversation. Not a library
// script: it reads the context objects of the bar that imports it.

// The field may be typed in only in a conversation that is set up.
function conversationUsable(barEnabled) {
    return convoActivator.convoState === "synced" && barEnabled;
}

// Burn-on-read wins over the conversation's expiry time; both in seconds.
function expiration() {
    return convoActivator.convoBOR !== 0 ? convoActivator.convoBOR : convoActivator.convoTTL;
}

// Never more than the server lets a message live.
function actualExpiration(seconds) {
    var most = Number(environmentMgr.maxMessageTTL);
    return seconds > most ? most : seconds;
}

function placeholder(seconds) {
    return qsTr("Expires in %1").arg(environmentMgr.getRemainingStringFromTTL(seconds));
}

// The conversation's draft into the field; the caret at its end when toEnd.
function loadDraft(field, toEnd) {
    field.cursorPosition = 0;
    field.text = convoActivator.getDraftMessage();
    if (toEnd)
        field.cursorPosition = field.text.length;
}

function insertEmoji(field, symbol) {
    field.insert(field.cursorPosition, symbol);
}
