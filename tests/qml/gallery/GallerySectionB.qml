import QtQuick 2.9
import QtQuick.Window 2.3
import "qrc:/window"
import "qrc:/widgets"
import "qrc:/widgets/ToolTipCreator.js" as ToolTipCreator

// Option switches, badges, tooltip, drawer, message boxes and the popup lists, each in a typical state.
Item {
    id: section
    width: 1040
    height: 980

    // Every widget has reached the state it is shown in: lists open, drawer and tooltip fully in.
    property bool listsOpen: false
    property Item shownTip: null
    readonly property bool statesSet: listsOpen && shownTip !== null && shownTip.opacity === 1
                                      && drawer.x === 0 && drawer.opacity === 1

    // Local stand-in: the popup lists need a real content item.
    Item {
        id: tovraWindow
        property Item contentItem: section.Window.window ? section.Window.window.contentItem : section
        property alias fonts: windowFonts
        property alias dragDropArea: dropArea
        property alias rightSideOverlay: rightOverlay
        property alias leftSideOverlay: leftOverlay
        property QtObject contactSettings: QtObject { function open(userId) {} }
        signal changeSelfProfilePic()
        function messageBoxClosed() {}
        Fonts { id: windowFonts }
        QtObject { id: dropArea; function setBlocker(n) {} function clearBlocker(n) {} }
        Item { id: rightOverlay }
        Item { id: leftOverlay }
    }
    Column {
        id: left
        width: 330
        spacing: 14

        Text { text: "OptionButton"; font.bold: true }
        Rectangle {
            width: 320; height: 100; color: "#1E1E1E"
            Column {
                OptionButton { text: "Dark, on"; checked: true }
                OptionButton { text: "Dark, off, disabled"; enabled: false }
            }
        }
        Rectangle {
            width: 320; height: 100; color: "white"
            Column {
                OptionButton { text: "Light, on"; checked: true; lightTheme: true }
                OptionButton { text: "Light, off"; lightTheme: true; labelPadding: 5 }
            }
        }

        Text { text: "CircleBadge"; font.bold: true }
        Row {
            spacing: 12
            CircleBadge { userId: "me"; width: 60; editEnabled: true }
            CircleBadge { userId: "alex"; width: 60 }
            CircleBadge { userId: "kim"; width: 60 }
            CircleBadge { userId: "all"; width: 42 }
            CircleBadge { userId: "stranger"; width: 30 }
            CircleBadge { userId: "alex"; width: 20 }
        }

        Text { text: "ToolTip"; font.bold: true }
        Rectangle {
            id: tipHost
            width: 320; height: 90; color: "white"
            Component.onCompleted: {
                var tip = ToolTipCreator.create("Some people here are not verified.\nCheck before you share.",
                                                tipHost, { x: 10, y: 8, autoHide: false, fadeInDelay: 1 });
                tip.show();
                section.shownTip = tip;
            }
        }

        Text { text: "StandardComboBox / StandardPopupMenu"; font.bold: true }
        Item {
            width: 320; height: 60
            StandardComboBox {
                id: combo
                Component.onCompleted: {
                    comboItems = [["Small", 1], ["Medium", 2, true], ["Large", 3]];
                    loadItems();
                }
            }
            StandardPopupMenu {
                id: stdMenu
                x: 170
                title: "Sort by"
                Component.onCompleted: {
                    comboItems = [["Name", "name"], ["Date", "date", true], ["Size", "size"]];
                    loadItems();
                }
            }
            // The lists are placed when they open, so open them once the gallery has been laid out.
            Timer {
                interval: 300
                running: true
                onTriggered: {
                    combo.expanded = true;
                    stdMenu.visible = true;
                    section.listsOpen = true;
                }
            }
        }
        Item { width: 1; height: 130 }

        Text { text: "TovraPopupMenu"; font.bold: true }
        Item {
            width: 320; height: 230
            TovraPopupMenu {
                x: 80
                y: 0
                title: "MESSAGE EXPIRY"
                Component.onCompleted: {
                    comboItems = [["Off", 0, false, false], ["1 hour", 3600, true, false],
                                  ["1 day", 86400, false, false], ["1 week", 604800, false, false]];
                    loadItems();
                    visible = true;
                }
            }
            Rectangle {
                x: 180; y: 0; width: 140; height: 230; color: "#202020"
                TovraPopupMenu {
                    x: 70
                    y: 0
                    title: "Microphone"
                    callingTheme: true
                    alignment: "left"
                    Component.onCompleted: {
                        comboItems = [["Built-in", "a", true], ["Headset", "b"]];
                        loadItems();
                        visible = true;
                    }
                }
            }
        }
    }

    Column {
        x: 350
        width: 690
        spacing: 14

        Text { text: "TovraDrawerWithStandardHeader / NewModalMessageBox (reset-device styling)"; font.bold: true }
        Row {
            spacing: 10
            Rectangle {
                width: 335; height: 220; color: "#DDDDDD"; clip: true
                TovraDrawerWithStandardHeader {
                    id: drawer
                    title: "Settings"
                    topPadding: 10
                    contentData: Column {
                        spacing: 6
                        OptionButton { text: "Send read receipts"; lightTheme: true; checked: true }
                        OptionButton { text: "Spell checking"; lightTheme: true }
                    }
                    Component.onCompleted: openDrawer()
                }
            }
            Rectangle {
                width: 345; height: 220; color: "#FFFFFF"; clip: true
                NewModalMessageBox {
                    id: newBox
                    width: parent.width; height: parent.height
                    visible: false
                    Component.onCompleted: {
                        titleText = "Reset device";
                        messageText = "This removes the account from this device. <b>Markup stays text.</b>";
                        buttons = ["Cancel", "Reset"];
                        primaryIndex = 1;
                        primaryBgColor = "#D0021B";
                        alignCenter = true;
                        msgPad = 45;
                        show();
                    }
                }
            }
        }

        Text { text: "NewModalMessageBox (three buttons) / ModalMessageBox"; font.bold: true }
        Rectangle {
            width: 690; height: 220; color: "#FFFFFF"; clip: true
            NewModalMessageBox {
                width: parent.width; height: parent.height
                visible: false
                Component.onCompleted: {
                    titleText = "Join call";
                    messageText = "A call is currently in progress, would you like to join it?";
                    buttons = ["Cancel", "Start New Call", "Yes"];
                    primaryIndex = 2;
                    show();
                }
            }
        }
        Rectangle {
            width: 690; height: 300; color: "#FFFFFF"; clip: true
            ModalMessageBox {
                width: parent.width; height: parent.height
                visible: false
                Component.onCompleted: {
                    titleText = "Please Wait";
                    messageText = "The feature you selected has been disabled by your administrator. "
                            + "Ask them to turn it on again if you need it.";
                    buttons = ["OK", "Details"];
                    show();
                }
            }
        }
    }
}
