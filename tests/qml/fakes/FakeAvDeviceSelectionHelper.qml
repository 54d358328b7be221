import QtQuick 2.9

// Stand-in for the call's device-selection object: the lists and defaults as its last refresh
// left them and the current choices, all writable for the tests. Like the real one it passes on a
// choice only when it differs from the current one; `calls` records every call made on it.
QtObject {
    property var availableMicrophones: []
    property var availableSpeakers: []
    property var availableCameras: []
    property var cameraDescriptions: []
    property string defaultMicrophone: ""
    property string defaultSpeaker: ""
    property string selectedMicrophone: ""
    property string selectedSpeaker: ""
    property string selectedCamera: ""

    // Choices passed on to the call, as "camera:<id>", "microphone:<name>", "speaker:<name>".
    property var applied: []
    property var calls: []

    signal devicesChanged()

    function refresh() {
        calls = calls.concat(["refresh"]);
        devicesChanged();
    }

    function selectMicrophone(name) {
        calls = calls.concat(["selectMicrophone:" + name]);
        if (name !== selectedMicrophone) {
            selectedMicrophone = name;
            applied = applied.concat(["microphone:" + name]);
        }
    }

    function selectSpeaker(name) {
        calls = calls.concat(["selectSpeaker:" + name]);
        if (name !== selectedSpeaker) {
            selectedSpeaker = name;
            applied = applied.concat(["speaker:" + name]);
        }
    }

    function selectCamera(name) {
        calls = calls.concat(["selectCamera:" + name]);
        if (name !== selectedCamera) {
            selectedCamera = name;
            applied = applied.concat(["camera:" + name]);
        }
    }

    function resetStandIn() {
        availableMicrophones = [];
        availableSpeakers = [];
        availableCameras = [];
        cameraDescriptions = [];
        defaultMicrophone = "";
        defaultSpeaker = "";
        selectedMicrophone = "";
        selectedSpeaker = "";
        selectedCamera = "";
        applied = [];
        calls = [];
    }
}
