import QtQuick 2.9
import "../widgets"

// Features still being tried out; the product never offers this drawer. Its one switch flips the
// branding between the light and the dark theme.
TovraDrawerWithStandardHeader {
    id: root

    title: qsTr("Alpha Features")

    contentData: [
        OptionButton {
            id: optionSwitchThemes
            objectName: "optionSwitchThemes"
            x: 20
            text: qsTr("Dark Theme")
            lightTheme: true
            checked: branding.testDarkThemeOn
            onClicked: {
                if (checked)
                    branding.loadDefaultDarkTheme();
                else
                    branding.loadDefaultLightTheme();
            }
        }
    ]
}
