import QtQuick 2.9
import TovraTest 1.0
import com.tovra.models 1.0
import "qrc:/editor"

// The contact rows, the member pills and the contact picker in its states, over the people
// fixture as it starts (its dozen users; nothing here changes it, other sections share it).
Column {
    id: section
    spacing: 12
    width: 1760

    property bool statesSet: false

    ListModel {
        id: rows
        ListElement { userName: "anna"; hashKey: "h1"; isServerContact: false; displayName: "Anna Berg";
                      verificationStatus: "verified"; isRoomMaster: true; isRoomParticipant: false; isBlocked: false;
                      mode: "read-only moderator" }
        ListElement { userName: "bruno"; hashKey: "h2"; isServerContact: false; displayName: "Bruno Costa";
                      verificationStatus: "pending"; isRoomMaster: false; isRoomParticipant: false; isBlocked: false;
                      mode: "selectable" }
        ListElement { userName: "carla"; hashKey: "h3"; isServerContact: false; displayName: "Carla Diaz";
                      verificationStatus: "verified"; isRoomMaster: false; isRoomParticipant: true; isBlocked: false;
                      mode: "selectable" }
        ListElement { userName: "ines"; hashKey: "h4"; isServerContact: false; displayName: "ines";
                      verificationStatus: "verified"; isRoomMaster: false; isRoomParticipant: false; isBlocked: true;
                      mode: "blockable" }
        ListElement { userName: "frank"; hashKey: "h5"; isServerContact: false;
                      displayName: "Frank Gallo-Montgomery-Featherstonehaugh of the Very Long Name";
                      verificationStatus: "verified"; isRoomMaster: false; isRoomParticipant: false; isBlocked: false;
                      mode: "blockable" }
    }

    ListModel {
        id: pills
        ListElement { userName: "anna"; hashKey: "h1"; displayName: "Anna Berg"; isRoomMaster: true; room: true; cancel: true }
        ListElement { userName: "bruno"; hashKey: "h2"; displayName: "Bruno Costa"; isRoomMaster: false; room: true; cancel: true }
        ListElement { userName: "carla"; hashKey: "h3"; displayName: "Carla Diaz"; isRoomMaster: false; room: true; cancel: false }
        ListElement { userName: "dmitri"; hashKey: "h4"; displayName: "Dmitri Egorov"; isRoomMaster: false; room: false; cancel: true }
        ListElement { userName: "x"; hashKey: "h5"; displayName: "Maximiliana Konstantina Bartholomea"; isRoomMaster: false; room: false; cancel: true }
    }

    Text { text: "ContactListItem, DirectoryListItemSection, ConvoMembersListItem"; font.bold: true }

    Row {
        spacing: 20

        Rectangle {
            width: 420
            height: rowColumn.height
            color: "white"

            Column {
                id: rowColumn
                width: 420

                DirectoryListItemSection { section: "A" }

                Repeater {
                    model: rows
                    delegate: ContactListItem {
                        required property string mode
                        width: 420
                        selectable: mode === "selectable"
                        blockable: mode === "blockable"
                    }
                }
            }
        }

        Rectangle {
            width: 460
            height: 120
            color: "white"

            Flow {
                x: 10
                y: 10
                width: 440
                spacing: 6

                Repeater {
                    model: pills
                    delegate: ConvoMembersListItem {
                        required property bool room
                        required property bool cancel
                        isSecureRoom: room
                        canCancel: cancel
                    }
                }
            }
        }
    }

    Text { text: "SearchableContactList: at rest; favourites expanded; typed \"a\"; not found; empty directory"; font.bold: true }

    Row {
        spacing: 10

        SearchableContactList {
            width: 340
            height: 700
            model: People.directoryModel
            selectable: true
        }

        SearchableContactList {
            id: expandedPicker
            width: 340
            height: 700
            model: People.directoryModel
            selectable: true
            Component.onCompleted: findHeader(expandedPicker).expanded = true
        }

        SearchableContactList {
            width: 340
            height: 700
            model: People.directoryModel
            selectable: true
            filterQueryText: "a"
        }

        SearchableContactList {
            width: 340
            height: 700
            model: People.directoryModel
            noSearchResults: true
        }

        SearchableContactList {
            width: 340
            height: 700
            model: ListModel { }
        }
    }

    function findHeader(item) {
        if (item.objectName === "favoritesHeader")
            return item;
        for (var i = 0; i < item.children.length; ++i) {
            var found = findHeader(item.children[i]);
            if (found)
                return found;
        }
        if (item.contentItem && item.contentItem !== item) {
            var inContent = findHeader(item.contentItem);
            if (inContent)
                return inContent;
        }
        return null;
    }

    Component.onCompleted: statesSet = true
}
