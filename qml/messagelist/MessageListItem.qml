import QtQuick 2.9
import Qt.labs.platform 1.0
import "../style.js" as TovraStyle

// A text message in the list: the shared frame around the message text. Answers the list's
// questions for selection and link clicks; shows its share of the list-wide selection.
BubbleFrame {
    id: root

    property bool _canShowBadge: canShowBadge === true || canShowDay === true
    property int __index: index
    property bool __isItemSelected: false
    readonly property alias idNormalMsgtxt: idNormalMsgtxt
    readonly property alias contextMenu: contextMenu

    showSender: _canShowBadge
    msgSpacing: _canShowBadge ? 25 : 0
    canStar: true
    bubbleWidth: getWidth()
    bubbleHeight: idNormalMsgtxt.contentHeight + bubbleMsgStatusArea.height
                  + bubbleMsg.msgContentPadding * 2

    on__IndexChanged: updateSelection()

    Component.onCompleted: messageFormatHelper.attachSyntaxHighlighter(idNormalMsgtxt.textDocument)

    Connections {
        target: __selection
        function onModified() { root.updateSelection(); }
    }

    TextEdit {
        id: idNormalMsgtxt
        objectName: "idNormalMsgtxt"

        property string style: getStyle()
        // Message text is plain: markup from a sender is shown as typed, never interpreted.
        property string __formattedMessageText: ""
        property int rawTextLength: root.getText().length
        property string hoverLink: ""
        property string hoverNumber: ""

        anchors.fill: parent
        textMargin: 0
        clip: true
        readOnly: true
        activeFocusOnPress: false
        selectByKeyboard: false
        selectByMouse: false
        wrapMode: TextEdit.Wrap
        textFormat: markdownEngine.isSupported() ? TextEdit.AutoText : TextEdit.PlainText
        renderType: Text.QtRendering
        color: branding.msgBubbleTextColor
        selectionColor: branding.msgBubbleSelectionColor
        selectedTextColor: branding.msgBubbleSelectedTextColor
        font.pointSize: TovraStyle.fontSize(14)
        font.family: tovraWindow.fonts.osReg.name

        on__FormattedMessageTextChanged: {
            text = __formattedMessageText;
            Qt.callLater(setStrippedText, convoMessages, index, __formattedMessageText,
                         idNormalMsgtxt);
        }

        Component.onCompleted: {
            __formattedMessageText = Qt.binding(function () {
                if (markdownEngine.isSupported() && rawTextLength > 0)
                    return style + markdownEngine.getHtml(root.getText());
                return root.getText();
            });
        }

        function getStyle() {
            var code = root.isSelf ? "#e8e8e8" : "#afafaf";
            return "<style>a:link { color: #F39200; }</style><style>code { background-color: "
                   + code + "; white-space: pre-wrap; word-wrap: break-word; }</style>"
                   + "<style>pre { white-space: pre-wrap; word-wrap: break-word; }</style>";
        }

        function setStrippedText(convoMsgs, index, formattedMessageText, normalMsgtxt) {
            // The row may have gone with its model before the deferred call ran.
            if (!convoMsgs || !normalMsgtxt)
                return;
            convoMsgs.setProcessedMessageText(index, formattedMessageText);
            convoMsgs.setStrippedProcessedMessageText(index,
                                                      normalMsgtxt.getText(0, normalMsgtxt.length));
        }

        MouseArea {
            id: textMouseArea
            objectName: "textMouseArea"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onPositionChanged: root.trackHover(mouse.x, mouse.y)
            onClicked: {
                if (mouse.button === Qt.RightButton)
                    contextMenu.open();
            }
        }

        Menu {
            id: contextMenu
            objectName: "contextMenu"

            Component.onDestruction: close()

            MenuItem {
                objectName: "copyItem"
                text: qsTr("&Copy")
                visible: root.__isItemSelected
                onTriggered: __selection.copyToClipboard()
            }
            MenuItem {
                objectName: "copyLinkItem"
                text: qsTr("Copy &Link")
                visible: idNormalMsgtxt.hoverLink !== ""
                onTriggered: {
                    var link = idNormalMsgtxt.hoverLink;
                    if (link.substring(0, 7) === "mailto:")
                        link = link.substring(7);
                    if (link !== "")
                        clipboard.setText(link);
                }
            }
            MenuItem {
                objectName: "copyNumberItem"
                text: qsTr("Copy &Number")
                visible: idNormalMsgtxt.hoverNumber !== ""
                onTriggered: clipboard.setText(idNormalMsgtxt.hoverNumber)
            }
            MenuItem {
                objectName: "selectMessageItem"
                text: qsTr("Select &Message")
                visible: !root.__isItemSelected
                onTriggered: __selection.selectEntireItem(index)
            }
            MenuItem {
                objectName: "selectAllItem"
                text: qsTr("Select &All")
                visible: !root.__isItemSelected
                onTriggered: __selection.selectAllItems()
            }
            DeleteMenuItem {
                visible: root.deleteRecallSupported
                onTriggered: root.confirmDeleteRecall(false)
            }
            RecallMenuItem {
                visible: !msgInbox && root.deleteRecallSupported
                onTriggered: root.confirmDeleteRecall(true)
            }
        }
    }

    function getWidth() {
        return idNormalMsgtxt.rawTextLength <= TovraStyle.msgBubbleShortLength ? root.width * 0.3
                                                                               : root.width * 0.6;
    }

    function getText() {
        return plainMessageText;
    }

    function trackHover(x, y) {
        var pos = idNormalMsgtxt.positionAt(x, y);
        var doc = idNormalMsgtxt.textDocument;
        idNormalMsgtxt.hoverLink = pos >= 0 ? messageFormatHelper.linkAt(doc, pos) : "";
        idNormalMsgtxt.hoverNumber = pos >= 0 ? messageFormatHelper.numberAt(doc, pos) : "";
    }

    function updateSelection() {
        var sel = __selection;
        if (sel && sel.isValid && sel.startItemIndex <= index && index <= sel.endItemIndex) {
            __isItemSelected = true;
            var start = index === sel.startItemIndex ? sel.startOffset : 0;
            var end = (index === sel.endItemIndex && sel.endOffset !== -1) ? sel.endOffset
                                                                           : idNormalMsgtxt.length;
            idNormalMsgtxt.select(start, end);
        } else {
            __isItemSelected = false;
            idNormalMsgtxt.deselect();
        }
    }

    function textPositionAt(x, y) {
        var p = root.mapToItem(idNormalMsgtxt, x, y);
        return idNormalMsgtxt.positionAt(p.x, p.y);
    }

    function getLink(pos) {
        return messageFormatHelper.linkAt(idNormalMsgtxt.textDocument, pos);
    }

    function isSelectable(x, y) {
        if (bubbleLock.visible)
            return false;
        if (badge.visible) {
            var b = root.mapToItem(badge, x, y);
            if (badge.contains(Qt.point(b.x, b.y)))
                return false;
        }
        if (msgStatus.visible) {
            var s = root.mapToItem(msgStatus, x, y);
            if (msgStatus.contains(Qt.point(s.x, s.y)))
                return false;
        }
        return true;
    }
}
