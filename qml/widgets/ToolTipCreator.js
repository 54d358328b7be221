// Creates ToolTip objects on demand. Not a shared library: each importing document has its own component.

var component = Qt.createComponent(Qt.resolvedUrl("ToolTip.qml"));

function create(text, parent, properties) {
    if (properties === undefined) {
        properties = {
            anchors: {
                horizontalCenter: parent.horizontalCenter,
                bottom: parent.bottom,
                bottomMargin: parent.height / 8
            }
        };
    }
    properties.text = text;

    // Anchors are a grouped property; they are applied after creation.
    var initial = {};
    Object.keys(properties).forEach(function (key) {
        if (key !== "anchors")
            initial[key] = properties[key];
    });
    var tooltip = component.createObject(parent, initial);
    if (tooltip === null) {
        console.error("error creating tooltip: " + component.errorString());
        return null;
    }
    if (properties.anchors) {
        Object.keys(properties.anchors).forEach(function (name) {
            tooltip.anchors[name] = properties.anchors[name];
        });
    }
    return tooltip;
}
