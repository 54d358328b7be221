import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "PageFakes.js" as Fakes

// Both company-registration pagers over the recording helper and window fakes, each case run on
// the classic and on the native pager. The scene declares no `view` or `itemModel`: whatever the
// pages find under those names comes from their pager.
Item {
    id: scene
    width: 1020
    height: 675

    WarningWatch { id: warnings }
    SignalSpy { id: signInSpy; signalName: "switchToSignIn" }

    Component {
        id: failingFocusPage
        Item {
            objectName: "failingFocusPage"
            function setFocus() { throw new Error("the focus code broke"); }
        }
    }

    TestCase {
        name: "Pagers"
        when: windowShown

        property var components: ({})
        property Item pager: null
        property var kindInfo: ({
            classic: { url: "qrc:/registration/UserSelfRegistration.qml", nextGenUI: false },
            native: { url: "qrc:/registration/UserNativeRegistration.qml", nextGenUI: true }
        })

        function initTestCase() {
            for (var kind in kindInfo) {
                var c = Qt.createComponent(kindInfo[kind].url);
                compare(c.status, Component.Ready, c.errorString());
                components[kind] = c;
            }
            warnings.start();
        }

        function cleanupTestCase() { warnings.stop(); }

        function init() {
            Fakes.reset(userSelfProvisioningHelper, environmentMgr, tovraSettings, tovraWindow);
            signInSpy.clear();
        }

        function cleanup() {
            compare(warnings.messages.filter(function (m) { return m.indexOf("registration/") >= 0; }), []);
        }

        function make(kind, listening) {
            tovraSettings.nextGenUI = listening === false ? !kindInfo[kind].nextGenUI : kindInfo[kind].nextGenUI;
            pager = createTemporaryObject(components[kind], scene, { width: scene.width, height: scene.height });
            verify(pager !== null);
            signInSpy.target = pager;
            pager.reset();
            pager.initRegistrationMode();
            tovraWindow.registrationCalls = [];
            return pager;
        }

        // The strip as page numbers ("F" for the forgotten-password page).
        function strip() {
            var out = [];
            for (var i = 0; i < pager.itemModel.count; ++i) {
                var item = pager.itemModel.get(i);
                out.push(item === pager.forgotPasswordPage ? "F" : pager.__pages.indexOf(item));
            }
            return out;
        }

        function announce(pages) {
            for (var i = 0; i < pages.length; ++i)
                userSelfProvisioningHelper.announcePage(pages[i]);
        }

        function switches() {
            return tovraWindow.registrationCalls.filter(function (c) { return c === "switchToRegistrationScreen"; }).length;
        }

        function both(rows) {
            var out = [];
            ["classic", "native"].forEach(function (kind) {
                rows.forEach(function (r) {
                    var row = Object.assign({}, r);
                    row.tag = kind + ": " + r.tag;
                    row.kind = kind;
                    out.push(row);
                });
            });
            return out;
        }

        function test_pageSequences_data() {
            return both([
                { tag: "forward", pages: [1, 2, 3], strip: [0, 1, 2, 3], index: 3, switches: 3 },
                { tag: "back from 3 to 2", pages: [1, 2, 3, 2], strip: [0, 1, 2, 3], index: 2, switches: 4 },
                { tag: "back and forward again", pages: [1, 2, 3, 2, 3], strip: [0, 1, 2, 3], index: 3, switches: 5 },
                { tag: "back to the first page", pages: [1, 0], strip: [0, 1], index: 0, switches: 2 },
                { tag: "skipping steps", pages: [6, 7, 8], strip: [0, 6, 7, 8], index: 3, switches: 3 },
                { tag: "camera step", pages: [2, 3, 4, 6], strip: [0, 2, 3, 4, 6], index: 4, switches: 4 },
                { tag: "same page again", pages: [1, 1], strip: [0, 1], index: 1, switches: 2 },
                { tag: "numbers outside 0-8", pages: [1, -1, 9, 2], strip: [0, 1, 2], index: 2, switches: 2 }
            ]);
        }

        function test_pageSequences(data) {
            make(data.kind);
            announce(data.pages);
            compare(strip(), data.strip);
            compare(pager.view.currentIndex, data.index);
            compare(pager.view.currentItem, pager.itemModel.get(data.index));
            compare(switches(), data.switches);
            // The strip slides to the current page.
            tryCompare(pager.view, "contentX", data.index * pager.view.width);
        }

        function test_focusOnlyWhenFirstAppended_data() { return both([{ tag: "code page" }]); }
        function test_focusOnlyWhenFirstAppended(data) {
            make(data.kind);
            var code = findChild(pager.verifyPhonePage, "codeContainer");
            announce([2, 3]);
            verify(code.activeFocus, "first visit focuses the code box");
            announce([2]);
            verify(!code.activeFocus);
            announce([3]);
            verify(!code.activeFocus, "a page already on the strip gets no setFocus()");
            // The same page named again leaves the focus where it is.
            code.forceActiveFocus();
            announce([3]);
            verify(code.activeFocus);
        }

        // Pages with no setFocus() become current without an error reaching the caller.
        function test_pagesWithoutFocus_data() {
            return both([{ tag: "e-mail confirmation", page: 1 }, { tag: "camera permission", page: 4 },
                         { tag: "contacts", page: 7 },
                         { tag: "network", page: 8 }]);
        }
        function test_pagesWithoutFocus(data) {
            make(data.kind);
            var page = pager.__pages[data.page];
            verify(typeof page.setFocus === "undefined");
            pager.switchToPage(page);
            compare(pager.view.currentItem, page);
            compare(strip(), [0, data.page]);
        }

        // A page whose focus code fails becomes current all the same, and the failure is logged
        // with the page.
        function test_focusFailureLogged_data() { return both([{ tag: "page" }]); }
        function test_focusFailureLogged(data) {
            make(data.kind);
            var page = createTemporaryObject(failingFocusPage, scene);
            warnings.take();
            pager.switchToPage(page);
            compare(pager.view.currentItem, page);
            var logged = warnings.take().filter(function (m) {
                return m.indexOf("failingFocusPage") >= 0 && m.indexOf("the focus code broke") >= 0;
            });
            compare(logged.length, 1);
        }

        function test_forgottenPasswordStrip_data() { return both([{ tag: "flow" }]); }
        function test_forgottenPasswordStrip(data) {
            make(data.kind);
            pager.initForgotPasswordMode();
            compare(strip(), ["F"]);
            compare(pager.view.currentIndex, 0);
            verify(pager.enterEmailPage.forgotPasswordMode);
            pager.forgotPasswordPage.confirm();
            compare(strip(), ["F", 0]);
            compare(pager.view.currentIndex, 1);
            verify(pager.enterEmailPage.forgotPasswordMode);
            announce([1, 6]);
            compare(strip(), ["F", 0, 1, 6]);
            pager.forgotPasswordPage.goBack();
            compare(signInSpy.count, 1);
            // Registration afterwards starts over with the e-mail page alone.
            pager.initRegistrationMode();
            compare(strip(), [0]);
            compare(pager.view.currentIndex, 0);
            verify(!pager.enterEmailPage.forgotPasswordMode);
        }

        function test_verifiedEmailDrawsAttention_data() { return both([{ tag: "window" }]); }
        function test_verifiedEmailDrawsAttention(data) {
            make(data.kind);
            userSelfProvisioningHelper.verifiedEmail = true;
            compare(tovraWindow.registrationCalls, ["alert|3000", "requestActivate", "show"]);
            userSelfProvisioningHelper.verifiedEmail = false;
            compare(tovraWindow.registrationCalls.length, 3);
        }

        // clearAll resets the pages (fields, buttons) but leaves the strip where it is.
        function test_clearAllResetsPages_data() { return both([{ tag: "pages" }]); }
        function test_clearAllResetsPages(data) {
            make(data.kind);
            announce([3, 6]);
            var first = findChild(pager.passwordEntryPage, "inputPasswordCreate");
            first.text = "secret123";
            findChild(pager.verifyPhonePage, "codeContainer").confCode = "123";
            pager.passwordEntryPage.submit();
            verify(!findChild(pager.passwordEntryPage, "createAccountBtn").createAccountBtnEnabled);
            userSelfProvisioningHelper.clear();
            compare(first.text, "");
            compare(findChild(pager.verifyPhonePage, "codeContainer").confCode, "");
            verify(findChild(pager.passwordEntryPage, "createAccountBtn").createAccountBtnEnabled);
            compare(strip(), [0, 3, 6]);
            compare(pager.view.currentIndex, 2);
        }

        // Each pager ignores the helper while the other generation's screens are in use.
        function test_deafWhileOtherGenerationListens_data() { return both([{ tag: "deaf" }]); }
        function test_deafWhileOtherGenerationListens(data) {
            make(data.kind, false);
            findChild(pager.enterEmailPage, "step1_invitecode").text = "CODE1";
            findChild(pager.verifyPhonePage, "codeContainer").confCode = "12";
            announce([1, 2]);
            userSelfProvisioningHelper.verifiedEmail = true;
            userSelfProvisioningHelper.clear();
            userSelfProvisioningHelper.invalidInviteCode();
            userSelfProvisioningHelper.usernameExists();
            compare(strip(), [0]);
            compare(tovraWindow.registrationCalls, []);
            compare(findChild(pager.verifyPhonePage, "codeContainer").confCode, "12");
            compare(findChild(pager.enterEmailPage, "step1_invitecode").text, "CODE1");
        }

        function test_nativeEmailPageHandlers() {
            make("native");
            var page = pager.enterEmailPage;
            findChild(page, "step1_email").text = "ann@example.com";
            findChild(page, "step1_invitecode").text = "CODE1";
            announce([1]);
            userSelfProvisioningHelper.invalidInviteCode();
            compare(findChild(page, "step1_invitecode").text, "");
            compare(findChild(page, "step1_email").text, "ann@example.com");
            compare(strip(), [0, 1]);
            compare(pager.view.currentIndex, 1);

            page.forgotPasswordMode = true;
            findChild(page, "step1_invitecode").text = "CODE2";
            userSelfProvisioningHelper.usernameExists();
            verify(!page.forgotPasswordMode);
            compare(findChild(page, "step1_email").text, "");
            compare(findChild(page, "step1_invitecode").text, "");
            compare(strip(), [0, 1]);
            compare(pager.view.currentIndex, 1);
        }

        // A begin that reached no server sent nothing: the e-mail page sends again at once, with
        // what the user typed, without an edit first.
        function test_unreachableServerOffersSendAgain_data() {
            return both([{ tag: "registration", forgot: false }, { tag: "forgotten", forgot: true }]);
        }
        function test_unreachableServerOffersSendAgain(data) {
            make(data.kind);
            var page = pager.enterEmailPage;
            page.forgotPasswordMode = data.forgot;
            findChild(page, "step1_email").text = "ann@example.com";
            findChild(page, "step1_invitecode").text = "CODE1";
            page.markEmailValid();
            var button = findChild(page, "step1_registerBtn");
            var press = data.kind === "classic" ? findChild(button, "outerborder") : button;
            var sent = function () {
                return userSelfProvisioningHelper.callsOf(data.forgot ? "forgotPasswordBegin" : "cloudBegin");
            };
            verify(button.enabled);
            mouseClick(press);
            compare(sent().length, 1);
            verify(!button.enabled);

            userSelfProvisioningHelper.serverNotReached();
            verify(button.enabled);
            if (data.kind === "native")
                compare(button.text, "VERIFY");
            compare(findChild(page, "step1_email").text, "ann@example.com");
            compare(findChild(page, "step1_invitecode").text, "CODE1");
            mouseClick(press);
            compare(sent().length, 2);
            compare(sent()[0], sent()[1]);
        }

        // The classic pager has no such handlers: the same signals leave its e-mail page alone.
        function test_classicIgnoresInviteSignals() {
            make("classic");
            findChild(pager.enterEmailPage, "step1_invitecode").text = "CODE1";
            userSelfProvisioningHelper.invalidInviteCode();
            userSelfProvisioningHelper.usernameExists();
            compare(findChild(pager.enterEmailPage, "step1_invitecode").text, "CODE1");
        }

        // Every page takes its size from the pager's `view`, and the classic step pages their
        // backdrop from its `itemModel`, by name.
        function test_pagesResolvePagerNames_data() { return both([{ tag: "names" }]); }
        function test_pagesResolvePagerNames(data) {
            make(data.kind);
            pager.height = 600;
            var pages = pager.__pages.concat([pager.forgotPasswordPage]).filter(function (p) { return p !== null; });
            compare(pages.length, 9);
            for (var i = 0; i < pages.length; ++i) {
                compare(pages[i].width, 520, "page " + i);
                compare(pages[i].height, 600, "page " + i);
            }
            pager.itemModel.itemOpacity = 0.25;
            var dimmed = data.kind === "classic" ? [1, 3, 6, 0] : [4];
            for (var j = 0; j < dimmed.length; ++j) {
                var layer = findChild(pager.__pages[dimmed[j]], "dimmingLayer");
                verify(layer !== null, "page " + dimmed[j]);
                compare(layer.opacity, 0.25, "page " + dimmed[j]);
            }
        }

        function test_classicSignInLinkLeavesThroughPager() {
            make("classic");
            mouseClick(findChild(findChild(pager.enterEmailPage, "labelAccountRegistration"), "area"));
            compare(signInSpy.count, 1);
        }

        // reset() restores the pages but leaves the strip and the current page.
        function test_resetKeepsStrip_data() { return both([{ tag: "reset" }]); }
        function test_resetKeepsStrip(data) {
            make(data.kind);
            announce([6]);
            findChild(pager.passwordEntryPage, "inputPasswordCreate").text = "abcdefgh";
            pager.reset();
            compare(findChild(pager.passwordEntryPage, "inputPasswordCreate").text, "");
            compare(strip(), [0, 6]);
            compare(pager.view.currentItem, pager.passwordEntryPage);
        }
    }
}
