import QtQuick 2.9
import QtTest 1.2
import "qrc:/account"
import "qrc:/style.js" as TovraStyle

// Terminating the account and leaving a network: the password's length rule, the confirmation
// box and what each answer does, the SHOW toggle, and their place in the black frame.
Item {
    id: scene
    width: 1000
    height: 800

    Component { id: terminateComponent; TerminateAccount { width: 900; height: 800 } }
    Component { id: leaveComponent; LeaveNetwork { width: 900; height: 800 } }

    TestCase {
        name: "PasswordConfirmDrawers"
        when: windowShown

        readonly property var members: [
            { tag: "terminate", component: terminateComponent, title: "Terminate account",
              signalName: "sigTerminateAccount", button: "Terminate account", boxTitle: "Terminate Account",
              boxMessage: "This will remove your account.\nAre you sure?", boxButtons: ["Terminate", "Cancel"],
              label: "Please enter your current password<br>to terminate this account.", waits: false },
            { tag: "leave", component: leaveComponent, title: "Leave Network",
              signalName: "sigLeaveNetwork", button: "Leave network", boxTitle: "Leave Network",
              boxMessage: "You will leave this network.\nAre you sure?", boxButtons: ["Leave", "Cancel"],
              label: "Please enter your current password<br>to leave this network.", waits: true }
        ]

        function opened(data) {
            var d = createTemporaryObject(data.component, scene);
            tryCompare(d, "visible", false);
            d.openDrawer();
            tryCompare(d.panel, "x", 0);
            return d;
        }

        function field(d) { return findChild(d, "inputPassword"); }
        function button(d) { return findChild(d, "confirmButton"); }

        function type(d, text) {
            field(d).setFocus();
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i));
        }

        function init() {
            tovraWindow.resetAccountRecords();
            tovraSettings.isMessenger = true;
            TovraStyle.zoomLevel = 1;
        }

        function cleanup() {
            tovraSettings.isMessenger = false;
            TovraStyle.zoomLevel = 1;
        }

        function test_frameMember_data() { return members; }
        function test_frameMember(data) {
            // Unscaled margins: made at zoom 1.5, the title still sits 30 down, the icon 20 in.
            TovraStyle.zoomLevel = 1.5;
            var d = createTemporaryObject(data.component, scene);
            tryCompare(d, "visible", false);
            compare(d.panel.x, -547, "the slide distance does scale");
            compare(findChild(d, "panel"), d.panel);
            var title = findChild(d, "drawerTitle");
            compare(title.text, data.title);
            compare(title.y, 30);
            var icon = findChild(d, "closeDrawerIcon");
            compare(d.panel.width - icon.x - icon.width, 20);
            compare(icon.y, 20);
            compare(findChild(d, "entryLabel").text, data.label);
            compare(findChild(button(d), "labelTxt").text, data.button);

            d.openDrawer();
            verify(title.activeFocus, "the title, not the field, takes the focus");
            verify(!field(d).activeFocus);
        }

        // At least passwdMinLength characters, untrimmed; 8 outside the messenger edition.
        function test_lengthRule_data() {
            var rows = [];
            var cases = [{ messenger: true, text: "abc", ok: false }, { messenger: true, text: "abcd", ok: true },
                         { messenger: true, text: "    ", ok: true }, { messenger: false, text: "abcdefg", ok: false },
                         { messenger: false, text: "abcdefgh", ok: true }];
            for (var m = 0; m < members.length; ++m) {
                for (var c = 0; c < cases.length; ++c) {
                    rows.push({ tag: members[m].tag + " " + (cases[c].messenger ? "messenger" : "other") + " \""
                                     + cases[c].text + "\"", member: members[m], messenger: cases[c].messenger,
                                text: cases[c].text, ok: cases[c].ok });
                }
            }
            return rows;
        }
        function test_lengthRule(data) {
            tovraSettings.isMessenger = data.messenger;
            var d = opened(data.member);
            compare(d.passwdMinLength, data.messenger ? 4 : 8);
            type(d, data.text);
            compare(button(d).enabled, data.ok);
            compare(field(d).iconImgFileName, data.ok ? "qrc:///images/icon_check_green_checked.png" : "");
            keyClick(Qt.Key_Return);
            compare(tovraWindow.messageBoxes.length, data.ok ? 1 : 0, "Return asks only while the button is enabled");
            if (data.ok) {
                keyClick(Qt.Key_Backspace);
                verify(!button(d).enabled, "one character less disables it again");
                compare(field(d).iconImgFileName, "");
            }
        }

        function test_confirmBox_data() { return members; }
        function test_confirmBox(data) {
            var d = opened(data);
            type(d, "s3cret pw");
            mouseClick(button(d));
            compare(tovraWindow.messageBoxes.length, 1);
            var box = tovraWindow.messageBoxes[0];
            compare(box.msg, data.boxMessage);
            compare(box.title, data.boxTitle);
            compare(box.buttons, data.boxButtons, "the action first, as the primary button");

            // Cancel: nothing sent, still open, the password kept.
            verify(tovraWindow.answerBox(1));
            compare(tovraWindow.accountCalls, []);
            compare(d.panel.state, "drawer_open");
            compare(field(d).text, "s3cret pw");

            // The action: the typed password once, then closed and emptied.
            keyClick(Qt.Key_Return);
            compare(tovraWindow.messageBoxes.length, 2);
            verify(tovraWindow.answerBox(0));
            compare(tovraWindow.accountCalls, [data.signalName + "|s3cret pw"]);
            if (data.waits) {
                // Leaving waits for the server: a refusal keeps the drawer and the password for
                // another try; only the move to the own network closes it.
                compare(d.panel.state, "drawer_open");
                tovraDashboardData.networkJoined("n1", true);
                compare(d.panel.state, "drawer_open");
                tovraDashboardData.networkJoined("0", false);
                compare(d.panel.state, "drawer_open");
                compare(field(d).text, "s3cret pw");
                tovraDashboardData.networkJoined("0", true);
                compare(d.panel.state, "drawer_open", "an answer nobody waits for changes nothing");
                keyClick(Qt.Key_Return);
                verify(tovraWindow.answerBox(0));
                compare(tovraWindow.accountCalls.length, 2);
                tovraDashboardData.networkJoined("0", true);
                tovraWindow.accountCalls = tovraWindow.accountCalls.slice(1);
            }
            compare(d.panel.state, "drawer_close");
            compare(field(d).text, "");
            compare(field(d).iconImgFileName, "");
            tryCompare(d, "visible", false);
            compare(tovraWindow.accountCalls.length, 1);
        }

        function test_showToggle_data() { return members; }
        function test_showToggle(data) {
            var d = opened(data);
            var show = findChild(d, "show0");
            type(d, "visible1");
            compare(show.text, "SHOW");
            compare(field(d).editEchoMode, TextInput.Password);
            mouseClick(show);
            compare(show.text, "HIDE");
            compare(field(d).editEchoMode, TextInput.Normal);

            d.closeDrawer();
            tryCompare(d, "visible", false);
            d.openDrawer();
            compare(show.text, "SHOW");
            compare(field(d).editEchoMode, TextInput.Password);
            compare(field(d).text, "");
            mouseClick(show);
            mouseClick(show);
            compare(show.text, "SHOW", "a second click masks again");
        }
    }
}
