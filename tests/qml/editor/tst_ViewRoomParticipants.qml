import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import com.tovra.models 1.0
import "qrc:/editor"

// The read-only participants drawer over a room's member model on the people fixture: blocked
// members left out, moderators crowned, rows that do nothing, and a switch of conversation.
Item {
    id: scene
    width: 800
    height: 700

    WarningWatch { id: warnings }

    // The active conversation's members, as the native side keeps them.
    ConvoMembersEditHelperModel { id: members }

    Item {
        id: container
        anchors.fill: parent
        ViewRoomParticipants { id: drawer }
    }

    TestCase {
        name: "ViewRoomParticipants"
        when: windowShown

        readonly property var list: findChild(drawer, "participants")

        function initTestCase() {
            verify(People.ready, People.errorText);
            tovraDashboardData.myUserId = People.myUserId;
            drawer.model.sourceModel = members;
            warnings.start();
        }

        function cleanupTestCase() { warnings.stop(); }

        function init() {
            verify(People.reset(), People.errorText);
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
        }

        function cleanup() {
            members.reset();
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        // "name" or "name:crown" per row, in list order, once the list has made its rows.
        function rows() {
            tryVerify(function () { return list.count > 0 && list.itemAtIndex(list.count - 1) !== null; });
            var out = [];
            for (var i = 0; i < list.count; ++i) {
                var row = list.itemAtIndex(i);
                out.push(row.userName + (findChild(row, "crownIcon").visible ? ":crown" : ""));
            }
            return out;
        }

        function test_membersWithoutTheBlocked() {
            var id = EditorConvos.make(true, "room-", "Team", ["jonas", "anna", "frank"], ["jonas"]);
            verify(id !== "");
            members.setConvo(id);
            compare(drawer.title, "View Room");
            tryCompare(list, "count", 3);
            compare(rows(), [People.myUserId, "anna", "jonas:crown"]);
        }

        function test_rowsDoNothing() {
            members.setConvo(EditorConvos.make(true, "room-", "Team", ["anna"], []));
            tryCompare(list, "count", 2);
            tryVerify(function () { return list.itemAtIndex(1) !== null; });
            var row = list.itemAtIndex(1);
            verify(!row.selectable);
            verify(!row.blockable);
            verify(!findChild(row, "addUserButton").visible);
            verify(!findChild(row, "blockIcon").visible);
            var clicks = 0;
            row.contactClicked.connect(function () { clicks += 1; });
            mouseClick(row, row.width - 40, row.height / 2);
            compare(clicks, 0);
        }

        function test_followsAnotherConversation() {
            members.setConvo(EditorConvos.make(true, "room-", "Team", ["anna"], []));
            tryCompare(list, "count", 2);
            members.setConvo(EditorConvos.make(false, "grp-", "Pair", ["bruno", "carla"], []));
            tryCompare(list, "count", 3);
            compare(rows(), [People.myUserId, "bruno", "carla"]);
        }
    }
}
