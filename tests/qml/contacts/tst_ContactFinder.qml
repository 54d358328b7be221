import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/contacts"

// The contact finder opt-in screen: answers on press, a pressed answer ignored until the other or
// reset(), the privacy link, the disabled look.
Item {
    id: scene
    width: 1020
    height: 760

    WarningWatch { id: warnings }

    Component {
        id: finderComponent
        ContactFinder { anchors.fill: parent }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        id: testCase
        name: "ContactFinder"
        when: windowShown

        property var finder: null
        property var answers: []

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            finder = createTemporaryObject(finderComponent, scene);
            answers = [];
            finder.noThanks.connect(function () { answers.push("no"); });
            finder.findContacts.connect(function () { answers.push("find"); });
        }

        function cleanup() {
            scene.enabled = true;
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function press(name) {
            var button = findChild(finder, name);
            mousePress(button, button.width / 2, button.height / 2);
            // Released elsewhere, the press still counts.
            mouseRelease(scene, 5, 5);
        }

        function test_pressSequences_data() {
            return [
                { tag: "no thanks twice", presses: ["noThanksButton", "noThanksButton"], answers: ["no"] },
                { tag: "find twice", presses: ["findContactsButton", "findContactsButton"], answers: ["find"] },
                { tag: "no thanks then find", presses: ["noThanksButton", "findContactsButton", "noThanksButton"],
                  answers: ["no", "find", "no"] },
            ];
        }

        function test_pressSequences(data) {
            for (var i = 0; i < data.presses.length; ++i)
                press(data.presses[i]);
            compare(answers, data.answers);
            finder.reset();
            press(data.presses[data.presses.length - 1]);
            compare(answers.length, data.answers.length + 1);
        }

        function test_privacyLink() {
            var spy = createTemporaryObject(spyComponent, testCase, { target: tovraWindow, signalName: "hyperlinkClicked" });
            var text = findChild(finder, "popupPrimarySubject");
            verify(text.text.indexOf("<a href=\"" + branding.privacyPolicyURL + "\">privacy</a>") > 0);
            text.linkActivated(branding.privacyPolicyURL);
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], branding.privacyPolicyURL);
        }

        function test_disabledLook() {
            var button = findChild(finder, "findContactsButton");
            verify(Qt.colorEqual(button.color, branding.primaryColor));
            scene.enabled = false;
            verify(Qt.colorEqual(button.color, "#CDCDCD"));
            press("findContactsButton");
            press("noThanksButton");
            compare(answers, []);
            scene.enabled = true;
            verify(Qt.colorEqual(button.color, branding.primaryColor));
        }
    }
}
