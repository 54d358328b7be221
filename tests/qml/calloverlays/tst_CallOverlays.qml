import QtQuick 2.9
import QtQuick.Window 2.3
import QtTest 1.2
import TovraTest 1.0

// The overlays of the real call window: what lies in front of what, the add-to-call button and
// its policy, the invite drawer over the program's conversation editor, the invitation toast, the
// on-hold cover, the call timer, the unstable-network notice and the remote-share layout.
Item {
    id: scene
    width: 200
    height: 200

    WarningWatch { id: warnings }
    LogLineWatch { id: logLines }

    TestCase {
        id: test
        name: "CallOverlays"
        when: windowShown

        property var wall: null

        function part(name) {
            var found = findChild(wall.contentItem, name);
            verify(found !== null, "no " + name);
            return found;
        }

        // The window's own child drawn in front at a point of `item`: the highest z, and of equal
        // z the one declared later.
        function topAt(item, x, y) {
            var p = item.mapToItem(wall.contentItem, x, y);
            var kids = wall.contentItem.children;
            var top = null;
            for (var i = 0; i < kids.length; ++i) {
                var kid = kids[i];
                var q = wall.contentItem.mapToItem(kid, p.x, p.y);
                if (!kid.visible || q.x < 0 || q.y < 0 || q.x >= kid.width || q.y >= kid.height)
                    continue;
                if (top === null || kid.z >= top.z)
                    top = kid;
            }
            return top;
        }

        function centreOf(item) {
            return item.mapToItem(wall.contentItem, item.width / 2, item.height / 2);
        }

        function moveTo(item) {
            mouseMove(item, item.width / 2, item.height / 2);
        }

        function lines(pattern) {
            return logLines.take().filter(function (line) { return pattern.test(line); });
        }

        SignalSpy { id: usersSpy; signalName: "additionalUsersSelected" }

        function initTestCase() {
            verify(People.ready, People.errorText);
            var component = Qt.createComponent("qrc:/qml/CallGrid.qml");
            compare(component.status, Component.Ready, component.errorString());
            wall = component.createObject(scene);
            verify(wall !== null);
            usersSpy.target = wall;
            warnings.start();
        }

        function cleanupTestCase() {
            warnings.stop();
            wall.destroy();
        }

        function init() {
            verify(People.reset(), People.errorText);
            tovraDashboardData.myUserId = People.myUserId;
            tovraDashboardData.isServerConnected = true;
            environmentMgr.canAddtoCall = true;
            wall.width = 900;
            wall.height = 650;
            wall.visible = true;
            tryCompare(wall.contentItem, "width", 900);
            tryCompare(wall.contentItem, "height", 650);
            logLines.start();
        }

        function cleanup() {
            logLines.stop();
            mouseMove(wall.contentItem, 1, 1);
            findChild(part("timerLabel"), "timer").stop();
            part("disabledFeatureMessageBox").visible = false;
            var toast = part("inviteNotificationToast");
            toast.toastTimer.stop();
            toast.opacity = 0;
            part("inviteDrawer").editor.reset();
            wall.__showingAddUserDialog = false;
            wall.connected = false;
            wall.onHoldState = "off";
            wall.remoteSharingScreen = false;
            wall.__unstableStreamCount = 0;
            wall.callDuration = 0;
            wall.minimumWidth = 675;
            wall.visible = false;
            usersSpy.clear();
            tovraWindow.resetHeaderRecords();
            var seen = warnings.take().filter(function (w) { return !/^PulseAudioService:|propagateSizeHints/.test(w); });
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function test_stacking_data() {
            return [
                { tag: "at rest", hold: "off", drawer: false,
                  bar: "callControlsRectMouseArea", button: "addToCallButton", middle: "inviteNotificationToast" },
                { tag: "on hold", hold: "on", drawer: false,
                  bar: "callControlsRectMouseArea", button: "onHoldScreen", middle: "onHoldScreen" },
                { tag: "drawer open", hold: "off", drawer: true,
                  bar: "inviteDrawer", button: "addToCallButton", middle: "inviteDrawer" },
                { tag: "drawer open on hold", hold: "on", drawer: true,
                  bar: "inviteDrawer", button: "onHoldScreen", middle: "inviteDrawer" },
            ];
        }

        // Drawer in front of the bar, the bar in front of the cover, the cover in front of the rest.
        function test_stacking(data) {
            wall.connected = true;
            wall.onHoldState = data.hold;
            wall.__showingAddUserDialog = data.drawer;
            var bar = part("callControlsRectMouseArea");
            compare(topAt(bar, bar.width / 2, bar.height / 2).objectName, data.bar);
            var button = part("addToCallButton");
            compare(topAt(button, 16, 16).objectName, data.button);
            compare(topAt(wall.contentItem, 450, 325).objectName, data.middle);
        }

        // The bar stays usable above the cover, so the hold can be released.
        function test_barUsableOnHold() {
            wall.connected = true;
            wall.onHoldState = "on";
            var holdButton = findChild(part("callControlsRect"), "holdCallButton");
            verify(holdButton !== null);
            var resumed = false;
            var onResume = function (hold) { resumed = !hold; };
            wall.signalHoldCall.connect(onResume);
            mouseClick(holdButton);
            wall.signalHoldCall.disconnect(onResume);
            verify(resumed, "the hold button under the pointer resumes the call");
            compare(wall.onHoldState, "off");
        }

        function test_drawerGeometry_data() {
            return [
                { tag: "wide", width: 900, drawer: 600 },
                { tag: "narrow", width: 550, drawer: 550 },
            ];
        }

        function test_drawerGeometry(data) {
            wall.minimumWidth = 500;
            wall.width = data.width;
            wall.__showingAddUserDialog = true;
            var drawer = part("inviteDrawer");
            tryCompare(drawer, "width", data.drawer);
            compare(drawer.height, wall.height);
            tryCompare(drawer, "x", (data.width - data.drawer) / 2);
            compare(drawer.y, 0);
            compare(drawer.editor.title, "Invite");
            verify(drawer.editor.callInviteMode);
        }

        function test_addToCallInertUntilConnected() {
            var button = part("addToCallButton");
            moveTo(button);
            verify(Qt.colorEqual(button.color, "#070707"), "no hover before the call connects");
            mouseClick(button);
            compare(lines(/^VV_UI_/), []);
            verify(!wall.__showingAddUserDialog);

            wall.connected = true;
            mouseMove(wall.contentItem, 1, 1);
            moveTo(button);
            tryVerify(function () { return Qt.colorEqual(button.color, "#F39200"); });
            compare(findChild(button, "addToCallIcon").color, "#FFFFFF");
            mouseClick(button);
            verify(wall.__showingAddUserDialog);
            compare(lines(/^VV_UI_/), ["VV_UI_BTN_ADD_TO_CALL", "VV_UI_DIAG_ADD_TO_CALL_SHOW"]);

            // A second click resets the editor and closes the drawer.
            var editor = part("inviteDrawer").editor;
            editor.convoMembersModel.addMember("anna", People.hashOf("anna"), false);
            compare(editor.convoMembersModel.count, 1);
            mouseClick(button);
            verify(!wall.__showingAddUserDialog);
            compare(editor.convoMembersModel.count, 0);
            compare(lines(/^VV_UI_/), ["VV_UI_BTN_ADD_TO_CALL"]);
        }

        function test_policyOffShowsTheBox() {
            environmentMgr.canAddtoCall = false;
            wall.connected = true;
            var box = part("disabledFeatureMessageBox");
            verify(!box.visible);
            mouseClick(part("addToCallButton"));
            verify(box.visible);
            compare(box.messageText,
                    "This feature has been disabled, if you would like to enable it please contact your admin.");
            compare(box.titleText, "Notice");
            compare(box.width, wall.width);
            verify(!wall.__showingAddUserDialog, "the drawer stays closed");
            compare(lines(/^VV_UI_/), ["VV_UI_BTN_ADD_TO_CALL"]);
        }

        function openDrawer() {
            wall.connected = true;
            mouseClick(part("addToCallButton"));
            verify(wall.__showingAddUserDialog);
            return part("inviteDrawer").editor;
        }

        function test_inviteTwo() {
            var editor = openDrawer();
            var inviteButton = findChild(findChild(editor, "actionBar"), "continueButton");
            verify(inviteButton !== null);
            editor.convoMembersModel.addMember("anna", People.hashOf("anna"), false);
            editor.convoMembersModel.addMember("bruno", People.hashOf("bruno"), false);
            editor.dirty = true;
            mouseClick(inviteButton);
            compare(usersSpy.count, 1);
            compare(usersSpy.signalArguments[0][0], People.hashOf("anna") + "," + People.hashOf("bruno"));
            verify(!wall.__showingAddUserDialog, "the drawer closes");
            var toast = part("inviteNotificationToast");
            compare(toast.opacity, 0.9);
            compare(part("preview").name, "Morgan Example");
            compare(toast.text, "<b>anna, bruno</b> invited to meeting by Morgan Example");
            verify(toast.toastTimer.running);
        }

        function test_continueWithNobody() {
            var editor = openDrawer();
            editor.continueClicked();
            compare(usersSpy.count, 0);
            verify(wall.__showingAddUserDialog, "the drawer stays open");
            compare(part("inviteNotificationToast").opacity, 0);
        }

        function test_cancelClosesTheDrawer() {
            var editor = openDrawer();
            editor.convoMembersModel.addMember("anna", People.hashOf("anna"), false);
            editor.dirty = true;
            mouseClick(findChild(findChild(editor, "actionBar"), "cancelButton"));
            verify(!wall.__showingAddUserDialog, "closed at once, no question");
            compare(tovraWindow.messageBoxes.length, 0);
            compare(usersSpy.count, 0);
        }

        function test_toastTexts_data() {
            return [
                { tag: "list from the native side", inviter: "Ann", invitees: ["Bo", "Cy"],
                  text: "<b>Bo,Cy</b> invited to meeting by Ann" },
                { tag: "string from the drawer", inviter: "Ann", invitees: "Bo, Cy",
                  text: "<b>Bo, Cy</b> invited to meeting by Ann" },
                { tag: "markup in names", inviter: "<i>Eve</i>", invitees: ["<b>Bo</b>", "A & B"],
                  text: "<b>&lt;b&gt;Bo&lt;/b&gt;,A &amp; B</b> invited to meeting by &lt;i&gt;Eve&lt;/i&gt;" },
                { tag: "place markers in names", inviter: "%1", invitees: ["%2"],
                  text: "<b>%2</b> invited to meeting by %1" },
            ];
        }

        function test_toastTexts(data) {
            wall.showInviteNotificationToast(data.inviter, data.invitees);
            var toast = part("inviteNotificationToast");
            compare(toast.text, data.text);
            compare(findChild(toast, "toastText").textFormat, Text.StyledText);
            compare(toast.opacity, 0.9);
            toast.toastTimer.stop();
            toast.opacity = 0;
        }

        // A second toast replaces the first and has its own three seconds; then it fades.
        function test_toastReplacedThenFades() {
            var toast = part("inviteNotificationToast");
            compare(toast.opacity, 0, "hidden at rest");
            compare(toast.toastTimer.interval, 3000);
            verify(!toast.toastTimer.repeat);
            wall.showInviteNotificationToast("Ann", ["Bo"]);
            var timer = toast.toastTimer;
            verify(timer.running);
            // The timer of the first toast fires: the fade starts, then the second one arrives.
            timer.triggered();
            tryVerify(function () { return toast.opacity < 0.9; });
            wall.showInviteNotificationToast("Cy", ["Di"]);
            compare(toast.text, "<b>Di</b> invited to meeting by Cy");
            compare(toast.opacity, 0.9, "the fade of the first one stops");
            verify(timer.running, "three seconds anew");
            timer.stop();
            timer.triggered();
            tryCompare(toast, "opacity", 0);
        }

        function test_onHoldCover() {
            var cover = part("onHoldScreen");
            verify(!cover.visible);
            wall.onHoldState = "on";
            verify(cover.visible);
            compare(cover.width, wall.width);
            compare(cover.height, wall.height);
            verify(Qt.colorEqual(cover.color, "#070707"));
            compare(findChild(cover, "onHoldText1").text, "THIS CALL IS ON HOLD");
            var text2 = findChild(cover, "onHoldText2");
            compare(text2.textFormat, Text.RichText);
            verify(text2.text.indexOf("<b><i>disabled</i></b>") > 0);
            var column = findChild(cover, "onHoldColumn");
            compare(column.width, 310);
            compare(column.height, 141 + findChild(cover, "onHoldText1").height + 18 + text2.height);
            var middle = centreOf(column);
            compare(Math.round(middle.x), 450);
            compare(Math.round(middle.y), 325);
            // The call's own controls under it do not answer.
            wall.connected = true;
            mouseClick(part("addToCallButton"));
            verify(!wall.__showingAddUserDialog);
            compare(lines(/^VV_UI_BTN/), []);
            wall.onHoldState = "off";
            verify(!cover.visible);
        }

        function test_callTimer() {
            var box = part("timerBorder");
            var label = part("timerLabel");
            var timer = findChild(part("timerLabel"), "timer");
            verify(!box.visible, "hidden before the call connects");
            compare(timer.interval, 1000);
            verify(timer.repeat);
            compare(label.text, "0:00");
            wall.connected = true;
            verify(box.visible);
            timer.start();
            compare(lines(/^Timer: /), ["Timer: running=true"]);
            timer.triggered();
            compare(wall.callDuration, 1);
            compare(label.text, "0:01");
            wall.callDuration = 64;
            timer.triggered();
            compare(label.text, "1:05");
            timer.stop();
            compare(label.text, "0:00", "a stopped timer reads 0:00 again");
            compare(wall.callDuration, 65, "the duration stays until the next call");
            compare(lines(/^Timer: /), ["Timer: running=false"]);
        }

        function test_networkNotice_data() {
            return [
                { tag: "none", calls: [], shown: false },
                { tag: "one unstable", calls: [true], shown: true },
                { tag: "two unstable, one stable again", calls: [true, true, false], shown: true },
                { tag: "all stable again", calls: [true, false], shown: false },
            ];
        }

        function test_networkNotice(data) {
            for (var i = 0; i < data.calls.length; ++i)
                wall.networkUnstable(data.calls[i]);
            var notice = part("networkNotification");
            compare(notice.visible, data.shown);
            compare(notice.text, "Network connection unstable!");
            compare(notice.x, 10);
            compare(notice.y + notice.height, wall.height - 20);
        }

        // Only 0 hides the notice.
        function test_networkNoticeBelowZero() {
            wall.__unstableStreamCount = -1;
            verify(part("networkNotification").visible);
        }

        function test_remoteShareLayout_data() {
            return [
                { tag: "no share", sharing: false, timerGap: 55, badge: true },
                { tag: "remote share", sharing: true, timerGap: 119, badge: false },
            ];
        }

        function test_remoteShareLayout(data) {
            wall.connected = true;
            wall.remoteSharingScreen = data.sharing;
            var divider = part("divider");
            compare(divider.visible, data.sharing);
            compare(divider.y, wall.height - 130);
            compare(divider.width, wall.width);
            var box = part("timerBorder");
            compare(box.y + box.height, wall.height - data.timerGap);
            compare(Math.round(box.x + box.width / 2), 450);
            compare(part("betaBadge").visible, data.badge);
        }

        // During a remote share the bar shows only under the pointer: over the shared screen or
        // over the bar's own area, which stays in place while the bar hides.
        function test_barDuringRemoteShare() {
            wall.connected = true;
            var bar = part("callControlsRect");
            var area = part("callControlsRectMouseArea");
            verify(bar.visible);
            wall.remoteSharingScreen = true;
            mouseMove(wall.contentItem, 5, wall.height - 5);
            tryCompare(bar, "visible", false);
            verify(area.visible && area.width > 0, "the hover area keeps its place");
            moveTo(area);
            tryCompare(bar, "visible", true);
            mouseMove(wall.contentItem, 5, wall.height - 5);
            tryCompare(bar, "visible", false);
            var shared = part("sharedScreen");
            // A pointer crosses into the view in more than one move.
            moveTo(shared);
            mouseMove(shared, 101, 101);
            tryCompare(bar, "visible", true);
            wall.remoteSharingScreen = false;
            mouseMove(wall.contentItem, 5, wall.height - 5);
            verify(bar.visible);
        }

        function test_barPlacement() {
            var area = part("callControlsRectMouseArea");
            var bar = part("callControlsRect");
            compare(area.y, 23);
            compare(area.width, bar.width);
            compare(area.height, bar.height);
            compare(Math.round(area.x + area.width / 2), 450);
            compare(area.z, 20);
            var button = part("addToCallButton");
            compare(button.y, 39);
            compare(button.x + button.width, wall.width - 62);
        }
    }
}
