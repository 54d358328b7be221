import QtQuick 2.9
import "qrc:/widgets"
import "qrc:/style.js" as TovraStyle

// Buttons, line edits, icons, the filterable drop-down and the phone field in their states.
Column {
    spacing: 12
    width: 440

    // Every state below is set while the section is created.
    readonly property bool statesSet: true

    component Caption: Text { font.family: fonts.osSemiBold.name; font.pointSize: 10; color: "#333" }

    Caption { text: "StandardButton: normal / primary / disabled / large / login / icon" }
    Row {
        spacing: 8
        StandardButton { btnLabelText: "Normal" }
        StandardButton { btnLabelText: "Primary"; primary: true }
        StandardButton { btnLabelText: "Disabled"; enabled: false }
    }
    StandardButton { btnLabelText: "Large thick"; style: "large"; borderStyle: "thick" }
    StandardButton { btnLabelText: "Sign in"; style: "login"; boldText: true }
    StandardButton { btnLabelText: "Attach"; btnLabelIcon: "image://standardiconprovider/paperclip:#333333" }

    Caption { text: "ModalMsgButton: as message boxes use it (hover tints)" }
    Rectangle {
        width: 400; height: 50; color: "white"
        ModalMsgButton {
            btnLabelText: "CONTINUE"; style: "large"; fillParent: true; borderStyle: "none"
            rolloverEnabled: true; textBackgroundButton: true; btnColor: "#F39200"
            btnRolloverColor: "#000000"; btnTextColorActive: "#FFFFFF"
        }
    }

    Caption { text: "StandardLineEdit: placeholder / text / password / red line" }
    StandardLineEdit { width: 400; color: "#222"; placeHolderText: "E-mail address" }
    StandardLineEdit { width: 400; color: "#222"; text: "someone@example.org" }
    StandardLineEdit { width: 400; color: "#222"; text: "secret"; editEchoMode: TextInput.Password; redLine: true }

    Caption { text: "StandardIcon / LayeredImage / FramedImage" }
    Row {
        spacing: 10
        Rectangle {
            width: 36; height: 36; color: "#222"
            StandardIcon { anchors.centerIn: parent; width: 24; height: 24; name: "paperclip" }
        }
        StandardIcon { width: 28; height: 28; name: "paperclip"; color: "#FFFFFF"; backgroundName: "circle_filled"; backgroundColor: "#F39200" }
        LayeredImage { name: "paperclip"; color: "#333333" }
        LayeredImage { name: "paperclip"; color: "#FFFFFF"; backgroundName: "circle_filled"; backgroundColor: "#666666" }
        FramedImage { width: 36; height: 36; radius: 18; name: "paperclip"; backgroundColor: "#F39200"; border.width: 2; border.color: "#333" }
    }

    Caption { text: "StandardDropDownFilterSelect: closed with a choice, open and filtered" }
    StandardDropDownFilterSelect {
        z: 2
        menuItems: [["Rooms", ""], ["Design team", "r1"], ["Release <b>planning</b>", "r2"],
                    ["Messages", ""], ["Alice Example", "c1"], ["Bob", "c2"]]
        selectedLabel: "Bob"
        selectedAction: "c2"
        Component.onCompleted: updateMenuItems()
    }
    StandardDropDownFilterSelect {
        id: openSelect
        z: 1
        menuItems: [["Rooms", ""], ["Design team", "r1"], ["Release <b>planning</b>", "r2"],
                    ["Messages", ""], ["Alice Example", "c1"], ["Bob", "c2"]]
        selectedAction: "c1"
        Component.onCompleted: { updateMenuItems(); toggleMenu(); }
    }
    Item { width: 1; height: 6 }

    Caption { text: "StandardPhoneCountryCodeSelect: dark and light" }
    Rectangle {
        width: 320; height: 50; color: "#222"
        StandardPhoneCountryCodeSelect { x: 10 }
    }
    Rectangle {
        width: 320; height: 50; color: "white"
        StandardPhoneCountryCodeSelect {
            x: 10; lightTheme: true
            Component.onCompleted: { flagImg = "qrc:/images/flags/de.png"; }
        }
    }
    Rectangle {
        width: 320; height: 260; color: "#222"
        StandardPhoneCountryCodeSelect { x: 10; Component.onCompleted: state = "dropDown" }
    }
}
