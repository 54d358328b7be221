import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"

// TestCase itself is invisible: widgets go into this visible stage.
Item {
    id: testCase
    width: 800
    height: 600

TestCase {
    name: "StandardButton"
    when: windowShown

    Component { id: buttonComponent; StandardButton {} }
    Component { id: modalComponent; ModalMsgButton {} }
    Component {
        id: holderComponent
        Item {
            width: 500
            height: 200
            property alias button: inner
            StandardButton { id: inner; fillParent: true }
        }
    }

    function part(item, name) {
        var found = findChild(item, name);
        verify(found, "no child " + name);
        return found;
    }

    function test_defaultsAndHover() {
        var b = createTemporaryObject(buttonComponent, testCase, { btnLabelText: "OK" });
        var outer = part(b, "outerborder");
        compare(outer.width, 100);
        compare(outer.height, 30);
        compare(outer.border.width, 1);
        compare(String(outer.border.color), "#999999");
        compare(b.width, 100);
        compare(b.height, 40);
        mouseMove(b, b.width / 2, b.height / 2);
        tryCompare(outer.border, "width", 2);
        mouseMove(testCase, 700, 500);
        tryCompare(outer.border, "width", 1);
    }

    function test_styleSizes_data() {
        return [
            { tag: "normal", style: "normal", w: 100, h: 30, rootH: 40, pt: 10 },
            { tag: "large", style: "large", w: 120, h: 40, rootH: 60, pt: 12 },
            { tag: "login", style: "login", w: 360, h: 40, rootH: 40, pt: 14 },
            { tag: "video", style: "video", w: 300, h: 40, rootH: 40, pt: 14 },
        ];
    }
    function test_styleSizes(data) {
        var b = createTemporaryObject(buttonComponent, testCase, { btnLabelText: "Go", style: data.style });
        var outer = part(b, "outerborder");
        compare(outer.width, data.w);
        compare(outer.height, data.h);
        compare(b.height, data.rootH);
        compare(part(b, "labelTxt").font.pointSize, data.pt);
    }

    function test_borderWidths_data() {
        return [
            { tag: "thin any style", borderStyle: "thin", style: "login", plain: 1, hover: 2 },
            { tag: "thick normal", borderStyle: "thick", style: "normal", plain: 2, hover: 3 },
            { tag: "thick large", borderStyle: "thick", style: "large", plain: 3, hover: 4 },
            { tag: "thick video", borderStyle: "thick", style: "video", plain: 3, hover: 4 },
        ];
    }
    function test_borderWidths(data) {
        var b = createTemporaryObject(buttonComponent, testCase,
                                      { style: data.style, borderStyle: data.borderStyle });
        compare(b.borderWidth(false), data.plain);
        compare(b.borderWidth(true), data.hover);
    }

    function test_widthFollowsLongLabel() {
        var b = createTemporaryObject(buttonComponent, testCase,
                                      { btnLabelText: "A rather long label for a button" });
        var label = part(b, "labelRect");
        verify(label.width + 60 > 100);
        compare(part(b, "outerborder").width, label.width + 60);
    }

    function test_clickEmitsLabel_data() {
        return [ { tag: "label", text: "Send" }, { tag: "empty label", text: "" } ];
    }
    function test_clickEmitsLabel(data) {
        var b = createTemporaryObject(buttonComponent, testCase, { btnLabelText: data.text });
        compare(part(b, "outerborder").width, 100);
        var spy = createTemporaryObject(spyComponent, testCase, { target: b, signalName: "clicked" });
        mouseClick(b);
        compare(spy.count, 1);
        compare(spy.signalArguments[0][0], data.text);
    }

    Component { id: spyComponent; SignalSpy {} }

    Component {
        id: keyedButton
        StandardButton {
            property int tabs: 0
            btnLabelText: "Keys"
            enabled: false
            Keys.onTabPressed: tabs += 1
        }
    }

    function test_disabledLookAndKeys() {
        var b = createTemporaryObject(keyedButton, testCase);
        var outer = part(b, "outerborder");
        compare(String(part(b, "labelTxt").color), "#cccccc");
        compare(String(outer.border.color), "#cccccc");
        var spy = createTemporaryObject(spyComponent, testCase, { target: b, signalName: "clicked" });
        mouseMove(b, b.width / 2, b.height / 2);
        mouseClick(b);
        compare(spy.count, 0);
        compare(outer.border.width, 1);
        compare(part(b, "mouseArea").cursorShape, Qt.ArrowCursor);
        b.forceActiveFocus();
        keyClick(Qt.Key_Tab);
        compare(b.tabs, 1);
    }

    function test_primaryBorder() {
        var b = createTemporaryObject(buttonComponent, testCase, { primary: true });
        compare(String(part(b, "outerborder").border.color), "#f39200");
        b.enabled = false;
        compare(String(part(b, "outerborder").border.color), "#cccccc");
    }

    function test_iconVariants() {
        var b = createTemporaryObject(buttonComponent, testCase,
                                      { btnLabelText: "Call", btnLabelIcon: "qrc:/images/phone_active.png" });
        var icon = part(b, "labelicon");
        compare(String(icon.source), "qrc:/images/phone_active.png");
        mouseMove(b, b.width / 2, b.height / 2);
        tryCompare(icon, "source", "qrc:/images/phone_hover.png");
        mouseMove(testCase, 700, 500);
        tryCompare(icon, "source", "qrc:/images/phone_active.png");
        b.enabled = false;
        compare(String(icon.source), "qrc:/images/phone_inactive.png");
        b.enabled = true;
        compare(String(icon.source), "qrc:/images/phone_active.png");
        b.btnLabelIcon = "qrc:/images/paperclip.png";
        b.enabled = false;
        compare(String(icon.source), "qrc:/images/paperclip.png");
    }

    function test_iconSizeSetOnceAtCreation() {
        var b = createTemporaryObject(buttonComponent, testCase,
                                      { btnLabelText: "Text", btnLabelIcon: "qrc:/images/paperclip.png",
                                        btnLabelIconHeight: 35, btnLabelIconWidth: 0 });
        var icon = part(b, "labelicon");
        compare(icon.height, 35);
        compare(icon.width, 0);
        // A zero-wide icon takes no place and no spacing: the text stands alone.
        tryCompare(part(b, "labelRect"), "width", part(b, "labelTxt").width);
        b.btnLabelIconWidth = 20;
        compare(icon.width, 0);
    }

    function test_iconAndTextLayout() {
        var b = createTemporaryObject(buttonComponent, testCase,
                                      { btnLabelText: "Attach", btnLabelIcon: "qrc:/images/paperclip.png" });
        var icon = part(b, "labelicon");
        tryCompare(icon, "status", Image.Ready);
        tryCompare(part(b, "labelRect"), "width", icon.width + 8 + part(b, "labelTxt").width);
    }

    function test_fillParentFollowsParent() {
        var holder = createTemporaryObject(holderComponent, testCase);
        var b = holder.button;
        compare(b.width, 500);
        compare(part(b, "outerborder").width, 480);
        holder.width = 300;
        compare(b.width, 300);
        compare(part(b, "outerborder").width, 280);
    }

    function test_longLabelOverflowsCentred() {
        var b = createTemporaryObject(buttonComponent, testCase,
                                      { btnFixedWidth: 60, btnLabelText: "Much too long for sixty pixels" });
        var outer = part(b, "outerborder");
        var label = part(b, "labelRect");
        compare(outer.width, 60);
        verify(label.width > 60);
        fuzzyCompare(label.x, (60 - label.width) / 2, 0.5);
        compare(part(b, "labelTxt").elide, Text.ElideNone);
    }

    Component {
        id: hiddenHolder
        Item {
            property alias button: hidden
            visible: false
            StandardButton { id: hidden; btnLabelText: "Hidden" }
        }
    }

    function test_hiddenButtonHasNoHeight() {
        var holder = createTemporaryObject(hiddenHolder, testCase);
        compare(holder.button.height, 0);
        holder.visible = true;
        compare(holder.button.height, 40);
    }

    function test_unknownStyleIsUndefined() {
        var b = createTemporaryObject(buttonComponent, testCase, { style: "huge" });
        compare(b.btnHeight(), undefined);
        compare(b.btnFontSize(), undefined);
        compare(b.btnMinWidth(), undefined);
        compare(b.borderWidth(false), 1);   // thin borders do not look at the style
        b.borderStyle = "thick";
        compare(b.borderWidth(false), undefined);
    }

    // ModalMsgButton

    function test_modalDefaults() {
        var b = createTemporaryObject(modalComponent, testCase, { btnLabelText: "OK" });
        var outer = part(b, "outerborder");
        compare(b.height, outer.height);
        compare(outer.height, 30);
        compare(b.btnPadding(), 0);
        b.noBtnPadding = false;
        compare(b.height, 40);
    }

    function test_modalLargeSizes() {
        var b = createTemporaryObject(modalComponent, testCase, { style: "large" });
        compare(b.btnHeight(), 50);
        compare(b.btnFontSize(), 11);
    }

    function test_modalHoverWithoutRollover() {
        var b = createTemporaryObject(modalComponent, testCase,
                                      { btnLabelText: "OK", borderStyle: "none" });
        var outer = part(b, "outerborder");
        compare(outer.border.width, 0);
        mouseMove(b, b.width / 2, b.height / 2);
        tryCompare(b, "hoverState", true);
        compare(outer.border.width, 0);
        compare(part(b, "overlay").opacity, 0);
        mouseMove(testCase, 700, 500);
        tryCompare(b, "hoverState", false);
    }

    Component {
        id: modalHolder
        Item {
            width: 400
            height: 100
            property alias button: modal
            ModalMsgButton {
                id: modal
                btnLabelText: "Continue"
                style: "large"
                fillParent: true
                borderStyle: "none"
                rolloverEnabled: true
                textBackgroundButton: true
                btnColor: "#F39200"
                btnRolloverColor: "#000000"
            }
        }
    }

    function test_modalAsTheProgramUsesIt() {
        var holder = createTemporaryObject(modalHolder, testCase);
        var b = holder.button;
        var outer = part(b, "outerborder");
        var overlay = part(b, "overlay");
        compare(b.width, 400);
        compare(outer.width, 400);
        compare(outer.height, 50);
        compare(b.height, 50);
        compare(outer.border.width, 0);
        compare(overlay.opacity, 0);
        compare(String(overlay.color), "#000000");
        var spy = createTemporaryObject(spyComponent, testCase, { target: b, signalName: "clicked" });
        mouseMove(b, 200, 25);
        tryCompare(overlay, "opacity", 0.1);
        compare(outer.border.width, 0);
        mouseClick(b, 200, 25);
        compare(spy.count, 1);
        compare(spy.signalArguments[0][0], "Continue");
    }

    function test_modalFontWeightAndSpacing() {
        var b = createTemporaryObject(modalComponent, testCase,
                                      { btnLabelText: "Ok", btnCustomFontWeight: Font.DemiBold,
                                        btnCustomFontSpacing: 1.5 });
        var text = part(b, "labelTxt");
        compare(text.font.weight, Font.DemiBold);
        compare(text.font.letterSpacing, 1.5);
        b.boldText = true;
        compare(text.font.weight, Font.Bold);
    }
}
}
