import QtQuick 2.9

// Stand-in for the self-provisioning helper the registration screens talk to. Every call is
// recorded in `calls` as "name|arg|arg"; nothing talks to a server and no call moves `page`:
// the tests play the helper's part by writing the properties and emitting its signals.
QtObject {
    id: helper

    // Writable here so that a test can stand in for the server's answers.
    property int page: 0
    property string email: ""
    property string invitecode: ""
    property string username: ""
    property string password: ""
    property string regToken: ""
    property string cellphone: ""
    property string flagImg: ""
    property string verificationCodeEmail: ""
    property string verificationCodeCell: ""
    property bool verifiedEmail: false
    property bool validEmail: false
    property bool validCell: false
    property bool verifiedCell: false
    property bool invalidEmailDomain: false
    property bool invalidSmsCode: false
    property int regStatus: 0
    property string networkLogo: ""
    property string networkAdminEmail: ""
    property string networkName: ""

    signal invalidInviteCode()
    signal usernameExists()
    signal clearAll()
    signal processFinished()
    signal turnOnCamera()
    signal serverNotReached()

    // Every call in order, and the number of clear() calls (the main window's tests read it).
    property var calls: []
    property int clears: 0

    function __record(entry) { calls = calls.concat([entry]); }

    // Calls of one name, each as its arguments joined by "|" (empty string for none).
    function callsOf(name) {
        var out = [];
        for (var i = 0; i < calls.length; ++i) {
            var parts = calls[i].split("|");
            if (parts[0] === name)
                out.push(parts.slice(1).join("|"));
        }
        return out;
    }

    // Shows page p as the helper's stack does: a page already on top still gets its signal here,
    // so a test can replay a step the pager is already on.
    function announcePage(p) {
        if (page === p)
            pageChanged();
        else
            page = p;
    }

    function cloudBegin(email, inviteCode) { __record("cloudBegin|" + email + "|" + inviteCode); }
    function forgotPasswordBegin(email) { __record("forgotPasswordBegin|" + email); }
    function setInvalidEmail(flag) {
        __record("setInvalidEmail|" + flag);
        invalidEmailDomain = flag;
    }
    function checkEmail() { __record("checkEmail"); }
    function goBackOneStep() { __record("goBackOneStep"); }
    function sendPhoneVerification() { __record("sendPhoneVerification"); }
    function testEnteredSMSCode() { __record("testEnteredSMSCode|" + verificationCodeCell); }
    function registerWithPassword(pass) { __record("registerWithPassword|" + pass); }
    function askForContactsYes() { __record("askForContactsYes"); }
    function askForContactsDecline() { __record("askForContactsDecline"); }
    function joinAvailableNetwork() { __record("joinAvailableNetwork"); }
    function joinIndy() { __record("joinIndy"); }
    function beginRecording() { __record("beginRecording"); }
    function setVideoFilename(url) { __record("setVideoFilename|" + url); }
    function uploadVideo() { __record("uploadVideo"); }

    // As the helper's clear(): fields back to their start (the page stack is left to the test),
    // verifiedEmailChanged and regStatusChanged even when unchanged, clearAll last.
    function clear() {
        clears += 1;
        __record("clear");
        email = "";
        username = "";
        invalidEmailDomain = false;
        invitecode = "";
        cellphone = "";
        verificationCodeEmail = "";
        verificationCodeCell = "";
        validEmail = false;
        if (verifiedEmail)
            verifiedEmail = false;
        else
            verifiedEmailChanged();
        validCell = false;
        verifiedCell = false;
        processFinished();
        if (regStatus !== 0)
            regStatus = 0;
        else
            regStatusChanged();
        regToken = "";
        invalidSmsCode = false;
        networkLogo = "";
        networkAdminEmail = "";
        networkName = "";
        clearAll();
    }

    // Back to a fresh helper with no calls recorded, without emitting clearAll.
    function resetRecords() {
        page = 0;
        email = "";
        invitecode = "";
        username = "";
        password = "";
        regToken = "";
        cellphone = "";
        flagImg = "";
        verificationCodeEmail = "";
        verificationCodeCell = "";
        verifiedEmail = false;
        validEmail = false;
        validCell = false;
        verifiedCell = false;
        invalidEmailDomain = false;
        invalidSmsCode = false;
        regStatus = 0;
        networkLogo = "";
        networkAdminEmail = "";
        networkName = "";
        calls = [];
        clears = 0;
    }
}
