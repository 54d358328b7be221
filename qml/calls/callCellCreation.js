// The call window's tile factory: one tile per remote participant who joins, made inside the
// participant grid `callPartipantGrid` of the scene that imports this file and registered with the
// calls client under the participant's user id. Keeps no state between calls.

function create(userID) {
    var component = Qt.createComponent("CallCell.qml");
    console.log("create with " + userID);
    // A component that failed at once is reported at once as well, not left waiting for a change.
    if (component.status === Component.Ready || component.status === Component.Error) {
        finishVideoCreation(component, userID);
        return;
    }
    // Still loading: only the change to Ready or Error does anything there.
    component.statusChanged.connect(function () {
        finishVideoCreation(component, userID);
    });
}

function finishVideoCreation(videoComponent, userID) {
    console.log("finish with " + userID);
    if (videoComponent.status === Component.Ready) {
        var tile = videoComponent.createObject(callPartipantGrid, { "userId": userID });
        if (tile === null) {
            console.log("Error creating video object");
            return;
        }
        console.log("participant avatar rendered sucessful with " + userID);
        tile.registerVideoWindow();
    } else if (videoComponent.status === Component.Error) {
        console.log("Error loading component: " + videoComponent.errorString());
    }
}
