import QtQuick 2.15
import QtQuick.Window 2.3
import QtTest 1.2
import TovraTest 1.0
import "qrc:/calls"

// The three share borders over the real overlay windows: where their windows go, what they show
// and that they go with the border.
Item {
    id: host

    // The root names the floating window's bar reads, as the call window declares them.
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
        id: desktopComponent
        DesktopHighlightBorder {}
    }

    Component {
        id: alternativeComponent
        AlternativeDesktopHighlightBorder {}
    }

    Component {
        id: applicationComponent
        ApplicationHighlightBorder {}
    }

    // Stands for the shared application's window.
    Component {
        id: sharedWindowComponent
        // Frameless, so that its frame is its own geometry on every platform plugin.
        Window {
            flags: Qt.FramelessWindowHint
            x: 200
            y: 150
            width: 320
            height: 240
            color: "white"
        }
    }

    ForeignWindowFollowing { id: following }

    TestCase {
        id: testCase
        name: "HighlightBorders"
        when: windowShown

        function initTestCase() {
            warnings.start();
        }

        function cleanupTestCase() {
            warnings.stop();
        }

        function cleanup() {
            compare(warnings.take(), [], "no QML warning");
        }

        function screenCount() {
            return Qt.application.screens.length;
        }

        // The screens a border can be put on here: the first, and the second when there is one.
        function screenRows() {
            var rows = [{ tag: "first screen", index: 0 }];
            if (screenCount() > 1)
                rows.push({ tag: "second screen", index: 1 });
            return rows;
        }

        function test_desktopBorder_data() {
            return screenRows();
        }

        function test_desktopBorder(data) {
            var screen = Qt.application.screens[data.index];
            var border = createTemporaryObject(desktopComponent, testCase, { screenIndex: data.index });
            var overlay = border.overlay;
            var floating = border.__floatingCallControlsWindow;
            verify(!overlay.visible && !floating.visible, "created hidden");
            compare(overlay.screenIndex, data.index);
            compare(overlay.x, screen.virtualX);
            compare(overlay.y, screen.virtualY);
            compare(overlay.width, screen.width);
            compare(overlay.height, screen.height);
            compare(overlay.opacity, 0.8);
            compare(String(overlay.color), "#00000000");
            verify(overlay.flags & Qt.WindowTransparentForInput);
            verify(overlay.flags & Qt.WindowDoesNotAcceptFocus);
            verify(overlay.flags & Qt.WindowStaysOnTopHint);
            var frame = overlay.contentItem.children[0];
            compare(frame.border.width, 4);
            compare(String(frame.border.color), "#f39200");
            compare(String(frame.color), "#00000000");

            border.visible = true;
            verify(overlay.visible && floating.visible);
            compare(floating.screen.name, screen.name, "the controls on the shared screen");
            verify(floating.x >= screen.virtualX && floating.x + floating.width <= screen.virtualX + screen.width);
            waitForRendering(overlay.contentItem);

            border.visible = false;
            verify(!overlay.visible && !floating.visible);
        }

        function test_alternativeBorderEdges_data() {
            return screenRows();
        }

        function test_alternativeBorderEdges(data) {
            var screen = Qt.application.screens[data.index];
            var border = createTemporaryObject(alternativeComponent, testCase, { screenIndex: data.index });
            var left = screen.virtualX;
            var top = screen.virtualY;
            var edges = [
                { window: border.__leftEdge, x: left, y: top, w: 4, h: screen.height },
                { window: border.__rightEdge, x: left + screen.width - 4, y: top, w: 4, h: screen.height },
                { window: border.__topEdge, x: left, y: top, w: screen.width, h: 4 },
                { window: border.__bottomEdge, x: left, y: top + screen.height - 4, w: screen.width, h: 4 },
            ];
            border.visible = true;
            for (var i = 0; i < edges.length; ++i) {
                var e = edges[i];
                var label = "edge " + i;
                verify(e.window.visible, label);
                compare(e.window.screen.name, screen.name, label);
                compare([e.window.x, e.window.y, e.window.width, e.window.height], [e.x, e.y, e.w, e.h], label);
                compare(String(e.window.color), "#f39200", label);
                verify(e.window.flags & Qt.WindowTransparentForInput, label);
                verify(e.window.flags & Qt.WindowDoesNotAcceptFocus, label);
                verify(e.window.flags & Qt.WindowStaysOnTopHint, label);
                verify(e.window.flags & Qt.FramelessWindowHint, label);
            }
            var floating = border.__floatingCallControlsWindow;
            verify(floating.visible);
            compare(floating.screen.name, screen.name);

            border.thickness = 6;
            compare(border.__rightEdge.x, left + screen.width - 6);
            compare(border.__bottomEdge.height, 6);

            border.visible = false;
            for (var j = 0; j < edges.length; ++j)
                verify(!edges[j].window.visible, "edge " + j + " hidden");
            verify(!floating.visible);
        }

        function test_bordersGoWithTheirOwner_data() {
            return [
                { tag: "desktop", component: desktopComponent, windows: 2 },
                { tag: "alternative", component: alternativeComponent, windows: 5 },
            ];
        }

        function test_bordersGoWithTheirOwner(data) {
            var before = ShownWindows.count();
            var border = data.component.createObject(testCase);
            border.visible = true;
            compare(ShownWindows.count(), before + data.windows);
            border.destroy();
            tryVerify(function () { return ShownWindows.count() === before; }, TimeScale.scaledMs(5000),
                      "every window of the border went with it");
        }

        function test_applicationBorderFollowsTheSharedWindow() {
            var shared = createTemporaryObject(sharedWindowComponent, testCase);
            shared.visible = true;
            tryVerify(function () { return shared.visible; });
            var id = following.idOf(shared);
            verify(id !== 0);

            var border = createTemporaryObject(applicationComponent, testCase);
            var overlay = border.overlay;
            following.follow(overlay);
            border.foreignWindowId = id;
            verify(!border.visible, "the border's own flag stays as it is");
            verify(overlay.visible, "shown while loaded");
            compare(String(overlay.color), "#00000000");
            compare(overlay.opacity, 0.8);
            verify(!(overlay.flags & Qt.WindowStaysOnTopHint));
            function framed() {
                return overlay.x === shared.x - 6 && overlay.y === shared.y - 6
                        && overlay.width === shared.width + 12 && overlay.height === shared.height + 12;
            }
            verify(framed(), "placed at once around the window");

            // Moved or resized: the frame follows at a later tick.
            var stackings = following.stackings;
            shared.x = 260;
            shared.width = 400;
            tryVerify(framed, TimeScale.scaledMs(5000), "follows the window");
            tryVerify(function () { return following.stackings > stackings; }, TimeScale.scaledMs(5000),
                      "placed again by the timer");

            // Hidden: the frame hides at the next tick, and comes back with the window.
            shared.visible = false;
            tryCompare(overlay, "visible", false, TimeScale.scaledMs(5000));
            shared.visible = true;
            tryCompare(overlay, "visible", true, TimeScale.scaledMs(5000));
        }

        function test_applicationBorderWithoutAWindowStaysHidden() {
            var border = createTemporaryObject(applicationComponent, testCase);
            following.follow(border.overlay);
            var stackings = following.stackings;
            border.foreignWindowId = 0;
            verify(!border.overlay.visible);
            border.foreignWindowId = 424242;
            verify(!border.overlay.visible);
            compare(following.stackings, stackings);
        }
    }
}
