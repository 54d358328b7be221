import QtQuick 2.15
import "../verification"

// Identity video page of both registration pagers: the recorder as a page. The approved video goes
// to the helper, which compresses and uploads it and moves on; the recorder's back arrow steps the
// registration back. The page keeps no state, so reset() leaves a recording alone.
SecurityVideo {
    width: view.width
    height: view.height
    color: "transparent"

    // The file name goes as received; the helper drops a leading "file://" itself.
    onVideoAccepted: {
        console.log("GOTO CREATE ACCOUNT PAGE");
        userSelfProvisioningHelper.setVideoFilename(url);
        userSelfProvisioningHelper.uploadVideo();
    }

    onGotoPreviousPage: {
        console.log("GOTO PREVIOUS PAGE");
        userSelfProvisioningHelper.goBackOneStep();
    }

    function reset() {
    }
}
