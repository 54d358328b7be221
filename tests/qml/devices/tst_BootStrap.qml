import QtQuick 2.15
import QtTest 1.2
import "qrc:/devices"

// The two configuration-file screens: a file chosen through the dialog (or preset), the
// passphrase, Continue and Return handing both to the window's loadBootStrap, Back, reset() and
// the credential notice.
Item {
    id: scene
    width: 1020
    height: 675

    Component {
        id: classicComponent
        BootStrap { width: scene.width; height: scene.height }
    }

    Component {
        id: ngComponent
        BootStrapNG { width: scene.width; height: scene.height }
    }

    SignalSpy { id: loadSpy; target: tovraWindow; signalName: "loadBootStrap" }
    SignalSpy { id: backSpy }

    TestCase {
        name: "BootStrap"
        when: windowShown

        property Item screen: null
        property var kind: null

        readonly property var classic: ({ tag: "classic", component: classicComponent, back: "backButtonClicked" })
        readonly property var ng: ({ tag: "next generation", component: ngComponent, back: "switchToSplash" })

        // An existing file stands in for a configuration file: the dialog takes only those.
        readonly property url file: Qt.resolvedUrl("tst_BootStrap.qml")

        function init() {
            loadSpy.clear();
        }

        function make(k) {
            kind = k;
            screen = createTemporaryObject(k.component, scene);
            verify(screen !== null);
            backSpy.target = null;
            backSpy.signalName = k.back;
            backSpy.target = screen;
            backSpy.clear();
            return screen;
        }

        function child(name) { return findChild(screen, name); }
        function field(name) { return findChild(child(name), "lineEdit"); }
        function chosen() { return kind === ng ? screen.configFileName : screen.fileName; }
        function clickContinue() {
            var b = child("continueButton");
            mouseClick(kind === ng ? b : findChild(b, "outerborder"));
        }

        // The dialog's own file list is not driven offscreen; select as its view would. The
        // dialog is left closed: an open one keeps the keys from the screen.
        function choose(url) {
            var dialog = child("fileDialog");
            verify(dialog.addSelection(url));
            dialog.accepted();
        }

        function bothKinds(rows) {
            var out = [];
            [classic, ng].forEach(function (k) {
                rows.forEach(function (row) {
                    var r = Object.assign({}, row);
                    r.tag = k.tag + ": " + row.tag;
                    r.kind = k;
                    out.push(r);
                });
            });
            return out;
        }

        function test_nothingToContinueWithoutAFile_data() { return bothKinds([{ tag: "fresh" }]); }

        function test_nothingToContinueWithoutAFile(data) {
            make(data.kind);
            compare(chosen(), "");
            compare(child("fileField").text, "");
            verify(!child("continueButton").enabled);
            field("inputPassPhrase").forceActiveFocus();
            keyClick("x");
            keyClick(Qt.Key_Return);
            clickContinue();
            screen.submit();
            compare(loadSpy.count, 0);
        }

        function test_chosenFileAndPassphraseLeaveTogether_data() {
            return bothKinds([
                { tag: "with passphrase, Continue", phrase: "open sesame", byKey: false },
                { tag: "with passphrase, Return", phrase: "open sesame", byKey: true },
                { tag: "plain file, Continue", phrase: "", byKey: false },
                { tag: "plain file, Return", phrase: "", byKey: true }
            ]);
        }

        function test_chosenFileAndPassphraseLeaveTogether(data) {
            make(data.kind);
            choose(file);
            compare(chosen(), file.toString());
            // The field names the file, not its whole path.
            compare(child("fileField").text, "tst_BootStrap.qml");
            verify(child("continueButton").enabled);
            field("inputPassPhrase").forceActiveFocus();
            for (var i = 0; i < data.phrase.length; ++i)
                keyClick(data.phrase.charAt(i));
            compare(child("inputPassPhrase").text, data.phrase);
            if (data.byKey)
                keyClick(Qt.Key_Return);
            else
                clickContinue();
            compare(loadSpy.count, 1);
            compare(loadSpy.signalArguments[0][0], file.toString());
            verify(loadSpy.signalArguments[0][0].indexOf("file:///") === 0);   // a URL, not a path
            compare(loadSpy.signalArguments[0][1], data.phrase);
        }

        // CHOOSE and the file field open the dialog; cancelling it keeps an earlier choice.
        function test_dialogOpensAndCancels_data() {
            return bothKinds([{ tag: "choose", opener: "chooseFile" }, { tag: "field", opener: "fileField" }]);
        }

        function test_dialogOpensAndCancels(data) {
            make(data.kind);
            choose(file);
            var dialog = child("fileDialog");
            verify(!dialog.visible);
            mouseClick(child(data.opener));
            verify(dialog.visible);
            dialog.reject();
            verify(!dialog.visible);
            compare(chosen(), file.toString());
            verify(child("continueButton").enabled);
            compare(loadSpy.count, 0);
        }

        function test_ngPresetFile() {
            make(ng);
            screen.configFileName = file.toString();
            compare(child("fileField").text, "tst_BootStrap.qml");
            field("inputPassPhrase").forceActiveFocus();
            keyClick("k");
            keyClick(Qt.Key_Return);
            compare(loadSpy.count, 1);
            compare(Array.prototype.slice.call(loadSpy.signalArguments[0]), [file.toString(), "k"]);
        }

        function test_credentialNotice_data() { return bothKinds([{ tag: "refused" }]); }

        function test_credentialNotice(data) {
            make(data.kind);
            choose(file);
            child("inputPassPhrase").text = "wrong";
            verify(!child("invalidCredentialsLabel").visible);
            screen.showCredentialError();
            verify(child("invalidCredentialsLabel").visible);
            compare(child("invalidCredentialsLabel").text, "Incorrect credentials - please try again.");
            verify(child("inputPassPhrase").redLine);
            // The choice and the passphrase stay for another try; typing takes the notice away.
            compare(chosen(), file.toString());
            compare(child("inputPassPhrase").text, "wrong");
            field("inputPassPhrase").forceActiveFocus();
            keyClick(Qt.Key_Backspace);
            verify(!child("invalidCredentialsLabel").visible);
            screen.showCredentialError();
            choose(file);
            verify(!child("invalidCredentialsLabel").visible);
            verify(!child("inputPassPhrase").redLine);
        }

        function test_reset_data() { return bothKinds([{ tag: "filled" }]); }

        function test_reset(data) {
            make(data.kind);
            choose(file);
            child("inputPassPhrase").text = "secret";
            screen.showCredentialError();
            screen.reset();
            compare(chosen(), "");
            compare(child("fileField").text, "");
            compare(child("inputPassPhrase").text, "");
            verify(!child("invalidCredentialsLabel").visible);
            verify(!child("inputPassPhrase").redLine);
            verify(!child("continueButton").enabled);
            verify(field("inputPassPhrase").activeFocus);
        }

        function test_back_data() { return bothKinds([{ tag: "back" }]); }

        function test_back(data) {
            make(data.kind);
            choose(file);
            child("inputPassPhrase").text = "secret";
            if (data.kind === ng)
                mouseClick(findChild(child("configPanel"), "backButtonText"));
            else
                mouseClick(child("backLabel"));
            compare(backSpy.count, 1);
            compare(loadSpy.count, 0);
            // The newer screen resets itself on the way out; the classic one when next shown.
            if (data.kind === ng) {
                compare(screen.configFileName, "");
                compare(child("inputPassPhrase").text, "");
            }
        }
    }
}
