import QtQuick 2.9
import QtQuick.Controls 2.2
import "../style.js" as TovraStyle
import "MessageBoxCallback.js" as MessageBoxCallback

// Older full-window modal notice: dark panel, left-aligned text, row of standard buttons.
Rectangle {
    id: messageBoxRoot

    property var callback: undefined
    property string titleText: qsTr("Notice")
    property string messageText: ""
    property var buttons: [qsTr("OK")]
    // Index reported when the box is closed without a button: replaced by another notice or dismissed by its host.
    property int cancelIndex: -1
    // Title and message are shown as plain text unless the caller built the markup itself.
    property bool richText: false

    // The callback of the notice now shown; answered as cancelled when another notice replaces it.
    property var __activeCallback: undefined
    readonly property int __textFormat: richText ? Text.AutoText : Text.PlainText

    width: 1024
    height: 768
    color: "transparent"
    focus: true

    // Absorbs every press outside the buttons and takes the focus back whenever the pointer enters.
    ModalBackdrop {
        id: overlayRect
        onPointerEntered: messageBoxRoot.focus = true
    }

    Rectangle {
        id: messageBoxRect
        objectName: "messageBoxRect"
        anchors.centerIn: parent
        width: messageBoxRoot.calcWidth()
        height: itemsCol.height + 50
        color: TovraStyle.blackBackground
        radius: 0
        border.width: 0

        Column {
            id: itemsCol
            objectName: "itemsCol"
            width: messageBoxRect.width - 80
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 5
            spacing: 15

            Text {
                id: titleTextLabel
                objectName: "titleTextLabel"
                // A title wider than the column wraps at the column width.
                width: Math.min(implicitWidth, itemsCol.width)
                text: messageBoxRoot.titleText
                textFormat: messageBoxRoot.__textFormat
                wrapMode: Text.WordWrap
                font.family: fonts.brownReg.name
                font.pointSize: TovraStyle.fontSize(18)
                color: TovraStyle.headerBgColor
                horizontalAlignment: Text.AlignLeft
                visible: text !== ""
            }

            Flickable {
                id: userMsgFlick
                objectName: "userMsgFlick"
                width: itemsCol.width
                height: 273
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                contentHeight: userMsg.height
                // Exactly one view shows a non-empty message: the plain one up to 10 lines, this one beyond.
                visible: messageBoxRoot.messageText !== "" && userMsgNoScroll.lineCount > 10
                ScrollBar.vertical: ScrollBar {}

                Text {
                    id: userMsg
                    objectName: "userMsg"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.rightMargin: TovraStyle.zoom(16)
                    text: messageBoxRoot.messageText
                    textFormat: messageBoxRoot.__textFormat
                    wrapMode: Text.WordWrap
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(15)
                    color: TovraStyle.middleGray
                    horizontalAlignment: Text.AlignLeft
                }
            }

            Text {
                id: userMsgNoScroll
                objectName: "userMsgNoScroll"
                width: itemsCol.width
                text: messageBoxRoot.messageText
                textFormat: messageBoxRoot.__textFormat
                wrapMode: Text.WordWrap
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(15)
                color: TovraStyle.middleGray
                horizontalAlignment: Text.AlignLeft
                visible: messageBoxRoot.messageText !== "" && lineCount <= 10
            }

            Rectangle {
                id: buttonRowHolder
                objectName: "buttonRowHolder"
                width: buttonRow.width
                height: buttonRow.height
                color: TovraStyle.blackBackground

                Row {
                    id: buttonRow
                    objectName: "buttonRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    anchors.topMargin: 1
                    spacing: 20
                    layoutDirection: Qt.LeftToRight

                    Repeater {
                        model: messageBoxRoot.buttons
                        StandardButton {
                            id: btn
                            objectName: "button" + index
                            btnLabelText: modelData
                            btnColor: "transparent"
                            btnTextColorActive: TovraStyle.headerBgColor
                            btnTextColorInactive: TovraStyle.darkerGray
                            primary: index === 0
                            style: "large"
                            onClicked: messageBoxRoot.closeMessageBox(index)
                        }
                    }
                }
            }
        }
    }

    FontMetrics {
        id: titleFontMetrics
        font.family: fonts.brownReg.name
        font.pointSize: TovraStyle.fontSize(18)
    }

    FontMetrics {
        id: msgFontMetrics
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(15)
    }

    function calcWidth() {
        var t = titleFontMetrics.boundingRect(titleText).width;
        var m = msgFontMetrics.boundingRect(messageText).width;
        var w = m > t ? m : t;
        if (buttonRowHolder.width > w)
            w = buttonRowHolder.width;
        w = w + 80;
        return w > 520 ? 520 : w;
    }

    function __hasMainWindow() {
        return typeof tovraWindow !== "undefined" && tovraWindow !== null;
    }

    function show() {
        var previous = __activeCallback;
        var replacing = visible && previous && previous !== callback;
        __activeCallback = callback;
        if (replacing)
            MessageBoxCallback.answer(previous, cancelIndex);
        visible = true;
        color = "#99999999";
        // A box in the call window has no main window in reach: no drop blocker there.
        if (__hasMainWindow())
            tovraWindow.dragDropArea.setBlocker("msgdialog");
        userMsg.forceActiveFocus();
    }

    // Closes without a button: reported to the callback as cancelIndex.
    function dismiss() {
        closeMessageBox(cancelIndex);
    }

    function closeMessageBox(index) {
        var reported = MessageBoxCallback.closingIndex(index, cancelIndex);
        visible = false;
        __activeCallback = undefined;
        MessageBoxCallback.answer(callback, reported);
        if (__hasMainWindow()) {
            tovraWindow.dragDropArea.clearBlocker("msgdialog");
            tovraWindow.messageBoxClosed();
        }
    }
}
