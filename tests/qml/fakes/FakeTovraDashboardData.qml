import QtQuick 2.9

// Stand-in for the dashboard data: the signed-in user.
QtObject {
    property string myUserId: "me"
}
