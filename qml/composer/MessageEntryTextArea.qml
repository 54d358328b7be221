import QtQuick 2.15
import QtQuick.Controls 2.15
import "../style.js" as TovraStyle

// The message field of both entry bars (always `msgInput` there). Keyboard-level composing: Return
// sends, an "@" at the start of a word drives the window's mention popup, every change is the open
// conversation's draft. Sending itself is the native side's: it takes the draft on
// newMessageEntered() and reports draftCleared, on which the bar empties the field.
TextArea {
    id: root

    // A true-then-false pulse per key that reaches the general handler; the bar resets it.
    property bool typing: false
    readonly property bool showAtMentionPopup: tovraWindow.atMentionPopup.popupOpen
    property string name: ""

    signal snapToLast()

    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    renderType: Text.QtRendering
    color: branding.msgEntryTextColor
    selectionColor: branding.msgEntrySelectionColor
    selectedTextColor: branding.msgEntrySelectedTextColor
    font.pointSize: TovraStyle.fontSize(15)
    font.family: fonts.osReg.name

    cursorDelegate: Rectangle {
        id: cur
        objectName: "cursor"

        property bool blinkOn: false

        width: TovraStyle.zoom(1)
        color: branding.msgEntryCursorColor
        visible: root.activeFocus && blinkOn

        Timer {
            id: blink
            objectName: "blink"
            interval: 500
            repeat: true
            running: root.activeFocus
            onTriggered: cur.blinkOn = !cur.blinkOn
        }
    }

    FontMetrics {
        id: msgFontMetrics
        font.family: root.font.family
        font.pointSize: root.font.pointSize
    }

    // Specific handlers run first and consume their key unless they release it.
    Keys.onReturnPressed: handleEnter(event)
    Keys.onEnterPressed: handleEnter(event)
    Keys.onDownPressed: {
        if (showAtMentionPopup)
            tovraWindow.atMentionPopup.incrementList();
        else
            event.accepted = false;
    }
    Keys.onUpPressed: {
        if (showAtMentionPopup)
            tovraWindow.atMentionPopup.decrementList();
        else
            event.accepted = false;
    }
    Keys.onEscapePressed: closeMentionPopup()
    // The general handler: left unconsumed, so the editor still gets the key.
    Keys.onPressed: {
        typing = true;
        event.accepted = false;
    }

    onTextChanged: {
        if (readOnly)
            return;
        convoActivator.setDraftMessage(text);
        updateMentionList();
        adjustPopupPosition();
    }

    onCursorPositionChanged: {
        updateMentionList();
        adjustPopupPosition();
    }

    function openMentionPopup() {
        tovraWindow.atMentionPopup.open();
    }

    function closeMentionPopup() {
        tovraWindow.atMentionPopup.close();
    }

    function updateMentionPopup(mentionText) {
        tovraWindow.atMentionFilter(mentionText);
    }

    // The popup's bottom-left corner on the top of the caret's line, in window coordinates.
    function adjustPopupPosition() {
        var popup = tovraWindow.atMentionPopup;
        var rect = positionToRectangle(cursorPosition);
        var p = mapToItem(null, rect.x, rect.y - popup.height);
        popup.updatePos(p.x, p.y);
    }

    // The mention typed at the caret ("@" and what follows it up to the caret), or false. An "@"
    // right after an ASCII letter or digit (an e-mail address) starts none.
    function getMentionText() {
        var before = text.substring(0, cursorPosition);
        var at = before.lastIndexOf("@");
        if (at > 0 && /[a-z0-9]/i.test(before.charAt(at - 1)))
            return false;
        if (at >= 0) {
            var mention = before.substring(at);
            if (/^@\S*$/.test(mention))
                return mention;
        }
        return false;
    }

    function updateMentionList() {
        var mentionText = getMentionText();
        if (mentionText === false)
            closeMentionPopup();
        else if (!showAtMentionPopup && mentionText.length > 0 && mentionText.charAt(0) === "@") {
            openMentionPopup();
            updateMentionPopup(mentionText);
        } else if (showAtMentionPopup) {
            updateMentionPopup(mentionText);
        }
    }

    // Replaces the "@" and the partial name before the caret by the mention and one blank.
    function insertAtMention(rawMention) {
        var mention = String(rawMention).replace(/ /g, "");
        var at = text.substring(0, cursorPosition).lastIndexOf("@");
        if (at < 0)
            return;
        // Edited in place rather than reassigned, so that undo keeps working.
        remove(at, cursorPosition);
        insert(at, mention + " ");
        cursorPosition = at + mention.length + 1;
        closeMentionPopup();
    }

    function handleEnter(event) {
        if (showAtMentionPopup) {
            var item = tovraWindow.atMentionPopup.currentListItem();
            if (typeof item === "string" && item !== "")
                insertAtMention("@" + item);
            return;
        }
        // The keypad's Enter carries the keypad flag; that is no modifier the user holds.
        if ((event.modifiers & ~Qt.KeypadModifier) !== 0) {
            event.accepted = false;
            return;
        }
        sendMsg();
        snapToLast();
    }

    function handleSelected(selectedmember) {
        if (showAtMentionPopup && selectedmember)
            insertAtMention("@" + selectedmember);
    }

    function myTrimRight(x) {
        return x.replace(/\s+$/gm, "");
    }

    // Refuses locally whatever the controller would refuse, so a refused text stays in the field:
    // the length is measured as the controller trims (the ASCII whitespace at the very end only).
    function sendMsg() {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        if (text.length === 0 || myTrimRight(text).length === 0) {
            tovraWindow.showMessageBox(qsTr("This message contains only whitespaces, it will not be sent."));
            return;
        }
        if (text.replace(/[ \t\n\v\f\r]+$/, "").length >= environmentMgr.maxMessageSize) {
            tovraWindow.showMessageBox(qsTr("This message is too long to send."));
            return;
        }
        tovraWindow.newMessageEntered();
    }

    // Six lines of the field's font: the voice-memo bar's height cap.
    function maxHeight() {
        var h = msgFontMetrics.boundingRect("A").height * 6;
        console.log("MAX HEIGHT: " + h);
        return h;
    }
}
