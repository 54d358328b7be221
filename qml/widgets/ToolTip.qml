import QtQuick 2.9
import "../style.js" as TovraStyle

// Tooltip created on demand by ToolTipCreator: fades in, hides itself, then destroys itself.
Rectangle {
    id: tooltip

    property alias text: tooltipText.text
    property alias textItem: tooltipText
    property int fadeInDelay: 500
    property int fadeOutDelay: 500
    property bool autoHide: true
    property alias autoHideDelay: hideTimer.interval
    property bool destroyOnHide: true

    width: tooltipText.width + 30
    height: tooltipText.height + 30
    color: "white"
    border.color: "#999999"
    border.width: 1
    radius: 0
    opacity: 0

    Text {
        id: tooltipText
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -4
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        // Plain by default; a caller that built markup itself can switch textItem.textFormat.
        textFormat: Text.PlainText
        color: "#333333"
        font.pointSize: TovraStyle.fontSize(12)
        font.family: (typeof tovraWindow !== "undefined" && tovraWindow && tovraWindow.fonts)
                     ? tovraWindow.fonts.osReg.name : ""
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: hideTimer.stop()
        onExited: tooltip.hide()
        onClicked: tooltip.hide()
    }

    Timer {
        id: hideTimer
        objectName: "hideTimer"
        interval: 5000
        repeat: false
        running: false
        onTriggered: tooltip.hide()
    }

    Connections {
        target: tooltip.parent
        ignoreUnknownSignals: true
        function onReset() { tooltip.hide(); }
        // Hiding once more on the way out stops the countdown; no fade is started on a dying item.
        Component.onDestruction: hideTimer.stop()
    }

    states: [
        State {
            name: "showing"
            PropertyChanges { target: tooltip; opacity: 1 }
        },
        State {
            name: "hidden"
            PropertyChanges { target: tooltip; opacity: 0 }
        }
    ]

    transitions: [
        Transition {
            to: "showing"
            SequentialAnimation {
                NumberAnimation { property: "opacity"; duration: tooltip.fadeInDelay; easing.type: Easing.Linear }
                ScriptAction { script: if (tooltip.autoHide) hideTimer.start(); }
            }
        },
        Transition {
            to: "hidden"
            SequentialAnimation {
                NumberAnimation { property: "opacity"; duration: tooltip.fadeOutDelay; easing.type: Easing.Linear }
                ScriptAction { script: if (tooltip.destroyOnHide) tooltip.destroy(); }
            }
        }
    ]

    function show() {
        tooltip.state = "showing";
        if (hideTimer.running)
            hideTimer.restart();
    }

    function hide() {
        if (hideTimer.running)
            hideTimer.stop();
        tooltip.state = "hidden";
    }
}
