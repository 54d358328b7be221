import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/devices"

Item {
    id: scene
    width: 1020
    height: 760

    readonly property string key: "0123456789ABCDEFGHJKMNPQRSTVWXYZ0123456789ABCDEFGHJK"
    readonly property string displayKey: "0123 4567 89AB CDEF GHJK MNPQ RSTV WXYZ 0123 4567 89AB CDEF GHJK "

    Component {
        id: saveComponent
        RecoveryKeySave { width: scene.width; height: scene.height; visible: false }
    }

    Component {
        id: scratchComponent
        ScratchFolder {}
    }
    FileDialogAnswer { id: dialogAnswer }

    SignalSpy { id: registrationSpy; signalName: "continueRegistration" }
    SignalSpy { id: migrationSpy; signalName: "continueMigration" }

    TestCase {
        name: "RecoveryKeySave"
        when: windowShown

        property Item screen: null
        property ScratchFolder scratch: null

        function init() {
            tovraWindow.resetRecords();
            scratch = createTemporaryObject(scratchComponent, scene);
            screen = createTemporaryObject(saveComponent, scene);
            registrationSpy.target = screen;
            migrationSpy.target = screen;
            registrationSpy.clear();
            migrationSpy.clear();
        }
        function cleanup() {
            var dialog = child("saveDialog");
            if (dialog && dialogAnswer.isOpen(dialog))
                dialogAnswer.cancel(dialog);
        }

        function child(name) { return findChild(screen, name); }
        function lastBox() { return tovraWindow.messageBoxes[tovraWindow.messageBoxes.length - 1]; }
        function saveLabel() { return findChild(child("saveButton"), "label").text; }

        function pressSave() {
            mousePress(child("saveButton"));
            mouseRelease(child("saveButton"));
        }
        function pressNext() {
            mousePress(child("nextButton"));
            mouseRelease(child("nextButton"));
        }
        function waitForDialog() {
            tryVerify(function () { return dialogAnswer.isOpen(child("saveDialog")); });
        }

        function test_savesThePanelAndGoesOn_data() {
            return [{ tag: "registration", migration: false, chosen: "key", file: "key.png" },
                    { tag: "migration, other suffix", migration: true, chosen: "recovery key.jpg",
                      file: "recovery key.jpg" }];
        }
        function test_savesThePanelAndGoesOn(data) {
            screen.show(key, displayKey, data.migration);
            waitForRendering(screen);
            compare(child("textDisplayArea").text, displayKey);
            pressSave();
            compare(saveLabel(), data.migration ? "COMPLETING MIGRATION..." : "COMPLETING REGISTRATION...");
            verify(Qt.colorEqual(child("saveButton").color, "#CDCDCD"));
            waitForDialog();
            var dialog = child("saveDialog");
            compare(dialog.title, "Please choose image filename to save master recovery key information.");
            compare(dialog.selectExisting, false);
            compare(dialog.nameFilters, ["Image files (*.png)"]);
            // A second press while the dialog is open does nothing.
            pressSave();

            verify(dialogAnswer.choose(dialog, scratch.urlOf(data.chosen)));
            var wanted = data.migration ? migrationSpy : registrationSpy;
            var other = data.migration ? registrationSpy : migrationSpy;
            wanted.wait(TimeScale.scaledMs(10000));
            compare(wanted.count, 1);
            compare(other.count, 0);
            compare(tovraWindow.messageBoxes.length, 0);

            compare(scratch.files(), [data.file]);
            compare(scratch.mode(data.file), "600");
            compare(scratch.head(data.file, 8), "89504e470d0a1a0a");
            var inner = child("innerRectangle");
            compare(scratch.imageSize(data.file), Qt.size(inner.width, inner.height));
            var read = QrReader.decode(scratch.image(data.file));
            verify(read.found);
            compare(read.text, key);

            verify(!screen.visible);
            compare(screen.codestring, "");
            compare(screen.textstring, "");
        }

        function test_failedWriteNamesTheFile() {
            screen.show(key, displayKey, false);
            pressSave();
            waitForDialog();
            var chosen = scratch.filePath("missing folder/key.png");
            verify(dialogAnswer.choose(child("saveDialog"), "file://" + encodeURI(chosen)));
            tryVerify(function () { return tovraWindow.messageBoxes.length === 1; });
            var box = lastBox();
            compare(box.title, "Failure to save recovery key");
            compare(box.msg, "Could not save recovery key to file " + chosen + ", please try again.");
            compare(box.buttons, undefined);
            compare(box.callback, undefined);
            compare(registrationSpy.count + migrationSpy.count, 0);
            verify(screen.visible);
            compare(screen.codestring, key);
            verify(child("saveButton").enabled);
            compare(saveLabel(), "SAVE");
            // A cancelled "Last Chance!" after the failure leaves SAVE usable.
            pressNext();
            verify(tovraWindow.answerBox(0));
            compare(saveLabel(), "SAVE");
        }

        function test_cancelledDialogEnablesSaveAgain() {
            screen.show(key, displayKey, true);
            pressSave();
            waitForDialog();
            verify(dialogAnswer.cancel(child("saveDialog")));
            tryCompare(child("saveButton"), "enabled", true);
            compare(saveLabel(), "SAVE");
            compare(scratch.files(), []);
            compare(registrationSpy.count + migrationSpy.count, 0);
            verify(screen.visible);
        }

        function test_lastChance_data() {
            var rows = [];
            var answers = [{ name: "cancel", index: 0, goesOn: false },
                           { name: "finish", index: 1, goesOn: true },
                           { name: "index as text", index: "1", goesOn: false },
                           { name: "no index", index: undefined, goesOn: false }];
            for (var m = 0; m < 2; ++m) {
                for (var a = 0; a < answers.length; ++a)
                    rows.push({ tag: (m ? "migration, " : "registration, ") + answers[a].name,
                                migration: m === 1, index: answers[a].index, goesOn: answers[a].goesOn });
            }
            return rows;
        }
        function test_lastChance(data) {
            screen.show(key, displayKey, data.migration);
            pressNext();
            compare(tovraWindow.messageBoxes.length, 1);
            var box = lastBox();
            compare(box.title, "Last Chance!");
            compare(box.msg, "Did you save your master recovery key in a secure place?");
            compare(box.buttons, ["Cancel", data.migration ? "Yes, Finish Migration" : "Yes, Finish Registration"]);
            verify(tovraWindow.answerBox(data.index));

            compare(registrationSpy.count, data.goesOn && !data.migration ? 1 : 0);
            compare(migrationSpy.count, data.goesOn && data.migration ? 1 : 0);
            compare(screen.visible, !data.goesOn);
            compare(screen.codestring, data.goesOn ? "" : key);
            compare(child("saveButton").enabled, !data.goesOn);
            compare(saveLabel(), !data.goesOn ? "SAVE"
                                 : (data.migration ? "COMPLETING MIGRATION..." : "COMPLETING REGISTRATION..."));
            compare(scratch.files(), []);
        }

        function test_showAgainStartsANewVisit() {
            screen.show(key, displayKey, false);
            pressNext();
            verify(tovraWindow.answerBox(1));
            verify(!child("saveButton").enabled);
            screen.show("NEWKEY", "NEWK EY", true);
            verify(screen.visible);
            verify(child("saveButton").enabled);
            compare(saveLabel(), "SAVE");
            compare(child("textDisplayArea").text, "NEWK EY");
            compare(child("qrDisplayArea").value, "NEWKEY");
            compare(child("qrDisplayArea").level, "M");
        }

        function test_helpRoundTrip() {
            screen.show(key, displayKey, true);
            mouseClick(child("popupPrimarySubject"));
            var panel = child("recoveryKeySavePanel"), help = child("recoveryKeyHelp");
            verify(!panel.visible);
            verify(help.visible);
            verify(child("backgroundImg").visible);
            verify(child("tovraLogo").visible);
            compare(help.headerText, "Why do I need a\nMaster Recovery Key?");
            compare(help.popupSubjectText, "Save this now - it's your\nonly back up");
            compare(help.popupBodyMainText,
                    "Your Recovery Key will allow you to\nrecover your account if for any reason\nyou cannot access your devices.");
            verify(!findChild(help, "popupBodySecondary").visible);

            mouseClick(findChild(help, "closeButton"));
            verify(panel.visible);
            verify(!help.visible);
            compare(screen.codestring, key);
            compare(screen.textstring, displayKey);
            verify(screen.isMigration);
            verify(child("saveButton").enabled);
        }
    }
}
