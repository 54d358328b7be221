import QtQuick 2.9
import QtTest 1.2
import "qrc:/widgets"

// Open combo-box and popup-menu lists torn down with their widgets: the transient list must let go
// of its window without touching itself while it is being destroyed.
Item {
    id: scene
    width: 800
    height: 700

    Item { id: tovraWindow; property Item contentItem: scene }

    property int tornDown: 0

    MouseArea {
        id: outside
        x: 700; y: 600; width: 100; height: 100
        property int presses: 0
        onPressed: presses += 1
    }

    Component {
        id: hostComponent
        Item {
            property alias combo: combo
            property alias menu: menu
            Component.onDestruction: scene.tornDown += 1
            StandardComboBox { id: combo; x: 100; y: 40 }
            StandardPopupMenu { id: menu; x: 400; y: 40; title: "Sort by" }
        }
    }

    TestCase {
        name: "TransientItem"
        when: windowShown

        function openHost() {
            var host = hostComponent.createObject(scene);
            host.combo.comboItems = [["Small", 1], ["Medium", 2, true], ["Large", 3]];
            host.combo.loadItems();
            host.menu.comboItems = [["Name", "name"], ["Date", "date", true]];
            host.menu.loadItems();
            host.combo.expanded = true;
            host.menu.visible = true;
            verify(findChild(host.combo, "itemsList").visible);
            verify(findChild(host.menu, "itemsList").visible);
            return host;
        }

        function test_openListsTornDown() {
            tornDown = 0;
            for (var i = 0; i < 25; ++i) {
                var host = openHost();
                waitForRendering(scene);
                host.destroy();
                tryCompare(scene, "tornDown", i + 1);
                gc();
            }
            // The window still delivers presses, and a fresh pair still closes on an outside press.
            outside.presses = 0;
            mouseClick(scene, 750, 650);
            compare(outside.presses, 1);
            var last = openHost();
            mouseClick(scene, 750, 650);
            compare(outside.presses, 2);
            verify(!findChild(last.combo, "itemsList").visible);
            verify(!findChild(last.menu, "itemsList").visible);
            last.destroy();
            tryCompare(scene, "tornDown", 26);
        }

        // The widgets themselves destroyed while their lists are open, their host with them.
        function test_listsDestroyedWithoutHide() {
            tornDown = 0;
            var host = openHost();
            host.combo.destroy();
            host.menu.destroy();
            host.destroy();
            tryCompare(scene, "tornDown", 1);
            mouseClick(scene, 750, 650);
        }
    }
}
