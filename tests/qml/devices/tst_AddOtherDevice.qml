import QtQuick 2.15
import QtTest 1.2
import QtMultimedia 5.5
import TovraTest 1.0
import "qrc:/devices"

Item {
    id: scene
    width: 655
    height: 760

    // What the new device shows: a link code, spaces and lower case as they are.
    readonly property string linkCode: " 7k2mq link CODE "

    Component {
        id: drawerComponent
        AddOtherDevice {}
    }

    // Frame-sized pictures: the code in the middle, and the code in a corner of the frame, inside
    // the orange guide square but outside the searched centre.
    QrPicture { id: centred; text: scene.linkCode; width: 640; height: 480; codeSize: 160; x: scene.width; z: -1 }
    QrPicture {
        id: cornered
        text: scene.linkCode
        // The 400 px viewfinder shows the frame's middle 480 × 480: the guide covers x 140-500,
        // y 60-420 of the frame, the searched centre x 200-440, y 120-360.
        width: 640; height: 480; codeSize: 100
        codeX: 142; codeY: 62
        x: scene.width; z: -1
    }

    SyntheticCamera { id: syntheticCamera; running: false }

    SignalSpy { id: pushSpy; signalName: "pushDeviceInfo" }
    SignalSpy { id: closedSpy; signalName: "drawerClosed" }

    TestCase {
        name: "AddOtherDevice"
        when: windowShown

        property Item drawer: null
        property var centredImage: null
        property var corneredImage: null

        function grabbed(picture) {
            var image = null;
            waitForRendering(picture);
            picture.grab(function (i) { image = i; });
            tryVerify(function () { return image !== null; });
            return image;
        }

        function initTestCase() {
            centredImage = grabbed(centred);
            corneredImage = grabbed(cornered);
            // The pictures themselves hold a readable code.
            compare(QrReader.decode(corneredImage).text, linkCode);
        }

        function init() {
            tovraWindow.resetRecords();
            drawer = createTemporaryObject(drawerComponent, scene);
            pushSpy.target = drawer;
            closedSpy.target = drawer;
            pushSpy.clear();
            closedSpy.clear();
        }
        function cleanup() {
            syntheticCamera.running = false;
            syntheticCamera.target = null;
        }

        function child(name) { return findChild(drawer, name); }
        // The camera state the page's viewfinder asks for (unloaded while no viewfinder is made).
        function cameraWanted() {
            var viewfinder = findChild(drawer, "viewfinder");
            return viewfinder.item ? viewfinder.item.cameraWanted : Camera.UnloadedState;
        }
        function open() {
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
        }
        function feed(image) {
            syntheticCamera.target = child("videoOutput");
            syntheticCamera.image = image;
            syntheticCamera.running = true;
        }
        function framesPass(n) {
            var seen = syntheticCamera.framesSent;
            tryVerify(function () { return syntheticCamera.framesSent >= seen + n; }, TimeScale.scaledMs(10000));
        }

        function test_oneCodePerOpening() {
            open();
            compare(cameraWanted(), Camera.ActiveState);
            feed(centredImage);
            pushSpy.wait(TimeScale.scaledMs(10000));
            compare(pushSpy.count, 1);
            compare(pushSpy.signalArguments[0][0], linkCode);
            verify(drawer.codeFound);
            // The code stays in view while the drawer slides out and after: nothing more.
            closedSpy.wait(TimeScale.scaledMs(5000));
            verify(!drawer.visible);
            compare(cameraWanted(), Camera.UnloadedState);
            framesPass(5);
            compare(pushSpy.count, 1);

            // The code is still in view: the next opening takes it again, once.
            drawer.openDrawer();
            verify(!drawer.codeFound);
            pushSpy.wait(TimeScale.scaledMs(10000));
            compare(pushSpy.count, 2);
            closedSpy.wait(TimeScale.scaledMs(5000));
            compare(pushSpy.count, 2);
        }

        function test_reopeningDuringTheSlideOut() {
            open();
            feed(centredImage);
            pushSpy.wait(TimeScale.scaledMs(10000));
            compare(pushSpy.count, 1);
            verify(drawer.visible);
            // Back before the slide-out ends: the camera keeps running and scanning goes on.
            drawer.openDrawer();
            verify(!drawer.codeFound);
            compare(cameraWanted(), Camera.ActiveState);
            pushSpy.wait(TimeScale.scaledMs(10000));
            compare(pushSpy.count, 2);
            compare(closedSpy.count, 0);
        }

        function test_codeOutsideTheSearchedCentre() {
            open();
            feed(corneredImage);
            framesPass(20);
            compare(pushSpy.count, 0);
            verify(drawer.visible);
            // The same code in the middle is read: the frames did arrive.
            syntheticCamera.image = centredImage;
            pushSpy.wait(TimeScale.scaledMs(10000));
            compare(pushSpy.count, 1);
        }

        function test_backArrowClosesWithoutCode() {
            open();
            verify(child("cameraLoadingDisplay").visible);
            compare(child("statusMsg").text, "Camera loading\nplease wait.");
            mouseClick(child("backButton"));
            closedSpy.wait(TimeScale.scaledMs(5000));
            verify(!drawer.visible);
            compare(pushSpy.count, 0);
            compare(cameraWanted(), Camera.UnloadedState);
        }
    }
}
