import QtQuick 2.9

// Stand-in for the active conversation's members (`convoMembersModel`): a list model without rows.
// Tests that need members put a member model of the people fixture in front of it.
ListModel {}
