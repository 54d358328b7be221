import QtQuick 2.15
import "qrc:/verification"

// The key-verification drawers at full size: the send drawer asking and after sending, the own
// video drawer in its first-time layout (opened for a contact) and with an own video, and the
// incoming screen on its three pages.
Column {
    id: section
    spacing: 12

    readonly property bool statesSet: firstTime.opened && ownVideo.opened && approved.approvedShown

    // The own video stands for a real one: any address but the blank clip's offers playback.
    readonly property string ownVideoUrl: "qrc:/images/black.mp4"

    Component.onCompleted: {
        securityVideoHelper.receivedNameToShow = "Morgan";
        securityVideoHelper.receivedFirstName = "Morgan";
        securityVideoHelper.receivedUserID = "morgan";
        securityVideoHelper.receivedVideoUrl = ownVideoUrl;
        securityVideoHelper.vGroupID2 = "vg-morgan";
    }

    Text { text: "Send verification drawer: asking, and after sending"; font.bold: true }
    Row {
        spacing: 20
        Item {
            width: 520
            height: 700
            SendVideoVerification {
                userName: "morgan"
                visible: false
                // As the window opens it.
                Component.onCompleted: { convoState = -1; convoState = 0; visible = true; }
            }
        }
        Item {
            width: 520
            height: 700
            SendVideoVerification {
                userName: "morgan"
                visible: false
                Component.onCompleted: { convoState = -1; convoState = 1; visible = true; }
            }
        }
    }

    Text { text: "Own video drawer: first time, for a contact; and with an own video"; font.bold: true }
    Row {
        spacing: 20
        Item {
            width: 520
            height: 700
            clip: true
            ViewEditVideoVerification {
                id: firstTime
                readonly property bool opened: visible && findChild(firstTime, "viewEditVideoVerification2").opacity === 1
                visible: false
                userName: "morgan"
                fromVerificationRequest: false
                Component.onCompleted: openDrawer()
            }
        }
        Item {
            width: 520
            height: 700
            clip: true
            ViewEditVideoVerification {
                id: ownVideo
                readonly property bool opened: visible && findChild(ownVideo, "viewEditVideoVerification2").opacity === 1
                visible: false
                Component.onCompleted: {
                    securityVideoHelper.fetchedSelfVideoUrl = section.ownVideoUrl;
                    openDrawer();
                    showBlankVideo = false;
                }
            }
        }
    }

    Text { text: "Incoming video screen: the request, denied, approved"; font.bold: true }
    Row {
        spacing: 20
        Item {
            width: 560
            height: 700
            ReceiveVideoVerification {
                anchors.left: parent.left
                anchors.right: parent.right
                visible: false
                Component.onCompleted: {
                    securityVideoHelper.convoState = 3;
                    visible = true;
                }
            }
        }
        Item {
            width: 560
            height: 700
            ReceiveVideoVerification {
                anchors.left: parent.left
                anchors.right: parent.right
                visible: false
                Component.onCompleted: {
                    securityVideoHelper.convoState = 5;
                    visible = true;
                    securityVideoHelper.convoState = 3;
                }
            }
        }
        Item {
            width: 560
            height: 700
            ReceiveVideoVerification {
                id: approved
                property bool approvedShown: false
                anchors.left: parent.left
                anchors.right: parent.right
                visible: false
                Component.onCompleted: {
                    securityVideoHelper.convoState = 3;
                    visible = true;
                    __accept();
                    approvedShown = true;
                }
            }
        }
    }

    function findChild(item, name) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i];
            if (child.objectName === name)
                return child;
            var found = findChild(child, name);
            if (found)
                return found;
        }
        return null;
    }
}
