import QtQuick 2.9
import com.tovra.interfaces 1.0

// Key-verification videos behind the window's root functions: the approval popup, the recording
// drawer and the send-video prompt.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showApprovalPopup() {
        closeAllPanels();
        messageView.receiveVideoIdRequest.visible = true;
    }

    function hideApprovalPopup() {
        messageView.receiveVideoIdRequest.visible = false;
    }

    function showRecordPopup(userName, verificationRequet) {
        if (userName !== undefined) {
            messageView.viewEditVideoIdRequest.userName = userName;
            messageView.viewEditVideoIdRequest.fromVerificationRequest = verificationRequet;
        } else {
            messageView.viewEditVideoIdRequest.userName = "";
            messageView.viewEditVideoIdRequest.fromVerificationRequest = false;
        }
        messageView.viewEditVideoIdRequest.openDrawer(function () {
            checkConvoVerificationState();
        }, function () {
            convoActivator.activateLandingPage();
        });
    }

    // convoState goes through -1 so that the prompt picks its page even for an unchanged state.
    function __openSendVideo(userName, state) {
        messageView.sendVideo.parent = messageView;
        messageView.sendVideo.userName = userName;
        messageView.sendVideo.convoState = -1;
        messageView.sendVideo.convoState = state;
        messageView.sendVideo.visible = true;
        messageView.sendVideo.showLearnMore = false;
    }

    function startSendVerificationVideoFor1to1(userName, state) {
        if (!securityVideoHelper.hasSelfVideo()
                && environmentMgr.verificationMode !== EnvironmentMgr.VerificationNone) {
            console.log("startSendVerificationVideoFor1to1 calling viewEditVideoIdRequest for username=" + userName);
            messageView.viewEditVideoIdRequest.openDrawer(function () {
                messageView.viewEditVideoIdRequest.userName = userName;
                __openSendVideo(userName, state);
            });
        } else if (messageView.sendVideo.visible === false) {
            console.log("startSendVerificationVideoFor1to1 signal handled: username=" + userName);
            __openSendVideo(userName, state);
        } else {
            console.log("sendVideo popout is already open");
        }
    }

    function hideSendVerificationVideoFor1to1() {
        messageView.sendVideo.visible = false;
    }

    function qmlCloseVideoVerificationDialog() {
        console.log("******* hiding identity video dialog since self-video updated");
        messageView.viewEditVideoIdRequest.closeDrawer();
    }
}
