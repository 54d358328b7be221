import QtQuick 2.15
import QtTest 1.2
import "qrc:/signin"

Item {
    id: scene
    width: 1024
    height: 900

    Component {
        id: migrationComponent
        SSOMigration { width: scene.width; height: scene.height; visible: false }
    }

    SignalSpy { id: plainSpy; signalName: "continueMigration" }
    SignalSpy { id: cachedSpy; signalName: "continueMigrationCachedPassword" }

    TestCase {
        name: "SSOMigration"
        when: windowShown

        property Item screen: null

        function make() {
            screen = createTemporaryObject(migrationComponent, scene);
            verify(screen !== null);
            plainSpy.target = screen;
            plainSpy.clear();
            cachedSpy.target = screen;
            cachedSpy.clear();
            return screen;
        }
        function pressContinue() {
            mousePress(findChild(screen, "continueArea"));
        }

        function test_continue_data() {
            return [
                { tag: "kept password", password: "s3cret", cached: true },
                { tag: "single character", password: "x", cached: true },
                { tag: "no password", password: "", cached: false }
            ];
        }

        function test_continue(data) {
            make();
            screen.show(data.password);
            verify(screen.visible);
            pressContinue();
            compare(cachedSpy.count, data.cached ? 1 : 0);
            compare(plainSpy.count, data.cached ? 0 : 1);
            if (data.cached)
                compare(cachedSpy.signalArguments[0][0], data.password);
            verify(!screen.visible);
            compare(screen.sessionPassword, "");   // not held once handed on
            mouseRelease(findChild(screen, "continueArea"));
        }

        function test_secondShowReplacesThePassword() {
            make();
            screen.show("first");
            screen.show("second");
            pressContinue();
            compare(cachedSpy.signalArguments[0][0], "second");
            mouseRelease(findChild(screen, "continueArea"));

            screen.show("third");
            screen.show("");
            pressContinue();
            compare(plainSpy.count, 1);
            compare(cachedSpy.count, 1);
        }

        function test_pressAndDragOffStillContinues() {
            make();
            screen.show("pw");
            pressContinue();
            mouseMove(scene, 5, 5);
            mouseRelease(scene, 5, 5);
            compare(cachedSpy.count, 1);
        }

        function test_closeForgetsThePassword() {
            make();
            screen.show("pw");
            screen.close();
            verify(!screen.visible);
            compare(screen.sessionPassword, "");
        }

        function test_keysDoNothing() {
            make();
            screen.show("pw");
            screen.forceActiveFocus();
            keyClick(Qt.Key_Return);
            keyClick(Qt.Key_Escape);
            compare(cachedSpy.count + plainSpy.count, 0);
            verify(screen.visible);
        }
    }
}
