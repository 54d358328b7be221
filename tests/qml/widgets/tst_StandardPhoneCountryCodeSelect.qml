import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"
import TovraTest 1.0

Item {
    id: stage
    width: 800
    height: 600

    Component { id: phoneComponent; StandardPhoneCountryCodeSelect { x: 20; y: 20 } }
    Component { id: spyComponent; SignalSpy {} }

    TestCase {
        name: "StandardPhoneCountryCodeSelect"
        when: windowShown

        function part(p, name) { return findChild(p, name); }
        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }

        function test_defaults() {
            var p = createTemporaryObject(phoneComponent, stage);
            compare(p.countrycode, "+1");
            compare(p.phoneNumber, "+1");
            compare(p.phoneNumberValid, false);
            compare(String(p.flagImg), "qrc:/images/flags/us.png");
            compare(p.placeholderText, "Enter mobile number");
            compare(p.width, 300);
            compare(p.height, 40);
            tryCompare(part(p, "chosenFlag"), "status", Image.Ready);
            compare(String(part(p, "phoneEntry").color), "#666666");
        }

        function test_countryTable() {
            var p = createTemporaryObject(phoneComponent, stage);
            var model = part(p, "listView").model;
            compare(model.count, 226);
            compare(model.get(0).name, "United States");
            compare(model.get(1).name, "United Kingdom");
            compare(model.get(1).code, "44");
            compare(model.get(1).country, "gb");
            var keys = {};
            for (var i = 0; i < model.count; ++i) {
                var row = model.get(i);
                verify(/^[a-z][a-z]$/.test(row.country), row.country);
                verify(/^[0-9]{1,4}$/.test(row.code), row.name);
                verify(keys[row.country] === undefined, "twice: " + row.country);
                keys[row.country] = row.code;
                if (i > 2) {
                    var a = model.get(i - 1).name.replace(/ /g, ""), b = row.name.replace(/ /g, "");
                    verify(a < b || a.localeCompare(b) < 0, a + " before " + b);
                }
            }
            compare(keys.nf, "6723");
            compare(keys.va, "379");
            compare(keys.mp, "1");
            compare(keys.bl, keys.mf);
            compare(keys.ru, keys.kz);
            compare(keys.cw, "599");
        }

        function test_everyFlagExists() {
            var p = createTemporaryObject(phoneComponent, stage);
            var model = part(p, "listView").model;
            for (var i = 0; i < model.count; ++i) {
                p.flagImg = "qrc:/images/flags/" + model.get(i).country + ".png";
                tryVerify(function () { return part(p, "chosenFlag").status === Image.Ready; }, TimeScale.scaledMs(1000),
                          model.get(i).country);
                compare(part(p, "chosenFlag").sourceSize.width, 24);
            }
        }

        function test_typingComposesNumber() {
            var p = createTemporaryObject(phoneComponent, stage);
            p.setFocus();
            verify(part(p, "phoneEntry").activeFocus);
            typeText("555-12a3");   // the letter is refused
            compare(part(p, "phoneEntry").text, "555-123");
            compare(p.phoneNumberRaw, "555123");
            compare(p.phoneNumber, "+1555123");
            compare(p.phoneNumberValid, false);
            typeText("45");
            compare(p.phoneNumberValid, true);
            compare(String(part(p, "phoneEntry").color), "#ffffff");
        }

        function test_validityBounds_data() {
            return [
                { tag: "7 digits", text: "1234567", valid: false, number: "+11234567" },
                { tag: "8 digits", text: "12345678", valid: true, number: "+112345678" },
                { tag: "hyphens do not count", text: "1-2-3-4-5-6-7", valid: false, number: "+11234567" },
                { tag: "15 digits", text: "123456789012345", valid: true, number: "+1123456789012345" },
                { tag: "16 digits trimmed", text: "1234567890123456", valid: true, number: "+1123456789012345" },
                { tag: "20 digits with hyphens trimmed", text: "12345-67890-12345-67890", valid: true, number: "+1123456789012345" },
            ];
        }
        function test_validityBounds(data) {
            var p = createTemporaryObject(phoneComponent, stage);
            part(p, "phoneEntry").text = data.text;
            compare(p.phoneNumberValid, data.valid);
            compare(p.phoneNumber, data.number);
        }

        function test_selectCountry() {
            var p = createTemporaryObject(phoneComponent, stage);
            part(p, "phoneEntry").text = "1512-345678";
            var flagSpy = createTemporaryObject(spyComponent, stage, { target: p, signalName: "flagImgChanged" });
            mouseClick(part(p, "chosenFlag"));
            compare(p.state, "dropDown");
            var popup = part(p, "dropDown");
            compare(popup.height, 240);
            tryCompare(popup, "visible", true);
            var list = part(p, "listView");
            list.positionViewAtIndex(75, ListView.Beginning);   // Germany
            tryVerify(function () { return list.itemAtIndex(75) !== null; });
            compare(list.itemAtIndex(75).name, "Germany");
            mouseClick(list.itemAtIndex(75), 100, 15);
            compare(p.state, "");
            tryCompare(popup, "visible", false);
            compare(p.countrycode, "+49");
            compare(p.phoneNumber, "+491512345678");
            compare(String(p.flagImg), "qrc:/images/flags/de.png");
            compare(flagSpy.count, 1);
        }

        function test_arrowTogglesAndEscapeResyncs() {
            var p = createTemporaryObject(phoneComponent, stage);
            var popup = part(p, "dropDown");
            mouseClick(part(p, "downArrow"));
            tryCompare(popup, "visible", true);
            p.state = "";
            tryCompare(popup, "visible", false);
            mouseClick(part(p, "downArrow"));
            tryCompare(popup, "visible", true);
            popup.close();   // what Escape or a press outside does
            compare(p.state, "");
            mouseClick(part(p, "downArrow"));
            tryCompare(popup, "visible", true);
            compare(p.state, "dropDown");
        }

        function test_reset() {
            var p = createTemporaryObject(phoneComponent, stage);
            part(p, "phoneEntry").text = "12345678";
            p.countrycode = "+44";
            p.flagImg = "qrc:/images/flags/gb.png";
            p.reset();
            compare(p.countrycode, "+1");
            compare(p.phoneNumber, "+1");
            compare(p.phoneNumberRaw, "");
            compare(part(p, "phoneEntry").text, "");
            compare(String(p.flagImg), "qrc:/images/flags/us.png");
        }

        function test_returnPressed() {
            var p = createTemporaryObject(phoneComponent, stage);
            var spy = createTemporaryObject(spyComponent, stage, { target: p, signalName: "returnPressed" });
            p.setFocus();
            keyClick(Qt.Key_Return);   // an empty entry is not acceptable input
            compare(spy.count, 0);
            typeText("123");
            keyClick(Qt.Key_Return);
            keyClick(Qt.Key_Enter);
            compare(spy.count, 2);
        }

        function test_themeColours_data() {
            return [
                { tag: "dark", light: false, fg: "#ffffff", popup: "#000000" },
                { tag: "light", light: true, fg: "#000000", popup: "#ffffff" },
            ];
        }
        function test_themeColours(data) {
            var p = createTemporaryObject(phoneComponent, stage, { lightTheme: data.light });
            compare(String(part(p, "chosenFlagContainer").color), data.fg);
            compare(part(p, "downArrow").color.toLowerCase(), data.fg);
            compare(String(part(p, "dropDown").background.color), data.popup);
            part(p, "phoneEntry").text = "1";
            compare(String(part(p, "phoneEntry").color), data.fg);
        }
    }
}
