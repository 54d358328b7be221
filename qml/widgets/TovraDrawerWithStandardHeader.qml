import QtQuick 2.9
import QtQuick.Controls 2.2
import "../style.js" as TovraStyle

// Drawer with the standard back-arrow header, a divider and a scrolling body.
TovraDrawer {
    id: root

    property string title: ""
    property alias viewportWidth: scrollView.width
    property alias viewportHeight: scrollView.height
    property alias contentData: scrollView.contentData
    property int topPadding: 20

    Column {
        anchors.fill: parent

        DrawerHeader {
            id: drawerHeader
            title: root.title
            onBackClicked: root.closeDrawer()
        }

        Item {
            width: parent.width
            height: root.topPadding
        }

        ScrollView {
            id: scrollView
            objectName: "scrollView"
            width: parent.width
            height: parent.height - drawerHeader.height - root.topPadding
            clip: true
            wheelEnabled: true
        }
    }
}
