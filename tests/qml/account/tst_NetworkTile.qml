import QtQuick 2.9
import QtTest 1.2
import TovraTest 1.0
import "qrc:/account"

// The company network's invitation tile: banner and selection page, the picture rule, joining and
// declining, the decline link's hover, plain-text names, and the clicks it does not take.
Item {
    id: scene
    width: 1020
    height: 675

    // The window beneath: hears a click the tile does not take.
    MouseArea {
        id: beneath
        anchors.fill: parent
        property int clicks: 0
        onClicked: clicks += 1
    }

    Item {
        id: content
        width: scene.width
        height: scene.height
    }

    Component {
        id: tileComponent
        NetworkTile {}
    }

    WarningWatch { id: warnings }
    PictureStore { id: pictures }

    TestCase {
        id: testCase
        name: "NetworkTile"
        when: windowShown

        function initTestCase() {
            warnings.start();
            // The pictures the controller stores with an invitation.
            var ids = ["n1", "n2", "net-7"];
            for (var i = 0; i < ids.length; ++i)
                verify(pictures.store("invite_" + ids[i], 50, 50));
        }
        function cleanupTestCase() { warnings.stop(); }

        function init() {
            tovraWindow.settingsCalls = [];
            beneath.clicks = 0;
            content.width = scene.width;
        }

        function cleanup() {
            var seen = warnings.take();
            verify(seen.length === 0, "QML warnings:\n" + seen.join("\n"));
        }

        function shownTile(id, name, admin) {
            var tile = createTemporaryObject(tileComponent, content);
            tile.networkId = id;
            tile.networkName = name;
            tile.networkAdmin = admin;
            tile.onNetworkZero = false;
            tile.show();
            return tile;
        }

        function part(tile, name) {
            var item = findChild(tile, name);
            verify(item !== null, name);
            return item;
        }

        function pick(tile) {
            var label = part(tile, "pickBtnLabel");
            mouseClick(label, label.width / 2, label.height / 2);
            verify(part(tile, "networkSelectPage").visible);
        }

        function test_createdHidden() {
            var tile = createTemporaryObject(tileComponent, content);
            verify(!tile.visible);
            verify(!findChild(tile, "pickBanner").visible);
            verify(!findChild(tile, "networkSelectPage").visible);
            compare(tile.onNetworkZero, true);
        }

        function test_showStartsAtTheBanner() {
            var tile = shownTile("n1", "Acme", "root@acme");
            verify(tile.visible);
            verify(part(tile, "pickBanner").visible);
            verify(!part(tile, "networkSelectPage").visible);
            compare(tile.width, content.width);
            compare(tile.height, content.height);
            // The banner lies across the top; the rest of the window stays usable.
            mouseClick(scene, scene.width / 2, scene.height - 20);
            compare(beneath.clicks, 1);
            compare(part(tile, "pickTxt").text.indexOf(branding.productName) > 0, true);

            pick(tile);
            verify(!part(tile, "pickBanner").visible);
            compare(tovraWindow.settingsCalls, [], "picking sends nothing");
        }

        // A short text gives a banner of exactly 100; a wrapped one its height plus 50.
        function test_bannerHeight_data() {
            return [
                { tag: "wide window", width: 1020, tall: false },
                { tag: "narrow window", width: 440, tall: true }
            ];
        }

        function test_bannerHeight(data) {
            content.width = data.width;
            var tile = shownTile("n1", "Acme", "root@acme");
            var text = part(tile, "pickTxt");
            var banner = part(tile, "pickBanner");
            compare(text.height >= 100, data.tall, "text " + text.width + " x " + text.height);
            compare(banner.height, data.tall ? text.height + 50 : 100);
            compare(banner.width, data.width);
        }

        function test_pictureRule_data() {
            return [
                { tag: "with id", id: "net-7", source: "image://imageserver/invite_net-7", status: Image.Ready },
                { tag: "empty id", id: "", source: "", status: Image.Null }
            ];
        }

        function test_pictureRule(data) {
            var tile = shownTile(data.id, "Acme", "root@acme");
            var picture = part(tile, "networkIdImg");
            compare(String(picture.source), data.source);
            tryCompare(picture, "status", data.status);
        }

        // Both join controls act on the press: releasing elsewhere still joins, once.
        function test_joinOnPress_data() {
            return [
                { tag: "text", control: "joinNetworkBtn", id: "n1" },
                { tag: "arrow", control: "joinArrowIcon", id: "n1" },
                { tag: "empty id", control: "joinNetworkBtn", id: "" }
            ];
        }

        function test_joinOnPress(data) {
            var tile = shownTile(data.id, "Acme", "root@acme");
            pick(tile);
            var control = part(tile, data.control);
            mousePress(control, control.width / 2, control.height / 2);
            compare(tovraWindow.settingsCalls, ["joinNetwork|" + data.id]);
            mouseRelease(scene, 5, 5);
            compare(tovraWindow.settingsCalls, ["joinNetwork|" + data.id]);
            compare(beneath.clicks, 0);
            // Joined once the server says so: until then the page waits, and takes no second
            // join.
            verify(tile.visible);
            verify(part(tile, "networkSelectPage").visible);
            compare(part(tile, "joinNetworkBtn").text, "Joining...");
            mousePress(control, control.width / 2, control.height / 2);
            mouseRelease(control, control.width / 2, control.height / 2);
            compare(tovraWindow.settingsCalls, ["joinNetwork|" + data.id]);
            tovraDashboardData.networkJoined("another", true);
            verify(tile.visible);
            tovraDashboardData.networkJoined(data.id, true);
            verify(!tile.visible);
            verify(!part(tile, "networkSelectPage").visible);
        }

        // A refused join leaves the page as it was (the box with the server's reason is the
        // native side's), ready to try again.
        function test_refusedJoinKeepsThePage() {
            var tile = shownTile("n1", "Acme", "root@acme");
            pick(tile);
            var join = part(tile, "joinNetworkBtn");
            mousePress(join, 5, join.height / 2);
            mouseRelease(join, 5, join.height / 2);
            tovraDashboardData.networkJoined("n1", false);
            verify(tile.visible);
            verify(part(tile, "networkSelectPage").visible);
            compare(join.text, "Join this Network");
            mousePress(join, 5, join.height / 2);
            mouseRelease(join, 5, join.height / 2);
            compare(tovraWindow.settingsCalls, ["joinNetwork|n1", "joinNetwork|n1"]);
        }

        function test_declineOnce() {
            var tile = shownTile("n2", "Acme", "root@acme");
            pick(tile);
            var link = part(tile, "tryIndyLbl");
            mouseClick(link, link.width / 2, link.height / 2);
            compare(tovraWindow.settingsCalls, ["refuseNetwork|n2"]);
            verify(!tile.visible);
            verify(!part(tile, "networkSelectPage").visible);
            // Hidden: a second click at the same place reaches the window, not the tile.
            mouseClick(link, link.width / 2, link.height / 2);
            compare(tovraWindow.settingsCalls, ["refuseNetwork|n2"]);
            compare(beneath.clicks, 1);
        }

        function test_declineLinkHover() {
            var tile = shownTile("n1", "Acme", "root@acme");
            pick(tile);
            var link = part(tile, "tryIndyLbl");
            compare(String(link.color), "#39b8ea");
            mouseMove(link, link.width / 2, link.height / 2);
            tryCompare(link, "hoverState", true);
            compare(String(link.color), "#f39200");
            mouseMove(scene, 5, 5);
            tryCompare(link, "hoverState", false);
            compare(String(link.color), "#39b8ea");
        }

        // The page has no mouse area: a click beside the controls goes to the window.
        function test_pageLetsClicksThrough() {
            var tile = shownTile("n1", "Acme", "root@acme");
            pick(tile);
            mouseClick(scene, 10, 10);
            compare(beneath.clicks, 1);
            verify(part(tile, "networkSelectPage").visible);
            compare(tovraWindow.settingsCalls, []);
        }

        // Names from the server are shown as typed, never as markup.
        function test_namesArePlainText() {
            var tile = shownTile("n1", "N", "A");
            pick(tile);
            var name = part(tile, "networkNameLbl");
            var admin = part(tile, "networkAdminLbl2");
            var plainName = name.contentWidth;
            var plainAdmin = admin.contentWidth;
            tile.networkName = "<b>N</b>";
            tile.networkAdmin = "<i>A</i>";
            compare(name.text, "<b>N</b>");
            verify(name.contentWidth > 3 * plainName, "markup shown literally: " + name.contentWidth);
            verify(admin.contentWidth > 3 * plainAdmin, "markup shown literally: " + admin.contentWidth);
        }

        // show() over an open page: the page stays on top with the new values; the banner waits
        // beneath it for the next show() after the page has gone.
        function test_showWhileSelecting() {
            var tile = shownTile("n1", "Acme", "root@acme");
            pick(tile);
            tile.networkId = "n2";
            tile.networkName = "Globex";
            tile.show();
            verify(part(tile, "networkSelectPage").visible);
            verify(part(tile, "pickBanner").visible);
            compare(part(tile, "networkNameLbl").text, "Globex");
            var join = part(tile, "joinNetworkBtn");
            mousePress(join, 5, join.height / 2);
            mouseRelease(join, 5, join.height / 2);
            compare(tovraWindow.settingsCalls, ["joinNetwork|n2"]);
            tovraDashboardData.networkJoined("n2", true);
            tile.show();
            verify(part(tile, "pickBanner").visible);
            verify(!part(tile, "networkSelectPage").visible);
        }
    }
}
