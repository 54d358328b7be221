import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/settings"
import "qrc:/style.js" as TovraStyle

// The shared black drawer frame: creation, opening and closing (also against each other), input
// swallowing, the close icon, and the call-driven variant of the identity screen.
Item {
    id: scene
    width: 1000
    height: 700

    // Everything under the drawer; it must hear nothing while the drawer covers it. (Hovering is
    // not caught: the catcher has no hover, as the main window's overlays take that.)
    MouseArea {
        id: beneath
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        property var heard: []
        function note(what) { heard = heard.concat([what]); }
        onPressed: note("press")
        onReleased: note("release")
        onClicked: note("click")
        onDoubleClicked: note("doubleClick")
        onPressAndHold: note("pressAndHold")
        onPositionChanged: note("move")
        onWheel: note("wheel")
    }

    Item {
        id: holder
        x: 100
        width: 800
        height: 700
    }

    Component {
        id: memberComponent
        SlideInDrawerPanel {
            property int resets: 0
            property int openStarts: 0
            width: holder.width
            height: holder.height
            title: "Frame Title"
            focusItem: focusTarget
            onOpenStarted: openStarts += 1
            function reset() { resets += 1; }

            TextInput { id: focusTarget; objectName: "focusTarget"; x: 50; y: 100; width: 100; height: 20 }
        }
    }

    Component {
        id: blockerComponent
        SlideInDrawerPanel {
            property int resets: 0
            property int openStarts: 0
            width: holder.width
            height: holder.height
            dropBlocker: "invitescreen"
            onOpenStarted: openStarts += 1
            function reset() { resets += 1; }
        }
    }

    TextInput { id: elsewhere; x: 0; y: 0; width: 10; height: 10 }

    SignalSpy { id: spy }

    TestCase {
        name: "SlideInDrawerPanel"
        when: windowShown

        function overlaysShown() {
            return tovraWindow.rightSideOverlay.visible && tovraWindow.leftSideOverlay.visible;
        }
        function overlaysHidden() {
            return !tovraWindow.rightSideOverlay.visible && !tovraWindow.leftSideOverlay.visible;
        }

        function make(component) {
            var d = createTemporaryObject(component || memberComponent, holder);
            tryCompare(d, "visible", false);
            return d;
        }

        function openSettled(d) {
            d.openDrawer();
            tryCompare(d.panel, "x", 0);
            tryCompare(d.panel, "opacity", 1);
            tryCompare(d, "opening", false);
        }

        function init() {
            beneath.heard = [];
            tovraWindow.rightSideOverlay.visible = false;
            tovraWindow.leftSideOverlay.visible = false;
            tovraWindow.dragDropArea.blockers = [];
            TovraStyle.zoomLevel = 1;
        }

        function cleanup() {
            TovraStyle.zoomLevel = 1;
        }

        // Declared as an open panel, yet created closed: the close animation runs once at creation.
        function test_createdClosed_data() {
            return [{ tag: "zoom 1", zoom: 1, x: -365 }, { tag: "zoom 1.5", zoom: 1.5, x: -547 }];
        }
        function test_createdClosed(data) {
            TovraStyle.zoomLevel = data.zoom;
            tovraWindow.rightSideOverlay.visible = true;
            tovraWindow.leftSideOverlay.visible = true;
            var d = createTemporaryObject(memberComponent, holder);
            verify(overlaysHidden(), "overlays go when the close animation starts");
            compare(d.panel.state, "drawer_close");
            tryCompare(d, "visible", false);
            compare(d.panel.x, data.x);
            compare(d.panel.opacity, 0);
            compare(d.resets, 0, "creation resets nothing");
            compare(d.color, "#00000000");
            compare(d.panel.color, "#000000");
        }

        function test_openThenClose() {
            var d = make();
            d.openDrawer();
            compare(d.resets, 1);
            verify(d.visible);
            compare(d.panel.state, "drawer_open");
            verify(overlaysShown());
            compare(d.openStarts, 1);
            verify(findChild(d, "focusTarget").activeFocus, "the focus item has the focus when the slide starts");
            compare(d.panel.opacity, 0, "fades in from 0");
            tryCompare(d.panel, "x", 0);
            tryCompare(d.panel, "opacity", 1);

            d.closeDrawer();
            compare(d.resets, 2);
            verify(overlaysHidden(), "overlays go at once");
            verify(d.visible, "the root stays until the slide-out ends");
            tryCompare(d, "visible", false);
            compare(d.panel.x, -365);
            compare(d.panel.opacity, 0);
            compare(tovraWindow.dragDropArea.blockers, []);
        }

        function test_openOnOpenOnlyResets() {
            var d = make();
            openSettled(d);
            elsewhere.forceActiveFocus();
            d.openDrawer();
            compare(d.resets, 2);
            verify(!d.opening, "no animation");
            verify(elsewhere.activeFocus, "the focus stays where it is");
            compare(d.openStarts, 1);
            compare(d.panel.x, 0);
        }

        function test_closeOnClosedOnlyResets() {
            var d = make();
            spy.clear();
            spy.target = d;
            spy.signalName = "visibleChanged";
            tovraWindow.rightSideOverlay.visible = true;
            d.closeDrawer();
            compare(d.resets, 1);
            verify(!d.closing);
            verify(tovraWindow.rightSideOverlay.visible, "no close animation: the overlays stay");
            compare(spy.count, 0);
        }

        function test_closeDuringOpening() {
            var d = make();
            d.openDrawer();
            tryVerify(function () { return d.panel.x > -300 && d.panel.x < -60; });
            d.closeDrawer();
            var from = d.panel.x;
            verify(overlaysHidden(), "overlays disappear at once");
            compare(d.panel.opacity, 1, "the fade-out starts from full opacity");
            verify(d.panel.x <= from + 1 && d.panel.x > -300, "the slide-out starts where the slide-in stopped");
            verify(d.visible);
            tryCompare(d, "visible", false);
            compare(d.panel.x, -365);
            compare(d.panel.opacity, 0);
        }

        function test_openDuringClosing() {
            var d = make();
            openSettled(d);
            d.closeDrawer();
            tryVerify(function () { return d.panel.x < -60 && d.panel.x > -300; });
            spy.clear();
            spy.target = d;
            spy.signalName = "visibleChanged";
            d.openDrawer();
            compare(d.panel.opacity, 0, "the fade-in restarts from 0");
            verify(d.panel.x < -60, "the slide-in starts where the slide-out stopped");
            tryCompare(d.panel, "x", 0);
            tryCompare(d.panel, "opacity", 1);
            tryCompare(d, "opening", false);
            compare(spy.count, 0, "the root was never hidden");
            verify(d.visible);
            verify(overlaysShown());
        }

        // Every button, the wheel, double clicks, long presses and moves stop at the drawer.
        function test_swallowsInput_data() {
            return [{ tag: "left", button: Qt.LeftButton }, { tag: "right", button: Qt.RightButton },
                    { tag: "middle", button: Qt.MiddleButton }, { tag: "back", button: Qt.BackButton }];
        }
        function test_swallowsInput(data) {
            var d = make();
            openSettled(d);
            mouseClick(d, 400, 400, data.button);
            mouseDoubleClickSequence(d, 400, 400, data.button);
            mousePress(d, 400, 400, data.button);
            mouseMove(d, 420, 420, -1, data.button);
            mouseRelease(d, 420, 420, data.button);
            mouseWheel(d, 400, 400, 0, -120);
            mouseWheel(d, 400, 400, 120, 0);
            // A long press: wait for the catcher's own pressAndHold, then look underneath.
            var catcher = findChild(d, "inputCatcher");
            spy.clear();
            spy.target = catcher;
            spy.signalName = "pressAndHold";
            mousePress(d, 400, 400, data.button);
            spy.wait(TimeScale.scaledMs(3000));
            mouseRelease(d, 400, 400, data.button);
            compare(beneath.heard, []);

            // The same spots reach the items beneath once the drawer has gone.
            d.closeDrawer();
            tryCompare(d, "visible", false);
            mouseClick(scene, 500, 400, data.button);
            verify(beneath.heard.indexOf("press") >= 0);
        }

        function test_closeIconClosesOnPress() {
            var d = make();
            openSettled(d);
            var icon = findChild(d, "closeDrawerIcon");
            compare(icon.source, "qrc:///images/icon_close_large_white.png");
            tryCompare(icon, "status", Image.Ready);
            compare(icon.x + icon.width, d.panel.width - 20);
            compare(icon.y, 20);
            mousePress(icon, icon.width / 2, icon.height / 2);
            compare(d.panel.state, "drawer_close", "the press alone closes");
            compare(d.resets, 2);
            mouseRelease(icon, icon.width / 2, icon.height / 2);
            tryCompare(d, "visible", false);
            compare(beneath.heard, []);
        }

        function test_titleAndPanel() {
            var d = make();
            var title = findChild(d, "drawerTitle");
            compare(title, d.drawerTitle);
            compare(title.text, "Frame Title");
            compare(title.y, 30);
            fuzzyCompare(title.x + title.width / 2, d.panel.width / 2, 1);
            compare(title.color, "#ffffff");
            compare(title.font.family, tovraWindow.fonts.brownReg.name);
            compare(title.font.pointSize, TovraStyle.fontSize(22));
            compare(findChild(d, "panel"), d.panel);
            // The member's items follow the title and the close icon inside the panel.
            var kids = d.panel.children;
            compare(kids[0], title);
            compare(kids[1].objectName, "closeDrawerIcon");
            compare(kids[2].objectName, "focusTarget");
        }

        // The identity screen's form: its calls, not its animations, show and hide the overlays and
        // set its drop block; nothing resets it; one catcher.
        function test_callDrivenOverlaysAndBlock() {
            var d = make(blockerComponent);
            var catchers = 0;
            for (var i = 0; i < d.children.length; ++i)
                catchers += d.children[i].objectName === "inputCatcher" ? 1 : 0;
            compare(catchers, 1);

            d.openDrawer();
            compare(d.resets, 0);
            verify(overlaysShown());
            compare(tovraWindow.dragDropArea.blockers, ["invitescreen"]);
            compare(d.openStarts, 1);
            tovraWindow.rightSideOverlay.visible = false;
            tryCompare(d.panel, "x", 0);
            verify(!tovraWindow.rightSideOverlay.visible, "the open animation leaves the overlays alone");

            d.openDrawer();
            verify(overlaysShown(), "a second opening shows them again");
            compare(tovraWindow.dragDropArea.blockers, ["invitescreen"]);

            d.closeDrawer();
            compare(d.resets, 0);
            verify(overlaysHidden());
            compare(tovraWindow.dragDropArea.blockers, []);
            tovraWindow.leftSideOverlay.visible = true;
            tryCompare(d, "visible", false);
            verify(tovraWindow.leftSideOverlay.visible, "the close animation leaves the overlays alone");

            tovraWindow.leftSideOverlay.visible = true;
            d.closeDrawer();
            verify(overlaysHidden(), "closing a closed one still hides them");
        }
    }
}
