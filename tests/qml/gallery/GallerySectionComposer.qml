import QtQuick 2.15
import QtQuick.Window 2.3
import "qrc:/composer"
import "qrc:/window"
import "qrc:/style.js" as TovraStyle

// The message entry bar at the bottom of a conversation: empty with its placeholder, three lines
// with the spelling menu open on a misspelt word, and a mention being typed with its popup.
Item {
    id: section
    width: 720
    height: column.height

    property bool statesSet: false

    component Caption: Text { font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }

    // A conversation's message area: the bar at its bottom, room above it for what opens there.
    component Area: Rectangle {
        property alias bar: entry
        width: 700
        height: entry.height + 150
        color: branding.chatMsgAreaBgColor
        border.width: 1
        border.color: "#BBBBBB"
        MessageEntry {
            id: entry
            width: parent.width
            anchors.bottom: parent.bottom
        }
    }

    // Local stand-in of the window: the mention popup lives on its content, as in the program.
    Item {
        id: tovraWindow
        property alias fonts: windowFonts
        property alias dragDropArea: dropArea
        property alias atMentionPopup: mentionPopup
        signal newMessageEntered()
        signal fileDropped(variant urls)
        function showServerConnectionError() {}
        function showMessageBox(msg, title, buttons, callback) {}
        function atMentionFilter(query) {
            mentionPopup.query = query.charAt(0) === "@" ? query.substring(1) : query;
        }
        Fonts { id: windowFonts }
        QtObject { id: dropArea; function setBlocker(n) {} function clearBlocker(n) {} }
    }

    AtMentionPopup {
        id: mentionPopup
        parent: section.Window.window ? section.Window.window.contentItem : section
        z: 10
        // As the window does: a popup that changes its height is placed again.
        onHeightChanged: mentionArea.bar.msgInput.adjustPopupPosition()
    }

    Column {
        id: column
        spacing: 12

        Caption { text: "MessageEntry: empty, the placeholder shows the lifetime" }
        Area { id: emptyArea }

        Caption { text: "Three lines, right click on a misspelt word" }
        Area { id: spellingArea }

        Caption { text: "A mention being typed: the popup sits on the caret's line" }
        Area { id: mentionArea }
    }

    function partOf(item, name) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i];
            if (child.objectName === name)
                return child;
            var found = partOf(child, name);
            if (found)
                return found;
        }
        return null;
    }

    Timer {
        interval: 0
        running: section.Window.window !== null
        onTriggered: {
            convoActivator.openConvo("gallery", "synced", 86400, 0);
            clipboard.setText("copied text");

            var field = spellingArea.bar.msgInput;
            field.text = "Lunch on Friday works for me.\nI can bring teh salad and the bread,\n"
                    + "you bring something to drink?";
            var at = field.text.indexOf("teh") + 1;
            var r = field.positionToRectangle(at);
            section.partOf(spellingArea.bar, "menu").popupAt(r.x + 2, r.y + r.height / 2);

            // Once the bars above have grown to their text.
            Qt.callLater(section.typeMention);
        }
    }

    function typeMention() {
        var mention = mentionArea.bar.msgInput;
        mention.forceActiveFocus();
        mention.text = "Great idea, thanks @al";
        mention.cursorPosition = mention.text.length;
        statesSet = Qt.binding(function () { return mentionPopup.popupOpen; });
    }
}
