import QtQuick 2.15
import QtTest 1.2

// The screens' commands end to end: root signals of the stand-in main window reach the real
// controller, which talks to the loopback server as "alice" (bob is the other party). The
// functions run in name order and build on each other: sign-in first, then the commands of the
// signed-in user, sign-out, and the bootstrap file of the sign-in screen last.
TestCase {
    id: testCase
    name: "FrontRoads"

    property var mainStub: null
    property var callStub: null
    property string bobId: ""
    property string groupId: ""
    property string roomId: ""
    property string sentId: ""

    function log(root) {
        for (var i = 0; i < root.data.length; ++i)
            if (root.data[i].objectName === "callLog")
                return root.data[i]
        return null
    }
    function mainCount(name) { return log(mainStub).count(name) }
    function lastBox() {
        var box = log(mainStub).last("showMessageBox")
        return box ? box.args : null
    }
    // A network join's outcome as "id success".
    function outcome(i) {
        var args = networkJoined.signalArguments[i]
        return args[0] + " " + args[1]
    }
    // The server paths seen since mark, for failure texts.
    function seen(mark) { return JSON.stringify(loopbackServer.pathsSince(mark)) }

    SignalSpy { id: deviceAdded; target: tovraDashboardData; signalName: "deviceAdded" }
    SignalSpy { id: deviceSuspended; target: tovraDashboardData; signalName: "deviceSuspended" }
    SignalSpy { id: deviceListFetched; target: tovraDashboardData; signalName: "deviceListFetched" }
    SignalSpy { id: connectionAdded; target: tovraDashboardData; signalName: "connectionAdded" }
    SignalSpy { id: connectionDeleted; target: tovraDashboardData; signalName: "connectionDeleted" }
    SignalSpy { id: connectionVerified; target: tovraDashboardData; signalName: "connectionVerified" }
    SignalSpy { id: draftCleared; target: convoActivator; signalName: "draftCleared" }
    SignalSpy { id: networkJoined; target: tovraDashboardData; signalName: "networkJoined" }

    function initTestCase() {
        var mainComponent = Qt.createComponent(frontRoads.stub("StubMain.qml"))
        var callComponent = Qt.createComponent(frontRoads.stub("StubCall.qml"))
        verify(mainComponent.status === Component.Ready, mainComponent.errorString())
        verify(callComponent.status === Component.Ready, callComponent.errorString())
        mainStub = mainComponent.createObject(null)
        callStub = callComponent.createObject(null)
        verify(frontRoads.attach(mainStub, callStub), "no controller for this file")
    }

    function cleanupTestCase() {
        loopbackServer.shutDown()
        if (mainStub)
            mainStub.destroy()
        if (callStub)
            callStub.destroy()
    }

    // A fresh device of an existing account: one sign-in, the main screen, the new-device
    // banner once.
    function test_01_signIn() {
        var mark = loopbackServer.requestCount
        mainStub.signIn(loopbackServer.userName(0), loopbackServer.password(0), "")
        tryVerify(function() { return mainCount("startSession") === 1 }, loopbackServer.waitMs,
                  "no startSession: " + seen(mark))
        compare(loopbackServer.countSince("/doLogin.php", mark), 1, seen(mark))
        // STARTED once the switchboard and the first download are through.
        tryCompare(loopbackServer, "applicationState", 7, loopbackServer.waitMs)
        compare(mainCount("sayNewDevice"), 1)
        compare(mainCount("startSession"), 1)
        compare(mainCount("stopSession"), 0)
    }

    // A group with bob: the users are checked with the server, the group is created with a
    // message and opened, its burn-on-read time within the network's maximum; the same members
    // again open that group without a request.
    function test_02_createConvo() {
        bobId = loopbackServer.userId(loopbackServer.userName(1))
        verify(bobId !== "", "no user record for bob")
        var mark = loopbackServer.requestCount
        var boxes = mainCount("showMessageBox")
        loopbackServer.setMaxMessageBOR(600)
        mainStub.createConvoAccepted(bobId, 0, 1200)
        tryVerify(function() { return mainCount("createConvoCreateSucceeded") === 1 },
                  loopbackServer.waitMs, "the creation was not reported")
        loopbackServer.setMaxMessageBOR(0)
        compare(mainCount("createConvoCreateFailed"), 0)
        // The creation ends, opened or with its failure box, before the next road counts boxes.
        tryVerify(function() {
            return convoActivator.vgroupID !== "" || mainCount("showMessageBox") > boxes
        }, loopbackServer.waitMs, "the new group was neither opened nor refused")
        groupId = convoActivator.vgroupID
        verify(groupId !== "", seen(mark))
        verify(loopbackServer.convoExists(groupId))
        compare(loopbackServer.convo(groupId).bor, 600)
        var paths = loopbackServer.pathsSince(mark)
        verify(paths.indexOf("/postMessage.php") > 0, seen(mark))
        // The members are checked before the creation goes out.
        verify(paths.indexOf("/getUserInfo.php") >= 0
               && paths.indexOf("/postMessage.php") > paths.indexOf("/getUserInfo.php"),
               seen(mark))

        // The same members again: answered at once from the existing group.
        mark = loopbackServer.requestCount
        mainStub.createConvoAccepted(bobId, 0, 0)
        compare(mainCount("createConvoCreateSucceeded"), 2)
        compare(convoActivator.vgroupID, groupId)
        compare(loopbackServer.pathsSince(mark), [])
    }

    // The draft of the open group goes out as one message and is cleared.
    function test_03_newMessage() {
        verify(groupId !== "", "no group from the road before")
        compare(convoActivator.vgroupID, groupId)
        var before = loopbackServer.convo(groupId).messages.length
        convoActivator.setDraftMessage("Hello from the road")
        compare(convoActivator.getDraftMessage(), "Hello from the road")
        var mark = loopbackServer.requestCount
        draftCleared.clear()
        mainStub.newMessageEntered()
        compare(draftCleared.count, 1)
        compare(convoActivator.getDraftMessage(), "")
        tryVerify(function() { return loopbackServer.countSince("/postMessage.php", mark) === 1 },
                  loopbackServer.waitMs, seen(mark))
        tryVerify(function() { return loopbackServer.convo(groupId).messages.length === before + 1 },
                  loopbackServer.waitMs)
        var ids = loopbackServer.convo(groupId).messages
        sentId = ids[ids.length - 1]
        wait(200)
        compare(loopbackServer.countSince("/postMessage.php", mark), 1, seen(mark))
    }

    // Recalling the message sent: a delete for everyone goes to the group, the message leaves
    // the conversation.
    function test_04_recall() {
        verify(sentId !== "", "no message from the road before")
        var mark = loopbackServer.requestCount
        mainStub.messageDeleteMessage(groupId, sentId, true)
        tryVerify(function() { return loopbackServer.countSince("/postMessage.php", mark) === 1 },
                  loopbackServer.waitMs, seen(mark))
        tryVerify(function() {
            return loopbackServer.convo(groupId).messages.indexOf(sentId) < 0
        }, loopbackServer.waitMs, JSON.stringify(loopbackServer.convo(groupId).messages))
        // A conversation this device does not know: nothing.
        mark = loopbackServer.requestCount
        mainStub.messageDeleteMessage("Vno-such-group", sentId, true)
        wait(200)
        compare(loopbackServer.pathsSince(mark), [])
    }

    // A secure room with bob, opened once created; the signed-in user is made a moderator. Its
    // burn-on-read time is held to the network's maximum, as a later change would be.
    function test_05_createRoom() {
        var rooms = loopbackServer.convoIds(1)
        var mark = loopbackServer.requestCount
        loopbackServer.setMaxMessageBOR(3600)
        mainStub.createRoomAccepted(bobId, bobId, 0, "Road room", "Road purpose", 7200)
        tryVerify(function() { return loopbackServer.convoIds(1).length === rooms.length + 1 },
                  loopbackServer.waitMs, seen(mark))
        var now = loopbackServer.convoIds(1)
        for (var i = 0; i < now.length; ++i)
            if (rooms.indexOf(now[i]) < 0)
                roomId = now[i]
        tryVerify(function() { return loopbackServer.countSince("/postMessage.php", mark) >= 1 },
                  loopbackServer.waitMs, seen(mark))
        // Created, it is opened.
        tryCompare(convoActivator, "vgroupID", roomId, loopbackServer.waitMs)
        var room = loopbackServer.convo(roomId)
        compare(room.title, "Road room")
        compare(room.purpose, "Road purpose")
        compare(room.members, 1)
        compare(room.masters, 2)
        compare(room.bor, 3600)
    }

    // The room's settings edited by a moderator: title, purpose and expiry change and go out; the
    // burn-on-read time within the network's maximum.
    function test_06_editRoom() {
        verify(roomId !== "", "no room from the road before")
        var mark = loopbackServer.requestCount
        loopbackServer.setMaxMessageBOR(1800)
        mainStub.editSecureRoom(roomId, false, "", "", 86400, "Road room renamed", "New purpose",
                                bobId, 5400, false)
        tryVerify(function() { return loopbackServer.convo(roomId).title === "Road room renamed" },
                  loopbackServer.waitMs, seen(mark))
        loopbackServer.setMaxMessageBOR(0)
        compare(loopbackServer.convo(roomId).purpose, "New purpose")
        compare(loopbackServer.convo(roomId).ttl, 86400)
        compare(loopbackServer.convo(roomId).bor, 1800)
        tryVerify(function() { return loopbackServer.countSince("/postMessage.php", mark) >= 1 },
                  loopbackServer.waitMs, seen(mark))
    }

    // A group's expiry goes out as a settings edit; an unknown conversation changes nothing.
    function test_07_changeTTL() {
        var mark = loopbackServer.requestCount
        mainStub.changeTTL(groupId, 3600)
        tryVerify(function() { return loopbackServer.convo(groupId).ttl === 3600 },
                  loopbackServer.waitMs, seen(mark))
        tryVerify(function() { return loopbackServer.countSince("/postMessage.php", mark) >= 1 },
                  loopbackServer.waitMs, seen(mark))
        mark = loopbackServer.requestCount
        mainStub.changeTTL("Vno-such-group", 60)
        wait(200)
        compare(loopbackServer.pathsSince(mark), [])
    }

    // Muting is this device's own setting: nothing is sent.
    function test_08_notification() {
        convoActivator.vgroupID = groupId
        compare(convoActivator.vgroupID, groupId)
        var mark = loopbackServer.requestCount
        compare(loopbackServer.convo(groupId).muted, false)
        mainStub.setConvoNotification(groupId, true)
        compare(loopbackServer.convo(groupId).muted, true)
        // The open conversation's row follows when the list tells it.
        tryCompare(convoActivator, "convoNotifyMe", true, loopbackServer.waitMs)
        mainStub.setConvoNotification(groupId, false)
        compare(loopbackServer.convo(groupId).muted, false)
        tryCompare(convoActivator, "convoNotifyMe", false, loopbackServer.waitMs)
        compare(loopbackServer.pathsSince(mark), [])
    }

    // Joining a company network that invited the account, then leaving it: a wrong password
    // leaves nothing, the right one moves the account back to the consumer network. A network
    // that did not invite it refuses, and the box gives the server's reason. The screens hear
    // each outcome.
    function test_09_network() {
        var alice = loopbackServer.userName(0)
        var boxes = mainCount("showMessageBox")
        var mark = loopbackServer.requestCount
        networkJoined.clear()
        mainStub.joinNetwork("8")
        tryCompare(networkJoined, "count", 1, loopbackServer.waitMs, seen(mark))
        compare(outcome(0), "8 false")
        compare(mainCount("showMessageBox"), boxes + 1)
        compare(lastBox()[1], "Join Network")
        var prefix = "Joining the network failed. "
        compare(lastBox()[0].indexOf(prefix), 0, lastBox()[0])
        verify(lastBox()[0].length > prefix.length, lastBox()[0])
        compare(loopbackServer.countSince("/joinNetwork.php", mark), 1, seen(mark))
        compare(loopbackServer.networkOf(alice), "0")

        loopbackServer.inviteToNetwork("7", "Road Corp")
        mark = loopbackServer.requestCount
        networkJoined.clear()
        mainStub.joinNetwork("7")
        tryCompare(networkJoined, "count", 1, loopbackServer.waitMs, seen(mark))
        compare(outcome(0), "7 true")
        tryVerify(function() { return loopbackServer.networkOf(alice) === "7" },
                  loopbackServer.waitMs, seen(mark))
        compare(loopbackServer.countSince("/joinNetwork.php", mark), 1, seen(mark))

        boxes = mainCount("showMessageBox")
        mark = loopbackServer.requestCount
        networkJoined.clear()
        mainStub.sigLeaveNetwork("not the password")
        tryVerify(function() { return mainCount("showMessageBox") === boxes + 1 },
                  loopbackServer.waitMs)
        compare(lastBox()[0], "Incorrect credentials - please try again.")
        compare(networkJoined.count, 1)
        compare(outcome(0), "0 false")
        compare(loopbackServer.countSince("/joinNetwork.php", mark), 0, seen(mark))
        compare(loopbackServer.networkOf(alice), "7")

        networkJoined.clear()
        mainStub.sigLeaveNetwork(loopbackServer.password(0))
        tryVerify(function() { return loopbackServer.networkOf(alice) === "0" },
                  loopbackServer.waitMs, seen(mark))
        tryCompare(networkJoined, "count", 1, loopbackServer.waitMs, seen(mark))
        compare(outcome(0), "0 true")
        compare(loopbackServer.countSince("/joinNetwork.php", mark), 1, seen(mark))
        compare(mainCount("showMessageBox"), boxes + 1)
    }

    // A phone number linked, confirmed with the code the server sent, listed, removed.
    function test_10_idConnections() {
        var phone = "+15550100"
        connectionAdded.clear()
        mainStub.sigAddIdConnection(phone, false)
        connectionAdded.wait(loopbackServer.waitMs)
        compare(connectionAdded.signalArguments[0][0], phone)
        compare(connectionAdded.signalArguments[0][1], false)
        compare(connectionAdded.signalArguments[0][2], true)
        var code = loopbackServer.pendingCode(phone)
        verify(code !== "")

        connectionVerified.clear()
        mainStub.sigVerifyIdConnection(phone, "000000" === code ? "111111" : "000000")
        connectionVerified.wait(loopbackServer.waitMs)
        compare(connectionVerified.signalArguments[0][1], false)
        mainStub.sigVerifyIdConnection(phone, code)
        connectionVerified.wait(loopbackServer.waitMs)
        compare(connectionVerified.signalArguments[1][0], phone)
        compare(connectionVerified.signalArguments[1][1], true)

        connectionAdded.clear()
        mainStub.sigGetIdConnections()
        connectionAdded.wait(loopbackServer.waitMs)
        compare(connectionAdded.count, 1)
        compare(connectionAdded.signalArguments[0][0], phone)
        compare(connectionAdded.signalArguments[0][1], true)

        connectionDeleted.clear()
        mainStub.sigDelIdConnection(phone, true)
        connectionDeleted.wait(loopbackServer.waitMs)
        compare(connectionDeleted.signalArguments[0][0], phone)
        compare(connectionDeleted.signalArguments[0][1], true)
    }

    // The account's devices: this one and the one that registered it; the other one suspended.
    function test_11_devices() {
        deviceAdded.clear()
        deviceListFetched.clear()
        var mark = loopbackServer.requestCount
        mainStub.sigDeviceRefresh()
        tryCompare(deviceAdded, "count", 2, loopbackServer.waitMs, seen(mark))
        var own = loopbackServer.ownAppId()
        var ids = [deviceAdded.signalArguments[0][0], deviceAdded.signalArguments[1][0]]
        verify(ids.indexOf(own) >= 0, JSON.stringify(ids) + " " + own)
        var other = ids[0] === own ? ids[1] : ids[0]
        verify(other !== own)

        deviceSuspended.clear()
        mainStub.sigDeviceSuspend("no-such-device")
        mainStub.sigDeviceSuspend(other)
        deviceSuspended.wait(loopbackServer.waitMs)
        compare(deviceSuspended.count, 1)
        compare(deviceSuspended.signalArguments[0][0], other)
        compare(deviceSuspended.signalArguments[0][2], true)
        verify(loopbackServer.deviceSuspended(other))
        verify(!loopbackServer.deviceSuspended(own))

        // Asked again: the server still lists the suspended device, flagged; only this one is
        // offered. The server knows no sign-in time for it: a dash, not the first day of 1970.
        deviceAdded.clear()
        mark = loopbackServer.requestCount
        mainStub.sigDeviceRefresh()
        // One answer emits every row at once.
        deviceAdded.wait(loopbackServer.waitMs)
        compare(deviceAdded.count, 1, seen(mark))
        compare(deviceAdded.signalArguments[0][0], own)
        compare(deviceAdded.signalArguments[0][3], "\u2014")
        compare(deviceListFetched.count, 2)
        compare(deviceListFetched.signalArguments[1][0], true)
        compare(deviceListFetched.signalArguments[1][1], "")

        // A list the server does not give: the screen hears so, with the reason, and no rows.
        deviceAdded.clear()
        loopbackServer.failSelfInfo(true)
        mark = loopbackServer.requestCount
        mainStub.sigDeviceRefresh()
        tryCompare(deviceListFetched, "count", 3, loopbackServer.waitMs, seen(mark))
        loopbackServer.failSelfInfo(false)
        compare(deviceListFetched.signalArguments[2][0], false)
        verify(deviceListFetched.signalArguments[2][1] !== "")
        compare(deviceAdded.count, 0)
    }

    // Without the server a star is refused with the connection notice.
    function test_12_starOffline() {
        loopbackServer.dropSwitchboard()
        tryCompare(tovraDashboardData, "isServerConnected", false, loopbackServer.waitMs)
        var boxes = mainCount("showMessageBox")
        mainStub.starTagMessage(groupId, "no-message", 0, true)
        compare(mainCount("showMessageBox"), boxes + 1)
        compare(lastBox()[1], "Connection Issue")
    }

    // Signing out from the menu: the scene is told to show the sign-in screen.
    function test_13_logout() {
        mainStub.optionsMenuItemClicked("do logout")
        tryVerify(function() { return mainCount("stopSession") === 1 }, loopbackServer.waitMs)
        compare(log(mainStub).last("stopSession").args, [0, ""])
    }

    // A bootstrap file picked on the sign-in screen: applied, or refused with a box that says
    // what is wrong and names the file.
    function test_14_bootstrap_data() {
        var json = JSON.stringify({ usernameMode: 0, serviceHost: loopbackServer.serviceHost() })
        var badPassphrase = "The passphrase does not open the configuration file %1. Please "
            + "check it and try again."
        return [
            { tag: "sealed", text: json, seal: "road pass", typed: "road pass", applied: true },
            { tag: "plain JSON", text: json, seal: "", typed: "anything", applied: true },
            { tag: "empty", text: "", seal: "", typed: "",
              box: "The configuration file %1 is empty." },
            { tag: "white space only", text: " \n", seal: "", typed: "",
              box: "The configuration file %1 is empty." },
            { tag: "wrong passphrase", text: json, seal: "road pass", typed: "Road pass",
              box: badPassphrase },
            { tag: "sealed, no passphrase", text: json, seal: "road pass", typed: "",
              box: badPassphrase },
            { tag: "text, not JSON", text: "serviceHost = example.org", seal: "", typed: "x",
              box: "The file %1 is not a valid configuration file." },
            { tag: "JSON list", text: "[1, 2]", seal: "", typed: "",
              box: "The file %1 is not a valid configuration file." },
            { tag: "unusable pins", seal: "", typed: "",
              text: JSON.stringify({ serviceHost: loopbackServer.serviceHost(),
                                     serviceSSLKeys: ["not a certificate"] }),
              box: "The file %1 is not a valid configuration file." },
            { tag: "single sign-on", seal: "", typed: "",
              text: JSON.stringify({ serviceHost: loopbackServer.serviceHost(),
                                     openIdConnect: { issuer: "https://idp.example.org" } }),
              box: "The configuration file %1 asks for single sign-on, which cannot be set up "
                   + "from a configuration file. Please ask your administrator for another file." },
            { tag: "no server", text: "{\"usernameMode\": 0}", seal: "", typed: "",
              box: "The configuration file %1 names no server to connect to." },
            { tag: "missing", text: null, seal: "", typed: "",
              box: "The configuration file %1 does not exist." },
            { tag: "not local", url: "https://example.org/bootstrap.tvr", seal: "", typed: "",
              box: "The configuration file %1 is not a file on this computer.",
              shown: "https://example.org/bootstrap.tvr" },
        ]
    }

    function test_14_bootstrap(data) {
        var url = data.url
        if (!url) {
            url = loopbackServer.bootstrapFile("bootstrap-" + data.tag + ".tvr",
                                               data.text === null ? "" : data.text, data.seal)
            verify(url !== "")
            if (data.text === null)
                verify(loopbackServer.removeFile(url))
        }
        var completes = mainCount("registrationComplete")
        var boxes = mainCount("showMessageBox")
        mainStub.loadBootStrap(url, data.typed)
        compare(mainCount("registrationComplete"), completes + (data.applied ? 1 : 0))
        compare(mainCount("showMessageBox"), boxes + (data.applied ? 0 : 1))
        if (!data.applied) {
            compare(lastBox()[0], data.box.arg(data.shown ? data.shown : loopbackServer.nativePath(url)))
            compare(lastBox()[1], "Configuration file error")
        }
    }
}
