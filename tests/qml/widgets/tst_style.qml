import QtQuick 2.9
import QtTest 1.2
import "qrc:/style.js" as TovraStyle

TestCase {
    name: "Style"

    function test_zoom_data() {
        return [
            { tag: "whole", value: 10, expected: 10 },
            { tag: "half rounds up", value: 0.5, expected: 1 },
            { tag: "fraction rounds up", value: 2.1, expected: 3 },
            { tag: "zero", value: 0, expected: 0 },
        ];
    }
    function test_zoom(data) {
        compare(TovraStyle.zoom(data.value), data.expected);
    }

    function test_zoomOfNonNumberIsNaN() {
        verify(isNaN(TovraStyle.zoom("abc")));
        verify(isNaN(TovraStyle.zoom(undefined)));
    }

    // Runs on Linux here: the Windows/Linux rule, three quarters rounded up.
    function test_fontSizeOnLinux_data() {
        return [
            { tag: "10", size: 10, expected: 8 }, { tag: "11", size: 11, expected: 9 },
            { tag: "12", size: 12, expected: 9 }, { tag: "13", size: 13, expected: 10 },
            { tag: "14", size: 14, expected: 11 }, { tag: "15", size: 15, expected: 12 },
            { tag: "16", size: 16, expected: 12 }, { tag: "18", size: 18, expected: 14 },
            { tag: "20", size: 20, expected: 15 }, { tag: "24", size: 24, expected: 18 },
            { tag: "30", size: 30, expected: 23 },
        ];
    }
    function test_fontSizeOnLinux(data) {
        compare(TovraStyle.os, "linux");
        compare(TovraStyle.fontSize(data.size), data.expected);
    }

    function test_fontSizeAndNameByPlatform_data() {
        return [
            { tag: "windows", os: "windows", size: 18, expected: 14, font: "Arial" },
            { tag: "linux", os: "linux", size: 18, expected: 14, font: "Avenir" },
            { tag: "osx", os: "osx", size: 18, expected: 18, font: "Avenir" },
            { tag: "osx keeps fractions", os: "osx", size: 12.5, expected: 12.5, font: "Avenir" },
        ];
    }
    function test_fontSizeAndNameByPlatform(data) {
        var saved = TovraStyle.os;
        TovraStyle.os = data.os;
        var size = TovraStyle.fontSize(data.size);
        var font = TovraStyle.fontName();
        TovraStyle.os = saved;
        compare(size, data.expected);
        compare(font, data.font);
    }

    function test_constants() {
        compare(TovraStyle.tovraOrange, "#F39200");
        compare(TovraStyle.searchResultRoomColor, TovraStyle.pureBlack);
        compare(TovraStyle.searchResultSelectedMsgColor, "#FFFFFF");
        compare(TovraStyle.verifBorderColor, "#aaa");
        compare(TovraStyle.horizontalContactListItemBadgeWidth, 42);
        compare(TovraStyle.zoomLevel, 1);
    }

    function test_setSearchWords() {
        TovraStyle.setSearchWords("hello world");
        compare(TovraStyle.keywords, "hello world");
        TovraStyle.setSearchWords("");
        compare(TovraStyle.keywords, "");
    }

    // A stand-in with the two members scaleImage reads and the two it writes.
    Component {
        id: fakeImage
        QtObject {
            property var sourceSize: ({ width: 100, height: 50 })
            property real width: -1
            property real height: -1
        }
    }

    function test_scaleImage_data() {
        return [
            { tag: "smaller than both limits", w: 100, h: 50, maxH: 60, maxW: 200, width: -1, height: -1 },
            { tag: "exactly as tall, narrower", w: 100, h: 60, maxH: 60, maxW: 200, width: -1, height: 60 },
            { tag: "too wide, width ratio smaller", w: 400, h: 50, maxH: 100, maxW: 200, width: 200, height: -1 },
            { tag: "too tall, height ratio smaller", w: 100, h: 400, maxH: 200, maxW: 150, width: -1, height: 200 },
            { tag: "equal ratios set the height", w: 400, h: 200, maxH: 100, maxW: 200, width: -1, height: 100 },
        ];
    }
    function test_scaleImage(data) {
        var img = fakeImage.createObject(null, { sourceSize: { width: data.w, height: data.h } });
        TovraStyle.scaleImage(img, data.maxH, data.maxW);
        compare(img.width, data.width);
        compare(img.height, data.height);
        img.destroy();
    }
}
