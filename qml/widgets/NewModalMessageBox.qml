import QtQuick 2.9
import QtQuick.Controls 2.2
import QtGraphicalEffects 1.0
import "../style.js" as TovraStyle
import "MessageBoxCallback.js" as MessageBoxCallback

// Newer full-window modal notice: white panel, centred upper-case title, full-width button strip.
Rectangle {
    id: messageBoxRoot

    property var callback: undefined
    property string titleText: qsTr("NOTICE")
    property string messageText: ""
    property var buttons: [qsTr("OK")]
    property int primaryIndex: 0
    property string primaryBgColor: branding.primaryColor
    property string primaryFgColor: TovraStyle.pureWhite
    property string secondaryBgColor: TovraStyle.pureWhite
    property string secondaryFgColor: "#595959"
    property bool alignCenter: false
    property real modalWidth: 300
    property real titlePad: 90
    property real msgPad: 60
    property real titleTextMaxWidth: 0
    // Accepted from callers; the message width is the column width less msgPad.
    property real msgTextMaxWidth: 0
    property string titleFontFamily: fonts.brownReg.name
    property string msgFontFamily: fonts.osReg.name
    property real titleFontPointSize: TovraStyle.fontSize(14)
    property real msgFontPointSize: TovraStyle.fontSize(12)
    // Index reported when the box is closed without a button: replaced by another notice or dismissed by its host.
    property int cancelIndex: -1
    // Title and message are shown as plain text unless the caller built the markup itself.
    property bool richText: false

    property var __activeCallback: undefined
    readonly property int __textFormat: richText ? Text.AutoText : Text.PlainText
    // Styling lasts for one notice: what a host sets for one box (a red destructive button, centred
    // text) returns to the declared look before the next notice shows.
    readonly property var __styleProps: ["primaryIndex", "primaryBgColor", "primaryFgColor",
        "secondaryBgColor", "secondaryFgColor", "alignCenter", "modalWidth", "titlePad", "msgPad",
        "titleTextMaxWidth", "msgTextMaxWidth", "titleFontFamily", "msgFontFamily",
        "titleFontPointSize", "msgFontPointSize"]
    property var __baseStyle: ({})
    property var __touchedStyle: ({})
    property bool __restoringStyle: false

    width: 1024
    height: 768
    color: "transparent"
    focus: true

    // Absorbs every press outside the buttons and takes the focus back whenever the pointer enters.
    ModalBackdrop {
        id: overlayRect
        onPointerEntered: messageBoxRoot.focus = true
    }

    // The shadow is drawn behind the panel, never in its place: the software scene graph runs no
    // shader effects, and there the panel must still show over its input-blocking overlay.
    DropShadow {
        objectName: "messageBoxShadow"
        anchors.fill: messageBoxRect
        source: messageBoxRect
        visible: messageBoxRoot.GraphicsInfo.api !== GraphicsInfo.Software
        color: TovraStyle.pureBlack
        radius: 4
        transparentBorder: true
        horizontalOffset: 0
        verticalOffset: 0
    }

    Rectangle {
        id: messageBoxRect
        objectName: "messageBoxRect"
        anchors.centerIn: parent
        width: itemsCol.width + 2 * border.width
        height: itemsCol.height + 2 * border.width
        color: TovraStyle.pureWhite
        border.width: 1
        radius: 0

        Column {
            id: itemsCol
            objectName: "itemsCol"
            width: messageBoxRoot.calcWidth()
            height: messageBoxRoot.calcHeight()
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: TovraStyle.zoom(27)
            spacing: 15

            Text {
                id: titleTextLabel
                objectName: "titleTextLabel"
                width: messageBoxRoot.calcTitleTextWidth(itemsCol.width, implicitWidth)
                anchors.horizontalCenter: parent.horizontalCenter
                text: messageBoxRoot.titleText.toUpperCase()
                textFormat: messageBoxRoot.__textFormat
                wrapMode: Text.WordWrap
                font.family: messageBoxRoot.titleFontFamily
                font.pointSize: messageBoxRoot.titleFontPointSize
                font.weight: Font.DemiBold
                color: "#3B3B3B"
                horizontalAlignment: Text.AlignHCenter
                visible: text !== ""
            }

            Flickable {
                id: userMsgFlick
                objectName: "userMsgFlick"
                width: userMsg.width
                height: Math.min(273, userMsg.height)
                anchors.horizontalCenter: parent.horizontalCenter
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                contentHeight: userMsg.height
                ScrollBar.vertical: ScrollBar {}

                Text {
                    id: userMsg
                    objectName: "userMsg"
                    width: itemsCol.width - messageBoxRoot.msgPad
                    height: contentHeight
                    text: messageBoxRoot.messageText
                    textFormat: messageBoxRoot.__textFormat
                    wrapMode: Text.WordWrap
                    font.family: messageBoxRoot.msgFontFamily
                    font.pointSize: messageBoxRoot.msgFontPointSize
                    color: "#333333"
                    horizontalAlignment: messageBoxRoot.alignCenter ? Text.AlignHCenter : Text.AlignLeft
                }
            }

            Rectangle {
                id: buttonRowHolder
                objectName: "buttonRowHolder"
                anchors.left: parent.left
                anchors.right: parent.right
                height: buttonRow.height + 1
                color: TovraStyle.lighterGray

                Row {
                    id: buttonRow
                    objectName: "buttonRow"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 0
                    anchors.rightMargin: 0
                    anchors.top: parent.top
                    anchors.topMargin: 1
                    layoutDirection: Qt.LeftToRight
                    spacing: messageBoxRoot.__buttonCount() > 2 ? 1 : 0

                    Repeater {
                        model: messageBoxRoot.buttons
                        Rectangle {
                            id: cell
                            objectName: "cell" + index
                            readonly property int count: messageBoxRoot.__buttonCount()
                            width: (buttonRow.width - buttonRow.spacing * (count - 1)) / count
                            height: btn.height
                            color: "transparent"

                            ModalMsgButton {
                                id: btn
                                objectName: "button" + index
                                fillParent: true
                                noBtnPadding: true
                                btnLabelText: String(modelData).toUpperCase()
                                rolloverEnabled: true
                                btnColor: primary ? messageBoxRoot.primaryBgColor : messageBoxRoot.secondaryBgColor
                                btnTextColorActive: primary ? messageBoxRoot.primaryFgColor : messageBoxRoot.secondaryFgColor
                                btnTextColorInactive: TovraStyle.lighterGray
                                btnRolloverColor: TovraStyle.pureBlack
                                borderStyle: "none"
                                textBackgroundButton: true
                                btnCustomFontWeight: Font.DemiBold
                                style: "large"
                                primary: index === messageBoxRoot.primaryIndex
                                onClicked: messageBoxRoot.closeMessageBox(index)
                            }
                        }
                    }
                }
            }
        }
    }

    FontMetrics {
        id: buttonFontMetrics
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(14)
        font.weight: Font.DemiBold
    }

    Component.onCompleted: {
        __captureBaseStyle();
        __styleProps.forEach(function (name) {
            messageBoxRoot[name + "Changed"].connect(function () {
                if (!messageBoxRoot.__restoringStyle)
                    messageBoxRoot.__touchedStyle[name] = true;
            });
        });
        __touchedStyle = {};
    }

    function __buttonCount() {
        return buttons ? buttons.length : 0;
    }

    function calcButtonMinWidth() {
        var widest = 0;
        var count = __buttonCount();
        for (var i = 0; i < count; ++i) {
            var w = buttonFontMetrics.boundingRect(String(buttons[i]).toUpperCase()).width + 20;
            if (w > widest)
                widest = w;
        }
        return widest;
    }

    function calcButtonRowMinWidth() {
        var n = __buttonCount();
        var r = calcButtonMinWidth() * n + (n - 1) * buttonRow.spacing;
        console.log("calcButtonRowMinWidth : " + r);
        return r;
    }

    function calcWidth() {
        var rowMin = calcButtonRowMinWidth();
        return rowMin > modalWidth ? rowMin : modalWidth;
    }

    function calcTitleTextWidth(parentWidth, impWidth) {
        var limit = (titleTextMaxWidth > 0 && titleTextMaxWidth + titlePad < parentWidth)
                ? titleTextMaxWidth : parentWidth - titlePad;
        return impWidth > limit ? limit : impWidth;
    }

    function calcHeight() {
        // A hidden (empty) title takes neither its height nor its spacing.
        var titleBlock = titleTextLabel.visible ? titleTextLabel.height + itemsCol.spacing : 0;
        return itemsCol.anchors.topMargin - messageBoxRect.border.width + titleBlock
                + itemsCol.spacing + userMsgFlick.height + buttonRowHolder.height;
    }

    function __hasMainWindow() {
        return typeof tovraWindow !== "undefined" && tovraWindow !== null;
    }

    function __defaultBinding(name) {
        switch (name) {
        case "primaryBgColor": return function () { return branding.primaryColor; };
        case "titleFontFamily": return function () { return fonts.brownReg.name; };
        case "msgFontFamily": return function () { return fonts.osReg.name; };
        case "titleFontPointSize": return function () { return TovraStyle.fontSize(14); };
        case "msgFontPointSize": return function () { return TovraStyle.fontSize(12); };
        }
        return null;
    }

    function __captureBaseStyle() {
        var base = {};
        __styleProps.forEach(function (name) {
            var value = messageBoxRoot[name];
            var binding = __defaultBinding(name);
            // A default that follows the theme or the font set is restored as a binding.
            if (binding && binding() === value)
                base[name] = { binding: binding };
            else
                base[name] = { value: value };
        });
        __baseStyle = base;
    }

    // Returns the styling to the declared look; with onlyUntouched, keeps what was set since the last show.
    function resetStyle(onlyUntouched) {
        __restoringStyle = true;
        __styleProps.forEach(function (name) {
            if (onlyUntouched && __touchedStyle[name])
                return;
            var base = __baseStyle[name];
            if (!base)
                return;
            if (base.binding)
                messageBoxRoot[name] = Qt.binding(base.binding);
            else if (messageBoxRoot[name] !== base.value)
                messageBoxRoot[name] = base.value;
        });
        __restoringStyle = false;
        __touchedStyle = {};
    }

    function show(newCallback) {
        if (newCallback)
            callback = newCallback;
        var previous = __activeCallback;
        var replacing = visible;
        __activeCallback = callback;
        if (replacing) {
            // The replaced notice's styling does not carry over to this one.
            resetStyle(true);
            if (previous && previous !== callback)
                MessageBoxCallback.answer(previous, cancelIndex);
        } else {
            __touchedStyle = {};
        }
        visible = true;
        color = "#99999999";
        userMsg.forceActiveFocus();
        if (__hasMainWindow())
            tovraWindow.dragDropArea.setBlocker("msgdialog");
    }

    // Closes without a button: reported to the callback as cancelIndex.
    function dismiss() {
        closeMessageBox(cancelIndex);
    }

    function closeMessageBox(index) {
        var reported = MessageBoxCallback.closingIndex(index, cancelIndex);
        visible = false;
        __activeCallback = undefined;
        resetStyle(false);
        MessageBoxCallback.answer(callback, reported);
        if (__hasMainWindow()) {
            tovraWindow.dragDropArea.clearBlocker("msgdialog");
            tovraWindow.messageBoxClosed();
        }
    }
}
