import QtQuick 2.9
import TovraTest 1.0
import "../filemessages"
import "qrc:/filemessages"

// Image and screenshot messages on the conversation's background, decoded and still loading,
// own and others', small, locked and a search hit; then the lightbox over the window with a
// decoded picture and its hover controls shown.
Column {
    id: section
    spacing: 12
    width: 1040

    property bool statesSet: false

    PictureStore { id: pictures }

    Text { text: "Image messages"; font.bold: true }

    Rectangle {
        width: 760
        height: 1600
        color: branding.chatMsgAreaBgColor
        border.width: 1
        border.color: "#BBBBBB"

        ImageBubbleScene {
            id: images
            anchors.fill: parent
            anchors.margins: 1
            __searchResultMsgId: "hit"
        }
    }

    Text { text: "Screenshot messages"; font.bold: true }

    Rectangle {
        width: 760
        height: 620
        color: branding.chatMsgAreaBgColor
        border.width: 1
        border.color: "#BBBBBB"

        ImageBubbleScene {
            id: screenshots
            anchors.fill: parent
            anchors.margins: 1
            bubbleSource: "qrc:/filemessages/ScreenshotBubble.qml"
        }
    }

    Text { text: "Lightbox over the window, pointer on the card"; font.bold: true }

    Rectangle {
        width: tovraWindow.width
        height: tovraWindow.height
        color: branding.chatMsgAreaBgColor
        clip: true

        Column {
            x: 40
            y: 30
            spacing: 14
            Repeater {
                model: 9
                Rectangle {
                    width: 420 - (index % 3) * 90
                    height: 44
                    radius: 6
                    color: branding.chatMsgBubbleBgColor
                    border.color: branding.chatMsgBubbleBorderColor
                }
            }
        }

        ImageLightbox {
            id: lightBox
            width: tovraWindow.width
            height: tovraWindow.height
            visible: false
        }
    }

    // Newest first, as the model keeps them; `loaded` marks a decoded preview.
    readonly property var imageRows: [
        { msgId: "i8", previewImg: "9a11-0008", previewImgWidth: 360, previewImgHeight: 240,
          senderUserId: "me", msgInbox: false, timeStamp: "10:51 AM", loaded: true },
        { msgId: "hit", previewImg: "9a11-0007", previewImgWidth: 240, previewImgHeight: 160,
          timeStamp: "10:50 AM", loaded: true },
        { msgId: "i6", previewImg: "9a11-0006", previewImgWidth: 300, previewImgHeight: 200,
          isReadMsg: false, timeStamp: "10:49 AM", loaded: false },
        { msgId: "i5", previewImg: "9a11-0005", previewImgWidth: 60, previewImgHeight: 40,
          timeStamp: "10:48 AM", loaded: true },
        { msgId: "i4", previewImg: "9a11-0004", previewImgWidth: 240, previewImgHeight: 180,
          senderUserId: "me", msgInbox: false, timeStamp: "10:47 AM", loaded: false },
        { msgId: "i3", previewImg: "9a11-0003", previewImgWidth: 270, previewImgHeight: 360,
          timeStamp: "10:46 AM", loaded: true }
    ]

    readonly property var screenshotRows: [
        { msgId: "s2", previewImg: "9a11-0102", previewImgWidth: 320, previewImgHeight: 180,
          senderUserId: "me", msgInbox: false, isScreenshot: true, timeStamp: "10:53 AM",
          loaded: true },
        { msgId: "s1", previewImg: "9a11-0101", previewImgWidth: 320, previewImgHeight: 200,
          senderUserId: "kim", isScreenshot: true, timeStamp: "10:52 AM", loaded: false }
    ]

    function fill(scene, list) {
        var rows = [];
        for (var i = 0; i < list.length; ++i) {
            // A preview with a 360 px side came from a larger photo; a smaller one is the photo.
            var factor = Math.max(list[i].previewImgWidth, list[i].previewImgHeight) >= 360 ? 4 : 1;
            pictures.store(list[i].previewImg, list[i].previewImgWidth * factor,
                           list[i].previewImgHeight * factor);
            var row = { cloudFileName: list[i].previewImg, fileName: "IMG_20" + (31 + i) + ".jpg",
                        sentMsg: list[i].msgInbox === false };
            for (var k in list[i]) {
                if (k !== "loaded")
                    row[k] = list[i][k];
            }
            rows.push(row);
        }
        scene.load(rows);
    }

    function markLoaded(scene, list) {
        for (var i = 0; i < list.length; ++i) {
            var b = scene.bubble(i);
            if (!b)
                return false;
            b.previewImage.loaded = list[i].loaded;
        }
        return true;
    }

    Timer {
        id: settle
        interval: 50
        repeat: true
        onTriggered: {
            if (!markLoaded(images, imageRows) || !markLoaded(screenshots, screenshotRows))
                return;
            if (lightBox.previewImage.status !== 1)
                return;
            lightBox.hoverItems.opacity = 1;
            stop();
            section.statesSet = true;
        }
    }

    Component.onCompleted: {
        fill(images, imageRows);
        fill(screenshots, screenshotRows);
        pictures.store("9a11-0200", 1600, 1000);
        lightBox.showImage("Harbour at dusk.jpg", "k", "2.4 MB", "9a11-0200", "9a11-0200");
        settle.start();
    }
}
