import QtQuick 2.9
import "qrc:/window"
import "qrc:/composer"

// Stand-in for the main window's root as the widgets see it. Records what they call.
Item {
    id: root

    property alias fonts: windowFonts
    property alias dragDropArea: dropArea
    property alias rightSideOverlay: rightOverlay
    property alias leftSideOverlay: leftOverlay
    property alias atMentionPopup: mentionPopup
    property int messageBoxClosedCount: 0
    // The window property the message list reads before marking a conversation read.
    property bool active: true

    signal changeSelfProfilePic()

    function messageBoxClosed() { messageBoxClosedCount += 1; }

    width: 1020
    height: 675

    Fonts { id: windowFonts }

    // The file drop area's register of named blockers.
    QtObject {
        id: dropArea
        property var blockers: []
        function setBlocker(name) {
            if (blockers.indexOf(name) < 0)
                blockers = blockers.concat([name]);
        }
        function clearBlocker(name) {
            blockers = blockers.filter(function (b) { return b !== name; });
        }
    }

    Rectangle { id: rightOverlay; visible: false; color: "#CCCCCC"; opacity: 0.3 }
    Rectangle { id: leftOverlay; visible: false; color: "#333"; opacity: 0.5 }

    // Root signals the sign-in screens emit, and their message boxes, recorded for the tests.
    signal hyperlinkClicked(string link)
    signal sigResetDevice()
    signal sigSSOProvision(string networkId)
    signal sigSSOReauthenticate(string networkId)
    signal sigSSOMigrate(string password)

    property var messageBoxes: []

    // Root signals of the entry bars, and what they raised.
    signal newMessageEntered()
    signal fileDropped(variant urls)
    property int messagesEntered: 0
    property var droppedFiles: []
    property int connectionErrors: 0

    onNewMessageEntered: messagesEntered += 1
    onFileDropped: droppedFiles = droppedFiles.concat([urls])

    function showServerConnectionError() { connectionErrors += 1; }

    // As the window's root function does: one leading "@" goes.
    function atMentionFilter(query) {
        mentionPopup.query = query.charAt(0) === "@" ? query.substring(1) : query;
    }

    function resetRecords() {
        messageBoxes = [];
        messagesEntered = 0;
        droppedFiles = [];
        connectionErrors = 0;
        dropArea.blockers = [];
        lightBoxRecorder.shown = [];
        mentionPopup.close();
    }

    AtMentionPopup { id: mentionPopup; objectName: "atMentionPopup" }

    // The message bubbles: delete and recall, joining a call, the debug call-id map.
    signal messageDeleteMessage(string vgroupID, string msgID, bool isRecall)
    signal requestJoinMeeting(string callID, var callKey, string callURI, string vgroupid,
                              string senderUserIdHash, string startMsgId, var participants)
    property var startMsgIdToCallIdMap: ({})

    function showMessageBox(msg, title, buttons, callback) {
        messageBoxes = messageBoxes.concat([{ kind: "message", msg: msg, title: title,
                                              buttons: buttons, callback: callback }]);
    }
    function showNewMessageBox(msg, title, buttons, primaryIndex, callback, ttMaxWidth, mtMaxWidth) {
        messageBoxes = messageBoxes.concat([{ kind: "new", msg: msg, title: title, buttons: buttons,
                                              primaryIndex: primaryIndex, callback: callback,
                                              ttMaxWidth: ttMaxWidth, mtMaxWidth: mtMaxWidth }]);
    }
    function showResetDeviceBox(msg, title, buttons, callback) {
        messageBoxes = messageBoxes.concat([{ kind: "resetDevice", msg: msg, title: title,
                                              buttons: buttons, callback: callback }]);
    }

    // Root signals of the bubbles' status rows: starring, resending and discarding a message.
    signal starTagMessage(string vgroupID, string msgID, int index, bool isStarred)
    signal sigResendMsgs(bool isRoom, string convoId, var msgIds)
    signal sigDeleteMsgs(bool isRoom, string convoId, var msgIds)

    // The image bubbles: the lightbox they open, recorded (each entry the five arguments).
    property alias lightBox: lightBoxRecorder
    QtObject {
        id: lightBoxRecorder
        property var shown: []
        function showImage(name, key, size, url, cloudFileName) {
            shown = shown.concat([[name, key, size, url, cloudFileName]]);
        }
    }

    // Root signals of the file and image bubbles' menus and the lightbox's.
    signal openFile(string guid, string key, string defaultName)
    signal downloadFile(string guid, string key, string defaultName)

    // ---- the conversation header and its menus ----------------------------------------------
    signal changeTTL(string vgroupid, int ttl)
    signal changeBOR(string vgroupid, int bor)
    signal setConvoNotification(string vgroupID, bool meOnly)
    signal leaveRoomAccepted(string vgroupID)
    signal removeRoomAccepted(string vgroupID)
    signal signalAudioVideoButtonPress()
    // Every root call the header made, in order: "changeTTL|<id>|<ttl>" and so on.
    property var rootCalls: []
    onChangeTTL: rootCalls = rootCalls.concat(["changeTTL|" + vgroupid + "|" + ttl])
    onChangeBOR: rootCalls = rootCalls.concat(["changeBOR|" + vgroupid + "|" + bor])
    onSetConvoNotification: rootCalls = rootCalls.concat(["setConvoNotification|" + vgroupID + "|" + meOnly])
    onLeaveRoomAccepted: rootCalls = rootCalls.concat(["leaveRoomAccepted|" + vgroupID])
    onRemoveRoomAccepted: rootCalls = rootCalls.concat(["removeRoomAccepted|" + vgroupID])
    onSignalAudioVideoButtonPress: rootCalls = rootCalls.concat(["signalAudioVideoButtonPress"])
    onRequestJoinMeeting: rootCalls = rootCalls.concat(["requestJoinMeeting|" + [callID, callKey, callURI, vgroupid,
                                                        senderUserIdHash, startMsgId, participants].join("|")])

    // The custom duration dialog's openings: { curTime, title, min, max, callback }.
    property var customTimeSelectors: []
    function showCustomTimeSelector(curTime, title, min, max, callback) {
        customTimeSelectors = customTimeSelectors.concat([{ curTime: curTime, title: title, min: min, max: max,
                                                            callback: callback }]);
    }

    // Answers the latest box (message boxes and the join-call box) as if its button `index` was
    // pressed; false when it has no callback.
    function answerBox(index) {
        var box = messageBoxes[messageBoxes.length - 1];
        if (!box || typeof box.callback !== "function")
            return false;
        box.callback(index);
        return true;
    }

    property alias joinCallMessageBox: joinBox
    QtObject {
        id: joinBox
        function show(callback) {
            root.messageBoxes = root.messageBoxes.concat([{ kind: "joinCall", callback: callback }]);
        }
    }

    // The drawers the room action menu opens, counting their openings.
    property alias editRoom: editRoomDrawer
    property alias editConvo: editConvoDrawer
    property alias viewRoom: viewRoomDrawer
    QtObject { id: editRoomDrawer; property int opens: 0; function openDrawer() { opens += 1; } }
    QtObject { id: editConvoDrawer; property int opens: 0; function openDrawer() { opens += 1; } }
    QtObject { id: viewRoomDrawer; property int opens: 0; function openDrawer() { opens += 1; } }

    // ---- the conversation editor's drawers: their root signals, recorded in rootCalls --------
    signal createRoomAccepted(string roomUsers, string roomMasters, int roomTTL, string roomName,
                              string roomPurpose, int roomBOR)
    signal editSecureRoom(string vgroupid, bool configMembers, string addedUsers, string deletedUsers, int ttl,
                          string roomTitle, string roomPurpose, string roomMasters, int bor, bool notifyMe)
    signal create1To1Accepted(string roomMember, int ttl, int bor)
    signal createConvoAccepted(string roomMember, int ttl, int bor)
    signal editGroupConvo(string vgroupid, string members, bool configMembers, string addedUsers)
    onCreateRoomAccepted: rootCalls = rootCalls.concat(["createRoomAccepted|" + [roomUsers, roomMasters, roomTTL,
                                                        roomName, roomPurpose, roomBOR].join("|")])
    onEditSecureRoom: rootCalls = rootCalls.concat(["editSecureRoom|" + [vgroupid, configMembers, addedUsers, deletedUsers,
                                                    ttl, roomTitle, roomPurpose, roomMasters, bor, notifyMe].join("|")])
    onCreate1To1Accepted: rootCalls = rootCalls.concat(["create1To1Accepted|" + [roomMember, ttl, bor].join("|")])
    onCreateConvoAccepted: rootCalls = rootCalls.concat(["createConvoAccepted|" + [roomMember, ttl, bor].join("|")])
    onEditGroupConvo: rootCalls = rootCalls.concat(["editGroupConvo|" + [vgroupid, members, configMembers,
                                                    addedUsers].join("|")])

    // The profile popup a badge opens, with every user it was opened for.
    property alias contactSettings: profilePopup
    QtObject { id: profilePopup; property var opened: []; function open(userId) { opened = opened.concat([userId]); } }

    function resetHeaderRecords() {
        rootCalls = [];
        customTimeSelectors = [];
        messageBoxes = [];
        connectionErrors = 0;
        messageBoxClosedCount = 0;
        editRoomDrawer.opens = 0;
        editConvoDrawer.opens = 0;
        viewRoomDrawer.opens = 0;
        profilePopup.opened = [];
        dropArea.blockers = [];
    }

    // The transfer list's links.
    signal cancelDownload(string guid)
    signal cancelUpload(string guid)
    signal retryUpload(string guid)

    // ---- contacts and invitations: root calls and signals, in order ----------------------------
    // Entries read "showInvitePopup|<title>", "closeAllPanels", "openContactsFinder",
    // "startSendVerificationVideoFor1to1|<user>|<state>", "toggleFriendFinder|<mode>", and so on.
    property var contactCalls: []
    signal toggleFriendFinder(bool mode)
    signal toggleUseMacContacts(bool mode)
    signal inviteByEmail(string email)
    signal inviteByCell(string cell)
    onToggleFriendFinder: contactCalls = contactCalls.concat(["toggleFriendFinder|" + mode])
    onToggleUseMacContacts: contactCalls = contactCalls.concat(["toggleUseMacContacts|" + mode])
    onInviteByEmail: contactCalls = contactCalls.concat(["inviteByEmail|" + email])
    onInviteByCell: contactCalls = contactCalls.concat(["inviteByCell|" + cell])
    function showInvitePopup(title) { contactCalls = contactCalls.concat(["showInvitePopup|" + title]); }
    function closeAllPanels() { contactCalls = contactCalls.concat(["closeAllPanels"]); return false; }
    function openContactsFinder() { contactCalls = contactCalls.concat(["openContactsFinder"]); }
    function startSendVerificationVideoFor1to1(userName, state) {
        contactCalls = contactCalls.concat(["startSendVerificationVideoFor1to1|" + userName + "|" + state]);
    }

    // ---- settings drawers and the network tile: root signals, in order ("joinNetwork|<id>",
    // "refuseNetwork|<id>", "turnOnAutoLogin|<password>").
    property var settingsCalls: []
    signal joinNetwork(string networkId)
    signal refuseNetwork(string networkId)
    signal turnOnAutoLogin(string password)
    // The controller checks the password inside the emit, as in the program; false leaves the
    // answer to the test.
    property bool autoLoginAnswersAtOnce: true
    onJoinNetwork: settingsCalls = settingsCalls.concat(["joinNetwork|" + networkId])
    onRefuseNetwork: settingsCalls = settingsCalls.concat(["refuseNetwork|" + networkId])
    onTurnOnAutoLogin: {
        settingsCalls = settingsCalls.concat(["turnOnAutoLogin|" + password]);
        if (autoLoginAnswersAtOnce)
            tovraSettings.slotTurnOnAutoLogin(password);
    }

    // ---- devices and recovery: the device manager's and the scanners' root signals, and the
    // reset-account screen the recovery key scan opens (its keys recorded).
    signal sigDeviceRefresh()
    signal sigDeviceSuspend(string appId)
    signal sigSSOPushDeviceInfo(string qrCode)
    property var resetAccountKeys: []
    function showResetAccountScreen(devAuthKey) {
        resetAccountKeys = resetAccountKeys.concat([devAuthKey]);
    }

    // ---- registration: the window operations and root functions the pagers and pages call,
    // in order: "switchToRegistrationScreen", "alert|3000", "requestActivate", "show",
    // "showSplashScreen".
    property var registrationCalls: []
    function __registrationCall(entry) { registrationCalls = registrationCalls.concat([entry]); }
    function switchToRegistrationScreen() { __registrationCall("switchToRegistrationScreen"); }
    function alert(msec) { __registrationCall("alert|" + msec); }
    function requestActivate() { __registrationCall("requestActivate"); }
    function show() { __registrationCall("show"); }
    function showSplashScreen() { __registrationCall("showSplashScreen"); }

    // ---- consumer registration and the configuration file: the root signals those screens emit.
    signal createAccount(string email, string password)
    signal loadBootStrap(string fileName, string passPhrase)
    // ---- account drawers: their root signals, recorded in order ("sigTerminateAccount|<pw>", ...)
    property var accountCalls: []
    signal sigChangePassword(string currentPwd, string newPwd)
    signal sigTerminateAccount(string password)
    signal sigLeaveNetwork(string password)
    signal sigGetIdConnections()
    signal sigAddIdConnection(string phoneNumber, bool isRemove)
    signal sigDelIdConnection(string phoneNumber, bool isRemove)
    signal sigVerifyIdConnection(string phoneNumber, string code)
    function noteAccountCall(parts) { accountCalls = accountCalls.concat([parts.join("|")]); }
    onSigChangePassword: noteAccountCall(["sigChangePassword", currentPwd, newPwd])
    onSigTerminateAccount: noteAccountCall(["sigTerminateAccount", password])
    onSigLeaveNetwork: noteAccountCall(["sigLeaveNetwork", password])
    onSigGetIdConnections: noteAccountCall(["sigGetIdConnections"])
    onSigAddIdConnection: noteAccountCall(["sigAddIdConnection", phoneNumber, isRemove])
    onSigDelIdConnection: noteAccountCall(["sigDelIdConnection", phoneNumber, isRemove])
    onSigVerifyIdConnection: noteAccountCall(["sigVerifyIdConnection", phoneNumber, code])

    function resetAccountRecords() {
        accountCalls = [];
        messageBoxes = [];
        connectionErrors = 0;
        dropArea.blockers = [];
        rightOverlay.visible = false;
        leftOverlay.visible = false;
    }
}
