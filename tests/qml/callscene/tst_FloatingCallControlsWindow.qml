import QtQuick 2.15
import QtQuick.Window 2.3
import QtTest 1.2
import TovraTest 1.0
import "qrc:/calls"

// The floating call controls: placed on the shared screen, dragged by the pointer in global
// coordinates once it has moved more than 4 pixels.
Item {
    id: host

    // The root names the bar reads, as the call window declares them.
    QtObject {
        id: audioVideoWall
        property string muteState: "off"
        property string videoState: "off"
        property string onHoldState: "off"
        property bool sharingScreen: true
        property bool connected: true
        property bool remoteSharingScreen: false
        property bool __showingAddUserDialog: false
        function showDisabledFeatureMessage() {}
    }

    // The call window's screen chooser, whose visibility the bar's share button follows.
    QtObject {
        id: screenSelectionDialog
        property bool visible: false
    }

    WarningWatch { id: warnings }

    Component {
        id: floatingComponent
        FloatingCallControlsWindow {}
    }

    TestCase {
        id: testCase
        name: "FloatingCallControlsWindow"
        when: windowShown

        function initTestCase() {
            warnings.start();
        }

        function cleanupTestCase() {
            warnings.stop();
        }

        property var floating: null
        property var area: null

        function init() {
            tovraSettings.isWindows = false;
            floating = createTemporaryObject(floatingComponent, testCase);
            area = floating.contentItem.children[0];
            floating.visible = true;
            waitForRendering(area);
        }

        function cleanup() {
            tovraSettings.isWindows = true;
            compare(warnings.take(), [], "no QML warning");
        }

        function screenOf(index) {
            return Qt.application.screens[index];
        }

        function test_homePositionOnTheSharedScreen_data() {
            var rows = [{ tag: "first screen", index: 0 }];
            if (Qt.application.screens.length > 1)
                rows.push({ tag: "second screen", index: 1 });
            return rows;
        }

        function test_homePositionOnTheSharedScreen(data) {
            floating.screenIndex = data.index;
            var screen = screenOf(data.index);
            verify(floating.width > 0 && floating.height > 0);
            compare(floating.width, floating.bar.width);
            compare(floating.height, floating.bar.height);
            compare(floating.screen.name, screen.name);
            compare(floating.x, Math.floor(screen.virtualX + (screen.width - floating.bar.width) / 2));
            compare(floating.y, screen.virtualY + 45);
            verify(floating.bar.mini, "the compact bar");
        }

        function test_windowTraits() {
            verify(floating.flags & Qt.FramelessWindowHint);
            verify(floating.flags & Qt.WindowDoesNotAcceptFocus);
            verify(floating.flags & Qt.WindowStaysOnTopHint);
            verify(floating.flags & Qt.NoDropShadowWindowHint);
            compare(String(floating.color), "#00000000");
            tovraSettings.isWindows = true;
            compare(String(floating.color), "#3b3b3b");
        }

        // The pointer at a global point, given as the mouse area's own coordinates at the time.
        function press(globalX, globalY) {
            var local = area.mapFromGlobal(globalX, globalY);
            mousePress(area, local.x, local.y);
        }

        function move(globalX, globalY) {
            var local = area.mapFromGlobal(globalX, globalY);
            mouseMove(area, local.x, local.y, -1, Qt.LeftButton);
        }

        function release(globalX, globalY) {
            var local = area.mapFromGlobal(globalX, globalY);
            mouseRelease(area, local.x, local.y);
        }

        // Where a drag starts, in global coordinates: the bar's margin, its left drag handle or the
        // mute button (which takes the press itself).
        function startPoint(from) {
            if (from === "margin")
                return area.mapToGlobal(2, area.height / 2);
            var item = findChild(floating.bar, from);
            return item.mapToGlobal(item.width / 2, item.height / 2);
        }

        function test_drag_data() {
            return [
                { tag: "click without movement", from: "margin", moves: [[0, 0]], x: 0, y: 0 },
                { tag: "click on a handle", from: "dragHandleLeft", moves: [[0, 0]], x: 0, y: 0 },
                { tag: "4 right", from: "margin", moves: [[4, 0]], x: 0, y: 0 },
                { tag: "4 up", from: "margin", moves: [[0, -4]], x: 0, y: 0 },
                { tag: "4 right and 4 down", from: "margin", moves: [[4, 4]], x: 0, y: 0 },
                { tag: "5 right", from: "margin", moves: [[5, 0]], x: 5, y: 0 },
                { tag: "5 left", from: "margin", moves: [[-5, 0]], x: -5, y: 0 },
                { tag: "5 down", from: "margin", moves: [[0, 5]], x: 0, y: 5 },
                { tag: "5 right then 2 down", from: "margin", moves: [[5, 0], [5, 2]], x: 5, y: 2 },
                { tag: "3 down then 6 right", from: "margin", moves: [[0, 3], [6, 3]], x: 6, y: 3 },
                { tag: "back within 4 after a drag", from: "margin", moves: [[10, 0], [2, 1]], x: 2, y: 1 },
                { tag: "by the handle", from: "dragHandleLeft", moves: [[30, 0], [30, 12]], x: 30, y: 12 },
                { tag: "on a button", from: "muteButton", moves: [[30, 12]], x: 0, y: 0 },
            ];
        }

        function test_drag(data) {
            var start = startPoint(data.from);
            var homeX = floating.x;
            var homeY = floating.y;
            var muteState = audioVideoWall.muteState;
            press(start.x, start.y);
            var last = [0, 0];
            for (var i = 0; i < data.moves.length; ++i) {
                last = data.moves[i];
                move(start.x + last[0], start.y + last[1]);
            }
            release(start.x + last[0], start.y + last[1]);
            compare(floating.xDisplacement, data.x);
            compare(floating.yDisplacement, data.y);
            compare(floating.x, homeX + data.x);
            compare(floating.y, homeY + data.y);
            verify(!area.__isDragging);
            if (data.from !== "muteButton")
                compare(audioVideoWall.muteState, muteState, "no call state changed");
        }

        function test_secondDragStartsFromTheMovedPlace() {
            var start = area.mapToGlobal(2, area.height / 2);
            press(start.x, start.y);
            move(start.x + 20, start.y + 10);
            release(start.x + 20, start.y + 10);
            compare(floating.xDisplacement, 20);
            compare(floating.yDisplacement, 10);
            var again = area.mapToGlobal(2, area.height / 2);
            press(again.x, again.y);
            move(again.x - 7, again.y);
            release(again.x - 7, again.y);
            compare(floating.xDisplacement, 13);
            compare(floating.yDisplacement, 10);
        }
    }
}
