import QtQuick 2.9
import QtQuick.Controls 2.2
import com.tovra.interfaces 1.0
import "../style.js" as TovraStyle
import "../widgets"
import "EntryBarTools.js" as EntryBarTools

// The entry bar with voice memos: the text composer, plus a microphone that records a memo of at
// most a minute, a playback bar to listen to it or delete it, and a send button. The bars follow
// voiceMemoRecorder.state alone; this component only counts the time and asks about memos that a
// call interrupted or that are too short or cut at the limit.
FocusScope {
    id: root

    property alias msgInput: msgInput

    // All times in ms. recordingTime is the recorder's length as the last 100 ms tick read it.
    property int recordingTime: 0
    property int playingTime: 0
    property int duration: 0
    // Set by a pause, so that the next Playing continues the clock instead of restarting it.
    property bool waitToResume: false
    // One second, although the tip speaks of two.
    property real minRecordTime: 1000
    property real maxRecordTime: 60000
    property var dotSources: [branding.recDots1ImageSource, branding.recDots2ImageSource,
        branding.recDots3ImageSource, branding.recDots4ImageSource, branding.recDots5ImageSource,
        branding.recDots6ImageSource, branding.recDots7ImageSource, branding.recDots8ImageSource]
    property bool callInterrupt: false
    readonly property int expiration: EntryBarTools.expiration()
    readonly property int actualExpiration: EntryBarTools.actualExpiration(expiration)
    readonly property bool usable: EntryBarTools.conversationUsable(enabled)

    readonly property int recorderState: voiceMemoRecorder.state
    readonly property bool recording: recorderState == VoiceMemoRecorder.Initialize
                                      || recorderState == VoiceMemoRecorder.Recording
                                      || recorderState == VoiceMemoRecorder.StopRecording
                                      || recorderState == VoiceMemoRecorder.StoppedRecording
                                      || recorderState == VoiceMemoRecorder.Converting
                                      || recorderState == VoiceMemoRecorder.Converted
    readonly property bool memoReady: recorderState == VoiceMemoRecorder.Playback
                                      || recorderState == VoiceMemoRecorder.Playing
                                      || recorderState == VoiceMemoRecorder.Paused

    signal snapToLast()

    height: Math.max(TovraStyle.zoom(22), Math.min(msgInput.maxHeight(), msgInput.implicitHeight))
            + msgInputSep.height + msgInputContainer.anchors.topMargin
            + msgInputContainer.anchors.bottomMargin

    // A ringing call ends a recording; the user then keeps or deletes what was recorded. The ringing
    // state comes with the call client: a program without it has nothing that rings.
    Connections {
        target: typeof incomingCallHelper !== "undefined" ? incomingCallHelper : null
        enabled: root.enabled
        function onCallRingingChanged() {
            if (incomingCallHelper.callRinging && voiceMemoRecorder.state === VoiceMemoRecorder.Recording) {
                root.callInterrupt = true;
                console.log("Stopping recording due to call");
                voiceMemoRecorder.stop();
            }
        }
    }

    // A starting call ends a recording even while the bar is disabled.
    Connections {
        target: tovraDashboardData
        function onInCallChanged() {
            if (tovraDashboardData.inCall && voiceMemoRecorder.state === VoiceMemoRecorder.Recording) {
                console.log("Detected recording call");
                root.callInterrupt = true;
                voiceMemoRecorder.stop();
            }
        }
    }

    Connections {
        target: voiceMemoRecorder
        function onStateChanged() {
            var state = voiceMemoRecorder.state;
            if (state === VoiceMemoRecorder.Recording) {
                root.startRecordingAnimation();
            } else if (state === VoiceMemoRecorder.Playing) {
                if (!root.waitToResume)
                    root.startPlayback();
            } else if (state === VoiceMemoRecorder.Paused) {
                root.waitToResume = true;
            } else if (state === VoiceMemoRecorder.Idle) {
                if (voiceRecordBar.audioTimer.running)
                    voiceRecordBar.audioTimer.stop();
            } else if (state === VoiceMemoRecorder.StoppedRecording) {
                voiceRecordBar.audioTimer.stop();
                root.endRecording();
            } else if (state === VoiceMemoRecorder.Playback) {
                root.resetPlayClock();
            }
        }
    }

    // Another conversation drops whatever was recorded, without asking, and shows its own draft.
    // The field's enabled and read-only state follow the conversation's state by binding, also
    // through changes made while the bar was disabled.
    Connections {
        target: convoActivator
        enabled: root.enabled
        function onCurrentConvoChanged() {
            if (voiceMemoRecorder.state === VoiceMemoRecorder.Recording)
                voiceMemoRecorder.stopNoSave();
            else if (voiceMemoRecorder.state !== VoiceMemoRecorder.Idle)
                voiceMemoRecorder.reset();
            EntryBarTools.loadDraft(msgInput, true);
            emoj.visible = false;
        }
        function onDraftCleared() {
            EntryBarTools.loadDraft(msgInput, false);
        }
    }

    Rectangle {
        id: msgInputSep
        objectName: "msgInputSep"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: TovraStyle.zoom(1)
        color: branding.msgInputSepColor
    }

    VoiceMemoBarFrame {
        id: msgInputContainer
        objectName: "msgInputContainer"
        color: branding.msgInputContainerBgColor
        border.color: branding.msgInputContainerBorderColor
        radius: msgInput.lineCount > 1 ? TovraStyle.zoom(12) : TovraStyle.zoom(34)
        visible: root.recorderState == VoiceMemoRecorder.Idle
        anchors.top: msgInputSep.bottom

        Flickable {
            id: scrollView
            objectName: "scrollView"
            anchors.left: parent.left
            // Ends at the microphone's place also while it is hidden, so the text never runs under it.
            anchors.right: mic.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            rightMargin: TovraStyle.zoom(5)
            // Past six lines the text scrolls inside the frame instead of drawing over the list.
            clip: true

            ScrollBar.vertical: ScrollBar { id: scrollbar }

            TextArea.flickable: MessageEntryTextArea {
                id: msgInput
                objectName: "msgInput"
                topPadding: 9
                bottomPadding: 9
                leftPadding: 12
                rightPadding: 12
                selectByMouse: true
                enabled: root.usable
                readOnly: !root.usable
                placeholderText: EntryBarTools.placeholder(root.actualExpiration)
                onSnapToLast: root.snapToLast()
                // One true-then-false pulse per key: the second re-marks the whole document.
                onTypingChanged: {
                    spellCheckHelper.setUserTyping(typing);
                    typing = false;
                }
                Keys.onPressed: {
                    emoj.visible = false;
                    event.accepted = false;
                }
                Component.onCompleted: spellCheckHelper.setDocument(msgInput.textDocument)

                MouseArea {
                    objectName: "spellMenuArea"
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: menu.popupAt(mouse.x, mouse.y)
                }
            }
        }

        HoverGlyphButton {
            id: mic
            objectName: "mic"
            name: branding.vmEntryMicBtnImgSrc
            color: hoverState ? branding.vmEntryMicBtnOnColor : branding.vmEntryMicBtnOffColor
            width: TovraStyle.zoom(24)
            height: TovraStyle.zoom(24)
            anchors.right: parent.right
            anchors.rightMargin: TovraStyle.zoom(11)
            anchors.bottom: parent.bottom
            anchors.bottomMargin: TovraStyle.zoom(7)
            visible: msgInput.text.length <= 0
            live: root.recorderState == VoiceMemoRecorder.Idle
            enabled: live && root.usable
            onClicked: {
                if (tovraDashboardData.inCall) {
                    root.showBox(qsTr("Voice memo recordings are disabled during active calls."),
                                 qsTr("VOICE MEMO DISABLED"), [qsTr("OK")], 0, function (buttonIndex) {
                                     if (buttonIndex === 0)
                                         voiceMemoRecorder.reset();
                                 });
                    return;
                }
                root.callInterrupt = false;
                voiceMemoRecorder.record();
            }
        }
    }

    VoiceMemoRecordBar {
        id: voiceRecordBar
        objectName: "voiceRecordBar"
        visible: root.recording
        anchors.top: msgInputSep.bottom
    }

    VoiceMemoPlayBar {
        id: voicePlayBar
        objectName: "voicePlayBar"
        visible: root.memoReady || root.recorderState == VoiceMemoRecorder.StopPlaying
        anchors.top: msgInputSep.bottom
    }

    LayeredImage {
        id: paperclip
        objectName: "paperclip"
        name: branding.msgEntryPaperclipBtnImgSrc
        color: pcMouseArea.containsMouse ? branding.msgEntryPaperclipBtnOnColor
                                         : branding.msgEntryPaperclipBtnOffColor
        width: TovraStyle.zoom(15)
        height: TovraStyle.zoom(24)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: TovraStyle.zoom(13)
        anchors.right: emo.left
        anchors.rightMargin: TovraStyle.zoom(17)
        visible: root.recorderState == VoiceMemoRecorder.Idle

        MouseArea {
            id: pcMouseArea
            objectName: "pcMouseArea"
            anchors.fill: parent
            hoverEnabled: root.recorderState == VoiceMemoRecorder.Idle
            enabled: root.recorderState == VoiceMemoRecorder.Idle
            onClicked: fileDialog.openFor(root.usable)
        }
    }

    EntryFileDialog {
        id: fileDialog
        objectName: "fileDialog"
    }

    LayeredImage {
        id: emo
        objectName: "emo"
        name: branding.msgEntryEmojiBtnImgSrc
        color: emoMouseArea.containsMouse ? branding.msgEntryEmojiBtnOnColor : branding.msgEntryEmojiBtnOffColor
        width: TovraStyle.zoom(24)
        height: TovraStyle.zoom(24)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: TovraStyle.zoom(13)
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(18)
        visible: root.recorderState == VoiceMemoRecorder.Idle

        MouseArea {
            id: emoMouseArea
            objectName: "emoMouseArea"
            anchors.fill: parent
            hoverEnabled: root.recorderState == VoiceMemoRecorder.Idle
            enabled: root.recorderState == VoiceMemoRecorder.Idle
            onClicked: emoj.visible = !emoj.visible
        }
    }

    // The plain bar wires the same shared picker and menu: each bar places its own.
    EntryEmojiPicker {
        id: emoj
        objectName: "emoj"
        controller: emo
        field: msgInput
    }

    // Outside the text's frame, so that it can open above the bar.
    EntryMenu {
        id: menu
        objectName: "menu"
        field: msgInput
    }

    HoverGlyphButton {
        id: sendButton
        objectName: "sendButton"
        name: branding.vmEntrySendBtnImgSrc
        color: hoverState ? branding.vmEntrySendBtnOnColor : branding.vmEntrySendBtnOffColor
        width: TovraStyle.zoom(24)
        height: TovraStyle.zoom(24)
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(28)
        anchors.verticalCenter: parent.verticalCenter
        visible: voicePlayBar.visible && msgInput.text.length <= 0
        enabled: (visible && root.recorderState == VoiceMemoRecorder.Playback)
                 || root.recorderState == VoiceMemoRecorder.Playing
                 || root.recorderState == VoiceMemoRecorder.Paused
        live: root.memoReady
        onClicked: {
            if (!tovraDashboardData.isServerConnected) {
                tovraWindow.showServerConnectionError();
                return;
            }
            if (!voiceMemoRecorder.sendVoiceMemo(convoActivator.vgroupID))
                root.showBox(qsTr("The voice memo could not be sent."), qsTr("Voice Memo"),
                             [qsTr("OK")], 0, null);
        }
    }

    function reset() {
        msgInput.text = "";
    }

    function printTimestamp(timestamp) {
        var s = Math.floor(timestamp / 1000);
        var m = Math.floor(s / 60);
        var r = (s % 60).toLocaleString();
        return m.toLocaleString() + ":" + "00".substring(0, 2 - r.length) + r;
    }

    function startRecordingAnimation() {
        voiceRecordBar.recordProgessDots.frame = 0;
        recordingTime = 0;
        voiceRecordBar.timerDisplay.text = printTimestamp(recordingTime);
        voiceRecordBar.audioTimer.start();
    }

    function resetPlayClock() {
        voicePlayBar.playProgress.value = 0;
        playingTime = duration;
        voicePlayBar.playTimerDisplay.text = printTimestamp(playingTime);
        waitToResume = false;
    }

    function startPlayback() {
        resetPlayClock();
        voicePlayBar.audioPlayTimer.start();
    }

    function showBox(msg, title, buttons, primaryIndex, callback) {
        tovraWindow.showNewMessageBox(msg, title, buttons, primaryIndex, callback,
                                      TovraStyle.zoom(210), TovraStyle.zoom(240));
    }

    // A memo a call cut or that hit the limit is kept only on OK; a too-short one always goes.
    function endRecording() {
        var keepOrDelete = function (buttonIndex) {
            if (buttonIndex === 1)
                keepRecording();
            else
                voiceMemoRecorder.reset();
        };
        if (callInterrupt) {
            showBox(qsTr("Your voice memo recording has been interrupted. "),
                    qsTr("Voice Memo Recording Interrupted "), [qsTr("DELETE"), qsTr("OK")], 1, keepOrDelete);
        } else if (recordingTime < minRecordTime) {
            showBox(qsTr("Click and record at least a 2 second Voice Memo"), qsTr("Voice Memo Tip"),
                    [qsTr("OK")], 0, function (buttonIndex) {
                        if (buttonIndex === 0)
                            voiceMemoRecorder.reset();
                    });
        } else if (recordingTime >= maxRecordTime) {
            showBox(qsTr("Voice memo recordings have a maximum length of 60 Seconds."),
                    qsTr("Maximum Voice Memo Length "), [qsTr("DELETE"), qsTr("OK")], 1, keepOrDelete);
        } else {
            keepRecording();
        }
    }

    // The length is the last tick's reading, not a fresh one.
    function keepRecording() {
        duration = recordingTime;
        voiceMemoRecorder.convert();
    }
}
