import QtQuick 2.15
import "../style.js" as TovraStyle

// A PageCardFrame's title, centred at its top: the subject's face, larger and looser.
PageCardSubject {
    anchors.top: parent.top
    anchors.topMargin: TovraStyle.zoom(28)
    font.pointSize: TovraStyle.fontSize(30)
    lineHeight: 1.7
}
