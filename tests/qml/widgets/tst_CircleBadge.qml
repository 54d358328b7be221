import QtQuick 2.9
import QtTest 1.2
import com.tovra.interfaces 1.0
import "qrc:/widgets"
import TovraTest 1.0
import "qrc:/style.js" as TovraStyle

// The context objects the badge reads are declared here so each case can set them.
Item {
    id: scene
    width: 400
    height: 400

    QtObject { id: alex; property string userName: "alex"; property string displayName: "alex sample"
        property string profilePic: ""; property bool inNetwork: true; property string verificationStatus: "unverified" }
    QtObject { id: me; property string userName: "me"; property string displayName: "Morgan"
        property string profilePic: ""; property bool inNetwork: true; property string verificationStatus: "unverified" }

    QtObject {
        id: directoryModel
        property var users: [alex, me]
        function findItem(name) {
            for (var i = 0; i < users.length; ++i)
                if (users[i].userName === name)
                    return users[i];
            return null;
        }
        function getDisplayNameFromUserId(name) {
            var u = findItem(name);
            return u ? (u.displayName !== "" ? u.displayName : u.userName) : "";
        }
    }
    QtObject { id: tovraDashboardData; property string myUserId: "me" }
    QtObject { id: tovraSettings; property bool isMessenger: false }
    QtObject { id: environmentMgr; property int verificationMode: EnvironmentMgr.VerificationOptional }
    QtObject {
        id: tovraWindow
        property var opened: []
        property int profilePicRequests: 0
        property QtObject contactSettings: QtObject {
            function open(userId) { tovraWindow.opened = tovraWindow.opened.concat([userId]); }
        }
        function changeSelfProfilePic() { profilePicRequests += 1; }
    }

    CircleBadge {
        id: badge
        x: 50
        y: 50
        width: 70
        userId: "alex"
    }

    TestCase {
        name: "CircleBadge"
        when: windowShown

        function part(name) { return findChild(badge, name); }

        function init() {
            alex.profilePic = "";
            alex.inNetwork = true;
            alex.verificationStatus = "unverified";
            alex.displayName = "alex sample";
            tovraSettings.isMessenger = false;
            environmentMgr.verificationMode = EnvironmentMgr.VerificationOptional;
            tovraWindow.opened = [];
            tovraWindow.profilePicRequests = 0;
            badge.editEnabled = false;
            badge.clickable = true;
            badge.width = 70;
            badge.userId = "";
            badge.userId = "alex";
            mouseMove(scene, 5, 5);
        }

        function test_initials_data() {
            return [
                { tag: "one word", name: "alex", initials: "A", divisor: 1.5 },
                { tag: "two words", name: "alex sample", initials: "AS", divisor: 2.3 },
                { tag: "three words skip the middle", name: "Kim de Test", initials: "KT", divisor: 2.3 },
                { tag: "four words take the first", name: "a b c d", initials: "A", divisor: 1.5 },
                { tag: "double space", name: "Jo  Ray", initials: "JR", divisor: 2.3 },
                { tag: "leading space", name: " solo", initials: "S", divisor: 1.5 },
                { tag: "empty", name: "", initials: "", divisor: 2.3 },
            ];
        }
        function test_initials(data) {
            badge.updateInitials(data.name);
            compare(badge.__initials, data.initials);
            compare(badge.__divisor, data.divisor);
        }

        function test_initialsFollowUserIdOnly() {
            compare(badge.__initials, "AS");
            alex.displayName = "Zed";
            compare(badge.__initials, "AS");
            badge.userId = "nobody here";
            compare(badge.__initials, "NH");   // not in the directory: from the id itself
            badge.userId = "alex";
            compare(badge.__initials, "Z");
            compare(part("badgeLabel").textFormat, Text.PlainText);
        }

        function test_labelPointSize_data() {
            return [
                { tag: "20 wide", width: 20, size: TovraStyle.fontSize(20 / 2) },
                { tag: "42 wide", width: 42, size: TovraStyle.fontSize(42 / 2.6) },
                { tag: "175 wide, one initial", width: 175, user: "nobody", size: TovraStyle.fontSize(175 / 1.5) },
                { tag: "175 wide, two initials", width: 175, user: "alex", size: TovraStyle.fontSize(175 / 2.3) },
            ];
        }
        function test_labelPointSize(data) {
            badge.userId = data.user ? data.user : "alex";
            badge.width = data.width;
            compare(part("badgeLabel").font.pointSize, data.size);
            compare(badge.height, data.width);
            compare(badge.radius, data.width / 2);
        }

        function test_ringWidth_data() {
            return [
                { tag: "29", width: 29, border: 1 }, { tag: "30", width: 30, border: 2 },
                { tag: "99", width: 99, border: 2 }, { tag: "100", width: 100, border: 3 },
            ];
        }
        function test_ringWidth(data) {
            badge.width = data.width;
            compare(badge.border.width, data.border);
        }

        function test_ringColour() {
            verify(Qt.colorEqual(badge.border.color, TovraStyle.lighterGray));
            alex.inNetwork = false;
            verify(Qt.colorEqual(badge.border.color, TovraStyle.offlineRed));
            tovraSettings.isMessenger = true;
            verify(Qt.colorEqual(badge.border.color, TovraStyle.lighterGray));
            tovraSettings.isMessenger = false;
            alex.profilePic = "qrc:/images/contacts_all_black.png";
            verify(Qt.colorEqual(badge.border.color, "transparent"));
            verify(part("maskedBadgeImage").visible);
            verify(!part("badgeLabel").visible);
            badge.userId = "stranger";
            verify(Qt.colorEqual(badge.border.color, TovraStyle.lighterGray));
            me.inNetwork = false;
            badge.userId = "me";
            verify(Qt.colorEqual(badge.border.color, TovraStyle.lighterGray));
            me.inNetwork = true;
        }

        function test_verificationDot_data() {
            return [
                { tag: "unverified, optional", user: "alex", status: "unverified",
                  mode: EnvironmentMgr.VerificationOptional, colour: TovraStyle.connectingYellow },
                { tag: "unverified, required", user: "alex", status: "unverified",
                  mode: EnvironmentMgr.VerificationRequired, colour: TovraStyle.offlineRed },
                { tag: "unverified, none", user: "alex", status: "unverified",
                  mode: EnvironmentMgr.VerificationNone, colour: "transparent" },
                { tag: "failed, none", user: "alex", status: "failed",
                  mode: EnvironmentMgr.VerificationNone, colour: TovraStyle.offlineRed },
                { tag: "verified", user: "alex", status: "verified",
                  mode: EnvironmentMgr.VerificationRequired, colour: "transparent" },
                { tag: "self", user: "me", status: "unverified",
                  mode: EnvironmentMgr.VerificationRequired, colour: "transparent" },
                { tag: "not in directory", user: "stranger", status: "failed",
                  mode: EnvironmentMgr.VerificationRequired, colour: "transparent" },
            ];
        }
        function test_verificationDot(data) {
            alex.verificationStatus = data.status;
            environmentMgr.verificationMode = data.mode;
            badge.userId = data.user;
            var dot = part("verificationDot");
            verify(Qt.colorEqual(dot.color, data.colour), "dot " + dot.color);
            compare(dot.width, 15);
            compare(dot.x, 70 - 4 - 15);
        }

        function test_allShowsGroupPicture() {
            badge.userId = "all";
            compare(String(part("badgeImage").source), "qrc:/images/contacts_all_black.png");
            verify(part("maskedBadgeImage").visible);
            tryCompare(part("badgeImage"), "status", Image.Ready);
        }

        // The picture is on screen, on the software scene graph too (it runs no shader effect).
        function test_pictureIsDrawn() {
            alex.profilePic = "qrc:/images/contacts_all_black.png";
            tryCompare(part("badgeImage"), "status", Image.Ready);
            waitForRendering(badge);
            var shot = null;
            badge.grabToImage(function (result) { shot = result.image; });
            tryVerify(function () { return shot !== null; });
            var size = QrReader.size(shot);
            var dark = 0;
            for (var y = 0; y < size.height; ++y) {
                for (var x = 0; x < size.width; ++x) {
                    var c = QrReader.pixel(shot, x, y);
                    if (c.a > 0.5 && c.r < 0.25 && c.g < 0.25 && c.b < 0.25)
                        ++dark;
                }
            }
            verify(dark > 20, "dark pixels of the picture: " + dark);
        }

        function test_emptyUserIdShowsNothingAndIgnoresClicks() {
            badge.userId = "";
            compare(badge.__initials, "");
            verify(!part("maskedBadgeImage").visible);
            verify(Qt.colorEqual(badge.border.color, TovraStyle.lighterGray));
            mouseClick(badge);
            compare(tovraWindow.opened.length, 0);
            compare(tovraWindow.profilePicRequests, 0);
        }

        function test_clickOtherUser_data() {
            return [ { tag: "left", button: Qt.LeftButton }, { tag: "right", button: Qt.RightButton } ];
        }
        function test_clickOtherUser(data) {
            mouseClick(badge, 10, 10, data.button);
            compare(tovraWindow.opened, ["alex"]);
            compare(tovraWindow.profilePicRequests, 0);
        }

        function test_clickOwnBadge() {
            badge.userId = "me";
            mouseClick(badge);
            compare(tovraWindow.profilePicRequests, 0);
            badge.editEnabled = true;
            mouseClick(badge, 10, 10, Qt.RightButton);
            compare(tovraWindow.profilePicRequests, 1);
            compare(tovraWindow.opened.length, 0);
        }

        function test_notClickable() {
            badge.clickable = false;
            mouseClick(badge);
            mouseClick(badge, 10, 10, Qt.RightButton);
            compare(tovraWindow.opened.length, 0);
        }

        // A badge of its own, never clicked or disabled, so no earlier case leaves hover state behind.
        Component {
            id: ownBadge
            CircleBadge { x: 250; y: 250; width: 70; userId: "me"; editEnabled: true }
        }

        function test_pencilAndTipOnHoverOfEditableBadge() {
            var own = createTemporaryObject(ownBadge, scene);
            verify(!own.containsMouse);
            verify(!findChild(own, "editPencil").visible);
            mouseMove(own, 20, 20);
            mouseMove(own, 22, 22);
            tryVerify(function () { return own.containsMouse; });
            var pencil = findChild(own, "editPencil");
            verify(pencil.visible);
            compare(String(pencil.source), "qrc:/images/icon_editpencil_active.png");
            tryCompare(pencil, "status", Image.Ready);
            var tip = findChild(own, "editAvatarTip");
            compare(tip.text, "Edit your avatar");
            compare(tip.delay, 500);
            compare(tip.timeout, 3000);
            mouseMove(scene, 390, 10);
            mouseMove(scene, 391, 11);
            tryVerify(function () { return !pencil.visible; });
        }
    }
}
