import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/messagelist"
import "qrc:/widgets"

// The lock cover over a bubble body, embedded as a bubble embeds it: beside the bubble's `badge`,
// over a body whose own mouse handling must get nothing while the cover shows.
Item {
    id: scene
    width: 600
    height: 300

    // The message, as the bubble's roles would give it.
    property bool msgInbox: true
    property bool isReadMsg: false
    property string convoId: "room-7"
    property int tsSecs: 1797400000
    property int tsUsecs: 123456

    CircleBadge {
        id: badge
        userId: "alice"
        width: 30
        height: 30
    }

    Rectangle {
        id: body
        x: 100
        y: 60
        width: 300
        height: 80

        MouseArea {
            id: beneath
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            property int clicks: 0
            onClicked: clicks += 1
        }

        BubbleLock {
            id: lock
            anchors.fill: parent
            visible: !tovraSettings.isAutoUnlockMessages && scene.msgInbox && !scene.isReadMsg
            isSelf: badge.isSelfUser()
            isInbox: scene.msgInbox
            vgroupId: scene.convoId
            timestamp: scene.tsSecs
            usecs: scene.tsUsecs
        }
    }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "BubbleLock"
        when: windowShown

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            convoActivator.unlockCalls = [];
            tovraSettings.isAutoUnlockMessages = false;
            scene.msgInbox = true;
            scene.isReadMsg = false;
            badge.userId = "alice";
            beneath.clicks = 0;
            mouseMove(scene, 1, 1);
        }

        // Any QML warning a case caused fails it.
        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function part(name) {
            var found = findChild(lock, name);
            verify(found, name);
            return found;
        }

        // The cover unlocks on every click, whatever the button and however often, before the
        // model has answered; nothing reaches the body beneath.
        function test_everyClickUnlocks_data() {
            return [
                { tag: "left", button: Qt.LeftButton, x: 150, y: 40 },
                { tag: "right", button: Qt.RightButton, x: 5, y: 5 },
                { tag: "middle", button: Qt.MiddleButton, x: 295, y: 75 }
            ];
        }

        function test_everyClickUnlocks(data) {
            mouseClick(lock, data.x, data.y, data.button);
            mouseClick(lock, data.x, data.y, data.button);
            compare(convoActivator.unlockCalls.length, 2);
            for (var i = 0; i < 2; ++i) {
                compare(convoActivator.unlockCalls[i].vgroupId, "room-7");
                compare(convoActivator.unlockCalls[i].timestamp, 1797400000);
                compare(convoActivator.unlockCalls[i].usecs, 123456);
            }
            compare(beneath.clicks, 0);
            compare(beneath.containsMouse, false, "the body gets no hover while locked");
        }

        // The embedding bubble's rule: a received, unread message while auto-unlock is off.
        function test_showsOnlyForUnreadReceived_data() {
            return [
                { tag: "received, unread", inbox: true, read: false, auto: false, shown: true },
                { tag: "received, read", inbox: true, read: true, auto: false, shown: false },
                { tag: "sent, unread", inbox: false, read: false, auto: false, shown: false },
                { tag: "received, unread, auto-unlock", inbox: true, read: false, auto: true,
                  shown: false }
            ];
        }

        function test_showsOnlyForUnreadReceived(data) {
            scene.msgInbox = data.inbox;
            scene.isReadMsg = data.read;
            tovraSettings.isAutoUnlockMessages = data.auto;
            compare(lock.visible, data.shown);
            mouseClick(body, 150, 40);
            compare(convoActivator.unlockCalls.length, data.shown ? 1 : 0);
            compare(beneath.clicks, data.shown ? 0 : 1);
        }

        // Once the model reports the message read, the cover goes and the body takes clicks again.
        function test_goesWhenRead() {
            mouseClick(lock, 150, 40);
            compare(convoActivator.unlockCalls.length, 1);
            scene.isReadMsg = true;
            verify(!lock.visible);
            mouseClick(body, 150, 40);
            compare(beneath.clicks, 1);
            compare(convoActivator.unlockCalls.length, 1);
        }

        // Self colours and the lip 7 pixels out on the right for the user's own message, the
        // other colours and the lip out on the left for anybody else's.
        function test_sides_data() {
            return [
                { tag: "own", user: "me", self: true },
                { tag: "other", user: "alice", self: false }
            ];
        }

        function test_sides(data) {
            badge.userId = data.user;
            compare(lock.isSelf, data.self);
            var lip = part("bubblePrivacyAccent");
            tryCompare(lip, "status", Image.Ready);
            verify(lip.width > 0);
            compare(lip.y, 0);
            if (data.self) {
                compare(lip.x + lip.width, lock.width + 7);
                verify(Qt.colorEqual(lock.color, branding.chatMsgBubbleSelfBgColor), "lock.color");
                verify(Qt.colorEqual(lock.border.color, branding.chatMsgBubbleSelfBorderColor),
                       "lock.border.color");
                compare(lip.name, branding.msgBubbleLipRightLineImgSrc);
                compare(lip.backgroundName, branding.msgBubbleLipRightFillImgSrc);
                compare(lip.backgroundColor, branding.chatMsgBubbleSelfBgColor);
            } else {
                compare(lip.x, -7);
                verify(Qt.colorEqual(lock.color, branding.chatMsgBubbleBgColor), "lock.color");
                verify(Qt.colorEqual(lock.border.color, branding.chatMsgBubbleBorderColor),
                       "lock.border.color");
                compare(lip.name, branding.msgBubbleLipLeftLineImgSrc);
                compare(lip.backgroundName, branding.msgBubbleLipLeftFillImgSrc);
                compare(lip.backgroundColor, branding.chatMsgBubbleBgColor);
            }
            compare(lock.border.width, 1);
            compare(lock.radius, 6);
        }

        // Icon and label hang left of the centre: the label 2 pixels right of the icon and 5 below
        // its top; the icon keeps the drawing's own size.
        function test_iconAndLabel() {
            var icon = part("bubbleUnlockImage");
            var label = part("bubbleUnlockLabel");
            tryCompare(icon, "status", Image.Ready);
            compare(label.text, "Click to unlock");
            compare(icon.name, branding.chatMsgBubbleLockImgSrc);
            compare(icon.color, branding.chatMsgBubbleLockColor);
            verify(Qt.colorEqual(label.color, branding.chatMsgBubbleLockTextColor), "label.color");
            var iconPos = icon.mapToItem(lock, 0, 0);
            var labelPos = label.mapToItem(lock, 0, 0);
            compare(iconPos.x, lock.width / 2 - 50);
            compare(iconPos.y, Math.round(lock.height / 2) - 15);
            compare(labelPos.x, iconPos.x + icon.width + 2);
            compare(labelPos.y, iconPos.y + 5);
            compare(icon.width, icon.implicitWidth / icon.pixelRatio);
            verify(icon.width > 0 && icon.height > 0);
        }
    }
}
