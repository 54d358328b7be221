import QtQuick 2.9

// Stand-in for the open-conversation controller: landing flag and counts of the calls made.
QtObject {
    property bool displayLanding: true
    property int landingActivations: 0
    property int readMarks: 0

    function activateLandingPage() {
        landingActivations += 1;
        displayLanding = true;
    }

    function markCurrentConversationReadLocally() { readMarks += 1; }
}
