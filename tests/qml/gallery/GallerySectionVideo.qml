import QtQuick 2.15
import TovraTest 1.0
import "qrc:/verification"

// The verification-video recorder in each of its states, a synthetic camera picture in the panel
// under the veil and the words of the script shown. The script is stepped by hand: the time unit
// is set so that no real step comes in between (the recorder stand-in is shared by the gallery).
Item {
    id: section
    width: grid.width
    height: grid.height

    property var faceImage: null
    readonly property bool statesSet: faceImage !== null && cameras.every(function (c) { return c.framesSent > 0; })
    readonly property var cameras: [initialCamera, countdownCamera, wordsCamera, finishingCamera,
        reviewCamera, approvedCamera]

    component Caption: Text {
        font.bold: true
    }

    // A person in front of the camera, drawn once at the synthetic camera's frame size and grabbed.
    Rectangle {
        id: face
        x: -1000
        width: 640
        height: 480
        color: "#5d7a8c"
        Rectangle { x: 190; y: 300; width: 260; height: 240; radius: 120; color: "#2f3e4a" }
        Rectangle { x: 236; y: 80; width: 168; height: 216; radius: 84; color: "#e0b494" }
        Rectangle { x: 232; y: 64; width: 176; height: 80; radius: 40; color: "#4a3426" }
        Rectangle { x: 276; y: 168; width: 18; height: 18; radius: 9; color: "#2b2b2b" }
        Rectangle { x: 346; y: 168; width: 18; height: 18; radius: 9; color: "#2b2b2b" }
        Rectangle { x: 292; y: 236; width: 56; height: 12; radius: 6; color: "#a0584a" }
        Timer {
            interval: 50
            running: true
            repeat: true
            onTriggered: {
                if (face.grabToImage(function (result) { section.faceImage = result.image; }))
                    stop();
            }
        }
    }

    SyntheticCamera { id: initialCamera; image: section.faceImage }
    SyntheticCamera { id: countdownCamera; image: section.faceImage }
    SyntheticCamera { id: wordsCamera; image: section.faceImage }
    SyntheticCamera { id: finishingCamera; image: section.faceImage }
    SyntheticCamera { id: reviewCamera; image: section.faceImage }
    SyntheticCamera { id: approvedCamera; image: section.faceImage }

    // Before any recorder steps: the recorders' onCompleted may come first.
    function setUp() {
        tovraSettings.verificationVideoTimeUnit = 3600000;
        securityVideoHelper.randomWords = ["harbor", "violet", "maple", "copper", "lantern", "meadow",
                                           "pebble", "orchid", "summit"];
        windowsCameraRecorder.videoFileName = TestMedia.oneSecondClip.toString();
        windowsCameraRecorder.compressionDone = true;
    }

    function find(node, name) {
        var below = node.data !== undefined ? node.data : [];
        for (var i = 0; i < below.length; ++i) {
            var child = below[i];
            if (child.objectName === name)
                return child;
            var found = find(child, name);
            if (found)
                return found;
        }
        return null;
    }

    // Opens the camera, points the synthetic camera at the loaded view and runs `steps` script
    // steps from Record on.
    function prepare(recorder, camera, steps) {
        setUp();
        recorder.openCamera();
        camera.target = find(recorder, "contentLoader").item;
        if (steps === 0)
            return;
        recorder.securityVideoState = "prerecord";
        var timer = find(recorder, "videoRecordTimer");
        for (var i = 0; i < steps; ++i)
            timer.triggered();
    }

    Grid {
        id: grid
        columns: 3
        spacing: 16

        Column {
            spacing: 4
            Caption { text: "SecurityVideo: initial, live camera" }
            Item {
                width: 312; height: 420; clip: true
                SecurityVideo {
                    id: initialRecorder
                    width: 520; height: 700; scale: 0.6; transformOrigin: Item.TopLeft
                    color: "transparent"
                    Component.onCompleted: section.prepare(initialRecorder, initialCamera, 0)
                }
            }
        }

        Column {
            spacing: 4
            Caption { text: "SecurityVideo: countdown" }
            Item {
                width: 312; height: 420; clip: true
                SecurityVideo {
                    id: countdownRecorder
                    width: 520; height: 700; scale: 0.6; transformOrigin: Item.TopLeft
                    color: "transparent"
                    Component.onCompleted: section.prepare(countdownRecorder, countdownCamera, 1)
                }
            }
        }

        Column {
            spacing: 4
            Caption { text: "SecurityVideo: recording, fifth word" }
            Item {
                width: 312; height: 420; clip: true
                SecurityVideo {
                    id: wordsRecorder
                    width: 520; height: 700; scale: 0.6; transformOrigin: Item.TopLeft
                    color: "transparent"
                    Component.onCompleted: section.prepare(wordsRecorder, wordsCamera, 9)
                }
            }
        }

        Column {
            spacing: 4
            Caption { text: "SecurityVideo: finishing" }
            Item {
                width: 312; height: 420; clip: true
                SecurityVideo {
                    id: finishingRecorder
                    width: 520; height: 700; scale: 0.6; transformOrigin: Item.TopLeft
                    color: "transparent"
                    Component.onCompleted: section.prepare(finishingRecorder, finishingCamera, 14)
                }
            }
        }

        Column {
            spacing: 4
            Caption { text: "SecurityVideo: reviewing, retake wording" }
            Item {
                width: 312; height: 420; clip: true
                SecurityVideo {
                    id: reviewRecorder
                    width: 520; height: 700; scale: 0.6; transformOrigin: Item.TopLeft
                    color: "transparent"
                    redoStyle: true
                    Component.onCompleted: section.prepare(reviewRecorder, reviewCamera, 15)
                }
            }
        }

        Column {
            spacing: 4
            Caption { text: "SecurityVideo: approved, uploading" }
            Item {
                width: 312; height: 420; clip: true
                SecurityVideo {
                    id: approvedRecorder
                    width: 520; height: 700; scale: 0.6; transformOrigin: Item.TopLeft
                    color: "transparent"
                    Component.onCompleted: {
                        section.prepare(approvedRecorder, approvedCamera, 15);
                        securityVideoState = "approved";
                    }
                }
            }
        }
    }
}
