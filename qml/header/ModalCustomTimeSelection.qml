import QtQuick 2.9
import QtQuick.Controls 2.2
import QtGraphicalEffects 1.0
import "../widgets"
import "../style.js" as TovraStyle

// The custom duration dialog: a number in days, hours, minutes or seconds, handed back to the
// caller in whole seconds (0 when cancelled). A value outside [minValue, maxValue] cannot be
// saved; maxValue below 1 sets no upper limit.
Rectangle {
    id: customTimeSelectorRoot

    property var callback: undefined
    property string titleText: ""
    property string messageText: ""
    property int maxValue: 1
    property int minValue: 1
    property int startingValue: 0
    property int newValue: 0
    property int validatorBottom: 1
    property int validatorTop: 1
    property string selBtnFontName: fonts.osReg.name
    property real selBtnFontSize: TovraStyle.fontSize(12)
    property string overLayColor: "#070707"
    property string msgBoxRectBorderColor: "#6C6C6C"
    property string timeTitleTextColor: "#3B3B3B"
    property string selBtnTextColor: "#6C6C6C"
    property string selBtnBorderColor: "#CDCDCD"
    property string selBtnEnabledBorderColor: TovraStyle.lighterGray
    property real columnSpacing: TovraStyle.zoom(24)
    // The field's value in seconds, or -1 when it holds no number in the allowed range.
    readonly property int __typedSeconds: __secondsOf(inputTime.text, __unitFactor())
    readonly property bool valueAcceptable: __typedSeconds >= 0

    width: 1024
    height: 768
    color: "transparent"

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onClicked: inputTime.forceActiveFocus()
        onWheel: wheel.accepted = true
    }

    Rectangle {
        id: overlayRect
        objectName: "overlayRect"
        anchors.centerIn: parent
        width: parent.width
        height: parent.height
        color: customTimeSelectorRoot.overLayColor
        opacity: 0.3
        border.width: 0
        radius: 0
    }

    // Behind the box, never in its place: the software scene graph runs no shader effects.
    DropShadow {
        objectName: "messageBoxShadow"
        anchors.fill: messageBoxRect
        source: messageBoxRect
        visible: customTimeSelectorRoot.GraphicsInfo.api !== GraphicsInfo.Software
        color: TovraStyle.pureBlack
        radius: 8
        transparentBorder: true
    }

    FontMetrics {
        id: titleFontMetrics
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(14)
    }

    Rectangle {
        id: messageBoxRect
        objectName: "messageBoxRect"
        anchors.centerIn: parent
        width: customTimeSelectorRoot.calcWidth() + 2 * border.width
        height: customTimeSelectorRoot.calcHeigth() + 2 * border.width
        color: TovraStyle.pureWhite
        opacity: 1
        radius: 0
        border.width: 1
        border.color: customTimeSelectorRoot.msgBoxRectBorderColor

        Column {
            id: itemsCol
            objectName: "itemsCol"
            anchors.fill: parent
            anchors.topMargin: TovraStyle.zoom(37)
            anchors.leftMargin: messageBoxRect.border.width
            anchors.rightMargin: messageBoxRect.border.width
            spacing: 0

            Text {
                id: customTimeTitleLabel
                objectName: "customTimeTitleLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, itemsCol.width - 20)
                text: customTimeSelectorRoot.titleText
                // Callers pass their own fixed titles; nothing here is markup.
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(14)
                font.weight: Font.DemiBold
                color: customTimeSelectorRoot.timeTitleTextColor
            }

            Item {
                id: timeTypeSelector
                objectName: "timeTypeSelector"
                anchors.horizontalCenter: parent.horizontalCenter
                width: selectorRow.width
                height: selectorRow.height + customTimeSelectorRoot.columnSpacing

                Row {
                    id: selectorRow
                    objectName: "selectorRow"
                    property real btnWidth: TovraStyle.zoom(58)
                    property real btnHeight: TovraStyle.zoom(24)
                    anchors.top: parent.top
                    anchors.topMargin: customTimeSelectorRoot.columnSpacing
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 5

                    Repeater {
                        model: [
                            { id: "selectorDays", label: qsTr("Days"), key: "days" },
                            { id: "selectorHours", label: qsTr("Hours"), key: "hours" },
                            { id: "selectorMinutes", label: qsTr("Minutes"), key: "minutes" },
                            { id: "selectorSeconds", label: qsTr("Seconds"), key: "seconds" }
                        ]

                        Rectangle {
                            id: selector
                            objectName: modelData.id
                            property bool selected: false
                            readonly property string key: modelData.key
                            readonly property string lineColor: enabled ? customTimeSelectorRoot.selBtnEnabledBorderColor
                                                                        : customTimeSelectorRoot.selBtnBorderColor
                            width: selectorRow.btnWidth
                            height: selectorRow.btnHeight
                            color: selected ? TovraStyle.tovraOrange : "transparent"
                            border.width: selected ? 0 : 1
                            border.color: selected ? "transparent" : lineColor

                            Text {
                                objectName: modelData.id + "Label"
                                anchors.centerIn: parent
                                text: modelData.label
                                textFormat: Text.PlainText
                                renderType: Text.NativeRendering
                                font.family: customTimeSelectorRoot.selBtnFontName
                                font.pointSize: customTimeSelectorRoot.selBtnFontSize
                                color: selector.selected ? TovraStyle.pureWhite : selector.lineColor
                            }

                            MouseArea {
                                anchors.fill: parent
                                enabled: selector.enabled
                                onClicked: customTimeSelectorRoot.setTimeType(selector.key)
                            }
                        }
                    }
                }
            }

            Item {
                id: customTimeMsgLabelItem
                objectName: "customTimeMsgLabelItem"
                anchors.horizontalCenter: parent.horizontalCenter
                width: customTimeMsgLabel.width
                height: customTimeMsgLabel.height + customTimeSelectorRoot.columnSpacing

                Text {
                    id: customTimeMsgLabel
                    objectName: "customTimeMsgLabel"
                    anchors.top: parent.top
                    anchors.topMargin: customTimeSelectorRoot.columnSpacing
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, itemsCol.width - 20)
                    text: customTimeSelectorRoot.messageText
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(12)
                    color: TovraStyle.darkerGray
                }
            }

            Item {
                id: inputRowHolderItem
                objectName: "inputRowHolderItem"
                anchors.horizontalCenter: parent.horizontalCenter
                width: inputRowHolder.width
                height: inputRowHolder.height + TovraStyle.zoom(4)

                Rectangle {
                    id: inputRowHolder
                    objectName: "inputRowHolder"
                    anchors.top: parent.top
                    anchors.topMargin: TovraStyle.zoom(4)
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: inputTime.width
                    height: inputTime.height + 1
                    color: TovraStyle.middleGray

                    TextField {
                        id: inputTime
                        objectName: "inputTime"
                        anchors.top: parent.top
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 240
                        font.family: fonts.osReg.name
                        font.pointSize: TovraStyle.fontSize(16)
                        horizontalAlignment: TextInput.AlignHCenter
                        renderType: Text.NativeRendering
                        selectByMouse: true
                        leftPadding: 5
                        rightPadding: 5
                        topPadding: 0
                        bottomPadding: 0
                        color: text.length > 0 ? TovraStyle.lighterGray : customTimeSelectorRoot.selBtnTextColor
                        validator: IntValidator {
                            bottom: customTimeSelectorRoot.validatorBottom
                            top: customTimeSelectorRoot.validatorTop
                        }
                        background: Rectangle {
                            color: TovraStyle.pureWhite
                            radius: 2
                            border.width: 0
                        }
                        Keys.onReturnPressed: customTimeSelectorRoot.save()
                        Keys.onEnterPressed: customTimeSelectorRoot.save()
                        Keys.onTabPressed: btnOK.forceActiveFocus()
                    }

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        propagateComposedEvents: true
                        onClicked: {
                            mouse.accepted = false;
                            inputTime.focus = true;
                        }
                    }
                }
            }

            Item {
                id: buttonRowHolderItem
                objectName: "buttonRowHolderItem"
                width: itemsCol.width
                height: buttonRowHolder.height + customTimeSelectorRoot.columnSpacing

                Rectangle {
                    id: buttonRowHolder
                    objectName: "buttonRowHolder"
                    anchors.top: parent.top
                    anchors.topMargin: customTimeSelectorRoot.columnSpacing
                    width: parent.width
                    height: buttonRow.height + 1
                    color: "#E6E6E6"

                    Row {
                        id: buttonRow
                        objectName: "buttonRow"
                        anchors.top: parent.top
                        anchors.topMargin: 1
                        width: parent.width
                        spacing: 0

                        Rectangle {
                            width: buttonRow.width / 2 - buttonRow.spacing / 2
                            height: btnCancel.height
                            color: "transparent"

                            ModalMsgButton {
                                id: btnCancel
                                objectName: "btnCancel"
                                btnLabelText: "CANCEL"
                                primary: false
                                style: "large"
                                fillParent: true
                                noBtnPadding: true
                                borderStyle: "none"
                                textBackgroundButton: true
                                rolloverEnabled: true
                                btnRolloverColor: TovraStyle.pureBlack
                                btnColor: TovraStyle.pureWhite
                                btnTextColorActive: customTimeSelectorRoot.selBtnTextColor
                                btnTextColorInactive: TovraStyle.lighterGray
                                btnCustomFontWeight: Font.DemiBold
                                onClicked: customTimeSelectorRoot.closeMessageBox(0)
                                Keys.onTabPressed: inputTime.forceActiveFocus()
                            }
                        }

                        Rectangle {
                            width: buttonRow.width / 2 - buttonRow.spacing / 2
                            height: btnOK.height
                            color: "transparent"

                            ModalMsgButton {
                                id: btnOK
                                objectName: "btnOK"
                                btnLabelText: "SAVE"
                                primary: true
                                enabled: customTimeSelectorRoot.valueAcceptable
                                style: "large"
                                fillParent: true
                                noBtnPadding: true
                                borderStyle: "none"
                                textBackgroundButton: true
                                rolloverEnabled: true
                                btnRolloverColor: TovraStyle.pureBlack
                                btnColor: TovraStyle.tovraOrange
                                btnTextColorActive: TovraStyle.pureWhite
                                btnTextColorInactive: TovraStyle.lighterGray
                                btnCustomFontWeight: Font.DemiBold
                                onClicked: customTimeSelectorRoot.save()
                                Keys.onTabPressed: btnCancel.forceActiveFocus()
                                Keys.onReturnPressed: customTimeSelectorRoot.save()
                                Keys.onEnterPressed: customTimeSelectorRoot.save()
                            }
                        }
                    }
                }
            }
        }
    }

    function __selectors() {
        var found = [];
        for (var i = 0; i < selectorRow.children.length; ++i) {
            var c = selectorRow.children[i];
            if (c.key !== undefined)
                found.push(c);
        }
        return found;
    }

    function __selector(key) {
        var all = __selectors();
        for (var i = 0; i < all.length; ++i) {
            if (all[i].key === key)
                return all[i];
        }
        return null;
    }

    function __factorOf(key) {
        return key === "days" ? 86400 : key === "hours" ? 3600 : key === "minutes" ? 60 : 1;
    }

    function __unitFactor() {
        var all = __selectors();
        for (var i = 0; i < all.length; ++i) {
            if (all[i].selected)
                return __factorOf(all[i].key);
        }
        return 1;
    }

    // Seconds of a typed number in the unit, or -1 when empty, not a whole number or out of range.
    function __secondsOf(text, factor) {
        if (!/^[0-9]+$/.test(text))
            return -1;
        var seconds = parseInt(text, 10) * factor;
        if (seconds < minValue || (maxValue >= 1 && seconds > maxValue) || seconds > 2147483647)
            return -1;
        return seconds;
    }

    function show() {
        var start = startingValue;
        var key = "seconds";
        if (start !== 0) {
            if (start % 86400 === 0)
                key = "days";
            else if (start % 3600 === 0)
                key = "hours";
            else if (start % 60 === 0)
                key = "minutes";
        }
        setTimeType(key);
        var noTop = maxValue < 1;
        __selector("days").enabled = noTop || maxValue >= 86400;
        __selector("hours").enabled = noTop || maxValue >= 3600;
        __selector("minutes").enabled = noTop || maxValue >= 60;
        __selector("seconds").enabled = true;
        visible = true;
        color = "#99999999";
        newValue = 0;
        tovraWindow.dragDropArea.setBlocker("customtimedialog");
        inputTime.forceActiveFocus();
    }

    function setTimeType(type) {
        var key = (type === "days" || type === "hours" || type === "minutes") ? type : "seconds";
        var all = __selectors();
        for (var i = 0; i < all.length; ++i)
            all[i].selected = all[i].key === key;
        var factor = __factorOf(key);
        var placeholders = {
            days: qsTr("Enter Total Number of Days"),
            hours: qsTr("Enter Total Number of Hours"),
            minutes: qsTr("Enter Total Number of Minutes"),
            seconds: qsTr("Enter Total Number of Seconds")
        };
        inputTime.placeholderText = placeholders[key];
        inputTime.text = String(Math.floor(startingValue / factor));
        if (maxValue < 1) {
            validatorTop = Math.floor(2147483647 / factor);
            messageText = qsTr("Enter a time of at least %1").arg(minValue);
        } else {
            validatorTop = Math.floor(maxValue / factor);
            messageText = qsTr("Enter a time between %1 and %2").arg(minValue).arg(validatorTop);
        }
    }

    function getSetValue() {
        var factor = __unitFactor();
        var text = inputTime.text;
        if (factor === 1)
            return text;
        return (text === "" ? 0 : Number(text)) * factor;
    }

    // SAVE, Return and Enter: the server first, then only a value in range leaves the dialog.
    function save() {
        if (!visible)
            return;
        if (!tovraDashboardData.isServerConnected) {
            closeMessageBoxNoUpdate();
            tovraWindow.showServerConnectionError();
            return;
        }
        var seconds = __typedSeconds;
        if (seconds < 0) {
            inputTime.forceActiveFocus();
            return;
        }
        newValue = seconds;
        console.log("custom duration dialog: saved");
        closeMessageBox(newValue);
    }

    function calcWidth() {
        var w = titleFontMetrics.boundingRect(titleText).width + 70;
        if (timeTypeSelector.width + 60 > w)
            w = timeTypeSelector.width + 60;
        return w < 300 ? 300 : w;
    }

    function calcHeigth() {
        return customTimeTitleLabel.height + (itemsCol.anchors.topMargin - messageBoxRect.border.width)
                + timeTypeSelector.height + customTimeMsgLabelItem.height + inputRowHolderItem.height
                + buttonRowHolderItem.height;
    }

    function closeMessageBox(index) {
        if (!visible)
            return;
        visible = false;
        if (callback) {
            if (typeof callback === "function")
                callback(index);
            else if (typeof callback.msgBoxCallback === "function")
                callback.msgBoxCallback(index);
        }
        tovraWindow.dragDropArea.clearBlocker("customtimedialog");
        tovraWindow.messageBoxClosed();
    }

    function closeMessageBoxNoUpdate(index) {
        if (!visible)
            return;
        visible = false;
        tovraWindow.dragDropArea.clearBlocker("customtimedialog");
        tovraWindow.messageBoxClosed();
    }
}
