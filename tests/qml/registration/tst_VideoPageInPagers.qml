import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "PageFakes.js" as Fakes

// The identity video page as both pagers hold it, on the real recorder: made only when the helper
// names the camera step or the video (the recorder loads the multimedia modules), page 5 shows
// it at the pager's size, and what its recorder approves or steps back from reaches the helper.
Item {
    id: scene
    width: 1020
    height: 675

    WarningWatch { id: warnings }

    TestCase {
        name: "VideoPageInPagers"
        when: windowShown

        property Item pager: null

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            Fakes.reset(userSelfProvisioningHelper, environmentMgr, tovraSettings, tovraWindow);
        }

        function cleanup() {
            compare(warnings.take().filter(function (m) { return m.indexOf("registration/") >= 0; }), []);
        }

        function test_identityVideoStep_data() {
            var rows = [];
            for (var kind of [{ name: "classic", url: "qrc:/registration/UserSelfRegistration.qml", nextGenUI: false },
                              { name: "native", url: "qrc:/registration/UserNativeRegistration.qml", nextGenUI: true }]) {
                rows.push({ tag: kind.name + ", camera step first", url: kind.url, nextGenUI: kind.nextGenUI,
                            pages: [2, 4, 5], strip: 4 });
                rows.push({ tag: kind.name + ", straight to the video", url: kind.url, nextGenUI: kind.nextGenUI,
                            pages: [2, 5], strip: 3 });
            }
            return rows;
        }
        function test_identityVideoStep(data) {
            tovraSettings.nextGenUI = data.nextGenUI;
            var component = Qt.createComponent(data.url);
            compare(component.status, Component.Ready, component.errorString());
            pager = createTemporaryObject(component, scene, { width: scene.width, height: scene.height });
            pager.reset();
            pager.initRegistrationMode();
            userSelfProvisioningHelper.announcePage(2);
            compare(pager.securityVideoPage, null);
            for (var p of data.pages)
                userSelfProvisioningHelper.announcePage(p);
            var page = pager.securityVideoPage;
            verify(page !== null);
            verify(page.visible);
            compare(pager.view.currentItem, page);
            compare(pager.itemModel.count, data.strip);
            compare(page.width, pager.view.width);
            compare(page.height, pager.view.height);

            userSelfProvisioningHelper.calls = [];
            pager.reset();
            page.videoAccepted("file:///tmp/capture.mp4");
            page.gotoPreviousPage();
            compare(userSelfProvisioningHelper.calls.filter(function (c) { return c !== "clear"; }),
                    ["setVideoFilename|file:///tmp/capture.mp4", "uploadVideo", "goBackOneStep"]);
        }
    }
}
