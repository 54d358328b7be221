import QtQuick 2.9
import QtQuick.Window 2.2
import com.tovra.interfaces 1.0
import "../widgets"
import "../style.js" as TovraStyle
import "ConvoRowActions.js" as Actions

// One row of the list of one-to-one and group conversations: the room row with a verification
// picture in place of the syncing badge, a name that never greys, and a remove button that deletes
// the conversation after one confirmation.
Rectangle {
    id: root

    required property string vgroupID
    required property var convoName
    required property var convoCreator
    required property var convoPurpose
    required property var convoTTL
    required property var icon
    required property var keyVerState
    required property int unread

    property string vgroupid: ""
    property var p_tovraWindow
    property string iconSrc: root.icon === null || root.icon === undefined ? "" : root.icon
    property string convoNameStr: root.convoName === null || root.convoName === undefined ? "" : root.convoName
    property string convoCreatorStr: root.convoCreator === null || root.convoCreator === undefined ? "" : root.convoCreator
    property string convoPurposeStr: root.convoPurpose === null || root.convoPurpose === undefined ? "" : root.convoPurpose
    property string convoMsgTTL: root.convoTTL === null || root.convoTTL === undefined ? "" : String(root.convoTTL)
    readonly property bool enableEdit: false
    property int keyVerStateInt: root.keyVerState === null || root.keyVerState === undefined ? 0 : root.keyVerState
    // The room and conversation rows each keep these members (the lists, tests and gallery set
    // them per row); the row itself is ConvoRowBar.
    property bool activeConvoFlag: false
    property bool hoverHighlight: hoverBar.hovered
    property bool callActiveFlag: false

    implicitHeight: TovraStyle.zoom(26)
    color: "transparent"

    onVgroupidChanged: updateActive()

    Connections {
        target: convoActivator
        function onCurrentConvoChanged() { root.updateActive(); }
    }

    ConvoRowBar {
        id: hoverBar
        active: root.activeConvoFlag
        highlighted: root.hoverHighlight
        callActive: root.callActiveFlag
        callIconSource: "qrc:/images/icon_leftnav_av_notification.png"
        // Always there: the transparent pixel stands for no picture and keeps the spacing.
        verifySource: root.getVerifyIcon()
        unread: root.unread
        name: root.convoNameStr
        nameColor: root.activeConvoFlag ? branding.snListItemSelTextColor
                                        : (root.hoverHighlight ? branding.snListItemOnTextColor : branding.snListItemTextColor)
        namePointSize: TovraStyle.fontSize(12)
        onActivated: {
            root.focus = true;
            tovraWindow.hideSendVerificationVideoFor1to1();
            convoActivator.vgroupID = root.vgroupid;
            tovraWindow.messageView.messages.forceMsgInputActiveFocus();
        }
        onRemoveRequested: root.removeConvo()

        Component.onCompleted: {
            root.vgroupid = root.vgroupID;
            root.p_tovraWindow = tovraWindow;
        }
    }

    function updateActive() { activeConvoFlag = convoActivator.vgroupID === vgroupid; }

    function getVerifyIcon() {
        var none = "qrc:/images/transparentpixel.png";
        var grey = "qrc:/images/icon_verify_pending_grey_small.png";
        var mode = environmentMgr.verificationMode;
        if (mode === EnvironmentMgr.VerificationNone)
            return none;
        switch (keyVerStateInt) {
        case 0:
            return mode === EnvironmentMgr.VerificationRequired ? grey : none;
        case 1:
        case 2:
            return grey;
        case 3:
            return "qrc:/images/icon_verify_pending_orange_small.png";
        case 5:
            return "qrc:/images/icon_verify_declined_small.png";
        default:
            return none;
        }
    }

    function removeConvo() {
        if (!Actions.online())
            return;
        Actions.confirm(p_tovraWindow,
            qsTr("This conversation and all its contents will be permanently deleted from all your devices. Are you sure you want to delete this conversation?"),
            qsTr("Are you sure?"), [qsTr("Confirm"), qsTr("Cancel")], 0, function () {
                console.log("deleting conversation");
                // The last conversation going: the header has nothing left to show.
                if (oneToOneModel.count === 1)
                    p_tovraWindow.messageView.header.clearHeader();
                p_tovraWindow.remove1To1Accepted(root.vgroupID);
            });
    }
}
