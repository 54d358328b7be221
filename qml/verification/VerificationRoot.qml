import QtQuick 2.9
import com.tovra.interfaces 1.0

// Key-verification videos behind the window's root functions: the approval popup, the recording
// drawer and the send-video prompt.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showApprovalPopup() {
        var view = windowRoot.mainView();
        closeAllPanels();
        view.receiveVideoIdRequest.get().visible = true;
    }

    function hideApprovalPopup() {
        var popup = windowRoot.mainView().receiveVideoIdRequest.item;
        if (popup !== null)
            popup.visible = false;
    }

    function showRecordPopup(userName, verificationRequet) {
        var drawer = windowRoot.mainView().viewEditVideoIdRequest.get();
        if (userName !== undefined) {
            drawer.userName = userName;
            drawer.fromVerificationRequest = verificationRequet;
        } else {
            drawer.userName = "";
            drawer.fromVerificationRequest = false;
        }
        drawer.openDrawer(function () {
            checkConvoVerificationState();
        }, function () {
            convoActivator.activateLandingPage();
        });
    }

    // convoState goes through -1 so that the prompt picks its page even for an unchanged state.
    function __openSendVideo(userName, state) {
        var view = windowRoot.mainView();
        var prompt = view.sendVideo.get();
        prompt.parent = view;
        prompt.userName = userName;
        prompt.convoState = -1;
        prompt.convoState = state;
        prompt.visible = true;
        prompt.showLearnMore = false;
    }

    function startSendVerificationVideoFor1to1(userName, state) {
        var view = windowRoot.mainView();
        if (!securityVideoHelper.hasSelfVideo()
                && environmentMgr.verificationMode !== EnvironmentMgr.VerificationNone) {
            console.log("startSendVerificationVideoFor1to1 calling viewEditVideoIdRequest for username=" + userName);
            var drawer = view.viewEditVideoIdRequest.get();
            drawer.openDrawer(function () {
                drawer.userName = userName;
                // The send drawer lies beneath this one: it would open out of reach.
                drawer.closeDrawer();
                __openSendVideo(userName, state);
            });
        } else if (view.sendVideo.item === null || view.sendVideo.item.visible === false) {
            console.log("startSendVerificationVideoFor1to1 signal handled: username=" + userName);
            __openSendVideo(userName, state);
        } else {
            console.log("sendVideo popout is already open");
        }
    }

    function hideSendVerificationVideoFor1to1() {
        var prompt = windowRoot.mainView().sendVideo.item;
        if (prompt !== null)
            prompt.visible = false;
    }

    function qmlCloseVideoVerificationDialog() {
        var drawer = windowRoot.mainView().viewEditVideoIdRequest.item;
        console.log("******* hiding identity video dialog since self-video updated");
        if (drawer !== null)
            drawer.closeDrawer();
    }
}
