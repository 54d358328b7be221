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
    }
}
