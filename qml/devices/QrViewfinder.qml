import QtQuick 2.15
import QtMultimedia 5.5
import QZXing 2.3
import "../style.js" as TovraStyle
import "../widgets"

// The QR scanners' viewfinder: the live camera picture under an aiming square, decoding QR codes
// in the central half of the frame each way. The scanners load it by URL, so the multimedia module
// loads with the first scanner shown and not with the window.
Rectangle {
    id: root

    property int guideSize: 300
    property int loadingSize: 300
    // The camera is held only while the scanner shows, and streams only while it scans.
    property bool shown: false
    property bool scanning: false
    readonly property int cameraWanted: !shown ? Camera.UnloadedState
                                               : (scanning ? Camera.ActiveState : Camera.LoadedState)

    signal tagFound(string tag)

    color: "transparent"
    radius: 4
    clip: true

    Rectangle {
        id: bgRect
        objectName: "bgRect"
        anchors.fill: parent
        color: TovraStyle.pureBlack
        radius: 4
        clip: true

        Rectangle {
            id: cameraLoadingDisplay
            objectName: "cameraLoadingDisplay"
            width: root.loadingSize
            height: root.loadingSize
            anchors.centerIn: parent
            color: branding.primaryColor
            visible: camera.cameraState !== Camera.ActiveState

            Text {
                id: statusMsg
                objectName: "statusMsg"
                anchors.centerIn: parent
                width: parent.width
                text: qsTr("Camera loading\nplease wait.")
                color: TovraStyle.pureWhite
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                clip: true
                font.pixelSize: 18
            }
        }
    }

    Camera {
        id: camera
        objectName: "camera"
        cameraState: root.cameraWanted
        focus.focusMode: CameraFocus.FocusContinuous
        focus.focusPointMode: CameraFocus.FocusPointAuto
    }

    VideoView {
        id: videoOutput
        objectName: "videoOutput"
        anchors.fill: parent
        source: camera
        autoOrientation: true
        fillMode: VideoOutput.PreserveAspectCrop
        filters: [zxingFilter]
        clip: true

        Rectangle {
            id: captureZone
            objectName: "captureZone"
            width: root.guideSize
            height: root.guideSize
            anchors.centerIn: parent
            color: TovraStyle.tovraOrange
            opacity: 0.4
        }
    }

    QZXingFilter {
        id: zxingFilter
        objectName: "zxingFilter"
        captureRect: {
            // Read so that the rectangle follows the frame size, orientation and size.
            videoOutput.contentRect;
            videoOutput.sourceRect;
            return videoOutput.mapRectToSource(videoOutput.mapNormalizedRectToItem(Qt.rect(0.25, 0.25, 0.5, 0.5)));
        }
        decoder {
            enabledDecoders: QZXing.DecoderFormat_QR_CODE
            tryHarder: false
            onTagFound: root.tagFound(tag)
        }
    }
}
