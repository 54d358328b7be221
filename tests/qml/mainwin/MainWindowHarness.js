.pragma library
// Loads the real main window over the stand-ins, as the front-end controller does.

function load(testCase) {
    var component = Qt.createComponent("qrc:/main.qml");
    testCase.verify(component.status === 1, "main.qml: " + component.errorString());
    var window = component.createObject(null);
    testCase.verify(window !== null, "main.qml root not created");
    return window;
}
