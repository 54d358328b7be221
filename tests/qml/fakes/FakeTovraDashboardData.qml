import QtQuick 2.9

// Stand-in for the dashboard data: the signed-in user.
QtObject {
    property string myUserId: "me"

    property bool loginCompleted: false
    property bool loginAnimation: false
    property bool isServerConnected: true
    property string myFirstName: ""
    property string myLastName: ""
    property string joinedNetworkName: ""
    property string version: "1.0.0"
}
