import QtQuick 2.15
import QtTest 1.2
import TovraTest 1.0
import "qrc:/registration"
import "qrc:/style.js" as TovraStyle
import "PageFakes.js" as Fakes

// The network selection pages of both pagers, in a host that declares what a pager gives its pages.
Item {
    id: scene
    width: 1024
    height: 768

    signal switchToSignIn()

    Item { id: view; width: 520; height: 700 }
    QtObject { id: itemModel; property real itemOpacity: 0.6 }

    Component { id: classicComponent; UserSelfRegistrationSelectNetwork {} }
    Component { id: nativeComponent; UserNativeRegistrationNetworkSelect {} }

    // "N" as the card draws it, to tell a literal name from rendered markup.
    Text { id: oneLetter; text: "N"; font.family: fonts.osReg.name; font.pointSize: TovraStyle.fontSize(18) }

    WarningWatch { id: warnings }

    TestCase {
        name: "NetworkPages"
        when: windowShown

        property Item page: null

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() { warnings.stop(); }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function init() {
            Fakes.reset(userSelfProvisioningHelper, environmentMgr, tovraSettings, tovraWindow);
        }

        function make(which) {
            page = createTemporaryObject(which === "classic" ? classicComponent : nativeComponent, scene);
            verify(page !== null);
            return page;
        }

        function child(name) { return findChild(page, name); }
        function joins() { return userSelfProvisioningHelper.callsOf("joinAvailableNetwork").length; }
        function declines() { return userSelfProvisioningHelper.callsOf("joinIndy").length; }
        function press(name) {
            var item = child(name);
            mousePress(item, item.width / 2, item.height / 2);
        }
        function release(name) {
            var item = child(name);
            mouseRelease(item, item.width / 2, item.height / 2);
        }

        function test_joinLocksThePage_data() {
            return [
                { tag: "classic, join text", kind: "classic", control: "joinNetworkBtn",
                  label: "joinNetworkBtn", joining: "Joining...",
                  others: ["joinNetworkBtn", "joinArrowIcon", "tryIndyLbl"] },
                { tag: "classic, arrow", kind: "classic", control: "joinArrowIcon",
                  label: "joinNetworkBtn", joining: "Joining...",
                  others: ["joinNetworkBtn", "joinArrowIcon", "tryIndyLbl"] },
                { tag: "native", kind: "native", control: "joinNetworkBtn",
                  label: "joinNetworkBtn", joining: "JOINING...",
                  others: ["joinNetworkBtn", "notNowButton"] }
            ];
        }
        function test_joinLocksThePage(data) {
            make(data.kind);
            var spinner = child("joinSpinner");
            verify(!spinner.visible);
            verify(!spinner.playing);
            press(data.control);
            compare(joins(), 1);                 // on the press, before any release
            release(data.control);
            compare(child(data.label).text, data.joining);
            verify(spinner.visible);
            verify(spinner.playing);
            for (var name of data.others) {
                press(name);
                release(name);
            }
            compare(joins(), 1);
            compare(declines(), 0);
            if (data.kind === "native")
                verify(Qt.colorEqual(child("joinNetworkBtn").color, "#CDCDCD"));
        }

        function test_classicIndependentChoiceChangesNothing() {
            make("classic");
            press("tryIndyLbl");
            compare(declines(), 1);
            release("tryIndyLbl");
            compare(child("joinNetworkBtn").text, "Continue");
            verify(child("joinNetworkBtn").enabled);
            verify(child("joinArrowIcon").enabled);
            verify(child("tryIndyLbl").enabled);
            verify(!child("joinSpinner").visible);
            press("tryIndyLbl");
            compare(declines(), 2);
            release("tryIndyLbl");
        }

        function test_nativeNotNowLocksWithoutBusyLook() {
            make("native");
            press("notNowButton");
            compare(declines(), 1);
            release("notNowButton");
            compare(child("joinNetworkBtn").text, "JOIN NETWORK");
            verify(!child("joinSpinner").visible);
            verify(Qt.colorEqual(child("joinNetworkBtn").color, "#CDCDCD"));
            press("joinNetworkBtn");
            release("joinNetworkBtn");
            press("notNowButton");
            release("notNowButton");
            compare(joins(), 0);
            compare(declines(), 1);
        }

        // The first press after reset() counts, on the very control that was pressed before too.
        function test_resetOffersAgain_data() {
            return [
                { tag: "classic, joined by the text", kind: "classic", first: "joinNetworkBtn",
                  label: "joinNetworkBtn", offer: "Join this Network", joined: 1 },
                { tag: "classic, joined by the arrow", kind: "classic", first: "joinArrowIcon",
                  label: "joinNetworkBtn", offer: "Join this Network", joined: 1 },
                { tag: "native, joined", kind: "native", first: "joinNetworkBtn",
                  label: "joinNetworkBtn", offer: "JOIN NETWORK", joined: 1 },
                { tag: "native, declined", kind: "native", first: "notNowButton",
                  label: "joinNetworkBtn", offer: "JOIN NETWORK", joined: 0 }
            ];
        }
        function test_resetOffersAgain(data) {
            make(data.kind);
            press(data.first);
            release(data.first);
            page.reset();
            compare(child(data.label).text, data.offer);
            verify(!child("joinSpinner").visible);
            verify(!child("joinSpinner").playing);
            if (data.kind === "native")
                verify(Qt.colorEqual(child("joinNetworkBtn").color, branding.primaryColor));
            press(data.first);
            release(data.first);
            compare(joins() + declines(), 2);
            compare(joins(), 2 * data.joined);
            if (data.kind === "classic") {
                page.reset();
                press("tryIndyLbl");
                release("tryIndyLbl");
                compare(declines(), 1);
            }
        }

        // Before its first reset() the classic join text reads "Continue".
        function test_classicFirstLabel() {
            make("classic");
            compare(child("joinNetworkBtn").text, "Continue");
            page.reset();
            compare(child("joinNetworkBtn").text, "Join this Network");
        }

        function test_cardShowsTheInvitationAsText_data() {
            return [ { tag: "classic", kind: "classic" }, { tag: "native", kind: "native" } ];
        }
        function test_cardShowsTheInvitationAsText(data) {
            make(data.kind);
            var name = child("networkNameLbl"), admin = child("networkAdminEmail");
            userSelfProvisioningHelper.networkName = "Acme";
            userSelfProvisioningHelper.networkAdminEmail = "admin@acme.example";
            userSelfProvisioningHelper.networkLogo = "qrc:///images/ic-select-network.png";
            compare(name.text, "Acme");
            compare(admin.text, "admin@acme.example");
            compare(String(child("networkLogoImage").source), "qrc:///images/ic-select-network.png");
            compare(child("networkAdminLbl").text, "Administered by");

            // A server's name is never markup: drawn as typed, far wider than the one letter.
            userSelfProvisioningHelper.networkName = "<b>N</b><img src=x>";
            compare(name.text, "<b>N</b><img src=x>");
            verify(name.contentWidth > 4 * oneLetter.contentWidth,
                   "drawn " + name.contentWidth + " wide, one letter " + oneLetter.contentWidth);
            // A long name stays inside the card.
            userSelfProvisioningHelper.networkName = "The Very Long Name Of A Network That Does Not Fit";
            verify(name.x + name.contentWidth <= child("networkTile").width);
        }
    }
}
