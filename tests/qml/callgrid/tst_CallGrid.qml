import QtQuick 2.9
import QtQuick.Window 2.3
import QtTest 1.2
import TovraTest 1.0

// The participant area of the real call window: grid geometry, the strip during a remote share,
// the called user's badge, the own preview, the shared-screen view and the tile factory, whose
// tiles register with the real tile registry.
Item {
    id: scene
    width: 200
    height: 200

    WarningWatch { id: warnings }
    LogLineWatch { id: logLines }

    TestCase {
        name: "CallGrid"
        when: windowShown

        property var wall: null

        function part(name) {
            var found = findChild(wall.contentItem, name);
            verify(found !== null, "no " + name);
            return found;
        }

        function gridTiles() {
            var grid = part("callPartipantGrid");
            var tiles = [];
            for (var i = 0; i < grid.children.length; ++i)
                tiles.push(grid.children[i]);
            return tiles;
        }

        function participantFlickable() { return part("callPartipantFlickable"); }

        // A participant joins as the calls client reports it; the new tile is the grid's last child.
        function join(userId) {
            wall.createCallTile(userId);
            var tiles = gridTiles();
            var tile = tiles[tiles.length - 1];
            compare(tile.userId, userId);
            return tile;
        }

        function initTestCase() {
            var component = Qt.createComponent("qrc:/qml/CallGrid.qml");
            compare(component.status, Component.Ready, component.errorString());
            wall = component.createObject(scene);
            verify(wall !== null);
            CallTiles.addKnownUser("alex", "Alex Sample");
            warnings.start();
        }

        function cleanupTestCase() {
            warnings.stop();
            wall.destroy();
        }

        // The window is shown: its positioners lay the tiles out only when it is drawn. Its size
        // reaches the scene through the platform, so tests wait for it.
        function init() {
            wall.showNormal();
            wall.width = 900;
            wall.height = 650;
            tryCompare(wall.contentItem, "width", 900);
            tryCompare(wall.contentItem, "height", 650);
            wall.one2oneView = false;
            wall.connected = false;
            wall.otherCallUser = "";
            wall.isIncoming = false;
            wall.numParticipantsJoined = 0;
            wall.remoteSharingScreen = false;
            wall.sharingScreen = false;
            wall.videoState = "off";
            wall.__activeSpeakerId = "";
            tovraDashboardData.myDisplayName = "Morgan Example";
        }

        function cleanup() {
            logLines.stop();
            // The participants' tiles go; the preview and the badge stay with the scene.
            gridTiles().slice(2).forEach(function (tile) { tile.destroy(); });
            tryCompare(part("callPartipantGrid").children, "length", 2);
            // No sound server here: the join tone's back end says so, which is no fault of ours.
            var seen = warnings.take().filter(function (line) {
                return line.indexOf("PulseAudioService:") !== 0;
            });
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function test_geometry_data() {
            return [
                { tag: "0", n: 0, cols: 2, rows: 0, side: 360 },
                { tag: "1", n: 1, cols: 2, rows: 1, side: 360 },
                { tag: "2", n: 2, cols: 2, rows: 1, side: 360 },
                { tag: "3", n: 3, cols: 2, rows: 2, side: 199 },
                { tag: "4", n: 4, cols: 2, rows: 2, side: 199 },
                { tag: "5", n: 5, cols: 3, rows: 2, side: 199 },
                { tag: "6", n: 6, cols: 3, rows: 2, side: 199 },
                { tag: "7", n: 7, cols: 4, rows: 2, side: 199 },
                { tag: "8", n: 8, cols: 4, rows: 2, side: 199 },
                { tag: "9", n: 9, cols: 4, rows: 3, side: 126 },
                { tag: "12", n: 12, cols: 4, rows: 3, side: 126 },
                { tag: "13", n: 13, cols: 5, rows: 3, side: 126 },
                { tag: "15", n: 15, cols: 5, rows: 3, side: 126 },
                { tag: "16", n: 16, cols: 5, rows: 4, side: 89 },
                { tag: "20", n: 20, cols: 5, rows: 4, side: 89 },
                { tag: "21", n: 21, cols: 6, rows: 4, side: 89 },
                { tag: "24", n: 24, cols: 6, rows: 4, side: 89 },
                { tag: "25", n: 25, cols: 6, rows: 5, side: 80 },
                { tag: "30", n: 30, cols: 6, rows: 5, side: 80 }
            ];
        }

        // A 900 x 650 window: the grid area is 900 x 419 between the bars.
        function test_geometry(data) {
            var area = part("callsRect");
            compare(area.x, 0);
            compare(area.y, 118);
            compare(area.width, 900);
            compare(area.height, 419);
            wall.numParticipantsJoined = data.n;
            compare(wall.numCols, data.cols);
            compare(wall.numRows, data.rows);
            compare(wall.videoSize, data.side);
            compare(part("callPartipantGrid").columns, data.cols);
            verify(!part("sharedScreenRect").visible);
        }

        function test_smallestWindow_data() {
            return [
                { tag: "2", n: 2, side: 94, scrolls: false },
                { tag: "3", n: 3, side: 80, scrolls: true }
            ];
        }

        // At 675 x 325 the area is 94 high; from three participants the grid scrolls vertically.
        function test_smallestWindow(data) {
            wall.width = 675;
            wall.height = 325;
            tryCompare(part("callsRect"), "height", 94);
            wall.connected = true;
            wall.numParticipantsJoined = data.n;
            for (var i = 1; i < data.n; ++i)
                join("user" + i);
            compare(wall.videoSize, data.side);
            var flick = participantFlickable();
            tryCompare(flick, "contentHeight", data.scrolls ? 180 : 94);
            compare(flick.height, 94);
            compare(flick.contentHeight > flick.height, data.scrolls);
        }

        // Tiles stand row by row, preview first, each joiner after the last; the grid is centred.
        function test_tilesPlacedAndRegistered() {
            wall.connected = true;
            wall.numParticipantsJoined = 4;
            logLines.start();
            var alex = join("alex");
            var lines = logLines.take();
            ["create with alex", "finish with alex",
             "participant avatar rendered sucessful with alex", "children changed 3"].forEach(
                function (line) { verify(lines.indexOf(line) >= 0, line + " in:\n" + lines.join("\n")); });
            compare(CallTiles.tileOf("alex"), findChild(alex, "videoRect"));
            var kim = join("kim");
            var casey = join("casey");
            compare(CallTiles.tileOf("kim"), findChild(kim, "videoRect"));
            compare(CallTiles.tileOf("casey"), findChild(casey, "videoRect"));

            var preview = part("preview");
            var flick = participantFlickable();
            tryCompare(flick, "width", 418);
            compare(flick.height, 418);
            compare(flick.x, (900 - 418) / 2);
            compare([preview.x, preview.y, preview.width], [0, 0, 199]);
            compare([alex.x, alex.y, alex.width], [219, 0, 199]);
            compare([kim.x, kim.y], [0, 219]);
            compare([casey.x, casey.y], [219, 219]);

            // Resizing the window resizes every tile at once.
            wall.height = 850;
            tryCompare(wall, "videoSize", 299);
            compare(alex.width, 299);
            compare(preview.height, 299);
        }

        // A participant who leaves is removed by the registry; the grid closes the gap.
        function test_leaverTileGoes() {
            wall.connected = true;
            wall.numParticipantsJoined = 3;
            var alex = join("alex");
            var kim = join("kim");
            tryCompare(kim, "x", 0);
            CallTiles.removeTile("alex");
            tryCompare(part("callPartipantGrid").children, "length", 3);
            verify(CallTiles.registeredUserIds().indexOf("alex") < 0);
            tryCompare(kim, "x", 219);
        }

        // During a remote share all tiles stand in one 80-high strip above the window's bottom.
        function test_remoteShareStrip() {
            wall.connected = true;
            wall.numParticipantsJoined = 9;
            for (var i = 1; i < 9; ++i)
                join("strip" + i);
            wall.remoteSharingScreen = true;
            compare(wall.numCols, 9);
            compare(wall.numRows, 1);
            compare(wall.videoSize, 80);
            var area = part("callsRect");
            compare([area.y, area.height], [540, 80]);
            var view = part("sharedScreenRect");
            verify(view.visible);
            compare([view.x, view.y, view.width, view.height], [0, 0, 900, 520]);
            var row = part("callPartipantRow");
            tryCompare(row, "width", 80 + 9 * 80 + 8 * 20 + 80);
            var flick = participantFlickable();
            compare(flick.width, 900);
            compare(flick.height, 80);
            compare(part("preview").x, 0);

            // Too wide for the window: the strip drags sideways, not up and down.
            mouseDrag(flick, 600, 40, -300, -30);
            tryVerify(function () { return flick.contentX > 0; });
            compare(flick.contentY, 0);

            wall.remoteSharingScreen = false;
            verify(!view.visible);
            compare(wall.numCols, 4);
            compare(wall.videoSize, 126);
            compare(row.leftPadding, 0);
            compare([area.y, area.height], [118, 419]);
        }

        function test_stripTileSide_data() {
            return [ { tag: "2", n: 2 }, { tag: "5", n: 5 }, { tag: "30", n: 30 } ];
        }

        function test_stripTileSide(data) {
            wall.remoteSharingScreen = true;
            wall.numParticipantsJoined = data.n;
            compare(wall.videoSize, 80);
        }

        function test_badge_data() {
            return [
                { tag: "calling", connected: false, other: "alex", n: 1, incoming: false,
                  shown: true, name: "Calling Alex Sample..." },
                { tag: "connecting", connected: false, other: "alex", n: 1, incoming: true,
                  shown: true, name: "Connecting to Alex Sample..." },
                { tag: "unknown user", connected: false, other: "nobody", n: 0, incoming: false,
                  shown: true, name: "Calling ..." },
                { tag: "connected", connected: true, other: "alex", n: 2, incoming: false,
                  shown: false, name: "Alex Sample" },
                { tag: "second participant counted", connected: false, other: "alex", n: 2,
                  incoming: false, shown: false, name: "Calling Alex Sample..." },
                { tag: "group call", connected: false, other: "", n: 1, incoming: false,
                  shown: false, name: "Calling ..." }
            ];
        }

        function test_badge(data) {
            wall.isIncoming = data.incoming;
            wall.numParticipantsJoined = data.n;
            wall.connected = data.connected;
            wall.otherCallUser = data.other;
            var badge = part("otherCallUserBadge");
            compare(badge.visible, data.shown);
            compare(badge.name, data.name);
            compare(badge.streamId, ":otherCallUserBadge");
            compare(badge.userId, data.other);
            // Never registered with the calls client.
            verify(CallTiles.registeredUserIds().indexOf(data.other) < 0);
            if (data.shown)
                compare(findChild(badge, "videoRectName").text, data.name);
        }

        function test_badgeLogsAndPulse() {
            var badge = part("otherCallUserBadge");
            var pulse = findChild(wall, "ringingAnimation");
            verify(pulse !== null);
            logLines.start();
            wall.otherCallUser = "alex";
            wall.numParticipantsJoined = 1;
            verify(badge.visible);
            verify(logLines.take().indexOf("VV_UI_CALLING: mode: 1TO1") >= 0);
            verify(pulse.running);
            verify(pulse.loops < 0, "repeats without end");
            // The pulse goes from 0.9 to 1 and back, on the real animation clock.
            tryVerify(function () { return badge.scale < 0.93; }, TimeScale.scaledMs(5000));
            tryVerify(function () { return badge.scale > 0.97; }, TimeScale.scaledMs(5000));
            tryVerify(function () { return badge.scale < 0.93; }, TimeScale.scaledMs(5000));

            wall.connected = true;
            verify(!pulse.running);
            verify(!badge.visible);
            verify(logLines.take().indexOf("Hiding calling tile...") >= 0);

            wall.connected = false;
            wall.isIncoming = true;
            wall.otherCallUser = "";
            wall.otherCallUser = "kim";
            verify(logLines.take().indexOf("VV_UI_CONNECTING") >= 0);
            // A hidden window pulses nothing.
            wall.visible = false;
            verify(!pulse.running);
        }

        function test_preview_data() {
            return [
                { tag: "not connected", connected: false, video: "on", sharing: false,
                  shown: false, avatar: false },
                { tag: "camera off", connected: true, video: "off", sharing: false,
                  shown: true, avatar: true },
                { tag: "camera on", connected: true, video: "on", sharing: false,
                  shown: true, avatar: false },
                { tag: "camera on while sharing", connected: true, video: "on", sharing: true,
                  shown: true, avatar: true }
            ];
        }

        function test_preview(data) {
            wall.connected = data.connected;
            wall.videoState = data.video;
            wall.sharingScreen = data.sharing;
            var preview = part("preview");
            compare(preview.visible, data.shown);
            compare(preview.avatarViewMode, data.avatar);
            compare(preview.streamId, ":preview");
            compare(preview.mirrored, true);
            compare(preview.userId, "me");
            compare(preview.name, "Morgan Example");
        }

        function test_previewNameFallsBackToTheUserId() {
            tovraDashboardData.myDisplayName = "";
            compare(part("preview").name, "me");
        }

        // The native menu is no item: it is among the view's resources.
        function menuItems() {
            var menu = null;
            var resources = part("sharedScreenRect").resources;
            for (var i = 0; i < resources.length; ++i) {
                if (resources[i].objectName === "scaleMenu")
                    menu = resources[i];
            }
            verify(menu !== null);
            var items = menu.items;
            compare(items.length, 2);
            compare(items[0].objectName, "fitToWindowItem");
            compare(items[1].objectName, "originalSizeItem");
            return [items[0], items[1]];
        }

        function visibleMenuItems() {
            return menuItems().filter(function (item) { return item.visible; })
                              .map(function (item) { return item.text; });
        }

        // Fitted, the shared screen is as large as the view; at its own size one picture pixel is
        // one display pixel, a larger picture drags with the hand cursors, a smaller one is
        // centred under the arrow. The choice outlasts the share.
        function test_sharedScreenScaling() {
            wall.connected = true;
            wall.numParticipantsJoined = 2;
            wall.__activeSpeakerId = "alex";
            wall.remoteSharingScreen = true;
            var view = part("sharedScreenRect");
            var screen = part("sharedScreen");
            var flick = part("sharedScreenFlickable");
            verify(screen.visible);
            compare(screen.streamId, ":activeSpeaker");
            compare(screen.userId, "alex");
            compare(screen.avatarViewMode, false);
            compare(screen.screenShareViewMode, true);
            compare(view.scaled, true);
            compare([screen.width, screen.height], [900, 520]);
            compare([flick.width, flick.height], [900, 520]);
            verify(!flick.canDrag);
            compare(screen.cursorShape, Qt.ArrowCursor);
            compare(visibleMenuItems(), ["&Original Size"]);

            verify(CallTiles.showTestPattern(findChild(screen, "videoRect"), 1920, 1080));
            compare([screen.implicitWidth, screen.implicitHeight], [1920, 1080]);
            // A left click changes nothing.
            mouseClick(screen, 100, 100, Qt.LeftButton);
            compare(view.scaled, true);

            menuItems()[1].triggered();
            compare(view.scaled, false);
            compare(visibleMenuItems(), ["&Fit to Window"]);
            var ratio = Screen.devicePixelRatio;
            compare([screen.width, screen.height], [1920 / ratio, 1080 / ratio]);
            compare([flick.width, flick.height], [900, 520]);
            verify(flick.canDrag);
            compare(screen.cursorShape, Qt.OpenHandCursor);
            mousePress(screen, 400, 200);
            compare(screen.cursorShape, Qt.ClosedHandCursor);
            mouseRelease(screen, 400, 200);
            compare(screen.cursorShape, Qt.OpenHandCursor);
            // A drag with the left button moves the picture and stops at its edges.
            mousePress(screen, 800, 450);
            for (var step = 1; step <= 10; ++step)
                mouseMove(screen, 800 - step * 60, 450 - step * 30, -1, Qt.LeftButton);
            verify(flick.dragging);
            compare(screen.cursorShape, Qt.ClosedHandCursor);
            mouseRelease(screen, 200, 150);
            tryCompare(flick, "moving", false);
            verify(flick.contentX > 0 && flick.contentY > 0);
            verify(flick.contentX <= flick.contentWidth - flick.width);
            verify(flick.contentY <= flick.contentHeight - flick.height);
            compare(screen.cursorShape, Qt.OpenHandCursor);

            verify(CallTiles.showTestPattern(findChild(screen, "videoRect"), 320, 240));
            compare([screen.width, screen.height], [320 / ratio, 240 / ratio]);
            compare([flick.width, flick.height], [320 / ratio, 240 / ratio]);
            compare(flick.x, (900 - flick.width) / 2);
            compare(flick.y, (520 - flick.height) / 2);
            verify(!flick.canDrag);
            compare(screen.cursorShape, Qt.ArrowCursor);

            // The next share, and the next call, keep the size mode.
            wall.remoteSharingScreen = false;
            wall.setViewMode(true);
            wall.connected = true;
            wall.remoteSharingScreen = true;
            compare(view.scaled, false);
            menuItems()[0].triggered();
            compare(view.scaled, true);
            compare([screen.width, screen.height], [900, 520]);
            compare(visibleMenuItems(), ["&Original Size"]);
            // The right button is accepted (it opens the menu where the platform has one).
            compare(screen.acceptedButtons, Qt.LeftButton | Qt.RightButton);
        }
    }
}
