// The screens' commands: conversations and rooms, calls, messages, account, profile pictures,
// invitations and menu commands.
#include "ui/front/tovraQuickMain.h"

// The body is empty, so a call returns at once and changes no state. A program can link only one
// definition of a non-inline member function; where another source defines the same signature, as
// tovraQuickMainMenu.cpp does for settingPopupClicked, just one of the two can be built in.
void tovraQuickMain::slotRefreshNetworkInfo()
{ }

void tovraQuickMain::slotUserListUpdated()
{ }

// The pointer is never read here, so null is as acceptable as a real user.
void tovraQuickMain::slotUserChanged(TovraCore::TovraUser *)
{ }

void tovraQuickMain::slotChangePasswordResponseHandler(bool, QString, bool)
{ }

void tovraQuickMain::slotConvoDeleted(TovraCore::TovraConvo *, bool)
{ }

void tovraQuickMain::slotQuitApp()
{ }

void tovraQuickMain::checkForUnverified()
{ }

void tovraQuickMain::handleAudioVideoButtonPress()
{ }

void tovraQuickMain::handleAcceptCall()
{ }

void tovraQuickMain::handleDeclineCall()
{ }

// All seven arguments arrive by value and unnamed; the copies are released on return and nothing
// of them is kept.
void tovraQuickMain::handleJoinMeeting(
    QString, QVariant, QString, QString, QString, QString, QVariant)
{ }

void tovraQuickMain::showCallInviteNotificationToast(QString, QStringList)
{ }

void tovraQuickMain::updateAudioMuteState(bool)
{ }

void tovraQuickMain::updateCameraMuteState(bool)
{ }

void tovraQuickMain::slotChangeTTL(QString, int)
{ }

void tovraQuickMain::slotChangeBOR(QString, int)
{ }

void tovraQuickMain::slotSetConvoNotification(QString, bool)
{ }

void tovraQuickMain::slotJoinNetwork(QString)
{ }

void tovraQuickMain::slotRefuseNetwork(QString)
{ }

void tovraQuickMain::slotLeaveNetwork(QString)
{ }

void tovraQuickMain::slotTurnOnAutoLogin(QString)
{ }

void tovraQuickMain::slotShowError(QString)
{ }

void tovraQuickMain::slotCreationFailure(QString)
{ }

void tovraQuickMain::slotEditConvoFailure(QString)
{ }

void tovraQuickMain::settingPopupClicked(QString)
{ }

void tovraQuickMain::msgEntered()
{ }

void tovraQuickMain::createAccount(QString, QString)
{ }

// The inbox is neither read nor stored, so no notification comes from this definition and the
// caller's object is left as it was.
void tovraQuickMain::showInboxNotification(TovraCore::TovraInbox *)
{ }

void tovraQuickMain::loginStateChanged()
{ }

void tovraQuickMain::closeCallWindowWithError(QString)
{ }

void tovraQuickMain::handleStopAVSession()
{ }

void tovraQuickMain::handleAdditionalUsersSelected(QString)
{ }

void tovraQuickMain::handleStartScreenShare(int, bool)
{ }

void tovraQuickMain::slotCreateGroupConvo(QString, int, int)
{ }

// Does not delete the update it is handed, so taking the pointer here is no transfer of ownership.
void tovraQuickMain::slotCreateGroupConvoUserCheckComplete(TovraUserValidateUpdate *)
{ }

void tovraQuickMain::slotEditGroupConvo(QString, QString, bool, QString)
{ }

// Leaves the update undeleted as well, and does not go on to continueEditGroupConvo.
void tovraQuickMain::slotEditGroupConvoUserCheckComplete(TovraUserValidateUpdate *)
{ }

void tovraQuickMain::continueEditGroupConvo(QString, QString, bool, QString)
{ }

void tovraQuickMain::slotCreateSecureRoom(QString, QString, int, QString, QString, int)
{ }

void tovraQuickMain::slotEditSecureRoom(
    QString, bool, QString, QString, int, QString, QString, QString, int, bool)
{ }

void tovraQuickMain::slotBeginCreateRoom()
{ }

void tovraQuickMain::slotBeginCreateConvo()
{ }

void tovraQuickMain::slotHyperlinkActivated(QString)
{ }

void tovraQuickMain::slotChangeSelfProfilePic()
{ }

void tovraQuickMain::slotServerProfilePicPollTimeout()
{ }

void tovraQuickMain::slotInviteFromEmail(QString)
{ }

void tovraQuickMain::slotInviteFromCell(QString)
{ }

void tovraQuickMain::slotMatchUsersFromContactList()
{ }

// No total is recorded here, so with these three empty download slots the order of start, update
// and end has no effect.
void tovraQuickMain::slotMessageDownloadStatusStart(int)
{ }

void tovraQuickMain::slotMessageDownloadStatusUpdate(int)
{ }

void tovraQuickMain::slotMessageDownloadStatusEnd()
{ }

void tovraQuickMain::slotIdConnectionsRefresh()
{ }

void tovraQuickMain::slotIdConnectionRequest(QString, bool)
{ }

void tovraQuickMain::slotVerifyIdConnectionRequest(QString, QString)
{ }

void tovraQuickMain::slotDeviceRefresh()
{ }

void tovraQuickMain::slotDeviceSuspend(QString)
{ }

void tovraQuickMain::slotLoadBootStrapFile(QString, QString)
{ }

void tovraQuickMain::slotTaskServiceLogin()
{ }

// Returns void and reports nothing, so a caller cannot tell from the call that no deletion was
// started.
void tovraQuickMain::slotMessageDeleteMessage(QString, QString, bool)
{ }

void tovraQuickMain::slotMessageStarTagMessage(QString, QString, int, bool)
{ }

void tovraQuickMain::slotToggleFriendFinder(bool)
{ }

void tovraQuickMain::slotToggleUseMacContacts(bool)
{ }

void tovraQuickMain::showConnectionIssue()
{ }

void tovraQuickMain::showNetworkTile(const QString &, const QString &, const QString &)
{ }

void tovraQuickMain::resetInviteModelStatus()
{ }

// Neither the user nor the conversation pointer is dereferenced, and no reference to the strings
// is kept after the return.
void tovraQuickMain::onIncomingCall(const QString &, const QString &, const QString &,
    TovraCore::TovraUser *, TovraCore::TovraConvo *)
{ }

void tovraQuickMain::onNoMoreIncomingCall()
{ }

void tovraQuickMain::onIncomingSimultaneousReciprocalCall()
{ }

void tovraQuickMain::onNumParticipantsJoinedChanged(int)
{ }

void tovraQuickMain::onCallEnded(const QString &)
{ }
