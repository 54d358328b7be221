import QtQuick 2.9
import QtMultimedia 5.5
import QtTest 1.2
import TovraTest 1.0
import "qrc:/calls"

// The incoming-call banner over the incoming-call helper: in view, buttons and ring tone follow
// the ringing; the main window is asked for attention; the answers reach the helper; the texts
// show as typed; the hover colours.
Item {
    id: scene
    width: 900
    height: 300

    WarningWatch { id: warnings }
    LogLineWatch { id: logLines }

    // The header's place in the main window: the banner hangs from its top edge.
    Item {
        id: host
        y: 100
        width: 820
        height: 70

        CallStatusPopDown { id: banner; width: parent.width }
    }

    TestCase {
        id: test
        name: "CallStatusPopDown"
        when: windowShown

        readonly property var ringTone: findChild(banner, "ringgg")
        readonly property var accept: findChild(banner, "acceptCallButton")
        readonly property var decline: findChild(banner, "declineCallButton")

        function initTestCase() {
            warnings.start();
        }

        function cleanupTestCase() {
            warnings.stop();
        }

        function init() {
            logLines.start();
        }

        function cleanup() {
            logLines.stop();
            incomingCallHelper.resetBanner();
            tryCompare(banner, "y", -banner.height);
            tovraWindow.registrationCalls = [];
            // The sound back end's own complaint on a machine without a sound server is not ours.
            var seen = warnings.take().filter(function (w) { return !/^PulseAudioService:/.test(w); });
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        // What the native object does when a call-control message announces a call.
        function ring(status, subStatus, caller) {
            incomingCallHelper.userId = caller;
            incomingCallHelper.callStatusMsg = status;
            incomingCallHelper.callSubStatusMsg = subStatus;
            incomingCallHelper.callRinging = true;
        }

        // The banner's own lines among everything written since the last call.
        function bannerLines() {
            return logLines.take().filter(function (line) {
                return /^VV_UI_(SOUND_RINGING|BTN_(ACCEPT|DECLINE)_CALL)/.test(line);
            });
        }

        Component {
            id: freshBanner
            CallStatusPopDown {}
        }

        function test_idle() {
            var idle = createTemporaryObject(freshBanner, host);
            compare(idle.visible, false, "no call yet: nothing shows");
            compare(idle.y, -idle.height);
            compare(idle.height, 70);
            verify(Qt.colorEqual(idle.color, "#3b3b3b"));
            compare(findChild(idle, "ringgg")._soundEffect, undefined, "no tone before the first call");
        }

        function test_ringingSlidesInAndOut() {
            ring("Incoming Call", "From Ann Lee", "ann");
            verify(banner.visible);
            verify(banner.y < 0, "slides rather than jumps");
            tryCompare(banner, "y", 0);
            verify(accept.visible && decline.visible);
            compare(tovraWindow.registrationCalls, ["alert|3000"]);
            compare(bannerLines(), ["VV_UI_SOUND_RINGING_START"]);
            var tone = ringTone._soundEffect;
            verify(tone !== undefined);
            compare(String(tone.source), "qrc:/etc/ringtone.wav");
            compare(tone.loops, SoundEffect.Infinite);
            verify(tone.playing, "the ring tone plays");

            // The caller gives up: only the stop line of the banner's own.
            incomingCallHelper.callRinging = false;
            tryCompare(banner, "y", -banner.height);
            verify(banner.visible, "keeps its content while out of view");
            verify(!accept.visible && !decline.visible);
            compare(bannerLines(), ["VV_UI_SOUND_RINGING_STOP"]);
            compare(tovraWindow.registrationCalls, ["alert|3000"], "no attention asked as it ends");
            verify(!tone.playing);

            // A second call: down again with its own texts and a fresh tone.
            ring("Meeting Invitation", "From Bo Chen", "bo");
            tryCompare(banner, "y", 0);
            compare(findChild(banner, "statusLbl").text, "Meeting Invitation");
            compare(findChild(banner, "subStatusLbl").text, "From Bo Chen");
            compare(findChild(banner, "callerBadge").userId, "bo");
            verify(ringTone._soundEffect !== tone, "the tone starts afresh");
            compare(tovraWindow.registrationCalls, ["alert|3000", "alert|3000"]);
            compare(bannerLines(), ["VV_UI_SOUND_RINGING_START"]);
        }

        function test_answers_data() {
            return [
                { tag: "accept", button: "acceptCallButton", answer: "accepted", line: "VV_UI_BTN_ACCEPT_CALL" },
                { tag: "decline", button: "declineCallButton", answer: "declined", line: "VV_UI_BTN_DECLINE_CALL" },
            ];
        }

        function test_answers(data) {
            ring("Incoming Call", "From Ann Lee", "ann");
            tryCompare(banner, "y", 0);
            logLines.take();
            var button = findChild(banner, data.button);
            mouseClick(button);
            compare(incomingCallHelper.answers, [data.answer]);
            compare(bannerLines(), [data.line, "VV_UI_SOUND_RINGING_STOP"]);
            verify(!ringTone._soundEffect.playing, "the tone stops");
            verify(!button.visible, "both buttons go with the ringing");
            tryCompare(banner, "y", -banner.height);
        }

        // Names and room titles come from other people.
        function test_textsArePlain() {
            var name = "From <b>Eve</b> <img src=\"file:///etc/passwd\"> &amp;";
            ring("Incoming Call", name + " \u2013 <i>Room</i>", "eve");
            tryCompare(banner, "y", 0);
            var line = findChild(banner, "subStatusLbl");
            compare(line.textFormat, Text.PlainText);
            compare(findChild(banner, "statusLbl").textFormat, Text.PlainText);
            compare(line.text, name + " \u2013 <i>Room</i>");
        }

        function test_longLinesElide() {
            var longLine = "From " + new Array(40).join("Somebody With A Long Name ");
            ring("Incoming Call", longLine, "ann");
            tryCompare(banner, "y", 0);
            var line = findChild(banner, "subStatusLbl");
            compare(line.elide, Text.ElideRight);
            verify(line.truncated, "elided at the right");
            var column = findChild(banner, "statusColumn");
            compare(column.mapToItem(banner, column.width, 0).x, accept.x, "ends at the accept button");
        }

        function test_hoverColours_data() {
            return [
                { tag: "accept", button: "acceptCallButton", rest: "#24d321", hovered: "#1ba419" },
                { tag: "decline", button: "declineCallButton", rest: "#070707", hovered: "#d0021b",
                  iconRest: "#D0021B", iconHovered: "#F4F4F4" },
            ];
        }

        function test_hoverColours(data) {
            ring("Incoming Call", "From Ann Lee", "ann");
            tryCompare(banner, "y", 0);
            var button = findChild(banner, data.button);
            mouseMove(scene, 5, 5);
            verify(Qt.colorEqual(button.color, data.rest), String(button.color));
            if (data.iconRest)
                compare(findChild(button, "declineIcon").color, data.iconRest);
            mouseMove(button, button.width / 2, button.height / 2);
            tryVerify(function () { return Qt.colorEqual(button.color, data.hovered); });
            if (data.iconHovered)
                compare(findChild(button, "declineIcon").color, data.iconHovered);
            mouseMove(scene, 5, 5);
        }
    }
}
