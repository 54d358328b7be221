import QtQuick 2.15
import "../style.js" as TovraStyle

// The numbered steps of a card page, one under the other: a StepCircle, a subject under it and its
// body text. `steps` holds { subject, body } per step; the parts are named instruction<n> and
// popupPrimary*/popupSecondary* after the step.
Column {
    id: root

    property var steps: []
    // From a step's circle to its subject.
    property real subjectGap: 0
    property real bodyHeight: 0

    anchors.left: parent.left
    anchors.right: parent.right

    Repeater {
        model: root.steps

        Item {
            id: step

            required property var modelData
            required property int index
            readonly property string place: index === 0 ? "Primary" : "Secondary"

            width: root.width
            height: body.y + body.height

            StepCircle {
                id: circle
                objectName: "instruction" + (step.index + 1)
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                digit: String(step.index + 1)
            }

            PageCardSubject {
                id: subject
                objectName: "popup" + step.place + "Subject"
                anchors.top: circle.bottom
                anchors.topMargin: root.subjectGap
                text: step.modelData.subject
            }

            PageCardBody {
                id: body
                objectName: "popup" + step.place + "Body"
                width: 334
                height: root.bodyHeight
                anchors.top: subject.bottom
                anchors.topMargin: TovraStyle.zoom(16)
                text: step.modelData.body
            }
        }
    }
}
