import QtQuick 2.9

// The voice-memo entry bar on the conversation's background: recording at 0:07, and a 10 s memo
// playing at 40 %.
Column {
    spacing: 12
    width: 580

    readonly property bool statesSet: recording.statesSet && playing.statesSet

    Text { text: "VoiceMemoMessageEntry"; font.bold: true }

    Text { text: "Recording, 0:07"; font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }
    Rectangle {
        width: 580
        height: recording.height + 20
        color: branding.chatMsgAreaBgColor
        VoiceMemoGalleryBar { id: recording; x: 10; y: 10; recordMs: 7000 }
    }

    Text { text: "Playing a 0:10 memo at 40 %"; font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }
    Rectangle {
        width: 580
        height: playing.height + 20
        color: branding.chatMsgAreaBgColor
        VoiceMemoGalleryBar { id: playing; x: 10; y: 10; recordMs: 10000; playMs: 4000 }
    }
}
