import QtQuick 2.15
import QtQuick.Window 2.15

// The main window's root interface and nothing else; every function records its call.
Window {
    id: root
    visible: false
    width: 320
    height: 240

    signal hyperlinkClicked(string link)
    signal optionsMenuItemClicked(string cmd)
    signal newMessageEntered()
    signal createAccount(string email, string password)
    signal signIn(string email, string password, string code)
    signal browseRoomsFilter(string query)
    signal browseRoomsFiltersClear()
    signal browseConvosFilter(string query)
    signal browseConvosFiltersClear()
    signal loginTaskService()
    signal sigResetDevice()
    signal sigContactFinder(bool findContacts)
    signal sigDeviceRefresh()
    signal sigDeviceSuspend(string appId)
    signal sigResendMsgs(bool isRoom, string convoId, var msgIds)
    signal sigDeleteMsgs(bool isRoom, string convoId, var msgIds)
    signal sigChangePassword(string currentPwd, string newPwd)
    signal sigGetIdConnections()
    signal sigAddIdConnection(string phoneNumber, bool isRemove)
    signal sigDelIdConnection(string phoneNumber, bool isRemove)
    signal sigVerifyIdConnection(string phoneNumber, string code)
    signal sigCheckForUpdates()
    signal sigSSOReauthenticate(string networkId)
    signal sigSSOProvision(string networkId)
    signal sigSSOResetAccount(string networkId)
    signal sigSSOContinueRegisterNewUser()
    signal sigSSOContinueRegisterNewDevice(string key)
    signal sigSSOPushDeviceInfo(string qrCode)
    signal sigSSORequestDeviceInfo()
    signal sigSSOMigrate(string password)
    signal sigSSOLocalLogin()
    signal downloadFile(string guid, string key, string defaultName)
    signal openFile(string guid, string key, string defaultName)
    signal cancelDownload(string guid)
    signal cancelUpload(string guid)
    signal retryDownload(string guid)
    signal retryUpload(string guid)
    signal createRoomAccepted(string roomUsers, string roomMasters, int roomTTL, string roomName, string roomPurpose, int roomBOR)
    signal removeRoomAccepted(string vgroupID)
    signal leaveRoomAccepted(string vgroupID)
    signal editSecureRoom(string vgroupid, bool configMembers, string addedUsers, string deletedUsers, int ttl, string roomTitle, string roomPurpose, string roomMasters, int bor, bool notifyMe)
    signal beginCreateRoom()
    signal beginCreateConvo()
    signal editGroupConvo(string vgroupid, string members, bool configMembers, string addedUsers)
    signal changeSelfProfilePic()
    signal joinNetwork(string networkId)
    signal refuseNetwork(string networkId)
    signal sigLeaveNetwork(string password)
    signal sigTerminateAccount(string password)
    signal turnOnAutoLogin(string password)
    signal create1To1Accepted(string roomMember, int ttl, int bor)
    signal remove1To1Accepted(string vgroupID)
    signal clearVerifState(string vgroupID)
    signal createConvoAccepted(string roomMember, int ttl, int bor)
    signal fileDropped(variant urls)
    signal changeTTL(string vgroupid, int ttl)
    signal changeBOR(string vgroupid, int bor)
    signal inviteByEmail(string email)
    signal inviteByCell(string cell)
    signal signalAudioVideoButtonPress()
    signal sendVideoId(string userName)
    signal loadBootStrap(string fileName, string passPhrase)
    signal checkConvoVerificationState()
    signal setConvoNotification(string vgroupID, bool meOnly)
    signal requestJoinMeeting(string callID, variant callKey, string callURI, string vgroupid, string senderUserIdHash, string startMsgId, variant participants)
    signal messageDeleteMessage(string vgroupID, string msgID, bool isRecall)
    signal starTagMessage(string vgroupID, string msgID, int index, bool isStarred)
    signal toggleFriendFinder(bool mode)
    signal toggleUseMacContacts(bool mode)
    signal saveProfileImage()
    signal userSettings(string userId)
    signal callAnswered(string vgroupid)
    signal inviteByUsername(string username)

    // Not part of the root interface: the record of the calls, read by the tests.
    QtObject {
        id: callLog
        objectName: "callLog"
        property var calls: []
        property var lastCallback: undefined
        function add(name, args) {
            calls = calls.concat([{ "name": name, "args": args }])
        }
        function clear() {
            calls = []
            lastCallback = undefined
        }
        function count(name) {
            var n = 0
            for (var i = 0; i < calls.length; ++i)
                if (calls[i].name === name)
                    ++n
            return n
        }
        function last(name) {
            for (var i = calls.length - 1; i >= 0; --i)
                if (calls[i].name === name)
                    return calls[i]
            return null
        }
        // Presses a button of the box shown last, as the scene does.
        function press(index) {
            var callback = lastCallback
            lastCallback = undefined
            if (callback && typeof callback.msgBoxCallback === "function")
                callback.msgBoxCallback(index)
            else if (typeof callback === "function")
                callback(index)
        }
    }

    function addNewDevice(devAuthKey) {
        callLog.add("addNewDevice", [devAuthKey])
    }
    function createConvoCreateFailed() {
        callLog.add("createConvoCreateFailed", [])
    }
    function createConvoCreateSucceeded() {
        callLog.add("createConvoCreateSucceeded", [])
    }
    function editConvoEditFailed() {
        callLog.add("editConvoEditFailed", [])
    }
    function editConvoEditSucceeded() {
        callLog.add("editConvoEditSucceeded", [])
    }
    function hideApprovalPopup() {
        callLog.add("hideApprovalPopup", [])
    }
    function hideSendVerificationVideoFor1to1() {
        callLog.add("hideSendVerificationVideoFor1to1", [])
    }
    function playRingbackSound(play) {
        callLog.add("playRingbackSound", [play])
    }
    function processShortcut(shortcut) {
        callLog.add("processShortcut", [shortcut])
    }
    function qmlCloseVideoVerificationDialog() {
        callLog.add("qmlCloseVideoVerificationDialog", [])
    }
    function registrationComplete() {
        callLog.add("registrationComplete", [])
    }
    function resetAndShowInitialScreen() {
        callLog.add("resetAndShowInitialScreen", [])
    }
    function saveRecoveryKey(qrCode, textCode, migrationFlag) {
        callLog.add("saveRecoveryKey", [qrCode, textCode, migrationFlag])
    }
    function sayNewDevice() {
        callLog.add("sayNewDevice", [])
    }
    function showApprovalPopup() {
        callLog.add("showApprovalPopup", [])
    }
    function showFileShareDialog() {
        callLog.add("showFileShareDialog", [])
    }
    function showLoginScreenWithOTP(showOTP) {
        callLog.add("showLoginScreenWithOTP", [showOTP])
    }
    function showMessageBox(msg, title, buttons, callback) {
        callLog.lastCallback = callback
        callLog.add("showMessageBox", [msg, title, buttons, callback])
    }
    function showNewMessageBox(msg, title, buttons, primaryIndex, callback, ttMaxWidth, mtMaxWidth) {
        callLog.lastCallback = callback
        callLog.add("showNewMessageBox", [msg, title, buttons, primaryIndex, callback, ttMaxWidth, mtMaxWidth])
    }
    function showNetworkTile(id, name, admin, onNetworkZero) {
        callLog.add("showNetworkTile", [id, name, admin, onNetworkZero])
    }
    function showRecordPopup(userName, verificationRequet) {
        callLog.add("showRecordPopup", [userName, verificationRequet])
    }
    function startSendVerificationVideoFor1to1(userName, state) {
        callLog.add("startSendVerificationVideoFor1to1", [userName, state])
    }
    function startSession() {
        callLog.add("startSession", [])
    }
    function stopSession(reason, password) {
        callLog.add("stopSession", [reason, password])
    }
    function updateFileProgressBar(inUuid, inStatus, inProgress, inFileName) {
        callLog.add("updateFileProgressBar", [inUuid, inStatus, inProgress, inFileName])
    }
    function updateProfilePic() {
        callLog.add("updateProfilePic", [])
    }
}
