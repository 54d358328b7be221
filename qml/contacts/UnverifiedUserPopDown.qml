import QtQuick 2.9
import "../style.js" as TovraStyle
import "../widgets/ToolTipCreator.js" as ToolTipCreator
import "MailLink.js" as MailLink

// Blue bars under the conversation header, one per room member who has become unverified, with
// "Re-verify", an explanation tooltip and a dismiss mark. Shows the helper's list as it stands.
Column {
    id: rootCol

    spacing: 0

    Repeater {
        id: repeater
        objectName: "repeater"
        model: unverifiedUsersHelper.unverified

        Rectangle {
            id: blueBar
            objectName: "blueBar" + index
            width: rootCol.width
            height: TovraStyle.zoom(40)
            color: "#1d7497"

            Text {
                id: lbl1
                objectName: "lbl1"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
                font.family: tovraWindow.fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(13)
                // The display name is someone else's text: escaped, so it shows as typed.
                textFormat: Text.StyledText
                text: "Room member <b>"
                      + MailLink.escapeHtml(unverifiedUsersHelper.getNameFromEmail(unverifiedUsersHelper.unverified[index]))
                      + "</b> has become unverified."
            }

            Text {
                id: lbl2
                objectName: "lbl2"
                anchors.left: lbl1.right
                anchors.leftMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
                font.family: tovraWindow.fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(13)
                font.underline: true
                text: "Re-verify"

                MouseArea {
                    id: reverifyMouseArea
                    objectName: "reverifyMouseArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    hoverEnabled: true
                    enabled: rootCol.visible
                    onClicked: tovraWindow.startSendVerificationVideoFor1to1(unverifiedUsersHelper.unverified[index], 0)
                }
            }

            Image {
                id: toolTipImage
                objectName: "toolTipImage"
                anchors.left: lbl2.right
                anchors.leftMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/images/icon_tooltip_blue_white_alert.png"

                MouseArea {
                    id: tooltipMouseArea
                    objectName: "tooltipMouseArea"
                    anchors.fill: parent
                    cursorShape: Qt.WhatsThisCursor
                    hoverEnabled: true
                    enabled: rootCol.visible
                    onEntered: toolTipParent.createPopup(toolTipImage.x + toolTipImage.width / 2 - 104,
                                                         toolTipImage.y + toolTipImage.height / 2
                                                         + index * blueBar.height + 25)
                }
            }

            Image {
                objectName: "closeImage"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/images/icon_close_alert_small.png"

                MouseArea {
                    id: xMouseArea
                    objectName: "xMouseArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    hoverEnabled: true
                    enabled: rootCol.visible
                    onClicked: unverifiedUsersHelper.ignoreUnverifiedUser(unverifiedUsersHelper.unverified[index])
                }
            }
        }
    }

    // No size, so the column leaves it at its top-left: the tooltips' coordinates are the column's.
    Item {
        id: toolTipParent
        objectName: "toolTipParent"

        signal reset()

        function createPopup(originX, originY) {
            var tip = ToolTipCreator.create("For a few potential reasons, the\nverification code linked to this\n"
                                            + "member has become invalid.\nThey will not receive any files or\n"
                                            + "messages shared in this room.\nSecurely restore them back into\n"
                                            + "the room by re-verifying them.",
                                            toolTipParent, { x: originX, y: originY });
            if (tip)
                tip.show();
        }

        Connections {
            target: unverifiedUsersHelper
            function onModelChanged() { toolTipParent.reset(); }
        }
    }
}
