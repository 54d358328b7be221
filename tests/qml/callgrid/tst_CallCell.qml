import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/calls"
import "qrc:/style.js" as TovraStyle

// The call tile over a small stand-in of the call window root: the members a tile reads, and an
// end-of-call sound that counts its plays. Tiles register with the real tile registry.
Item {
    id: audioVideoWall
    width: 800
    height: 600

    property int videoSize: 200
    property string __activeSpeakerId: ""
    property string __screenSharerId: ""
    property bool remoteSharingScreen: false
    property QtObject callEndSound: QtObject {
        property int plays: 0
        function play() { plays += 1; }
    }

    WarningWatch { id: warnings }
    LogLineWatch { id: logLines }

    Component {
        id: tileComponent
        CallCell {}
    }

    Component {
        id: previewComponent
        CallCell {
            streamId: ":preview"
            mirrored: true
            userId: tovraDashboardData.myUserId
            name: tovraDashboardData.myDisplayName
        }
    }

    TestCase {
        name: "CallCell"
        when: windowShown

        readonly property string picture: "qrc:/images/ic-call-onhold.png"

        function part(tile, name) { return findChild(tile, name); }

        function tile(properties) {
            var made = createTemporaryObject(tileComponent, audioVideoWall, properties);
            verify(made !== null);
            return made;
        }

        function preview(properties) {
            var made = createTemporaryObject(previewComponent, audioVideoWall, properties);
            verify(made !== null);
            return made;
        }

        // Which of video, picture and initials square shows.
        function shown(t) {
            var seen = [];
            if (part(t, "videoRect").visible)
                seen.push("video");
            if (part(t, "badgeImage").visible)
                seen.push("picture");
            if (part(t, "initialsInSquare").visible)
                seen.push("initials:" + part(t, "initials").text);
            return seen.join(",");
        }

        function plate(t) {
            var name = part(t, "videoRectName");
            compare(part(t, "textShadow").visible, name.visible);
            return name.visible ? name.text : "";
        }

        function initTestCase() {
            CallTiles.addKnownUser("alex", "Alex Sample");
            warnings.start();
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            audioVideoWall.videoSize = 200;
            audioVideoWall.__activeSpeakerId = "";
            audioVideoWall.__screenSharerId = "";
            audioVideoWall.remoteSharingScreen = false;
            audioVideoWall.callEndSound.plays = 0;
            directoryModel.findItem("alex").profilePic = "";
            directoryModel.findItem("me").profilePic = "";
            mouseMove(audioVideoWall, 790, 590);
        }

        function cleanup() {
            logLines.stop();
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function test_initials_data() {
            return [
                { tag: "three words", name: "red green blue", initials: "RB" },
                { tag: "one word", name: "red", initials: "R" },
                { tag: "leading space", name: " red", initials: "?R" },
                { tag: "trailing space", name: "red ", initials: "R" },
                { tag: "lower case kept apart", name: "anna maria", initials: "AM" },
                { tag: "empty", name: "", initials: "" },
                { tag: "outside the basic plane", name: "\uD835\uDC9Cda lovelace", initials: "\uD835\uDC9CL" }
            ];
        }

        function test_initials(data) {
            var t = tile({});
            t.updateInitials(data.name);
            compare(t.__initials, data.initials);
            compare(part(t, "initials").text, data.initials);
        }

        // The initials come from the directory's display name, or from the user id the directory
        // does not know; they are not recomputed when the user id stays.
        function test_initialsFromUserId_data() {
            return [
                { tag: "known user", userId: "alex", initials: "AS", plate: "Alex Sample" },
                { tag: "unknown user", userId: "zed quinn", initials: "ZQ", plate: "zed quinn" },
                { tag: "no user", userId: "", initials: "", plate: "" }
            ];
        }

        function test_initialsFromUserId(data) {
            var t = tile({ userId: data.userId });
            compare(t.__initials, data.initials);
            compare(shown(t), "initials:" + data.initials);
            compare(plate(t), data.plate);
        }

        function test_whatShows_data() {
            return [
                { tag: "video, picture known", avatar: false, pic: true, shown: "video" },
                { tag: "video, no picture", avatar: false, pic: false, shown: "video" },
                { tag: "avatar with picture", avatar: true, pic: true, shown: "picture" },
                { tag: "avatar without picture", avatar: true, pic: false, shown: "initials:AS" }
            ];
        }

        function test_whatShows(data) {
            if (data.pic)
                directoryModel.findItem("alex").profilePic = picture;
            var t = tile({ userId: "alex", avatarViewMode: data.avatar });
            compare(shown(t), data.shown);
            if (data.shown === "picture")
                tryCompare(part(t, "badgeImage"), "status", Image.Ready);
            // The calls client's two calls on the video item switch between them.
            var video = part(t, "videoRect");
            video.showAvatar();
            compare(t.avatarViewMode, true);
            compare(shown(t), data.pic ? "picture" : "initials:AS");
            video.hideAvatar();
            compare(shown(t), "video");
        }

        // A picture added to the directory entry later shows; the initials stay as computed.
        function test_pictureFollowsTheDirectory() {
            var t = tile({ userId: "alex" });
            compare(shown(t), "initials:AS");
            directoryModel.findItem("alex").profilePic = picture;
            compare(shown(t), "picture");
            compare(t.__initials, "AS");
        }

        function test_preview_data() {
            return [
                { tag: "camera off", avatar: true, pic: false, remote: false,
                  shown: "initials:YOU", plate: "", square: "#00000000" },
                { tag: "camera off, remote share", avatar: true, pic: false, remote: true,
                  shown: "initials:You", plate: "", square: "#3b3b3b" },
                { tag: "camera off, picture", avatar: true, pic: true, remote: false,
                  shown: "picture", plate: "You" },
                { tag: "camera on", avatar: false, pic: false, remote: false,
                  shown: "video", plate: "You" }
            ];
        }

        function test_preview(data) {
            if (data.pic)
                directoryModel.findItem("me").profilePic = picture;
            audioVideoWall.remoteSharingScreen = data.remote;
            var t = preview({ avatarViewMode: data.avatar });
            compare(shown(t), data.shown);
            compare(plate(t), data.plate);
            compare(part(t, "videoRect").mirrored, true);
            if (data.square !== undefined)
                compare(String(part(t, "initialsInSquare").color), data.square);
        }

        function test_activeSpeakerAndBorders() {
            var t = tile({ userId: "alex" });
            var square = part(t, "initialsInSquare");
            var outline = part(t, "activeSpeakerHighlight");
            compare(String(square.color), "#00000000");
            compare(String(square.border.color), "#3b3b3b");
            compare(square.border.width, 2);
            compare(String(outline.border.color), "#3b3b3b");
            compare(outline.border.width, 2);
            verify(outline.visible);

            audioVideoWall.__activeSpeakerId = "alex";
            compare(String(square.color), "#242424");
            compare(String(outline.border.color), TovraStyle.tovraOrange.toLowerCase());

            audioVideoWall.__activeSpeakerId = "kim";
            compare(String(square.color), "#00000000");
            compare(String(outline.border.color), "#3b3b3b");

            audioVideoWall.remoteSharingScreen = true;
            compare(square.border.width, 1);
            compare(outline.border.width, 1);
        }

        // Nobody speaks and nobody shares yet: a tile without a user is not taken for them.
        function test_emptyUserIsNobody() {
            var t = tile({ userId: "" });
            verify(!t.__isActiveSpeaker);
            verify(!t.__isScreenSharer);
            verify(!part(t, "sharingIndicator").visible);
        }

        function test_sharingCard() {
            var t = tile({ userId: "alex" });
            var card = part(t, "sharingIndicator");
            verify(!card.visible);
            audioVideoWall.__screenSharerId = "alex";
            verify(card.visible);
            compare(String(card.color), TovraStyle.tovraOrange.toLowerCase());
            compare(card.width, t.width);
            compare(card.height, t.height);
            compare(part(t, "sharingLabel").text, "SHARING");
            // The sharer's plate stays without the pointer while the screen is shown large.
            audioVideoWall.remoteSharingScreen = true;
            compare(plate(t), "Alex Sample");
            audioVideoWall.__screenSharerId = "";
            verify(!card.visible);
            compare(plate(t), "");
        }

        // The large view never shows a border, a plate or the card, even for the sharer.
        function test_sharedScreenView() {
            audioVideoWall.__screenSharerId = "alex";
            audioVideoWall.__activeSpeakerId = "alex";
            audioVideoWall.remoteSharingScreen = true;
            var t = tile({ streamId: ":activeSpeaker", avatarViewMode: false,
                           screenShareViewMode: true, userId: "alex" });
            verify(!part(t, "activeSpeakerHighlight").visible);
            verify(!part(t, "sharingIndicator").visible);
            compare(plate(t), "");
            mouseMove(t, t.width / 2, t.height / 2);
            tryCompare(t, "containsMouse", true);
            compare(plate(t), "");
        }

        function test_namePlate_data() {
            return [
                { tag: "in the grid", remote: false, hover: false, plate: "Alex Sample",
                  inside: true },
                { tag: "strip, no pointer", remote: true, hover: false, plate: "" },
                { tag: "strip, under the pointer", remote: true, hover: true,
                  plate: "Alex Sample", inside: false }
            ];
        }

        function test_namePlate(data) {
            audioVideoWall.remoteSharingScreen = data.remote;
            var t = tile({ userId: "alex" });
            if (data.hover) {
                mouseMove(t, t.width / 2, t.height / 2);
                tryCompare(t, "containsMouse", true);
            }
            compare(plate(t), data.plate);
            if (data.plate === "")
                return;
            var shadow = part(t, "textShadow");
            compare(shadow.height, TovraStyle.zoom(22));
            compare(shadow.x + shadow.width / 2, t.width / 2);
            var name = part(t, "videoRectName");
            compare(shadow.width, name.width + TovraStyle.zoom(36));
            if (data.inside)
                compare(shadow.y + shadow.height, t.height - TovraStyle.zoom(14));
            else
                compare(shadow.y, t.height);
            // Leaving the tile hides the plate again during a share.
            if (data.hover) {
                mouseMove(audioVideoWall, 790, 590);
                tryCompare(t, "containsMouse", false);
                compare(plate(t), "");
            }
        }

        // Names from other people are text: markup shows as it was typed.
        function test_namesArePlainText() {
            var marked = tile({ userId: "<b>kim</b>" });
            var plain = tile({ userId: "kim2" });
            plain.x = 300;
            compare(plate(marked), "<b>kim</b>");
            verify(part(marked, "videoRectName").contentWidth
                   > part(plain, "videoRectName").contentWidth + 10);
            compare(marked.__initials, "<");
            compare(part(marked, "initials").text, "<");
        }

        function test_onHoldIcon_data() {
            return [
                { tag: "120 wide", side: 120, icon: 55 },
                { tag: "300 wide", side: 300, icon: 100 }
            ];
        }

        // The registry's hold report reaches the registered tile; the mark never falls under 55.
        function test_onHoldIcon(data) {
            audioVideoWall.videoSize = data.side;
            var t = tile({ userId: "holder" });
            t.registerVideoWindow();
            var icon = part(t, "onHoldIcon");
            verify(!icon.visible);
            CallTiles.setUserOnHold("holder", true);
            tryCompare(icon, "visible", true);
            compare(icon.width, data.icon);
            compare(icon.height, data.icon);
            // Centred (anchors put it on whole pixels).
            fuzzyCompare(icon.x + icon.width / 2, data.side / 2, 0.5);
            fuzzyCompare(icon.y + icon.height / 2, data.side / 2, 0.5);
            compare(icon.status, Image.Ready);
            CallTiles.setUserOnHold("holder", false);
            tryCompare(icon, "visible", false);
        }

        // The registry removes a participant: the tile plays the end sound once and goes.
        function test_removalPlaysTheEndSound() {
            var t = tileComponent.createObject(audioVideoWall, { userId: "leaver" });
            t.registerVideoWindow();
            verify(CallTiles.registeredUserIds().indexOf("leaver") >= 0);
            logLines.start();
            var gone = false;
            t.Component.destruction.connect(function () { gone = true; });
            CallTiles.removeTile("leaver");
            tryVerify(function () { return gone; });
            compare(audioVideoWall.callEndSound.plays, 1);
            var lines = logLines.take();
            verify(lines.indexOf("onRemoveCallItem") >= 0, lines.join("\n"));
            verify(lines.indexOf("VV_UI_SOUND_END_CALL") >= 0, lines.join("\n"));
            verify(CallTiles.registeredUserIds().indexOf("leaver") < 0);
        }

        function test_removingThePreviewIsSilent() {
            var t = previewComponent.createObject(audioVideoWall);
            logLines.start();
            var gone = false;
            t.Component.destruction.connect(function () { gone = true; });
            part(t, "videoRect").removeVideoWindow();
            tryVerify(function () { return gone; });
            compare(audioVideoWall.callEndSound.plays, 0);
            var lines = logLines.take();
            verify(lines.indexOf("onRemoveCallItem") >= 0, lines.join("\n"));
            verify(lines.indexOf("VV_UI_SOUND_END_CALL") < 0, lines.join("\n"));
        }

        // Every tile follows the root's tile side unless its host sets its own.
        function test_sizeFollowsTheRoot() {
            var t = tile({ userId: "alex" });
            compare(t.width, 200);
            audioVideoWall.videoSize = 126;
            compare(t.width, 126);
            compare(t.height, 126);
            compare(part(t, "initials").font.pixelSize, 42);
        }
    }
}
