import QtQuick 2.15
import QtTest 1.2
import "qrc:/signin"
import "qrc:/style.js" as TovraStyle

Item {
    id: scene
    width: 1024
    height: 768

    // The pager's page view, which the pages size themselves by.
    Item { id: view; width: 520; height: 480 }

    Component { id: classicComponent; ForgotPassword {} }
    Component { id: newerComponent; ForgotPasswordNG {} }

    SignalSpy { id: confirmSpy; signalName: "confirm" }
    SignalSpy { id: backSpy; signalName: "goBack" }

    TestCase {
        name: "ForgotPassword"
        when: windowShown

        property Item page: null

        function make(component) {
            page = createTemporaryObject(component, scene);
            verify(page !== null);
            confirmSpy.target = page;
            confirmSpy.clear();
            backSpy.target = page;
            backSpy.clear();
            return page;
        }
        function child(name) { return findChild(page, name); }

        function test_classicConfirmsAtMostOnce() {
            make(classicComponent);
            compare(page.width, view.width);
            compare(page.height, view.height);
            var yes = findChild(child("continueButton"), "outerborder");
            mouseClick(yes);
            mouseClick(yes);
            compare(confirmSpy.count, 1);
            verify(!child("continueButton").enabled);
            compare(child("continueButton").btnLabelText, "Yes, reset password");   // label unchanged
            page.reset();
            mouseClick(yes);
            compare(confirmSpy.count, 2);
        }

        function test_classicDeclineAndKeys() {
            make(classicComponent);
            mouseClick(findChild(child("quitButton"), "outerborder"));
            compare(backSpy.count, 1);
            page.setFocus();
            page.forceActiveFocus();
            keyClick(Qt.Key_Return);
            keyClick(Qt.Key_Enter);
            compare(backSpy.count, 1);
            compare(confirmSpy.count, 0);
        }

        function test_classicWarningMarkup() {
            make(classicComponent);
            var text = child("welcom2Lbl").text;
            verify(text.indexOf("<b><font color=\"#F39200\">ALERT: </font>Resetting your password") === 0);
            verify(text.indexOf("</b><br/><br/>Are you sure you want to continue?") > 0);
        }

        function test_newerConfirmsAtMostOnce() {
            make(newerComponent);
            var button = child("resetPasswordButton");
            mousePress(button);
            mouseRelease(button);
            mousePress(button);
            mouseRelease(button);
            compare(confirmSpy.count, 1);
            verify(Qt.colorEqual(button.color, "#CDCDCD"));
            compare(findChild(child("resetPasswordButton"), "label").text, "RESETTING PASSWORD...");

            page.reset();
            verify(Qt.colorEqual(button.color, branding.primaryColor));
            compare(findChild(child("resetPasswordButton"), "label").text, "YES, RESET PASSWORD");
            verify(child("cancelButton").activeFocus);
            mousePress(button);   // the first press after reset() counts
            compare(confirmSpy.count, 2);
            mouseRelease(button);
        }

        function test_newerKeys() {
            make(newerComponent);
            page.setFocus();
            keyClick(Qt.Key_Enter);   // the keypad key is not handled
            compare(backSpy.count, 0);
            keyClick(Qt.Key_Return);
            compare(backSpy.count, 1);
            compare(confirmSpy.count, 0);
        }

        function test_newerCancelActsOnPress() {
            make(newerComponent);
            var cancel = child("cancelMA");
            mousePress(cancel);
            compare(backSpy.count, 1);
            mouseMove(scene, 1000, 700);
            mouseRelease(scene, 1000, 700);
            compare(backSpy.count, 1);
        }

        function test_newerCardStaysAtTheCorner() {
            view.width = 900;
            make(newerComponent);
            var card = child("resetPasswordPanel");
            compare(card.x, 0);
            compare(card.y, 0);
            compare(card.width, 480);
            compare(card.height, 675);
            view.width = 520;
        }

        function test_newerWarningStaysClearOfCancel() {
            make(newerComponent);
            var body = child("popupPrimaryBody"), cancel = child("cancelButton");
            verify(body.y + body.contentHeight <= cancel.y);
        }
    }
}
