import QtQuick 2.15
import QtQuick.Controls 2.15
import "../widgets"
import "../style.js" as TovraStyle
import "EntryBarTools.js" as EntryBarTools

// The composer under the open conversation while voice memos are off: the message field in its
// frame, the paper clip and the smiley with its picker. Ties the field to the open conversation's
// draft and state; sending is the field's work.
FocusScope {
    id: root

    property alias msgInput: msgInput
    readonly property int expiration: EntryBarTools.expiration()
    readonly property int actualExpiration: EntryBarTools.actualExpiration(expiration)
    readonly property bool usable: EntryBarTools.conversationUsable(enabled)

    signal snapToLast()

    height: Math.max(TovraStyle.zoom(22), Math.min(TovraStyle.zoom(115), msgInput.implicitHeight))
            + TovraStyle.zoom(12) + TovraStyle.zoom(12)

    // The field's enabled and read-only state follow the conversation's state by binding.
    Connections {
        target: convoActivator
        enabled: root.enabled
        function onCurrentConvoChanged() {
            EntryBarTools.loadDraft(msgInput, true);
            emoj.visible = false;
        }
        function onDraftCleared() {
            EntryBarTools.loadDraft(msgInput, false);
        }
    }

    Rectangle {
        id: msgInputContainer
        objectName: "msgInputContainer"
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(20)
        anchors.right: paperclip.left
        anchors.rightMargin: TovraStyle.zoom(12)
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(12)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: TovraStyle.zoom(12)
        // The catalogue's frame colours, as the voice-memo bar's (white and light grey in the light set).
        color: branding.msgInputContainerBgColor
        radius: TovraStyle.zoom(4)
        border.width: 1
        border.color: branding.msgInputContainerBorderColor

        Flickable {
            id: scrollView
            objectName: "scrollView"
            anchors.fill: parent
            clip: true
            ScrollBar.vertical: ScrollBar { id: scrollbar; objectName: "scrollbar" }

            TextArea.flickable: MessageEntryTextArea {
                id: msgInput
                objectName: "msgInput"
                focus: true
                width: scrollView.width
                padding: 12
                selectByMouse: true
                enabled: root.usable
                readOnly: !root.usable
                placeholderText: EntryBarTools.placeholder(root.actualExpiration)

                // One pulse per key for the spell checker; a key typed also closes the picker.
                onTypingChanged: {
                    spellCheckHelper.setUserTyping(typing);
                    if (typing)
                        emoj.visible = false;
                    typing = false;
                }
                onSnapToLast: root.snapToLast()

                Component.onCompleted: spellCheckHelper.setDocument(msgInput.textDocument)

                MouseArea {
                    objectName: "rightClickArea"
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: menu.popupAt(mouse.x, mouse.y)
                }
            }
        }
    }

    StandardIcon {
        id: paperclip
        objectName: "paperclip"
        name: "paperclip"
        width: TovraStyle.zoom(25)
        height: TovraStyle.zoom(25)
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: emo.left
        anchors.rightMargin: TovraStyle.zoom(12)
        color: containsMouse ? TovraStyle.tovraOrange : TovraStyle.middleGray
        onClicked: fileDialog.openFor(root.usable)
    }

    StandardIcon {
        id: emo
        objectName: "emo"
        name: "smiley"
        width: TovraStyle.zoom(25)
        height: TovraStyle.zoom(25)
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(20)
        color: containsMouse ? TovraStyle.tovraOrange : TovraStyle.middleGray
        onClicked: emoj.visible = !emoj.visible
    }

    // The voice-memo bar wires the same shared picker and menu: each bar places its own.
    EntryEmojiPicker {
        id: emoj
        objectName: "emoj"
        controller: emo
        field: msgInput
    }

    // Outside the field's clipping frame, so that it can open above the bar.
    EntryMenu {
        id: menu
        objectName: "menu"
        field: msgInput
    }

    EntryFileDialog {
        id: fileDialog
        objectName: "fileDialog"
    }

    function reset() {
        msgInput.text = "";
    }
}
