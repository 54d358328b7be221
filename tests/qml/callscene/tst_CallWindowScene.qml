import QtQuick 2.15
import QtQuick.Window 2.3
import QtTest 1.2
import TovraTest 1.0
import "qrc:/qml"

// The call window scene as the front-end controller loads it: its root functions, the call's
// phases, the share sequences per platform and the refused close.
Item {
    id: host

    Component {
        id: sceneComponent
        CallGrid {}
    }

    LogLineWatch { id: logLines }
    WarningWatch { id: warnings }

    TestCase {
        id: testCase
        name: "CallWindowScene"
        when: windowShown

        property var scene: null
        property var shareEvents: []

        function initTestCase() {
            warnings.start();
        }

        function cleanupTestCase() {
            warnings.stop();
        }

        function init() {
            tovraSettings.isLinux = false;
            tovraSettings.isWindows = false;
            convoActivator.convoTitle = "";
            shareEvents = [];
            scene = createTemporaryObject(sceneComponent, testCase);
            verify(scene !== null);
            warnings.take();
            logLines.start();
        }

        function cleanup() {
            logLines.stop();
            if (scene)
                scene.hideDesktopHighlightBorder();
            tovraSettings.isWindows = true;
            tovraSettings.isLinux = false;
            // The sound back end may find no sound server here, and the offscreen platform cannot
            // stack windows; neither is a fault of the scene.
            var seen = warnings.take().filter(function (w) {
                return w.indexOf("PulseAudioService") !== 0 && !/^This plugin does not support (raise|lower)\(\)$/.test(w);
            });
            compare(seen, [], "no QML warning");
        }

        function joinSound() {
            return findChild(scene, "callJoinSound");
        }

        function loader() {
            return findChild(scene, "desktopHighlightBorderLoader");
        }

        function test_secondsToMMSS_data() {
            return [
                { tag: "0", seconds: 0, text: "0:00" },
                { tag: "9", seconds: 9, text: "0:09" },
                { tag: "59", seconds: 59, text: "0:59" },
                { tag: "60", seconds: 60, text: "1:00" },
                { tag: "65", seconds: 65, text: "1:05" },
                { tag: "600", seconds: 600, text: "10:00" },
                { tag: "3599", seconds: 3599, text: "59:59" },
                { tag: "3600", seconds: 3600, text: "1:00:00" },
                { tag: "3661", seconds: 3661, text: "1:01:01" },
                { tag: "3725", seconds: 3725, text: "1:02:05" },
                { tag: "36000", seconds: 36000, text: "10:00:00" },
                { tag: "fraction floored", seconds: 59.9, text: "0:59" },
            ];
        }

        function test_secondsToMMSS(data) {
            compare(scene.secondsToMMSS(data.seconds), data.text);
        }

        function test_windowAtCreation() {
            verify(!scene.visible);
            compare(scene.width, 900);
            compare(scene.height, 650);
            compare(scene.minimumWidth, 675);
            compare(scene.minimumHeight, 325);
            compare(scene.title, branding.productName + " - ");
            compare(scene.getFloatingCallControlsWindow(), null);
        }

        function test_titleFollowsConversationWhenShown() {
            convoActivator.convoTitle = "Design review";
            compare(scene.title, branding.productName + " - ", "unchanged while hidden");
            scene.showAndRaise();
            tryCompare(scene, "visible", true);
            compare(scene.title, branding.productName + " - Design review");
            convoActivator.convoTitle = "Other";
            scene.closeCallWindow();
            compare(scene.title, branding.productName + " - Other", "taken again on hiding");
        }

        // Each call's state left over from the last call, then the new view's set-up.
        function dirty() {
            scene.callDuration = 77;
            scene.muteState = "on";
            scene.videoState = "on";
            scene.onHoldState = "on";
            scene.__activeSpeakerId = "x";
            scene.__screenSharerId = "y";
            scene.__unstableStreamCount = 3;
            scene.remoteSharingScreen = true;
            scene.connected = !scene.connected;
        }

        function test_setViewModeResets_data() {
            return [
                { tag: "one-to-one", one2one: true, connected: false, otherUser: "bob", played: false },
                { tag: "group", one2one: false, connected: true, otherUser: "", played: true },
            ];
        }

        function test_setViewModeResets(data) {
            scene.setOtherCallUser("bob");
            compare(scene.otherCallUser, "bob");
            dirty();
            scene.setViewMode(data.one2one);
            compare(scene.one2oneView, data.one2one);
            compare(scene.connected, data.connected);
            compare(scene.otherCallUser, data.otherUser);
            compare(scene.callDuration, 0);
            compare(scene.muteState, "off");
            compare(scene.videoState, "off");
            compare(scene.onHoldState, "off");
            compare(scene.__activeSpeakerId, "");
            compare(scene.__screenSharerId, "");
            compare(scene.__unstableStreamCount, 0);
            compare(scene.remoteSharingScreen, false);
            compare(joinSound()._soundEffect !== undefined, data.played, "join tone");
            var lines = logLines.take();
            verify(lines.indexOf(data.one2one ? "showing 1:1 mode" : "showing group mode") >= 0);
            compare(lines.indexOf("VV_UI_CALLING: mode: GROUP") >= 0, !data.one2one);
            if (!data.one2one)
                tryCompare(scene, "callDuration", 1, TimeScale.scaledMs(5000), "the group call's timer runs");
        }

        function test_oneToOneConnectsAtFirstTile() {
            scene.setOtherCallUser("bob");
            scene.setViewMode(true);
            scene.showAndRaise();
            verify(!scene.connected);
            compare(joinSound()._soundEffect, undefined);
            verify(!findChild(scene, "timer").running);
            scene.createCallTile("bob");
            verify(scene.connected);
            verify(findChild(scene, "timer").running);
            verify(joinSound()._soundEffect !== undefined, "join tone");
            tryCompare(scene, "callDuration", 1, TimeScale.scaledMs(5000), "the timer runs");
        }

        function remoteTiles(userId) {
            var grid = findChild(scene, "callPartipantGrid");
            var found = [];
            for (var i = 0; i < grid.children.length; ++i) {
                var tile = grid.children[i];
                if (tile.userId === userId && tile.streamId !== ":otherCallUserBadge"
                        && tile.streamId !== ":preview")
                    found.push(tile);
            }
            return found;
        }

        function test_secondJoinReportMakesNoSecondTile() {
            scene.setViewMode(false);
            scene.createCallTile("carol");
            compare(remoteTiles("carol").length, 1);
            var first = joinSound()._soundEffect;
            logLines.take();
            scene.createCallTile("carol");
            compare(remoteTiles("carol").length, 1);
            compare(joinSound()._soundEffect, first, "no second join tone");
            var lines = logLines.take();
            verify(lines.indexOf("tile exists already for carol") >= 0, lines.join("\n"));
            scene.createCallTile("dave");
            compare(remoteTiles("dave").length, 1);
        }

        function test_activeSpeakerAndSharer() {
            scene.setActiveSpeaker("bob");
            compare(scene.__activeSpeakerId, "bob");
            scene.setActiveSpeaker("");
            compare(scene.__activeSpeakerId, tovraDashboardData.myUserId, "empty is the local user");
            scene.setScreenSharer("bob");
            compare(scene.__screenSharerId, "bob");
            scene.setScreenSharer("");
            compare(scene.__screenSharerId, "");
        }

        function test_unstableStreamCount_data() {
            return [
                { tag: "two up, one down", reports: [true, true, false], count: 1 },
                { tag: "down first", reports: [false], count: 0 },
                { tag: "down below zero, then up", reports: [false, false, true], count: 1 },
                { tag: "up and down", reports: [true, false, false, true], count: 1 },
            ];
        }

        function test_unstableStreamCount(data) {
            for (var i = 0; i < data.reports.length; ++i)
                scene.networkUnstable(data.reports[i]);
            compare(scene.__unstableStreamCount, data.count);
        }

        function test_muteUpdatesAndRemoteShare() {
            scene.updateAudioMuteState(true);
            compare(scene.muteState, "on");
            scene.updateAudioMuteState(false);
            compare(scene.muteState, "off");
            scene.updateCameraMuteState(true);
            compare(scene.videoState, "off");
            scene.updateCameraMuteState(false);
            compare(scene.videoState, "on");
            scene.setRemoteScreenShareState(true);
            verify(scene.remoteSharingScreen);
            scene.setViewMode(true);
            verify(!scene.remoteSharingScreen, "cleared by the next call's set-up");
        }

        // startScreenSharing as the dialog runs it, recording what the signal's receiver finds.
        function startShare(index, application) {
            scene.sharedScreenIndex = index;
            scene.appSharingRequest = application;
            scene.startScreenSharing();
        }

        function recordShareStart(screenIndex, appSharingRequest) {
            shareEvents.push({ screenIndex: screenIndex, app: appSharingRequest,
                               floating: scene.getFloatingCallControlsWindow() });
        }

        function test_desktopShareSequence_data() {
            return [
                { tag: "other systems", windows: false,
                  border: "qrc:/calls/DesktopHighlightBorder.qml" },
                { tag: "windows", windows: true,
                  border: "qrc:/calls/AlternativeDesktopHighlightBorder.qml" },
            ];
        }

        function test_desktopShareSequence(data) {
            tovraSettings.isWindows = data.windows;
            scene.setViewMode(false);
            scene.showAndRaise();
            tryCompare(scene, "visible", true);
            // The second screen where there are two.
            var index = Qt.application.screens.length - 1;
            scene.signalStartScreenShare.connect(recordShareStart);
            startShare(index, false);
            scene.signalStartScreenShare.disconnect(recordShareStart);

            compare(String(loader().source), data.border);
            var border = loader().item;
            verify(border !== null);
            compare(border.screenIndex, index);
            verify(!border.visible, "loaded hidden");
            compare(shareEvents.length, 1);
            compare(shareEvents[0].screenIndex, index);
            compare(shareEvents[0].app, false);
            var floating = shareEvents[0].floating;
            verify(floating !== null && floating !== undefined, "the window exists when the signal goes");
            compare(floating, border.__floatingCallControlsWindow);
            verify(!floating.visible);

            scene.setScreenShareState(true);
            verify(scene.sharingScreen);
            verify(!scene.visible, "the call window steps aside");
            verify(border.visible);
            verify(floating.visible);
            compare(floating.screen.name, Qt.application.screens[index].name, "on the shared screen");
            // The frame spans that screen: the top bar, or the overlay covering it.
            var frame = data.windows ? border.__topEdge : border.overlay;
            verify(frame.visible);
            compare(frame.width, Qt.application.screens[index].width);

            logLines.take();
            scene.setScreenShareState(true);
            compare(logLines.take(), ["Sharing State: true"], "the same state only logs");
            verify(!scene.visible);

            scene.setScreenShareState(false);
            verify(!scene.sharingScreen);
            verify(scene.visible, "shown again");
            compare(loader().item, null, "the border is gone");
            compare(String(loader().source), "");
            compare(scene.getFloatingCallControlsWindow(), null);
        }

        function test_linuxShareKeepsTheWindow() {
            tovraSettings.isLinux = true;
            scene.setViewMode(false);
            scene.showAndRaise();
            tryCompare(scene, "visible", true);
            scene.signalStartScreenShare.connect(recordShareStart);
            startShare(1, false);
            scene.signalStartScreenShare.disconnect(recordShareStart);
            compare(shareEvents.length, 1);
            compare(shareEvents[0].screenIndex, 1);
            compare(shareEvents[0].floating, null, "no border, no floating window");
            compare(loader().item, null);

            scene.setScreenShareState(true);
            verify(scene.sharingScreen);
            verify(scene.visible, "the window is the only way to stop sharing");
            scene.setScreenShareState(false);
            verify(!scene.sharingScreen);
            verify(scene.visible);
        }

        function test_applicationShareLeavesTheWindow() {
            scene.setViewMode(false);
            scene.showAndRaise();
            tryCompare(scene, "visible", true);
            scene.signalStartScreenShare.connect(recordShareStart);
            startShare(0, true);
            scene.signalStartScreenShare.disconnect(recordShareStart);
            compare(String(loader().source), "qrc:/calls/ApplicationHighlightBorder.qml");
            var border = loader().item;
            compare(border.foreignWindowId, appCaptureImageProvider.id(0));
            compare(shareEvents[0].app, true);
            compare(shareEvents[0].floating, undefined, "the application border has no floating window");

            scene.setScreenShareState(true);
            verify(scene.visible);
            verify(!border.visible, "not shown by the share state");
            scene.setScreenShareState(false);
            compare(loader().item, null, "still removed");
            verify(scene.visible);
        }

        function test_closeCallWindowEndsTheShareAndHides() {
            var dropped = signalSpy.createObject(testCase, { target: scene, signalName: "signalDropVideo" });
            scene.setViewMode(false);
            scene.showAndRaise();
            tryCompare(scene, "visible", true);
            var chooser = findChild(scene, "screenSelectionDialog");
            chooser.open();
            tryCompare(chooser, "opened", true);
            startShare(0, false);
            scene.setScreenShareState(true);
            scene.closeCallWindow();
            tryCompare(chooser, "visible", false);
            verify(!findChild(scene, "timer").running, "the timer stops");
            verify(!scene.visible);
            compare(loader().item, null);
            compare(scene.getFloatingCallControlsWindow(), null);
            compare(dropped.count, 1);
            verify(scene.sharingScreen, "the calls client clears the share state");
            dropped.destroy();
        }

        function test_closingIsRefusedAndEndsTheCall() {
            var stop = signalSpy.createObject(testCase,
                { target: scene, signalName: "signalStopAudioVideoSession" });
            var dropped = signalSpy.createObject(testCase, { target: scene, signalName: "signalDropVideo" });
            scene.setViewMode(false);
            scene.showAndRaise();
            tryCompare(scene, "visible", true);
            scene.close();
            compare(stop.count, 1);
            compare(dropped.count, 1);
            verify(!scene.visible);
            verify(logLines.take().indexOf("closing") >= 0);

            // The same scene serves the next call.
            scene.setViewMode(true);
            scene.showAndRaise();
            tryCompare(scene, "visible", true);
            compare(scene.secondsToMMSS(61), "1:01");
            stop.destroy();
            dropped.destroy();
        }

        // The window type here never reports full-screen mode (the platform cannot tell it), so a
        // close hides at once; a pending poll is started by hand as a close in full-screen mode
        // leaves it.
        function test_fullScreenPolling() {
            var poll = findChild(scene, "hideWindowTimer");
            scene.showAndRaise();
            tryCompare(scene, "visible", true);
            verify(!scene.actuallyFullScreen);
            scene.closeCallWindow();
            verify(!scene.visible, "hidden at once");
            verify(!poll.running);

            // A poll that finds the window out of full-screen mode hides it.
            scene.showAndRaise();
            tryCompare(scene, "visible", true);
            poll.start();
            tryCompare(scene, "visible", false, TimeScale.scaledMs(5000));
            verify(!poll.running);

            // A new call's set-up cancels a pending poll: the prepared window stays.
            scene.showAndRaise();
            tryCompare(scene, "visible", true);
            poll.start();
            scene.setViewMode(true);
            verify(!poll.running, "the polling is cancelled");
            verify(scene.visible);
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
