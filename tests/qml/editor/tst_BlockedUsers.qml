import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import com.tovra.models 1.0
import "qrc:/editor"

// The blocked users drawer over the people fixture (frank and greta are blocked): marks toggle,
// SAVE unblocks the marked ones, CANCEL asks before dropping marks, the back arrow does not, and
// nothing is marked while the server is away.
Item {
    id: scene
    width: 800
    height: 700

    WarningWatch { id: warnings }

    Item {
        id: container
        anchors.fill: parent
        BlockedUsers { id: drawer }
    }

    TestCase {
        name: "BlockedUsers"
        when: windowShown

        readonly property var list: findChild(drawer, "blockedList")
        readonly property var actionBar: findChild(drawer, "actionBar")

        function initTestCase() {
            verify(People.ready, People.errorText);
            tovraDashboardData.myUserId = People.myUserId;
            drawer.model.sourceModel.sourceModel = People.directoryModel;
            warnings.start();
        }

        function cleanupTestCase() { warnings.stop(); }

        function init() {
            verify(People.reset(), People.errorText);
            tovraDashboardData.isServerConnected = true;
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
        }

        function cleanup() {
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
            tovraWindow.resetHeaderRecords();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        // The rows' user names and whether each shows as blocked, in list order.
        function rows() {
            tryVerify(function () { return list.count === 0 || list.itemAtIndex(list.count - 1) !== null; });
            var out = [];
            for (var i = 0; i < list.count; ++i) {
                var row = list.itemAtIndex(i);
                out.push(row.userName + (row.isBlocked ? ":blocked" : ":marked"));
            }
            return out;
        }

        // A click on the row's right end, away from its badge.
        function clickRow(index) {
            var row = list.itemAtIndex(index);
            mouseClick(row, row.width - 40, row.height / 2);
        }

        function saveButton() { return findChild(actionBar, "continueButton"); }

        function test_listsTheBlockedInSections() {
            compare(rows(), ["frank:blocked", "greta:blocked"]);
            compare(list.section.property, "section");
            compare(findChild(list.itemAtIndex(0), "blockIcon").source.toString(),
                    "qrc:///images/ic-block-user-orange.svg");
            compare(actionBar.continueText, "SAVE");
            verify(!actionBar.continueEnabled);
            verify(!drawer.dirty);
        }

        // Toggling the same row twice leaves no mark, yet the drawer counts as changed: SAVE stays
        // on and applies nothing, and CANCEL still asks.
        function test_toggleTwice() {
            clickRow(0);
            compare(rows(), ["frank:marked", "greta:blocked"]);
            compare(findChild(list.itemAtIndex(0), "blockIcon").source.toString(), "qrc:///images/ic-block-user.svg");
            verify(actionBar.continueEnabled);
            clickRow(0);
            compare(rows(), ["frank:blocked", "greta:blocked"]);
            verify(drawer.dirty);
            verify(actionBar.continueEnabled);
            mouseClick(findChild(actionBar, "cancelButton"));
            compare(tovraWindow.messageBoxes.length, 1);
            tovraWindow.answerBox(1);
            tryCompare(drawer, "visible", false);

            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
            clickRow(1);
            clickRow(1);
            mouseClick(saveButton());
            tryCompare(drawer, "visible", false);
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
            compare(rows(), ["frank:blocked", "greta:blocked"], "nothing was unblocked");
        }

        function test_saveUnblocksTheMarked() {
            clickRow(0);
            mouseClick(saveButton());
            tryCompare(drawer, "visible", false);
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
            tryCompare(list, "count", 1);
            compare(rows(), ["greta:blocked"], "frank is no longer listed");
            verify(!drawer.dirty);
        }

        function test_cancelAsks_data() {
            return [
                { tag: "Continue keeps the marks", answer: 0, open: true },
                { tag: "Discard drops them", answer: 1, open: false }
            ];
        }

        function test_cancelAsks(data) {
            clickRow(1);
            mouseClick(findChild(actionBar, "cancelButton"));
            compare(tovraWindow.messageBoxes.length, 1);
            var box = tovraWindow.messageBoxes[0];
            compare(box.kind, "new");
            compare(box.msg, "Do you want to discard the changes?");
            compare(box.title, "Discard");
            compare(box.buttons, ["Continue", "Discard"]);
            compare(box.primaryIndex, undefined, "the box's own default button");
            tovraWindow.answerBox(data.answer);
            if (data.open) {
                wait(0);
                verify(drawer.visible);
                compare(drawer.x, 0);
                compare(rows(), ["frank:blocked", "greta:marked"]);
                verify(drawer.dirty);
                return;
            }
            tryCompare(drawer, "visible", false);
            verify(!drawer.dirty);
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
            compare(rows(), ["frank:blocked", "greta:blocked"]);
        }

        function test_cancelWithoutMarksClosesAtOnce() {
            mouseClick(findChild(actionBar, "cancelButton"));
            compare(tovraWindow.messageBoxes.length, 0);
            tryCompare(drawer, "visible", false);
        }

        function test_backArrowDropsMarksWithoutAsking() {
            clickRow(0);
            mouseClick(findChild(drawer, "backButton"));
            compare(tovraWindow.messageBoxes.length, 0);
            tryCompare(drawer, "visible", false);
            verify(!drawer.dirty);
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
            compare(rows(), ["frank:blocked", "greta:blocked"]);
        }

        function test_offlineClickMarksNothing() {
            tovraDashboardData.isServerConnected = false;
            clickRow(0);
            compare(tovraWindow.connectionErrors, 1);
            compare(rows(), ["frank:blocked", "greta:blocked"]);
            verify(!drawer.dirty);
            verify(!actionBar.continueEnabled);
        }

        function test_badgeClickTogglesNothing() {
            var row = list.itemAtIndex(0);
            var badge = findChild(row, "badge");
            mouseClick(badge);
            compare(tovraWindow.contactSettings.opened, ["frank"], "the badge opens the profile");
            compare(rows(), ["frank:blocked", "greta:blocked"]);
            verify(!drawer.dirty);
        }
    }
}
