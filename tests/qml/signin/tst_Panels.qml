import QtQuick 2.15
import QtTest 1.2
import "qrc:/signin"
import "qrc:/style.js" as TovraStyle

Item {
    id: scene
    width: 800
    height: 800

    Component {
        id: inputPanelComponent
        TovraInputPanel {}
    }

    Component {
        id: popupComponent
        TovraPopupPanel { visible: true }
    }

    SignalSpy { id: backSpy; signalName: "goBack" }
    SignalSpy { id: mainSpy; signalName: "mainLinkClicked" }
    SignalSpy { id: secondarySpy; signalName: "secondaryLinkClicked" }
    SignalSpy { id: closedSpy; signalName: "closed" }

    TestCase {
        name: "TovraInputPanel"
        when: windowShown

        function make(props) {
            var panel = createTemporaryObject(inputPanelComponent, scene, props || {});
            backSpy.target = panel;
            backSpy.clear();
            return panel;
        }

        function test_defaults() {
            var panel = make();
            compare(panel.width, 500);
            compare(panel.height, 500);
            compare(findChild(panel, "header").text, "PLACEHOLDER");
            verify(!findChild(panel, "backButton").visible);
            verify(!findChild(panel, "backButtonText").visible);
            mouseClick(panel, TovraStyle.zoom(14) + 4, TovraStyle.zoom(15) + 7);
            mouseClick(panel, TovraStyle.zoom(14) + 20, TovraStyle.zoom(15) + 7);
            compare(backSpy.count, 0);
        }

        function test_backControl() {
            var panel = make();
            panel.backBtnEnable = true;
            verify(findChild(panel, "backButton").visible && findChild(panel, "backButtonText").visible);
            mouseClick(findChild(panel, "backButton"));
            compare(backSpy.count, 1);
            mouseClick(findChild(panel, "backButtonText"));
            compare(backSpy.count, 2);
            verify(panel.visible);   // going back is the host's business
            panel.backBtnEnable = false;
            verify(!findChild(panel, "backButton").visible && !findChild(panel, "backButtonText").visible);
        }

        function test_divisionColour() {
            var panel = make({ "border.color": "#CDCDCD" });
            verify(Qt.colorEqual(findChild(panel, "headerDivision").color, "#CDCDCD"));
            panel.border.color = "#FFFFFF";
            verify(Qt.colorEqual(findChild(panel, "headerDivision").color, "#FFFFFF"));
            panel.headerDivisionColor = "#FF0000";
            panel.border.color = "#00FF00";
            verify(Qt.colorEqual(findChild(panel, "headerDivision").color, "#FF0000"));
            compare(findChild(panel, "headerDivision").width, panel.width);
        }

        function test_longHeaderIsNotWrapped() {
            var panel = make({ headerText: "A HEADER FAR TOO LONG TO FIT ON THE CARD OF FIVE HUNDRED PIXELS" });
            var header = findChild(panel, "header");
            verify(header.width > panel.width);
            compare(header.lineCount, 1);
            fuzzyCompare(header.x + header.width / 2, panel.width / 2, 1);
        }
    }

    TestCase {
        name: "TovraPopupPanel"
        when: windowShown

        function make(props) {
            var popup = createTemporaryObject(popupComponent, scene, props || {});
            var spies = [mainSpy, secondarySpy, closedSpy];
            for (var i = 0; i < spies.length; ++i) {
                spies[i].target = popup;
                spies[i].clear();
            }
            return popup;
        }
        function gap(popup, upper, lower) {
            var u = findChild(popup, upper), l = findChild(popup, lower);
            return l.y - (u.y + u.height);
        }

        function test_defaultsAndHiddenStart() {
            var hidden = createTemporaryObject(popupComponent, scene, { visible: false });
            verify(!hidden.visible);
            var popup = make();
            compare(popup.width, 480);
            compare(popup.height, 675);
            compare(findChild(popup, "header").text, "HEADER TEXT");
            compare(findChild(popup, "popupSubject").text, "SUBJECT TEXT");
            compare(findChild(popup, "popupBodyMain").text, "BODY TEXT");
            compare(findChild(popup, "popupBodySecondary").text, "SUB-BODY TEXT");
        }

        function test_pictureMovesTheSubject_data() {
            return [
                { tag: "no picture", source: "", above: "header", gap: TovraStyle.zoom(100) },
                { tag: "picture", source: "qrc:///images/ic-help.png", above: "headerImage", gap: TovraStyle.zoom(45) },
                { tag: "missing picture keeps its slot", source: "qrc:///images/none.png", above: "headerImage",
                  gap: TovraStyle.zoom(45) }
            ];
        }

        function test_pictureMovesTheSubject(data) {
            var popup = make({ headerImageResource: data.source });
            compare(findChild(popup, "headerImage").visible, data.source !== "");
            compare(gap(popup, data.above, "popupSubject"), data.gap);
        }

        function test_emptyMainBodyMovesTheSecondaryUp() {
            var popup = make({ popupBodyMainText: "" });
            verify(!findChild(popup, "popupBodyMain").visible);
            compare(gap(popup, "popupSubject", "popupBodySecondary"), TovraStyle.zoom(41));
            popup.popupBodyMainText = "back";
            compare(gap(popup, "popupBodyMain", "popupBodySecondary"), TovraStyle.zoom(41));
        }

        function test_linkFlags_data() {
            return [
                { tag: "main, link", main: true, isLink: true, count: 1 },
                { tag: "main, no link", main: true, isLink: false, count: 0 },
                { tag: "secondary, link", main: false, isLink: true, count: 1 },
                { tag: "secondary, no link, underlined", main: false, isLink: false, count: 0, underline: true }
            ];
        }

        function test_linkFlags(data) {
            var text = "Read <a href=\"https://example.invalid/\">the page</a> first";
            var props = data.main ? { popupBodyMainText: text, popupBodyMainIsLink: data.isLink,
                                      popupBodyMainUnderline: !!data.underline }
                                  : { popupBodySecondaryText: text, popupBodySecondaryIsLink: data.isLink,
                                      popupBodySecondaryUnderline: !!data.underline };
            var popup = make(props);
            var item = findChild(popup, data.main ? "popupBodyMain" : "popupBodySecondary");
            var spy = data.main ? mainSpy : secondarySpy;
            // Once on the plain text, once on the anchor: each click counts once, or not at all.
            mouseClick(item, 2, 2);
            item.linkActivated("https://example.invalid/");
            compare(spy.count, data.isLink ? 1 + 1 : 0);
            spy.clear();
            var anchorAt = item.width / 2;
            mouseClick(item, anchorAt, item.height / 4);
            compare(spy.count, data.count);
            compare(mainSpy.count + secondarySpy.count, data.count);
        }

        function test_closeHidesBeforeSignalling() {
            var popup = make();
            var seenVisible = null;
            popup.closed.connect(function () { seenVisible = popup.visible; });
            mouseClick(findChild(popup, "closeButton"));
            compare(closedSpy.count, 1);
            compare(seenVisible, false);
            popup.visible = true;
            popup.visible = false;
            compare(closedSpy.count, 1);   // a host hiding it directly gets no signal
        }
    }
}
