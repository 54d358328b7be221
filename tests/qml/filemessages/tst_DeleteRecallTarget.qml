import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0

// The delete and recall boxes of every file bubble act on the message the user asked about: the
// answer comes after the row has been reused for another message, or after it has gone.
Item {
    id: top
    width: 1000
    height: 700

    FileRowScene {
        id: scene
        anchors.fill: parent
    }

    SignalSpy { id: deletes; target: tovraWindow; signalName: "messageDeleteMessage" }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "DeleteRecallTarget"
        when: windowShown

        // The first platform menu made says once that the runner has no native menus: made here,
        // before the watch starts.
        function initTestCase() {
            show({});
            scene.rows.clearRows();
            warnings.start();
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraSettings.isAutoUnlockMessages = true;
            tovraSettings.isVoiceMemoEnabled = true;
            tovraDashboardData.isServerConnected = true;
            environmentMgr.deleteRecallMsgSupported = true;
            tovraWindow.resetRecords();
            deletes.clear();
        }

        function cleanup() {
            scene.rows.clearRows();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function show(values) {
            scene.load([values]);
            tryVerify(function () { return scene.bubble(0) !== null; }, TimeScale.scaledMs(5000));
            waitForItemPolished(scene.view);
            return scene.bubble(0);
        }

        function test_answerActsOnTheAskedMessage_data() {
            var kinds = [
                { kind: "file", bubble: "basicFileBubble", row: { basicType: "file" } },
                { kind: "voice memo", bubble: "audioFileBubble",
                  row: { basicType: "audio", audioDuration: 4000 } },
                { kind: "image", row: { basicType: "image", previewImgWidth: 200, previewImgHeight: 100 } },
                { kind: "screenshot", row: { basicType: "image", isScreenshot: true,
                                             previewImgWidth: 200, previewImgHeight: 100 } }
            ];
            var rows = [];
            for (var k of kinds) {
                for (var item of ["deleteItem", "recallItem"]) {
                    if (k.kind === "screenshot" && item === "recallItem")
                        continue;
                    for (var then of ["reused", "removed"]) {
                        rows.push({ tag: k.kind + ", " + item + ", row " + then, row: k.row,
                                    item: item, then: then });
                    }
                }
            }
            return rows;
        }

        function test_answerActsOnTheAskedMessage(data) {
            var row = { msgId: "asked-1", convoId: "convo-asked", msgInbox: false, sentMsg: true,
                        senderUserId: "me" };
            for (var k in data.row)
                row[k] = data.row[k];
            var b = show(row);
            findChild(b, data.item).triggered();
            compare(tovraWindow.messageBoxes.length, 1);

            if (data.then === "reused") {
                // The row now shows another message of another conversation.
                verify(scene.rows.setValue(0, "convoId", "convo-other"));
                verify(scene.rows.setValue(0, "msgId", "other-2"));
                compare(scene.bubble(0), b, "the same bubble shows the other message");
            } else {
                verify(scene.rows.removeRowsAt(0, 1));
                tryVerify(function () { return scene.bubble(0) === null; }, TimeScale.scaledMs(5000));
            }

            tovraWindow.messageBoxes[0].callback(0);
            compare(deletes.count, 1);
            compare(Array.prototype.slice.call(deletes.signalArguments[0]),
                    ["convo-asked", "asked-1", data.item === "recallItem"]);
        }
    }
}
