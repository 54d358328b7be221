import QtQuick 2.9
import com.tovra.interfaces 1.0

// Key-verification videos behind the window's root functions: the approval popup, the recording
// drawer and the send-video prompt.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showApprovalPopup() {
        var view = windowRoot.mainView();
        closeAllPanels();
        view.receiveVideoIdRequest.visible = true;
    }

    function hideApprovalPopup() {
        var view = windowRoot.mainView();
        view.receiveVideoIdRequest.visible = false;
    }

    function showRecordPopup(userName, verificationRequet) {
        var view = windowRoot.mainView();
        if (userName !== undefined) {
            view.viewEditVideoIdRequest.userName = userName;
            view.viewEditVideoIdRequest.fromVerificationRequest = verificationRequet;
        } else {
            view.viewEditVideoIdRequest.userName = "";
            view.viewEditVideoIdRequest.fromVerificationRequest = false;
        }
        view.viewEditVideoIdRequest.openDrawer(function () {
            checkConvoVerificationState();
        }, function () {
            convoActivator.activateLandingPage();
        });
    }

    // convoState goes through -1 so that the prompt picks its page even for an unchanged state.
    function __openSendVideo(userName, state) {
        var view = windowRoot.mainView();
        view.sendVideo.parent = view;
        view.sendVideo.userName = userName;
        view.sendVideo.convoState = -1;
        view.sendVideo.convoState = state;
        view.sendVideo.visible = true;
        view.sendVideo.showLearnMore = false;
    }

    function startSendVerificationVideoFor1to1(userName, state) {
        var view = windowRoot.mainView();
        if (!securityVideoHelper.hasSelfVideo()
                && environmentMgr.verificationMode !== EnvironmentMgr.VerificationNone) {
            console.log("startSendVerificationVideoFor1to1 calling viewEditVideoIdRequest for username=" + userName);
            view.viewEditVideoIdRequest.openDrawer(function () {
                view.viewEditVideoIdRequest.userName = userName;
                __openSendVideo(userName, state);
            });
        } else if (view.sendVideo.visible === false) {
            console.log("startSendVerificationVideoFor1to1 signal handled: username=" + userName);
            __openSendVideo(userName, state);
        } else {
            console.log("sendVideo popout is already open");
        }
    }

    function hideSendVerificationVideoFor1to1() {
        var view = windowRoot.mainView();
        view.sendVideo.visible = false;
    }

    function qmlCloseVideoVerificationDialog() {
        var view = windowRoot.mainView();
        console.log("******* hiding identity video dialog since self-video updated");
        view.viewEditVideoIdRequest.closeDrawer();
    }
}
