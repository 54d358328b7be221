import QtQuick 2.15
import QtQml 2.15
import QtQuick.Controls 2.1
import QtQuick.Window 2.2
import com.tovra.interfaces 1.0
import "../widgets"
import "../style.js" as TovraStyle

// The open conversation's messages, newest at the bottom: one loader per row that loads the
// delegate of the row's kind, the cross-row text selection driven by the mouse and the keys,
// search jumps, the jump-to-newest button, and the read mark once the newest row has been seen.
FocusScope {
    id: root

    property alias msgListView: msgListView
    property var __selection: Selection {
        listModel: convoMessages ? convoMessages : null
        bottomToTop: true
        textAccessor: root.__textOfRow
        headerAccessor: root.__headerOfRow
    }
    property string __searchResultMsgId: ""

    width: parent ? parent.width : 0

    function goto_msgId(msgId) {
        var row = convoActivator.getMessageFromId(msgId);
        if (row < 0)
            return;
        msgListView.positionViewAtIndex(row, ListView.Center);
        __searchResultMsgId = msgId;
    }

    function clearSearchResult() {
        __searchResultMsgId = "";
    }

    function up(step) {
        control.stepSize = step;
        control.decrease();
    }

    function down(step) {
        control.stepSize = step;
        control.increase();
    }

    function snapToLast() {
        msgListView.itemAdded = true;
    }

    function __roleOfRow(itemIndex, role) {
        var model = __selection.listModel;
        if (!model || itemIndex < 0)
            return undefined;
        return model.data(model.index(itemIndex, 0), role);
    }

    // A received message under its cover, as the bubble's lock decides: its text is not copied.
    function __isLockedRow(itemIndex) {
        return !tovraSettings.isAutoUnlockMessages
                && __roleOfRow(itemIndex, MessageModel.MsgInboxRole) === true
                && __roleOfRow(itemIndex, MessageModel.IsReadRole) !== true;
    }

    // The text the selection's offsets refer to. A row never scrolled into view has no stripped
    // text yet (its bubble writes it when drawn), so its plain text stands in: Select All + Ctrl+C
    // keeps every row but the locked ones.
    function __textOfRow(itemIndex) {
        if (__roleOfRow(itemIndex, MessageModel.MsgTypeRole) !== 2 || __isLockedRow(itemIndex))
            return "";
        var stripped = __roleOfRow(itemIndex, MessageModel.StrippedProcessedMsgRole);
        if (stripped !== undefined && stripped !== null && String(stripped) !== "")
            return String(stripped);
        var plain = __roleOfRow(itemIndex, MessageModel.PlainMsgRole);
        return plain === undefined || plain === null ? "" : String(plain);
    }

    function __headerOfRow(itemIndex) {
        if (__roleOfRow(itemIndex, MessageModel.MsgTypeRole) !== 2 || __isLockedRow(itemIndex))
            return "";
        return qsTr("%1, at %2:").arg(__roleOfRow(itemIndex, MessageModel.SenderUserIdRole))
                                 .arg(__roleOfRow(itemIndex, MessageModel.TimeStampRole));
    }

    onActiveFocusChanged: {
        if (!activeFocus)
            __selection.deselect();
    }

    Keys.onPressed: {
        if (event.key === Qt.Key_C && (event.modifiers & Qt.ControlModifier)) {
            __selection.copyToClipboard();
        } else if (event.key === Qt.Key_A && (event.modifiers & Qt.ControlModifier)) {
            __selection.selectAllItems();
        } else if (event.key === Qt.Key_PageUp) {
            up(0.05);
        } else if (event.key === Qt.Key_PageDown) {
            down(0.05);
        } else if (event.key === Qt.Key_Up) {
            up(0.01);
        } else if (event.key === Qt.Key_Down) {
            down(0.01);
        } else {
            event.accepted = false;
            return;
        }
        event.accepted = true;
    }

    ListView {
        id: msgListView
        objectName: "msgListView"

        property bool itemAdded: false

        anchors.fill: parent
        model: convoMessages ? convoMessages : null
        verticalLayoutDirection: ListView.BottomToTop
        spacing: 1
        cacheBuffer: 1000
        clip: true
        interactive: !root.__selection.isSelecting
        section.property: "headerDate"
        delegate: rootComponent

        ScrollBar.vertical: ScrollBar {
            id: control
            objectName: "control"
            anchors.right: parent.right
            anchors.rightMargin: 4
            active: true
            size: 1
        }

        onCountChanged: {
            if (itemAdded && !atYEnd)
                itemAddDelay.restart();
        }

        onAtYEndChanged: {
            if (itemAdded) {
                positionViewAtBeginning();
                itemAdded = false;
            }
            if (tovraSettings.isAutoUnlockMessages) {
                if (atYEnd)
                    markReadTimer.restart();
                else
                    markReadTimer.stop();
            }
        }
    }

    // On other platforms the view keeps its own flick feel.
    Binding {
        target: msgListView
        property: "maximumFlickVelocity"
        value: 1250
        when: tovraSettings.isWindows
        restoreMode: Binding.RestoreBindingOrValue
    }

    Binding {
        target: msgListView
        property: "flickDeceleration"
        value: 600
        when: tovraSettings.isWindows
        restoreMode: Binding.RestoreBindingOrValue
    }

    Timer {
        id: markReadTimer
        objectName: "markReadTimer"
        interval: 750
        repeat: false
        onTriggered: {
            if (tovraWindow.active && msgListView.atYEnd)
                convoActivator.markCurrentConversationReadLocally();
        }
    }

    Timer {
        id: itemAddDelay
        objectName: "itemAddDelay"
        interval: 200
        repeat: false
        onTriggered: msgListView.positionViewAtBeginning()
    }

    // Over the rows: presses on selectable text start a selection; all others are declined and
    // reach the row's own controls or the view (which then flicks).
    MouseArea {
        id: listViewMouseArea
        objectName: "listViewMouseArea"

        property point __mouseDownPoint: Qt.point(0, 0)

        anchors.fill: msgListView
        acceptedButtons: Qt.LeftButton

        function __itemIndexAt(x, y) {
            return msgListView.indexAt(x, y + msgListView.contentY);
        }

        function __rowAt(x, y) {
            return msgListView.itemAt(x, y + msgListView.contentY);
        }

        function __textPositionAt(x, y) {
            var row = __rowAt(x, y);
            if (!row)
                return -1;
            var p = listViewMouseArea.mapToItem(row, x, y);
            return row.textPositionAt(p.x, p.y);
        }

        function __isSelectable(x, y) {
            var row = __rowAt(x, y);
            if (!row)
                return false;
            var p = listViewMouseArea.mapToItem(row, x, y);
            return row.isSelectable(p.x, p.y);
        }

        onPressed: {
            __mouseDownPoint = Qt.point(mouse.x, mouse.y);
            if (!__isSelectable(mouse.x, mouse.y)) {
                mouse.accepted = false;
                return;
            }
            root.forceActiveFocus();
            root.__selection.mousePressed(__itemIndexAt(mouse.x, mouse.y),
                                          __textPositionAt(mouse.x, mouse.y));
        }

        onPositionChanged: root.__selection.mouseMoved(__itemIndexAt(mouse.x, mouse.y),
                                                       __textPositionAt(mouse.x, mouse.y))

        onReleased: root.__selection.mouseReleased(__itemIndexAt(mouse.x, mouse.y),
                                                   __textPositionAt(mouse.x, mouse.y))

        onDoubleClicked: root.__selection.mouseDoubleClicked(__itemIndexAt(mouse.x, mouse.y))

        onClicked: {
            if (Math.abs(mouse.x - __mouseDownPoint.x) > 4
                    || Math.abs(mouse.y - __mouseDownPoint.y) > 4)
                return;
            var row = __rowAt(mouse.x, mouse.y);
            var position = __textPositionAt(mouse.x, mouse.y);
            if (!row)
                return;
            var link = row.getLink(position);
            if (link !== undefined && link !== null && String(link) !== "")
                tovraWindow.hyperlinkClicked(String(link));
        }
    }

    Component {
        id: rootComponent

        // Declares no `required property`: in Qt 5.15 one required property switches off the
        // context roles that every loaded row reads by name.
        Loader {
            id: rowLoader

            property var listView: ListView.view

            source: {
                if (msgType === 3) {
                    if (basicType === "image")
                        return "../filemessages/ImageRow.qml";
                    if (basicType === "file" || basicType === "audio")
                        return "../filemessages/FileRow.qml";
                    return "";
                }
                if (msgType === 2)
                    return "MessageListItem.qml";
                if (msgType === 1 || msgType === 0 || msgType === 4)
                    return "ControlMessageListItem.qml";
                if (msgType === 5)
                    return "AVMessageListItem.qml";
                return "";
            }

            onLoaded: {
                if (msgType === 2)
                    item.updateSelection();
                else if (msgType === 3 && (basicType === "file" || basicType === "audio"))
                    item.updateFileType(basicType);
                else if (msgType === 3 && basicType === "image")
                    item.updateIsScreenshot(isScreenshot);
            }

            function textPositionAt(x, y) {
                return msgType === 2 && item ? item.textPositionAt(x, y) : -1;
            }

            function getLink(position) {
                return msgType === 2 && item ? item.getLink(position) : "";
            }

            function isSelectable(x, y) {
                return msgType === 2 && item ? item.isSelectable(x, y) : false;
            }
        }
    }

    StandardIcon {
        id: scrollButton
        objectName: "scrollButton"

        readonly property bool __unread: convoActivator.unreadMessages !== 0

        width: TovraStyle.zoom(50)
        height: TovraStyle.zoom(50)
        anchors.right: root.right
        anchors.rightMargin: TovraStyle.zoom(34)
        anchors.bottom: root.bottom
        anchors.bottomMargin: TovraStyle.zoom(10)
        visible: !msgListView.atYEnd
        opacity: __unread || containsMouse ? 1.0 : 0.5
        name: branding.chatMsgScrollBtnImgSrc
        backgroundName: branding.chatMsgScrollBtnBgImgSrc
        color: __unread ? branding.chatMsgScrollBtnOnColor : branding.chatMsgScrollBtnColor
        backgroundColor: __unread ? branding.chatMsgScrollBtnOnBgColor
                                  : branding.chatMsgScrollBtnBgColor

        onClicked: {
            msgListView.positionViewAtBeginning();
            convoActivator.markCurrentConversationReadLocally();
        }
    }

    Connections {
        target: convoMessages ? convoMessages : null
        ignoreUnknownSignals: true

        function onItemAdded() {
            if (tovraWindow.active && msgListView.atYEnd)
                markReadTimer.restart();
        }
    }

    Connections {
        target: convoActivator

        function onCurrentConvoChanged() {
            root.__selection.deselect();
            msgListView.positionViewAtEnd();
            msgListView.positionViewAtBeginning();
            markReadTimer.restart();
        }
    }
}
