import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"

Item {
    id: scene
    width: 800
    height: 600

    MouseArea {
        id: beneath
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        property int presses: 0
        property int wheels: 0
        onPressed: presses += 1
        onWheel: wheels += 1
    }

    Item {
        id: container
        x: 200
        width: 600
        height: 600

        TovraDrawer {
            id: drawer
            MouseArea {
                id: content
                x: 100; y: 100; width: 50; height: 50
                property int clicks: 0
                onClicked: clicks += 1
            }
        }

        TovraDrawerWithStandardHeader {
            id: headerDrawer
            title: "Settings"
            contentData: Rectangle { id: body; width: 10; height: 2000 }
        }
    }

    SignalSpy { id: openedSpy; target: drawer; signalName: "drawerOpened" }
    SignalSpy { id: closedSpy; target: drawer; signalName: "drawerClosed" }
    SignalSpy { id: headerClosedSpy; target: headerDrawer; signalName: "drawerClosed" }

    TestCase {
        name: "TovraDrawer"
        when: windowShown

        function blocked() { return tovraWindow.dragDropArea.blockers.indexOf("drawer") >= 0; }

        function settleClosed(d) {
            d.closeDrawer();
            tryCompare(d, "visible", false);
        }

        function init() {
            settleClosed(drawer);
            settleClosed(headerDrawer);
            openedSpy.clear();
            closedSpy.clear();
            headerClosedSpy.clear();
            beneath.presses = 0;
            beneath.wheels = 0;
            content.clicks = 0;
        }

        function test_createdClosed() {
            var fresh = Qt.createQmlObject('import "qrc:/widgets"; TovraDrawer {}', container);
            compare(fresh.visible, false);
            compare(fresh.x, -365);
            compare(fresh.opacity, 1);
            compare(fresh.width, container.width);
            compare(fresh.height, container.height);
            fresh.destroy();
        }

        function test_openThenClose() {
            drawer.openDrawer();
            compare(openedSpy.count, 1);
            verify(drawer.visible);
            verify(tovraWindow.rightSideOverlay.visible);
            verify(tovraWindow.leftSideOverlay.visible);
            verify(blocked());
            tryCompare(drawer, "x", 0);
            tryCompare(drawer, "opacity", 1);

            drawer.closeDrawer();
            // Overlays and blocker go at once; the slide takes its time.
            verify(!blocked());
            verify(!tovraWindow.rightSideOverlay.visible);
            verify(!tovraWindow.leftSideOverlay.visible);
            verify(drawer.visible);
            compare(closedSpy.count, 0);
            closedSpy.wait();
            compare(closedSpy.count, 1);
            verify(!drawer.visible);
            compare(drawer.x, -365);
            compare(drawer.opacity, 0);
        }

        function test_openWhileClosing() {
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
            drawer.closeDrawer();
            tryVerify(function () { return drawer.x < -20; });
            drawer.openDrawer();
            compare(openedSpy.count, 2);
            verify(drawer.visible);
            tryCompare(drawer, "x", 0);
            tryCompare(drawer, "opacity", 1);
            compare(closedSpy.count, 0);
            verify(blocked());
        }

        function test_closeWhileOpening() {
            drawer.openDrawer();
            tryVerify(function () { return drawer.x > -300; });
            drawer.closeDrawer();
            compare(drawer.opacity, 1);   // the fade-out starts from full opacity
            closedSpy.wait();
            verify(!drawer.visible);
            compare(drawer.x, -365);
        }

        function test_closeClosedDrawerReportsAgain() {
            drawer.closeDrawer();
            closedSpy.wait();
            compare(closedSpy.count, 1);
            verify(!drawer.visible);
        }

        function test_closingAnyDrawerClearsSharedBlock() {
            drawer.openDrawer();
            headerDrawer.openDrawer();
            headerDrawer.closeDrawer();
            verify(!blocked());
            verify(!tovraWindow.rightSideOverlay.visible);
        }

        function test_bareBackgroundSwallowsInput() {
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
            mouseClick(drawer, 300, 300);
            mouseClick(drawer, 300, 300, Qt.RightButton);
            mouseWheel(drawer, 300, 300, 0, -120);
            compare(beneath.presses, 0);
            compare(beneath.wheels, 0);
            mouseClick(content);
            compare(content.clicks, 1);
        }

        function test_standardHeaderLayout() {
            var header = findChild(headerDrawer, "header");
            var divider = findChild(headerDrawer, "divider");
            var scroll = findChild(headerDrawer, "scrollView");
            compare(header.height, 70);
            compare(divider.height, 1);
            compare(scroll.y, 70 + 1 + 20);
            compare(headerDrawer.viewportHeight, 600 - 70 - 1 - 20);
            compare(headerDrawer.viewportWidth, 600);
            headerDrawer.topPadding = 0;
            tryCompare(scroll, "y", 71);
            compare(headerDrawer.viewportHeight, 600 - 71);
            headerDrawer.topPadding = 20;
            compare(body.parent.parent, scroll.contentItem);
            compare(findChild(headerDrawer, "drawerTitle").text, "Settings");
            compare(findChild(headerDrawer, "drawerTitle").textFormat, Text.PlainText);
            compare(findChild(headerDrawer, "drawerTitle").font.pixelSize, 18);
        }

        function test_backArrowCloses() {
            headerDrawer.openDrawer();
            tryCompare(headerDrawer, "x", 0);
            var back = findChild(headerDrawer, "backButton");
            tryCompare(back, "status", Image.Ready);
            mouseClick(back);
            headerClosedSpy.wait();
            verify(!headerDrawer.visible);
        }
    }
}
