import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"

Item {
    id: stage
    width: 800
    height: 600

    Component { id: iconComponent; StandardIcon { width: 28; height: 28 } }
    Component { id: layeredComponent; LayeredImage {} }
    Component { id: framedComponent; FramedImage { width: 40; height: 40 } }
    Component { id: spyComponent; SignalSpy {} }

    TestCase {
        name: "Icons"
        when: windowShown

        function test_standardIconHoverColourAndClick() {
            var icon = createTemporaryObject(iconComponent, stage, { name: "paperclip" });
            compare(String(icon.source), "image://standardiconprovider/paperclip:#FFFFFF");
            tryCompare(icon, "status", Image.Ready);
            var spy = createTemporaryObject(spyComponent, stage, { target: icon, signalName: "clicked" });
            mouseMove(icon, 10, 10);
            tryCompare(icon, "color", "#F39200");
            compare(String(icon.source), "image://standardiconprovider/paperclip:#F39200");
            mouseClick(icon, 10, 10);
            compare(spy.count, 1);
            mouseMove(stage, 700, 500);
            tryCompare(icon, "color", "#FFFFFF");
        }

        function test_standardIconBackground() {
            var icon = createTemporaryObject(iconComponent, stage,
                                             { name: "paperclip", color: "red", backgroundName: "circle_filled" });
            var overlay = findChild(icon, "overlay");
            compare(String(icon.source), "image://standardiconprovider/circle_filled:#000000");
            verify(overlay.visible);
            compare(String(overlay.source), "image://standardiconprovider/paperclip:red");
            compare(overlay.width, 28);
        }

        function test_standardIconWithoutNameShowsNothing() {
            var icon = createTemporaryObject(iconComponent, stage);
            compare(String(icon.source), "image://standardiconprovider/:#FFFFFF");
            tryVerify(function () { return icon.status !== Image.Loading; });
            compare(icon.implicitWidth, 0);
        }

        function test_ratioParameter_data() {
            return [
                { tag: "r=1", r: 1, ratio: "", param: "", size: 20 },
                { tag: "r=1.5", r: 1.5, ratio: "2", param: ":2", size: 40 / 1.5 },
                { tag: "r=2", r: 2, ratio: "2", param: ":2", size: 20 },
                { tag: "r=3", r: 3, ratio: "3", param: ":3", size: 20 },
            ];
        }
        function test_ratioParameter(data) {
            var img = createTemporaryObject(layeredComponent, stage, { name: "paperclip", pixelRatio: data.r });
            compare(img.resRatio, data.ratio);
            compare(img.resRatioParam, data.param);
            compare(String(img.source), "image://standardiconprovider/paperclip:#FFFFFF" + data.param);
            tryCompare(img, "status", Image.Ready);
            fuzzyCompare(img.width, data.size, 0.01);
            fuzzyCompare(img.height, data.size, 0.01);
        }

        function test_highResVariantShownAtLogicalSize() {
            var img = createTemporaryObject(layeredComponent, stage, { name: "circle_filled", pixelRatio: 2 });
            tryCompare(img, "status", Image.Ready);
            compare(img.width, 28);   // the @2x file (56 px) at half size
        }

        function test_layeredWithBackground() {
            var img = createTemporaryObject(layeredComponent, stage,
                                            { name: "paperclip", color: "#00FF00", backgroundName: "circle_filled",
                                              backgroundColor: "#0000FF" });
            var overlay = findChild(img, "overlay");
            compare(String(img.source), "image://standardiconprovider/circle_filled:#0000FF");
            verify(overlay.visible);
            compare(String(overlay.source), "image://standardiconprovider/paperclip:#00FF00");
            tryCompare(img, "status", Image.Ready);
            tryCompare(overlay, "status", Image.Ready);
            compare(img.width, 28);
            compare(overlay.width, 20);
            compare(overlay.x, 4);
            // An explicit size fits the background into it while the glyph keeps its own size.
            img.width = 56; img.height = 56;
            compare(overlay.width, 20);
            compare(img.paintedWidth, 56);
        }

        function test_emptyNameRequestsNothing() {
            var img = createTemporaryObject(layeredComponent, stage);
            compare(String(img.source), "");
            var frame = createTemporaryObject(framedComponent, stage, { backgroundColor: "#112233" });
            compare(String(findChild(frame, "glyph").source), "");
            compare(String(frame.color), "#112233");
        }

        function test_framedImage() {
            var frame = createTemporaryObject(framedComponent, stage, { name: "paperclip", foregroundColor: "#F39200" });
            var glyph = findChild(frame, "glyph");
            compare(String(glyph.source), "image://standardiconprovider/paperclip:#F39200");
            tryCompare(glyph, "status", Image.Ready);
            compare(glyph.width, 20);
            compare(glyph.x, 10);
            compare(String(frame.color), "#000000");
            frame.backgroundColor = "";
            compare(String(frame.color), "#ffffff");
        }
    }
}
