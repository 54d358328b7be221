import QtQuick 2.15
import TovraTest 1.0

// The call window's participant area, in the real call window scene at its 900 x 650 size: grids
// of 2, 4 and 9 tiles (test-pattern video, a profile picture, initials, the speaker's outline, the
// sharer's card, a participant on hold), the called user's pulsing badge, and the strip under a
// shared screen. Each window is drawn, grabbed and hidden again.
Item {
    id: section
    width: column.width
    height: column.height

    readonly property bool statesSet: shotsTaken === shots.length
    property int shotsTaken: 0
    property var windows: []

    readonly property var shots: [
        { title: "Two: own camera and a participant's video, the speaker outlined", setUp: twoTiles },
        { title: "Four: video, picture, initials and a participant on hold", setUp: fourTiles },
        { title: "Nine: one shares a screen, one speaks", setUp: nineTiles },
        { title: "Calling: the called user's badge pulses", setUp: callingBadge },
        { title: "A shared screen over the strip of tiles", setUp: sharedScreen }
    ]

    PictureStore { id: pictures }

    Column {
        id: column
        spacing: 12

        Text {
            text: "Call window: participant area"
            font.bold: true
        }

        Repeater {
            id: frames
            model: section.shots.length
            Column {
                spacing: 4
                property alias picture: picture
                Text { text: section.shots[index].title }
                Image {
                    id: picture
                    width: 900
                    height: 650
                }
            }
        }
    }

    Component.onCompleted: {
        CallTiles.addKnownUser("alex", "Alex Sample");
        CallTiles.addKnownUser("kim", "Kim de la Test");
        CallTiles.addKnownUser("casey", "Casey Q. Tester");
        CallTiles.addKnownUser("dana", "Dana Rowe");
        pictures.store("casey_call", 320, 320);
        directoryModel.findItem("casey").profilePic = "image://imageserver/casey_call";
        var component = Qt.createComponent("qrc:/qml/CallGrid.qml");
        if (component.status !== Component.Ready) {
            console.warn("GallerySectionCallGrid: " + component.errorString());
            return;
        }
        for (var i = 0; i < shots.length; ++i)
            takeShot(component, i);
    }

    // Tile helpers over a window's participant grid.
    function gridOf(wall) {
        return findByName(wall.contentItem, "callPartipantGrid");
    }

    function findByName(item, name) {
        if (item.objectName === name)
            return item;
        for (var i = 0; i < item.children.length; ++i) {
            var found = findByName(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }

    function join(wall, userId) {
        wall.createCallTile(userId);
        var tiles = gridOf(wall).children;
        return tiles[tiles.length - 1];
    }

    function showVideo(tile, width, height) {
        var video = findByName(tile, "videoRect");
        video.hideAvatar();
        CallTiles.showTestPattern(video, width, height);
    }

    function twoTiles(wall) {
        wall.numParticipantsJoined = 2;
        wall.videoState = "on";
        showVideo(findByName(wall.contentItem, "preview"), 640, 480);
        var alex = join(wall, "alex");
        showVideo(alex, 1280, 720);
        wall.setActiveSpeaker("alex");
    }

    function fourTiles(wall) {
        wall.numParticipantsJoined = 4;
        showVideo(join(wall, "alex"), 640, 480);
        join(wall, "casey");
        join(wall, "kim");
        CallTiles.setUserOnHold("kim", true);
    }

    function nineTiles(wall) {
        wall.numParticipantsJoined = 9;
        wall.videoState = "on";
        showVideo(findByName(wall.contentItem, "preview"), 640, 480);
        var users = ["alex", "kim", "casey", "dana", "riley.park", "sam", "jo ann ward", "lee"];
        for (var i = 0; i < users.length; ++i) {
            var tile = join(wall, users[i]);
            if (i % 3 === 0)
                showVideo(tile, 640, 360);
        }
        wall.setScreenSharer("dana");
        wall.setActiveSpeaker("kim");
    }

    function callingBadge(wall) {
        wall.one2oneView = true;
        wall.connected = false;
        wall.setOtherCallUser("alex");
        wall.numParticipantsJoined = 1;
    }

    function sharedScreen(wall) {
        wall.numParticipantsJoined = 5;
        showVideo(join(wall, "alex"), 640, 480);
        join(wall, "kim");
        join(wall, "casey");
        join(wall, "dana");
        wall.setScreenSharer("alex");
        wall.setActiveSpeaker("alex");
        wall.setRemoteScreenShareState(true);
        showVideo(findByName(wall.contentItem, "sharedScreen"), 1920, 1080);
    }

    // A group call (connected at once) is set up and shown; once the window has drawn, a fresh
    // drawing of it becomes this section's picture and the window hides.
    function takeShot(component, index) {
        var wall = component.createObject(section);
        windows.push(wall);
        wall.width = 900;
        wall.height = 650;
        wall.showNormal();
        wall.connected = true;
        shots[index].setUp(wall);
        var onFrame = function () {
            wall.frameSwapped.disconnect(onFrame);
            var id = "callgrid_shot_" + index;
            if (!CallTiles.grabWindowInto(wall, id))
                console.warn("GallerySectionCallGrid: no picture of " + shots[index].title);
            frames.itemAt(index).picture.source = "image://imageserver/" + id;
            wall.hide();
            shotsTaken += 1;
        };
        wall.frameSwapped.connect(onFrame);
    }
}
