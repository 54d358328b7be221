import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/filemessages"

// The file message rows in a list like the message list: the bubble each picks after the list's
// update call and swaps live, the day header over the oldest row of a day, the sender column on
// the sender's side, and the row's height from the taller of bubble and column.
Item {
    id: top
    width: 1000
    height: 700

    FileRowScene {
        id: scene
        anchors.fill: parent
    }

    // A row outside any list, made with no update call, to watch the first bubble go.
    Component {
        id: looseRow
        Item {
            property var listView: scene.view
            property alias row: row
            property string __searchResultMsgId: ""
            // The roles the row and its bubbles read.
            property int msgType: 3
            property string basicType: "audio"
            property string msgId: "loose"
            property string convoId: "convo-1"
            property bool canShowBadge: true
            property string senderUserId: "alex"
            property bool msgInbox: true
            property bool isReadMsg: true
            property int tsSecs: 0
            property int tsUsecs: 0
            property string headerDate: "Today"
            property bool processing: false
            property bool canResendMsg: false
            property bool sentMsg: false
            property bool isStarred: false
            property string timeStamp: "1:00 PM"
            property string remainingttl: ""
            property bool isSecureRoom: true
            property string statusImage: ""
            property string fileName: "memo.wav"
            property string cloudFileName: "C0FFEE00-0000-4000-8000-000000000001"
            property string filekey: "00"
            property string hrFileSize: "12 KB"
            property string hrFileType: "WAV audio"
            property string hrMime: "wav"
            property string basicExtension: "wav"
            property int audioDuration: 4000
            FileRow { id: row }
        }
    }

    Component {
        id: tinyBubble
        Rectangle { width: 30; height: 8 }
    }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "FileRow"
        when: windowShown

        // The first platform menu made says once that the runner has no native menus: made here,
        // before the watch starts.
        function initTestCase() {
            show([{}]);
            scene.rows.clearRows();
            var probe = Qt.createComponent("qrc:/filemessages/ScreenshotBubble.qml");
            imageBubbles = probe.status !== Component.Error;
            warnings.start();
        }

        // Whether this build holds the image bubbles the image row chooses between.
        property bool imageBubbles: false

        function needImageBubbles() {
            if (!imageBubbles)
                skip("the image bubbles are not in this build");
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraSettings.isVoiceMemoEnabled = true;
            tovraSettings.isAutoUnlockMessages = true;
            environmentMgr.deleteRecallMsgSupported = true;
        }

        function cleanup() {
            // A row on its way out has no roles left: the setting goes back only once the rows
            // are gone, or they would make new bubbles with none.
            var probe = createTemporaryQmlObject("import QtQuick 2.9; QtObject { property QtObject ref }",
                                                 top);
            probe.ref = scene.row(0);
            scene.rows.clearRows();
            tryCompare(probe, "ref", null);
            tovraSettings.isVoiceMemoEnabled = true;
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function show(list) {
            scene.load(list);
            for (var i = 0; i < list.length; ++i)
                tryVerify(function () { return scene.bubble(i) !== null; }, TimeScale.scaledMs(5000), "row " + i);
            // Laid out; waitForRendering would wait out its timeout when no frame is pending.
            waitForItemPolished(scene.view);
            return scene.row(0);
        }

        function test_bubbleChosenAfterUpdate_data() {
            return [
                { tag: "file", row: { basicType: "file" }, bubble: "basicFileBubble" },
                { tag: "audio", row: { basicType: "audio", audioDuration: 3000 },
                  bubble: "audioFileBubble" },
                { tag: "audio, voice memos off", row: { basicType: "audio" }, memos: false,
                  bubble: "basicFileBubble" },
                { tag: "image", row: { basicType: "image", isScreenshot: false },
                  previewable: true, screenshot: false },
                { tag: "screenshot", row: { basicType: "image", isScreenshot: true },
                  previewable: true, screenshot: true },
            ];
        }

        function test_bubbleChosenAfterUpdate(data) {
            if (data.previewable)
                needImageBubbles();
            if (data.memos === false)
                tovraSettings.isVoiceMemoEnabled = false;
            var row = show([data.row]);
            var bubble = scene.bubble(0);
            if (data.previewable) {
                compare(row.isScreenshot, data.screenshot);
                compare(row.deleteRecallSupported, undefined, "the image bubbles keep their own");
                // Only the screenshot bubble labels its sender.
                compare(findChild(bubble, "senderLabel") !== null, data.screenshot);
            } else {
                compare(row.fileType, data.row.basicType);
                compare(bubble.objectName, data.bubble);
                compare(row.deleteRecallSupported, true);
            }
            // The bubble stands beside the sender column.
            compare(row.bubbleMsg.x, row.badgeColumn.x + row.badgeColumn.width);
        }

        function test_firstBubbleGoesAfterUpdate() {
            var holder = createTemporaryObject(looseRow, top);
            var row = holder.row;
            compare(row.fileType, "file");
            var first = row.bubbleMsg.item;
            compare(first.objectName, "basicFileBubble");
            // An object property lets go of what is destroyed.
            var probe = createTemporaryQmlObject("import QtQuick 2.9; QtObject { property QtObject ref }",
                                                 top);
            probe.ref = first;
            row.updateFileType("audio");
            compare(row.bubbleMsg.item.objectName, "audioFileBubble");
            tryCompare(probe, "ref", null);
        }

        function test_swapsLive() {
            var row = show([{ basicType: "audio", audioDuration: 2000 }]);
            compare(scene.bubble(0).objectName, "audioFileBubble");
            row.updateFileType("file");
            compare(scene.bubble(0).objectName, "basicFileBubble");
            row.updateFileType("audio");
            compare(scene.bubble(0).objectName, "audioFileBubble");
            tovraSettings.isVoiceMemoEnabled = false;
            compare(scene.bubble(0).objectName, "basicFileBubble");
            // The row's height follows the bubble it holds.
            compare(row.height, row.dateLine.height + scene.bubble(0).height + row.msgSpacing + 6);
        }

        function test_imageRowSwapsLive() {
            needImageBubbles();
            var row = show([{ basicType: "image", isScreenshot: false }]);
            var preview = scene.bubble(0);
            row.updateIsScreenshot(true);
            var shot = scene.bubble(0);
            verify(shot !== preview, "another bubble");
            row.updateIsScreenshot(false);
            verify(scene.bubble(0) !== shot);
        }

        function test_dateHeader() {
            // Newest first: two of today, then one of yesterday at the top.
            show([{ msgId: "a", headerDate: "Today" }, { msgId: "b", headerDate: "Today" },
                  { msgId: "c", headerDate: "Yesterday" }]);
            var newest = scene.row(0), middle = scene.row(1), oldest = scene.row(2);
            compare(oldest.msgSection.text, "Yesterday", "the oldest row always has one");
            compare(middle.msgSection.text, "Today", "the oldest of today's rows");
            compare(newest.msgSection.text, "");
            verify(!newest.msgSection.visible);
            verify(!newest.idline.visible);
            compare(newest.dateLine.height, 1);
            compare(middle.dateLine.height, 50);
            verify(middle.idline.visible);
            // The rule leads up to the date and sits on its middle line.
            compare(middle.idline.x, 30);
            compare(middle.idline.x + middle.idline.width, middle.msgSection.x - 10);
            fuzzyCompare(middle.idline.y + middle.idline.height / 2,
                         middle.msgSection.y + middle.msgSection.height / 2, 1);
            compare(middle.msgSection.x + middle.msgSection.width, middle.dateLine.width - 5);
            compare(middle.msgSection.textFormat, Text.PlainText);
            // The bubble starts under the day line.
            compare(scene.bubble(1).mapToItem(middle, 0, 0).y, 50 + middle.msgSpacing);
        }

        function test_ownRun() {
            // Newest first: two continuations, then the run's opening row.
            show([{ msgId: "o3", senderUserId: "me", msgInbox: false },
                  { msgId: "o2", senderUserId: "me", msgInbox: false, basicType: "audio",
                    audioDuration: 1000 },
                  { msgId: "o1", senderUserId: "me", msgInbox: false, canShowBadge: true }]);
            var first = scene.row(2), cont = scene.row(0), memo = scene.row(1);
            compare(first.idMsgSender.text, "Me");
            verify(first.badge.visible);
            compare(first.msgSpacing, 25);
            compare(first.badgeColumn.x + first.badgeColumn.width, first.width, "at the right edge");
            compare(first.badge.x + first.badge.width, first.badgeColumn.width - 20);
            compare(first.idMsgSender.x + first.idMsgSender.width, first.badgeColumn.width - 28);
            compare(first.badgeColumn.height,
                    first.badge.height + first.idMsgSender.height + 5);
            for (var r of [cont, memo]) {
                compare(r.idMsgSender.text, "");
                verify(!r.badge.visible);
                compare(r.msgSpacing, 0);
                compare(r.badgeColumn.height, 1);
                // Bubbles of one run end on the column's left edge, one under the other.
                compare(r.bubbleMsg.x + r.bubbleMsg.width, r.badgeColumn.x);
                compare(r.bubbleMsg.x + r.bubbleMsg.width, first.bubbleMsg.x + first.bubbleMsg.width);
                compare(r.height, r.dateLine.height + r.bubbleMsg.height + 6);
            }
            compare(first.bubbleMsg.y, first.dateLine.height + 25);
            sameColour(first.idMsgSender.color, branding.msgSelfAvatarTextColor);
        }

        function test_othersColumn_data() {
            return [
                { tag: "known", sender: "alex", name: "Alex Sample" },
                { tag: "unknown to the directory", sender: "ghost", name: "" },
                { tag: "markup in a name", sender: "kim", name: "Kim de la Test" },
            ];
        }

        function test_othersColumn(data) {
            var row = show([{ senderUserId: data.sender, canShowBadge: true }]);
            compare(row.idMsgSender.text, data.name);
            compare(row.idMsgSender.textFormat, Text.PlainText);
            verify(row.badge.visible, "the badge shows without a name too");
            compare(row.badge.userId, data.sender);
            compare(row.badgeColumn.x, 0);
            compare(row.badge.x, 20);
            compare(row.idMsgSender.x, 15);
            sameColour(row.idMsgSender.color, branding.msgAvatarTextColor);
            compare(row.bubbleMsg.x, 70);
            compare(row.width, scene.view.width - 20);
        }

        function test_heights() {
            var row = show([{ canShowBadge: true }]);
            var bubble = scene.bubble(0);
            compare(row.height, row.dateLine.height + bubble.height + 25 + 6, "bubble side taller");
            // A bubble shorter than the column: the column side decides.
            row.bubbleComponent = tinyBubble;
            compare(row.bubbleMsg.height, 8);
            compare(row.height, row.dateLine.height + row.badgeColumn.height + 6);
            verify(row.height >= row.dateLine.height + row.badge.height + row.idMsgSender.height + 5 + 6);
        }

        function test_sameSenderAfterAControlRow() {
            // The role rule reopens a run after a control row; the row follows the role.
            var row = show([{ canShowBadge: false }]);
            verify(!row.badge.visible);
            scene.rows.setValue(0, "canShowBadge", true);
            verify(row.badge.visible);
            compare(row.idMsgSender.text, "Alex Sample");
            compare(row.msgSpacing, 25);
        }

        function sameColour(actual, expected) {
            verify(Qt.colorEqual(actual, expected), actual + " is not " + expected);
        }
    }
}
