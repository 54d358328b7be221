import QtQuick 2.9

// Contacts and invites behind the window's root functions.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showContactFinderScreen() {
        var finder = signInScreens.contactFinderScreen.get();
        finder.reset();
        tovraWindow.__currentScreen = finder;
    }

    function openContactsFinder() {
        var invites = windowRoot.mainView().invitesListView.get();
        invites.reset();
        invites.openDrawer();
    }

    function showInvitePopup(title) {
        invitePopup.titleText = title;
        invitePopup.show();
    }

    function showContactSearchResultsHelp() {
        contactSearchHelp.show();
    }
}
