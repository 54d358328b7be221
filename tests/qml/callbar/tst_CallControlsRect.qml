import QtQuick 2.15
import QtTest 1.2
import "qrc:/calls"
import TovraTest 1.0

Item {
    id: scene
    width: 1000
    height: 700

    CallWindowStandIn {
        id: audioVideoWall

        CallControlsRect {
            id: bar
            x: 20
            y: 20
            __cameraPresent: true
        }

        CallControlsRect {
            id: miniBar
            x: 20
            y: 120
            mini: true
            __cameraPresent: true
        }

        ScreenSelectionDialog {
            id: screenSelectionDialog
        }
    }

    // A lone round button for the colour table.
    Item {
        id: buttonHost
        x: 600
        y: 20
        width: 100
        height: 100

        CallScreenButton {
            id: lone
            x: 20
            iconName: "callscreen_mute_off"
        }
    }

    TestCase {
        id: tc
        name: "CallControlsRect"
        when: windowShown

        function init() {
            audioVideoWall.reset();
            environmentMgr.canVideoCall = true;
            environmentMgr.canStartScreenShare = true;
            screenCaptureImageProvider.stage([{ width: 1920, height: 1080 }]);
            appCaptureImageProvider.stage([]);
            bar.__cameraPresent = true;
            lone.enabled = true;
            lone.isActive = false;
            lone.forceHover = false;
            mouseMove(scene, 990, 690);
        }

        function cleanup() {
            screenSelectionDialog.close();
            tryCompare(screenSelectionDialog, "visible", false);
        }

        // As a pointer does: onto the item, then a click. A bare click would leave the item
        // hovered with no hover to end it.
        function click(item) {
            mouseMove(item, item.width / 2, item.height / 2);
            mouseClick(item);
        }

        function button(host, name) {
            return findChild(host, name);
        }

        function sameColour(actual, expected, what) {
            verify(Qt.colorEqual(actual, expected), what + ": " + actual + " is not " + expected);
        }

        function icon(btn) {
            return findChild(btn, "icon");
        }

        // The first row that applies wins: disabled, active, hovered, plain.
        function test_buttonColours_data() {
            return [
                { tag: "plain", enabled: true, active: false, hover: false, force: false,
                  fill: "#070707", border: "#CDCDCD", tint: "#CDCDCD", isHover: false },
                { tag: "hovered", enabled: true, active: false, hover: true, force: false,
                  fill: "#CDCDCD", border: "#CDCDCD", tint: "#3B3B3B", isHover: true },
                { tag: "forced hover", enabled: true, active: false, hover: false, force: true,
                  fill: "#CDCDCD", border: "#CDCDCD", tint: "#3B3B3B", isHover: true },
                { tag: "active", enabled: true, active: true, hover: false, force: false,
                  fill: "#F39200", border: "#F39200", tint: "#F4F4F4", isHover: false },
                { tag: "active and hovered", enabled: true, active: true, hover: true, force: false,
                  fill: "#F39200", border: "#F39200", tint: "#F4F4F4", isHover: true },
                { tag: "disabled", enabled: false, active: false, hover: false, force: false,
                  fill: "#070707", border: "#424242", tint: "#424242", isHover: false },
                { tag: "disabled, active, under the pointer", enabled: false, active: true, hover: true,
                  force: false, fill: "#070707", border: "#424242", tint: "#424242", isHover: false }
            ];
        }

        function test_buttonColours(data) {
            lone.enabled = data.enabled;
            lone.isActive = data.active;
            lone.forceHover = data.force;
            if (data.hover)
                mouseMove(lone, lone.width / 2, lone.height / 2);
            compare(lone.isHover, data.isHover);
            sameColour(lone.color, data.fill, "fill");
            sameColour(lone.border.color, data.border, "border");
            sameColour(lone.iconColor, data.tint, "tint");
            compare(icon(lone).source.toString(),
                    "image://standardiconprovider/callscreen_mute_off:" + lone.iconColor);
            compare(lone.width, 46);
            compare(lone.height, 46);
            compare(lone.radius, 23);
            compare(lone.border.width, 1.5);
        }

        function test_disabledButtonTakesNoClick() {
            var clicks = 0;
            lone.clicked.connect(function () { ++clicks; });
            lone.enabled = false;
            click(lone);
            compare(clicks, 0);
            lone.enabled = true;
            click(lone);
            compare(clicks, 1);
        }

        // Which buttons are shown, enabled and active for the call window's states.
        function test_buttonStates_data() {
            return [
                { tag: "connected call", set: {},
                  video: [true, true, false], mute: [true, true, false], share: [true, true, false],
                  hold: [true, true, false] },
                { tag: "muted, camera on", set: { muteState: "on", videoState: "on" },
                  video: [true, true, true], mute: [true, true, true], share: [true, true, false],
                  hold: [true, true, false] },
                { tag: "on hold", set: { onHoldState: "on", videoState: "on" },
                  video: [true, false, true], mute: [true, false, false], share: [true, false, false],
                  hold: [true, true, true] },
                { tag: "sharing the own screen", set: { sharingScreen: true, videoState: "on" },
                  video: [true, false, false], mute: [true, true, false], share: [true, true, true],
                  hold: [false, true, false] },
                { tag: "another participant shares", set: { remoteSharingScreen: true },
                  video: [true, true, false], mute: [true, true, false], share: [true, false, false],
                  hold: [true, true, false] },
                { tag: "not yet connected", set: { connected: false },
                  video: [true, true, false], mute: [true, true, false], share: [true, true, false],
                  hold: [true, false, false] },
                { tag: "no camera", set: {}, noCamera: true,
                  video: [true, false, false], mute: [true, true, false], share: [true, true, false],
                  hold: [true, true, false] }
            ];
        }

        function test_buttonStates(data) {
            for (var key in data.set)
                audioVideoWall[key] = data.set[key];
            bar.__cameraPresent = !data.noCamera;
            var rows = { videoButton: data.video, muteButton: data.mute, shareButton: data.share,
                         holdCallButton: data.hold };
            for (var name in rows) {
                var btn = button(bar, name);
                compare(btn.visible, rows[name][0], name + " visible");
                compare(btn.enabled, rows[name][1], name + " enabled");
                compare(btn.isActive, rows[name][2], name + " active");
            }
            var end = button(bar, "endButton");
            verify(end.visible && end.enabled && !end.isActive);
            // The state words of the glyphs follow active-or-hovered.
            compare(button(bar, "videoButton").iconName, "callscreen_video_" + (data.video[2] ? "on" : "off"));
            compare(button(bar, "muteButton").iconName, "callscreen_mute_" + (data.mute[2] ? "on" : "off"));
            compare(button(bar, "shareButton").iconName, "callscreen_share_" + (data.share[2] ? "on" : "off"));
            compare(button(bar, "holdCallButton").iconName, "ic-hold-on");
        }

        function test_cameraButtonLooks() {
            var video = button(bar, "videoButton");
            compare(video.iconName, "callscreen_video_off");
            sameColour(video.iconColor, "#CDCDCD", "off tint");
            sameColour(video.color, "#070707", "off fill");
            mouseMove(video, video.width / 2, video.height / 2);
            compare(video.iconName, "callscreen_video_on");
            sameColour(video.iconColor, "#3B3B3B", "hovered tint");
            sameColour(video.color, "#CDCDCD", "hovered fill");
            audioVideoWall.videoState = "on";
            compare(video.iconName, "callscreen_video_on");
            sameColour(video.iconColor, "#F4F4F4", "on tint, hovered");
            sameColour(video.color, "#F39200", "on fill, hovered");
            mouseMove(scene, 990, 690);
            sameColour(video.iconColor, "#F4F4F4", "on tint");
            sameColour(video.color, "#F39200", "on fill");
        }

        function test_hangUpColours() {
            var end = button(bar, "endButton");
            sameColour(end.color, "#070707", "fill");
            sameColour(end.iconColor, "#D0021B", "tint");
            sameColour(end.border.color, "#D0021B", "border");
            compare(end.iconName, "callscreen_end");
            mouseMove(end, end.width / 2, end.height / 2);
            sameColour(end.color, "#D0021B", "hovered fill");
            sameColour(end.iconColor, "#F4F4F4", "hovered tint");
            sameColour(end.border.color, "#D0021B", "hovered border");
        }

        // Each toggle writes the window's state before its signal leaves.
        function test_toggles_data() {
            return [
                { tag: "camera on", button: "videoButton", set: {},
                  expect: { videoState: "on" }, events: ["signalAddVideo video=on mute=off hold=off"] },
                { tag: "camera off", button: "videoButton", set: { videoState: "on" },
                  expect: { videoState: "off" }, events: ["signalDropVideo video=off mute=off hold=off"] },
                { tag: "mute", button: "muteButton", set: {},
                  expect: { muteState: "on" }, events: ["signalMuteAudio video=off mute=on hold=off"] },
                { tag: "unmute", button: "muteButton", set: { muteState: "on" },
                  expect: { muteState: "off" }, events: ["signalUnmuteAudio video=off mute=off hold=off"] },
                { tag: "hold", button: "holdCallButton", set: { muteState: "on", videoState: "on" },
                  expect: { onHoldState: "on", muteState: "on", videoState: "on" },
                  events: ["signalHoldCall:true video=on mute=on hold=on"] },
                { tag: "resume clears camera and microphone first", button: "holdCallButton",
                  set: { onHoldState: "on", muteState: "on", videoState: "on" },
                  expect: { onHoldState: "off", muteState: "off", videoState: "off" },
                  events: ["signalHoldCall:false video=off mute=off hold=off"] },
                { tag: "hang up with nothing shared", button: "endButton", set: {}, expect: {},
                  events: ["setScreenShareState:false", "signalStopAudioVideoSession", "closeCallWindow"] },
                { tag: "hang up while sharing", button: "endButton", set: { sharingScreen: true }, expect: {},
                  events: ["setScreenShareState:false", "signalStopAudioVideoSession", "closeCallWindow"] },
                { tag: "stop sharing", button: "shareButton", set: { sharingScreen: true },
                  expect: { sharingScreen: true }, events: ["signalStopScreenShare"] },
                { tag: "camera not allowed", button: "videoButton", set: {}, canVideoCall: false,
                  expect: { videoState: "off" }, events: ["showDisabledFeatureMessage"] },
                { tag: "sharing not allowed", button: "shareButton", set: {}, canStartScreenShare: false,
                  expect: { sharingScreen: false }, events: ["showDisabledFeatureMessage"] }
            ];
        }

        function test_toggles(data) {
            for (var key in data.set)
                audioVideoWall[key] = data.set[key];
            if (data.canVideoCall === false)
                environmentMgr.canVideoCall = false;
            if (data.canStartScreenShare === false)
                environmentMgr.canStartScreenShare = false;
            var refreshes = screenCaptureImageProvider.refreshCount;
            click(button(bar, data.button));
            compare(audioVideoWall.events, data.events);
            for (var state in data.expect)
                compare(audioVideoWall[state], data.expect[state], state);
            compare(screenCaptureImageProvider.refreshCount, refreshes, "no chooser refresh");
        }

        function test_disabledButtonsIgnoreClicks_data() {
            return [
                { tag: "camera while sharing", button: "videoButton", set: { sharingScreen: true } },
                { tag: "camera without camera", button: "videoButton", set: {}, noCamera: true },
                { tag: "camera on hold", button: "videoButton", set: { onHoldState: "on" } },
                { tag: "mute on hold", button: "muteButton", set: { onHoldState: "on" } },
                { tag: "share on hold", button: "shareButton", set: { onHoldState: "on" } },
                { tag: "share while another shares", button: "shareButton", set: { remoteSharingScreen: true } },
                { tag: "hold before connecting", button: "holdCallButton", set: { connected: false } }
            ];
        }

        function test_disabledButtonsIgnoreClicks(data) {
            for (var key in data.set)
                audioVideoWall[key] = data.set[key];
            bar.__cameraPresent = !data.noCamera;
            var before = { v: audioVideoWall.videoState, m: audioVideoWall.muteState, h: audioVideoWall.onHoldState };
            click(button(bar, data.button));
            compare(audioVideoWall.events, []);
            compare(audioVideoWall.videoState, before.v);
            compare(audioVideoWall.muteState, before.m);
            compare(audioVideoWall.onHoldState, before.h);
        }

        function test_shareOpensChooserOnFreshThumbnails() {
            var screens = screenCaptureImageProvider.refreshCount;
            var apps = appCaptureImageProvider.refreshCount;
            var share = button(bar, "shareButton");
            click(share);
            compare(screenCaptureImageProvider.refreshCount, screens + 1);
            compare(appCaptureImageProvider.refreshCount, apps + 1);
            // The chooser opens at the next turn of the loop, not inside the click.
            verify(!screenSelectionDialog.visible);
            compare(audioVideoWall.events, []);
            tryCompare(screenSelectionDialog, "visible", true);
            compare(screenCaptureImageProvider.numImages, 1);
            // While it is up the share buttons of both bars are drawn hovered.
            mouseMove(scene, 990, 690);
            verify(share.isHover);
            compare(share.iconName, "callscreen_share_on");
            sameColour(share.color, "#CDCDCD", "share fill");
            verify(button(miniBar, "shareButton").isHover);
            screenSelectionDialog.close();
            mouseMove(scene, 980, 680);
            tryCompare(share, "isHover", false);
            compare(share.iconName, "callscreen_share_off");
        }

        // Left to right: drag handle, mute, hang up, share, hold (only while not sharing), drag handle.
        function test_miniRow_data() {
            return [
                { tag: "not sharing", sharing: false,
                  order: ["dragHandleLeft", "muteButton", "endButton", "shareButton", "holdCallButton", "dragHandleRight"] },
                { tag: "sharing", sharing: true,
                  order: ["dragHandleLeft", "muteButton", "endButton", "shareButton", "dragHandleRight"] }
            ];
        }

        function test_miniRow(data) {
            audioVideoWall.sharingScreen = data.sharing;
            var row = findChild(miniBar, "iconRow");
            verify(!button(miniBar, "videoButton").visible);
            var x = 0;
            for (var i = 0; i < data.order.length; ++i) {
                var item = button(miniBar, data.order[i]);
                verify(item.visible, data.order[i]);
                tryCompare(item, "x", x, TimeScale.scaledMs(5000), data.order[i] + " x");
                x += item.width + 16;
            }
            tryCompare(row, "width", x - 16);
            compare(row.height, 46);
            compare(miniBar.width, row.width + 20);
            compare(miniBar.height, row.height + 16);
            var handle = button(miniBar, "dragHandleLeft");
            compare(handle.width, 10);
            compare(handle.height, 46);
            sameColour(handle.color, "#666666", "handle");
            // The full bar: no handles, the camera first.
            verify(!button(bar, "dragHandleLeft").visible && !button(bar, "dragHandleRight").visible);
            compare(button(bar, "videoButton").x, 0);
            compare(bar.width, findChild(bar, "iconRow").width + 20);
        }

        // Both bars act on the one window: a click on one shows on the other.
        function test_barsShareTheWindow() {
            click(button(miniBar, "muteButton"));
            compare(audioVideoWall.muteState, "on");
            verify(button(bar, "muteButton").isActive);
            click(button(miniBar, "holdCallButton"));
            verify(button(bar, "holdCallButton").isActive);
            verify(!button(bar, "muteButton").enabled);
            compare(audioVideoWall.events, ["signalMuteAudio video=off mute=on hold=off",
                                            "signalHoldCall:true video=off mute=on hold=on"]);
        }
    }
}
