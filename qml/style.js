.pragma library
// Shared look of the QML interface: base colours, fixed sizes and the two scaling functions.
// A library script: the engine evaluates it once and every importer shares these variables.

var os = Qt.platform.os;
var zoomLevel = 1;
var keywords = "";

var headerBgColor = "#FFFFFF";
var connectingYellow = "#FAAA1E";
var offlineRed = "#EF443B";
var tovraOrange = "#F39200";
var tovraOrangeLight = "#ae7d1d";
var middleGray = "#CCCCCC";
var darkerGray = "#666666";
var lightText = "#EEEEEE";
var darkText = "#333333";
var veryDarkGray = "#181818";
var blackBackground = "#0d0000";
var lighterGray = "#999999";
var pureWhite = "#FFFFFF";
var pureBlack = "#000000";
var callStartColor = "#24D321";
var searchResultRoomColor = pureBlack;
var searchResultUserColor = "#6C6C6C";
var searchResultTextColor = pureBlack;
var searchResultDateColor = "#6C6C6C";
var searchResultSepColor = "#CDCDCD";
var searchResultBackgroundColor = "#F4F4F4";
var searchResultSelectedMsgColor = pureWhite;
var verifBackground = "#f39200";
var verifTextColor = "#000000";
var verifVerifTextHoverColor = "#FFFFFF";
var verifButtonColor = "#000000";
var verifButtonBorderColorPrimary = "#ffffff";
var verifButtonBorderColor = "#ffffff";
var verifVideoBorderColor = "#000000";
var verifLearnMoreTextColor = "#FFFFFF";
var verifLearnMoreTextHoverColor = "#000000";
var verifBorderColor = "#aaa";

var verifCheckMarkSize = 20;
// The longest plain text, in characters, that still gets the narrow text bubble.
var msgBubbleShortLength = 30;
var verifyKeyHeight = 75;
var horizontalContactListItemWidth = 85;
var horizontalContactListItemBadgeWidth = 42;

// Design length in pixels -> length to lay out, rounded up to a whole pixel.
function zoom(val) {
    return Math.ceil(val * zoomLevel);
}

// Design text size -> font.pointSize; Windows and Linux render points larger, hence 3/4.
function fontSize(size) {
    if (os === "windows" || os === "linux")
        return Math.ceil(size * 0.75 * zoomLevel);
    return size * zoomLevel;
}

function fontName() {
    return os === "windows" ? "Arial" : "Avenir";
}

// Limits an image to maxH x maxW by setting one dimension; the caller's fill mode keeps the aspect.
function scaleImage(scaledImg, maxH, maxW) {
    var h = scaledImg.sourceSize.height;
    var w = scaledImg.sourceSize.width;
    if (maxH > h && maxW > w)
        return;
    if (maxW / w < maxH / h)
        scaledImg.width = maxW;
    else
        scaledImg.height = maxH;
}

function setSearchWords(words) {
    keywords = words;
}
