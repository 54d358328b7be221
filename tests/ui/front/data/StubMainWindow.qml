import QtQuick 2.15
import QtQuick.Window 2.15

// A stand-in for the main window: the root functions, properties and signals the native side
// uses, each function recording its call.
Window {
    id: root
    // Every call as { "name": ..., "args": [...] }, in call order.
    property var calls: []
    function record(name, args) {
        var list = calls;
        list.push({ "name": name, "args": Array.prototype.slice.call(args) });
        calls = list;
    }
    function names() { return calls.map(function(c) { return c.name; }); }
    function addNewDevice(devAuthKey) { record("addNewDevice", arguments); }
    function createConvoCreateFailed() { record("createConvoCreateFailed", arguments); }
    function createConvoCreateSucceeded() { record("createConvoCreateSucceeded", arguments); }
    function editConvoEditFailed() { record("editConvoEditFailed", arguments); }
    function editConvoEditSucceeded() { record("editConvoEditSucceeded", arguments); }
    function hideApprovalPopup() { record("hideApprovalPopup", arguments); }
    function hideSendVerificationVideoFor1to1() { record("hideSendVerificationVideoFor1to1", arguments); }
    function playRingbackSound(play) { record("playRingbackSound", arguments); }
    function processShortcut(shortcut) { record("processShortcut", arguments); }
    function qmlCloseVideoVerificationDialog() { record("qmlCloseVideoVerificationDialog", arguments); }
    function registrationComplete() { record("registrationComplete", arguments); }
    function resetAndShowInitialScreen() { record("resetAndShowInitialScreen", arguments); }
    function saveRecoveryKey(qrCode, textCode, migrationFlag) { record("saveRecoveryKey", arguments); }
    function sayNewDevice() { record("sayNewDevice", arguments); }
    function showApprovalPopup() { record("showApprovalPopup", arguments); }
    function showFileShareDialog() { record("showFileShareDialog", arguments); }
    function showLoginScreenWithOTP(showOTP) { record("showLoginScreenWithOTP", arguments); }
    function showMessageBox(msg, title, buttons, callback) { record("showMessageBox", arguments); }
    function showNewMessageBox(msg, title, buttons, primaryIndex, callback, ttMaxWidth, mtMaxWidth) { record("showNewMessageBox", arguments); }
    function showNetworkTile(id, name, admin, onNetworkZero) { record("showNetworkTile", arguments); }
    function showRecordPopup(userName, verificationRequet) { record("showRecordPopup", arguments); }
    function startSendVerificationVideoFor1to1(userName, state) { record("startSendVerificationVideoFor1to1", arguments); }
    function startSession() { record("startSession", arguments); }
    function stopSession(reason, password) { record("stopSession", arguments); }
    function updateFileProgressBar(inUuid, inStatus, inProgress, inFileName) { record("updateFileProgressBar", arguments); }
    function updateProfilePic() { record("updateProfilePic", arguments); }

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
    signal fileDropped(var urls)
    signal changeTTL(string vgroupid, int ttl)
    signal changeBOR(string vgroupid, int bor)
    signal inviteByEmail(string email)
    signal inviteByCell(string cell)
    signal signalAudioVideoButtonPress()
    signal sendVideoId(string userName)
    signal loadBootStrap(string fileName, string passPhrase)
    signal checkConvoVerificationState()
    signal setConvoNotification(string vgroupID, bool meOnly)
    signal requestJoinMeeting(string callID, var callKey, string callURI, string vgroupid, string senderUserIdHash, string startMsgId, var participants)
    signal messageDeleteMessage(string vgroupID, string msgID, bool isRecall)
    signal starTagMessage(string vgroupID, string msgID, int index, bool isStarred)
    signal toggleFriendFinder(bool mode)
    signal toggleUseMacContacts(bool mode)
    signal saveProfileImage()
    signal userSettings(string userId)
    signal callAnswered(string vgroupid)
    signal inviteByUsername(string username)
}
