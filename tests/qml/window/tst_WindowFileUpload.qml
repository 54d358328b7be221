import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "MainWindowHarness.js" as Harness

// Sending files through the real window: a drop reaches the root signal, the native side's
// answer opens the upload dialog over everything, Upload hands the file over, and the transfer
// rows take their height from the message area.
TestCase {
    id: testCase
    name: "WindowFileUpload"
    when: windowShown

    property var window: null

    WarningWatch { id: warnings }
    FileDragger { id: dragger }

    Component { id: spyComponent; SignalSpy {} }

    function initTestCase() { warnings.start(); }
    function cleanupTestCase() { warnings.stop(); }

    function child(name) {
        return Harness.child(testCase, window, name);
    }

    function init() {
        filePrepareModel.reset();
        secureRoomModel.clearConvos();
        oneToOneModel.clearConvos();
        secureRoomModel.addConvo("room-1", "Design");
        convoActivator.reset();
        window = Harness.load(testCase);
        window.startSession();
        convoActivator.openConvo("room-1", "synced");
        convoActivator.currentConvoName = "Design";
        convoActivator.displayLanding = false;
    }

    function cleanup() {
        Harness.release(window);
        window = null;
        convoActivator.reset();
        convoActivator.displayLanding = true;
        var seen = warnings.take();
        verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
    }

    function test_dropOpensTheDialogAndRowsAppear() {
        var dropped = createTemporaryObject(spyComponent, testCase, { target: window, signalName: "fileDropped" });
        var url = filePrepareModel.makePicture("beach.png", 400, 200, "#228844");
        var area = window.dragDropArea;
        var content = window.contentItem;
        verify(area.visible);
        verify(dragger.enter(content, content.width / 2, content.height / 2, [url]));
        compare(area.opacity, 1);
        verify(dragger.drop(content, content.width / 2, content.height / 2, [url]));
        compare(area.opacity, 0);
        compare(dropped.count, 1);
        compare(String(dropped.signalArguments[0][0][0]), url);

        // What the native side does on that signal.
        verify(filePrepareModel.addFiles([url]));
        window.showFileShareDialog();
        var dialog = child("fileShareDialog");
        verify(dialog.visible);
        verify(area.dragDropBlocked);
        compare(window.blockerLocker["uploaddialog"], true);
        // A second drag meanwhile is refused.
        verify(!dragger.enter(content, 20, 20, [url]));

        var messages = child("messages");
        var before = messages.height;
        mouseClick(findChild(dialog, "uploadBtn"));
        verify(!dialog.visible);
        verify(!area.dragDropBlocked);
        compare(filePrepareModel.accepted.length, 1);
        compare(filePrepareModel.accepted[0].convo, "room-1");

        window.updateFileProgressBar("u-1", "encrypting", 0, "beach.png");
        window.updateFileProgressBar("u-1", "uploading", 0.4, "beach.png");
        var progress = child("progress");
        compare(progress.height, 36);
        compare(messages.height, before - 36);
        compare(findChild(progress, "fileTransferItems").get(0)._label, "Uploading beach.png...");
        window.updateFileProgressBar("u-1", "complete", 1, "beach.png");
        compare(findChild(progress, "fileTransferItems").get(0)._label, "beach.png Complete!");
        tryCompare(progress, "height", 0, TimeScale.scaledMs(8000));
        compare(messages.height, before);
    }
}
