import QtQuick 2.15
import QtQml.Models 2.15

// What both company-registration pagers share: one page object per step, a strip of the pages
// reached so far, slid to the step the provisioning helper names. The member files declare the
// pages; the pages reach `view`, `itemModel` and `switchToSignIn()` by name, which is why the
// three are members of the root and not only ids here.
Rectangle {
    id: root

    // Which generation of screens this pager belongs to: it follows the helper only while
    // tovraSettings.nextGenUI equals this.
    property bool nextGeneration: false

    property alias view: pageView
    property alias itemModel: pageModel
    property alias backgroundImage: backgroundImg

    property Item enterEmailPage: null
    property Item verifyEmailPage: null
    property Item enterPhonePage: null
    property Item verifyPhonePage: null
    property Item askVideoPermissionPage: null
    property Item securityVideoPage: null
    property Item passwordEntryPage: null
    property Item askContactsPermissionPage: null
    property Item networkSelectPage: null
    property Item forgotPasswordPage: null

    // Index = the helper's page number.
    property var __pages: [enterEmailPage, verifyEmailPage, enterPhonePage, verifyPhonePage,
        askVideoPermissionPage, securityVideoPage, passwordEntryPage, askContactsPermissionPage,
        networkSelectPage]

    signal switchToSignIn()

    antialiasing: true

    Image {
        id: backgroundImg
        objectName: "backgroundImg"
        anchors.fill: parent
    }

    Rectangle {
        id: mainContainer
        objectName: "mainContainer"
        // Top edge and vertical centre on the root's: the strip spans the pager's full height.
        anchors.top: parent.top
        anchors.topMargin: 0
        anchors.verticalCenter: parent.verticalCenter
        anchors.horizontalCenter: parent.horizontalCenter
        width: 520
        color: "transparent"
        clip: true
        // Above whatever a member file lays over the background.
        z: 1

        ObjectModel {
            id: pageModel
            property real itemOpacity: 0.6
        }

        ListView {
            id: pageView
            objectName: "view"
            anchors.fill: parent
            model: pageModel
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: 0
            highlightMoveVelocity: 1000
            flickDeceleration: 300
            cacheBuffer: 200
            interactive: false
        }
    }

    Connections {
        target: userSelfProvisioningHelper
        enabled: tovraSettings.nextGenUI === root.nextGeneration

        function onPageChanged() {
            var p = userSelfProvisioningHelper.page;
            // The helper names 0-8; anything else (-1 once it is cleared) names no page.
            if (p < 0 || p >= root.__pages.length)
                return;
            // The camera step makes the video page ahead of its step; without one the pager
            // stays where it is.
            if (p === 4 || p === 5) {
                var video = root.__videoPage();
                if (p === 5 && video)
                    video.visible = true;
            }
            root.switchToPage(root.__pages[p]);
        }

        function onVerifiedEmailChanged() {
            if (!userSelfProvisioningHelper.verifiedEmail)
                return;
            tovraWindow.alert(3000);
            tovraWindow.requestActivate();
            tovraWindow.show();
        }

        function onClearAll() { root.reset(); }
        // Nothing reached the server: the e-mail page may send again as it stands.
        function onServerNotReached() { root.enterEmailPage.offerSendAgain(); }
    }

    Connections {
        target: root.forgotPasswordPage
        ignoreUnknownSignals: true

        function onGoBack() { root.switchToSignIn(); }
        function onConfirm() { root.switchToPage(root.enterEmailPage); }
    }

    function switchToPage(desiredPage) {
        if (!desiredPage)
            return;
        tovraWindow.switchToRegistrationScreen();
        if (pageView.currentItem === desiredPage)
            return;
        for (var i = 0; i < pageModel.count; ++i) {
            if (pageModel.get(i) === desiredPage) {
                pageView.currentIndex = i;
                return;
            }
        }
        pageModel.append(desiredPage);
        pageView.currentIndex = pageModel.count - 1;
        // Several pages have no setFocus(); they become current without one. A page whose focus
        // code fails is current all the same, and the failure is logged.
        var page = pageView.currentItem;
        if (typeof page.setFocus !== "function")
            return;
        try {
            page.setFocus();
        } catch (e) {
            console.warn("RegistrationPager: setFocus() of the page " + (page.objectName || page)
                         + " failed: " + e);
        }
    }

    function initRegistrationMode() {
        pageModel.clear();
        pageModel.append(enterEmailPage);
        enterEmailPage.setFocus();
        enterEmailPage.forgotPasswordMode = false;
        pageView.currentIndex = 0;
    }

    function initForgotPasswordMode() {
        pageModel.clear();
        pageModel.append(forgotPasswordPage);
        forgotPasswordPage.setFocus();
        enterEmailPage.forgotPasswordMode = true;
        pageView.currentIndex = 0;
    }

    // The recorder brings the multimedia modules in: its page is made when the helper first names
    // the camera step (or the video itself), not with the pager, so sign-in starts without them.
    // Hidden until its step, it waits on the pager, outside the strip. When it cannot be made
    // (the multimedia module does not load), the user is told why and null comes back; the next
    // step that needs it tries again.
    function __videoPage() {
        if (securityVideoPage)
            return securityVideoPage;
        var component = Qt.createComponent("UserSelfRegistrationRecordVideo.qml");
        var page = component.status === Component.Ready ? component.createObject(root, { visible: false })
                                                        : null;
        if (!page) {
            var reason = component.status === Component.Ready ? qsTr("The page could not be made.")
                                                              : component.errorString();
            console.warn("RegistrationPager: no identity video page: " + reason);
            tovraWindow.showMessageBox(qsTr("The identity video cannot be recorded here.") + "\n" + reason,
                                       qsTr("Problem with video"));
            return null;
        }
        securityVideoPage = page;
        return page;
    }

    function reset() {
        var pages = __pages.concat([forgotPasswordPage]);
        for (var i = 0; i < pages.length; ++i) {
            if (pages[i])
                pages[i].reset();
        }
    }
}
