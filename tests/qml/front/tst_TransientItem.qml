import QtQuick 2.9
import QtTest 1.2
import com.tovra.widgets 1.0

// The transient item on its own: what hides it, what does not, and that the press that hides it
// still reaches what lies under the pointer.
Item {
    id: scene
    width: 400
    height: 300

    MouseArea {
        id: under
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        property int presses: 0
        onPressed: presses += 1
    }

    Rectangle { id: opener; x: 10; y: 10; width: 40; height: 20 }
    Rectangle { id: other; x: 300; y: 10; width: 40; height: 20 }

    TransientItem {
        id: popup
        x: 100; y: 100; width: 100; height: 80
        visible: false
        controller: opener
    }

    SignalSpy { id: controllerSpy; target: popup; signalName: "controllerChanged" }

    TestCase {
        name: "TransientItemPresses"
        when: windowShown

        function init() {
            popup.controller = opener;
            popup.visible = true;
            under.presses = 0;
            controllerSpy.clear();
        }

        function test_pressesThatKeepItOpen_data() {
            return [
                { tag: "inside", x: 150, y: 140 },
                { tag: "inside, top left corner", x: 100, y: 100 },
                { tag: "on its controller", x: 20, y: 15 }
            ];
        }
        function test_pressesThatKeepItOpen(data) {
            mousePress(scene, data.x, data.y);
            mouseRelease(scene, data.x, data.y);
            verify(popup.visible);
        }

        function test_pressElsewhereHidesAndStillActs_data() {
            return [
                { tag: "left button", button: Qt.LeftButton },
                { tag: "right button", button: Qt.RightButton }
            ];
        }
        function test_pressElsewhereHidesAndStillActs(data) {
            mousePress(scene, 350, 250, data.button);
            verify(!popup.visible);
            compare(under.presses, 1);
            mouseRelease(scene, 350, 250, data.button);
        }

        function test_otherEventsNeverHide() {
            mouseMove(scene, 350, 250);
            mouseRelease(scene, 350, 250);
            mouseWheel(scene, 350, 250, 0, -120);
            verify(popup.visible);
        }

        function test_withoutControllerItsItemIsOutside() {
            popup.controller = null;
            mousePress(scene, 20, 15);
            mouseRelease(scene, 20, 15);
            verify(!popup.visible);
        }

        function test_hiddenItemLeavesTheWindowAlone() {
            popup.visible = false;
            mousePress(scene, 350, 250);
            mouseRelease(scene, 350, 250);
            compare(under.presses, 1);
            // Shown again, it listens again.
            popup.visible = true;
            mousePress(scene, 350, 250);
            mouseRelease(scene, 350, 250);
            verify(!popup.visible);
        }

        function test_controllerChangeAnnouncedOnce() {
            popup.controller = opener;
            compare(controllerSpy.count, 0);
            popup.controller = other;
            compare(controllerSpy.count, 1);
            compare(controllerSpy.signalArguments[0][0], other);
            // The new controller keeps it open, the old one no longer does.
            mousePress(scene, 310, 15);
            mouseRelease(scene, 310, 15);
            verify(popup.visible);
            mousePress(scene, 20, 15);
            mouseRelease(scene, 20, 15);
            verify(!popup.visible);
        }
    }
}
