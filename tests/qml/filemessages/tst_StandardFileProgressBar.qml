import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/widgets"

Item {
    id: stage
    width: 800
    height: 600

    Component { id: listComponent; StandardFileProgressBar { width: 600 } }
    Component { id: spyComponent; SignalSpy {} }

    WarningWatch { id: warnings }

    // The window's link signals, as "signal|id".
    Connections {
        id: links
        property var calls: []
        target: tovraWindow
        onCancelDownload: calls = calls.concat(["cancelDownload|" + guid])
        onCancelUpload: calls = calls.concat(["cancelUpload|" + guid])
        onRetryUpload: calls = calls.concat(["retryUpload|" + guid])
    }

    TestCase {
        name: "StandardFileProgressBar"
        when: windowShown

        property var list: null

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            list = createTemporaryObject(listComponent, stage);
            verify(list !== null);
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function model() { return findChild(list, "fileTransferItems"); }
        function timer() { return findChild(list, "removerTimer"); }
        function row(i) { return model().get(i); }

        // The delegate of row `index` once it has grown to its full height.
        function rowItem(index) {
            var view = findChild(list, "itemsList");
            view.forceLayout();
            var found = null;
            tryVerify(function () {
                var items = view.contentItem.children;
                for (var i = 0; i < items.length; ++i) {
                    if (items[i].objectName === "delegateItem" && items[i].height === 36
                            && items[i].y === index * 36) {
                        found = items[i];
                        return true;
                    }
                }
                return false;
            });
            return found;
        }

        function shown(item, name) { return findChild(item, name).visible; }

        // What a first report makes of a new row: its text, stored status and fraction, and which
        // bars and links show.
        function test_statusTable_data() {
            return [
                { tag: "encrypting", status: "encrypting", progress: 0.3, name: "a.png",
                  label: "Encrypting assets...", stored: "encrypting", fraction: 0.3,
                  visible: ["barberpole"], timer: false },
                { tag: "uploading half", status: "uploading", progress: 0.5, name: "a.png",
                  label: "Uploading a.png...", stored: "uploading", fraction: 0.5,
                  visible: ["progressBarBackground", "progressBar", "cancelUploadLbl"], timer: false },
                { tag: "uploading full with a name stays uploading", status: "uploading", progress: 1, name: "a.png",
                  label: "Uploading a.png...", stored: "uploading", fraction: 1,
                  visible: ["progressBarBackground", "progressBar", "cancelUploadLbl"], timer: false },
                { tag: "uploading full without a name completes", status: "uploading", progress: 1, name: undefined,
                  label: " Complete!", stored: "complete", fraction: 1, visible: ["progressBar"], timer: true },
                { tag: "downloading", status: "downloading", progress: 0.25, name: "b.pdf",
                  label: "Downloading b.pdf...", stored: "downloading", fraction: 0.25,
                  visible: ["progressBarBackground", "progressBar", "cancelDownloadLbl"], timer: false },
                { tag: "complete", status: "complete", progress: 0.4, name: "b.pdf",
                  label: "b.pdf Complete!", stored: "complete", fraction: 1, visible: ["progressBar"], timer: true },
                { tag: "any status at a full bar completes", status: "paused", progress: 1, name: "b.pdf",
                  label: "b.pdf Complete!", stored: "complete", fraction: 1, visible: ["progressBar"], timer: true },
                { tag: "canceled", status: "canceled", progress: 0.3, name: "c.txt",
                  label: "c.txt Canceled", stored: "canceled", fraction: 0.3, visible: ["progressBar"], timer: true },
                // Stopped and failed transfers never read as complete, whatever their fraction.
                { tag: "canceled at a full bar", status: "canceled", progress: 1, name: "c.txt",
                  label: "c.txt Canceled", stored: "canceled", fraction: 1, visible: ["progressBar"], timer: true },
                { tag: "error at a full bar", status: "error", progress: 1, name: "c.txt",
                  label: "File transfer error: c.txt", stored: "error", fraction: 1, visible: [], timer: true },
                { tag: "retrying at a full bar", status: "uploadretrying", progress: 1, name: "d.doc",
                  label: "Connection error, retrying d.doc...", stored: "uploadretrying", fraction: 1,
                  visible: ["cancelUploadLbl"], timer: false },
                { tag: "interrupted at a full bar", status: "uploadinterrupted", progress: 1, name: "d.doc",
                  label: "Connection error, d.doc...", stored: "uploadinterrupted", fraction: 1,
                  visible: ["cancelUploadLbl", "retryUploadLbl"], timer: false },
                { tag: "error", status: "error", progress: 0.2, name: "e.zip",
                  label: "File transfer error: e.zip", stored: "error", fraction: 0.2, visible: [], timer: true },
                { tag: "unknown word: a blank row", status: "queued", progress: 0.2, name: "e.zip",
                  label: "", stored: "queued", fraction: 0.2, visible: [], timer: false },
                { tag: "uploading without a name: no text", status: "uploading", progress: 0.2, name: "",
                  label: "", stored: "uploading", fraction: 0.2,
                  visible: ["progressBarBackground", "progressBar", "cancelUploadLbl"], timer: false },
            ];
        }

        function test_statusTable(data) {
            list.updateFile("t-1", data.status, data.progress, data.name);
            compare(model().count, 1);
            compare(row(0)._fileId, "t-1");
            compare(row(0)._label, data.label);
            compare(row(0)._status, data.stored);
            compare(row(0)._progress, data.fraction);
            compare(row(0)._removeTimer, 5000);
            compare(timer().running, data.timer);
            compare(list.height, 36);

            var item = rowItem(0);
            var all = ["progressBarBackground", "progressBar", "barberpole", "cancelDownloadLbl",
                       "cancelUploadLbl", "retryUploadLbl"];
            for (var i = 0; i < all.length; ++i)
                compare(shown(item, all[i]), data.visible.indexOf(all[i]) >= 0, all[i]);
            compare(findChild(item, "progressLabel").text, data.label);
            compare(findChild(item, "progressBar").width, 600 * data.fraction);
        }

        function test_clamps_data() {
            return [
                { tag: "above 1", progress: 1.7, fraction: 1 },
                { tag: "below 0", progress: -0.2, fraction: 0 },
                { tag: "missing", progress: undefined, fraction: 0 },
                { tag: "inside", progress: 0.35, fraction: 0.35 },
            ];
        }

        function test_clamps(data) {
            list.updateFile("t-1", "downloading", data.progress, "f.bin");
            compare(row(0)._progress, data.fraction);
            compare(row(0)._status, "downloading");
        }

        function test_ignoredReports() {
            list.updateFile("", "uploading", 0.5, "a.png");
            list.updateFile("t-1", "", 0.5, "a.png");
            compare(model().count, 0);
            compare(list.height, 0);
            // A missing name becomes empty text.
            list.updateFile("t-2", "canceled", 0.5);
            compare(row(0)._fileName, "");
            compare(row(0)._label, " Canceled");
        }

        function test_updatesKeepTheRow() {
            list.updateFile("t-1", "encrypting", 0, "a.png");
            list.updateFile("t-1", "uploading", 0.4, "a.png");
            compare(model().count, 1);
            compare(row(0)._label, "Uploading a.png...");
            // A report without a text keeps the row's text.
            list.updateFile("t-1", "uploading", 0.6, "");
            compare(row(0)._label, "Uploading a.png...");
            compare(row(0)._progress, 0.6);
            list.updateFile("t-1", "uploadinterrupted", 0.6, "a.png");
            list.updateFile("t-1", "uploading", 0.7, "a.png");
            compare(row(0)._status, "uploading");
            list.updateFile("t-1", "complete", 0.7, "a.png");
            compare(row(0)._label, "a.png Complete!");
            compare(row(0)._progress, 1);
        }

        function test_cancelledRowKeepsItsEnd() {
            list.updateFile("t-1", "uploading", 0.5, "a.png");
            list.updateFile("t-1", "canceled", 0.5, "a.png");
            list.updateFile("t-1", "complete", 1, "a.png");
            list.updateFile("t-1", "error", 1, "a.png");
            compare(model().count, 1);
            compare(row(0)._status, "canceled");
            compare(row(0)._label, "a.png Canceled");
            compare(row(0)._progress, 0.5);
            // Gone after the countdown (its ticks hurried: test_removal times the real one); a
            // report for the id after that makes a new row.
            timer().interval = 50;
            tryCompare(model(), "count", 0, TimeScale.scaledMs(7000));
            list.updateFile("t-1", "uploading", 0.1, "a.png");
            compare(model().count, 1);
            compare(row(0)._label, "Uploading a.png...");
        }

        // The file opened or saved again within seconds of its last transfer's end: the row shows
        // the fresh transfer's progress and stays while it runs, then counts down anew.
        function test_freshTransferAfterAnEnd_data() {
            return [ { tag: "after a cancel", end: "canceled" },
                     { tag: "after completion", end: "complete" },
                     { tag: "after an error", end: "error" } ];
        }

        function test_freshTransferAfterAnEnd(data) {
            list.updateFile("t-1", "downloading", 0.5, "a.pdf");
            list.updateFile("t-1", data.end, 0.5, "a.pdf");
            timer().interval = 50;
            tryVerify(function () { return row(0)._removeTimer <= 2500; }, TimeScale.scaledMs(7000));
            list.updateFile("t-1", "downloading", 0.2, "a.pdf");
            compare(model().count, 1);
            compare(row(0)._status, "downloading");
            compare(row(0)._label, "Downloading a.pdf...");
            compare(row(0)._progress, 0.2);
            compare(row(0)._removeTimer, 5000);
            // Still there while it runs, however long the countdown of the others takes.
            list.updateFile("t-2", "complete", 1, "b.pdf");
            tryCompare(model(), "count", 1, TimeScale.scaledMs(7000));
            compare(row(0)._fileId, "t-1");
            list.updateFile("t-1", "downloading", 0.7, "a.pdf");
            compare(row(0)._progress, 0.7);
            list.updateFile("t-1", "complete", 1, "a.pdf");
            compare(row(0)._label, "a.pdf Complete!");
            tryCompare(model(), "count", 0, TimeScale.scaledMs(7000));
        }

        // Finished rows go after about five seconds, together; active ones stay; the timer stops
        // once no finished row is left.
        function test_removal() {
            list.updateFile("done-1", "complete", 1, "a.png");
            list.updateFile("busy", "uploading", 0.3, "b.png");
            list.updateFile("done-2", "error", 0.3, "c.png");
            compare(list.height, 108);
            verify(timer().running);
            var started = Date.now();
            tryCompare(model(), "count", 1, TimeScale.scaledMs(7000));
            verify(Date.now() - started >= 4400, "removed too early");
            compare(row(0)._fileId, "busy");
            compare(list.height, 36);
            verify(!timer().running);
            // A row that stays active is never removed.
            compare(row(0)._removeTimer, 5000);
        }

        function test_rowsAre36High() {
            list.updateFile("a", "uploading", 0.1, "a.png");
            list.updateFile("b", "downloading", 0.2, "b.png");
            list.updateFile("c", "encrypting", 0, "c.png");
            compare(list.height, 108);
            for (var i = 0; i < 3; ++i) {
                var item = rowItem(i);
                compare(item.height, 36);
                compare(item.width, 600);
                compare(item.color, Qt.rgba(0xEE / 255, 0xEE / 255, 0xEE / 255, 1));
            }
        }

        function test_linksEmitIds_data() {
            return [
                { tag: "cancel download", status: "downloading", link: "cancelDownloadLbl", signal: "cancelDownload" },
                { tag: "cancel upload", status: "uploading", link: "cancelUploadLbl", signal: "cancelUpload" },
                { tag: "cancel while retrying", status: "uploadretrying", link: "cancelUploadLbl", signal: "cancelUpload" },
                { tag: "cancel interrupted", status: "uploadinterrupted", link: "cancelUploadLbl", signal: "cancelUpload" },
                { tag: "retry interrupted", status: "uploadinterrupted", link: "retryUploadLbl", signal: "retryUpload" },
            ];
        }

        function test_linksEmitIds(data) {
            list.updateFile("other", "uploading", 0.2, "x.png");
            list.updateFile("t-42", data.status, 0.5, "a.png");
            links.calls = [];
            var link = findChild(rowItem(1), data.link);
            verify(link.visible);
            mouseClick(link);
            compare(links.calls, [data.signal + "|t-42"]);
            // The row waits for the next report.
            compare(row(1)._status, data.status);
        }

        function test_barberPoleMoves() {
            list.updateFile("t-1", "encrypting", 0, "a.png");
            var img = findChild(rowItem(0), "barberpoleImg");
            compare(img.status, Image.Ready);
            compare(img.fillMode, Image.Tile);
            var seen = {};
            tryVerify(function () {
                seen[Math.round(img.anchors.leftMargin)] = true;
                return Object.keys(seen).length >= 3;
            });
            verify(img.anchors.leftMargin >= -40 && img.anchors.leftMargin <= 0);
        }

        // File names are shown as they are, never as markup.
        function test_plainTextNames() {
            list.updateFile("t-1", "uploading", 0.5, "<b>bold</b>.png");
            var label = findChild(rowItem(0), "progressLabel");
            compare(label.textFormat, Text.PlainText);
            compare(label.text, "Uploading <b>bold</b>.png...");
        }
    }
}
