import QtQuick 2.15
import QtTest 1.2
import "qrc:/devices"

Item {
    id: scene
    width: 655
    height: 675

    Component {
        id: managerComponent
        DeviceManager {}
    }

    SignalSpy { id: refreshSpy; target: tovraWindow; signalName: "sigDeviceRefresh" }
    SignalSpy { id: suspendSpy; target: tovraWindow; signalName: "sigDeviceSuspend" }
    SignalSpy { id: addSpy; signalName: "addDevice" }

    TestCase {
        name: "DeviceManager"
        when: windowShown

        property Item drawer: null

        function init() {
            tovraWindow.resetRecords();
            tovraDashboardData.isServerConnected = true;
            tovraDashboardData.appId = "app-this";
            tovraSettings.ssoEnabled = false;
            refreshSpy.clear();
            suspendSpy.clear();
            addSpy.clear();
            drawer = createTemporaryObject(managerComponent, scene);
            addSpy.target = drawer;
        }

        function child(name) { return findChild(drawer, name); }

        // Opens the drawer and answers the refresh with the rows given ([appId, type, id, login]).
        function openWith(rows) {
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
            compare(refreshSpy.count, 1);
            tovraDashboardData.deviceListFetched(true, "");
            for (var i = 0; i < rows.length; ++i)
                tovraDashboardData.deviceAdded(rows[i][0], rows[i][1], rows[i][2], rows[i][3]);
            waitForRendering(drawer);
        }

        // The delegate of row i, by its position in the list.
        function row(i) {
            var list = child("lvMembers");
            var item = list.itemAtIndex(i);
            verify(item !== null, "row " + i);
            return item;
        }
        function rowChild(i, name) { return findChild(row(i), name); }
        function listedAppIds() {
            var model = child("lvModel"), ids = [];
            for (var i = 0; i < model.count; ++i)
                ids.push(model.get(i).appName);
            return ids;
        }
        function lastBox() { return tovraWindow.messageBoxes[tovraWindow.messageBoxes.length - 1]; }

        function threeDevices() {
            return [["app-desk", "Windows", "DESK-1", "Today, 09:12"],
                    ["app-this", "Linux", "LAPTOP", "Today, 10:00"],
                    ["app-phone", "iOS", "PHONE-7", "12/01/2026"]];
        }

        function test_ownRowMarkedOthersSuspendable() {
            openWith(threeDevices());
            compare(listedAppIds(), ["app-desk", "app-this", "app-phone"]);

            verify(Qt.colorEqual(rowChild(1, "deviceEntry").color, "#F4F4F4"));
            verify(rowChild(1, "thisDeviceFlag").visible);
            compare(rowChild(1, "thisDeviceFlag").text, "(This Device)");
            verify(!rowChild(1, "suspendDeviceX").visible);
            compare(rowChild(1, "device").text, "(LAPTOP)");
            compare(rowChild(1, "lastLoginTime").text, "Last Login: Today, 10:00");

            for (var i of [0, 2]) {
                verify(Qt.colorEqual(rowChild(i, "deviceEntry").color, "#FFFFFF"));
                verify(!rowChild(i, "thisDeviceFlag").visible);
                verify(rowChild(i, "suspendDeviceX").visible);
                verify(rowChild(i, "delegateDivider").visible);
            }
            // The pill turns orange under the pointer.
            var pill = rowChild(2, "suspendDeviceX");
            compare(String(pill.source), "qrc:/images/ic_close_pill.svg");
            mouseMove(pill, pill.width / 2, pill.height / 2);
            tryCompare(pill, "source", "qrc:/images/ic_close_pill_orange.svg");
            compare(pill.status, Image.Ready);
            mouseMove(drawer, 5, 5);
            tryCompare(pill, "source", "qrc:/images/ic_close_pill.svg");
            compare(pill.status, Image.Ready);
        }

        // The rows shown stay until a fresh list has come; then it replaces them whole.
        function test_openingAgainReplacesRowsWhenTheListComes() {
            openWith(threeDevices());
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
            // Rows arriving while closed still land in the list.
            tovraDashboardData.deviceAdded("app-late", "Mac", "M", "Yesterday, 18:00");
            compare(listedAppIds(), ["app-desk", "app-this", "app-phone", "app-late"]);
            drawer.openDrawer();
            compare(refreshSpy.count, 2);
            compare(listedAppIds(), ["app-desk", "app-this", "app-phone", "app-late"]);
            tryCompare(drawer, "x", 0);
            // An empty answer: header and divider only.
            tovraDashboardData.deviceListFetched(true, "");
            compare(listedAppIds(), []);
            verify(findChild(child("deviceMgrHdr"), "divider").visible);
            tryCompare(child("lvMembers"), "height", 0);
        }

        // A list that could not be fetched: a box says so with the reason, and the rows it had
        // stay, still offered for suspension.
        function test_failedFetchKeepsRowsAndSaysSo() {
            openWith(threeDevices());
            drawer.closeDrawer();
            tryCompare(drawer, "visible", false);
            drawer.openDrawer();
            compare(refreshSpy.count, 2);
            tryCompare(drawer, "x", 0);
            tovraDashboardData.deviceListFetched(false, "Network Error Encountered.");
            compare(tovraWindow.messageBoxes.length, 1);
            var box = lastBox();
            compare(box.title, "Device list not updated");
            compare(box.msg, "The list of your devices could not be fetched: Network Error Encountered.");
            compare(box.buttons, undefined);
            compare(listedAppIds(), ["app-desk", "app-this", "app-phone"]);
            waitForRendering(drawer);
            verify(rowChild(2, "suspendDeviceX").visible);
            mousePress(rowChild(2, "suspendDeviceX"));
            verify(tovraWindow.answerBox(1));
            compare(suspendSpy.signalArguments[0][0], "app-phone");
        }

        function test_serverTextsArePlain() {
            openWith([["app-x", "<b>Bold</b>", "<i>id</i>", "<u>when</u>"]]);
            compare(rowChild(0, "type").textFormat, Text.PlainText);
            compare(rowChild(0, "device").textFormat, Text.PlainText);
            compare(rowChild(0, "lastLoginTime").textFormat, Text.PlainText);
            compare(rowChild(0, "device").text, "(<i>id</i>)");
        }

        function test_suspendConfirmed() {
            openWith(threeDevices());
            mousePress(rowChild(2, "suspendDeviceX"));
            compare(tovraWindow.messageBoxes.length, 1);
            var box = lastBox();
            compare(box.title, "Suspend\n(PHONE-7)\nAre you sure?");
            compare(box.msg, "Suspending will remove all conversations and preferences on selected device. "
                    + "You can no longer receive or send messages on this device until you login again. "
                    + "This will not terminate your Tovra account.");
            compare(box.buttons, ["Cancel", "Suspend"]);
            compare(suspendSpy.count, 0);
            verify(tovraWindow.answerBox(1));
            compare(suspendSpy.count, 1);
            compare(suspendSpy.signalArguments[0][0], "app-phone");
            // The row waits for the server's answer.
            compare(listedAppIds(), ["app-desk", "app-this", "app-phone"]);
            tovraDashboardData.deviceSuspended("app-phone", "iOS PHONE-7", true);
            compare(listedAppIds(), ["app-desk", "app-this"]);
        }

        function test_confirmationAnswers_data() {
            return [{ tag: "cancel", index: 0 }, { tag: "index as text", index: "1" },
                    { tag: "no index", index: undefined }];
        }
        function test_confirmationAnswers(data) {
            openWith(threeDevices());
            mousePress(rowChild(0, "suspendDeviceX"));
            verify(tovraWindow.answerBox(data.index));
            compare(suspendSpy.count, 0);
            compare(tovraWindow.connectionErrors, 0);
            compare(listedAppIds().length, 3);
        }

        function test_connectionLost_data() {
            return [{ tag: "at the press", atPress: true }, { tag: "at the confirmation", atPress: false }];
        }
        function test_connectionLost(data) {
            openWith(threeDevices());
            if (data.atPress)
                tovraDashboardData.isServerConnected = false;
            mousePress(rowChild(0, "suspendDeviceX"));
            if (data.atPress) {
                compare(tovraWindow.messageBoxes.length, 0);
            } else {
                compare(tovraWindow.messageBoxes.length, 1);
                tovraDashboardData.isServerConnected = false;
                verify(tovraWindow.answerBox(1));
            }
            compare(tovraWindow.connectionErrors, 1);
            compare(suspendSpy.count, 0);
            compare(listedAppIds().length, 3);
        }

        function test_firstOfTwoEqualRowsRemoved() {
            openWith([["app-a", "Windows", "ONE", "t1"], ["app-dup", "Windows", "TWO", "t2"],
                      ["app-dup", "Windows", "THREE", "t3"]]);
            tovraDashboardData.deviceSuspended("app-dup", "Windows TWO", true);
            compare(listedAppIds(), ["app-a", "app-dup"]);
            compare(child("lvModel").get(1).name, "THREE");
            // Unknown ids change nothing.
            tovraDashboardData.deviceSuspended("app-none", "x", true);
            compare(listedAppIds(), ["app-a", "app-dup"]);
        }

        function test_failedSuspensionBox() {
            openWith(threeDevices());
            tovraDashboardData.deviceSuspended("app-phone", "iOS PHONE-7", false);
            compare(tovraWindow.messageBoxes.length, 1);
            var box = lastBox();
            compare(box.msg, "Please contact administrator if problem continues.");
            compare(box.title, "Suspend failed for iOS PHONE-7");
            compare(box.buttons, undefined);
            compare(box.callback, undefined);
            compare(listedAppIds(), ["app-desk", "app-this", "app-phone"]);
        }

        function test_addDeviceOnlyWithSingleSignOn() {
            openWith([]);
            verify(!child("hdrButtonText").visible);
            verify(!child("hdrButtonIcon").visible);
            tovraSettings.ssoEnabled = true;
            verify(child("hdrButtonText").visible);
            verify(child("hdrButtonIcon").visible);
            compare(child("hdrButtonIcon").status, Image.Ready);
            compare(child("hdrButtonText").text, "Add Device");
            // A press is enough, on either.
            mousePress(child("hdrButtonText"));
            compare(addSpy.count, 1);
            mouseRelease(child("hdrButtonText"));
            mousePress(child("hdrButtonIcon"));
            compare(addSpy.count, 2);
            mouseRelease(child("hdrButtonIcon"));
        }

        function test_backArrowCloses() {
            openWith([]);
            mouseClick(child("backButton"));
            tryCompare(drawer, "visible", false);
            compare(refreshSpy.count, 1);
        }
    }
}
