import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/devices"
import "qrc:/style.js" as TovraStyle

Item {
    id: scene
    width: 800
    height: 800

    // Device keys as the sign-on flow makes them: base 32 of a P-521 public key, 215 characters.
    readonly property string keyA: "M9S346Q3D25VT4F5V37E3S3E28JT97KB6CQ643DZVMXXQKFBF5KZNWJ47TAN9ZT24MNPZX45HY43KWJRP1XPA7Z3DJ8FSSZ5AWSH8VHTPRE95B9EE0ZBGJ09TQM83XSSSS6YS3C4DWA7N36096Q14DR9GPQY77ZXYYK596NGYA1DQ91K5GQAPENECFSECZP11HYGCPWPQ5E6EYCNDY0YP57"
    readonly property string keyB: "RCYBVN5SXS5AA819X9YP981068VCD1GDJFMGT83PXT891WB09B9Y73MY63FCH26W14WMCHWYFGCW8T7SWM4FV4DK79Q9G8XE6SZAEAVSNTCPM5Q1NXW1RNJ47E65GH2BH8VGS9ZM5H3BV4H15G5E4G7X0NTH82F7AG3BCKKDJWBHP1G201CYFW6VZSKDENC8SP3804GVA35RJFJ2XBAHW0G"

    Component {
        id: addComponent
        AddThisDevice { anchors.fill: parent; visible: false }
    }

    Component {
        id: qrComponent
        AddThisDeviceQRDisplay { anchors.fill: parent; visible: false }
    }

    SignalSpy { id: displaySpy; signalName: "displayQRCode" }
    SignalSpy { id: noDevicesSpy; signalName: "noDevices" }
    SignalSpy { id: backSpy; signalName: "goBack" }
    SignalSpy { id: paintSpy; signalName: "paint" }

    // Changed to make the window draw one more frame: a paint still pending would run in it.
    Rectangle { id: ticker; width: 1; height: 1; color: "black"; z: 10 }

    TestCase {
        name: "AddThisDevice"
        when: windowShown

        function makeAdd(key) {
            var page = createTemporaryObject(addComponent, scene, { devAuthKey: key });
            displaySpy.target = page;
            displaySpy.clear();
            noDevicesSpy.target = page;
            noDevicesSpy.clear();
            page.show();
            return page;
        }

        function makeQr(key, backBtnEnable) {
            var page = createTemporaryObject(qrComponent, scene,
                                             { devAuthKey: key, backBtnEnable: backBtnEnable });
            backSpy.target = page;
            backSpy.clear();
            paintSpy.target = findChild(page, "qrDisplayArea");
            paintSpy.clear();
            page.show();
            tryVerify(function () { return paintSpy.count > 0; });
            return page;
        }

        function grab(item) {
            // The result object lives only during the callback: take its picture there.
            var image = null;
            item.grabToImage(function (result) { image = result.image; });
            tryVerify(function () { return image !== null; });
            return image;
        }

        function test_layout() {
            var page = makeAdd(scene.keyA);
            var panel = findChild(page, "addThisDevicePanel");
            compare([panel.width, panel.height], [480, 675]);
            fuzzyCompare(panel.x, (scene.width - 480) / 2, 1);
            fuzzyCompare(panel.y, (scene.height - 675) / 2, 1);
            var inner = findChild(page, "innerRectangle");
            compare([inner.width, inner.height, inner.y], [335, 560, 30]);
            compare(findChild(page, "header").text, "Add This Device");
            var noDevice = findChild(page, "noDevice");
            var button = findChild(page, "displayQRCodeButton");
            compare(findChild(noDevice, "label").text, "I DON'T HAVE ANOTHER DEVICE");
            compare(findChild(button, "label").text, "DISPLAY QR CODE");
            compare(inner.height - noDevice.y - noDevice.height, TovraStyle.zoom(21));
            compare(button.y, inner.y + inner.height + TovraStyle.zoom(21));
            verify(Qt.colorEqual(button.color, branding.primaryColor));
            // The texts stay inside the inner box and the labels inside their boxes.
            var body2 = findChild(page, "popupSecondaryBody");
            // The texts sit in the steps' own frame: compare in the inner box.
            var body2Bottom = body2.mapToItem(inner, 0, body2.height).y;
            verify(body2Bottom <= noDevice.mapToItem(inner, 0, 0).y,
                   "body ends at " + body2Bottom + ", button starts at " + noDevice.mapToItem(inner, 0, 0).y);
            var label = findChild(noDevice, "label");
            verify(label.contentWidth <= noDevice.width);
            // The key is never shown.
            var texts = ["header", "popupPrimarySubject", "popupPrimaryBody", "popupSecondarySubject",
                         "popupSecondaryBody"];
            for (var i = 0; i < texts.length; ++i)
                verify(findChild(page, texts[i]).text.indexOf(scene.keyA) < 0, texts[i]);
            verify(label.text.indexOf(scene.keyA) < 0, "noDevice/label");
            verify(findChild(button, "label").text.indexOf(scene.keyA) < 0, "displayQRCodeButton/label");
        }

        // Both actions fire on the press, with the key as set; an empty key goes on as "".
        function test_actionsCarryTheKey_data() {
            return [
                { tag: "display, key", area: "displayQRCodeButton", key: scene.keyA, display: true },
                { tag: "no device, key", area: "noDevice", key: scene.keyA, display: false },
                { tag: "display, empty key", area: "displayQRCodeButton", key: "", display: true },
                { tag: "no device, empty key", area: "noDevice", key: "", display: false }
            ];
        }

        function test_actionsCarryTheKey(data) {
            var page = makeAdd(data.key);
            var area = findChild(page, data.area);
            mousePress(area, area.width / 2, area.height / 2);
            var fired = data.display ? displaySpy : noDevicesSpy;
            var other = data.display ? noDevicesSpy : displaySpy;
            compare(fired.count, 1);
            compare(fired.signalArguments[0][0], data.key);
            compare(other.count, 0);
            // Dragged off and released elsewhere: still one action, and no second one.
            mouseMove(page, 5, 5);
            mouseRelease(page, 5, 5);
            compare(fired.count, 1);
            verify(page.visible);
        }

        function test_pressOutsideTheControlsDoesNothing() {
            var page = makeAdd(scene.keyA);
            mousePress(page, 5, 5);
            mouseRelease(page, 5, 5);
            var inner = findChild(page, "innerRectangle");
            mouseClick(inner, inner.width / 2, 40);
            compare(displaySpy.count + noDevicesSpy.count, 0);
        }

        // The key travels to the code page and back unchanged, and the next action hands it on.
        function test_keyCarriedThereAndBack() {
            var add = makeAdd(scene.keyA);
            mousePress(findChild(add, "displayQRCodeButton"), 10, 10);
            mouseRelease(findChild(add, "displayQRCodeButton"), 10, 10);
            var qr = makeQr(displaySpy.signalArguments[0][0], true);
            var back = findChild(qr, "backButtonText");
            mouseClick(back, 2, back.height / 2);
            compare(backSpy.count, 1);
            compare(backSpy.signalArguments[0][0], scene.keyA);
            verify(!qr.visible);

            add.devAuthKey = backSpy.signalArguments[0][0];
            add.show();
            mousePress(findChild(add, "noDevice"), 10, 10);
            compare(noDevicesSpy.signalArguments[0][0], scene.keyA);
        }

        function test_qrDisplayLayout() {
            var page = makeQr(scene.keyA, true);
            var panel = findChild(page, "addThisDeviceQRPanel");
            compare([panel.width, panel.height], [480, 675]);
            compare(findChild(page, "header").text, "QR Code");
            compare(findChild(page, "addThisDeviceInstruction").text, "ADD THIS DEVICE");
            var container = findChild(page, "qrCodeContainer");
            compare([container.width, container.height], [330, 150]);
            compare(container.y, TovraStyle.zoom(160));
            var code = findChild(page, "qrDisplayArea");
            compare([code.width, code.height], [TovraStyle.zoom(145), TovraStyle.zoom(145)]);
            compare(code.y, 5);
            fuzzyCompare(code.x, (330 - 145) / 2, 1);
            compare(code.level, "M");
            compare(code.value, scene.keyA);
            var subject = findChild(page, "popupPrimarySubject");
            var body = findChild(page, "popupPrimaryBody");
            compare(subject.y, container.y + container.height + TovraStyle.zoom(58));
            verify(body.y + body.height <= findChild(page, "innerRectangle").height);
        }

        // The code on the page reads back as the key, and a new key repaints it once.
        function test_qrDisplayShowsTheKey() {
            var page = makeQr(scene.keyA, true);
            var container = findChild(page, "qrCodeContainer");
            // The white inner box around the code gives its quiet zone.
            var area = findChild(page, "innerRectangle");
            var read = QrReader.decode(grab(area));
            verify(read.found);
            compare(read.text, scene.keyA);

            paintSpy.clear();
            page.devAuthKey = scene.keyB;
            tryCompare(paintSpy, "count", 1);
            ticker.color = "white";
            waitForRendering(ticker);
            compare(paintSpy.count, 1);
            read = QrReader.decode(grab(area));
            compare(read.text, scene.keyB);
        }

        function test_qrDisplayEmptyKey() {
            var page = makeQr("", true);
            var read = QrReader.decode(grab(findChild(page, "innerRectangle")));
            verify(read.found);
            compare(read.text, "");
        }

        function test_backControls_data() {
            return [
                { tag: "arrow", item: "backButton" },
                { tag: "label", item: "backButtonText" }
            ];
        }

        function test_backControls(data) {
            var page = makeQr(scene.keyA, true);
            var item = findChild(page, data.item);
            verify(item.visible);
            mouseClick(item, item.width / 2, item.height / 2);
            compare(backSpy.count, 1);
            compare(backSpy.signalArguments[0][0], scene.keyA);
            verify(!page.visible);
        }

        function test_withoutBackControlsClicksDoNothing() {
            var page = makeQr(scene.keyA, false);
            verify(!findChild(page, "backButton").visible);
            verify(!findChild(page, "backButtonText").visible);
            var panel = findChild(page, "addThisDeviceQRPanel");
            mouseClick(panel, TovraStyle.zoom(14) + 4, TovraStyle.zoom(15) + 7);
            mouseClick(panel, TovraStyle.zoom(14) + 20, TovraStyle.zoom(15) + 7);
            compare(backSpy.count, 0);
            verify(page.visible);
        }

        function test_backIsOnRelease() {
            var page = makeQr(scene.keyA, true);
            var label = findChild(page, "backButtonText");
            mousePress(label, 2, 2);
            compare(backSpy.count, 0);
            mouseMove(page, 300, 300);
            mouseRelease(page, 300, 300);
            compare(backSpy.count, 0);
        }
    }
}
