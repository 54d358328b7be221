import QtQuick 2.9
import QtQuick.Controls 2.2
import "../widgets"
import "../style.js" as TovraStyle

// The "Contact Finder" drawer: the two contact-finder switches, the invitation action and the
// contacts who can be invited, grouped by the first character of their names.
TovraDrawer {
    id: root

    color: "white"

    onDrawerOpened: reset()
    onDrawerClosed: reset()

    Column {
        anchors.fill: parent

        // DrawerHeader's look, built here: this header carries the invite link at its right end.
        Rectangle {
            id: header
            objectName: "invitesHeader"
            width: parent.width
            height: 70
            color: "white"

            Row {
                id: headerRow
                anchors.fill: parent
                leftPadding: 20
                rightPadding: 20
                spacing: 8

                Image {
                    id: backButton
                    objectName: "backButton"
                    width: 15
                    height: 15
                    anchors.verticalCenter: parent.verticalCenter
                    source: "qrc:///images/ic_back.svg"
                    fillMode: Image.PreserveAspectFit

                    MouseArea {
                        objectName: "backArea"
                        anchors.fill: parent
                        onClicked: root.closeDrawer()
                    }
                }

                Text {
                    id: drawerTitle
                    objectName: "drawerTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    color: TovraStyle.pureBlack
                    font.pixelSize: 18
                    font.family: fonts.osReg.name
                    text: qsTr("Contact Finder")
                }

                Item {
                    height: parent.height
                    width: parent.width - inviteRow.width - drawerTitle.width - backButton.width
                           - 3 * parent.spacing - parent.leftPadding - parent.rightPadding
                }

                MouseArea {
                    id: inviteRow
                    objectName: "inviteRow"
                    anchors.top: parent.top
                    height: 70
                    width: inviteText.width + inviteIcon.width + 13
                    hoverEnabled: true
                    visible: tovraSettings.isMessenger
                    onClicked: tovraWindow.showInvitePopup(qsTr("INVITE SOMEONE BY EMAIL"))

                    Row {
                        anchors.fill: parent
                        spacing: 13

                        Text {
                            id: inviteText
                            objectName: "inviteText"
                            anchors.verticalCenter: parent.verticalCenter
                            width: implicitWidth
                            color: "#595959"
                            font.pixelSize: TovraStyle.fontSize(12)
                            font.family: fonts.osReg.name
                            text: qsTr("Invite Someone to Tovra")
                        }

                        Image {
                            id: inviteIcon
                            objectName: "inviteIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            sourceSize.width: 24
                            sourceSize.height: 24
                            source: "qrc:/images/ic_Invite_user_orange.svg"
                        }
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: "#E6E6E6"
        }

        Row {
            id: contactFinderSettings
            objectName: "contactFinderSettings"
            anchors.left: parent.left
            anchors.right: parent.right
            height: 100

            FinderSettingHalf {
                id: friendFinderSetting
                option.objectName: "friendFinderSwitch"
                option.anchors.leftMargin: 20
                option.text: qsTr("Run Contact Finder")
                onToggled: tovraWindow.toggleFriendFinder(checked)
            }

            FinderSettingHalf {
                id: macContactsSetting
                option.objectName: "macContactsSwitch"
                option.anchors.leftMargin: 15
                option.text: qsTr("Include Mac Address Book Contacts")
                onToggled: tovraWindow.toggleUseMacContacts(checked)
            }
        }

        Text {
            objectName: "emptyListText"
            width: parent.width
            height: implicitHeight
            anchors.horizontalCenter: parent.horizontalCenter
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: TovraStyle.pureBlack
            font.pointSize: TovraStyle.fontSize(14)
            font.family: fonts.osReg.name
            text: qsTr("Sorry we are unable to load your contacts list automatically. \nBuild your team now by inviting some people.")
            visible: lvMembers.count === 0
        }

        Item {
            id: lvMembersContainer
            width: parent.width
            height: parent.height - header.height - contactFinderSettings.height - 1

            ListView {
                id: lvMembers
                objectName: "lvMembers"
                anchors.fill: parent
                clip: true
                model: inviteModel
                cacheBuffer: 10000
                interactive: contentHeight > height
                delegate: InvitesListItem {}

                section.property: "displayName"
                section.criteria: ViewSection.FirstCharacter
                section.delegate: Rectangle {
                    objectName: "sectionHeading"
                    width: ListView.view ? ListView.view.width : 0
                    height: TovraStyle.zoom(45)
                    color: TovraStyle.pureWhite

                    Text {
                        objectName: "sectionText"
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: TovraStyle.zoom(8)
                        anchors.left: parent.left
                        anchors.leftMargin: TovraStyle.zoom(30)
                        color: "#595959"
                        font.pointSize: TovraStyle.fontSize(14)
                        font.family: fonts.osReg.name
                        textFormat: Text.PlainText
                        text: section
                    }

                    Rectangle {
                        width: root.width
                        height: 1
                        anchors.bottom: parent.bottom
                        anchors.left: parent.left
                        color: "#E6E6E6"
                    }
                }

                ScrollBar.vertical: ScrollBar {
                    id: control
                    objectName: "scrollBar"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    implicitWidth: TovraStyle.zoom(16)
                    orientation: Qt.Vertical
                    active: true
                    visible: lvMembers.contentHeight > lvMembers.height

                    contentItem: Rectangle {
                        anchors.left: parent.left
                        anchors.leftMargin: TovraStyle.zoom(6)
                        anchors.right: parent.right
                        anchors.rightMargin: TovraStyle.zoom(5)
                        radius: TovraStyle.zoom(3)
                        color: TovraStyle.middleGray
                    }
                }
            }
        }
    }

    function reset() {
        friendFinderSetting.option.checked = tovraSettings.isFriendFinderEnabled;
        macContactsSetting.option.checked = tovraSettings.isMacContactsEnabled;
    }
}
