import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/filemessages"

Item {
    id: stage
    width: 900
    height: 700

    // What lies under the dialog: it must see no press, hover or wheel turn while the dialog is up.
    MouseArea {
        id: below
        property int presses: 0
        property int wheels: 0
        anchors.fill: parent
        hoverEnabled: true
        onPressed: presses += 1
        onWheel: wheels += 1
    }

    Component { id: dialogComponent; FileUploadShareDialog { visible: false } }

    WarningWatch { id: warnings }

    TestCase {
        name: "FileUploadShareDialog"
        when: windowShown

        property var dialog: null

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraWindow.resetRecords();
            filePrepareModel.reset();
            secureRoomModel.clearConvos();
            oneToOneModel.clearConvos();
            secureRoomModel.addConvo("room-1", "Design");
            secureRoomModel.addConvo("room-2", "Launch <b>crew</b>");
            oneToOneModel.addConvo("convo-1", "alice");
            oneToOneModel.addConvo("convo-2", "bob");
            convoActivator.reset();
            convoActivator.openConvo("room-1", "synced");
            convoActivator.currentConvoName = "Design";
            below.presses = 0;
            below.wheels = 0;
            dialog = createTemporaryObject(dialogComponent, stage);
            verify(dialog !== null);
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function part(name) { return findChild(dialog, name); }
        function title() { return part("uploadDialogTitle").text; }
        function picker() { return part("roomSelector"); }
        function pickerField() { return findChild(picker(), "filterInput"); }
        function blockers() { return tovraWindow.dragDropArea.blockers; }

        // Files made on disk and prepared as the controller prepares a drop.
        function prepare(names) {
            var urls = [];
            for (var i = 0; i < names.length; ++i) {
                var name = names[i];
                urls.push(/\.(png|jpg)$/.test(name)
                          ? filePrepareModel.makePicture(name, 300, 150, "#3366aa")
                          : filePrepareModel.makeFile(name));
            }
            verify(filePrepareModel.addFiles(urls));
            compare(filePrepareModel.count, names.length);
        }

        function clickUpload() { mouseClick(part("uploadBtn")); }
        function clickCancel() { mouseClick(part("cancelBtn")); }

        // The accepted uploads as "name>conversation".
        function sent() {
            return filePrepareModel.accepted.map(function (a) {
                return a.newFileNameFile + ">" + a.convo;
            });
        }

        function pick(label) {
            if (!picker().expanded)
                mouseClick(pickerField());
            verify(picker().expanded);
            var list = findChild(picker(), "repeaterItem");
            // Rows the view has not laid out yet take no press.
            waitForItemPolished(list);
            var item = null;
            tryVerify(function () {
                for (var i = 0; i < list.count; ++i) {
                    var candidate = list.itemAtIndex(i);
                    if (candidate && candidate.label === label && candidate.height > 0) {
                        item = candidate;
                        return list.mapFromItem(candidate, 0, 0).y >= 0;
                    }
                }
                return false;
            });
            mouseClick(item, 100, 12);
            verify(!picker().expanded);
            compare(picker().selectedLabel, label);
        }

        function test_oneFile() {
            prepare(["holiday.png"]);
            dialog.show();
            verify(dialog.visible);
            compare(title(), "Upload a File");
            compare(blockers(), ["uploaddialog"]);
            compare(part("fileName").text, "holiday.png");
            compare(part("fileName").placeholderText, "holiday.png");
            // The name is selected, so typing replaces it.
            verify(part("fileName").activeFocus);
            compare(part("fileName").selectedText, "holiday.png");
            var preview = part("previewImg");
            // Image sources come back with the provider's name in lower case.
            compare(String(preview.source), ("image://filePrepareImgServer/" + filePrepareModel.get(0, "image")).toLowerCase());
            tryCompare(preview, "status", Image.Ready);
            compare(preview.height, 100);
            compare(preview.width, 200);

            clickUpload();
            compare(filePrepareModel.calls, [[0, "newFileNameFile", "holiday.png"], [0, "convo", "room-1"],
                                             [0, "accepted", true]]);
            compare(sent(), ["holiday.png>room-1"]);
            verify(!dialog.visible);
            compare(blockers(), []);
        }

        function test_threeFiles() {
            prepare(["a.png", "notes.txt", "c.pdf"]);
            dialog.show();
            compare(title(), "Upload a File: 1 of 3");
            clickUpload();
            compare(title(), "Upload a File: 2 of 3");
            compare(part("fileName").text, "notes.txt");
            compare(part("fileName").selectedText, "notes.txt");
            // Files that are not pictures show the type's own picture.
            compare(String(part("previewImg").source), "image://fileprepareimgserver/_default");
            tryCompare(part("previewImg"), "status", Image.Ready);
            clickUpload();
            compare(title(), "Upload a File: 3 of 3");
            compare(String(part("previewImg").source), "image://fileprepareimgserver/application_pdf");
            tryCompare(part("previewImg"), "status", Image.Ready);
            verify(dialog.visible);
            clickUpload();
            compare(sent(), ["a.png>room-1", "notes.txt>room-1", "c.pdf>room-1"]);
            verify(!dialog.visible);
            compare(blockers(), []);
        }

        function test_cancelOnTheSecond() {
            prepare(["a.png", "b.txt", "c.txt"]);
            dialog.show();
            clickUpload();
            compare(dialog.currentIndex, 1);
            clickCancel();
            verify(!dialog.visible);
            compare(blockers(), []);
            compare(sent(), ["a.png>room-1"]);

            // The next opening starts again with the first of the new set.
            filePrepareModel.reset();
            prepare(["d.txt", "e.png"]);
            dialog.show();
            compare(dialog.currentIndex, 0);
            compare(title(), "Upload a File: 1 of 2");
            compare(part("fileName").text, "d.txt");
            clickCancel();
            compare(sent(), []);
        }

        function test_nothingToShow_data() {
            return [
                { tag: "no files", files: [], state: "synced" },
                { tag: "not synced", files: ["a.txt"], state: "notsynced" },
            ];
        }

        function test_nothingToShow(data) {
            if (data.files.length)
                prepare(data.files);
            convoActivator.convoState = data.state;
            dialog.show();
            verify(!dialog.visible);
            compare(blockers(), []);
        }

        function test_headings_data() {
            return [
                { tag: "rooms and conversations", rooms: true, convos: true,
                  items: [["Rooms", ""], ["Design", "room-1"], ["Launch <b>crew</b>", "room-2"],
                          ["Messages", ""], ["alice", "convo-1"], ["bob", "convo-2"]] },
                { tag: "rooms only", rooms: true, convos: false,
                  items: [["Rooms", ""], ["Design", "room-1"], ["Launch <b>crew</b>", "room-2"]] },
                { tag: "conversations only", rooms: false, convos: true,
                  items: [["Messages", ""], ["alice", "convo-1"], ["bob", "convo-2"]] },
            ];
        }

        function test_headings(data) {
            if (!data.rooms)
                secureRoomModel.clearConvos();
            if (!data.convos)
                oneToOneModel.clearConvos();
            prepare(["a.txt"]);
            dialog.show();
            compare(JSON.stringify(picker().menuItems), JSON.stringify(data.items));
            compare(picker().filteredMenuItems.count, data.items.length);
            compare(picker().selectedLabel, "Design");
            compare(picker().selectedAction, "room-1");
        }

        function test_targetKeptForTheNextFile() {
            prepare(["a.txt", "b.txt"]);
            dialog.show();
            pick("alice");
            verify(part("uploadBtn").enabled);
            clickUpload();
            compare(picker().selectedLabel, "alice");
            compare(picker().selectedAction, "convo-1");
            clickUpload();
            compare(sent(), ["a.txt>convo-1", "b.txt>convo-1"]);
        }

        // Upload sends only to what the picker shows: a typed filter disables it until an entry
        // is picked again.
        function test_uploadFollowsThePicker() {
            prepare(["a.txt"]);
            dialog.show();
            verify(part("uploadBtn").enabled);

            mouseClick(pickerField());
            verify(picker().expanded);
            pickerField().text = "bo";
            verify(!picker().noResults);
            verify(!part("uploadBtn").enabled, "enabled while a filter is typed");
            clickUpload();
            compare(sent(), []);

            pickerField().text = "zzz";
            verify(picker().noResults);
            verify(!part("uploadBtn").enabled);

            pickerField().text = "";
            verify(!part("uploadBtn").enabled);

            // Typing the shown name back is the same as never leaving it.
            pickerField().text = "Design";
            verify(part("uploadBtn").enabled);
            pickerField().text = "";

            pick("bob");
            verify(part("uploadBtn").enabled);
            clickUpload();
            compare(sent(), ["a.txt>convo-2"]);
        }

        function test_names_data() {
            return [
                { tag: "renamed", typed: "Summer trip.png", sent: "Summer trip.png" },
                { tag: "emptied: the file's own name", typed: "", sent: "holiday.png" },
                { tag: "blank: the file's own name", typed: "   ", sent: "holiday.png" },
                { tag: "direction override removed", typed: "photo\u202Egnp.exe", sent: "photognp.exe" },
            ];
        }

        function test_names(data) {
            prepare(["holiday.png"]);
            dialog.show();
            var field = part("fileName");
            field.text = data.typed;
            if (data.typed === "") {
                compare(field.placeholderText, "holiday.png");
                compare(field.color, Qt.rgba(0x99 / 255, 0x99 / 255, 0x99 / 255, 1));
            }
            clickUpload();
            compare(sent(), [data.sent + ">room-1"]);
        }

        function test_nameFieldBorderFollowsFocus() {
            prepare(["a.txt"]);
            dialog.show();
            var field = part("fileName");
            compare(field.borderColor, "#F39200");
            mouseClick(pickerField());
            verify(!field.activeFocus);
            compare(field.borderColor, "#999");
            mouseClick(field);
            compare(field.borderColor, "#F39200");
            compare(field.color, Qt.rgba(0x33 / 255, 0x33 / 255, 0x33 / 255, 1));
        }

        function test_nothingReachesBelow() {
            prepare(["a.txt"]);
            dialog.show();
            mouseClick(stage, 20, 20);
            mouseClick(stage, stage.width / 2, stage.height / 2);
            mouseWheel(stage, 20, 20, 0, -120);
            mouseWheel(stage, stage.width / 2, stage.height / 2, 0, -120);
            compare(below.presses, 0);
            compare(below.wheels, 0);
            verify(dialog.visible);
            clickCancel();
            mouseClick(stage, 20, 20);
            compare(below.presses, 1);
        }

        function test_layout() {
            prepare(["a.png"]);
            dialog.show();
            var frame = part("fileUploadDialog");
            compare([frame.width, frame.height], [564, 433]);
            verify(Math.abs(frame.x - (stage.width - 564) / 2) <= 0.5);
            verify(Math.abs(frame.y - (stage.height - 433) / 2) <= 0.5);
            compare([part("imgPreview").width, part("imgPreview").height], [500, 102]);
            compare([part("fileName").width, part("fileName").height], [395, 40]);
            compare([picker().width, picker().height], [395, 40]);
            // Labels end 10 left of their fields and stay inside the panel, wrapping when long.
            var labels = [[part("fileNameLbl"), part("fileName")], [part("shareInLbl"), picker()]];
            for (var i = 0; i < labels.length; ++i) {
                var lbl = labels[i][0];
                compare(lbl.x + lbl.width, labels[i][1].x - 10);
                verify(lbl.contentWidth <= lbl.width, lbl.text + " is " + lbl.contentWidth + " wide");
                var left = lbl.mapToItem(frame, lbl.width - lbl.contentWidth, 0).x;
                verify(left >= 30, lbl.text + " starts at " + left);
            }
            // The buttons sit under the picker.
            compare(part("uploadBtn").x, picker().x);
            compare(part("cancelBtn").x, part("uploadBtn").x + part("uploadBtn").width + 10);
            // Everything lies inside the panel.
            var btn = part("cancelBtn");
            var bottom = btn.mapToItem(frame, 0, btn.height).y;
            verify(bottom <= frame.height, "buttons below the panel: " + bottom);
        }
    }
}
