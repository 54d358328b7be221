import QtQuick 2.15
import QtTest 1.2
import "qrc:/signin"
import "qrc:/style.js" as TovraStyle
import "SignInFakes.js" as Fakes

Item {
    id: scene
    width: 1024
    height: 900

    Component {
        id: splashComponent
        Splash { width: scene.width; height: scene.height }
    }

    SignalSpy { id: signOnSpy; signalName: "switchToSignOn" }
    SignalSpy { id: ssoSpy; signalName: "switchToRegisterSSO" }
    SignalSpy { id: nativeSpy; signalName: "switchToRegisterNative" }
    SignalSpy { id: configSpy; signalName: "switchToLoadConfig" }
    SignalSpy { id: linkSpy; target: tovraWindow; signalName: "hyperlinkClicked" }

    TestCase {
        name: "Splash"
        when: windowShown

        property Item screen: null

        function init() {
            Fakes.reset(tovraSettings, tovraDashboardData, environmentMgr, tovraWindow);
            tovraSettings.nextGenUI = true;
            linkSpy.clear();
        }

        function make(messenger, professional, enterprise) {
            tovraSettings.isMessenger = messenger;
            tovraSettings.isProfessional = professional;
            tovraSettings.isEnterprise = enterprise;
            screen = createTemporaryObject(splashComponent, scene);
            verify(screen !== null);
            var spies = [signOnSpy, ssoSpy, nativeSpy, configSpy];
            for (var i = 0; i < spies.length; ++i) {
                spies[i].target = screen;
                spies[i].clear();
            }
            return screen;
        }

        function child(name) { return findChild(screen, name); }
        function emitted() {
            return { signOn: signOnSpy.count, sso: ssoSpy.count, native: nativeSpy.count };
        }
        function bottomOf(item) { return item.mapToItem(screen, 0, item.height).y; }
        function topOf(item) { return item.mapToItem(screen, 0, 0).y; }

        function test_editions_data() {
            return [
                { tag: "messenger", m: true, p: false, e: false,
                  first: "CREATE ACCOUNT", firstEmits: "native", second: "SIGN IN", secondEmits: "signOn",
                  existing: false, support: true, separator: false, questions: false },
                { tag: "professional", m: false, p: true, e: false,
                  first: "ACTIVATE A NEW ACCOUNT", firstEmits: "native", second: "SIGN IN WITH SSO",
                  secondEmits: "sso", existing: true, support: true, separator: true, questions: true },
                { tag: "enterprise", m: false, p: false, e: true,
                  first: "CONFIGURE YOUR ACCOUNT", firstEmits: "dialog", second: "", secondEmits: "",
                  existing: false, support: false, separator: false, questions: true },
                { tag: "professional and enterprise", m: false, p: true, e: true,
                  first: "ACTIVATE A NEW ACCOUNT", firstEmits: "dialog", second: "SIGN IN WITH SSO",
                  secondEmits: "sso", existing: true, support: true, separator: true, questions: true },
                { tag: "no edition", m: false, p: false, e: false,
                  first: "CONFIGURE YOUR ACCOUNT", firstEmits: "native", second: "", secondEmits: "",
                  existing: false, support: false, separator: false, questions: false }
            ];
        }

        function test_editions(data) {
            make(data.m, data.p, data.e);
            compare(child("nativeRegisterLabel").text, data.first);
            compare(child("signInButton").visible, data.second !== "");
            if (data.second !== "")
                compare(child("signInLabel").text, data.second);
            compare(child("existingAccount").visible, data.existing);
            compare(child("supportLink").visible, data.support);
            compare(child("linkSeparator").visible, data.separator);
            compare(child("questionsLink").visible, data.questions);

            mouseClick(child("nativeRegisterButton"));
            var after = emitted();
            compare(after.native, data.firstEmits === "native" ? 1 : 0);
            compare(after.signOn + after.sso, 0);
            if (data.firstEmits === "dialog")
                verify(child("fileDialog").visible);
            child("fileDialog").close();

            if (data.second !== "") {
                mouseClick(child("signInButton"));
                after = emitted();
                compare(after.signOn, data.secondEmits === "signOn" ? 1 : 0);
                compare(after.sso, data.secondEmits === "sso" ? 1 : 0);
            }
            if (data.existing) {
                mouseClick(child("existingAccount"));
                compare(signOnSpy.count, 1);
            }
        }

        function test_placementInThePanel_data() {
            return [
                { tag: "messenger", m: true, p: false, e: false },
                { tag: "professional", m: false, p: true, e: false },
                { tag: "enterprise", m: false, p: false, e: true }
            ];
        }

        function test_placementInThePanel(data) {
            make(data.m, data.p, data.e);
            var links = child("linksRow"), existing = child("existingAccount"),
                second = child("signInButton"), first = child("nativeRegisterButton");
            var panel = child("navPanel");
            compare(bottomOf(panel) - bottomOf(links), TovraStyle.zoom(29));
            compare(topOf(links) - bottomOf(existing), TovraStyle.zoom(49));
            if (second.visible) {
                var below = existing.visible ? existing : links;
                compare(topOf(below) - bottomOf(second), TovraStyle.zoom(49));
                compare(topOf(second) - bottomOf(first), TovraStyle.zoom(31));
            } else {
                // A hidden text keeps its place for the button above it.
                compare(topOf(existing) - bottomOf(first), TovraStyle.zoom(49));
            }
            // The visible links stand centred as a group.
            fuzzyCompare(links.x + links.width / 2, panel.width / 2, 1);
        }

        function test_links() {
            make(false, true, false);
            mouseClick(child("supportLink"));
            mouseClick(child("questionsLink"));
            compare(linkSpy.count, 2);
            compare(linkSpy.signalArguments[0][0], branding.supportURL);
            compare(linkSpy.signalArguments[1][0], branding.questionsURL);
            verify(!child("configHelp").visible);   // the professional edition opens the page
        }

        function test_enterpriseHelpCard() {
            make(false, false, true);
            mouseClick(child("questionsLink"));
            verify(!child("navPanel").visible);
            verify(child("configHelp").visible);
            compare(linkSpy.count, 0);

            mouseClick(findChild(child("configHelp"), "popupBodyMain"));
            compare(linkSpy.count, 1);
            compare(linkSpy.signalArguments[0][0], branding.questionsURL);

            screen.reset();   // leaves the card open
            verify(child("configHelp").visible);
            mouseClick(findChild(child("configHelp"), "closeButton"));
            verify(!child("configHelp").visible);
            verify(child("navPanel").visible);
        }

        function test_acceptedFileLeavesAsUrlOnce() {
            make(false, false, true);
            var dialog = child("fileDialog");
            mouseClick(child("nativeRegisterButton"));
            verify(dialog.visible);
            // The dialog's own file list is not driven offscreen; select as its view would. It
            // takes only an existing file: this test file stands in for a configuration file.
            var file = Qt.resolvedUrl("tst_Splash.qml");
            verify(dialog.addSelection(file));
            dialog.accepted();
            compare(configSpy.count, 1);
            compare(configSpy.signalArguments[0][0], file.toString());
            verify(configSpy.signalArguments[0][0].indexOf("file:///") === 0);   // a URL, not a path
            compare(nativeSpy.count, 0);
            compare(dialog.fileName, "");   // the screen's own reset after the signal
        }

        function test_cancelledDialogChangesNothing() {
            make(false, false, true);
            var dialog = child("fileDialog");
            dialog.fileName = "kept";
            mouseClick(child("nativeRegisterButton"));
            dialog.reject();
            compare(configSpy.count, 0);
            compare(dialog.fileName, "kept");
        }

        function test_everyChoiceResets() {
            make(true, false, false);
            child("fileDialog").fileName = "stale";
            mouseClick(child("signInButton"));
            compare(signOnSpy.count, 1);
            compare(child("fileDialog").fileName, "");
        }

        function test_keysDoNothing() {
            make(true, false, false);
            screen.forceActiveFocus();
            keyClick(Qt.Key_Return);
            keyClick(Qt.Key_Escape);
            keyClick(Qt.Key_Tab);
            var after = emitted();
            compare(after.signOn + after.sso + after.native + configSpy.count, 0);
        }
    }
}
