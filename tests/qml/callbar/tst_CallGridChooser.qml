import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0

// The screen chooser inside the real call window: the window's control bar opens it, its choice
// reaches the window's share request, and closing the call window closes it.
Item {
    id: scene
    width: 200
    height: 200

    WarningWatch { id: warnings }

    TestCase {
        name: "CallGridChooser"
        when: windowShown

        property var wall: null
        property var dialog: null

        SignalSpy { id: shareSpy; signalName: "signalStartScreenShare" }

        function initTestCase() {
            var component = Qt.createComponent("qrc:/qml/CallGrid.qml");
            compare(component.status, Component.Ready, component.errorString());
            wall = component.createObject(scene);
            verify(wall !== null);
            for (var i = 0; i < wall.data.length; ++i) {
                if (wall.data[i].objectName === "screenSelectionDialog")
                    dialog = wall.data[i];
            }
            verify(dialog !== null);
            shareSpy.target = wall;
            warnings.start();
        }

        function cleanupTestCase() {
            warnings.stop();
            wall.destroy();
        }

        function init() {
            // Linux: no border is loaded, the share request is the whole of starting a share.
            tovraSettings.isLinux = true;
            wall.setViewMode(true);
            wall.show();
            tryCompare(wall, "visible", true);
            screenCaptureImageProvider.stage([{ width: 1920, height: 1080 }, { width: 1280, height: 1024 }]);
            screenCaptureImageProvider.refresh();
            shareSpy.clear();
        }

        function cleanup() {
            dialog.close();
            tryCompare(dialog, "visible", false);
            wall.hide();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function barButton(name) {
            var bar = findChild(wall.contentItem, "callControlsRect");
            verify(bar !== null, "no control bar");
            return findChild(bar, name);
        }

        // Through the bar's share button, as the user opens it.
        function openChooser() {
            var refreshes = screenCaptureImageProvider.refreshCount;
            var share = barButton("shareButton");
            mouseMove(share, share.width / 2, share.height / 2);
            mouseClick(share);
            compare(screenCaptureImageProvider.refreshCount, refreshes + 1);
            tryCompare(dialog, "opened", true);
            verify(share.isHover);
            compare(dialog.x, (wall.width - 840) / 2);
            var entry = null;
            tryVerify(function () {
                entry = findChild(dialog.contentItem, "desktopEntry1");
                return entry !== null && entry.x === 390;
            }, TimeScale.scaledMs(5000), "second desktop laid out");
            var image = findChild(entry, "image");
            tryCompare(image, "status", Image.Ready);
            return image;
        }

        function test_doubleClickStartsTheShare() {
            var image = openChooser();
            mouseDoubleClickSequence(image);
            compare(shareSpy.count, 1);
            compare(shareSpy.signalArguments[0][0], 1);
            compare(shareSpy.signalArguments[0][1], false);
            compare(wall.sharedScreenIndex, 1);
            compare(wall.appSharingRequest, false);
            tryCompare(dialog, "visible", false);
        }

        function test_closingTheWindowClosesTheChooser() {
            var image = openChooser();
            mouseClick(image);
            wall.closeCallWindow();
            tryCompare(dialog, "visible", false);
            compare(shareSpy.count, 0);
            verify(!wall.visible);
        }
    }
}
