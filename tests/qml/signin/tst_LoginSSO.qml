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
        id: ssoComponent
        LoginSSO { width: scene.width; height: scene.height }
    }

    SignalSpy { id: provisionSpy; target: tovraWindow; signalName: "sigSSOProvision" }
    SignalSpy { id: splashSpy; signalName: "switchToSplash" }

    TestCase {
        name: "LoginSSO"
        when: windowShown

        property Item screen: null

        function init() {
            Fakes.reset(tovraSettings, tovraDashboardData, environmentMgr, tovraWindow);
            tovraSettings.nextGenUI = true;
            provisionSpy.clear();
        }

        function make() {
            screen = createTemporaryObject(ssoComponent, scene);
            verify(screen !== null);
            verify(!screen.visible);   // starts hidden
            screen.show();
            splashSpy.target = screen;
            splashSpy.clear();
            return screen;
        }
        function child(name) { return findChild(screen, name); }
        function field() { return findChild(child("ssoCompanyId"), "lineEdit"); }
        function pressReturn() {
            field().forceActiveFocus();
            keyClick(Qt.Key_Return);
        }

        function test_emptyFieldKeepsTheButtonOff() {
            make();
            verify(screen.visible);
            verify(!child("signInBtn").enabled);
            verify(Qt.colorEqual(child("signInBtn").color, "#CDCDCD"));
            verify(child("helpIcon").visible);
            pressReturn();
            mouseClick(child("signInBtn"));
            compare(provisionSpy.count, 0);
        }

        function test_checkMarkFromTheSecondCharacter() {
            make();
            child("ssoCompanyId").text = "a";
            verify(child("signInBtn").enabled);
            verify(!child("helpIcon").visible);
            compare(child("ssoCompanyId").iconImgFileName, "");
            child("ssoCompanyId").text = "ab";
            compare(child("ssoCompanyId").iconImgFileName, branding.stdCheckMark);
            child("ssoCompanyId").text = "a";
            compare(child("ssoCompanyId").iconImgFileName, "");
            child("ssoCompanyId").text = "x".repeat(80);
            compare(child("ssoCompanyId").text.length, 64);
        }

        function test_signInSendsTheIdAsTyped_data() {
            return [{ tag: "click", byKey: false }, { tag: "Return", byKey: true }];
        }

        function test_signInSendsTheIdAsTyped(data) {
            make();
            var typed = " Acme & Co/東京?x=1 ";
            child("ssoCompanyId").text = typed;
            child("ssoCompanyId").redLine = true;
            if (data.byKey) {
                pressReturn();
                pressReturn();
            } else {
                mouseClick(child("signInBtn"));
                mouseClick(child("signInBtn"));
            }
            compare(provisionSpy.count, 1);
            compare(provisionSpy.signalArguments[0][0], typed);
            verify(!child("signInBtn").enabled);
            verify(!child("ssoCompanyId").redLine);
        }

        function test_runningRequest() {
            make();
            child("ssoCompanyId").text = "acme";
            mouseClick(child("signInBtn"));
            tovraDashboardData.loginAnimation = true;
            compare(child("signInBtnText").text, "SIGNING IN...");
            verify(!child("ssoCompanyId").enabled);
            verify(child("accountSpinner").visible);

            tovraDashboardData.slotSSOError("OIDC ERROR: Get OIDC info request failed. Error = unknown network");
            compare(child("signInBtnText").text, "SIGN IN");
            verify(child("ssoCompanyId").enabled);
            verify(child("signInBtn").enabled);
            compare(child("ssoCompanyId").text, "acme");   // kept for a corrected try
            var box = Fakes.lastBox(tovraWindow);
            compare(box.title, "SSO Sign In Error");
            compare(box.msg, "OIDC ERROR: Get OIDC info request failed. Error = unknown network");
        }

        function test_equalErrorsShowTwoBoxes() {
            make();
            var error = "OIDC ERROR: <b>markup</b> stays text";
            tovraDashboardData.slotSSOError(error);
            tovraDashboardData.slotSSOError(error);
            compare(tovraWindow.messageBoxes.length, 2);
            compare(tovraWindow.messageBoxes[1].msg, error);   // handed on unchanged
            tovraDashboardData.slotSSOError("");
            compare(tovraWindow.messageBoxes.length, 2);
        }

        function test_errorsWhileHiddenAreShown() {
            make();
            screen.reset();
            verify(!screen.visible);
            tovraDashboardData.slotSSOError("Login Error - Incorrect Password");
            compare(tovraWindow.messageBoxes.length, 1);
        }

        function test_classicInterfaceShowsNothing() {
            tovraSettings.nextGenUI = false;
            make();
            tovraDashboardData.slotSSOError("OIDC ERROR: x");
            compare(tovraWindow.messageBoxes.length, 0);
        }

        function test_offlineAndCompletedReset() {
            make();
            child("ssoCompanyId").text = "acme";
            tovraDashboardData.slotOnlineFlag(true);
            verify(screen.visible);
            tovraDashboardData.slotOnlineFlag(false);
            verify(!screen.visible);
            compare(child("ssoCompanyId").text, "");

            screen.show();
            child("ssoCompanyId").text = "acme";
            tovraDashboardData.loginCompleted = true;
            verify(!screen.visible);
            compare(child("ssoCompanyId").text, "");
        }

        function test_helpPopup() {
            make();
            mouseClick(child("helpIcon"));
            verify(!child("loginSSOPanel").visible);
            verify(child("ssoHelp").visible);
            screen.reset();
            screen.show();
            verify(child("ssoHelp").visible);   // an open help stays open
            mouseClick(findChild(child("ssoHelp"), "closeButton"));
            verify(child("loginSSOPanel").visible);
            verify(!child("ssoHelp").visible);
        }

        function test_backEmptiesAndHides() {
            make();
            child("ssoCompanyId").text = "acme";
            mouseClick(findChild(child("loginSSOPanel"), "backButtonText"));
            compare(splashSpy.count, 1);
            verify(!screen.visible);
            compare(child("ssoCompanyId").text, "");
        }
    }
}
