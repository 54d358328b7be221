import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/calls/callCellCreation.js" as CallCellFactory

// The tile factory when the tile file cannot be loaded: the error is logged, no tile is made and
// nothing is registered. The grid is the factory's own name for where tiles go.
Item {
    id: audioVideoWall
    width: 400
    height: 300

    property int videoSize: 100

    QmlFileRedirect { id: redirect }
    LogLineWatch { id: logLines }

    Grid { id: callPartipantGrid }

    TestCase {
        name: "CallCellFactory"

        function initTestCase() {
            redirect.redirect("qrc:/calls/CallCell.qml", Qt.resolvedUrl("UnloadableCell.qml"));
        }

        function cleanup() { logLines.stop(); }

        function test_unloadableTileIsLoggedAndSkipped() {
            logLines.start();
            CallCellFactory.create("alex");
            // Wherever the error shows (at once or after loading), it is logged.
            var lines = [];
            tryVerify(function () {
                lines = lines.concat(logLines.take());
                return lines.some(function (line) { return line.indexOf("Error loading") === 0; });
            });
            verify(lines.indexOf("create with alex") >= 0, lines.join("\n"));
            verify(lines.indexOf("finish with alex") >= 0, lines.join("\n"));
            var errors = lines.filter(function (line) {
                return line.indexOf("Error loading component: ") === 0
                       && line.indexOf("TovraTestNoSuchModule") > 0;
            });
            compare(errors.length, 1, lines.join("\n"));
            compare(callPartipantGrid.children.length, 0);
            verify(CallTiles.registeredUserIds().indexOf("alex") < 0);
        }
    }
}
