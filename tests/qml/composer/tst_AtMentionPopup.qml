import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/composer"
import "qrc:/style.js" as TovraStyle

// The mention popup over a scrollable list, as in the window: rows, height, highlight, choice.
Item {
    id: scene
    width: 700
    height: 800

    // Stands for the message list beneath the popup.
    ListView {
        id: beneath
        anchors.fill: parent
        model: 200
        delegate: Rectangle { width: 700; height: 30; border.width: 1 }
        property int presses: 0
        MouseArea { anchors.fill: parent; onPressed: { beneath.presses += 1; mouse.accepted = false; } }
    }

    AtMentionPopup {
        id: popup
    }

    SignalSpy { id: selected; target: popup; signalName: "memberSelected" }

    WarningWatch { id: warnings }

    TestCase {
        name: "AtMentionPopup"
        when: windowShown

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        // Any QML warning a case caused fails it.
        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        readonly property var list: findChild(popup, "atMentionList")
        readonly property int rowHeight: TovraStyle.zoom(40)

        function members(n) {
            var rows = [{ userName: "all", displayName: "All Users", firstName: "", lastName: "" }];
            for (var i = 1; i < n; ++i)
                rows.push({ userName: "user" + i, displayName: "User " + i, firstName: "", lastName: "" });
            return rows;
        }

        function init() {
            popup.close();
            atMentionsMembersModel.useDefaultMembers();
            beneath.contentY = 0;
            beneath.presses = 0;
            selected.clear();
        }

        function openAt(x, y) {
            popup.open();
            popup.updatePos(x, y);
            waitForItemPolished(list);
        }

        function test_heightFollowsTheRows_data() {
            return [
                { tag: "3 rows", rows: 3, shown: 3, scrolls: false },
                { tag: "15 rows", rows: 15, shown: 15, scrolls: false },
                { tag: "16 rows", rows: 16, shown: 15, scrolls: true }
            ];
        }

        function test_heightFollowsTheRows(data) {
            atMentionsMembersModel.setMembers(members(data.rows));
            openAt(20, 20);
            verify(popup.popupOpen);
            compare(list.count, data.rows);
            compare(popup.height, rowHeight * data.shown);
            compare(list.height, rowHeight * data.shown);
            compare(list.interactive, data.scrolls);
            compare(findChild(popup, "scrollBar").visible, data.scrolls);
        }

        function test_emptyListShowsNothing() {
            atMentionsMembersModel.setMembers([]);
            popup.open();
            verify(!popup.popupOpen);
            verify(!popup.visible);
            compare(popup.currentListItem(), undefined);
        }

        function test_noMatchHides() {
            openAt(20, 20);
            popup.query = "zzz";
            verify(popup.popupOpen);
            popup.update();
            verify(!popup.popupOpen);
            compare(popup.query, "zzz");
            popup.close();
            compare(popup.query, "");
        }

        function test_upAndDownStopAtTheEnds() {
            openAt(20, 20);
            compare(list.currentIndex, 0);
            popup.decrementList();
            compare(list.currentIndex, 0);
            for (var i = 0; i < 10; ++i)
                popup.incrementList();
            compare(list.currentIndex, 3);
            compare(popup.currentListItem(), "robin");
            popup.decrementList();
            compare(popup.currentListItem(), "Kimde la Test");
        }

        function test_everyMoveResetsTheRow() {
            openAt(20, 20);
            popup.incrementList();
            popup.incrementList();
            compare(list.currentIndex, 2);
            popup.updatePos(30, 25);
            compare(list.currentIndex, 0);
            compare(popup.x, 30);
            compare(popup.y, 25);
        }

        function test_hiddenHasNoCurrentItem() {
            openAt(20, 20);
            popup.close();
            compare(popup.currentListItem(), undefined);
            popup.incrementList();
            compare(list.currentIndex, 0);
        }

        // "all" whatever its display name; else first and last name run together, or the user name.
        function test_mentionName_data() {
            return [
                { tag: "all", row: { userName: "all", displayName: "Alle", firstName: "A", lastName: "B" },
                  expected: "all" },
                { tag: "both names", row: { userName: "kim", displayName: "Kim de la Test",
                  firstName: "Kim", lastName: "de la Test" }, expected: "Kimde la Test" },
                { tag: "first name only", row: { userName: "kim", displayName: "Kim", firstName: "Kim",
                  lastName: "" }, expected: "Kim" },
                { tag: "last name only", row: { userName: "kim", displayName: "Test", firstName: "",
                  lastName: "Test" }, expected: "Test" },
                { tag: "no names", row: { userName: "robin", displayName: "Robin", firstName: "",
                  lastName: "" }, expected: "robin" }
            ];
        }

        function test_mentionName(data) {
            atMentionsMembersModel.setMembers([data.row]);
            openAt(20, 20);
            compare(popup.currentListItem(), data.expected);
        }

        function test_pressChoosesARow() {
            openAt(20, 20);
            mousePress(list, 50, rowHeight * 2 + rowHeight / 2);
            compare(selected.count, 1);
            compare(selected.signalArguments[0][0], "Kimde la Test");
            compare(selected.signalArguments[0][1], 2);
            compare(list.currentIndex, 2);
            mouseRelease(list, 50, rowHeight * 2 + rowHeight / 2);
            compare(beneath.presses, 0);
        }

        function test_rowsAreDrawnAsPlainText() {
            atMentionsMembersModel.setMembers([
                { userName: "eve", displayName: "<b>Eve</b>", firstName: "", lastName: "" },
                { userName: "sam", displayName: "sam", firstName: "", lastName: "" }
            ]);
            openAt(20, 20);
            list.currentIndex = 0;
            var name = findChild(list.currentItem, "memberDisplayName");
            compare(name.text, "<b>Eve</b>");
            // As wide as the tags and all, drawn as they stand.
            var shown = Qt.createQmlObject("import QtQuick 2.15; Text { textFormat: Text.PlainText }", scene);
            shown.font = name.font;
            shown.text = "<b>Eve</b>";
            compare(name.contentWidth, shown.contentWidth);
            shown.destroy();
            verify(findChild(list.currentItem, "memberID").visible);
            compare(findChild(list.currentItem, "memberID").text, "(eve)");
            // Display name equal to the user name: one line.
            list.currentIndex = 1;
            verify(!findChild(list.currentItem, "memberID").visible);
        }

        function test_wheelNeverReachesTheListBeneath_data() {
            return [
                { tag: "scrollable popup", rows: 30, scrolls: true },
                { tag: "short popup", rows: 3, scrolls: false }
            ];
        }

        function test_wheelNeverReachesTheListBeneath(data) {
            atMentionsMembersModel.setMembers(members(data.rows));
            openAt(20, 20);
            mouseWheel(popup, 40, popup.height / 2, 0, -360);
            if (data.scrolls)
                tryVerify(function () { return list.contentY > 0; });
            else
                compare(list.contentY, 0);
            compare(beneath.contentY, 0);
            mouseClick(popup, 40, popup.height - 5, Qt.RightButton);
            compare(beneath.presses, 0);
        }
    }
}
