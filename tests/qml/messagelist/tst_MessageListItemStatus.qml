import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/messagelist"
import "qrc:/style.js" as TovraStyle

// The status row inside a real list delegate, so that it reads the roles by name and its write of
// `processing` goes back through the delegate into the model, as in the message list.
Item {
    id: scene
    width: 600
    height: 300

    property bool canStar: true

    ListModel {
        id: rows
    }

    function message(overrides) {
        var row = { processing: false, canResendMsg: false, sentMsg: false, msgInbox: true,
                    isStarred: false, timeStamp: "9:41 AM", remainingttl: "", statusImage:
                    "ic_check_mark_timestamp_14_x_11", msgId: "m1", convoId: "room-1",
                    isSecureRoom: true };
        for (var key in overrides)
            row[key] = overrides[key];
        return row;
    }

    ListView {
        id: view
        anchors.fill: parent
        model: rows
        delegate: Item {
            width: view.width
            height: 40
            MessageListItemStatus {
                objectName: "status" + index
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                canStar: scene.canStar
            }
        }
    }

    // How a label's visible characters measure in the row's font.
    Text {
        id: reference
        visible: false
        textFormat: Text.PlainText
        font.pointSize: TovraStyle.fontSize(10)
        font.family: tovraWindow.fonts.osReg.name
    }

    WarningWatch { id: warnings }

    SignalSpy { id: starSpy; target: tovraWindow; signalName: "starTagMessage" }
    SignalSpy { id: resendSpy; target: tovraWindow; signalName: "sigResendMsgs" }
    SignalSpy { id: deleteSpy; target: tovraWindow; signalName: "sigDeleteMsgs" }

    // What the model held for the starred row at the moment the signal went out.
    property var processingAtStar: undefined
    Connections {
        target: tovraWindow
        function onStarTagMessage(vgroupID, msgID, index, isStarred) {
            scene.processingAtStar = rows.get(index).processing;
        }
    }

    TestCase {
        id: test
        name: "MessageListItemStatus"
        when: windowShown

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            rows.clear();
            scene.canStar = true;
            scene.processingAtStar = undefined;
            starSpy.clear();
            resendSpy.clear();
            deleteSpy.clear();
        }

        // Any QML warning a case caused fails it.
        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function statusRow(index) {
            var found = null;
            tryVerify(function () {
                found = findChild(view, "status" + index);
                return found !== null;
            });
            return found;
        }

        function part(row, name) {
            var found = findChild(row, name);
            verify(found, name);
            return found;
        }

        readonly property var allParts: ["starControl", "spaceHolder", "msgTimeStamp", "separator1",
                                         "idremainingttl", "idCheckIcon", "retry", "actionSeparator",
                                         "discard", "busyInd"]

        function test_visibility_data() {
            return [
                { tag: "received", roles: { msgInbox: true },
                  shown: ["starControl", "msgTimeStamp", "separator1", "idremainingttl", "idCheckIcon"] },
                { tag: "sent", roles: { msgInbox: false, sentMsg: true },
                  shown: ["starControl", "msgTimeStamp", "separator1", "idremainingttl", "idCheckIcon"] },
                { tag: "received in the call bubble", star: false, roles: { msgInbox: true },
                  shown: ["msgTimeStamp", "separator1", "idremainingttl", "idCheckIcon"] },
                { tag: "sent in the call bubble", star: false, roles: { msgInbox: false, sentMsg: true },
                  shown: ["msgTimeStamp", "separator1", "idremainingttl", "idCheckIcon"] },
                // The model empties the time and the check while sending; "SENDING..." stays hidden.
                { tag: "being sent", roles: { msgInbox: false, timeStamp: "", statusImage: "",
                                              remainingttl: "SENDING..." },
                  shown: ["msgTimeStamp", "idCheckIcon", "busyInd"] },
                { tag: "send failed", roles: { msgInbox: false, canResendMsg: true, timeStamp: "",
                                               statusImage: "" },
                  shown: ["spaceHolder", "retry", "actionSeparator", "discard"] },
                { tag: "failed, call bubble", star: false,
                  roles: { msgInbox: false, canResendMsg: true, timeStamp: "", statusImage: "" },
                  shown: ["spaceHolder", "retry", "actionSeparator", "discard"] },
                { tag: "processing, received", roles: { msgInbox: true, processing: true },
                  shown: ["spaceHolder", "busyInd"] },
                { tag: "processing, sent and starred", roles: { msgInbox: false, sentMsg: true,
                                                                isStarred: true, processing: true },
                  shown: ["spaceHolder", "busyInd"] },
                { tag: "processing, failed", roles: { msgInbox: false, canResendMsg: true,
                                                      processing: true, timeStamp: "",
                                                      statusImage: "" },
                  shown: ["spaceHolder", "busyInd"] }
            ];
        }

        function test_visibility(data) {
            scene.canStar = data.star !== false;
            rows.append(scene.message(data.roles));
            var row = statusRow(0);
            for (var i = 0; i < allParts.length; ++i) {
                var name = allParts[i];
                compare(part(row, name).visible, data.shown.indexOf(name) >= 0, name);
            }
            var busy = part(row, "busyInd");
            compare(busy.playing, busy.visible, "the busy indicator plays only while shown");
        }

        // The time group's room stays when it hides, so a bubble keeps its width under a pending
        // action and after a failed send.
        function test_spaceHolderKeepsTheTimeGroupsWidth() {
            scene.canStar = false;
            rows.append(scene.message({ remainingttl: "5D" }));
            var row = statusRow(0);
            var check = part(row, "idCheckIcon");
            tryCompare(check, "status", Image.Ready);
            var first = part(row, "msgTimeStamp");
            var groupWidth = check.x + check.width - first.x;
            verify(groupWidth > 0);

            rows.setProperty(0, "processing", true);
            var holder = part(row, "spaceHolder");
            verify(holder.visible);
            compare(holder.width, groupWidth);
            compare(holder.height, first.implicitHeight);

            rows.setProperty(0, "processing", false);
            rows.setProperty(0, "msgInbox", false);
            rows.setProperty(0, "canResendMsg", true);
            verify(holder.visible);
            compare(holder.width, groupWidth);
            compare(part(row, "retry").x, holder.width + row.spacing);
        }

        // The strip sits on one bottom line; the star and the check mark are lifted a little.
        function test_bottomAlignment() {
            rows.append(scene.message({}));
            var row = statusRow(0);
            var star = part(row, "starControl");
            var check = part(row, "idCheckIcon");
            tryCompare(check, "status", Image.Ready);
            compare(part(row, "msgTimeStamp").y + part(row, "msgTimeStamp").height, row.height);
            compare(star.y + star.height, row.height - TovraStyle.zoom(2));
            compare(check.y + check.height, row.height - TovraStyle.zoom(4));
            compare(check.width, TovraStyle.zoom(14));
            compare(check.height, TovraStyle.zoom(11));
        }

        // Lifetime labels: the model's red and orange font-colour markup is rendered, not shown
        // as written; the other labels are plain.
        function test_lifetimeLabels_data() {
            return [
                { tag: "45 s, red", ttl: "<font color='red'>45s</font>", shown: "45s" },
                { tag: "1 min, red", ttl: "<font color='red'>1m</font>", shown: "1m" },
                { tag: "9 min, orange", ttl: "<font color='orange'>9m</font>", shown: "9m" },
                { tag: "10 min", ttl: "10m", shown: "10m" },
                { tag: "no expiry", ttl: "", shown: "" }
            ];
        }

        function test_lifetimeLabels(data) {
            rows.append(scene.message({ remainingttl: data.ttl }));
            var label = part(statusRow(0), "idremainingttl");
            verify(label.visible);
            compare(label.text, data.ttl);
            reference.text = data.shown;
            compare(label.contentWidth, reference.contentWidth, "drawn as " + data.shown);
            if (data.ttl !== data.shown)
                compare(label.textFormat, Text.AutoText);
        }

        function test_starWritesProcessingThenEmits_data() {
            return [
                { tag: "star", starred: false },
                { tag: "unstar", starred: true }
            ];
        }

        // The second row, so that the row index handed over is the delegate's own.
        function test_starWritesProcessingThenEmits(data) {
            rows.append(scene.message({ msgId: "m0" }));
            rows.append(scene.message({ msgId: "m1", convoId: "conv-9", isStarred: data.starred,
                                        msgInbox: false, sentMsg: true }));
            var row = statusRow(1);
            var star = part(row, "starControl");
            tryCompare(star, "status", Image.Ready);
            mouseClick(star);
            compare(starSpy.count, 1);
            compare(starSpy.signalArguments[0][0], "conv-9");
            compare(starSpy.signalArguments[0][1], "m1");
            compare(starSpy.signalArguments[0][2], 1);
            compare(starSpy.signalArguments[0][3], !data.starred);
            compare(scene.processingAtStar, true, "processing is written before the signal");
            compare(rows.get(1).processing, true);
            compare(rows.get(0).processing, false);
            // Busy until the model clears the flag; the row never clears it itself.
            verify(!star.visible);
            verify(part(row, "busyInd").visible);
            verify(part(row, "spaceHolder").visible);
            rows.setProperty(1, "processing", false);
            rows.setProperty(1, "isStarred", !data.starred);
            verify(star.visible);
            compare(star.name, !data.starred ? branding.chatMsgBubbleStatusStarOnImgSrc
                                             : branding.chatMsgBubbleStatusStarOffImgSrc);
        }

        function test_starLook_data() {
            return [
                { tag: "off", starred: false, name: "chatMsgBubbleStatusStarOffImgSrc",
                  color: "chatMsgBubbleStatusStarOffColor" },
                { tag: "on", starred: true, name: "chatMsgBubbleStatusStarOnImgSrc",
                  color: "chatMsgBubbleStatusStarOnColor" }
            ];
        }

        // Hover shows at the first movement, only in the active window, and ends on leaving or
        // when the window stops being active; a click toggles the star either way.
        function test_starLook(data) {
            rows.append(scene.message({ isStarred: data.starred }));
            var row = statusRow(0);
            var star = part(row, "starControl");
            tryCompare(star, "status", Image.Ready);
            compare(star.name, branding[data.name]);
            compare(star.color, branding[data.color]);

            star.windowActive = true;
            mouseMove(star, star.width / 2, star.height / 2);
            mouseMove(star, star.width / 2 + 1, star.height / 2);
            tryCompare(star, "hoverState", true);
            compare(star.name, branding.chatMsgBubbleStatusStarOnImgSrc);
            compare(star.color, branding.chatMsgBubbleStatusStarRollColor);

            mouseMove(scene, 1, 1);
            tryCompare(star, "hoverState", false);
            compare(star.name, branding[data.name]);

            mouseMove(star, star.width / 2, star.height / 2);
            mouseMove(star, star.width / 2 + 1, star.height / 2);
            tryCompare(star, "hoverState", true);
            star.windowActive = false;
            compare(star.hoverState, false, "an inactive window drops the hover look");
            mouseMove(star, star.width / 2, star.height / 2 + 1);
            compare(star.hoverState, false, "no hover look in an inactive window");
            mouseClick(star);
            compare(starSpy.count, 1);
            compare(starSpy.signalArguments[0][3], !data.starred);
        }

        function test_failedSendActions_data() {
            return [
                { tag: "resend, room", button: "retry", spy: resendSpy, room: true },
                { tag: "discard, room", button: "discard", spy: deleteSpy, room: true },
                { tag: "resend, one-to-one", button: "retry", spy: resendSpy, room: false },
                { tag: "discard, one-to-one", button: "discard", spy: deleteSpy, room: false }
            ];
        }

        function test_failedSendActions(data) {
            rows.append(scene.message({ msgInbox: false, canResendMsg: true, msgId: "fail-1",
                                        convoId: "c-2", isSecureRoom: data.room, timeStamp: "",
                                        statusImage: "" }));
            var row = statusRow(0);
            var button = part(row, data.button);
            compare(button.font.underline, true);
            verify(Qt.colorEqual(button.color, branding.chatMsgBubbleStatusResendTextColor), "button.color");
            mouseClick(button, 1, button.height / 2, Qt.RightButton);
            compare(data.spy.count, 0, "the right button does nothing");
            mouseClick(button);
            compare(data.spy.count, 1);
            compare(data.spy.signalArguments[0][0], data.room);
            compare(data.spy.signalArguments[0][1], "c-2");
            compare(JSON.stringify(data.spy.signalArguments[0][2]), JSON.stringify(["fail-1"]));
            compare(resendSpy.count + deleteSpy.count, 1, "one action per click");
            compare(rows.get(0).processing, false, "the actions leave processing alone");
            compare(starSpy.count, 0);
        }

        // A click that arrives after the model stopped reporting the failure does nothing.
        function test_actionsNeedAFailedSend() {
            rows.append(scene.message({ msgInbox: false, canResendMsg: true }));
            var row = statusRow(0);
            rows.setProperty(0, "canResendMsg", false);
            rows.setProperty(0, "sentMsg", true);
            row.resend();
            row.discardMessage();
            compare(resendSpy.count, 0);
            compare(deleteSpy.count, 0);
        }
    }
}
