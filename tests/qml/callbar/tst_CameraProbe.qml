import QtQuick 2.15
import QtTest 1.2
import QtMultimedia 5.5
import "qrc:/calls"

// The bar asks the multimedia module for cameras only once the call window shows: the window is
// made hidden at start-up, and the module's back ends must not load with it.
Item {
    id: scene
    width: 400
    height: 200

    CallWindowStandIn {
        id: audioVideoWall
        visible: false

        CallControlsRect {
            id: bar
        }
    }

    TestCase {
        name: "CameraProbe"
        when: windowShown

        function test_probeWaitsForTheWindow() {
            avDeviceSelectionHelper.resetStandIn();
            var probe = findChild(bar, "cameraProbe");
            verify(probe !== null);
            compare(probe.active, false);
            compare(probe.item, null);
            compare(bar.__cameraPresent, false);

            audioVideoWall.visible = true;
            tryVerify(function() { return probe.item !== null; });
            compare(bar.__cameraPresent, QtMultimedia.availableCameras.length > 0);

            audioVideoWall.visible = false;
            compare(probe.active, false);
        }

        // A test build's synthetic camera is the call media's alone: the system lists none, yet
        // the camera button must be usable.
        function test_theMediasOwnCameraCounts() {
            avDeviceSelectionHelper.resetStandIn();
            avDeviceSelectionHelper.availableCameras = ["synthetic:red"];
            var probe = findChild(bar, "cameraProbe");
            audioVideoWall.visible = true;
            tryVerify(function() { return probe.item !== null; });
            verify(avDeviceSelectionHelper.calls.indexOf("refresh") >= 0, "the media's lists are read afresh");
            compare(bar.__cameraPresent, true);
            audioVideoWall.visible = false;
            avDeviceSelectionHelper.resetStandIn();
        }
    }
}
