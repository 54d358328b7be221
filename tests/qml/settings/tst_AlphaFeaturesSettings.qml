import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/settings"

// The alpha features drawer: its theme switch follows the catalogue and loads the other theme.
Item {
    id: scene
    width: 1000
    height: 700

    Component {
        id: drawerComponent
        AlphaFeaturesSettings {}
    }

    WarningWatch { id: warnings }

    TestCase {
        name: "AlphaFeaturesSettings"
        when: windowShown

        function initTestCase() { warnings.start(); }
        function cleanupTestCase() {
            branding.loadDefaultLightTheme();
            warnings.stop();
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function palette() {
            var p = globalColorPalette;
            return [p.primaryColor1, p.primaryColor2, p.primaryColor3, p.primaryColor4, p.secondaryColor1,
                    p.secondaryColor2, p.secondaryColor3].join(" ");
        }

        function test_themeSwitch() {
            branding.loadDefaultLightTheme();
            var drawer = createTemporaryObject(drawerComponent, scene);
            verify(!drawer.visible, "hidden until opened");
            drawer.openDrawer();
            tryCompare(drawer, "x", 0);
            var option = findChild(drawer, "optionSwitchThemes");
            verify(!option.checked);
            var lightBackground = palette();
            mouseClick(option);
            verify(branding.testDarkThemeOn);
            verify(palette() !== lightBackground,
                   "the dark palette is loaded");
            mouseClick(option);
            verify(!branding.testDarkThemeOn);
            compare(palette(), lightBackground);
            // Switched elsewhere: the switch follows the catalogue.
            branding.loadDefaultDarkTheme();
            verify(option.checked);
        }
    }
}
