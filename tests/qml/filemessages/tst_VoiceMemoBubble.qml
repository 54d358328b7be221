import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import VoiceMemoPlayback 1.0

// The voice-memo bubble over the playback stand-in, which the test moves through its states as
// the real object would: what shows in each state, what a click asks for (also without a
// connection), the time text, the loading frames, the ring (a memo of no length draws none), the
// right-click menu at rest only, and the hover light that an inactive window puts out.
Item {
    id: top
    width: 1000
    height: 700

    FileRowScene {
        id: scene
        anchors.fill: parent
    }

    SignalSpy { id: deletes; target: tovraWindow; signalName: "messageDeleteMessage" }

    // The buttons of the clicks that reach the background area, which opens the menu on a right one.
    property var backgroundClicks: []
    Connections {
        id: backgroundWatch
        target: null
        function onClicked(mouse) { top.backgroundClicks.push(mouse.button); }
    }

    WarningWatch { id: warnings }

    TestCase {
        id: test
        name: "VoiceMemoBubble"
        when: windowShown

        // The first platform menu made says once that the runner has no native menus: made here,
        // before the watch starts.
        function initTestCase() {
            show({});
            scene.rows.clearRows();
            warnings.start();
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraSettings.isAutoUnlockMessages = true;
            tovraDashboardData.isServerConnected = true;
            environmentMgr.deleteRecallMsgSupported = true;
            tovraWindow.resetRecords();
            deletes.clear();
        }

        function cleanup() {
            scene.rows.clearRows();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function show(values) {
            var row = { basicType: "audio", audioDuration: 65000, fileName: "voice memo",
                        cloudFileName: "0E6C1B7A-55F3-4B8E-9D0A-3F2C1E4D5B6A", filekey: "beef" };
            for (var k in values)
                row[k] = values[k];
            scene.load([row]);
            tryVerify(function () { return scene.bubble(0) !== null; }, TimeScale.scaledMs(5000));
            // Laid out; waitForRendering would wait out its timeout when no frame is pending.
            waitForItemPolished(scene.view);
            var b = scene.bubble(0);
            compare(b.objectName, "audioFileBubble");
            return b;
        }

        function loads(b) {
            return b.playback.calls.filter(function (c) { return c[0] === "load"; });
        }

        function names(b) {
            return b.playback.calls.map(function (c) { return c[0]; });
        }

        function sameColour(actual, expected) {
            verify(Qt.colorEqual(actual, expected), actual + " is not " + expected);
        }

        function test_printTimestamp_data() {
            return [
                { tag: "0", ms: 0, text: "0:00" },
                { tag: "999", ms: 999, text: "0:00" },
                { tag: "5999 (cut, not rounded)", ms: 5999, text: "0:05" },
                { tag: "59999", ms: 59999, text: "0:59" },
                { tag: "65000", ms: 65000, text: "1:05" },
                { tag: "600000", ms: 600000, text: "10:00" },
                { tag: "an hour", ms: 3600000, text: "60:00" },
            ];
        }

        function test_printTimestamp(data) {
            var b = show({});
            compare(b.printTimestamp(data.ms), data.text);
        }

        function test_startsNotLoaded() {
            var b = show({ audioDuration: 65000 });
            compare(b.playback.state, VoiceMemoPlayback.NotLoaded);
            compare(b.playback.duration, 65000);
            compare(b.timer.text, "1:05", "the full length before the first click");
            compare(b.width, 122);
            compare(b.height, 90);
            compare(b.playButton.width, 40);
            compare(b.playButton.x, 21);
            compare(b.playButton.y, 15);
            compare(b.timer.y, 24);
            compare(b.timer.x + b.timer.width, 122 - 18);
            compare(b.playButtonProgress.size, 40);
            compare(b.playButtonProgress.lineWidth, 2);
            verify(b.playButtonProgress.showBackground);
            compare(b.playButtonProgress.animationDuration, 65000);
            compare(b.loadingSources.length, 8);
            compare(b.loadingSources[0], branding.vmLoading1ImgSrc);
            compare(b.loadingSources[7], branding.vmLoading8ImgSrc);
            compare(b.msgContentPadding, 10);
            verify(b.msgStatus.canStar);
            tryCompare(b.playButton, "status", Image.Ready);
        }

        function test_states_data() {
            var S = VoiceMemoPlayback;
            // spinner, button, playing image, ring, ticks, button area, background area
            return [
                { tag: "NotLoaded", state: S.NotLoaded, spin: false, button: true, playing: false,
                  ring: false, ticks: false, area: true, back: true },
                { tag: "Loading", state: S.Loading, spin: true, button: false, playing: false,
                  ring: false, ticks: false, area: false, back: false },
                { tag: "Idle", state: S.Idle, spin: false, button: true, playing: false,
                  ring: false, ticks: false, area: true, back: true },
                { tag: "Playing", state: S.Playing, spin: false, button: true, playing: true,
                  ring: true, ticks: true, area: true, back: false },
                { tag: "Paused", state: S.Paused, spin: false, button: true, playing: false,
                  ring: true, ticks: true, area: true, back: false },
                { tag: "StopPlaying", state: S.StopPlaying, spin: false, button: true, playing: false,
                  ring: false, ticks: false, area: true, back: false },
                { tag: "ErrorState", state: S.ErrorState, spin: false, button: true, playing: false,
                  ring: false, ticks: false, area: true, back: false },
            ];
        }

        function test_states(data) {
            var b = show({});
            b.playback.state = data.state;
            compare(b.loadingSpinner.visible, data.spin);
            compare(b.loadingAni.running, data.spin);
            compare(b.playButton.visible, data.button);
            compare(b.playButton.name, data.playing ? branding.vmMsgBubblePlayingBtnImgSrc
                                                    : branding.vmMsgBubblePlayBtnImgSrc);
            compare(b.playButtonProgress.visible, data.ring);
            compare(b.playButtonProgress.arcEndAni.running, data.playing);
            compare(b.playbackTimer.running, data.ticks);
            compare(b.mouseArea.enabled, data.area);
            compare(b.backgroundArea.enabled, data.back);
            compare(b.backgroundArea.hoverEnabled, data.back);
        }

        // Play button clicks by state; a memo needs the server only to be fetched.
        function test_clicks_data() {
            var S = VoiceMemoPlayback;
            return [
                { tag: "NotLoaded", state: S.NotLoaded, calls: ["load"], resume: false },
                { tag: "Idle", state: S.Idle, calls: ["load"], resume: false },
                { tag: "Playback", state: S.Playback, calls: ["load"], resume: false },
                { tag: "StopPlaying", state: S.StopPlaying, calls: ["load"], resume: false },
                { tag: "Playing", state: S.Playing, calls: ["pause"], resume: true },
                { tag: "Paused", state: S.Paused, calls: ["resume"], resume: false },
                { tag: "NotLoaded, disconnected", state: S.NotLoaded, offline: true, calls: [],
                  errors: 1 },
                { tag: "Idle, disconnected", state: S.Idle, offline: true, calls: [], errors: 1 },
                { tag: "Playing, disconnected", state: S.Playing, offline: true, calls: ["pause"],
                  resume: true },
                { tag: "Paused, disconnected", state: S.Paused, offline: true, calls: ["resume"] },
            ];
        }

        function test_clicks(data) {
            var b = show({});
            // Entering Playback has the handler call play(); only the click's calls count.
            b.playback.state = data.state;
            b.playback.clearCalls();
            tovraDashboardData.isServerConnected = !data.offline;
            mouseClick(b.playButton, 20, 20);
            compare(names(b), data.calls);
            compare(tovraWindow.connectionErrors, data.errors || 0);
            if (data.calls[0] === "load")
                compare(loads(b)[0], ["load", "0E6C1B7A-55F3-4B8E-9D0A-3F2C1E4D5B6A", "beef",
                                      "voice memo"]);
            if (data.resume !== undefined)
                compare(b.waitToResume, data.resume);
        }

        function test_loadingHidesTheButton() {
            var b = show({});
            b.playback.state = VoiceMemoPlayback.Loading;
            mouseClick(b.playButton, 20, 20);
            mouseClick(b.loadingSpinner, 20, 20);
            compare(loads(b).length, 0, "no second load while one runs");
        }

        function test_aRun() {
            var b = show({ audioDuration: 2000 });
            mouseClick(b.playButton, 20, 20);
            compare(loads(b).length, 1);
            b.playback.state = VoiceMemoPlayback.Loading;
            compare(b.timer.text, "0:02");
            b.playback.state = VoiceMemoPlayback.Playback;
            verify(!b.loadingAni.running);
            compare(names(b), ["load", "play"], "ready: the handler plays at once");
            b.playback.elapsed = 0;
            b.playback.state = VoiceMemoPlayback.Playing;
            verify(b.playbackTimer.running);
            b.playback.elapsed = 1000;
            tryCompare(b.timer, "text", "0:01");
            tryCompare(b.playButtonProgress, "arcEnd", 180);
            // Pause: the ticks go on and hold the time played.
            mouseClick(b.playButton, 20, 20);
            verify(b.waitToResume);
            b.playback.state = VoiceMemoPlayback.Paused;
            verify(b.playbackTimer.running);
            verify(b.playButtonProgress.visible);
            compare(b.playButton.name, branding.vmMsgBubblePlayBtnImgSrc);
            mouseClick(b.playButton, 20, 20);
            b.playback.state = VoiceMemoPlayback.Playing;
            verify(!b.waitToResume, "a resume, not a start");
            verify(b.playbackTimer.running);
            // The end: through StopPlaying to Idle, the full length again.
            b.playback.elapsed = 1999;
            tryCompare(b.timer, "text", "0:01");
            b.playback.state = VoiceMemoPlayback.StopPlaying;
            b.playback.state = VoiceMemoPlayback.Idle;
            compare(b.timer.text, "0:02");
            compare(b.playButtonProgress.arcEnd, 0);
            verify(!b.playbackTimer.running);
            verify(!b.playButtonProgress.visible);
            // Again from Idle: load, which the object answers with Playback at once.
            b.playback.clearCalls();
            mouseClick(b.playButton, 20, 20);
            compare(names(b), ["load"]);
            verify(!b.loadingSpinner.visible);
        }

        function test_fetchNotThereYet() {
            var b = show({ audioDuration: 7000 });
            b.playback.state = VoiceMemoPlayback.Loading;
            b.playback.state = VoiceMemoPlayback.NotLoaded;
            verify(b.playButton.visible);
            verify(!b.loadingSpinner.visible);
            tryCompare(b.timer, "text", "0:07");
            compare(b.loadingSpinner.frame, 0);
        }

        function test_spinnerFrames() {
            var b = show({});
            var seen = [];
            var record = function () { seen.push(b.loadingSpinner.frame); };
            b.loadingSpinner.frameChanged.connect(record);
            b.playback.state = VoiceMemoPlayback.Loading;
            compare(b.loadingSpinner.frame, 0);
            compare(String(b.loadingSpinner.source), b.loadingSources[0]);
            // One pass shows the frames in order, then it turns again while Loading holds. A slow
            // machine may skip a frame, the last one too: the pass ends where the frame goes back.
            var wrap = function () {
                for (var i = 1; i < seen.length; ++i) {
                    if (seen[i] < seen[i - 1])
                        return i;
                }
                return -1;
            };
            tryVerify(function () { return wrap() > 0; }, TimeScale.scaledMs(5000), "frames: " + seen);
            b.loadingSpinner.frameChanged.disconnect(record);
            var last = b.loadingSources.length - 1;
            var pass = seen.slice(0, wrap());
            verify(pass[pass.length - 1] >= last - 1, "a pass reaches the last frames: " + seen);
            verify(seen[wrap()] < last - 1, "and starts again from the first: " + seen);
            verify(b.loadingAni.running);
            compare(String(b.loadingSpinner.source), b.loadingSources[b.loadingSpinner.frame]);
            tryCompare(b.loadingSpinner, "status", Image.Ready);
            // Leaving Loading stops it and puts the first frame back.
            b.playback.state = VoiceMemoPlayback.Idle;
            verify(!b.loadingAni.running);
            compare(b.loadingSpinner.frame, 0);
        }

        function test_ring_data() {
            return [
                { tag: "a quarter", duration: 4000, elapsed: 1000, arc: 90 },
                { tag: "the end", duration: 4000, elapsed: 4000, arc: 360 },
                { tag: "no length", duration: 0, elapsed: 500, arc: 0 },
            ];
        }

        function test_ring(data) {
            var b = show({ audioDuration: data.duration });
            b.playback.elapsed = data.elapsed;
            b.playback.state = VoiceMemoPlayback.Paused;
            tryVerify(function () { return b.playButtonProgress.arcEnd === data.arc; }, TimeScale.scaledMs(2000),
                      "arc " + b.playButtonProgress.arcEnd);
            verify(isFinite(b.playButtonProgress.arcEnd));
        }

        // The ring's timer runs once per memo: its end clears the arc and stays off; the ticks
        // then draw the ring alone.
        function test_ringAnimationEnds() {
            var b = show({ audioDuration: 300 });
            var ring = b.playButtonProgress;
            b.playback.elapsed = 150;
            b.playback.state = VoiceMemoPlayback.Playing;
            verify(ring.arcEndAni.running);
            tryCompare(ring.arcEndAni, "running", false, TimeScale.scaledMs(3000));
            verify(b.playback.state === VoiceMemoPlayback.Playing);
            // Written false: the binding is gone, a new Playing does not start it.
            b.playback.state = VoiceMemoPlayback.Paused;
            b.playback.state = VoiceMemoPlayback.Playing;
            verify(!ring.arcEndAni.running);
            tryCompare(ring, "arcEnd", 180);
        }

        function test_rightClick_data() {
            var S = VoiceMemoPlayback;
            return [
                { tag: "NotLoaded", state: S.NotLoaded, menu: 1 },
                { tag: "Idle", state: S.Idle, menu: 1 },
                { tag: "Loading", state: S.Loading, menu: 0 },
                { tag: "Playing", state: S.Playing, menu: 0 },
                { tag: "Paused", state: S.Paused, menu: 0 },
            ];
        }

        function test_rightClick(data) {
            var b = show({});
            b.playback.state = data.state;
            b.playback.clearCalls();
            backgroundWatch.target = b.backgroundArea;
            top.backgroundClicks = [];
            var menuClicks = function () {
                return top.backgroundClicks.filter(function (button) { return button === Qt.RightButton; }).length;
            };
            mouseClick(b, 8, 80, Qt.RightButton);
            compare(menuClicks(), data.menu);
            // A left click on the background does nothing.
            mouseClick(b, 8, 80, Qt.LeftButton);
            compare(menuClicks(), data.menu);
            compare(b.playback.calls.length, 0);
        }

        function test_menu_data() {
            return [
                { tag: "sent, supported", inbox: false, supported: true, del: true, recall: true },
                { tag: "received, supported", inbox: true, supported: true, del: true, recall: false },
                { tag: "sent, unsupported", inbox: false, supported: false, del: false, recall: false },
            ];
        }

        function test_menu(data) {
            environmentMgr.deleteRecallMsgSupported = data.supported;
            var b = show({ msgId: "vm1", msgInbox: data.inbox, sentMsg: !data.inbox });
            compare(findChild(b, "deleteItem").visible, data.del);
            compare(findChild(b, "recallItem").visible, data.recall);
            if (data.recall) {
                findChild(b, "recallItem").triggered();
                tovraWindow.messageBoxes[0].callback(0);
                compare(Array.prototype.slice.call(deletes.signalArguments[0]),
                        ["convo-1", "vm1", true]);
            }
        }

        // Relative luminance contrast of two colours (1 to 21).
        function contrast(a, b) {
            function lum(c) {
                function lin(v) { return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); }
                return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
            }
            var la = lum(Qt.darker(a, 1.0)), lb = lum(Qt.darker(b, 1.0));
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
        }

        // The play button at rest stands out from the bubble it sits on, sent or received.
        function test_idlePlayButtonVisible_data() {
            return [ { tag: "received", sender: "alex" }, { tag: "own", sender: "me" } ];
        }
        function test_idlePlayButtonVisible(data) {
            var b = show({ senderUserId: data.sender, msgInbox: data.sender !== "me" });
            compare(b.playback.state, VoiceMemoPlayback.NotLoaded);
            compare(b.playButton.hoverState, false);
            var ratio = contrast(b.playButton.color, b.color);
            verify(ratio >= 3, "play button " + b.playButton.color + " on " + b.color + ": contrast " + ratio);
        }

        function test_hover() {
            var b = show({});
            var button = b.playButton;
            sameColour(button.color, branding.vmMsgBubblePlayBtnOffColor);
            mouseMove(button, 20, 20);
            mouseMove(button, 22, 21);
            tryCompare(button, "hoverState", true);
            sameColour(button.color, branding.vmMsgBubblePlayBtnOnColor);
            // The window goes inactive: the light goes out and moves do not bring it back.
            button.windowActive = false;
            compare(button.hoverState, false);
            mouseMove(button, 18, 19);
            mouseMove(button, 19, 18);
            compare(button.hoverState, false);
            button.windowActive = true;
            mouseMove(button, 20, 20);
            tryCompare(button, "hoverState", true);
            mouseMove(top, 1, 1);
            tryCompare(button, "hoverState", false);
        }

        function test_locked() {
            tovraSettings.isAutoUnlockMessages = false;
            var b = show({ msgInbox: true, isReadMsg: false });
            verify(b.bubbleLock.visible);
            compare(b.bubbleLock.width, b.width);
            // The cover lies over the button, which keeps its own state.
            verify(b.mouseArea.enabled);
            mouseClick(b.playButton, 20, 20);
            compare(loads(b).length, 0);
        }
    }
}
