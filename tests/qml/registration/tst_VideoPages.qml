import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/registration"
import "PageFakes.js" as Fakes

// The camera permission and identity video pages that both pagers hold. The recorder itself is a
// stand-in with its published members (doubles/SecurityVideo.qml).
Item {
    id: scene
    width: 1024
    height: 768

    signal switchToSignIn()

    Item { id: view; width: 520; height: 700 }
    QtObject { id: itemModel; property real itemOpacity: 0.6 }

    Component { id: permissionComponent; UserSelfRegistrationAskVideoPermission {} }

    QmlFileRedirect { id: redirect }
    SignalSpy { id: linkSpy; target: tovraWindow; signalName: "hyperlinkClicked" }

    WarningWatch { id: warnings }

    TestCase {
        name: "VideoPages"
        when: windowShown

        property Item page: null
        property Component videoComponent: null

        function initTestCase() {
            warnings.start();
            redirect.redirect("qrc:/verification/SecurityVideo.qml", Qt.resolvedUrl("doubles/SecurityVideo.qml"));
            videoComponent = Qt.createComponent("qrc:/registration/UserSelfRegistrationRecordVideo.qml");
            compare(videoComponent.status, Component.Ready, videoComponent.errorString());
        }

        function cleanupTestCase() { warnings.stop(); }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function init() {
            Fakes.reset(userSelfProvisioningHelper, environmentMgr, tovraSettings, tovraWindow);
            linkSpy.clear();
        }

        function child(name) { return findChild(page, name); }

        function test_recordButtonAsksEveryTime() {
            page = createTemporaryObject(permissionComponent, scene);
            var button = child("permissionBtn");
            mouseClick(findChild(button, "outerborder"));
            page.reset();
            mouseClick(findChild(button, "outerborder"));
            compare(userSelfProvisioningHelper.calls, ["beginRecording", "beginRecording"]);
            verify(button.enabled);
        }

        function test_permissionTextsAndDownloadLink() {
            page = createTemporaryObject(permissionComponent, scene);
            verify(child("permissionLbl2").text.indexOf("Before you start using " + branding.productName + ",") === 0);
            var link = child("permissionLbl7");
            verify(link.text.indexOf(">" + branding.productName + " mobile app.</a>") > 0);
            var at = Fakes.linkPoint(link, branding.downloadURL);
            verify(at !== null, "link drawn");
            mouseClick(link, at.x, at.y);
            compare(linkSpy.count, 1);
            compare(linkSpy.signalArguments[0][0], branding.downloadURL);
            compare(userSelfProvisioningHelper.calls, []);
        }

        function test_approvedVideoIsUploadedAsReceived_data() {
            return [
                { tag: "file url", url: "file:///tmp/tovra/video/capture.mp4" },
                { tag: "plain path", url: "/tmp/tovra/video/capture.mp4" }
            ];
        }
        function test_approvedVideoIsUploadedAsReceived(data) {
            page = createTemporaryObject(videoComponent, scene);
            compare(page.width, view.width);
            compare(page.height, view.height);
            verify(Qt.colorEqual(page.color, "transparent"));
            page.videoAccepted(data.url);
            page.videoAccepted(data.url);
            var once = ["setVideoFilename|" + data.url, "uploadVideo"];
            compare(userSelfProvisioningHelper.calls, once.concat(once));
        }

        // reset() leaves the recorder and the helper alone; its back arrow steps back.
        function test_resetAndBack() {
            page = createTemporaryObject(videoComponent, scene);
            page.reset();
            compare(userSelfProvisioningHelper.calls, []);
            page.gotoPreviousPage();
            compare(userSelfProvisioningHelper.calls, ["goBackOneStep"]);
        }
    }
}
