import QtQuick 2.9

// Contacts and invites behind the window's root functions.
// The window calls these by the same names; they reach its items by their ids.
QtObject {
    function showContactFinderScreen() {
        contactFinderScreen.reset();
        tovraWindow.__currentScreen = contactFinderScreen;
    }

    function openContactsFinder() {
        messageView.invitesListView.reset();
        messageView.invitesListView.openDrawer();
    }

    function showInvitePopup(title) {
        invitePopup.titleText = title;
        invitePopup.show();
    }

    function showContactSearchResultsHelp() {
        contactSearchHelp.show();
    }
}
