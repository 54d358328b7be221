import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "../window/MainWindowHarness.js" as Harness

// Adding this device through the real main window: the key goes to the code page and back with the
// user's presses, every showing of the code asks the native side to wait, and a failed link brings
// the first page back with a new key under the error box.
TestCase {
    id: testCase
    name: "AddDeviceInWindow"
    when: windowShown

    property var window: null

    readonly property string keyA: "M9S346Q3D25VT4F5V37E3S3E28JT97KB6CQ643DZVMXXQKFBF5KZNWJ47TAN9ZT24MNPZX45HY43KWJRP1XPA7Z3DJ8FSSZ5AWSH8VHTPRE95B9EE0ZBGJ09TQM83XSSSS6YS3C4DWA7N36096Q14DR9GPQY77ZXYYK596NGYA1DQ91K5GQAPENECFSECZP11HYGCPWPQ5E6EYCNDY0YP57"
    readonly property string keyB: "RCYBVN5SXS5AA819X9YP981068VCD1GDJFMGT83PXT891WB09B9Y73MY63FCH26W14WMCHWYFGCW8T7SWM4FV4DK79Q9G8XE6SZAEAVSNTCPM5Q1NXW1RNJ47E65GH2BH8VGS9ZM5H3BV4H15G5E4G7X0NTH82F7AG3BCKKDJWBHP1G201CYFW6VZSKDENC8SP3804GVA35RJFJ2XBAHW0G"

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function child(name) {
        return Harness.child(testCase, window, name);
    }

    function press(page, name) {
        var item = findChild(page, name);
        mousePress(item, item.width / 2, item.height / 2);
        mouseRelease(item, item.width / 2, item.height / 2);
    }

    // The QR page comes to show the code of `expected`: grabs of its white inner box are read
    // until one reads so (the canvas paints on a later frame, and a grab may come before it).
    function verifyShownCode(expected) {
        var inner = findChild(child("addThisDeviceQRDisplay"), "innerRectangle");
        var last = null;
        var pending = false;
        tryVerify(function () {
            if (!pending) {
                pending = true;
                inner.grabToImage(function (result) {
                    last = QrReader.decode(result.image);
                    pending = false;
                });
            }
            return last !== null && last.found && last.text === expected;
        }, TimeScale.scaledMs(5000), "the page never showed the expected code");
    }

    function init() {
        tovraSettings.nextGenUI = true;
        window = Harness.load(testCase);
    }

    function cleanup() {
        Harness.release(window);
        window = null;
        tovraSettings.nextGenUI = false;
    }

    function test_keyTravelsAndEachShowingWaits() {
        var requests = createTemporaryObject(spyComponent, testCase,
                                             { target: window, signalName: "sigSSORequestDeviceInfo" });
        window.addNewDevice(keyA);
        compare(Harness.currentScreen(testCase, window), "addThisDevice");
        press(child("addThisDevice"), "displayQRCodeButton");
        compare(Harness.currentScreen(testCase, window), "addThisDeviceQRDisplay");
        compare(requests.count, 1);
        verifyShownCode(keyA);

        press(child("addThisDeviceQRDisplay"), "backButtonText");
        compare(Harness.currentScreen(testCase, window), "addThisDevice");
        compare(child("addThisDevice").devAuthKey, keyA);
        press(child("addThisDevice"), "displayQRCodeButton");
        compare(requests.count, 2);
        verifyShownCode(keyA);
    }

    function test_failedLinkBringsANewKey() {
        window.addNewDevice(keyA);
        press(child("addThisDevice"), "displayQRCodeButton");
        verifyShownCode(keyA);

        // What the native side does when the wait fails: the box, then a new link key.
        window.showMessageBox("Unable to retrieve device information. Please try again. Error = x",
                              "ADD DEVICE ERROR", [], undefined);
        window.addNewDevice(keyB);
        compare(Harness.currentScreen(testCase, window), "addThisDevice");
        var box = child("messageBox");
        verify(box.visible);
        box.closeMessageBox(0);
        verify(!box.visible);
        press(child("addThisDevice"), "displayQRCodeButton");
        compare(Harness.currentScreen(testCase, window), "addThisDeviceQRDisplay");
        verifyShownCode(keyB);
    }

    function test_noDeviceGoesToTheScanPageWithTheKey() {
        window.addNewDevice(keyA);
        press(child("addThisDevice"), "noDevice");
        compare(Harness.currentScreen(testCase, window), "recoveryKeyScan");
        compare(child("recoveryKeyScan").devAuthKey, keyA);
    }
}
