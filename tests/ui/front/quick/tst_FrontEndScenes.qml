import QtQuick 2.15
import QtTest 1.2

// The controller over stub scenes: message boxes and their answers, the suspended account and
// the application-wide search shortcut.
TestCase {
    id: testCase
    name: "FrontEndScenes"
    when: windowShown

    property var mainStub: null
    property var callStub: null

    function log(root) {
        for (var i = 0; i < root.data.length; ++i)
            if (root.data[i].objectName === "callLog")
                return root.data[i]
        return null
    }

    function init() {
        var mainComponent = Qt.createComponent(frontHarness.stub("StubMain.qml"))
        var callComponent = Qt.createComponent(frontHarness.stub("StubCall.qml"))
        verify(mainComponent.status === Component.Ready, mainComponent.errorString())
        mainStub = mainComponent.createObject(null)
        callStub = callComponent.createObject(null)
        frontHarness.attach(mainStub, callStub)
    }

    function cleanup() {
        mainStub.destroy()
        callStub.destroy()
    }

    function test_boxAnswers_data() {
        return [{ tag: "first", button: 0 }, { tag: "second", button: 1 }]
    }

    function test_boxAnswers(data) {
        var before = frontHarness.answers.length
        frontHarness.showMessageBox("Leave the room?", "Room", ["Yes", "No"])
        var box = log(mainStub).last("showMessageBox")
        compare(box.args[0], "Leave the room?")
        compare(box.args[2], ["Yes", "No"])
        log(mainStub).press(data.button)
        compare(frontHarness.answers.length, before + 1)
        compare(frontHarness.answers[before], data.button)
    }

    function test_replacedBoxAnswersMinusOne() {
        var before = frontHarness.answers.length
        frontHarness.showMessageBox("one", "", ["OK"])
        frontHarness.showMessageBox("two", "", ["OK", "Cancel"])
        compare(frontHarness.answers.length, before + 1)
        compare(frontHarness.answers[before], -1)
        log(mainStub).press(0)
        compare(frontHarness.answers.length, before + 2)
        compare(frontHarness.answers[before + 1], 0)
    }

    function test_updatePromptLaterKeepsRunning() {
        frontHarness.showUpdatePrompt("Version 9 is out.", false)
        var box = log(mainStub).last("showMessageBox")
        compare(box.args[1], "Update Available")
        compare(box.args[2], ["Close and Upgrade", "Later"])
        var before = frontHarness.appCount("slotLogout")
        log(mainStub).press(1)
        compare(frontHarness.appCount("slotLogout"), before)
    }

    function test_suspendedAccountSignedOutOnceThenTold() {
        var before = frontHarness.appCount("slotSetSuspendError")
        frontHarness.suspend(false)
        compare(frontHarness.appCount("slotSetSuspendError"), before + 1)
        compare(frontHarness.appCount("slotLogout"), 0)
        var box = log(mainStub).last("showMessageBox")
        compare(box.args[1], "Suspended account")
    }

    function test_ctrlFHeldOpensSearchOnce() {
        frontHarness.keyPress(mainStub, Qt.Key_F, Qt.ControlModifier, false)
        frontHarness.keyPress(mainStub, Qt.Key_F, Qt.ControlModifier, true)
        frontHarness.keyPress(mainStub, Qt.Key_F, Qt.ControlModifier, true)
        compare(log(mainStub).count("processShortcut"), 1)
        compare(log(mainStub).last("processShortcut").args, ["find"])
    }
}
