import QtQuick 2.15
import QtQuick.Controls 2.2
import QtTest 1.2
import "qrc:/calls"
import TovraTest 1.0

Item {
    id: scene
    width: 1000
    height: 700

    CallWindowStandIn {
        id: audioVideoWall

        // What lies under the dialog, to see whether an outside click reaches it.
        MouseArea {
            id: beneath
            anchors.fill: parent
            property int presses: 0
            onPressed: ++presses
        }

        ScreenSelectionDialog {
            id: screenSelectionDialog
        }
    }

    TestCase {
        name: "ScreenSelectionDialog"
        when: windowShown

        readonly property var dialog: screenSelectionDialog

        function init() {
            audioVideoWall.reset();
            audioVideoWall.width = 900;
            audioVideoWall.height = 650;
            beneath.presses = 0;
            tovraSettings.isApplicationSharingEnabled = false;
            screenCaptureImageProvider.stage([{ width: 1920, height: 1080 }, { width: 1280, height: 1024 }]);
            appCaptureImageProvider.stage([{ name: "Editor", id: 4001 }, { name: "Browser", id: 4002 }]);
        }

        function cleanup() {
            dialog.close();
            tryCompare(dialog, "visible", false);
        }

        // As the share button does: fresh lists, then open.
        function openChooser() {
            screenCaptureImageProvider.refresh();
            appCaptureImageProvider.refresh();
            dialog.open();
            tryCompare(dialog, "opened", true);
            tryVerify(laidOut, TimeScale.scaledMs(5000), "entries laid out");
        }

        // The shown entries, desktops first, then windows.
        function shownEntries() {
            var shown = [];
            for (var i = 0; i < screenCaptureImageProvider.numImages; ++i)
                shown.push(desktop(i));
            for (var j = 0; j < appCaptureImageProvider.numImages; ++j) {
                if (app(j).visible)
                    shown.push(app(j));
            }
            return shown;
        }

        // Left to right, two to a row, inside the flow's padding of 20.
        function laidOut() {
            var shown = shownEntries();
            for (var i = 0; i < shown.length; ++i) {
                if (shown[i].x !== 20 + 370 * (i % 2) || shown[i].y !== 20 + 250 * Math.floor(i / 2))
                    return false;
            }
            return findChild(dialog.contentItem, "desktopsFlow").height === 40 + 250 * Math.ceil(shown.length / 2);
        }

        // As a pointer does: onto the item, then a click.
        function click(item) {
            mouseMove(item, item.width / 2, item.height / 2);
            mouseClick(item);
        }

        function desktop(i) { return findChild(dialog.contentItem, "desktopEntry" + i); }
        function app(i) { return findChild(dialog.contentItem, "appEntry" + i); }
        function part(entry, name) { return findChild(entry, name); }
        function shareButton() { return findChild(dialog.footer, "shareScreenButton"); }
        function cancelButton() { return findChild(dialog.footer, "cancelButton"); }

        function thumbnailReady(entry, name) {
            var image = part(entry, name);
            tryCompare(image, "status", Image.Ready);
            return image;
        }

        // Which entry shows the orange frame and pill: "d<i>", "a<i>" or "" for none.
        function marked() {
            var found = [];
            for (var i = 0; i < screenCaptureImageProvider.numImages; ++i) {
                var frame = part(desktop(i), "frame").visible;
                compare(part(desktop(i), "captionBackground").visible, frame);
                if (frame)
                    found.push("d" + i);
            }
            for (var j = 0; j < appCaptureImageProvider.numImages; ++j) {
                var appFrame = part(app(j), "frame").visible;
                compare(part(app(j), "captionBackground").visible, appFrame);
                if (appFrame)
                    found.push("a" + j);
            }
            return found.join(",");
        }

        function test_layout() {
            openChooser();
            compare(dialog.width, 840);
            compare(dialog.height, 540);
            compare(dialog.x, 30);
            compare(dialog.y, 55);
            compare(dialog.title, "Choose a screen to share");
            verify(dialog.modal);
            compare(dialog.closePolicy, Popup.NoAutoClose);
            compare(shareButton().text, "Share Screen");
            compare(cancelButton().text, "Cancel");
            compare(dialog.footer.alignment, Qt.AlignRight);
            // Two desktops side by side in the first row, numbered from 1.
            compare(findChild(dialog.contentItem, "repeater").count, 2);
            compare(part(desktop(0), "caption").text, "Desktop 1");
            compare(part(desktop(1), "caption").text, "Desktop 2");
            compare(desktop(0).y, desktop(1).y);
            compare(desktop(0).x, 20);
            compare(desktop(1).x, 390);
            compare([desktop(0).width, desktop(0).height], [370, 250]);
            var image = thumbnailReady(desktop(0), "image");
            compare([image.width, image.height, image.x, image.y], [250, 150, 60, 10]);
            compare(image.fillMode, Image.Pad);
            verify(!image.cache);
            compare(image.source.toString(), "image://screencapture/0");
            var caption = part(desktop(0), "caption");
            compare(caption.y, 10 + 150 + 22);
            verify(Math.abs(caption.x + caption.width / 2 - 185) <= 0.5);
            compare(caption.font.pixelSize, 14);
            verify(caption.font.bold);
            compare(caption.font.family, fonts.osReg.name);
            // Application entries are neither shown nor laid out while the flag is off.
            compare(findChild(dialog.contentItem, "appsRepeater").count, 2);
            verify(!app(0).visible && !app(1).visible);
            compare(findChild(dialog.contentItem, "desktopsFlow").height, 20 + 250 + 20);
        }

        function test_oneScreen() {
            screenCaptureImageProvider.stage([{ width: 1920, height: 1080 }]);
            openChooser();
            compare(findChild(dialog.contentItem, "repeater").count, 1);
            compare(part(desktop(0), "caption").text, "Desktop 1");
        }

        function test_firstOpeningSelectsNothing() {
            openChooser();
            compare(dialog.selectedScreenIndex, -1);
            compare(dialog.selectedAppIndex, -1);
            verify(!shareButton().enabled);
            compare(marked(), "");
            click(cancelButton());
            tryCompare(dialog, "visible", false);
        }

        // Every click leaves at most one entry chosen; the frame and pill follow it.
        function test_clicksMoveTheSelection() {
            tovraSettings.isApplicationSharingEnabled = true;
            openChooser();
            var steps = [
                { entry: desktop(1), image: "image", screen: 1, app: -1, marked: "d1" },
                { entry: app(0), image: "image", screen: -1, app: 0, marked: "a0" },
                { entry: desktop(0), image: "image", screen: 0, app: -1, marked: "d0" },
                { entry: app(1), image: "image", screen: -1, app: 1, marked: "a1" }
            ];
            for (var i = 0; i < steps.length; ++i) {
                click(thumbnailReady(steps[i].entry, steps[i].image));
                compare(dialog.selectedScreenIndex, steps[i].screen, "step " + i);
                compare(dialog.selectedAppIndex, steps[i].app, "step " + i);
                compare(marked(), steps[i].marked, "step " + i);
                verify(shareButton().enabled);
            }
            // Only the picture reacts, not its caption.
            click(part(desktop(0), "caption"));
            compare(dialog.selectedAppIndex, 1);
            compare(audioVideoWall.events, []);
        }

        function test_shares_data() {
            return [
                { tag: "double-click a desktop", how: "double", entry: "d", index: 1,
                  event: "startScreenSharing:1:false" },
                { tag: "double-click a window", how: "double", entry: "a", index: 1,
                  event: "startScreenSharing:1:true" },
                { tag: "click a desktop, Share Screen", how: "accept", entry: "d", index: 0,
                  event: "startScreenSharing:0:false" },
                { tag: "click a window, Share Screen", how: "accept", entry: "a", index: 1,
                  event: "startScreenSharing:1:true" }
            ];
        }

        function test_shares(data) {
            tovraSettings.isApplicationSharingEnabled = true;
            audioVideoWall.sharedScreenIndex = 7;
            audioVideoWall.appSharingRequest = data.entry === "d";
            openChooser();
            var image = data.entry === "d" ? thumbnailReady(desktop(data.index), "image")
                                           : thumbnailReady(app(data.index), "image");
            if (data.how === "double") {
                mouseDoubleClickSequence(image);
            } else {
                mouseClick(image);
                compare(audioVideoWall.events, []);
                click(shareButton());
            }
            compare(audioVideoWall.events, [data.event]);
            compare(audioVideoWall.sharedScreenIndex, data.index);
            compare(audioVideoWall.appSharingRequest, data.entry === "a");
            tryCompare(dialog, "visible", false);
            // The choice stays on the dialog until it opens again.
            compare(data.entry === "d" ? dialog.selectedScreenIndex : dialog.selectedAppIndex, data.index);
        }

        function test_cancelChangesNothing() {
            openChooser();
            click(thumbnailReady(desktop(1), "image"));
            click(cancelButton());
            tryCompare(dialog, "visible", false);
            compare(audioVideoWall.events, []);
            compare(audioVideoWall.sharedScreenIndex, 0);
            compare(audioVideoWall.appSharingRequest, false);
        }

        // Only Cancel closes it: Escape and clicks beside it do nothing, and reach nothing beneath.
        function test_escapeAndOutsideClicksIgnored() {
            openChooser();
            click(thumbnailReady(desktop(0), "image"));
            keyClick(Qt.Key_Escape);
            mouseClick(scene, 5, 5);
            mouseClick(scene, 890, 640);
            verify(dialog.visible);
            compare(beneath.presses, 0);
            compare(dialog.selectedScreenIndex, 0);
            compare(audioVideoWall.events, []);
        }

        // A choice of an earlier opening is gone when the dialog opens again.
        function test_openingResetsTheSelection_data() {
            return [
                { tag: "after cancel", close: "cancel" },
                { tag: "after a share", close: "share" },
                { tag: "after closing from outside", close: "close" }
            ];
        }

        function test_openingResetsTheSelection(data) {
            tovraSettings.isApplicationSharingEnabled = true;
            openChooser();
            click(thumbnailReady(app(0), "image"));
            if (data.close === "cancel")
                click(cancelButton());
            else if (data.close === "share")
                click(shareButton());
            else
                dialog.close();
            tryCompare(dialog, "visible", false);
            openChooser();
            compare(dialog.selectedScreenIndex, -1);
            compare(dialog.selectedAppIndex, -1);
            compare(marked(), "");
            verify(!shareButton().enabled);
        }

        function test_applicationEntries_data() {
            return [
                { tag: "flag off, windows listed", flag: false, apps: [{ name: "Editor" }], shown: 0 },
                { tag: "flag on, no windows", flag: true, apps: [], shown: 0 },
                { tag: "flag on, two windows", flag: true, apps: [{ name: "Editor" }, { name: "Browser" }], shown: 2 }
            ];
        }

        function test_applicationEntries(data) {
            tovraSettings.isApplicationSharingEnabled = data.flag;
            appCaptureImageProvider.stage(data.apps);
            openChooser();
            var shown = 0;
            for (var i = 0; i < data.apps.length; ++i) {
                if (app(i).visible) {
                    ++shown;
                    compare(part(app(i), "caption").text, data.apps[i].name);
                    compare(part(app(i), "image").source.toString(), "image://appcapture/" + i);
                }
            }
            compare(shown, data.shown);
            // Desktops first, then windows, two to a row.
            var flow = findChild(dialog.contentItem, "desktopsFlow");
            compare(flow.height, 40 + 250 * Math.ceil((2 + data.shown) / 2));
            if (data.shown > 0) {
                compare(app(0).x, 20);
                compare(app(0).y, 270);
            }
        }

        // The picture is drawn at its own size in the middle of its place; the frame hugs it.
        function test_frameHugsThePicture_data() {
            return [
                { tag: "wide", width: 1920, height: 1080, thumb: [250, 140] },
                { tag: "portrait", width: 1080, height: 1920, thumb: [84, 150] },
                { tag: "wider than 5:3", width: 3840, height: 1080, thumb: [250, 70] }
            ];
        }

        function test_frameHugsThePicture(data) {
            screenCaptureImageProvider.stage([{ width: data.width, height: data.height }]);
            openChooser();
            var image = thumbnailReady(desktop(0), "image");
            mouseClick(image);
            compare([image.sourceSize.width, image.sourceSize.height], data.thumb);
            compare([image.paintedWidth, image.paintedHeight], data.thumb);
            var frame = part(desktop(0), "frame");
            compare([frame.width, frame.height], [data.thumb[0] + 20, data.thumb[1] + 20]);
            compare(frame.x + frame.width / 2, image.x + 125);
            compare(frame.y + frame.height / 2, image.y + 75);
            verify(Qt.colorEqual(frame.color, "#F39200"));
            compare(frame.radius, 4);
            // The frame lies under the picture.
            var order = [];
            for (var i = 0; i < desktop(0).children.length; ++i)
                order.push(desktop(0).children[i].objectName);
            compare(order, ["frame", "image", "captionBackground", "caption"]);
        }

        function test_longWindowNameElided() {
            tovraSettings.isApplicationSharingEnabled = true;
            var longName = "Quarterly report - final version <b>approved</b> by everyone in the department.txt";
            appCaptureImageProvider.stage([{ name: longName }]);
            openChooser();
            click(thumbnailReady(app(0), "image"));
            var caption = part(app(0), "caption");
            compare(caption.width, 250);
            compare(caption.elide, Text.ElideRight);
            compare(caption.textFormat, Text.PlainText);
            verify(caption.truncated);
            compare(caption.text, longName);
            compare(part(app(0), "captionBackground").width, 290);
            compare(part(app(0), "captionBackground").height, 22);
            compare(part(app(0), "captionBackground").radius, 11);
        }

        // Centred while the call window is larger; over a window smaller than itself the dialog
        // keeps its size, and the toolkit keeps its top-left corner inside the window.
        function test_smallWindow() {
            audioVideoWall.width = 675;
            audioVideoWall.height = 325;
            openChooser();
            compare(dialog.width, 840);
            compare(dialog.height, 540);
            var corner = dialog.background.parent.mapToItem(null, 0, 0);
            compare([corner.x, corner.y], [0, 0]);
            audioVideoWall.width = 1000;
            audioVideoWall.height = 700;
            compare([dialog.x, dialog.y], [80, 80]);
            audioVideoWall.width = 900;
            compare(dialog.x, 30);
        }

        // Every refresh makes the entries anew from the provider's fresh list.
        function test_refreshRebuildsEntries() {
            openChooser();
            var first = desktop(0);
            screenCaptureImageProvider.stage([{ width: 1280, height: 1024 }]);
            screenCaptureImageProvider.refresh();
            compare(findChild(dialog.contentItem, "repeater").count, 1);
            var image = thumbnailReady(desktop(0), "image");
            verify(desktop(0) !== first);
            compare([image.sourceSize.width, image.sourceSize.height], [187, 150]);
        }
    }
}
