import QtQuick 2.15
import QtMultimedia 5.15
import com.tovra.widgets 1.0

// A VideoOutput that also shows its picture on the software scene graph, where QtMultimedia's own
// draws nothing (its video nodes are shader materials): there a shader-free output takes the
// source instead. Hosts use it as a VideoOutput, with the properties and mappings below.
Item {
    id: root

    property QtObject source: null
    property int fillMode: VideoOutput.PreserveAspectFit
    // Applied while autoOrientation is off; the output in use says the one in force.
    property int orientation: 0
    property bool autoOrientation: false
    property list<QtObject> filters

    readonly property bool __software: root.GraphicsInfo.api === GraphicsInfo.Software
    readonly property Item __output: __software ? softwareOutput : videoOutput

    readonly property rect sourceRect: __output.sourceRect
    readonly property rect contentRect: __output.contentRect
    // Where frames can be presented straight away (the synthetic camera of a test build).
    readonly property QtObject videoSurface: __output.videoSurface

    // A source feeds one output at a time: the other has none.
    VideoOutput {
        id: videoOutput
        anchors.fill: parent
        visible: !root.__software
        source: root.__software ? null : root.source
        fillMode: root.fillMode
        autoOrientation: root.autoOrientation
        filters: root.__software ? [] : root.filters
    }

    SoftwareVideoOutput {
        id: softwareOutput
        anchors.fill: parent
        visible: root.__software
        source: root.__software ? root.source : null
        fillMode: root.fillMode
        autoOrientation: root.autoOrientation
        filters: root.__software ? root.filters : []
    }

    Binding { target: videoOutput; property: "orientation"; value: root.orientation; when: !root.autoOrientation }
    Binding { target: softwareOutput; property: "orientation"; value: root.orientation; when: !root.autoOrientation }

    function mapRectToSource(rectangle) {
        return __output.mapRectToSource(rectangle);
    }

    function mapNormalizedRectToItem(rectangle) {
        return __output.mapNormalizedRectToItem(rectangle);
    }
}
