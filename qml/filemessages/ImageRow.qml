import QtQuick 2.9

// An image message as one row of the message list. The list hands the row the screenshot flag
// after loading; the row shows the screenshot bubble for a screenshot and the preview else, and
// swaps them when the flag changes.
FileRowFrame {
    id: root

    property bool isScreenshot: false

    function updateIsScreenshot(flag) {
        isScreenshot = flag;
    }

    bubbleComponent: isScreenshot === true ? screenshotMsgBubbleComponent
                                           : previewableMsgBubbleComponent

    Component {
        id: previewableMsgBubbleComponent
        ImageBubble { }
    }

    Component {
        id: screenshotMsgBubbleComponent
        ScreenshotBubble { }
    }
}
