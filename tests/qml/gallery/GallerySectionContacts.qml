import QtQuick 2.9
import "qrc:/contacts"

// Contacts and invitations: the unverified-member bars (one long and one markup name), both
// add-a-contact panels (a valid address; a look-up that found nobody), the Contact Finder drawer
// over a few contacts, the e-mail invitation popup with an address typed, the search help popup
// of this edition, and the contact finder opt-in screen.
Column {
    id: section
    spacing: 12
    width: 1040

    property int opened: 0
    // Every popup open and every slide-in ended.
    readonly property bool statesSet: opened === 5 && invitePanel.page.opacity === 1
                                      && usernamePanel.page.opacity === 1 && invitesDrawer.x === 0
                                      && invitesDrawer.opacity === 1

    // Local stand-ins, so the section leaves the shared fakes as it found them.
    QtObject {
        id: unverifiedUsersHelper
        property var unverified: ["ann@example.org", "long@example.org", "eve@example.org"]
        signal modelChanged()
        function getNameFromEmail(email) {
            return { "ann@example.org": "Ann Example", "long@example.org": "Maximilian Alexander Featherstonehaugh-Smythe",
                     "eve@example.org": "<b>Eve</b> & <i>co</i>" }[email] || "";
        }
        function ignoreUnverifiedUser(user) {}
    }
    QtObject {
        id: usernameValidatorHelper
        signal userAdded(string username)
        signal userNotFound(string username)
        signal userNotMigrated(string username)
        function checkUser(name) { userNotFound(String(name).toLowerCase()); }
    }
    ListModel {
        id: inviteModel
        ListElement { displayName: "Ada Lovelace"; email: "ada@example.org"; cellphone: "" }
        ListElement { displayName: "Alan Turing"; email: "alan@example.org"; cellphone: "" }
        ListElement { displayName: "Bea Example"; email: ""; cellphone: "+15550100" }
        ListElement { displayName: "<b>Carl</b>"; email: "carl@example.org"; cellphone: "" }
    }

    Text { text: "Unverified-member bars"; font.bold: true }
    UnverifiedUserPopDown { width: 1000 }

    Text { text: "Add a contact: by e-mail (valid address), by username (not found)"; font.bold: true }
    Row {
        spacing: 20
        Item {
            width: 510; height: 360; clip: true
            Invite {
                id: invitePanel
                width: 510; height: 360
                Component.onCompleted: {
                    openDrawer();
                    findChild(invitePanel, "lineEdit").text = "ann@example.org";
                    section.opened += 1;
                }
                function findChild(item, name) {
                    if (item.objectName === name)
                        return item;
                    for (var i = 0; i < item.children.length; ++i) {
                        var found = findChild(item.children[i], name);
                        if (found)
                            return found;
                    }
                    return null;
                }
            }
        }
        Item {
            width: 510; height: 360; clip: true
            InviteUsername {
                id: usernamePanel
                width: 510; height: 360
                Component.onCompleted: {
                    openDrawer();
                    invitePanel.findChild(usernamePanel, "lineEdit").text = "nobody";
                    invitePanel.findChild(usernamePanel, "inviteEmailBtn").clicked("Add");
                    section.opened += 1;
                }
            }
        }
    }

    Text { text: "Contact Finder drawer over four contacts; contact finder opt-in screen"; font.bold: true }
    Row {
        spacing: 20
        Item {
            width: 720; height: 420; clip: true
            InvitesList {
                id: invitesDrawer
                Component.onCompleted: {
                    reset();
                    openDrawer();
                    section.opened += 1;
                }
            }
        }
    }
    Item {
        width: 540; height: 740; clip: true
        ContactFinder { anchors.fill: parent }
    }

    Text { text: "E-mail invitation popup; contact-search help popup"; font.bold: true }
    Item {
        width: 1020; height: 675; clip: true
        Rectangle { anchors.fill: parent; color: "#f0f0f0" }
        InvitePopup {
            id: invitePopup
            width: 1020; height: 675
            visible: false
            Component.onCompleted: {
                dialog.modal = false;
                dialog.dim = false;
                titleText = "INVITE SOMEONE BY EMAIL";
                show();
                invitePanel.findChild(dialog.contentItem, "inputEmail").text = "ann@example.org";
                section.opened += 1;
            }
        }
    }
    Item {
        width: 1020; height: 675; clip: true
        Rectangle { anchors.fill: parent; color: "#f0f0f0" }
        ContactSearchResultsHelp {
            width: 1020; height: 675
            visible: false
            Component.onCompleted: {
                dialog.modal = false;
                dialog.dim = false;
                // This system's edition: the reasons are numbered when the popup opens.
                var edition = tovraSettings.isMessenger;
                tovraSettings.isMessenger = true;
                show();
                tovraSettings.isMessenger = edition;
                section.opened += 1;
            }
        }
    }
}
