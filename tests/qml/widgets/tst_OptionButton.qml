import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"
import "qrc:/style.js" as TovraStyle

Item {
    id: scene
    width: 400
    height: 300

    OptionButton {
        id: option
        text: "Show notifications"
    }

    SignalSpy { id: clickedSpy; target: option; signalName: "clicked" }

    TestCase {
        name: "OptionButton"
        when: windowShown

        function part(name) { return findChild(option, name); }

        function init() {
            option.checked = false;
            option.lightTheme = false;
            option.enabled = true;
            option.text = "Show notifications";
            option.labelPadding = 25;
            clickedSpy.clear();
        }

        function test_look_data() {
            return [
                { tag: "on, light", checked: true, light: true, track: TovraStyle.tovraOrange,
                  knobRight: true, label: TovraStyle.pureBlack, face: fonts.osReg.name },
                { tag: "on, dark", checked: true, light: false, track: TovraStyle.tovraOrange,
                  knobRight: true, label: TovraStyle.pureWhite, face: fonts.brownReg.name },
                { tag: "off, light", checked: false, light: true, track: TovraStyle.darkerGray,
                  knobRight: false, label: TovraStyle.lighterGray, face: fonts.osReg.name },
                { tag: "off, dark", checked: false, light: false, track: TovraStyle.darkerGray,
                  knobRight: false, label: TovraStyle.lighterGray, face: fonts.brownReg.name },
            ];
        }
        function test_look(data) {
            option.checked = data.checked;
            option.lightTheme = data.light;
            var track = part("track"), knob = part("knob"), label = part("label");
            verify(Qt.colorEqual(track.color, data.track));
            compare(knob.x, data.knobRight ? 20 : 0);
            verify(Qt.colorEqual(label.color, data.label));
            compare(label.font.family, data.face);
            compare(label.font.pointSize, TovraStyle.fontSize(14));
            verify(Qt.colorEqual(knob.color, TovraStyle.pureWhite));
        }

        function test_geometry() {
            var track = part("track"), label = part("label");
            compare(track.width, 40);
            compare(track.height, 20);
            compare(track.radius, 13);
            compare(track.x, option.leftPadding);
            compare(track.y, option.height / 2 - track.height / 2);
            compare(label.x, 25);
            compare(label.leftPadding, 40 + option.spacing);
            option.labelPadding = 5;
            compare(label.x, 5);
        }

        function test_emptyTextKeepsMinimumSize() {
            option.text = "";
            compare(part("label").text, "");
            verify(option.implicitWidth >= 50);
            verify(option.implicitHeight >= 40);
            verify(part("track").visible);
        }

        function test_disabledDimsOnlyTheLabel() {
            option.checked = true;
            option.enabled = false;
            compare(part("label").opacity, 0.3);
            verify(Qt.colorEqual(part("label").color, TovraStyle.pureWhite));
            verify(Qt.colorEqual(part("track").color, TovraStyle.tovraOrange));
            option.enabled = true;
            compare(part("label").opacity, 1.0);
        }

        function test_pageFontDoesNotChangeLabel() {
            option.font.pointSize = 30;
            option.font.family = "Serif";
            compare(part("label").font.pointSize, TovraStyle.fontSize(14));
            compare(part("label").font.family, fonts.brownReg.name);
            option.lightTheme = true;
            compare(part("label").font.family, fonts.osReg.name);
        }

        function test_twoLineLabel() {
            option.text = "first line\nsecond line";
            compare(part("label").lineCount, 2);
            compare(part("label").verticalAlignment, Text.AlignVCenter);
        }

        function test_markupShownAsText() {
            option.text = "<b>bold</b>";
            compare(part("label").textFormat, Text.PlainText);
        }

        function test_clickAndKeyToggle() {
            mouseClick(option, 20, option.height / 2);
            verify(option.checked);
            compare(clickedSpy.count, 1);
            option.forceActiveFocus();
            keyClick(Qt.Key_Space);
            verify(!option.checked);
            compare(clickedSpy.count, 2);
        }

        function test_disabledIgnoresClicks() {
            option.enabled = false;
            mouseClick(option, 20, option.height / 2);
            verify(!option.checked);
            compare(clickedSpy.count, 0);
        }
    }
}
