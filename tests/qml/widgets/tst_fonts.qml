import QtQuick 2.9
import QtTest 1.2
import "qrc:/window"

TestCase {
    name: "Fonts"

    Fonts { id: localFonts }

    function test_everyFaceLoads_data() {
        return [
            { tag: "brownReg" }, { tag: "brownItal" }, { tag: "brownBold" }, { tag: "brownLt" },
            { tag: "brownLtItal" }, { tag: "osBold" }, { tag: "osBoldItal" }, { tag: "osExBold" },
            { tag: "osExBoldItal" }, { tag: "osItal" }, { tag: "osLt" }, { tag: "osLtItal" },
            { tag: "osReg" }, { tag: "osSemiBold" }, { tag: "osSemiBoldItal" },
        ];
    }
    function test_everyFaceLoads(data) {
        var loader = localFonts[data.tag];
        verify(loader !== undefined && loader !== null);
        tryCompare(loader, "status", FontLoader.Ready);
        verify(loader.name.length > 0);
    }

    function test_familiesByAlias() {
        tryCompare(localFonts.osReg, "status", FontLoader.Ready);
        compare(localFonts.osReg.name, "Open Sans");
        tryCompare(localFonts.brownReg, "status", FontLoader.Ready);
        verify(localFonts.brownReg.name !== localFonts.osReg.name);
    }

    // The runner publishes one font set as `fonts`, as the scenes declare theirs.
    function test_contextFontSet() {
        tryCompare(fonts.osSemiBold, "status", FontLoader.Ready);
        verify(fonts.osSemiBold.name.length > 0);
    }
}
