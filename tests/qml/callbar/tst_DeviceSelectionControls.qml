import QtQuick 2.15
import QtTest 1.2
import "qrc:/calls"
import TovraTest 1.0

Item {
    id: scene
    width: 900
    height: 700

    // Where the call window puts the row, shown as if the settings flag were on.
    DeviceSelectionControls {
        id: controls
        x: 20
        y: 39
    }

    TestCase {
        name: "DeviceSelectionControls"
        when: windowShown

        readonly property var kinds: ({
            camera: { area: "avCameraSelectionMouseArea", menu: "cameraSelectionMenu",
                      icon: "ic-select-camera", title: "Select Camera" },
            microphone: { area: "avMicrophoneSelectionMouseArea", menu: "microphoneSelectionMenu",
                          icon: "ic-select-mic", title: "Select Microphone" },
            speaker: { area: "avSpeakerSelectionMouseArea", menu: "speakerSelectionMenu",
                       icon: "ic-select-speaker", title: "Select Speaker" }
        })

        function init() {
            avDeviceSelectionHelper.resetStandIn();
            avDeviceSelectionHelper.availableCameras = ["/dev/video0", "/dev/video2"];
            avDeviceSelectionHelper.cameraDescriptions = ["Built-in Camera", "USB Camera"];
            avDeviceSelectionHelper.availableMicrophones = ["Headset Mic", "Internal Mic"];
            avDeviceSelectionHelper.defaultMicrophone = "Internal Mic";
            avDeviceSelectionHelper.availableSpeakers = ["Headphones", "Speakers"];
            avDeviceSelectionHelper.defaultSpeaker = "Headphones";
            mouseMove(scene, 880, 680);
        }

        function cleanup() {
            for (var kind in kinds)
                menu(kind).visible = false;
        }

        function area(kind) { return findChild(controls, kinds[kind].area); }
        function menu(kind) { return findChild(controls, kinds[kind].menu); }
        function row(kind, i) { return findChild(menu(kind).popupItem, "row" + i); }

        // As a pointer does: onto the item, then a click. A bare click would leave the item
        // hovered with no hover to end it.
        function click(item) {
            mouseMove(item, item.width / 2, item.height / 2);
            mouseClick(item);
        }

        // Opens a menu by its button and waits until its entries are laid out.
        function open(kind) {
            click(area(kind));
            tryCompare(menu(kind).popupItem, "visible", true);
            var m = menu(kind);
            tryVerify(function () {
                for (var i = 1; i < m.comboItems.length; ++i) {
                    if (row(kind, i).y <= row(kind, i - 1).y)
                        return false;
                }
                return true;
            }, TimeScale.scaledMs(5000), "entries laid out");
        }

        // [label, value, ticked] of every entry, as the menu shows them.
        function entries(kind) {
            var m = menu(kind);
            var out = [];
            for (var i = 0; i < m.comboItems.length; ++i)
                out.push([m.comboItems[i][0], m.comboItems[i][1], m.selectedIndex === i]);
            return out;
        }

        function lit(kind) {
            var a = area(kind);
            var highlight = findChild(a, "highlight");
            var on = Qt.colorEqual(highlight.color, "#F39200");
            verify(on || Qt.colorEqual(highlight.color, "transparent"));
            var strip = findChild(a, "strip");
            if (strip)
                verify(Qt.colorEqual(strip.color, highlight.color), kind + " strip follows");
            var icon = findChild(a, "icon");
            compare(icon.source.toString(), "qrc:///images/" + kinds[kind].icon + (on ? "-on" : "-off") + ".png");
            return on;
        }

        function test_geometry() {
            compare(controls.width, 158);
            compare(controls.height, 32);
            compare(controls.border.width, 1);
            verify(Qt.colorEqual(controls.border.color, "#6c6c6c"));
            compare(controls.radius, 4);
            compare(area("camera").x, 0);
            compare(area("microphone").x, 53);
            compare(area("speaker").x, 106);
            // The lit area is rounded only at the row's outer ends.
            compare(findChild(area("camera"), "highlight").radius, 4);
            compare(findChild(area("microphone"), "highlight").radius, 0);
            compare(findChild(area("speaker"), "highlight").radius, 4);
            compare(findChild(area("camera"), "strip").x, 48);
            compare(findChild(area("speaker"), "strip").x, 0);
            verify(findChild(area("microphone"), "strip") === null);
            var sizes = { camera: [18, 12], microphone: [14, 19], speaker: [22, 15] };
            for (var kind in sizes) {
                var icon = findChild(area(kind), "icon");
                tryCompare(icon, "status", Image.Ready);
                compare([icon.implicitWidth, icon.implicitHeight], sizes[kind], kind);
            }
        }

        // Before any choice: sound ticks the system default, the camera nothing.
        function test_menusBeforeAnyChoice_data() {
            return [
                { tag: "camera", kind: "camera",
                  want: [["Built-in Camera", "/dev/video0", false], ["USB Camera", "/dev/video2", false]] },
                { tag: "microphone", kind: "microphone",
                  want: [["Headset Mic", "Headset Mic", false], ["Internal Mic", "Internal Mic", true]] },
                { tag: "speaker", kind: "speaker",
                  want: [["Headphones", "Headphones", true], ["Speakers", "Speakers", false]] }
            ];
        }

        function test_menusBeforeAnyChoice(data) {
            open(data.kind);
            compare(avDeviceSelectionHelper.calls, ["refresh"]);
            compare(entries(data.kind), data.want);
            var m = menu(data.kind);
            compare(m.title, kinds[data.kind].title);
            verify(m.callingTheme);
            compare(m.alignment, "left");
            compare(findChild(m.popupItem, "headerText").text, kinds[data.kind].title);
            compare(findChild(row(data.kind, 1), "linetxt").text, data.want[1][0]);
            // The popup hangs below its button, the lip under the button's centre.
            var a = area(data.kind);
            var p = m.popupItem.parent.mapFromItem(a, a.width / 2, a.height);
            compare(m.popupItem.y, p.y + 13);
            compare(m.popupItem.x, p.x - 28);
        }

        // A choice in place wins over the default; one no longer listed ticks nothing.
        function test_deviceInUse_data() {
            return [
                { tag: "chosen camera", kind: "camera", set: { selectedCamera: "/dev/video2" }, ticked: 1 },
                { tag: "camera id, not description", kind: "camera", set: { selectedCamera: "USB Camera" }, ticked: -1 },
                { tag: "chosen microphone", kind: "microphone", set: { selectedMicrophone: "Headset Mic" }, ticked: 0 },
                { tag: "chosen speaker", kind: "speaker", set: { selectedSpeaker: "Speakers" }, ticked: 1 },
                { tag: "microphone gone", kind: "microphone", set: { selectedMicrophone: "Old Mic" }, ticked: -1 },
                { tag: "default not listed", kind: "speaker", set: { defaultSpeaker: "HDMI" }, ticked: -1 },
                { tag: "no cameras", kind: "camera", set: { availableCameras: [], cameraDescriptions: [] },
                  ticked: -1, count: 0 },
                { tag: "no microphones", kind: "microphone", set: { availableMicrophones: [] }, ticked: -1, count: 0 }
            ];
        }

        function test_deviceInUse(data) {
            for (var key in data.set)
                avDeviceSelectionHelper[key] = data.set[key];
            open(data.kind);
            compare(menu(data.kind).selectedIndex, data.ticked);
            var count = data.count === undefined ? 2 : data.count;
            compare(menu(data.kind).comboItems.length, count);
            if (count === 0) {
                // Only the title shows.
                verify(findChild(menu(data.kind).popupItem, "headerText").visible);
                verify(row(data.kind, 0) === null);
            }
        }

        function test_choosingReachesTheHelper_data() {
            return [
                { tag: "camera", kind: "camera", pick: 1, call: "selectCamera:/dev/video2",
                  applied: ["camera:/dev/video2"] },
                { tag: "microphone", kind: "microphone", pick: 0, call: "selectMicrophone:Headset Mic",
                  applied: ["microphone:Headset Mic"] },
                { tag: "speaker", kind: "speaker", pick: 1, call: "selectSpeaker:Speakers",
                  applied: ["speaker:Speakers"] },
                // The default is passed on by name; the helper takes it as a choice of its own.
                { tag: "the ticked default", kind: "speaker", pick: 0, call: "selectSpeaker:Headphones",
                  applied: ["speaker:Headphones"] }
            ];
        }

        function test_choosingReachesTheHelper(data) {
            open(data.kind);
            click(findChild(row(data.kind, data.pick), "rowMouseArea"));
            compare(avDeviceSelectionHelper.calls, ["refresh", data.call]);
            compare(avDeviceSelectionHelper.applied, data.applied);
            // The menu stays open with the tick on the chosen entry.
            compare(menu(data.kind).selectedIndex, data.pick);
            verify(menu(data.kind).visible);
            verify(findChild(row(data.kind, data.pick), "callingThemeCheckmark").visible);
        }

        function test_choosingTheChosenChangesNothing() {
            avDeviceSelectionHelper.selectedCamera = "/dev/video0";
            open("camera");
            click(findChild(row("camera", 0), "rowMouseArea"));
            compare(avDeviceSelectionHelper.calls, ["refresh", "selectCamera:/dev/video0"]);
            compare(avDeviceSelectionHelper.applied, []);
            compare(menu("camera").selectedIndex, 0);
        }

        // Lit while hovered or open: orange area and the bright glyph; the others stay dark.
        function test_litButtons() {
            verify(!lit("camera") && !lit("microphone") && !lit("speaker"));
            mouseMove(area("microphone"), 26, 16);
            verify(lit("microphone"));
            verify(!lit("camera") && !lit("speaker"));
            click(area("microphone"));
            mouseMove(scene, 880, 680);
            verify(menu("microphone").visible);
            verify(lit("microphone"), "lit while its menu is open");
            verify(!lit("camera") && !lit("speaker"));
            // A press outside closes the menu and the button goes dark.
            mousePress(scene, 880, 680);
            mouseRelease(scene, 880, 680);
            tryCompare(menu("microphone"), "visible", false);
            verify(!lit("microphone"));
        }

        // A click on the button of an open menu closes it with the press and reopens it rebuilt.
        function test_clickOnOpenMenuRebuilds() {
            open("speaker");
            compare(menu("speaker").comboItems.length, 2);
            avDeviceSelectionHelper.availableSpeakers = ["Headphones", "Speakers", "HDMI"];
            avDeviceSelectionHelper.selectedSpeaker = "HDMI";
            open("speaker");
            verify(menu("speaker").visible);
            compare(entries("speaker"), [["Headphones", "Headphones", false], ["Speakers", "Speakers", false],
                                         ["HDMI", "HDMI", true]]);
            compare(avDeviceSelectionHelper.calls, ["refresh", "refresh"]);
        }

        // An open menu does not follow later device changes.
        function test_openMenuKeepsItsList() {
            open("microphone");
            avDeviceSelectionHelper.availableMicrophones = ["USB Mic"];
            avDeviceSelectionHelper.devicesChanged();
            compare(entries("microphone"), [["Headset Mic", "Headset Mic", false],
                                            ["Internal Mic", "Internal Mic", true]]);
        }
    }
}
