import QtQuick 2.9

// Thin shadow strip under a header: fades from topColor at its top edge to bottomColor.
Rectangle {
    id: root

    property string topColor: "#CDCDCD"
    property string bottomColor: "transparent"

    visible: true
    height: 7
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined

    gradient: Gradient {
        GradientStop { position: 0; color: root.topColor }
        GradientStop { position: 1; color: root.bottomColor }
    }
}
