import QtQuick 2.15
import QtTest 1.2
import QtMultimedia 5.5
import TovraTest 1.0
import com.tovra.widgets 1.0
import "qrc:/devices"

Item {
    id: scene
    width: 1020
    height: 760

    readonly property string key: "0123456789ABCDEFGHJKMNPQRSTVWXYZ0123456789ABCDEFGHJK"

    Component {
        id: scanComponent
        RecoveryKeyScan { width: scene.width; height: scene.height; visible: false; backBtnEnable: true }
    }

    QrPicture { id: keyPicture; text: scene.key; x: scene.width; z: -1 }
    QrPicture { id: otherPicture; text: "SOMETHING ELSE"; x: scene.width; z: -1 }

    ScratchFolder { id: scratch }
    FileDragger { id: dragger }
    SyntheticCamera { id: syntheticCamera; running: false }

    SignalSpy { id: continueSpy; signalName: "continueRegistration" }
    SignalSpy { id: backSpy; signalName: "goBack" }

    TestCase {
        name: "RecoveryKeyScan"
        when: windowShown

        property Item screen: null
        property var keyImage: null

        function initTestCase() {
            waitForRendering(keyPicture);
            keyPicture.grab(function (image) { keyImage = image; });
            tryVerify(function () { return keyImage !== null; });
            verify(RecoveryKeyImageWriter.writePng(keyImage, scratch.filePath("my key.png")));
            var otherImage = null;
            waitForRendering(otherPicture);
            otherPicture.grab(function (image) { otherImage = image; });
            tryVerify(function () { return otherImage !== null; });
            verify(RecoveryKeyImageWriter.writePng(otherImage, scratch.filePath("other.png")));
        }

        // The camera state the page's viewfinder asks for (unloaded while no viewfinder is made).
        function cameraWanted() {
            var viewfinder = findChild(screen, "viewfinder");
            return viewfinder.item ? viewfinder.item.cameraWanted : Camera.UnloadedState;
        }

        function init() {
            tovraWindow.resetRecords();
            tovraWindow.resetAccountKeys = [];
            screen = createTemporaryObject(scanComponent, scene);
            continueSpy.target = screen;
            backSpy.target = screen;
            continueSpy.clear();
            backSpy.clear();
        }
        function cleanup() {
            syntheticCamera.running = false;
            syntheticCamera.target = null;
        }

        function child(name) { return findChild(screen, name); }
        // The card and the manual entry box each have a back link with the same parts.
        function cardPart(name) { return findChild(child("recoveryKeyScanPanel"), name); }
        function manualPart(name) { return findChild(child("manualKeyEntry"), name); }
        function show(devAuthKey) {
            screen.devAuthKey = devAuthKey;
            screen.show();
            waitForRendering(screen);
        }
        function openManualEntry() {
            mousePress(child("manualKeyEntryBtn"));
            mouseRelease(child("manualKeyEntryBtn"));
            verify(child("manualKeyEntry").visible);
            verify(child("entryInput").activeFocus);
        }
        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }
        function submitButton() {
            mousePress(child("inputBtn"));
            mouseRelease(child("inputBtn"));
        }
        function emitted() {
            var keys = [];
            for (var i = 0; i < continueSpy.count; ++i)
                keys.push(continueSpy.signalArguments[i][0]);
            return keys;
        }

        function test_typedLowerCaseShowsUpper() {
            show("dev-1");
            openManualEntry();
            typeText("abcd");
            var shown = child("entryInput").displayText;
            compare(shown.length, 66);
            compare(shown.substring(0, 10), "ABCD-____-");
            keyClick(Qt.Key_Return);
            compare(continueSpy.count, 0);
            submitButton();
            compare(emitted(), ["ABCD"]);
        }

        function test_emptyFieldSendsNothing() {
            show("dev-1");
            openManualEntry();
            submitButton();
            keyClick(Qt.Key_Return);
            keyClick(Qt.Key_Enter);
            compare(continueSpy.count, 0);
        }

        function test_fullKeyByReturn_data() {
            return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter }];
        }
        function test_fullKeyByReturn(data) {
            show("dev-1");
            openManualEntry();
            var typed = key.toLowerCase() + "z";
            typeText(typed);
            // Past the last position nothing more goes in.
            typeText("Q");
            keyClick(data.key);
            compare(emitted(), [typed.toUpperCase()]);
            compare(emitted()[0].length, 53);
            // The screen closes, the typed key stays for a correction.
            verify(!screen.visible);
            show("dev-1");
            verify(child("manualKeyEntry").visible);
            compare(child("entryInput").text.replace(/-/g, ""), typed.toUpperCase());
        }

        function test_clearAndBackEmptyTheField() {
            show("dev-1");
            openManualEntry();
            typeText("abcd");
            mousePress(child("inputClearBtn"));
            mouseRelease(child("inputClearBtn"));
            compare(child("entryInput").text.replace(/-/g, ""), "");
            typeText("efgh");
            mouseClick(manualPart("backButtonText"));
            verify(!child("manualKeyEntry").visible);
            compare(child("entryInput").text.replace(/-/g, ""), "");
            compare(continueSpy.count, 0);
        }

        function test_droppedFileWithBlankInItsName() {
            show("dev-1");
            var area = child("scanArea");
            var url = scratch.urlOf("my key.png");
            verify(url.indexOf("%20") > 0);
            verify(dragger.enter(area, area.width / 2, area.height / 2, [url]));
            verify(dragger.drop(area, area.width / 2, area.height / 2, [url]));
            compare(emitted(), [key]);
            verify(!screen.visible);
        }

        function test_dropsThatCarryNoKey_data() {
            return [{ tag: "other scheme", url: "https://example.invalid/my%20key.png" },
                    { tag: "missing file", url: "file:///nonexistent/my%20key.png" }];
        }
        function test_dropsThatCarryNoKey(data) {
            show("dev-1");
            var url = data.url;
            var area = child("scanArea");
            dragger.enter(area, 10, 10, [url]);
            dragger.drop(area, 10, 10, [url]);
            compare(continueSpy.count, 0);
            verify(screen.visible);
        }

        function test_onlyTheFirstDroppedFileCounts() {
            show("dev-1");
            var area = child("scanArea");
            var urls = [scratch.urlOf("other.png"), scratch.urlOf("my key.png")];
            dragger.enter(area, 10, 10, urls);
            dragger.drop(area, 10, 10, urls);
            compare(emitted(), ["SOMETHING ELSE"]);
        }

        function test_cameraCodeReportedOncePerVisit() {
            show("dev-1");
            syntheticCamera.target = child("videoOutput");
            syntheticCamera.image = keyImage;
            syntheticCamera.running = true;
            continueSpy.wait(TimeScale.scaledMs(10000));
            compare(emitted(), [key]);
            verify(!screen.visible);
            // The same code on later frames, and a dropped one, until the next show().
            var seen = syntheticCamera.framesSent;
            tryVerify(function () { return syntheticCamera.framesSent >= seen + 5; }, TimeScale.scaledMs(5000));
            var area = child("scanArea");
            dragger.drop(area, 10, 10, [scratch.urlOf("my key.png")]);
            compare(continueSpy.count, 1);

            show("dev-1");
            continueSpy.wait(TimeScale.scaledMs(10000));
            compare(emitted(), [key, key]);
        }

        function test_cameraCodeWhileTyping() {
            show("dev-1");
            openManualEntry();
            typeText("abcd");
            syntheticCamera.target = child("videoOutput");
            syntheticCamera.image = keyImage;
            syntheticCamera.running = true;
            continueSpy.wait(TimeScale.scaledMs(10000));
            compare(emitted(), [key]);
            compare(child("entryInput").text.replace(/-/g, ""), "ABCD");
        }

        function test_backCarriesTheKey() {
            show("dev-auth-9");
            verify(cardPart("backButton").visible);
            mouseClick(cardPart("backButtonText"));
            compare(backSpy.count, 1);
            compare(backSpy.signalArguments[0][0], "dev-auth-9");
            verify(!screen.visible);
            show("dev-auth-9");
            mouseClick(cardPart("backButton"));
            compare(backSpy.count, 2);
            compare(continueSpy.count, 0);
        }

        function test_noBackWithoutBackEnabled() {
            screen.backBtnEnable = false;
            show("k");
            verify(!cardPart("backButton").visible);
            verify(!cardPart("backButtonText").visible);
            openManualEntry();
            verify(manualPart("backButton").visible);
            verify(manualPart("backButtonText").visible);
        }

        function test_lostKeyOpensTheResetScreen() {
            show("dev-auth-3");
            mouseClick(child("lostKeyLink"));
            compare(tovraWindow.resetAccountKeys, ["dev-auth-3"]);
            compare(backSpy.count, 0);
            compare(continueSpy.count, 0);
            // The window's change of screen hides it, and the camera is let go.
            screen.visible = false;
            compare(cameraWanted(), Camera.UnloadedState);
        }

        function test_labelsFitTheirButtons() {
            show("k");
            openManualEntry();
            var buttons = ["manualKeyEntryBtn", "inputBtn", "inputClearBtn"];
            for (var i = 0; i < buttons.length; ++i) {
                var button = child(buttons[i]);
                var label = button.children[0];
                verify(label.implicitWidth + 4 <= button.width, buttons[i]);
                verify(label.implicitHeight <= button.height + 4, buttons[i]);
            }
        }

        function test_cameraHeldOnlyWhileShown() {
            compare(cameraWanted(), Camera.UnloadedState);
            show("k");
            compare(cameraWanted(), Camera.ActiveState);
            verify(child("cameraLoadingDisplay").visible);   // no camera on this machine
            screen.close();
            compare(cameraWanted(), Camera.UnloadedState);
        }
    }
}
