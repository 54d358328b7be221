/*
 * Keeps the names shared by native code and the main window's scene in three X-macro lists, one
 * each for functions, signals and properties. A list takes the name of another macro and applies
 * it to its entries. It is expanded twice in its own namespace: first with a macro that declares
 * something for each entry, then with the matching _ROW macro to fill the table kAll. A name is
 * thus written once, and a declaration and its table row cannot drift apart. The included header
 * has to supply those macros before the namespaces below use them.
 */
#pragma once

#include "core/runtime/SceneContract.h"

// The main window's scene (qml/main.qml): its URL, the root functions native code calls (with
// their argument counts), the root signals it connects, and the root properties it reads.
// tst_SceneContract checks every entry against the loaded scene.
namespace MainWindowScene {

// A path in Qt's resource system, not in the source tree, where the scene is qml/main.qml; a
// changed resource prefix or alias has to be followed here. It is a plain character array, so
// nothing is constructed at startup, and code that needs a QUrl builds one from it.
inline constexpr char kUrl[] = "qrc:/main.qml";

// An entry is the function's name, unquoted, and its argument count. The count is enough because
// an untyped QML function takes a QVariant for each parameter: X(showMessageBox, 4) stands for
// showMessageBox(QVariant,QVariant,QVariant,QVariant), and X(startSession, 0) for startSession().
// Adding a parameter in the scene means raising the number here; renaming one does not. Each line
// but the last ends in a backslash, and a // comment on one of them would swallow the rest of the
// list, because lines are joined before comments are removed. The entries are in alphabetical
// order.
#define TOVRA_MAIN_WINDOW_FUNCTIONS(X)                                                             \
    X(addNewDevice, 1)                                                                             \
    X(createConvoCreateFailed, 0)                                                                  \
    X(createConvoCreateSucceeded, 0)                                                               \
    X(editConvoEditFailed, 0)                                                                      \
    X(editConvoEditSucceeded, 0)                                                                   \
    X(hideApprovalPopup, 0)                                                                        \
    X(hideSendVerificationVideoFor1to1, 0)                                                         \
    X(playRingbackSound, 1)                                                                        \
    X(processShortcut, 1)                                                                          \
    X(qmlCloseVideoVerificationDialog, 0)                                                          \
    X(registrationComplete, 0)                                                                     \
    X(resetAndShowInitialScreen, 0)                                                                \
    X(saveRecoveryKey, 3)                                                                          \
    X(sayNewDevice, 0)                                                                             \
    X(showApprovalPopup, 0)                                                                        \
    X(showContactFinderScreen, 0)                                                                  \
    X(showFileShareDialog, 0)                                                                      \
    X(showLoginScreenWithOTP, 1)                                                                   \
    X(showMessageBox, 4)                                                                           \
    X(showNetworkTile, 4)                                                                          \
    X(showNewMessageBox, 7)                                                                        \
    X(showRecordPopup, 2)                                                                          \
    X(startSendVerificationVideoFor1to1, 2)                                                        \
    X(startSession, 0)                                                                             \
    X(stopSession, 2)                                                                              \
    X(updateFileProgressBar, 4)                                                                    \
    X(updateProfilePic, 0)

// Signals carry parameter types instead of a count, since QML signal parameters are typed and Qt
// identifies a signal by its full signature. Name and text together spell it: X(changeTTL,
// "(QString,int)") gives changeTTL(QString,int). The text is in Qt's normalised form, without
// spaces or parameter names, and the parentheses belong to it even when there are no parameters. A
// QML string is a QString here and a var is a QVariant, like the last parameter of sigResendMsgs.
// Order matters too: swapping two parameters of different types makes another signature.
#define TOVRA_MAIN_WINDOW_SIGNALS(X)                                                               \
    X(hyperlinkClicked, "(QString)")                                                               \
    X(optionsMenuItemClicked, "(QString)")                                                         \
    X(newMessageEntered, "()")                                                                     \
    X(createAccount, "(QString,QString)")                                                          \
    X(signIn, "(QString,QString,QString)")                                                         \
    X(browseRoomsFilter, "(QString)")                                                              \
    X(browseRoomsFiltersClear, "()")                                                               \
    X(browseConvosFilter, "(QString)")                                                             \
    X(browseConvosFiltersClear, "()")                                                              \
    X(loginTaskService, "()")                                                                      \
    X(sigResetDevice, "()")                                                                        \
    X(sigContactFinder, "(bool)")                                                                  \
    X(sigDeviceRefresh, "()")                                                                      \
    X(sigDeviceSuspend, "(QString)")                                                               \
    X(sigResendMsgs, "(bool,QString,QVariant)")                                                    \
    X(sigDeleteMsgs, "(bool,QString,QVariant)")                                                    \
    X(sigChangePassword, "(QString,QString)")                                                      \
    X(sigGetIdConnections, "()")                                                                   \
    X(sigAddIdConnection, "(QString,bool)")                                                        \
    X(sigDelIdConnection, "(QString,bool)")                                                        \
    X(sigVerifyIdConnection, "(QString,QString)")                                                  \
    X(sigCheckForUpdates, "()")                                                                    \
    X(sigSSOReauthenticate, "(QString)")                                                           \
    X(sigSSOProvision, "(QString)")                                                                \
    X(sigSSOResetAccount, "(QString)")                                                             \
    X(sigSSOContinueRegisterNewUser, "()")                                                         \
    X(sigSSOContinueRegisterNewDevice, "(QString)")                                                \
    X(sigSSOPushDeviceInfo, "(QString)")                                                           \
    X(sigSSORequestDeviceInfo, "()")                                                               \
    X(sigSSOMigrate, "(QString)")                                                                  \
    X(sigSSOLocalLogin, "()")                                                                      \
    X(downloadFile, "(QString,QString,QString)")                                                   \
    X(openFile, "(QString,QString,QString)")                                                       \
    X(cancelDownload, "(QString)")                                                                 \
    X(cancelUpload, "(QString)")                                                                   \
    X(retryDownload, "(QString)")                                                                  \
    X(retryUpload, "(QString)")                                                                    \
    X(createRoomAccepted, "(QString,QString,int,QString,QString,int)")                             \
    X(removeRoomAccepted, "(QString)")                                                             \
    X(leaveRoomAccepted, "(QString)")                                                              \
    X(editSecureRoom, "(QString,bool,QString,QString,int,QString,QString,QString,int,bool)")       \
    X(beginCreateRoom, "()")                                                                       \
    X(beginCreateConvo, "()")                                                                      \
    X(editGroupConvo, "(QString,QString,bool,QString)")                                            \
    X(changeSelfProfilePic, "()")                                                                  \
    X(joinNetwork, "(QString)")                                                                    \
    X(refuseNetwork, "(QString)")                                                                  \
    X(sigLeaveNetwork, "(QString)")                                                                \
    X(sigTerminateAccount, "(QString)")                                                            \
    X(turnOnAutoLogin, "(QString)")                                                                \
    X(create1To1Accepted, "(QString,int,int)")                                                     \
    X(remove1To1Accepted, "(QString)")                                                             \
    X(clearVerifState, "(QString)")                                                                \
    X(createConvoAccepted, "(QString,int,int)")                                                    \
    X(fileDropped, "(QVariant)")                                                                   \
    X(changeTTL, "(QString,int)")                                                                  \
    X(changeBOR, "(QString,int)")                                                                  \
    X(inviteByEmail, "(QString)")                                                                  \
    X(inviteByCell, "(QString)")                                                                   \
    X(signalAudioVideoButtonPress, "()")                                                           \
    X(sendVideoId, "(QString)")                                                                    \
    X(loadBootStrap, "(QString,QString)")                                                          \
    X(checkConvoVerificationState, "()")                                                           \
    X(setConvoNotification, "(QString,bool)")                                                      \
    X(requestJoinMeeting, "(QString,QVariant,QString,QString,QString,QString,QVariant)")           \
    X(messageDeleteMessage, "(QString,QString,bool)")                                              \
    X(starTagMessage, "(QString,QString,int,bool)")                                                \
    X(toggleFriendFinder, "(bool)")                                                                \
    X(toggleUseMacContacts, "(bool)")

// An entry here is the bare name, with neither type nor count. The list must keep at least one
// entry: if it were empty, kAll below would be an array of unknown size with no initialisers,
// which C++ does not allow.
#define TOVRA_MAIN_WINDOW_PROPERTIES(X) X(active)

namespace fn {
// The macro's name is passed without arguments, so that the list can apply it to each entry: the
// first gives TOVRA_SCENE_FUNCTION(addNewDevice, 1). The list puts nothing between its entries, so
// this macro has to end its own declarations, and the _ROW macro has to bring the comma that
// separates the rows. The table is inline so that the source files including this header share one
// definition of it.
TOVRA_MAIN_WINDOW_FUNCTIONS(TOVRA_SCENE_FUNCTION)
inline constexpr SceneFunction kAll[] = { TOVRA_MAIN_WINDOW_FUNCTIONS(TOVRA_SCENE_FUNCTION_ROW) };
} // namespace fn

namespace sig {
// The separate namespace lets a signal have the same name as a function, and lets each group call
// its table kAll: fn::kAll and sig::kAll are different arrays. The array takes its length from the
// rows, in list order, so a new X line above is the only edit a new signal needs in this header.
TOVRA_MAIN_WINDOW_SIGNALS(TOVRA_SCENE_SIGNAL)
inline constexpr SceneSignal kAll[] = { TOVRA_MAIN_WINDOW_SIGNALS(TOVRA_SCENE_SIGNAL_ROW) };
} // namespace sig

namespace prop {
// With its single entry this makes TOVRA_SCENE_PROPERTY(active), and the table holds one row.
// Namespaces do not confine macros, so the three lists stay defined in whatever includes this
// header; their long common prefix keeps them from clashing with those of another scene.
TOVRA_MAIN_WINDOW_PROPERTIES(TOVRA_SCENE_PROPERTY)
inline constexpr SceneProperty kAll[] = { TOVRA_MAIN_WINDOW_PROPERTIES(TOVRA_SCENE_PROPERTY_ROW) };
} // namespace prop

} // namespace MainWindowScene
