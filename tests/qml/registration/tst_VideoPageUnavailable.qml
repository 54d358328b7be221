import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "PageFakes.js" as Fakes

// Both pagers where the identity video page cannot be made (the multimedia module does not load):
// the pager says why in a box, stays on the camera step and still follows the helper. A file of
// its own: the redirect must come before anything loads the real page.
Item {
    id: scene
    width: 1020
    height: 675

    QmlFileRedirect { id: redirect }
    WarningWatch { id: warnings }

    TestCase {
        name: "VideoPageUnavailable"
        when: windowShown

        property Item pager: null

        function initTestCase() {
            redirect.redirect("qrc:/registration/UserSelfRegistrationRecordVideo.qml",
                              Qt.resolvedUrl("doubles/VideoPageWithoutMultimedia.qml"));
            warnings.start();
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            Fakes.reset(userSelfProvisioningHelper, environmentMgr, tovraSettings, tovraWindow);
            warnings.take();
        }

        function test_pagerStaysUsable_data() {
            return [{ tag: "classic", url: "qrc:/registration/UserSelfRegistration.qml", nextGenUI: false },
                    { tag: "native", url: "qrc:/registration/UserNativeRegistration.qml", nextGenUI: true }];
        }
        function test_pagerStaysUsable(data) {
            tovraSettings.nextGenUI = data.nextGenUI;
            var component = Qt.createComponent(data.url);
            compare(component.status, Component.Ready, component.errorString());
            pager = createTemporaryObject(component, scene, { width: scene.width, height: scene.height });
            pager.reset();
            pager.initRegistrationMode();
            userSelfProvisioningHelper.announcePage(2);
            userSelfProvisioningHelper.announcePage(4);
            compare(pager.securityVideoPage, null);
            compare(pager.view.currentItem, pager.askVideoPermissionPage);
            compare(tovraWindow.messageBoxes.length, 1);
            var box = tovraWindow.messageBoxes[0];
            compare(box.title, "Problem with video");
            verify(box.msg.indexOf("The identity video cannot be recorded here.\n") === 0, box.msg);
            verify(box.msg.indexOf("QtMultimedia") > 0, box.msg);
            var logged = warnings.take().filter(function (m) { return m.indexOf("no identity video page") >= 0; });
            compare(logged.length, 1);

            // The video step itself: told again, the camera step stays on screen.
            userSelfProvisioningHelper.announcePage(5);
            compare(pager.securityVideoPage, null);
            compare(pager.view.currentItem, pager.askVideoPermissionPage);
            compare(tovraWindow.messageBoxes.length, 2);

            // The helper can still move the pager on.
            userSelfProvisioningHelper.announcePage(6);
            compare(pager.view.currentItem, pager.passwordEntryPage);
            userSelfProvisioningHelper.announcePage(2);
            compare(pager.view.currentItem, pager.enterPhonePage);
        }
    }
}
