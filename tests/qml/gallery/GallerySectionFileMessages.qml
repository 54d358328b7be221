import QtQuick 2.15
import VoiceMemoPlayback 1.0
import "../filemessages"

// File and voice-memo rows in a list like the message list: received and sent file cards, a
// long name, a search hit and a locked card; voice memos not loaded, loading, playing, paused and
// of no length; and the progress circle alone as ring and pie.
Item {
    id: section
    width: 760
    height: caption.height + frame.height + circles.height + 20

    property bool statesSet: false

    Text {
        id: caption
        text: "File messages: cards, voice memos, progress circle"
        font.family: fonts.osSemiBold.name
        font.pointSize: 10
        color: "#333"
    }

    Rectangle {
        id: frame
        anchors.top: caption.bottom
        anchors.topMargin: 6
        width: 740
        height: 1130
        color: branding.chatMsgAreaBgColor
        border.width: 1
        border.color: "#BBBBBB"

        FileRowScene {
            id: scene
            anchors.fill: parent
            anchors.margins: 1
        }
    }

    Row {
        id: circles
        anchors.top: frame.bottom
        anchors.topMargin: 10
        spacing: 16

        ProgressCircle { size: 60; lineWidth: 6; arcEnd: 250; showBackground: true
                         colorBackground: "#DDDDDD" }
        ProgressCircle { size: 60; isPie: true; arcBegin: 300; arcEnd: 60; showBackground: true
                         colorCircle: "#F39200"; colorBackground: "#EEEEEE" }
        ProgressCircle { size: 60; lineWidth: 4; arcEnd: 400; colorCircle: "#2E7D32" }
    }

    // Oldest first here; the model keeps newest first.
    readonly property var conversation: [
        { msgId: "g1", headerDate: "Yesterday", canShowBadge: true, senderUserId: "alex",
          fileName: "Quarterly report.pdf", hrFileSize: "1.2 MB", hrFileType: "PDF document",
          hrMime: "pdf", timeStamp: "4:02 PM" },
        { msgId: "g2", headerDate: "Yesterday", senderUserId: "alex",
          fileName: "Release notes for the January build, with every change listed, final draft (3).docx",
          hrFileSize: "88 KB", hrFileType: "Word document", hrMime: "docx", timeStamp: "4:03 PM" },
        { msgId: "g3", headerDate: "Yesterday", basicType: "audio", senderUserId: "alex",
          audioDuration: 65000, timeStamp: "4:05 PM" },
        { msgId: "g4", headerDate: "Today", canShowBadge: true, senderUserId: "me", msgInbox: false,
          sentMsg: true, fileName: "photos.zip", hrFileSize: "24.8 MB", hrFileType: "ZIP archive",
          hrMime: "zip", timeStamp: "9:14 AM" },
        { msgId: "g5", headerDate: "Today", basicType: "audio", senderUserId: "me", msgInbox: false,
          sentMsg: true, audioDuration: 12000, timeStamp: "9:15 AM" },
        { msgId: "g6", headerDate: "Today", basicType: "audio", senderUserId: "me", msgInbox: false,
          sentMsg: true, audioDuration: 48000, timeStamp: "9:16 AM" },
        { msgId: "g7", headerDate: "Today", canShowBadge: true, senderUserId: "sam",
          basicType: "audio", audioDuration: 31000, timeStamp: "9:20 AM" },
        { msgId: "g8", headerDate: "Today", senderUserId: "sam", basicType: "audio",
          audioDuration: 0, timeStamp: "9:21 AM" },
        { msgId: "g9", headerDate: "Today", senderUserId: "sam", fileName: "minutes.txt",
          hrFileSize: "3 KB", hrFileType: "Text", hrMime: "txt", timeStamp: "9:30 AM" },
        { msgId: "g10", headerDate: "Today", senderUserId: "sam", fileName: "secret-plan.key",
          hrFileSize: "12 KB", hrFileType: "Keynote", hrMime: "key", isReadMsg: false,
          timeStamp: "9:31 AM" }
    ]

    // What each memo's playback shows, by message id.
    readonly property var memoStates: ({
        "g3": { state: VoiceMemoPlayback.NotLoaded },
        "g5": { state: VoiceMemoPlayback.Loading },
        "g6": { state: VoiceMemoPlayback.Playing, elapsed: 19000 },
        "g7": { state: VoiceMemoPlayback.Paused, elapsed: 21500 },
        "g8": { state: VoiceMemoPlayback.Playing, elapsed: 800 }
    })

    Timer {
        id: settle
        interval: 150
        onTriggered: section.statesSet = true
    }

    Component.onCompleted: {
        // The locked card needs the cover on.
        tovraSettings.isAutoUnlockMessages = false;
        var list = [];
        for (var i = conversation.length - 1; i >= 0; --i)
            list.push(conversation[i]);
        scene.load(list);
        scene.__searchResultMsgId = "g9";
        placeMemos.start();
    }

    // The rows are made by the list as it lays out; the memos get their states once all are in.
    Timer {
        id: placeMemos
        interval: 50
        repeat: true
        onTriggered: {
            for (var i = 0; i < scene.rows.count; ++i) {
                if (!scene.bubble(i))
                    return;
            }
            stop();
            for (var j = 0; j < scene.rows.count; ++j) {
                var wanted = section.memoStates[scene.rows.value(j, "msgId")];
                var b = scene.bubble(j);
                if (!wanted || !b.playback)
                    continue;
                b.playback.elapsed = wanted.elapsed || 0;
                b.playback.state = wanted.state;
            }
            settle.start();
        }
    }
}
