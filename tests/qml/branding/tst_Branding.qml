import QtQuick 2.9
import QtTest 1.2

// The catalogue and its palettes as the screens see them: context properties `branding` and
// `globalColorPalette` ... `sideNavColorPalette`. The expected values are written out here, apart
// from the catalogue's own table.
Item {
    id: scene
    width: 200
    height: 200

    readonly property var paletteNames: ["globalColorPalette", "chatColorPalette", "headerColorPalette",
        "footerColorPalette", "sideNavColorPalette"]

    readonly property var lightSet: ({
        P1: "#000000", P2: "#FFFFFF", P3: "#3B3B3B", P4: "#6C6C6C",
        P5: "#9A9A9A", P6: "#CDCDCD", P7: "#E6E6E6", P8: "#F4F4F4",
        S1: "#F39200", S2: "#BA6400", S3: "#FFC346",
        U1: "#D0021B", U2: "#24D321", U3: "#FFF5E6", U4: "#FFEBCC"
    })
    readonly property var darkSet: ({
        P1: "#F4F4F4", P2: "#E6E6E6", P3: "#CDCDCD", P4: "#9A9A9A",
        P5: "#6C6C6C", P6: "#3B3B3B", P7: "#FFFFFF", P8: "#000000",
        S1: "blue", S2: "dark blue", S3: "light blue",
        U1: "#FFEBCC", U2: "#FFF5E6", U3: "#24D321", U4: "#D0021B"
    })
    readonly property var paletteProperty: ({
        P1: "primaryColor1", P2: "primaryColor2", P3: "primaryColor3", P4: "primaryColor4",
        P5: "primaryColor5", P6: "primaryColor6", P7: "primaryColor7", P8: "primaryColor8",
        S1: "secondaryColor1", S2: "secondaryColor2", S3: "secondaryColor3",
        U1: "utilityColor1", U2: "utilityColor2", U3: "utilityColor3", U4: "utilityColor4"
    })

    // Fixed values; the six links are checked by scheme and path (their hosts are placeholders).
    readonly property var fixedValues: ({
        legacyLogo: "qrc:///images/tovralumo_middle_logo.png",
        logo: "qrc:///images/logo-tovra-lumo.png",
        background: "qrc:///images/ic-image-lumo-bg.png",
        stdCheckMark: "qrc:///images/ic_checkmark.svg",
        primaryColor: "#F39200",
        secondaryColor: "#FFFFFF",
        productName: "Tovra Lumo",
        appShortName: "Tovra",
        signupURL: ""
    })
    readonly property var linkPaths: ({
        privacyPolicyURL: "/privacy-policy",
        termsOfUseURL: "/terms-of-use",
        questionsURL: "/tovra-vanta",
        downloadURL: "/downloads",
        supportURL: "/",
        tovraProducts: "/tovra-zendra"
    })

    // Image URLs, as the catalogue lists them.
    readonly property var imageUrls: ({
        roomParticipantsIconSource: "qrc:/images/icon_users_grey.svg",
        convoActionButtonImageSource: "qrc:/images/icon_preferences.svg",
        notifyButtonImageSource: "qrc:/images/icon_notifications_grey.svg",
        borButtonImageSource: "qrc:/images/icon_BOR_grey.svg",
        ttlButtonImageSource: "qrc:/images/icon_timer_grey.svg",
        callingButtonImageSource: "qrc:/images/icon_call_gray.svg",
        searchButtonImageSource: "qrc:/images/ic_search_star_gray.png",
        convoActionButtonImageOnSource: "qrc:/images/icon_preferences_on.svg",
        notifyButtonImageOnSource: "qrc:/images/icon_notifications_white.svg",
        borButtonImageOnSource: "qrc:/images/icon_BOR_white.svg",
        ttlButtonImageOnSource: "qrc:/images/icon_timer_white.svg",
        callingButtonImageOnSource: "qrc:/images/icon_call_orange.svg",
        searchButtonImageOnSource: "qrc:/images/ic_search_star_orange.png",
        vmMsgEntryPlayButtonImageSource: "qrc:///images/ic_play_audio.png",
        vmMsgEntryPauseButtonImageSource: "qrc:///images/ic_pause_audio.png",
        paperclipButtonImageSource: "qrc:///images/ic_attach_grey.png",
        emojiButtonImageSource: "qrc:///images/ic_emoji.png",
        vmSendButtonImageSource: "qrc:///images/ic_send_grey.png",
        micButtonImageSource: "qrc:///images/ic_mic_grey.png",
        stopRecButtonImageSource: "qrc:///images/ic_stop_audio.png",
        delRecButtonImageSource: "qrc:///images/ic_delete_audio_grey.png",
        vmMsgEntryPlayOnButtonImageSource: "qrc:///images/ic_play_audio_orange.png",
        vmMsgEntryPauseOnButtonImageSource: "qrc:///images/ic_pause_audio_orange.png",
        paperclipOnButtonImageSource: "qrc:///images/ic_attach_rollover.png",
        emojiOnButtonImageSource: "qrc:///images/ic_emoji_rollover.png",
        vmSendOnButtonImageSource: "qrc:///images/ic_send_orange.png",
        micOnButtonImageSource: "qrc:///images/ic_mic_orange.png",
        stopRecOnButtonImageSource: "qrc:///images/ic_stop_audio_orange.png",
        delRecOnButtonImageSource: "qrc:///images/ic_delete_audio_orange.png",
        recDots1ImageSource: "qrc:/images/Dot_1.png",
        recDots2ImageSource: "qrc:/images/Dot_2.png",
        recDots3ImageSource: "qrc:/images/Dot_3.png",
        recDots4ImageSource: "qrc:/images/Dot_4.png",
        recDots5ImageSource: "qrc:/images/Dot_5.png",
        recDots6ImageSource: "qrc:/images/Dot_6.png",
        recDots7ImageSource: "qrc:/images/Dot_7.png",
        recDots8ImageSource: "qrc:/images/Dot_8.png",
        toolTipLipImageSource: "qrc:/images/icon_tooltip.svg",
        popupLipImageSource: "qrc:/images/icon_popover.svg"
    })

    // Icon names for the standard icon provider; eight are full URLs, one is empty.
    readonly property var iconNames: ({
        vmLoading1ImgSrc: "qrc:/images/ic_loading_1.svg",
        vmLoading2ImgSrc: "qrc:/images/ic_loading_2.svg",
        vmLoading3ImgSrc: "qrc:/images/ic_loading_3.svg",
        vmLoading4ImgSrc: "qrc:/images/ic_loading_4.svg",
        vmLoading5ImgSrc: "qrc:/images/ic_loading_5.svg",
        vmLoading6ImgSrc: "qrc:/images/ic_loading_6.svg",
        vmLoading7ImgSrc: "qrc:/images/ic_loading_7.svg",
        vmLoading8ImgSrc: "qrc:/images/ic_loading_8.svg",
        vmMsgBubblePlayBtnImgSrc: "ic_play",
        vmMsgBubblePlayingBtnImgSrc: "ic_playing_roll",
        avMsgBubblePhoneOffHookImgSrc: "ic_local_phone_white_24_px",
        avMsgBubblePhoneOnHookImgSrc: "ic_local_phone_down_28_x_24",
        avMsgBubblePhoneBgImgSrc: "ic_calling_bg_1",
        fileMsgBubbleThumbnailImgSrc: "ic_file_sent",
        fileMsgBubbleDownloadBtnImgSrc: "ic_download_arrow_off",
        chatMsgBubbleStatusStarOffImgSrc: "ic_star_mini_off",
        chatMsgBubbleStatusStarOnImgSrc: "ic_star_mini_on",
        chatMsgBubbleStatusCheckImgSrc: "ic_check_mark_timestamp_14_x_11",
        chatMsgBubbleLockImgSrc: "ic_lock",
        screenshotMsgBubbleMenuOnImgSrc: "ic_btn_menu_on",
        chatMsgScrollBtnImgSrc: "arrow_down_1",
        chatMsgScrollBtnBgImgSrc: "background_circle_1",
        msgBubbleLipLeftFillImgSrc: "ic_chat_bubble_lip_left_fill",
        msgBubbleLipRightFillImgSrc: "ic_chat_bubble_lip_right_fill",
        msgBubbleLipLeftLineImgSrc: "ic_chat_bubble_lip_left_line",
        msgBubbleLipRightLineImgSrc: "ic_chat_bubble_lip_right_line",
        chatMsgAreaBgImgSrc: "",
        vmEntryMicBtnImgSrc: "ic_mic_grey",
        vmEntryStopRecordBtnImgSrc: "ic_stop",
        vmEntryStopRecordBtnBgImgSrc: "ic_stop_audio",
        vmEntryPlayBtnImgSrc: "ic_play_vm",
        vmEntryPlayBtnBgImgSrc: "ic_vm_bg_1",
        vmEntryPauseBtnImgSrc: "ic_pause",
        vmEntryPauseBtnBgImgSrc: "ic_vm_bg_1",
        vmEntryDelRecBtnImgSrc: "ic_art_close_white",
        vmEntryDelRecBtnBgImgSrc: "ic_vm_bg_1",
        vmEntrySendBtnImgSrc: "ic_send_grey",
        msgEntryPaperclipBtnImgSrc: "ic_attach_grey",
        msgEntryEmojiBtnImgSrc: "ic_emoji",
        hdrRoomParticipantsImgSrc: "ic_users_grey",
        hdrConvoActionBtnImgSrc: "ic_info",
        hdrNotifyBtnImgSrc: "ic_notifications_grey",
        hdrBorBtnImgSrc: "ic_bor_grey",
        hdrTtlBtnImgSrc: "ic_timer_grey",
        hdrCallingBtnImgSrc: "ic_local_phone_black_24_px",
        hdrCallingBtnBgImgSrc: "ic_call_grey",
        hdrSearchBtnImgSrc: "ic_search_star_grey",
        hdrSearchBtnBgImgSrc: "ic_search_star_gray",
        hdrConvoActionBtnOnImgSrc: "ic_preferences_on",
        hdrPopupMenuLipLineImgSrc: "ic_popover_line",
        hdrPopupMenuLipFillImgSrc: "ic_tooltip",
        hdrToolTipLipLineImgSrc: "ic_popover_line",
        hdrToolTipLipFillImgSrc: "ic_tooltip",
        snMenuArrowImgSrc: "ic_down_arrow",
        snAddRoomBtnImgSrc: "btn_add_white",
        snCloseSearchBtnImgSrc: "ic_art_close_grey",
        snDelRoomBtnImgSrc: "ic_art_close_grey",
        snSyncingBadgeImgSrc: "ic_syncing"
    })

    // Colour properties by palette and by the palette colour they follow.
    readonly property var boundColours: ({
        chat: {
            P1: [
                "vmMsgBubblePlayTimerTextColor", "msgBubbleTextColor", "msgBubbleSelectedTextColor",
                "avMsgBubbleCallMsgLine1TextColor", "avMsgBubbleCallMsgLine2TextColor",
                "fileMsgBubbleFilenameTextColor", "chatMsgScrollBtnOnBgColor"
            ],
            P2: [
                "avMsgBubblePhoneOffHookColor", "avMsgBubblePhoneOnHookColor", "fileMsgBubbleOuterRecBgColor",
                "fileMsgBubbleDownloadBtnBgColor", "chatMsgScrollBtnColor", "chatMsgAreaBgColor"
            ],
            P4: [
                "chatMsgBubbleStatusTextColor", "chatMsgBubbleStatusCheckColor",
                "screenshotMsgBubbleMenuOffColor", "msgSelfAvatarTextColor", "msgAvatarTextColor",
                "avMsgBubbleCallDurationTextColor", "fileMsgBubbleOuterRecBorderColor",
                "fileMsgBubbleExtTextColor", "fileMsgBubbleFileinfoTextColor", "fileMsgBubbleThumbnailColor",
                "chatMsgScrollBtnBgColor", "ctrlMsgTextColor", "vmMsgBubblePlayBtnOffColor",
                "vmMsgBubblePlayProgressBgColor"
            ],
            P5: [
                "chatMsgBubbleLockColor", "chatMsgBubbleStatusStarOffColor",
                "chatMsgBubbleStatusStarRollColor", "msgBubbleSelectionColor", "avMsgBubbleCallEndColor",
                "avMsgBubblePhoneOnHookBgColor", "fileMsgBubbleDownloadBtnOffColor",
                "fileMsgBubbleDownloadBtnBorderColor", "chatMsgListDateHeaderTextColor"
            ],
            P6: [
                "chatMsgBubbleBorderColor", "chatMsgBubbleSelfBorderColor", "chatMsgListDateSepBgColor"
            ],
            P7: [
                "chatMsgBubbleSelfBgColor"
            ],
            P8: [
                "chatMsgBubbleBgColor"
            ],
            S1: [
                "chatMsgBubbleSearchHighlightBorderColor", "chatMsgBubbleLockTextColor",
                "chatMsgBubbleStatusStarOnColor", "screenshotMsgBubbleBorderColor",
                "screenshotMsgBubbleSenderLabelTextColor", "screenshotMsgBubbleMenuOnColor",
                "vmMsgBubblePlayProgressFgColor", "vmMsgBubblePlayBtnOnColor", "avMsgBubbleJoinCallTextColor",
                "fileMsgBubbleDownloadBtnOnColor", "chatMsgScrollBtnOnColor"
            ],
            S2: [
                "avMsgBubbleJoinCallRollTextColor"
            ],
            U1: [
                "chatMsgBubbleStatusResendTextColor", "chatMsgBubbleStatusDiscardTextColor"
            ],
            U2: [
                "avMsgBubbleCallStartColor", "avMsgBubblePhoneOffHookBgColor"
            ],
            U3: [
                "chatMsgBubbleSearchHighlightBgColor", "screenshotMsgBubbleBgColor"
            ]
        },
        footer: {
            P1: [
                "msgEntryTextColor", "msgEntrySelectedTextColor"
            ],
            P2: [
                "msgInputContainerBgColor", "vmEntryRecordBarBgColor", "vmEntryStopRecordBtnOnColor",
                "vmEntryStopRecordBtnOffColor", "vmEntryPlayBtnOnColor", "vmEntryPlayBtnOffColor",
                "vmEntryPauseBtnOnColor", "vmEntryPauseBtnOffColor", "vmEntryDelRecBtnOnColor",
                "vmEntryDelRecBtnOffColor", "vmEntryPlayBarBgColor"
            ],
            P5: [
                "vmEntryMicBtnOffColor", "vmEntryStopRecordBtnOffBgColor", "vmEntryPlayBtnOffBgColor",
                "vmEntryPauseBtnOffBgColor", "vmEntryDelRecBtnOffBgColor", "vmEntryPlayProgressBgColor",
                "vmEntryPlayTimerTextColor", "vmEntrySendBtnOffColor", "msgEntryPaperclipBtnOffColor",
                "msgEntryEmojiBtnOffColor", "msgEntrySelectionColor"
            ],
            P6: [
                "msgInputSepColor", "msgInputContainerBorderColor", "vmEntryRecordBarBorderColor",
                "vmEntryPlayBarBorderColor"
            ],
            S1: [
                "vmEntryRecordBarLabelTextColor", "vmEntryTimerDisplayTextColor", "vmEntryMicBtnOnColor",
                "vmEntryStopRecordBtnOnBgColor", "vmEntryPlayBtnOnBgColor", "vmEntryPauseBtnOnBgColor",
                "vmEntryDelRecBtnOnBgColor", "vmEntryPlayProgressFgColor", "vmEntrySendBtnOnColor",
                "msgEntryPaperclipBtnOnColor", "msgEntryEmojiBtnOnColor", "msgEntryCursorColor"
            ]
        },
        header: {
            P1: [
                "hdrRoomNameTextColor", "hdrPopupMenuHeaderTextColor", "hdrPopupMenuItemTextColor",
                "hdrPopupMenuItemOnTextColor", "hdrPopupMenuBorderColor", "hdrPopupMenuBorderDropShadowColor",
                "hdrToolTipBgColor", "hdrToolTipDropShadowColor"
            ],
            P2: [
                "hdrBgColor", "hdrConvoActionBtnBgColor", "hdrNotifyBtnBgColor", "hdrBorBtnBgColor",
                "hdrTtlBtnBgColor", "hdrConvoActionBtnOnColor", "hdrNotifyBtnOnTextColor",
                "hdrNotifyBtnOnColor", "hdrBorBtnOnTextColor", "hdrBorBtnOnColor", "hdrTtlBtnOnTextColor",
                "hdrTtlBtnOnColor", "hdrCallingBtnOnColor", "hdrSearchBtnOnColor", "hdrPopupMenuItemBgColor",
                "hdrToolTipTextColor"
            ],
            P4: [
                "hdrRoomDescriptionTextColor", "hdrToolTipBorderColor"
            ],
            P5: [
                "hdrNotifyBtnColor", "hdrBorBtnColor", "hdrTtlBtnColor", "hdrCallingBtnColor",
                "hdrSearchBtnColor"
            ],
            P6: [
                "hdrBtnTextColor", "hdrNotifyBtnTextColor", "hdrBorBtnTextColor", "hdrTtlBtnTextColor",
                "hdrRoomParticipantsImgColor", "hdrRoomParticipantsTextColor",
                "hdrPopupMenuCheckOuterCircleColor"
            ],
            P7: [
                "hdrBtnSepLineColor", "hdrPopupMenuItemSepColor"
            ],
            P8: [
                "hdrCallingBtnBgColor", "hdrSearchBtnBgColor", "hdrPopupMenuHeaderBgColor"
            ],
            S1: [
                "hdrConvoActionBtnColor", "hdrConvoActionBtnOnBgColor", "hdrNotifyBtnOnBgColor",
                "hdrBorBtnOnBgColor", "hdrTtlBtnOnBgColor", "hdrCallingBtnOnBgColor", "hdrSearchBtnOnBgColor",
                "hdrPopupMenuCheckInnerCircleColor", "hdrPopupMenuItemSelTextColor"
            ],
            U4: [
                "hdrPopupMenuItemOnBgColor"
            ]
        },
        sideNav: {
            P1: [
                "snHeaderBgColor", "snHeaderMenuArrowOnColor", "snSectionSearchEntryOnTextColor",
                "snSearchResItemTextColor", "snSearchResItemOnTextColor", "snListItemSelBgColor",
                "snListItemDelBtnBorderColor", "snListItemDelBtnBgColor", "snListItemCountBadgeTextColor",
                "snSyncingBadgeFgColor"
            ],
            P2: [
                "snHeaderUserNameTextColor", "snHeaderNetworkNameTextColor", "snHeaderMenuArrowColor",
                "snSectionHeaderTextColor", "snSectionHeaderOnTextColor", "snSectionSearchEntryTextColor",
                "snSectionSearchEntryOnBgColor", "snSectionAddRoomIconColor", "snSectionAddRoomIconOnColor",
                "snSectionHdrToolTipBgColor", "snSearchResItemBgColor", "snListItemTextColor",
                "snListItemOnTextColor", "snListItemSelTextColor", "snListItemDelBtnFgColor",
                "snListItemDelBtnOnFgColor"
            ],
            P3: [
                "snSectionHeaderBgColor", "snSectionSearchEntryBgColor", "snListAreaBgColor",
                "snListItemBgColor"
            ],
            P4: [
                "snSectionLineSepBgColor", "snSectionSearchEntryBorderColor", "snSectionHdrToolTipTextColor",
                "snSectionHdrToolTipBorderColor", "snSearchScrollBarBgColor", "snSearchEntryCloseColor",
                "snListAreaScrollBarBgColor", "snListItemOnBgColor"
            ],
            P5: [
                "snBuildLabelTextColor", "snRecvStatusTextColor", "snSyncingBadgeBgColor",
                "snSyncingBadgeBorderColor"
            ],
            P6: [
                "snListAreaScrollBarPressedBgColor"
            ],
            P7: [
                "snSectionSearchEntryOnBorderColor", "snSearchResListBorderColor",
                "snSearchResItemLineSepBgColor"
            ],
            S1: [
                "snSectionHeaderOnBgColor", "snListItemDelBtnOnBgColor", "snListItemCountBadgeBgColor"
            ],
            U1: [
                "snRecvStatusOfflineBgColor"
            ],
            U2: [
                "snRecvStatusOnlineBgColor"
            ],
            U3: [
                "snSearchResItemOnBgColor"
            ]
        }
    })

    // A screen binding in the ordinary way follows a theme switch.
    Rectangle { id: headerLike; color: branding.hdrBgColor }

    SignalSpy { id: spy; target: branding }

    TestCase {
        name: "Branding"
        when: windowShown

        function forEachBound(fn) {
            for (var palette in boundColours)
                for (var colour in boundColours[palette])
                    boundColours[palette][colour].forEach(function (name) { fn(name, palette, colour); });
        }

        function keysOf(table) { return Object.keys(table); }

        function cleanup() {
            branding.loadDefaultLightTheme();
        }

        function test_catalogueHasExactlyTheListedProperties() {
            var expected = {};
            var all = keysOf(fixedValues).concat(keysOf(linkPaths), ["salesEmail"], keysOf(imageUrls),
                                                  keysOf(iconNames), ["testDarkThemeOn"]);
            forEachBound(function (name) { all.push(name); });
            all.forEach(function (name) { expected[name] = true; });
            compare(keysOf(fixedValues).length + keysOf(linkPaths).length + 1, 16);
            compare(keysOf(imageUrls).length, 39);
            compare(keysOf(iconNames).length, 58);
            compare(all.length, 318);
            compare(keysOf(expected).length, 318, "a name is listed twice");

            var found = 0;
            for (var key in branding) {
                if (typeof branding[key] === "function" || key === "objectName")
                    continue;
                verify(expected[key] === true, "unexpected property " + key);
                ++found;
            }
            compare(found, 318);
        }

        function test_fixedValues() {
            for (var name in fixedValues)
                compare(branding[name], fixedValues[name], name);
            for (var link in linkPaths) {
                var url = branding[link];
                verify(url.indexOf("https://") === 0, link + ": " + url);
                var rest = url.substring("https://".length);
                var path = rest.substring(rest.indexOf("/"));
                verify(rest.indexOf("/") > 0, link + " has a host");
                compare(path, linkPaths[link], link);
            }
            verify(/^[^@\s:]+@[^@\s]+$/.test(branding.salesEmail), branding.salesEmail);
        }

        function test_imageUrlsAndIconNames() {
            for (var image in imageUrls)
                compare(branding[image], imageUrls[image], image);
            var urls = 0, empty = 0;
            for (var icon in iconNames) {
                compare(branding[icon], iconNames[icon], icon);
                if (iconNames[icon].indexOf("qrc:") === 0) ++urls;
                if (iconNames[icon] === "") ++empty;
            }
            compare(urls, 8);
            compare(empty, 1);
        }

        function test_coloursFollowTheTheme() {
            var count = 0;
            forEachBound(function (name, palette, colour) {
                compare(branding[name], lightSet[colour], name + " light");
                ++count;
            });
            compare(count, 204);
            compare(branding.testDarkThemeOn, false);

            branding.loadDefaultDarkTheme();
            forEachBound(function (name, palette, colour) {
                compare(branding[name], darkSet[colour], name + " dark");
            });
            compare(branding.testDarkThemeOn, true);
            verify(Qt.colorEqual(headerLike.color, darkSet.P2));

            branding.loadDefaultLightTheme();
            forEachBound(function (name, palette, colour) {
                compare(branding[name], lightSet[colour], name + " light again");
            });
            compare(branding.testDarkThemeOn, false);
            verify(Qt.colorEqual(headerLike.color, lightSet.P2));
        }

        function test_palettesAsContextProperties() {
            var palettes = [globalColorPalette, chatColorPalette, headerColorPalette, footerColorPalette,
                            sideNavColorPalette];
            compare(palettes.length, paletteNames.length);
            palettes.forEach(function (palette, i) {
                for (var c in paletteProperty)
                    compare(palette[paletteProperty[c]], lightSet[c], paletteNames[i] + " " + c);
            });
            branding.loadDefaultDarkTheme();
            palettes.forEach(function (palette, i) {
                for (var c in paletteProperty)
                    compare(palette[paletteProperty[c]], darkSet[c], paletteNames[i] + " " + c + " dark");
            });
        }

        // A palette written from QML recolours the properties bound to that colour of that palette.
        function test_paletteWriteFromQml() {
            headerColorPalette.primaryColor2 = "#0A0B0C";
            boundColours.header.P2.forEach(function (name) { compare(branding[name], "#0A0B0C", name); });
            compare(branding.msgInputContainerBgColor, lightSet.P2);
            verify(Qt.colorEqual(headerLike.color, "#0A0B0C"));
        }

        function test_irregularSignals_data() {
            return [
                { tag: "notifyButtonImageSource", signal: "notifyButtonSourceImageChanged" },
                { tag: "borButtonImageSource", signal: "borButtonSourceImageChanged" },
                { tag: "ttlButtonImageSource", signal: "ttlButtonSourceImageChanged" },
                { tag: "callingButtonImageSource", signal: "callingButtonSourceImageChanged" },
                { tag: "searchButtonImageSource", signal: "searchButtonSourceImageChanged" },
                { tag: "notifyButtonImageOnSource", signal: "notifyButtonOnSourceImageChanged" },
                { tag: "borButtonImageOnSource", signal: "borButtonOnSourceImageChanged" },
                { tag: "ttlButtonImageOnSource", signal: "ttlButtonOnSourceImageChanged" },
                { tag: "callingButtonImageOnSource", signal: "callingButtonOnSourceImageChanged" },
                { tag: "searchButtonImageOnSource", signal: "searchButtonOnSourceImageChanged" },
                { tag: "vmMsgEntryPlayButtonImageSource", signal: "vmMsgEntryPlayButtonSourceImageChanged" },
                { tag: "vmMsgEntryPauseButtonImageSource", signal: "vmMsgEntryPauseButtonSourceImageChanged" },
                { tag: "paperclipButtonImageSource", signal: "paperclipButtonSourceImageChanged" },
                { tag: "vmMsgEntryPlayOnButtonImageSource", signal: "vmMsgEntryPlayOnButtonSourceImageChanged" },
                { tag: "vmMsgEntryPauseOnButtonImageSource", signal: "vmMsgEntryPauseOnButtonSourceImageChanged" },
                { tag: "paperclipOnButtonImageSource", signal: "paperclipOnButtonSourceImageChanged" },
                { tag: "emojiOnButtonImageSource", signal: "emojiButtonOnImageSourceChanged" },
                { tag: "toolTipLipImageSource", signal: "toolTipLipSourceImageChanged" },
                { tag: "popupLipImageSource", signal: "popupLipSourceImageChanged" }
            ];
        }

        function test_irregularSignals(data) {
            var original = branding[data.tag];
            spy.clear();
            spy.signalName = data.signal;
            verify(spy.valid, data.signal);
            branding[data.tag] = "qrc:/images/elsewhere.svg";
            compare(spy.count, 1);
            branding[data.tag] = "qrc:/images/elsewhere.svg";
            compare(spy.count, 1);
            branding[data.tag] = original;
            compare(spy.count, 2);
            compare(branding[data.tag], imageUrls[data.tag]);
        }
    }
}
