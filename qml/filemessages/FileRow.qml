import QtQuick 2.9

// A file or voice-memo message as one row of the message list. The list hands the row its file
// type after loading; the row shows the voice-memo bubble for "audio" and the file card else,
// and swaps them when the type changes. Its bubbles read `deleteRecallSupported` here by name.
FileRowFrame {
    id: root

    property bool deleteRecallSupported: environmentMgr.deleteRecallMsgSupported
    property string fileType: "file"

    function updateFileType(newFileType) {
        fileType = newFileType;
    }

    // Loose on purpose: the list hands the role as it comes.
    bubbleComponent: fileType == "audio" && tovraSettings.isVoiceMemoEnabled
                     ? audioBubbleMsgComponent : bubbleMsgComponent

    Component {
        id: bubbleMsgComponent
        FileCardBubble { }
    }

    Component {
        id: audioBubbleMsgComponent
        VoiceMemoBubble { }
    }
}
