import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/filemessages"

// The lightbox over pictures in the real "imageserver": loading and loaded looks, the fit into the
// window, the card's least size, the drop blocker, the backdrop that takes every input, the hover
// controls, the menu, a failed picture and refused ids.
Item {
    id: top
    width: 1020
    height: 675

    // Everything that reaches the screen under the lightbox.
    MouseArea {
        id: below
        property int presses: 0
        property int wheels: 0
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: presses += 1
        onWheel: wheels += 1
    }

    ImageLightbox {
        id: box
        width: tovraWindow.width
        height: tovraWindow.height
        visible: false
    }

    Component {
        id: freshBox
        ImageLightbox {
            width: tovraWindow.width
            height: tovraWindow.height
            visible: false
        }
    }

    PictureStore { id: pictures }

    SignalSpy { id: opens; target: tovraWindow; signalName: "openFile" }
    SignalSpy { id: saves; target: tovraWindow; signalName: "downloadFile" }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "ImageLightbox"
        when: windowShown

        function initTestCase() {
            verify(pictures.store("5e1f-0001", 200, 100));
            verify(pictures.store("5e1f-0002", 500, 400));
            verify(pictures.store("5e1f-0003", 2000, 1000));
            verify(pictures.store("5e1f-0004", 1000, 1250));
            verify(pictures.store("5e1f-0005", 1940, 1250));
            verify(pictures.store("5e1f-0006", 300, 300));
            verify(pictures.store("5e1f-0007", 200, 100));
            warnings.start();
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraWindow.resetRecords();
            below.presses = 0;
            below.wheels = 0;
            opens.clear();
            saves.clear();
        }

        function cleanup() {
            if (box.visible)
                box.close();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function open(target, id) {
            target.showImage("beach.jpg", "k-1", "1.5 MB", id, "c1d-" + id);
        }

        function args(spy, i) {
            return Array.prototype.slice.call(spy.signalArguments[i]);
        }

        function waitReady(target) {
            tryCompare(target.previewImage, "status", Image.Ready, TimeScale.scaledMs(5000));
        }

        function test_loadingThenReady() {
            open(box, "5e1f-0007");
            compare(box.previewImage.source, "image://imageserver/5e1f-0007");
            verify(box.visible);
            verify(Qt.colorEqual(box.color, "#99999999"));
            // The picture arrives from the loader thread through the event loop: still loading.
            compare(box.previewImage.status, Image.Loading);
            verify(Qt.colorEqual(box.outerRect.color, "white"));
            verify(box.rotatingCircle.visible);
            verify(box.loadingAnimator.running);
            verify(!findChild(box, "fnameLbl").visible);
            verify(!findChild(box, "downloadBtn").visible);
            verify(!findChild(box, "bottomBand1").visible);
            verify(findChild(box, "closeBtn").visible);
            waitReady(box);
            verify(!box.rotatingCircle.visible);
            verify(!box.loadingAnimator.running);
            verify(Qt.colorEqual(box.outerRect.color, "transparent"));
            verify(findChild(box, "fnameLbl").visible);
            verify(findChild(box, "fsizeLbl").visible);
            verify(findChild(box, "downloadBtn").visible);
            compare(box.fileUrl, "5e1f-0007");
            compare(box.fileCloudName, "c1d-5e1f-0007");
        }

        // Window 1020 x 675: a picture that does not fit in 970 x 625 is scaled to it.
        function test_fit_data() {
            return [
                { tag: "small at its size", id: "5e1f-0001", w: 200, h: 100, cardW: 300,
                  cardH: 300 },
                { tag: "over 360 but fits", id: "5e1f-0002", w: 500, h: 400, cardW: 500,
                  cardH: 400 },
                { tag: "by width", id: "5e1f-0003", w: 970, h: 485, cardW: 970, cardH: 485 },
                { tag: "by height", id: "5e1f-0004", w: 500, h: 625, cardW: 500, cardH: 625 },
                { tag: "equal ratios by height", id: "5e1f-0005", w: 970, h: 625, cardW: 970,
                  cardH: 625 }
            ];
        }

        function test_fit(data) {
            open(box, data.id);
            waitReady(box);
            fuzzyCompare(box.previewImage.width, data.w, 1);
            fuzzyCompare(box.previewImage.height, data.h, 1);
            fuzzyCompare(box.outerRect.width, data.cardW, 1);
            fuzzyCompare(box.outerRect.height, data.cardH, 1);
            var card = findChild(box, "background");
            compare(card.x, Math.round((box.width - card.width) / 2));
        }

        // A picture scaled down for the window does not leave its size to the next one.
        function test_smallAfterLarge() {
            open(box, "5e1f-0003");
            waitReady(box);
            box.close();
            open(box, "5e1f-0001");
            waitReady(box);
            compare(box.previewImage.width, 200);
            compare(box.previewImage.height, 100);
            compare(box.outerRect.width, 300);
        }

        function test_loadingCard300Then250() {
            var fresh = createTemporaryObject(freshBox, top);
            fresh.showImage("a.png", "k", "1 KB", "not a file id.png", "c");
            compare(fresh.outerRect.width, 300);
            compare(fresh.outerRect.height, 300);
            verify(fresh.rotatingCircle.visible);
            fresh.close();
            fresh.showImage("a.png", "k", "1 KB", "../outside", "c");
            compare(fresh.outerRect.width, 250);
            compare(fresh.outerRect.height, 250);
            verify(Qt.colorEqual(fresh.outerRect.color, "white"));
            fresh.close();
        }

        function test_blockerSetAndCleared() {
            open(box, "5e1f-0001");
            compare(tovraWindow.dragDropArea.blockers, ["lightbox"]);
            box.close();
            compare(tovraWindow.dragDropArea.blockers, []);
            verify(!box.visible);
            verify(Qt.colorEqual(box.color, "transparent"));
            compare(box.fileName, "");
            compare(box.fileSize, "");
            compare(box.fileUrl, "");
            compare(box.previewImage.source, "");
            compare(box.fileKey, "k-1");
        }

        function test_backdropTakesEverything() {
            open(box, "5e1f-0001");
            waitReady(box);
            mouseClick(box, 5, 5, Qt.LeftButton);
            mouseClick(box, 5, 5, Qt.RightButton);
            mouseWheel(box, 5, 5, 0, -120);
            keyClick(Qt.Key_Escape);
            verify(box.visible);
            compare(below.presses, 0);
            compare(below.wheels, 0);
            // The close button is the only way out.
            mouseMove(box.outerRect, 50, 50);
            var close = findChild(box, "closeBtn");
            mouseClick(close, close.width / 2, close.height / 2);
            verify(!box.visible);
        }

        function test_hoverShowsTheControls() {
            open(box, "5e1f-0002");
            waitReady(box);
            mouseMove(box, 5, 5);
            compare(box.hoverItems.opacity, 0);
            mouseMove(box.outerRect, 100, 100);
            tryCompare(box.hoverItems, "opacity", 1);
            var close = findChild(box, "closeBtn");
            mouseMove(close, close.width / 2, close.height / 2);
            tryCompare(box.hoverItems, "opacity", 1);
            mouseMove(box.outerRect, 100, 100);
            tryCompare(box.hoverItems, "opacity", 1);
            mouseMove(box, 5, 5);
            tryCompare(box.hoverItems, "opacity", 0);
        }

        function test_menu() {
            box.showImage("<i>notes</i>.png", "key-2", "3.0 KB", "5e1f-0006", "c10d-0006");
            waitReady(box);
            compare(findChild(box, "fnameLbl").text, "<i>notes</i>.png");
            compare(findChild(box, "fnameLbl").textFormat, Text.PlainText);
            var download = findChild(box, "downloadBtn");
            mouseMove(download, download.width / 2, download.height / 2);
            mousePress(download, download.width / 2, download.height / 2);
            tryVerify(function () { return box.contextMenu.opened; });
            mouseRelease(download, download.width / 2, download.height / 2);
            var open = findChild(box, "openItem");
            mouseClick(open, open.width / 2, open.height / 2);
            compare(opens.count, 1);
            compare(args(opens, 0), ["c10d-0006", "key-2", "<i>notes</i>.png"]);
            tryVerify(function () { return !box.contextMenu.visible; });
            findChild(box, "saveItem").triggered();
            compare(args(saves, 0), ["c10d-0006", "key-2", "<i>notes</i>.png"]);
        }

        // An id the store does not hold (and no default picture): the loading card stays.
        function test_errorKeepsTheSpinner() {
            open(box, "5e1f-ffff");
            tryCompare(box.previewImage, "status", Image.Error, TimeScale.scaledMs(5000));
            verify(box.rotatingCircle.visible);
            verify(box.loadingAnimator.running);
            verify(Qt.colorEqual(box.outerRect.color, "white"));
            verify(!findChild(box, "fnameLbl").visible);
            verify(!findChild(box, "downloadBtn").visible);
            var seen = warnings.take();
            verify(seen.length > 0);
            for (var i = 0; i < seen.length; ++i)
                verify(/image provider|imageserver\/5e1f-ffff/.test(seen[i]), seen[i]);
        }

        // Only a strict file id names a picture; anything else requests nothing.
        function test_refusedIds_data() {
            return [
                { tag: "path", url: "../../home/user/secret.png" },
                { tag: "local file", url: "/tmp/a.png" },
                { tag: "query", url: "5e1f-0001?x" },
                { tag: "empty", url: "" }
            ];
        }

        function test_refusedIds(data) {
            open(box, "5e1f-0001");
            waitReady(box);
            box.close();
            open(box, data.url);
            verify(box.visible);
            compare(box.previewImage.source, "");
            verify(box.rotatingCircle.visible);
            verify(!findChild(box, "downloadBtn").visible);
        }
    }
}
