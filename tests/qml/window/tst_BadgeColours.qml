import QtQuick 2.15
import QtTest 1.2
import "qrc:/window"
import "qrc:/style.js" as TovraStyle

// The badge's name, network line and menu arrow stay readable on its header: the catalogue's
// colours where they stand out, dark text or white where a palette puts them on a header of
// nearly the same lightness.
Item {
    id: scene
    width: 400
    height: 100

    Component {
        id: badgeComponent
        UserBadge {}
    }

    TestCase {
        name: "BadgeColours"
        when: windowShown

        function luminance(c) {
            function channel(v) {
                return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
            }
            return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
        }

        function contrast(a, b) {
            var la = luminance(Qt.lighter(a, 1.0));
            var lb = luminance(Qt.lighter(b, 1.0));
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
        }

        function init() {
            tovraDashboardData.myUserId = "miraholt";
            tovraDashboardData.joinedNetworkName = "Harbor Works";
        }

        function cleanup() {
            branding.loadDefaultLightTheme();
        }

        function make() {
            var badge = createTemporaryObject(badgeComponent, scene);
            verify(badge !== null);
            return badge;
        }

        // What the three parts are drawn in: [name, network line, arrow].
        function colours(badge) {
            return [findChild(badge, "name").color, findChild(badge, "networkName").color,
                    findChild(badge, "menuArrow").color];
        }

        function test_lightKeepsTheCatalogueColours() {
            var badge = make();
            var drawn = colours(badge);
            verify(Qt.colorEqual(badge.color, branding.snHeaderBgColor));
            verify(Qt.colorEqual(drawn[0], branding.snHeaderUserNameTextColor));
            verify(Qt.colorEqual(drawn[1], branding.snHeaderNetworkNameTextColor));
            compare(drawn[2], branding.snHeaderMenuArrowColor);
        }

        function test_darkStaysReadable() {
            var badge = make();
            branding.loadDefaultDarkTheme();
            // The dark palettes put a light grey on a lighter header.
            verify(Qt.colorEqual(badge.color, branding.snHeaderBgColor));
            verify(contrast(branding.snHeaderUserNameTextColor, branding.snHeaderBgColor) < 3);
            var drawn = colours(badge);
            for (var i = 0; i < drawn.length; ++i) {
                verify(Qt.colorEqual(drawn[i], TovraStyle.darkText), "part " + i + ": " + drawn[i]);
                verify(contrast(drawn[i], badge.color) >= 3);
            }
            // Back on the light palettes, the catalogue's colours again.
            branding.loadDefaultLightTheme();
            drawn = colours(badge);
            verify(Qt.colorEqual(drawn[0], branding.snHeaderUserNameTextColor));
            compare(drawn[2], branding.snHeaderMenuArrowColor);
        }

        function test_fallbackFollowsTheHeader_data() {
            return [
                { tag: "near-white on white", header: "#FFFFFF", text: "#F0F0F0", drawn: TovraStyle.darkText },
                { tag: "near-black on black", header: "#101010", text: "#202020", drawn: TovraStyle.pureWhite },
                { tag: "mid grey on mid grey", header: "#777777", text: "#808080", drawn: TovraStyle.pureWhite },
                { tag: "readable accent kept", header: "#000000", text: "#F39200", drawn: "#F39200" },
                { tag: "just readable kept", header: "#FFFFFF", text: "#949494", drawn: "#949494" },
                { tag: "just too light", header: "#FFFFFF", text: "#959595", drawn: TovraStyle.darkText },
                { tag: "not a colour", header: "#FFFFFF", text: "no colour", drawn: TovraStyle.darkText }
            ];
        }

        function test_fallbackFollowsTheHeader(data) {
            var header = branding.snHeaderBgColor;
            var text = branding.snHeaderUserNameTextColor;
            var badge = make();
            branding.snHeaderBgColor = data.header;
            branding.snHeaderUserNameTextColor = data.text;
            var name = findChild(badge, "name");
            // A copy: the colour read from the item follows it when the header is put back.
            var drawn = name.color.toString();
            branding.snHeaderBgColor = header;
            branding.snHeaderUserNameTextColor = text;
            verify(Qt.colorEqual(drawn, data.drawn), String(drawn));
            // The header itself is never changed.
            verify(Qt.colorEqual(badge.color, header));
        }
    }
}
