import QtQuick 2.15

// The spinner at the right end of a sign-in button while a sign-in runs.
AnimatedImage {
    objectName: "accountSpinner"
    source: "qrc:/images/accountspinner.gif"
    anchors.verticalCenter: parent.verticalCenter
    anchors.right: parent.right
    anchors.rightMargin: 55
    visible: tovraDashboardData.loginAnimation
    playing: visible
}
