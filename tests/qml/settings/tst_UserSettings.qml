import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import com.tovra.interfaces 1.0
import "qrc:/settings"

// A contact's profile popup: the names with and without a custom name, storing the custom name
// (Return only), the footer's icons and actions, the connection check, and a missing contact.
Item {
    id: scene
    width: 1020
    height: 675

    Item {
        id: other
        objectName: "other"
        width: 10
        height: 10
        activeFocusOnTab: true
    }

    UserSettings {
        id: profile
        x: 320
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        visible: false
    }

    SignalSpy {
        id: started
        target: profile
        signalName: "conversationStarted"
    }

    WarningWatch { id: warnings }

    TestCase {
        id: testCase
        name: "UserSettings"
        when: windowShown

        property var popup: null

        function initTestCase() {
            warnings.start();
            popup = findChild(profile, "profilePopup");
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraWindow.resetHeaderRecords();
            tovraWindow.contactCalls = [];
            tovraDashboardData.isServerConnected = true;
            environmentMgr.verificationMode = EnvironmentMgr.VerificationOptional;
            environmentMgr.blockedUserSupported = true;
            environmentMgr.maxMessageTTL = 2592000;
            environmentMgr.maxMessageBOR = 30;
            var casey = directoryModel.findItem("casey");
            casey.customName = "Case";
            casey.verificationStatus = "pending";
            var dana = directoryModel.findItem("dana");
            dana.customName = "";
            dana.verificationStatus = "unverified";
            dana.profilePic = "";
            var users = [casey, dana];
            for (var i = 0; i < users.length; ++i) {
                users[i].isFavorite = false;
                users[i].isBlocked = false;
                users[i].hasAlias = true;
                users[i].edits = [];
            }
            profile.visible = false;
            started.clear();
        }

        function cleanup() {
            // Off the icons, so that no hover outlives the test.
            mouseMove(scene, 1, 1);
            popup.close();
            tryCompare(popup, "visible", false);
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function part(name) {
            var item = findChild(popup.contentItem, name);
            if (item === null)
                item = findChild(popup, name);
            verify(item !== null, name);
            return item;
        }

        function opened(userId) {
            profile.open(userId);
            tryCompare(popup, "opened", true);
            return directoryModel.findItem(userId);
        }

        function press(name) {
            var icon = part(name);
            mousePress(icon, icon.width / 2, icon.height / 2);
            mouseRelease(icon, icon.width / 2, icon.height / 2);
        }

        function typeName(text) {
            var field = part("contactDisplayName");
            field.forceActiveFocus();
            field.selectAll();
            if (text === "")
                keyClick(Qt.Key_Backspace);
            else
                field.text = text;
            verify(field.activeFocus);
        }

        function test_placement() {
            opened("dana");
            compare(profile.userId, "dana");
            compare(popup.x, tovraWindow.width / 2 - 400);
            compare(popup.y, tovraWindow.height / 2 - 300);
            compare(popup.width, 500);
            compare(popup.height, 400);
            verify(popup.modal);
            verify(!part("contactDisplayName").activeFocus, "the name field has no focus on opening");
        }

        // Only the display name without a custom name; a second line with one.
        function test_names_data() {
            return [
                { tag: "custom name", user: "casey", shown: "Case", second: true,
                  line: "(Casey Q. Tester)", pencil: "qrc:/images/icon_editpencil_hover.png" },
                { tag: "none", user: "dana", shown: "Dana Rowe", second: false,
                  line: "", pencil: "qrc:/images/icon_editpencil_active.png" }
            ];
        }

        function test_names(data) {
            opened(data.user);
            compare(part("contactDisplayName").text, data.shown);
            compare(part("contactUserName").visible, data.second);
            compare(part("resetNameButton").visible, data.second);
            compare(String(part("editPencil").source), data.pencil);
            if (data.second)
                compare(part("contactUserName").text, data.line);
            var badge = part("contactBadge");
            compare(badge.userId, data.user);
            var below = data.second ? part("contactUserName") : part("contactDisplayName");
            compare(badge.y, below.y + below.height + 5);
        }

        // The second line names the user while the mouse is on it, and when the full name is empty.
        function test_secondLine() {
            var casey = opened("casey");
            var line = part("contactUserName");
            mouseMove(line, line.width / 2, line.height / 2);
            tryCompare(line, "text", "(casey)");
            mouseMove(part("contactBadge"), 5, 5);
            tryCompare(line, "text", "(Casey Q. Tester)");
            casey.fullName = "";
            compare(line.text, "(casey)");
            casey.fullName = "Casey Q. Tester";
        }

        function test_noContact() {
            opened("nobody");
            compare(part("contactDisplayName").text, "");
            verify(!part("contactUserName").visible);
            verify(!part("resetNameButton").visible);
            var icons = ["keyVerification", "favorite", "blocked"];
            for (var i = 0; i < icons.length; ++i)
                compare(String(part(icons[i]).source), "", icons[i]);
            compare(String(findChild(popup.background, "contactFill").source), "");
            var actions = ["startConversation", "keyVerification", "favorite", "blocked"];
            for (i = 0; i < actions.length; ++i)
                press(actions[i]);
            typeName("Someone");
            keyClick(Qt.Key_Return);
            compare(tovraWindow.rootCalls, []);
            compare(tovraWindow.contactCalls, []);
            compare(started.count, 0);
            verify(popup.opened);
            // Offline, Return still makes its connection check.
            tovraDashboardData.isServerConnected = false;
            keyClick(Qt.Key_Return);
            compare(tovraWindow.connectionErrors, 1);
            tryCompare(popup, "visible", false);
        }

        // Return stores only a changed name; an emptied field clears the custom name and shows the
        // default at once; offline it closes with the error, even unchanged.
        function test_returnInNameField_data() {
            return [
                { tag: "unchanged", user: "casey", typed: "Case", edits: [], shown: "Case" },
                { tag: "changed", user: "dana", typed: "Dee", edits: ["setCustomName|Dee"], shown: "Dee" },
                { tag: "emptied", user: "casey", typed: "", edits: ["setCustomName|"], shown: "Casey Q. Tester" },
                { tag: "offline unchanged", user: "casey", typed: "Case", offline: true, edits: [], shown: "Case" },
                { tag: "offline changed", user: "dana", typed: "Dee", offline: true, edits: [], shown: "Dana Rowe" }
            ];
        }

        function test_returnInNameField(data) {
            var user = opened(data.user);
            typeName(data.typed);
            if (data.offline)
                tovraDashboardData.isServerConnected = false;
            keyClick(Qt.Key_Return);
            compare(user.edits, data.edits);
            compare(part("contactDisplayName").text, data.shown);
            if (data.offline) {
                compare(tovraWindow.connectionErrors, 1);
                compare(tovraWindow.messageBoxes, [], "the window's own function shows the box");
                tryCompare(popup, "visible", false);
                verify(!profile.visible);
            } else {
                compare(tovraWindow.connectionErrors, 0);
                verify(popup.opened);
                verify(part("contactDisplayName").activeFocus);
            }
        }

        function test_customNameFollowsTheContact() {
            var dana = opened("dana");
            typeName("Dee");
            keyClick(Qt.Key_Return);
            verify(part("contactUserName").visible);
            compare(part("contactUserName").text, "(Dana Rowe)");
            verify(part("resetNameButton").visible);
            compare(String(part("editPencil").source), "qrc:/images/icon_editpencil_hover.png");
        }

        // A name not confirmed with Return is never stored.
        function test_unconfirmedNameIsDropped_data() {
            return [ { tag: "escape" }, { tag: "focus moves" }, { tag: "reopened" } ];
        }

        function test_unconfirmedNameIsDropped(data) {
            var casey = opened("casey");
            typeName("Typed but not stored");
            if (data.tag === "escape") {
                keyClick(Qt.Key_Escape);
            } else if (data.tag === "focus moves") {
                part("contactBadge").forceActiveFocus();
            } else {
                popup.close();
                tryCompare(popup, "visible", false);
                opened("casey");
            }
            compare(part("contactDisplayName").text, "Case");
            compare(casey.edits, []);
        }

        function test_resetWorksOffline() {
            var casey = opened("casey");
            tovraDashboardData.isServerConnected = false;
            var reset = part("resetNameButton");
            mousePress(reset, reset.width / 2, reset.height / 2);
            mouseRelease(reset, reset.width / 2, reset.height / 2);
            compare(casey.edits, ["setCustomName|"]);
            compare(part("contactDisplayName").text, "Casey Q. Tester");
            verify(!part("resetNameButton").visible);
            compare(tovraWindow.connectionErrors, 0);
            verify(popup.opened);
        }

        // Icons shown by the network's policies; what stays is still centred in the footer.
        function test_footerIcons_data() {
            return [
                { tag: "all", mode: EnvironmentMgr.VerificationOptional, blocking: true,
                  shown: ["startConversation", "keyVerification", "favorite", "blocked"] },
                { tag: "verification off", mode: EnvironmentMgr.VerificationNone, blocking: true,
                  shown: ["startConversation", "favorite", "blocked"] },
                { tag: "no blocking", mode: EnvironmentMgr.VerificationRequired, blocking: false,
                  shown: ["startConversation", "keyVerification"] },
                { tag: "only start", mode: EnvironmentMgr.VerificationNone, blocking: false,
                  shown: ["startConversation"] }
            ];
        }

        function test_footerIcons(data) {
            environmentMgr.verificationMode = data.mode;
            environmentMgr.blockedUserSupported = data.blocking;
            opened("dana");
            var all = ["startConversation", "keyVerification", "favorite", "blocked"];
            for (var i = 0; i < all.length; ++i)
                compare(part(all[i]).visible, data.shown.indexOf(all[i]) >= 0, all[i]);
            var footer = part("contactSettingFooter");
            var first = part(data.shown[0]);
            var last = part(data.shown[data.shown.length - 1]);
            var left = first.mapToItem(footer, 0, 0).x;
            var right = last.mapToItem(footer, last.width, 0).x;
            fuzzyCompare(left + right, footer.width, 1.01);
        }

        function test_keyIcon_data() {
            return [
                { tag: "verified", status: "verified", image: "contacts_key_gold", tip: "Contact verified" },
                { tag: "pending", status: "pending", image: "contacts_key_black", tip: "Verify contact" },
                { tag: "failed", status: "failed", image: "contacts_key_black", tip: "Verify contact" }
            ];
        }

        function test_keyIcon(data) {
            var dana = opened("dana");
            dana.verificationStatus = data.status;
            var key = part("keyVerification");
            compare(String(key.source), "qrc:/images/" + data.image + ".png");
            mouseMove(key, key.width / 2, key.height / 2);
            tryCompare(key, "hoverState", true);
            compare(String(key.source), "qrc:/images/contacts_key_gold.png");
            compare(findChild(key, "keyVerifyTip").text, data.tip);
            tryVerify(function () { return findChild(key, "keyVerifyTip").visible; });
            mouseMove(part("contactBadge"), 5, 5);
            tryCompare(key, "hoverState", false);
        }

        // "pending" passes 1, every other unverified state 0; a verified contact is left alone.
        function test_verify_data() {
            return [
                { tag: "pending", user: "casey", status: "pending", call: "startSendVerificationVideoFor1to1|casey|1" },
                { tag: "unverified", user: "dana", status: "unverified", call: "startSendVerificationVideoFor1to1|dana|0" },
                { tag: "failed", user: "dana", status: "failed", call: "startSendVerificationVideoFor1to1|dana|0" },
                { tag: "verified", user: "dana", status: "verified", call: "" }
            ];
        }

        function test_verify(data) {
            var user = opened(data.user);
            user.verificationStatus = data.status;
            press("keyVerification");
            if (data.call === "") {
                compare(tovraWindow.contactCalls, []);
                compare(started.count, 0);
                verify(popup.opened);
                return;
            }
            compare(tovraWindow.contactCalls, [data.call]);
            compare(started.count, 1);
            compare(started.signalArguments[0][0], data.user);
            tryCompare(popup, "visible", false);
        }

        function test_startConversation() {
            opened("casey");
            press("startConversation");
            compare(tovraWindow.rootCalls, ["create1To1Accepted|casey|2592000|30"]);
            compare(started.count, 1);
            compare(started.signalArguments[0][0], "casey");
            tryCompare(popup, "visible", false);
        }

        // Favouring unblocks, blocking removes the mark; the popup stays open and follows.
        function test_favouriteAndBlocked() {
            var dana = opened("dana");
            compare(String(part("favorite").source), "qrc:/images/contacts_favorite_black.png");
            press("blocked");
            verify(dana.isBlocked);
            compare(String(part("blocked").source), "qrc:/images/contacts_block_gold.png");
            compare(findChild(part("blocked"), "tip").text, "Unblock contact");
            press("favorite");
            verify(dana.isFavorite);
            verify(!dana.isBlocked);
            compare(String(part("favorite").source), "qrc:/images/contacts_favorite_gold.png");
            compare(String(part("blocked").source), "qrc:/images/contacts_block_black.png");
            compare(findChild(part("favorite"), "tip").text, "Unfavorite contact");
            press("favorite");
            verify(!dana.isFavorite);
            compare(dana.edits, ["setIsBlocked|true", "setIsFavorite|true", "setIsFavorite|false"]);
            verify(popup.opened);
            compare(started.count, 0);
        }

        // Without an alias the slots change nothing, and the popup keeps the old state.
        function test_noAliasKeepsState() {
            var dana = opened("dana");
            dana.hasAlias = false;
            press("favorite");
            compare(dana.edits, ["setIsFavorite|true"]);
            compare(String(part("favorite").source), "qrc:/images/contacts_favorite_black.png");
        }

        function test_offlineFooterActions_data() {
            return [
                { tag: "start", icon: "startConversation" },
                { tag: "verify", icon: "keyVerification" },
                { tag: "favourite", icon: "favorite" },
                { tag: "block", icon: "blocked" }
            ];
        }

        function test_offlineFooterActions(data) {
            var dana = opened("dana");
            tovraDashboardData.isServerConnected = false;
            press(data.icon);
            compare(tovraWindow.connectionErrors, 1);
            compare(tovraWindow.rootCalls, []);
            compare(tovraWindow.contactCalls, []);
            compare(dana.edits, []);
            compare(started.count, 0);
            tryCompare(popup, "visible", false);
            verify(!profile.visible);
        }

        function test_backdropIsTheAvatar() {
            var dana = opened("dana");
            var fill = findChild(popup.background, "contactFill");
            compare(String(fill.source), "");
            dana.profilePic = "qrc:/images/contacts_all_black.png";
            compare(String(fill.source), "qrc:/images/contacts_all_black.png");
            verify(!fill.visible, "only the blurred copy shows");
        }

        // The names stand out from the backdrop, on the software scene graph too: there the shadow
        // runs no shader and the blurred avatar is not drawn, so the plain backdrop shows.
        function test_namesAreDrawn_data() {
            return [
                { tag: "display name", user: "dana", field: "contactDisplayName" },
                { tag: "second line", user: "casey", field: "contactUserName" }
            ];
        }

        function test_namesAreDrawn(data) {
            opened(data.user);
            var field = part(data.field);
            verify(field.visible);
            verify(field.text !== "");
            var box = popup.contentItem.parent;
            waitForRendering(box);
            var shot = null;
            box.grabToImage(function (result) { shot = result.image; });
            tryVerify(function () { return shot !== null; });
            var at = field.mapToItem(box, 0, 0);
            var lum = function (c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; };
            // Beside the popup's rounded corner, clear of every part.
            var backdrop = lum(QrReader.pixel(shot, 10, box.height / 2));
            var standing = 0;
            for (var y = Math.max(0, Math.floor(at.y)); y < Math.min(box.height, at.y + field.height); ++y) {
                for (var x = Math.max(0, Math.floor(at.x)); x < Math.min(box.width, at.x + field.width); ++x) {
                    if (Math.abs(lum(QrReader.pixel(shot, x, y)) - backdrop) > 0.25)
                        ++standing;
                }
            }
            verify(standing > 20, "pixels of the name that stand out from the backdrop: " + standing);
        }

        // The avatar inside the popup opens the profile again for the same contact.
        function test_badgeReopens() {
            opened("dana");
            var badge = part("contactBadge");
            mouseClick(badge, badge.width / 2, badge.height / 2);
            compare(tovraWindow.contactSettings.opened, ["dana"]);
        }
    }
}
