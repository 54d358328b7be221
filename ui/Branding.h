// Written by gen_branding.py from Branding.table: edit the table, not this file.
#pragma once

#include "ui/TovraColorPalatte.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

// The catalogue the screens take their look and product wording from: fixed texts and links,
// image URLs, icon names, colours bound to the five palettes it holds, and the dark-theme flag.
// A bound colour follows its palette colour; a direct write holds until that colour changes.
// One instance, created before the screens load; GUI thread only.
class Branding : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString legacyLogo READ legacyLogo CONSTANT)
    Q_PROPERTY(QString logo READ logo CONSTANT)
    Q_PROPERTY(QString background READ background CONSTANT)
    Q_PROPERTY(QString stdCheckMark READ stdCheckMark CONSTANT)
    Q_PROPERTY(QString primaryColor READ primaryColor CONSTANT)
    Q_PROPERTY(QString secondaryColor READ secondaryColor CONSTANT)
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QString appShortName READ appShortName CONSTANT)
    Q_PROPERTY(QString privacyPolicyURL READ privacyPolicyURL CONSTANT)
    Q_PROPERTY(QString termsOfUseURL READ termsOfUseURL CONSTANT)
    Q_PROPERTY(QString questionsURL READ questionsURL CONSTANT)
    Q_PROPERTY(QString downloadURL READ downloadURL CONSTANT)
    Q_PROPERTY(QString supportURL READ supportURL CONSTANT)
    Q_PROPERTY(QString tovraProducts READ tovraProducts CONSTANT)
    Q_PROPERTY(QString signupURL READ signupURL CONSTANT)
    Q_PROPERTY(QString salesEmail READ salesEmail CONSTANT)
    Q_PROPERTY(QString roomParticipantsIconSource READ roomParticipantsIconSource WRITE
            setRoomParticipantsIconSource NOTIFY roomParticipantsIconSourceChanged)
    Q_PROPERTY(QString convoActionButtonImageSource READ convoActionButtonImageSource WRITE
            setConvoActionButtonImageSource NOTIFY convoActionButtonImageSourceChanged)
    Q_PROPERTY(QString notifyButtonImageSource READ notifyButtonImageSource WRITE
            setNotifyButtonImageSource NOTIFY notifyButtonSourceImageChanged)
    Q_PROPERTY(QString borButtonImageSource READ borButtonImageSource WRITE setBorButtonImageSource
            NOTIFY borButtonSourceImageChanged)
    Q_PROPERTY(QString ttlButtonImageSource READ ttlButtonImageSource WRITE setTtlButtonImageSource
            NOTIFY ttlButtonSourceImageChanged)
    Q_PROPERTY(QString callingButtonImageSource READ callingButtonImageSource WRITE
            setCallingButtonImageSource NOTIFY callingButtonSourceImageChanged)
    Q_PROPERTY(QString searchButtonImageSource READ searchButtonImageSource WRITE
            setSearchButtonImageSource NOTIFY searchButtonSourceImageChanged)
    Q_PROPERTY(QString convoActionButtonImageOnSource READ convoActionButtonImageOnSource WRITE
            setConvoActionButtonImageOnSource NOTIFY convoActionButtonImageOnSourceChanged)
    Q_PROPERTY(QString notifyButtonImageOnSource READ notifyButtonImageOnSource WRITE
            setNotifyButtonImageOnSource NOTIFY notifyButtonOnSourceImageChanged)
    Q_PROPERTY(QString borButtonImageOnSource READ borButtonImageOnSource WRITE
            setBorButtonImageOnSource NOTIFY borButtonOnSourceImageChanged)
    Q_PROPERTY(QString ttlButtonImageOnSource READ ttlButtonImageOnSource WRITE
            setTtlButtonImageOnSource NOTIFY ttlButtonOnSourceImageChanged)
    Q_PROPERTY(QString callingButtonImageOnSource READ callingButtonImageOnSource WRITE
            setCallingButtonImageOnSource NOTIFY callingButtonOnSourceImageChanged)
    Q_PROPERTY(QString searchButtonImageOnSource READ searchButtonImageOnSource WRITE
            setSearchButtonImageOnSource NOTIFY searchButtonOnSourceImageChanged)
    Q_PROPERTY(QString vmMsgEntryPlayButtonImageSource READ vmMsgEntryPlayButtonImageSource WRITE
            setVmMsgEntryPlayButtonImageSource NOTIFY vmMsgEntryPlayButtonSourceImageChanged)
    Q_PROPERTY(QString vmMsgEntryPauseButtonImageSource READ vmMsgEntryPauseButtonImageSource WRITE
            setVmMsgEntryPauseButtonImageSource NOTIFY vmMsgEntryPauseButtonSourceImageChanged)
    Q_PROPERTY(QString paperclipButtonImageSource READ paperclipButtonImageSource WRITE
            setPaperclipButtonImageSource NOTIFY paperclipButtonSourceImageChanged)
    Q_PROPERTY(QString emojiButtonImageSource READ emojiButtonImageSource WRITE
            setEmojiButtonImageSource NOTIFY emojiButtonImageSourceChanged)
    Q_PROPERTY(QString vmSendButtonImageSource READ vmSendButtonImageSource WRITE
            setVmSendButtonImageSource NOTIFY vmSendButtonImageSourceChanged)
    Q_PROPERTY(QString micButtonImageSource READ micButtonImageSource WRITE setMicButtonImageSource
            NOTIFY micButtonImageSourceChanged)
    Q_PROPERTY(QString stopRecButtonImageSource READ stopRecButtonImageSource WRITE
            setStopRecButtonImageSource NOTIFY stopRecButtonImageSourceChanged)
    Q_PROPERTY(QString delRecButtonImageSource READ delRecButtonImageSource WRITE
            setDelRecButtonImageSource NOTIFY delRecButtonImageSourceChanged)
    Q_PROPERTY(
        QString vmMsgEntryPlayOnButtonImageSource READ vmMsgEntryPlayOnButtonImageSource WRITE
            setVmMsgEntryPlayOnButtonImageSource NOTIFY vmMsgEntryPlayOnButtonSourceImageChanged)
    Q_PROPERTY(
        QString vmMsgEntryPauseOnButtonImageSource READ vmMsgEntryPauseOnButtonImageSource WRITE
            setVmMsgEntryPauseOnButtonImageSource NOTIFY vmMsgEntryPauseOnButtonSourceImageChanged)
    Q_PROPERTY(QString paperclipOnButtonImageSource READ paperclipOnButtonImageSource WRITE
            setPaperclipOnButtonImageSource NOTIFY paperclipOnButtonSourceImageChanged)
    Q_PROPERTY(QString emojiOnButtonImageSource READ emojiOnButtonImageSource WRITE
            setEmojiOnButtonImageSource NOTIFY emojiButtonOnImageSourceChanged)
    Q_PROPERTY(QString vmSendOnButtonImageSource READ vmSendOnButtonImageSource WRITE
            setVmSendOnButtonImageSource NOTIFY vmSendOnButtonImageSourceChanged)
    Q_PROPERTY(QString micOnButtonImageSource READ micOnButtonImageSource WRITE
            setMicOnButtonImageSource NOTIFY micOnButtonImageSourceChanged)
    Q_PROPERTY(QString stopRecOnButtonImageSource READ stopRecOnButtonImageSource WRITE
            setStopRecOnButtonImageSource NOTIFY stopRecOnButtonImageSourceChanged)
    Q_PROPERTY(QString delRecOnButtonImageSource READ delRecOnButtonImageSource WRITE
            setDelRecOnButtonImageSource NOTIFY delRecOnButtonImageSourceChanged)
    Q_PROPERTY(QString recDots1ImageSource READ recDots1ImageSource WRITE setRecDots1ImageSource
            NOTIFY recDots1ImageSourceChanged)
    Q_PROPERTY(QString recDots2ImageSource READ recDots2ImageSource WRITE setRecDots2ImageSource
            NOTIFY recDots2ImageSourceChanged)
    Q_PROPERTY(QString recDots3ImageSource READ recDots3ImageSource WRITE setRecDots3ImageSource
            NOTIFY recDots3ImageSourceChanged)
    Q_PROPERTY(QString recDots4ImageSource READ recDots4ImageSource WRITE setRecDots4ImageSource
            NOTIFY recDots4ImageSourceChanged)
    Q_PROPERTY(QString recDots5ImageSource READ recDots5ImageSource WRITE setRecDots5ImageSource
            NOTIFY recDots5ImageSourceChanged)
    Q_PROPERTY(QString recDots6ImageSource READ recDots6ImageSource WRITE setRecDots6ImageSource
            NOTIFY recDots6ImageSourceChanged)
    Q_PROPERTY(QString recDots7ImageSource READ recDots7ImageSource WRITE setRecDots7ImageSource
            NOTIFY recDots7ImageSourceChanged)
    Q_PROPERTY(QString recDots8ImageSource READ recDots8ImageSource WRITE setRecDots8ImageSource
            NOTIFY recDots8ImageSourceChanged)
    Q_PROPERTY(QString toolTipLipImageSource READ toolTipLipImageSource WRITE
            setToolTipLipImageSource NOTIFY toolTipLipSourceImageChanged)
    Q_PROPERTY(QString popupLipImageSource READ popupLipImageSource WRITE setPopupLipImageSource
            NOTIFY popupLipSourceImageChanged)
    Q_PROPERTY(QString vmLoading1ImgSrc READ vmLoading1ImgSrc WRITE setVmLoading1ImgSrc NOTIFY
            vmLoading1ImgSrcChanged)
    Q_PROPERTY(QString vmLoading2ImgSrc READ vmLoading2ImgSrc WRITE setVmLoading2ImgSrc NOTIFY
            vmLoading2ImgSrcChanged)
    Q_PROPERTY(QString vmLoading3ImgSrc READ vmLoading3ImgSrc WRITE setVmLoading3ImgSrc NOTIFY
            vmLoading3ImgSrcChanged)
    Q_PROPERTY(QString vmLoading4ImgSrc READ vmLoading4ImgSrc WRITE setVmLoading4ImgSrc NOTIFY
            vmLoading4ImgSrcChanged)
    Q_PROPERTY(QString vmLoading5ImgSrc READ vmLoading5ImgSrc WRITE setVmLoading5ImgSrc NOTIFY
            vmLoading5ImgSrcChanged)
    Q_PROPERTY(QString vmLoading6ImgSrc READ vmLoading6ImgSrc WRITE setVmLoading6ImgSrc NOTIFY
            vmLoading6ImgSrcChanged)
    Q_PROPERTY(QString vmLoading7ImgSrc READ vmLoading7ImgSrc WRITE setVmLoading7ImgSrc NOTIFY
            vmLoading7ImgSrcChanged)
    Q_PROPERTY(QString vmLoading8ImgSrc READ vmLoading8ImgSrc WRITE setVmLoading8ImgSrc NOTIFY
            vmLoading8ImgSrcChanged)
    Q_PROPERTY(QString vmMsgBubblePlayBtnImgSrc READ vmMsgBubblePlayBtnImgSrc WRITE
            setVmMsgBubblePlayBtnImgSrc NOTIFY vmMsgBubblePlayBtnImgSrcChanged)
    Q_PROPERTY(QString vmMsgBubblePlayingBtnImgSrc READ vmMsgBubblePlayingBtnImgSrc WRITE
            setVmMsgBubblePlayingBtnImgSrc NOTIFY vmMsgBubblePlayingBtnImgSrcChanged)
    Q_PROPERTY(QString avMsgBubblePhoneOffHookImgSrc READ avMsgBubblePhoneOffHookImgSrc WRITE
            setAvMsgBubblePhoneOffHookImgSrc NOTIFY avMsgBubblePhoneOffHookImgSrcChanged)
    Q_PROPERTY(QString avMsgBubblePhoneOnHookImgSrc READ avMsgBubblePhoneOnHookImgSrc WRITE
            setAvMsgBubblePhoneOnHookImgSrc NOTIFY avMsgBubblePhoneOnHookImgSrcChanged)
    Q_PROPERTY(QString avMsgBubblePhoneBgImgSrc READ avMsgBubblePhoneBgImgSrc WRITE
            setAvMsgBubblePhoneBgImgSrc NOTIFY avMsgBubblePhoneBgImgSrcChanged)
    Q_PROPERTY(QString fileMsgBubbleThumbnailImgSrc READ fileMsgBubbleThumbnailImgSrc WRITE
            setFileMsgBubbleThumbnailImgSrc NOTIFY fileMsgBubbleThumbnailImgSrcChanged)
    Q_PROPERTY(QString fileMsgBubbleDownloadBtnImgSrc READ fileMsgBubbleDownloadBtnImgSrc WRITE
            setFileMsgBubbleDownloadBtnImgSrc NOTIFY fileMsgBubbleDownloadBtnImgSrcChanged)
    Q_PROPERTY(QString chatMsgBubbleStatusStarOffImgSrc READ chatMsgBubbleStatusStarOffImgSrc WRITE
            setChatMsgBubbleStatusStarOffImgSrc NOTIFY chatMsgBubbleStatusStarOffImgSrcChanged)
    Q_PROPERTY(QString chatMsgBubbleStatusStarOnImgSrc READ chatMsgBubbleStatusStarOnImgSrc WRITE
            setChatMsgBubbleStatusStarOnImgSrc NOTIFY chatMsgBubbleStatusStarOnImgSrcChanged)
    Q_PROPERTY(QString chatMsgBubbleStatusCheckImgSrc READ chatMsgBubbleStatusCheckImgSrc WRITE
            setChatMsgBubbleStatusCheckImgSrc NOTIFY chatMsgBubbleStatusCheckImgSrcChanged)
    Q_PROPERTY(QString chatMsgBubbleLockImgSrc READ chatMsgBubbleLockImgSrc WRITE
            setChatMsgBubbleLockImgSrc NOTIFY chatMsgBubbleLockImgSrcChanged)
    Q_PROPERTY(QString screenshotMsgBubbleMenuOnImgSrc READ screenshotMsgBubbleMenuOnImgSrc WRITE
            setScreenshotMsgBubbleMenuOnImgSrc NOTIFY screenshotMsgBubbleMenuOnImgSrcChanged)
    Q_PROPERTY(QString chatMsgScrollBtnImgSrc READ chatMsgScrollBtnImgSrc WRITE
            setChatMsgScrollBtnImgSrc NOTIFY chatMsgScrollBtnImgSrcChanged)
    Q_PROPERTY(QString chatMsgScrollBtnBgImgSrc READ chatMsgScrollBtnBgImgSrc WRITE
            setChatMsgScrollBtnBgImgSrc NOTIFY chatMsgScrollBtnBgImgSrcChanged)
    Q_PROPERTY(QString msgBubbleLipLeftFillImgSrc READ msgBubbleLipLeftFillImgSrc WRITE
            setMsgBubbleLipLeftFillImgSrc NOTIFY msgBubbleLipLeftFillImgSrcChanged)
    Q_PROPERTY(QString msgBubbleLipRightFillImgSrc READ msgBubbleLipRightFillImgSrc WRITE
            setMsgBubbleLipRightFillImgSrc NOTIFY msgBubbleLipRightFillImgSrcChanged)
    Q_PROPERTY(QString msgBubbleLipLeftLineImgSrc READ msgBubbleLipLeftLineImgSrc WRITE
            setMsgBubbleLipLeftLineImgSrc NOTIFY msgBubbleLipLeftLineImgSrcChanged)
    Q_PROPERTY(QString msgBubbleLipRightLineImgSrc READ msgBubbleLipRightLineImgSrc WRITE
            setMsgBubbleLipRightLineImgSrc NOTIFY msgBubbleLipRightLineImgSrcChanged)
    Q_PROPERTY(QString chatMsgAreaBgImgSrc READ chatMsgAreaBgImgSrc WRITE setChatMsgAreaBgImgSrc
            NOTIFY chatMsgAreaBgImgSrcChanged)
    Q_PROPERTY(QString vmEntryMicBtnImgSrc READ vmEntryMicBtnImgSrc WRITE setVmEntryMicBtnImgSrc
            NOTIFY vmEntryMicBtnImgSrcChanged)
    Q_PROPERTY(QString vmEntryStopRecordBtnImgSrc READ vmEntryStopRecordBtnImgSrc WRITE
            setVmEntryStopRecordBtnImgSrc NOTIFY vmEntryStopRecordBtnImgSrcChanged)
    Q_PROPERTY(QString vmEntryStopRecordBtnBgImgSrc READ vmEntryStopRecordBtnBgImgSrc WRITE
            setVmEntryStopRecordBtnBgImgSrc NOTIFY vmEntryStopRecordBtnBgImgSrcChanged)
    Q_PROPERTY(QString vmEntryPlayBtnImgSrc READ vmEntryPlayBtnImgSrc WRITE setVmEntryPlayBtnImgSrc
            NOTIFY vmEntryPlayBtnImgSrcChanged)
    Q_PROPERTY(QString vmEntryPlayBtnBgImgSrc READ vmEntryPlayBtnBgImgSrc WRITE
            setVmEntryPlayBtnBgImgSrc NOTIFY vmEntryPlayBtnBgImgSrcChanged)
    Q_PROPERTY(QString vmEntryPauseBtnImgSrc READ vmEntryPauseBtnImgSrc WRITE
            setVmEntryPauseBtnImgSrc NOTIFY vmEntryPauseBtnImgSrcChanged)
    Q_PROPERTY(QString vmEntryPauseBtnBgImgSrc READ vmEntryPauseBtnBgImgSrc WRITE
            setVmEntryPauseBtnBgImgSrc NOTIFY vmEntryPauseBtnBgImgSrcChanged)
    Q_PROPERTY(QString vmEntryDelRecBtnImgSrc READ vmEntryDelRecBtnImgSrc WRITE
            setVmEntryDelRecBtnImgSrc NOTIFY vmEntryDelRecBtnImgSrcChanged)
    Q_PROPERTY(QString vmEntryDelRecBtnBgImgSrc READ vmEntryDelRecBtnBgImgSrc WRITE
            setVmEntryDelRecBtnBgImgSrc NOTIFY vmEntryDelRecBtnBgImgSrcChanged)
    Q_PROPERTY(QString vmEntrySendBtnImgSrc READ vmEntrySendBtnImgSrc WRITE setVmEntrySendBtnImgSrc
            NOTIFY vmEntrySendBtnImgSrcChanged)
    Q_PROPERTY(QString msgEntryPaperclipBtnImgSrc READ msgEntryPaperclipBtnImgSrc WRITE
            setMsgEntryPaperclipBtnImgSrc NOTIFY msgEntryPaperclipBtnImgSrcChanged)
    Q_PROPERTY(QString msgEntryEmojiBtnImgSrc READ msgEntryEmojiBtnImgSrc WRITE
            setMsgEntryEmojiBtnImgSrc NOTIFY msgEntryEmojiBtnImgSrcChanged)
    Q_PROPERTY(QString hdrRoomParticipantsImgSrc READ hdrRoomParticipantsImgSrc WRITE
            setHdrRoomParticipantsImgSrc NOTIFY hdrRoomParticipantsImgSrcChanged)
    Q_PROPERTY(QString hdrConvoActionBtnImgSrc READ hdrConvoActionBtnImgSrc WRITE
            setHdrConvoActionBtnImgSrc NOTIFY hdrConvoActionBtnImgSrcChanged)
    Q_PROPERTY(QString hdrNotifyBtnImgSrc READ hdrNotifyBtnImgSrc WRITE setHdrNotifyBtnImgSrc NOTIFY
            hdrNotifyBtnImgSrcChanged)
    Q_PROPERTY(QString hdrBorBtnImgSrc READ hdrBorBtnImgSrc WRITE setHdrBorBtnImgSrc NOTIFY
            hdrBorBtnImgSrcChanged)
    Q_PROPERTY(QString hdrTtlBtnImgSrc READ hdrTtlBtnImgSrc WRITE setHdrTtlBtnImgSrc NOTIFY
            hdrTtlBtnImgSrcChanged)
    Q_PROPERTY(QString hdrCallingBtnImgSrc READ hdrCallingBtnImgSrc WRITE setHdrCallingBtnImgSrc
            NOTIFY hdrCallingBtnImgSrcChanged)
    Q_PROPERTY(QString hdrCallingBtnBgImgSrc READ hdrCallingBtnBgImgSrc WRITE
            setHdrCallingBtnBgImgSrc NOTIFY hdrCallingBtnBgImgSrcChanged)
    Q_PROPERTY(QString hdrSearchBtnImgSrc READ hdrSearchBtnImgSrc WRITE setHdrSearchBtnImgSrc NOTIFY
            hdrSearchBtnImgSrcChanged)
    Q_PROPERTY(QString hdrSearchBtnBgImgSrc READ hdrSearchBtnBgImgSrc WRITE setHdrSearchBtnBgImgSrc
            NOTIFY hdrSearchBtnBgImgSrcChanged)
    Q_PROPERTY(QString hdrConvoActionBtnOnImgSrc READ hdrConvoActionBtnOnImgSrc WRITE
            setHdrConvoActionBtnOnImgSrc NOTIFY hdrConvoActionBtnOnImgSrcChanged)
    Q_PROPERTY(QString hdrPopupMenuLipLineImgSrc READ hdrPopupMenuLipLineImgSrc WRITE
            setHdrPopupMenuLipLineImgSrc NOTIFY hdrPopupMenuLipLineImgSrcChanged)
    Q_PROPERTY(QString hdrPopupMenuLipFillImgSrc READ hdrPopupMenuLipFillImgSrc WRITE
            setHdrPopupMenuLipFillImgSrc NOTIFY hdrPopupMenuLipFillImgSrcChanged)
    Q_PROPERTY(QString hdrToolTipLipLineImgSrc READ hdrToolTipLipLineImgSrc WRITE
            setHdrToolTipLipLineImgSrc NOTIFY hdrToolTipLipLineImgSrcChanged)
    Q_PROPERTY(QString hdrToolTipLipFillImgSrc READ hdrToolTipLipFillImgSrc WRITE
            setHdrToolTipLipFillImgSrc NOTIFY hdrToolTipLipFillImgSrcChanged)
    Q_PROPERTY(QString snMenuArrowImgSrc READ snMenuArrowImgSrc WRITE setSnMenuArrowImgSrc NOTIFY
            snMenuArrowImgSrcChanged)
    Q_PROPERTY(QString snAddRoomBtnImgSrc READ snAddRoomBtnImgSrc WRITE setSnAddRoomBtnImgSrc NOTIFY
            snAddRoomBtnImgSrcChanged)
    Q_PROPERTY(QString snCloseSearchBtnImgSrc READ snCloseSearchBtnImgSrc WRITE
            setSnCloseSearchBtnImgSrc NOTIFY snCloseSearchBtnImgSrcChanged)
    Q_PROPERTY(QString snDelRoomBtnImgSrc READ snDelRoomBtnImgSrc WRITE setSnDelRoomBtnImgSrc NOTIFY
            snDelRoomBtnImgSrcChanged)
    Q_PROPERTY(QString snSyncingBadgeImgSrc READ snSyncingBadgeImgSrc WRITE setSnSyncingBadgeImgSrc
            NOTIFY snSyncingBadgeImgSrcChanged)
    Q_PROPERTY(QString chatMsgBubbleSearchHighlightBorderColor READ
            chatMsgBubbleSearchHighlightBorderColor WRITE setChatMsgBubbleSearchHighlightBorderColor
                NOTIFY chatMsgBubbleSearchHighlightBorderColorChanged)
    Q_PROPERTY(QString chatMsgBubbleSearchHighlightBgColor READ chatMsgBubbleSearchHighlightBgColor
            WRITE setChatMsgBubbleSearchHighlightBgColor NOTIFY
                chatMsgBubbleSearchHighlightBgColorChanged)
    Q_PROPERTY(QString chatMsgBubbleBorderColor READ chatMsgBubbleBorderColor WRITE
            setChatMsgBubbleBorderColor NOTIFY chatMsgBubbleBorderColorChanged)
    Q_PROPERTY(QString chatMsgBubbleBgColor READ chatMsgBubbleBgColor WRITE setChatMsgBubbleBgColor
            NOTIFY chatMsgBubbleBgColorChanged)
    Q_PROPERTY(QString chatMsgBubbleSelfBorderColor READ chatMsgBubbleSelfBorderColor WRITE
            setChatMsgBubbleSelfBorderColor NOTIFY chatMsgBubbleSelfBorderColorChanged)
    Q_PROPERTY(QString chatMsgBubbleSelfBgColor READ chatMsgBubbleSelfBgColor WRITE
            setChatMsgBubbleSelfBgColor NOTIFY chatMsgBubbleSelfBgColorChanged)
    Q_PROPERTY(QString chatMsgBubbleStatusTextColor READ chatMsgBubbleStatusTextColor WRITE
            setChatMsgBubbleStatusTextColor NOTIFY chatMsgBubbleStatusTextColorChanged)
    Q_PROPERTY(
        QString chatMsgBubbleStatusResendTextColor READ chatMsgBubbleStatusResendTextColor WRITE
            setChatMsgBubbleStatusResendTextColor NOTIFY chatMsgBubbleStatusResendTextColorChanged)
    Q_PROPERTY(QString chatMsgBubbleStatusDiscardTextColor READ chatMsgBubbleStatusDiscardTextColor
            WRITE setChatMsgBubbleStatusDiscardTextColor NOTIFY
                chatMsgBubbleStatusDiscardTextColorChanged)
    Q_PROPERTY(QString chatMsgBubbleLockTextColor READ chatMsgBubbleLockTextColor WRITE
            setChatMsgBubbleLockTextColor NOTIFY chatMsgBubbleLockTextColorChanged)
    Q_PROPERTY(QString chatMsgBubbleLockColor READ chatMsgBubbleLockColor WRITE
            setChatMsgBubbleLockColor NOTIFY chatMsgBubbleLockColorChanged)
    Q_PROPERTY(QString chatMsgBubbleStatusCheckColor READ chatMsgBubbleStatusCheckColor WRITE
            setChatMsgBubbleStatusCheckColor NOTIFY chatMsgBubbleStatusCheckColorChanged)
    Q_PROPERTY(QString chatMsgBubbleStatusStarOffColor READ chatMsgBubbleStatusStarOffColor WRITE
            setChatMsgBubbleStatusStarOffColor NOTIFY chatMsgBubbleStatusStarOffColorChanged)
    Q_PROPERTY(QString chatMsgBubbleStatusStarOnColor READ chatMsgBubbleStatusStarOnColor WRITE
            setChatMsgBubbleStatusStarOnColor NOTIFY chatMsgBubbleStatusStarOnColorChanged)
    Q_PROPERTY(QString chatMsgBubbleStatusStarRollColor READ chatMsgBubbleStatusStarRollColor WRITE
            setChatMsgBubbleStatusStarRollColor NOTIFY chatMsgBubbleStatusStarRollColorChanged)
    Q_PROPERTY(QString screenshotMsgBubbleBorderColor READ screenshotMsgBubbleBorderColor WRITE
            setScreenshotMsgBubbleBorderColor NOTIFY screenshotMsgBubbleBorderColorChanged)
    Q_PROPERTY(QString screenshotMsgBubbleBgColor READ screenshotMsgBubbleBgColor WRITE
            setScreenshotMsgBubbleBgColor NOTIFY screenshotMsgBubbleBgColorChanged)
    Q_PROPERTY(QString screenshotMsgBubbleSenderLabelTextColor READ
            screenshotMsgBubbleSenderLabelTextColor WRITE setScreenshotMsgBubbleSenderLabelTextColor
                NOTIFY screenshotMsgBubbleSenderLabelTextColorChanged)
    Q_PROPERTY(QString screenshotMsgBubbleMenuOnColor READ screenshotMsgBubbleMenuOnColor WRITE
            setScreenshotMsgBubbleMenuOnColor NOTIFY screenshotMsgBubbleMenuOnColorChanged)
    Q_PROPERTY(QString screenshotMsgBubbleMenuOffColor READ screenshotMsgBubbleMenuOffColor WRITE
            setScreenshotMsgBubbleMenuOffColor NOTIFY screenshotMsgBubbleMenuOffColorChanged)
    Q_PROPERTY(QString vmMsgBubblePlayTimerTextColor READ vmMsgBubblePlayTimerTextColor WRITE
            setVmMsgBubblePlayTimerTextColor NOTIFY vmMsgBubblePlayTimerTextColorChanged)
    Q_PROPERTY(QString vmMsgBubblePlayProgressFgColor READ vmMsgBubblePlayProgressFgColor WRITE
            setVmMsgBubblePlayProgressFgColor NOTIFY vmMsgBubblePlayProgressFgColorChanged)
    Q_PROPERTY(QString vmMsgBubblePlayProgressBgColor READ vmMsgBubblePlayProgressBgColor WRITE
            setVmMsgBubblePlayProgressBgColor NOTIFY vmMsgBubblePlayProgressBgColorChanged)
    Q_PROPERTY(QString vmMsgBubblePlayBtnOnColor READ vmMsgBubblePlayBtnOnColor WRITE
            setVmMsgBubblePlayBtnOnColor NOTIFY vmMsgBubblePlayBtnOnColorChanged)
    Q_PROPERTY(QString vmMsgBubblePlayBtnOffColor READ vmMsgBubblePlayBtnOffColor WRITE
            setVmMsgBubblePlayBtnOffColor NOTIFY vmMsgBubblePlayBtnOffColorChanged)
    Q_PROPERTY(QString msgSelfAvatarTextColor READ msgSelfAvatarTextColor WRITE
            setMsgSelfAvatarTextColor NOTIFY msgSelfAvatarTextColorChanged)
    Q_PROPERTY(QString msgAvatarTextColor READ msgAvatarTextColor WRITE setMsgAvatarTextColor NOTIFY
            msgAvatarTextColorChanged)
    Q_PROPERTY(QString msgBubbleTextColor READ msgBubbleTextColor WRITE setMsgBubbleTextColor NOTIFY
            msgBubbleTextColorChanged)
    Q_PROPERTY(QString msgBubbleSelectedTextColor READ msgBubbleSelectedTextColor WRITE
            setMsgBubbleSelectedTextColor NOTIFY msgBubbleSelectedTextColorChanged)
    Q_PROPERTY(QString msgBubbleSelectionColor READ msgBubbleSelectionColor WRITE
            setMsgBubbleSelectionColor NOTIFY msgBubbleSelectionColorChanged)
    Q_PROPERTY(QString avMsgBubbleCallStartColor READ avMsgBubbleCallStartColor WRITE
            setAvMsgBubbleCallStartColor NOTIFY avMsgBubbleCallStartColorChanged)
    Q_PROPERTY(QString avMsgBubbleCallEndColor READ avMsgBubbleCallEndColor WRITE
            setAvMsgBubbleCallEndColor NOTIFY avMsgBubbleCallEndColorChanged)
    Q_PROPERTY(QString avMsgBubbleCallMsgLine1TextColor READ avMsgBubbleCallMsgLine1TextColor WRITE
            setAvMsgBubbleCallMsgLine1TextColor NOTIFY avMsgBubbleCallMsgLine1TextColorChanged)
    Q_PROPERTY(QString avMsgBubbleCallMsgLine2TextColor READ avMsgBubbleCallMsgLine2TextColor WRITE
            setAvMsgBubbleCallMsgLine2TextColor NOTIFY avMsgBubbleCallMsgLine2TextColorChanged)
    Q_PROPERTY(QString avMsgBubbleCallDurationTextColor READ avMsgBubbleCallDurationTextColor WRITE
            setAvMsgBubbleCallDurationTextColor NOTIFY avMsgBubbleCallDurationTextColorChanged)
    Q_PROPERTY(QString avMsgBubbleJoinCallTextColor READ avMsgBubbleJoinCallTextColor WRITE
            setAvMsgBubbleJoinCallTextColor NOTIFY avMsgBubbleJoinCallTextColorChanged)
    Q_PROPERTY(QString avMsgBubbleJoinCallRollTextColor READ avMsgBubbleJoinCallRollTextColor WRITE
            setAvMsgBubbleJoinCallRollTextColor NOTIFY avMsgBubbleJoinCallRollTextColorChanged)
    Q_PROPERTY(QString avMsgBubblePhoneOffHookColor READ avMsgBubblePhoneOffHookColor WRITE
            setAvMsgBubblePhoneOffHookColor NOTIFY avMsgBubblePhoneOffHookColorChanged)
    Q_PROPERTY(QString avMsgBubblePhoneOnHookColor READ avMsgBubblePhoneOnHookColor WRITE
            setAvMsgBubblePhoneOnHookColor NOTIFY avMsgBubblePhoneOnHookColorChanged)
    Q_PROPERTY(QString avMsgBubblePhoneOffHookBgColor READ avMsgBubblePhoneOffHookBgColor WRITE
            setAvMsgBubblePhoneOffHookBgColor NOTIFY avMsgBubblePhoneOffHookBgColorChanged)
    Q_PROPERTY(QString avMsgBubblePhoneOnHookBgColor READ avMsgBubblePhoneOnHookBgColor WRITE
            setAvMsgBubblePhoneOnHookBgColor NOTIFY avMsgBubblePhoneOnHookBgColorChanged)
    Q_PROPERTY(QString fileMsgBubbleOuterRecBorderColor READ fileMsgBubbleOuterRecBorderColor WRITE
            setFileMsgBubbleOuterRecBorderColor NOTIFY fileMsgBubbleOuterRecBorderColorChanged)
    Q_PROPERTY(QString fileMsgBubbleOuterRecBgColor READ fileMsgBubbleOuterRecBgColor WRITE
            setFileMsgBubbleOuterRecBgColor NOTIFY fileMsgBubbleOuterRecBgColorChanged)
    Q_PROPERTY(QString fileMsgBubbleExtTextColor READ fileMsgBubbleExtTextColor WRITE
            setFileMsgBubbleExtTextColor NOTIFY fileMsgBubbleExtTextColorChanged)
    Q_PROPERTY(QString fileMsgBubbleFilenameTextColor READ fileMsgBubbleFilenameTextColor WRITE
            setFileMsgBubbleFilenameTextColor NOTIFY fileMsgBubbleFilenameTextColorChanged)
    Q_PROPERTY(QString fileMsgBubbleFileinfoTextColor READ fileMsgBubbleFileinfoTextColor WRITE
            setFileMsgBubbleFileinfoTextColor NOTIFY fileMsgBubbleFileinfoTextColorChanged)
    Q_PROPERTY(QString fileMsgBubbleDownloadBtnOnColor READ fileMsgBubbleDownloadBtnOnColor WRITE
            setFileMsgBubbleDownloadBtnOnColor NOTIFY fileMsgBubbleDownloadBtnOnColorChanged)
    Q_PROPERTY(QString fileMsgBubbleDownloadBtnOffColor READ fileMsgBubbleDownloadBtnOffColor WRITE
            setFileMsgBubbleDownloadBtnOffColor NOTIFY fileMsgBubbleDownloadBtnOffColorChanged)
    Q_PROPERTY(QString fileMsgBubbleDownloadBtnBgColor READ fileMsgBubbleDownloadBtnBgColor WRITE
            setFileMsgBubbleDownloadBtnBgColor NOTIFY fileMsgBubbleDownloadBtnBgColorChanged)
    Q_PROPERTY(QString fileMsgBubbleDownloadBtnBorderColor READ fileMsgBubbleDownloadBtnBorderColor
            WRITE setFileMsgBubbleDownloadBtnBorderColor NOTIFY
                fileMsgBubbleDownloadBtnBorderColorChanged)
    Q_PROPERTY(QString fileMsgBubbleThumbnailColor READ fileMsgBubbleThumbnailColor WRITE
            setFileMsgBubbleThumbnailColor NOTIFY fileMsgBubbleThumbnailColorChanged)
    Q_PROPERTY(QString chatMsgListDateSepBgColor READ chatMsgListDateSepBgColor WRITE
            setChatMsgListDateSepBgColor NOTIFY chatMsgListDateSepBgColorChanged)
    Q_PROPERTY(QString chatMsgListDateHeaderTextColor READ chatMsgListDateHeaderTextColor WRITE
            setChatMsgListDateHeaderTextColor NOTIFY chatMsgListDateHeaderTextColorChanged)
    Q_PROPERTY(QString chatMsgScrollBtnOnColor READ chatMsgScrollBtnOnColor WRITE
            setChatMsgScrollBtnOnColor NOTIFY chatMsgScrollBtnOnColorChanged)
    Q_PROPERTY(QString chatMsgScrollBtnColor READ chatMsgScrollBtnColor WRITE
            setChatMsgScrollBtnColor NOTIFY chatMsgScrollBtnColorChanged)
    Q_PROPERTY(QString chatMsgScrollBtnOnBgColor READ chatMsgScrollBtnOnBgColor WRITE
            setChatMsgScrollBtnOnBgColor NOTIFY chatMsgScrollBtnOnBgColorChanged)
    Q_PROPERTY(QString chatMsgScrollBtnBgColor READ chatMsgScrollBtnBgColor WRITE
            setChatMsgScrollBtnBgColor NOTIFY chatMsgScrollBtnBgColorChanged)
    Q_PROPERTY(QString ctrlMsgTextColor READ ctrlMsgTextColor WRITE setCtrlMsgTextColor NOTIFY
            ctrlMsgTextColorChanged)
    Q_PROPERTY(QString chatMsgAreaBgColor READ chatMsgAreaBgColor WRITE setChatMsgAreaBgColor NOTIFY
            chatMsgAreaBgColorChanged)
    Q_PROPERTY(QString msgInputSepColor READ msgInputSepColor WRITE setMsgInputSepColor NOTIFY
            msgInputSepColorChanged)
    Q_PROPERTY(QString msgInputContainerBorderColor READ msgInputContainerBorderColor WRITE
            setMsgInputContainerBorderColor NOTIFY msgInputContainerBorderColorChanged)
    Q_PROPERTY(QString msgInputContainerBgColor READ msgInputContainerBgColor WRITE
            setMsgInputContainerBgColor NOTIFY msgInputContainerBgColorChanged)
    Q_PROPERTY(QString vmEntryRecordBarBorderColor READ vmEntryRecordBarBorderColor WRITE
            setVmEntryRecordBarBorderColor NOTIFY vmEntryRecordBarBorderColorChanged)
    Q_PROPERTY(QString vmEntryRecordBarBgColor READ vmEntryRecordBarBgColor WRITE
            setVmEntryRecordBarBgColor NOTIFY vmEntryRecordBarBgColorChanged)
    Q_PROPERTY(QString vmEntryRecordBarLabelTextColor READ vmEntryRecordBarLabelTextColor WRITE
            setVmEntryRecordBarLabelTextColor NOTIFY vmEntryRecordBarLabelTextColorChanged)
    Q_PROPERTY(QString vmEntryTimerDisplayTextColor READ vmEntryTimerDisplayTextColor WRITE
            setVmEntryTimerDisplayTextColor NOTIFY vmEntryTimerDisplayTextColorChanged)
    Q_PROPERTY(QString vmEntryMicBtnOnColor READ vmEntryMicBtnOnColor WRITE setVmEntryMicBtnOnColor
            NOTIFY vmEntryMicBtnOnColorChanged)
    Q_PROPERTY(QString vmEntryMicBtnOffColor READ vmEntryMicBtnOffColor WRITE
            setVmEntryMicBtnOffColor NOTIFY vmEntryMicBtnOffColorChanged)
    Q_PROPERTY(QString vmEntryStopRecordBtnOnColor READ vmEntryStopRecordBtnOnColor WRITE
            setVmEntryStopRecordBtnOnColor NOTIFY vmEntryStopRecordBtnOnColorChanged)
    Q_PROPERTY(QString vmEntryStopRecordBtnOffColor READ vmEntryStopRecordBtnOffColor WRITE
            setVmEntryStopRecordBtnOffColor NOTIFY vmEntryStopRecordBtnOffColorChanged)
    Q_PROPERTY(QString vmEntryStopRecordBtnOnBgColor READ vmEntryStopRecordBtnOnBgColor WRITE
            setVmEntryStopRecordBtnOnBgColor NOTIFY vmEntryStopRecordBtnOnBgColorChanged)
    Q_PROPERTY(QString vmEntryStopRecordBtnOffBgColor READ vmEntryStopRecordBtnOffBgColor WRITE
            setVmEntryStopRecordBtnOffBgColor NOTIFY vmEntryStopRecordBtnOffBgColorChanged)
    Q_PROPERTY(QString vmEntryPlayBtnOnColor READ vmEntryPlayBtnOnColor WRITE
            setVmEntryPlayBtnOnColor NOTIFY vmEntryPlayBtnOnColorChanged)
    Q_PROPERTY(QString vmEntryPlayBtnOffColor READ vmEntryPlayBtnOffColor WRITE
            setVmEntryPlayBtnOffColor NOTIFY vmEntryPlayBtnOffColorChanged)
    Q_PROPERTY(QString vmEntryPlayBtnOnBgColor READ vmEntryPlayBtnOnBgColor WRITE
            setVmEntryPlayBtnOnBgColor NOTIFY vmEntryPlayBtnOnBgColorChanged)
    Q_PROPERTY(QString vmEntryPlayBtnOffBgColor READ vmEntryPlayBtnOffBgColor WRITE
            setVmEntryPlayBtnOffBgColor NOTIFY vmEntryPlayBtnOffBgColorChanged)
    Q_PROPERTY(QString vmEntryPauseBtnOnColor READ vmEntryPauseBtnOnColor WRITE
            setVmEntryPauseBtnOnColor NOTIFY vmEntryPauseBtnOnColorChanged)
    Q_PROPERTY(QString vmEntryPauseBtnOffColor READ vmEntryPauseBtnOffColor WRITE
            setVmEntryPauseBtnOffColor NOTIFY vmEntryPauseBtnOffColorChanged)
    Q_PROPERTY(QString vmEntryPauseBtnOnBgColor READ vmEntryPauseBtnOnBgColor WRITE
            setVmEntryPauseBtnOnBgColor NOTIFY vmEntryPauseBtnOnBgColorChanged)
    Q_PROPERTY(QString vmEntryPauseBtnOffBgColor READ vmEntryPauseBtnOffBgColor WRITE
            setVmEntryPauseBtnOffBgColor NOTIFY vmEntryPauseBtnOffBgColorChanged)
    Q_PROPERTY(QString vmEntryDelRecBtnOnColor READ vmEntryDelRecBtnOnColor WRITE
            setVmEntryDelRecBtnOnColor NOTIFY vmEntryDelRecBtnOnColorChanged)
    Q_PROPERTY(QString vmEntryDelRecBtnOffColor READ vmEntryDelRecBtnOffColor WRITE
            setVmEntryDelRecBtnOffColor NOTIFY vmEntryDelRecBtnOffColorChanged)
    Q_PROPERTY(QString vmEntryDelRecBtnOnBgColor READ vmEntryDelRecBtnOnBgColor WRITE
            setVmEntryDelRecBtnOnBgColor NOTIFY vmEntryDelRecBtnOnBgColorChanged)
    Q_PROPERTY(QString vmEntryDelRecBtnOffBgColor READ vmEntryDelRecBtnOffBgColor WRITE
            setVmEntryDelRecBtnOffBgColor NOTIFY vmEntryDelRecBtnOffBgColorChanged)
    Q_PROPERTY(QString vmEntryPlayBarBorderColor READ vmEntryPlayBarBorderColor WRITE
            setVmEntryPlayBarBorderColor NOTIFY vmEntryPlayBarBorderColorChanged)
    Q_PROPERTY(QString vmEntryPlayBarBgColor READ vmEntryPlayBarBgColor WRITE
            setVmEntryPlayBarBgColor NOTIFY vmEntryPlayBarBgColorChanged)
    Q_PROPERTY(QString vmEntryPlayProgressFgColor READ vmEntryPlayProgressFgColor WRITE
            setVmEntryPlayProgressFgColor NOTIFY vmEntryPlayProgressFgColorChanged)
    Q_PROPERTY(QString vmEntryPlayProgressBgColor READ vmEntryPlayProgressBgColor WRITE
            setVmEntryPlayProgressBgColor NOTIFY vmEntryPlayProgressBgColorChanged)
    Q_PROPERTY(QString vmEntryPlayTimerTextColor READ vmEntryPlayTimerTextColor WRITE
            setVmEntryPlayTimerTextColor NOTIFY vmEntryPlayTimerTextColorChanged)
    Q_PROPERTY(QString vmEntrySendBtnOnColor READ vmEntrySendBtnOnColor WRITE
            setVmEntrySendBtnOnColor NOTIFY vmEntrySendBtnOnColorChanged)
    Q_PROPERTY(QString vmEntrySendBtnOffColor READ vmEntrySendBtnOffColor WRITE
            setVmEntrySendBtnOffColor NOTIFY vmEntrySendBtnOffColorChanged)
    Q_PROPERTY(QString msgEntryPaperclipBtnOnColor READ msgEntryPaperclipBtnOnColor WRITE
            setMsgEntryPaperclipBtnOnColor NOTIFY msgEntryPaperclipBtnOnColorChanged)
    Q_PROPERTY(QString msgEntryPaperclipBtnOffColor READ msgEntryPaperclipBtnOffColor WRITE
            setMsgEntryPaperclipBtnOffColor NOTIFY msgEntryPaperclipBtnOffColorChanged)
    Q_PROPERTY(QString msgEntryEmojiBtnOnColor READ msgEntryEmojiBtnOnColor WRITE
            setMsgEntryEmojiBtnOnColor NOTIFY msgEntryEmojiBtnOnColorChanged)
    Q_PROPERTY(QString msgEntryEmojiBtnOffColor READ msgEntryEmojiBtnOffColor WRITE
            setMsgEntryEmojiBtnOffColor NOTIFY msgEntryEmojiBtnOffColorChanged)
    Q_PROPERTY(QString msgEntryTextColor READ msgEntryTextColor WRITE setMsgEntryTextColor NOTIFY
            msgEntryTextColorChanged)
    Q_PROPERTY(QString msgEntrySelectedTextColor READ msgEntrySelectedTextColor WRITE
            setMsgEntrySelectedTextColor NOTIFY msgEntrySelectedTextColorChanged)
    Q_PROPERTY(QString msgEntrySelectionColor READ msgEntrySelectionColor WRITE
            setMsgEntrySelectionColor NOTIFY msgEntrySelectionColorChanged)
    Q_PROPERTY(QString msgEntryCursorColor READ msgEntryCursorColor WRITE setMsgEntryCursorColor
            NOTIFY msgEntryCursorColorChanged)
    Q_PROPERTY(QString hdrBgColor READ hdrBgColor WRITE setHdrBgColor NOTIFY hdrBgColorChanged)
    Q_PROPERTY(QString hdrBtnTextColor READ hdrBtnTextColor WRITE setHdrBtnTextColor NOTIFY
            hdrBtnTextColorChanged)
    Q_PROPERTY(QString hdrBtnSepLineColor READ hdrBtnSepLineColor WRITE setHdrBtnSepLineColor NOTIFY
            hdrBtnSepLineColorChanged)
    Q_PROPERTY(QString hdrConvoActionBtnColor READ hdrConvoActionBtnColor WRITE
            setHdrConvoActionBtnColor NOTIFY hdrConvoActionBtnColorChanged)
    Q_PROPERTY(QString hdrConvoActionBtnBgColor READ hdrConvoActionBtnBgColor WRITE
            setHdrConvoActionBtnBgColor NOTIFY hdrConvoActionBtnBgColorChanged)
    Q_PROPERTY(QString hdrNotifyBtnTextColor READ hdrNotifyBtnTextColor WRITE
            setHdrNotifyBtnTextColor NOTIFY hdrNotifyBtnTextColorChanged)
    Q_PROPERTY(QString hdrNotifyBtnColor READ hdrNotifyBtnColor WRITE setHdrNotifyBtnColor NOTIFY
            hdrNotifyBtnColorChanged)
    Q_PROPERTY(QString hdrNotifyBtnBgColor READ hdrNotifyBtnBgColor WRITE setHdrNotifyBtnBgColor
            NOTIFY hdrNotifyBtnBgColorChanged)
    Q_PROPERTY(QString hdrBorBtnTextColor READ hdrBorBtnTextColor WRITE setHdrBorBtnTextColor NOTIFY
            hdrBorBtnTextColorChanged)
    Q_PROPERTY(QString hdrBorBtnColor READ hdrBorBtnColor WRITE setHdrBorBtnColor NOTIFY
            hdrBorBtnColorChanged)
    Q_PROPERTY(QString hdrBorBtnBgColor READ hdrBorBtnBgColor WRITE setHdrBorBtnBgColor NOTIFY
            hdrBorBtnBgColorChanged)
    Q_PROPERTY(QString hdrTtlBtnTextColor READ hdrTtlBtnTextColor WRITE setHdrTtlBtnTextColor NOTIFY
            hdrTtlBtnTextColorChanged)
    Q_PROPERTY(QString hdrTtlBtnColor READ hdrTtlBtnColor WRITE setHdrTtlBtnColor NOTIFY
            hdrTtlBtnColorChanged)
    Q_PROPERTY(QString hdrTtlBtnBgColor READ hdrTtlBtnBgColor WRITE setHdrTtlBtnBgColor NOTIFY
            hdrTtlBtnBgColorChanged)
    Q_PROPERTY(QString hdrCallingBtnColor READ hdrCallingBtnColor WRITE setHdrCallingBtnColor NOTIFY
            hdrCallingBtnColorChanged)
    Q_PROPERTY(QString hdrCallingBtnBgColor READ hdrCallingBtnBgColor WRITE setHdrCallingBtnBgColor
            NOTIFY hdrCallingBtnBgColorChanged)
    Q_PROPERTY(QString hdrSearchBtnColor READ hdrSearchBtnColor WRITE setHdrSearchBtnColor NOTIFY
            hdrSearchBtnColorChanged)
    Q_PROPERTY(QString hdrSearchBtnBgColor READ hdrSearchBtnBgColor WRITE setHdrSearchBtnBgColor
            NOTIFY hdrSearchBtnBgColorChanged)
    Q_PROPERTY(QString hdrConvoActionBtnOnColor READ hdrConvoActionBtnOnColor WRITE
            setHdrConvoActionBtnOnColor NOTIFY hdrConvoActionBtnOnColorChanged)
    Q_PROPERTY(QString hdrConvoActionBtnOnBgColor READ hdrConvoActionBtnOnBgColor WRITE
            setHdrConvoActionBtnOnBgColor NOTIFY hdrConvoActionBtnOnBgColorChanged)
    Q_PROPERTY(QString hdrNotifyBtnOnTextColor READ hdrNotifyBtnOnTextColor WRITE
            setHdrNotifyBtnOnTextColor NOTIFY hdrNotifyBtnOnTextColorChanged)
    Q_PROPERTY(QString hdrNotifyBtnOnColor READ hdrNotifyBtnOnColor WRITE setHdrNotifyBtnOnColor
            NOTIFY hdrNotifyBtnOnColorChanged)
    Q_PROPERTY(QString hdrNotifyBtnOnBgColor READ hdrNotifyBtnOnBgColor WRITE
            setHdrNotifyBtnOnBgColor NOTIFY hdrNotifyBtnOnBgColorChanged)
    Q_PROPERTY(QString hdrBorBtnOnTextColor READ hdrBorBtnOnTextColor WRITE setHdrBorBtnOnTextColor
            NOTIFY hdrBorBtnOnTextColorChanged)
    Q_PROPERTY(QString hdrBorBtnOnColor READ hdrBorBtnOnColor WRITE setHdrBorBtnOnColor NOTIFY
            hdrBorBtnOnColorChanged)
    Q_PROPERTY(QString hdrBorBtnOnBgColor READ hdrBorBtnOnBgColor WRITE setHdrBorBtnOnBgColor NOTIFY
            hdrBorBtnOnBgColorChanged)
    Q_PROPERTY(QString hdrTtlBtnOnTextColor READ hdrTtlBtnOnTextColor WRITE setHdrTtlBtnOnTextColor
            NOTIFY hdrTtlBtnOnTextColorChanged)
    Q_PROPERTY(QString hdrTtlBtnOnColor READ hdrTtlBtnOnColor WRITE setHdrTtlBtnOnColor NOTIFY
            hdrTtlBtnOnColorChanged)
    Q_PROPERTY(QString hdrTtlBtnOnBgColor READ hdrTtlBtnOnBgColor WRITE setHdrTtlBtnOnBgColor NOTIFY
            hdrTtlBtnOnBgColorChanged)
    Q_PROPERTY(QString hdrCallingBtnOnColor READ hdrCallingBtnOnColor WRITE setHdrCallingBtnOnColor
            NOTIFY hdrCallingBtnOnColorChanged)
    Q_PROPERTY(QString hdrCallingBtnOnBgColor READ hdrCallingBtnOnBgColor WRITE
            setHdrCallingBtnOnBgColor NOTIFY hdrCallingBtnOnBgColorChanged)
    Q_PROPERTY(QString hdrSearchBtnOnColor READ hdrSearchBtnOnColor WRITE setHdrSearchBtnOnColor
            NOTIFY hdrSearchBtnOnColorChanged)
    Q_PROPERTY(QString hdrSearchBtnOnBgColor READ hdrSearchBtnOnBgColor WRITE
            setHdrSearchBtnOnBgColor NOTIFY hdrSearchBtnOnBgColorChanged)
    Q_PROPERTY(QString hdrRoomNameTextColor READ hdrRoomNameTextColor WRITE setHdrRoomNameTextColor
            NOTIFY hdrRoomNameTextColorChanged)
    Q_PROPERTY(QString hdrRoomDescriptionTextColor READ hdrRoomDescriptionTextColor WRITE
            setHdrRoomDescriptionTextColor NOTIFY hdrRoomDescriptionTextColorChanged)
    Q_PROPERTY(QString hdrRoomParticipantsImgColor READ hdrRoomParticipantsImgColor WRITE
            setHdrRoomParticipantsImgColor NOTIFY hdrRoomParticipantsImgColorChanged)
    Q_PROPERTY(QString hdrRoomParticipantsTextColor READ hdrRoomParticipantsTextColor WRITE
            setHdrRoomParticipantsTextColor NOTIFY hdrRoomParticipantsTextColorChanged)
    Q_PROPERTY(QString hdrPopupMenuHeaderBgColor READ hdrPopupMenuHeaderBgColor WRITE
            setHdrPopupMenuHeaderBgColor NOTIFY hdrPopupMenuHeaderBgColorChanged)
    Q_PROPERTY(QString hdrPopupMenuHeaderTextColor READ hdrPopupMenuHeaderTextColor WRITE
            setHdrPopupMenuHeaderTextColor NOTIFY hdrPopupMenuHeaderTextColorChanged)
    Q_PROPERTY(QString hdrPopupMenuItemBgColor READ hdrPopupMenuItemBgColor WRITE
            setHdrPopupMenuItemBgColor NOTIFY hdrPopupMenuItemBgColorChanged)
    Q_PROPERTY(QString hdrPopupMenuItemTextColor READ hdrPopupMenuItemTextColor WRITE
            setHdrPopupMenuItemTextColor NOTIFY hdrPopupMenuItemTextColorChanged)
    Q_PROPERTY(QString hdrPopupMenuItemOnBgColor READ hdrPopupMenuItemOnBgColor WRITE
            setHdrPopupMenuItemOnBgColor NOTIFY hdrPopupMenuItemOnBgColorChanged)
    Q_PROPERTY(QString hdrPopupMenuItemOnTextColor READ hdrPopupMenuItemOnTextColor WRITE
            setHdrPopupMenuItemOnTextColor NOTIFY hdrPopupMenuItemOnTextColorChanged)
    Q_PROPERTY(QString hdrPopupMenuItemSepColor READ hdrPopupMenuItemSepColor WRITE
            setHdrPopupMenuItemSepColor NOTIFY hdrPopupMenuItemSepColorChanged)
    Q_PROPERTY(QString hdrPopupMenuBorderColor READ hdrPopupMenuBorderColor WRITE
            setHdrPopupMenuBorderColor NOTIFY hdrPopupMenuBorderColorChanged)
    Q_PROPERTY(
        QString hdrPopupMenuBorderDropShadowColor READ hdrPopupMenuBorderDropShadowColor WRITE
            setHdrPopupMenuBorderDropShadowColor NOTIFY hdrPopupMenuBorderDropShadowColorChanged)
    Q_PROPERTY(
        QString hdrPopupMenuCheckOuterCircleColor READ hdrPopupMenuCheckOuterCircleColor WRITE
            setHdrPopupMenuCheckOuterCircleColor NOTIFY hdrPopupMenuCheckOuterCircleColorChanged)
    Q_PROPERTY(
        QString hdrPopupMenuCheckInnerCircleColor READ hdrPopupMenuCheckInnerCircleColor WRITE
            setHdrPopupMenuCheckInnerCircleColor NOTIFY hdrPopupMenuCheckInnerCircleColorChanged)
    Q_PROPERTY(QString hdrPopupMenuItemSelTextColor READ hdrPopupMenuItemSelTextColor WRITE
            setHdrPopupMenuItemSelTextColor NOTIFY hdrPopupMenuItemSelTextColorChanged)
    Q_PROPERTY(QString hdrToolTipBgColor READ hdrToolTipBgColor WRITE setHdrToolTipBgColor NOTIFY
            hdrToolTipBgColorChanged)
    Q_PROPERTY(QString hdrToolTipBorderColor READ hdrToolTipBorderColor WRITE
            setHdrToolTipBorderColor NOTIFY hdrToolTipBorderColorChanged)
    Q_PROPERTY(QString hdrToolTipTextColor READ hdrToolTipTextColor WRITE setHdrToolTipTextColor
            NOTIFY hdrToolTipTextColorChanged)
    Q_PROPERTY(QString hdrToolTipDropShadowColor READ hdrToolTipDropShadowColor WRITE
            setHdrToolTipDropShadowColor NOTIFY hdrToolTipDropShadowColorChanged)
    Q_PROPERTY(QString snHeaderBgColor READ snHeaderBgColor WRITE setSnHeaderBgColor NOTIFY
            snHeaderBgColorChanged)
    Q_PROPERTY(QString snHeaderUserNameTextColor READ snHeaderUserNameTextColor WRITE
            setSnHeaderUserNameTextColor NOTIFY snHeaderUserNameTextColorChanged)
    Q_PROPERTY(QString snHeaderNetworkNameTextColor READ snHeaderNetworkNameTextColor WRITE
            setSnHeaderNetworkNameTextColor NOTIFY snHeaderNetworkNameTextColorChanged)
    Q_PROPERTY(QString snHeaderMenuArrowColor READ snHeaderMenuArrowColor WRITE
            setSnHeaderMenuArrowColor NOTIFY snHeaderMenuArrowColorChanged)
    Q_PROPERTY(QString snHeaderMenuArrowOnColor READ snHeaderMenuArrowOnColor WRITE
            setSnHeaderMenuArrowOnColor NOTIFY snHeaderMenuArrowOnColorChanged)
    Q_PROPERTY(QString snSectionLineSepBgColor READ snSectionLineSepBgColor WRITE
            setSnSectionLineSepBgColor NOTIFY snSectionLineSepBgColorChanged)
    Q_PROPERTY(QString snSectionHeaderTextColor READ snSectionHeaderTextColor WRITE
            setSnSectionHeaderTextColor NOTIFY snSectionHeaderTextColorChanged)
    Q_PROPERTY(QString snSectionHeaderOnTextColor READ snSectionHeaderOnTextColor WRITE
            setSnSectionHeaderOnTextColor NOTIFY snSectionHeaderOnTextColorChanged)
    Q_PROPERTY(QString snSectionHeaderBgColor READ snSectionHeaderBgColor WRITE
            setSnSectionHeaderBgColor NOTIFY snSectionHeaderBgColorChanged)
    Q_PROPERTY(QString snSectionHeaderOnBgColor READ snSectionHeaderOnBgColor WRITE
            setSnSectionHeaderOnBgColor NOTIFY snSectionHeaderOnBgColorChanged)
    Q_PROPERTY(QString snSectionSearchEntryTextColor READ snSectionSearchEntryTextColor WRITE
            setSnSectionSearchEntryTextColor NOTIFY snSectionSearchEntryTextColorChanged)
    Q_PROPERTY(QString snSectionSearchEntryBorderColor READ snSectionSearchEntryBorderColor WRITE
            setSnSectionSearchEntryBorderColor NOTIFY snSectionSearchEntryBorderColorChanged)
    Q_PROPERTY(QString snSectionSearchEntryBgColor READ snSectionSearchEntryBgColor WRITE
            setSnSectionSearchEntryBgColor NOTIFY snSectionSearchEntryBgColorChanged)
    Q_PROPERTY(QString snSectionSearchEntryOnTextColor READ snSectionSearchEntryOnTextColor WRITE
            setSnSectionSearchEntryOnTextColor NOTIFY snSectionSearchEntryOnTextColorChanged)
    Q_PROPERTY(
        QString snSectionSearchEntryOnBorderColor READ snSectionSearchEntryOnBorderColor WRITE
            setSnSectionSearchEntryOnBorderColor NOTIFY snSectionSearchEntryOnBorderColorChanged)
    Q_PROPERTY(QString snSectionSearchEntryOnBgColor READ snSectionSearchEntryOnBgColor WRITE
            setSnSectionSearchEntryOnBgColor NOTIFY snSectionSearchEntryOnBgColorChanged)
    Q_PROPERTY(QString snSectionAddRoomIconColor READ snSectionAddRoomIconColor WRITE
            setSnSectionAddRoomIconColor NOTIFY snSectionAddRoomIconColorChanged)
    Q_PROPERTY(QString snSectionAddRoomIconOnColor READ snSectionAddRoomIconOnColor WRITE
            setSnSectionAddRoomIconOnColor NOTIFY snSectionAddRoomIconOnColorChanged)
    Q_PROPERTY(QString snSectionHdrToolTipTextColor READ snSectionHdrToolTipTextColor WRITE
            setSnSectionHdrToolTipTextColor NOTIFY snSectionHdrToolTipTextColorChanged)
    Q_PROPERTY(QString snSectionHdrToolTipBgColor READ snSectionHdrToolTipBgColor WRITE
            setSnSectionHdrToolTipBgColor NOTIFY snSectionHdrToolTipBgColorChanged)
    Q_PROPERTY(QString snSectionHdrToolTipBorderColor READ snSectionHdrToolTipBorderColor WRITE
            setSnSectionHdrToolTipBorderColor NOTIFY snSectionHdrToolTipBorderColorChanged)
    Q_PROPERTY(QString snSearchResListBorderColor READ snSearchResListBorderColor WRITE
            setSnSearchResListBorderColor NOTIFY snSearchResListBorderColorChanged)
    Q_PROPERTY(QString snSearchResItemTextColor READ snSearchResItemTextColor WRITE
            setSnSearchResItemTextColor NOTIFY snSearchResItemTextColorChanged)
    Q_PROPERTY(QString snSearchResItemBgColor READ snSearchResItemBgColor WRITE
            setSnSearchResItemBgColor NOTIFY snSearchResItemBgColorChanged)
    Q_PROPERTY(QString snSearchResItemLineSepBgColor READ snSearchResItemLineSepBgColor WRITE
            setSnSearchResItemLineSepBgColor NOTIFY snSearchResItemLineSepBgColorChanged)
    Q_PROPERTY(QString snSearchResItemOnTextColor READ snSearchResItemOnTextColor WRITE
            setSnSearchResItemOnTextColor NOTIFY snSearchResItemOnTextColorChanged)
    Q_PROPERTY(QString snSearchResItemOnBgColor READ snSearchResItemOnBgColor WRITE
            setSnSearchResItemOnBgColor NOTIFY snSearchResItemOnBgColorChanged)
    Q_PROPERTY(QString snSearchScrollBarBgColor READ snSearchScrollBarBgColor WRITE
            setSnSearchScrollBarBgColor NOTIFY snSearchScrollBarBgColorChanged)
    Q_PROPERTY(QString snSearchEntryCloseColor READ snSearchEntryCloseColor WRITE
            setSnSearchEntryCloseColor NOTIFY snSearchEntryCloseColorChanged)
    Q_PROPERTY(QString snListAreaBgColor READ snListAreaBgColor WRITE setSnListAreaBgColor NOTIFY
            snListAreaBgColorChanged)
    Q_PROPERTY(QString snListAreaScrollBarBgColor READ snListAreaScrollBarBgColor WRITE
            setSnListAreaScrollBarBgColor NOTIFY snListAreaScrollBarBgColorChanged)
    Q_PROPERTY(
        QString snListAreaScrollBarPressedBgColor READ snListAreaScrollBarPressedBgColor WRITE
            setSnListAreaScrollBarPressedBgColor NOTIFY snListAreaScrollBarPressedBgColorChanged)
    Q_PROPERTY(QString snListItemTextColor READ snListItemTextColor WRITE setSnListItemTextColor
            NOTIFY snListItemTextColorChanged)
    Q_PROPERTY(QString snListItemBgColor READ snListItemBgColor WRITE setSnListItemBgColor NOTIFY
            snListItemBgColorChanged)
    Q_PROPERTY(QString snListItemOnTextColor READ snListItemOnTextColor WRITE
            setSnListItemOnTextColor NOTIFY snListItemOnTextColorChanged)
    Q_PROPERTY(QString snListItemOnBgColor READ snListItemOnBgColor WRITE setSnListItemOnBgColor
            NOTIFY snListItemOnBgColorChanged)
    Q_PROPERTY(QString snListItemSelTextColor READ snListItemSelTextColor WRITE
            setSnListItemSelTextColor NOTIFY snListItemSelTextColorChanged)
    Q_PROPERTY(QString snListItemSelBgColor READ snListItemSelBgColor WRITE setSnListItemSelBgColor
            NOTIFY snListItemSelBgColorChanged)
    Q_PROPERTY(QString snListItemDelBtnFgColor READ snListItemDelBtnFgColor WRITE
            setSnListItemDelBtnFgColor NOTIFY snListItemDelBtnFgColorChanged)
    Q_PROPERTY(QString snListItemDelBtnBorderColor READ snListItemDelBtnBorderColor WRITE
            setSnListItemDelBtnBorderColor NOTIFY snListItemDelBtnBorderColorChanged)
    Q_PROPERTY(QString snListItemDelBtnBgColor READ snListItemDelBtnBgColor WRITE
            setSnListItemDelBtnBgColor NOTIFY snListItemDelBtnBgColorChanged)
    Q_PROPERTY(QString snListItemDelBtnOnFgColor READ snListItemDelBtnOnFgColor WRITE
            setSnListItemDelBtnOnFgColor NOTIFY snListItemDelBtnOnFgColorChanged)
    Q_PROPERTY(QString snListItemDelBtnOnBgColor READ snListItemDelBtnOnBgColor WRITE
            setSnListItemDelBtnOnBgColor NOTIFY snListItemDelBtnOnBgColorChanged)
    Q_PROPERTY(QString snListItemCountBadgeTextColor READ snListItemCountBadgeTextColor WRITE
            setSnListItemCountBadgeTextColor NOTIFY snListItemCountBadgeTextColorChanged)
    Q_PROPERTY(QString snListItemCountBadgeBgColor READ snListItemCountBadgeBgColor WRITE
            setSnListItemCountBadgeBgColor NOTIFY snListItemCountBadgeBgColorChanged)
    Q_PROPERTY(QString snBuildLabelTextColor READ snBuildLabelTextColor WRITE
            setSnBuildLabelTextColor NOTIFY snBuildLabelTextColorChanged)
    Q_PROPERTY(QString snRecvStatusTextColor READ snRecvStatusTextColor WRITE
            setSnRecvStatusTextColor NOTIFY snRecvStatusTextColorChanged)
    Q_PROPERTY(QString snRecvStatusOnlineBgColor READ snRecvStatusOnlineBgColor WRITE
            setSnRecvStatusOnlineBgColor NOTIFY snRecvStatusOnlineBgColorChanged)
    Q_PROPERTY(QString snRecvStatusOfflineBgColor READ snRecvStatusOfflineBgColor WRITE
            setSnRecvStatusOfflineBgColor NOTIFY snRecvStatusOfflineBgColorChanged)
    Q_PROPERTY(QString snSyncingBadgeFgColor READ snSyncingBadgeFgColor WRITE
            setSnSyncingBadgeFgColor NOTIFY snSyncingBadgeFgColorChanged)
    Q_PROPERTY(QString snSyncingBadgeBgColor READ snSyncingBadgeBgColor WRITE
            setSnSyncingBadgeBgColor NOTIFY snSyncingBadgeBgColorChanged)
    Q_PROPERTY(QString snSyncingBadgeBorderColor READ snSyncingBadgeBorderColor WRITE
            setSnSyncingBadgeBorderColor NOTIFY snSyncingBadgeBorderColorChanged)
    Q_PROPERTY(bool testDarkThemeOn READ testDarkThemeOn WRITE setTestDarkThemeOn NOTIFY
            testDarkThemeOnChanged)

public:
    // The fields start empty, the palettes are built next, and then the body sets the default
    // images, loads the light theme and binds the colours, in that order. No binding exists yet
    // while the light theme loads, so that load reaches no colour property through a binding. With
    // a parent given, the usual QObject ownership applies and the parent deletes the catalogue.
    explicit Branding(QObject *parent = nullptr);

    // The pointer is to a member, so it is never null, must not be deleted, and is valid as long
    // as the catalogue lives. Changing a colour through it reaches each property bound to that
    // colour, because the binding listens to the palette and not to the caller.
    TovraColorPalatte *globalColorPalette() { return &m_globalColorPalette; }
    // The palette accessors are neither properties nor invokable, so they are for C++ callers;
    // through the meta-object a screen sees the colour properties that are fed from the palettes.
    // They are also non-const, so code that holds a const catalogue can read colours but cannot
    // reach a palette to change one.
    TovraColorPalatte *chatColorPalette() { return &m_chatColorPalette; }
    TovraColorPalatte *headerColorPalette() { return &m_headerColorPalette; }
    TovraColorPalatte *footerColorPalette() { return &m_footerColorPalette; }
    // Both theme loaders walk the palettes in the order of these five accessors. A further palette
    // would need its call in loadDefaultLightTheme and in loadDefaultDarkTheme; with one of the
    // two left out, it would keep the old theme after a switch while the others change.
    TovraColorPalatte *sideNavColorPalette() { return &m_sideNavColorPalette; }

    // Translated in the context Branding on each read where the table says so.
    QString legacyLogo() const;
    // This getter and the others of its group have no field, no setter and no change signal behind
    // them. Their properties are declared CONSTANT, so a binding that has read one is not told to
    // read it again.
    QString logo() const;
    QString background() const;
    QString stdCheckMark() const;
    // Not one of the palette-bound colours, in spite of its type and name: it is CONSTANT, has no
    // binding handle and sends no change signal. Loading the dark or the light theme therefore
    // does not make a screen read it again. A colour that has to follow the theme belongs with the
    // bound properties below.
    QString primaryColor() const;
    QString secondaryColor() const;
    // Where a text is translated on each read, a switch of language shows up in the next call but
    // not in a binding that was evaluated before it, since a CONSTANT property announces nothing.
    // Code that keeps the returned string keeps the old language as well.
    QString productName() const;
    QString appShortName() const;
    // The links are returned as plain strings, not as QUrl, so a C++ caller that opens one has to
    // convert it first. Nothing in the type tells a link from the other texts of this group.
    QString privacyPolicyURL() const;
    QString termsOfUseURL() const;
    QString questionsURL() const;
    QString downloadURL() const;
    QString supportURL() const;
    QString tovraProducts() const;
    QString signupURL() const;
    // The last of the sixteen fixed values. From here on each getter returns a stored field that a
    // setter can change, and its property has a change signal.
    QString salesEmail() const;

    // Returned by value, as with the getters below: the caller holds its own copy, which does not
    // follow a later write. Code that needs the current value has to read again when the change
    // signal fires.
    QString roomParticipantsIconSource() const { return m_roomParticipantsIconSource; }
    // The image properties come in two families, 39 with names on this pattern and 58 whose names
    // end in ImgSrc. Each has a field of its own even where the names look alike: writing
    // convoActionButtonImageSource leaves hdrConvoActionBtnImgSrc as it was. Check which of the
    // two a screen reads before changing an image.
    QString convoActionButtonImageSource() const { return m_convoActionButtonImageSource; }
    // The change signal of this property swaps two words of the name: it is
    // notifyButtonSourceImageChanged, not notifyButtonImageSourceChanged. The same holds for the
    // four properties that follow. A C++ connect has to use the signal's own spelling, while the
    // property's name is the one to read and write.
    QString notifyButtonImageSource() const { return m_notifyButtonImageSource; }
    QString borButtonImageSource() const { return m_borButtonImageSource; }
    QString ttlButtonImageSource() const { return m_ttlButtonImageSource; }
    QString callingButtonImageSource() const { return m_callingButtonImageSource; }
    QString searchButtonImageSource() const { return m_searchButtonImageSource; }
    // In this family the on state is an image of its own with its own field, so a new icon for a
    // button means writing two properties. This one has a regular signal name; the notify, bor,
    // ttl, calling and search versions below signal with OnSourceImageChanged.
    QString convoActionButtonImageOnSource() const { return m_convoActionButtonImageOnSource; }
    QString notifyButtonImageOnSource() const { return m_notifyButtonImageOnSource; }
    QString borButtonImageOnSource() const { return m_borButtonImageOnSource; }
    QString ttlButtonImageOnSource() const { return m_ttlButtonImageOnSource; }
    QString callingButtonImageOnSource() const { return m_callingButtonImageOnSource; }
    QString searchButtonImageOnSource() const { return m_searchButtonImageOnSource; }
    // The play and pause images are two separate values. Nothing here picks between them or knows
    // which state a player is in; a user of the catalogue chooses the property to show.
    QString vmMsgEntryPlayButtonImageSource() const { return m_vmMsgEntryPlayButtonImageSource; }
    QString vmMsgEntryPauseButtonImageSource() const { return m_vmMsgEntryPauseButtonImageSource; }
    // Signals through paperclipButtonSourceImageChanged, whereas the emoji, vmSend, mic, stopRec
    // and delRec properties after it signal with the property's own name plus Changed.
    QString paperclipButtonImageSource() const { return m_paperclipButtonImageSource; }
    QString emojiButtonImageSource() const { return m_emojiButtonImageSource; }
    QString vmSendButtonImageSource() const { return m_vmSendButtonImageSource; }
    QString micButtonImageSource() const { return m_micButtonImageSource; }
    QString stopRecButtonImageSource() const { return m_stopRecButtonImageSource; }
    QString delRecButtonImageSource() const { return m_delRecButtonImageSource; }
    // The word On stands before Button here, but after Image in names such as
    // notifyButtonImageOnSource. The two patterns are not interchangeable: a property name
    // composed in code from a button name and a fixed ending would miss one of the groups.
    QString vmMsgEntryPlayOnButtonImageSource() const
    {
        return m_vmMsgEntryPlayOnButtonImageSource;
    }
    QString vmMsgEntryPauseOnButtonImageSource() const
    {
        return m_vmMsgEntryPauseOnButtonImageSource;
    }
    QString paperclipOnButtonImageSource() const { return m_paperclipOnButtonImageSource; }
    // The signal of this property is emojiButtonOnImageSourceChanged, with On after Button, while
    // the property has On before it. It is the one signal of the catalogue spelled that way, so
    // look it up rather than derive it from the property name.
    QString emojiOnButtonImageSource() const { return m_emojiOnButtonImageSource; }
    QString vmSendOnButtonImageSource() const { return m_vmSendOnButtonImageSource; }
    QString micOnButtonImageSource() const { return m_micOnButtonImageSource; }
    QString stopRecOnButtonImageSource() const { return m_stopRecOnButtonImageSource; }
    QString delRecOnButtonImageSource() const { return m_delRecOnButtonImageSource; }
    // The recDots images are eight separate properties, not a list, so there is no access by index
    // and no stored count. A user that steps through them has to go from 1 to 8 and wrap by
    // itself; there is no number 0 and no number 9. Each one signals by itself, so replacing the
    // whole set gives up to eight signals.
    QString recDots1ImageSource() const { return m_recDots1ImageSource; }
    QString recDots2ImageSource() const { return m_recDots2ImageSource; }
    QString recDots3ImageSource() const { return m_recDots3ImageSource; }
    QString recDots4ImageSource() const { return m_recDots4ImageSource; }
    QString recDots5ImageSource() const { return m_recDots5ImageSource; }
    QString recDots6ImageSource() const { return m_recDots6ImageSource; }
    QString recDots7ImageSource() const { return m_recDots7ImageSource; }
    QString recDots8ImageSource() const { return m_recDots8ImageSource; }
    // The signals of this property and of popupLipImageSource end in LipSourceImageChanged. The
    // hdrToolTipLip and hdrPopupMenuLip images further down are separate fields, each split there
    // into a line part and a fill part.
    QString toolTipLipImageSource() const { return m_toolTipLipImageSource; }
    QString popupLipImageSource() const { return m_popupLipImageSource; }
    // The ImgSrc family begins here, and in it each signal is the property name plus Changed,
    // without exception. The vmLoading images are numbered 1 to 8 like the recDots ones, but the
    // two sets share nothing: changing one leaves the other alone.
    QString vmLoading1ImgSrc() const { return m_vmLoading1ImgSrc; }
    QString vmLoading2ImgSrc() const { return m_vmLoading2ImgSrc; }
    QString vmLoading3ImgSrc() const { return m_vmLoading3ImgSrc; }
    QString vmLoading4ImgSrc() const { return m_vmLoading4ImgSrc; }
    QString vmLoading5ImgSrc() const { return m_vmLoading5ImgSrc; }
    QString vmLoading6ImgSrc() const { return m_vmLoading6ImgSrc; }
    QString vmLoading7ImgSrc() const { return m_vmLoading7ImgSrc; }
    QString vmLoading8ImgSrc() const { return m_vmLoading8ImgSrc; }
    // One image for the play state and one for the playing state. The two colours
    // vmMsgBubblePlayBtnOnColor and vmMsgBubblePlayBtnOffColor are not tied to either image by
    // this class; a screen is free to combine them.
    QString vmMsgBubblePlayBtnImgSrc() const { return m_vmMsgBubblePlayBtnImgSrc; }
    QString vmMsgBubblePlayingBtnImgSrc() const { return m_vmMsgBubblePlayingBtnImgSrc; }
    // The off-hook and on-hook states have an image each, and there is one background image,
    // avMsgBubblePhoneBgImgSrc, with no state in its name. The difference between the backgrounds
    // is carried by two colours instead, avMsgBubblePhoneOffHookBgColor and
    // avMsgBubblePhoneOnHookBgColor.
    QString avMsgBubblePhoneOffHookImgSrc() const { return m_avMsgBubblePhoneOffHookImgSrc; }
    QString avMsgBubblePhoneOnHookImgSrc() const { return m_avMsgBubblePhoneOnHookImgSrc; }
    QString avMsgBubblePhoneBgImgSrc() const { return m_avMsgBubblePhoneBgImgSrc; }
    // One image for file bubbles whatever the file is. The label and colour that depend on the
    // type of the file come from fileTypeForMimeType in the transfer code, not from the catalogue.
    QString fileMsgBubbleThumbnailImgSrc() const { return m_fileMsgBubbleThumbnailImgSrc; }
    // A single image serves the button in its different states; what varies is the colour, with
    // separate on, off, background and border values among the colour properties.
    QString fileMsgBubbleDownloadBtnImgSrc() const { return m_fileMsgBubbleDownloadBtnImgSrc; }
    // The star has images for off and on but colours for off, on and roll, so a third state has a
    // colour without having an image of its own.
    QString chatMsgBubbleStatusStarOffImgSrc() const { return m_chatMsgBubbleStatusStarOffImgSrc; }
    QString chatMsgBubbleStatusStarOnImgSrc() const { return m_chatMsgBubbleStatusStarOnImgSrc; }
    QString chatMsgBubbleStatusCheckImgSrc() const { return m_chatMsgBubbleStatusCheckImgSrc; }
    // The lock has an image here and two colours, chatMsgBubbleLockColor and
    // chatMsgBubbleLockTextColor. All three are written separately, so a new look for the lock
    // touches three properties.
    QString chatMsgBubbleLockImgSrc() const { return m_chatMsgBubbleLockImgSrc; }
    // There is no image with Off in its name to go with this one, although the colours come as a
    // pair, screenshotMsgBubbleMenuOnColor and screenshotMsgBubbleMenuOffColor.
    QString screenshotMsgBubbleMenuOnImgSrc() const { return m_screenshotMsgBubbleMenuOnImgSrc; }
    // The button is kept as two images, a front and a background, and each has a plain and an on
    // colour: four colours for two images.
    QString chatMsgScrollBtnImgSrc() const { return m_chatMsgScrollBtnImgSrc; }
    QString chatMsgScrollBtnBgImgSrc() const { return m_chatMsgScrollBtnBgImgSrc; }
    // The lip images are the four combinations of left or right with fill or line. Left and right
    // are not derived from each other by mirroring, so a new shape has to be supplied for each
    // side, and the fill and line of one side have to match.
    QString msgBubbleLipLeftFillImgSrc() const { return m_msgBubbleLipLeftFillImgSrc; }
    QString msgBubbleLipRightFillImgSrc() const { return m_msgBubbleLipRightFillImgSrc; }
    QString msgBubbleLipLeftLineImgSrc() const { return m_msgBubbleLipLeftLineImgSrc; }
    QString msgBubbleLipRightLineImgSrc() const { return m_msgBubbleLipRightLineImgSrc; }
    // The message area has both a background image and a background colour, chatMsgAreaBgColor.
    // Loading a theme replaces palette colours and leaves this image as it is, so an image that
    // suits one theme only has to be changed separately.
    QString chatMsgAreaBgImgSrc() const { return m_chatMsgAreaBgImgSrc; }
    // The mic button has no background image and no background colours, unlike the stop, play,
    // pause and delete buttons that follow it, which have both.
    QString vmEntryMicBtnImgSrc() const { return m_vmEntryMicBtnImgSrc; }
    // Each of the four buttons from here to vmEntryDelRecBtnBgImgSrc has the same set: a front
    // image, a background image, and on and off colours for both. A change made to the look of one
    // usually has to be repeated for the other three to keep the row uniform.
    QString vmEntryStopRecordBtnImgSrc() const { return m_vmEntryStopRecordBtnImgSrc; }
    QString vmEntryStopRecordBtnBgImgSrc() const { return m_vmEntryStopRecordBtnBgImgSrc; }
    QString vmEntryPlayBtnImgSrc() const { return m_vmEntryPlayBtnImgSrc; }
    QString vmEntryPlayBtnBgImgSrc() const { return m_vmEntryPlayBtnBgImgSrc; }
    QString vmEntryPauseBtnImgSrc() const { return m_vmEntryPauseBtnImgSrc; }
    QString vmEntryPauseBtnBgImgSrc() const { return m_vmEntryPauseBtnBgImgSrc; }
    QString vmEntryDelRecBtnImgSrc() const { return m_vmEntryDelRecBtnImgSrc; }
    QString vmEntryDelRecBtnBgImgSrc() const { return m_vmEntryDelRecBtnBgImgSrc; }
    // No background image exists for this button, and its colours are just the on and off pair.
    QString vmEntrySendBtnImgSrc() const { return m_vmEntrySendBtnImgSrc; }
    // Separate from paperclipButtonImageSource and paperclipOnButtonImageSource above. Here one
    // image stands for both states, and the state is expressed by msgEntryPaperclipBtnOnColor and
    // msgEntryPaperclipBtnOffColor.
    QString msgEntryPaperclipBtnImgSrc() const { return m_msgEntryPaperclipBtnImgSrc; }
    QString msgEntryEmojiBtnImgSrc() const { return m_msgEntryEmojiBtnImgSrc; }
    // A different field from roomParticipantsIconSource, with its own signal; neither write is
    // passed on to the other.
    QString hdrRoomParticipantsImgSrc() const { return m_hdrRoomParticipantsImgSrc; }
    // This button keeps a second image for the on state, hdrConvoActionBtnOnImgSrc. The notify,
    // bor, ttl, calling and search buttons of this family have no such second image and differ by
    // colour instead.
    QString hdrConvoActionBtnImgSrc() const { return m_hdrConvoActionBtnImgSrc; }
    QString hdrNotifyBtnImgSrc() const { return m_hdrNotifyBtnImgSrc; }
    QString hdrBorBtnImgSrc() const { return m_hdrBorBtnImgSrc; }
    QString hdrTtlBtnImgSrc() const { return m_hdrTtlBtnImgSrc; }
    // The calling and search buttons have a background image besides the front one. The notify,
    // bor and ttl buttons have a background colour but no background image.
    QString hdrCallingBtnImgSrc() const { return m_hdrCallingBtnImgSrc; }
    QString hdrCallingBtnBgImgSrc() const { return m_hdrCallingBtnBgImgSrc; }
    QString hdrSearchBtnImgSrc() const { return m_hdrSearchBtnImgSrc; }
    QString hdrSearchBtnBgImgSrc() const { return m_hdrSearchBtnBgImgSrc; }
    QString hdrConvoActionBtnOnImgSrc() const { return m_hdrConvoActionBtnOnImgSrc; }
    // The line and fill images are two layers of one shape and are written separately. Between two
    // writes a screen can briefly show the new line over the old fill, because each write signals
    // on its own.
    QString hdrPopupMenuLipLineImgSrc() const { return m_hdrPopupMenuLipLineImgSrc; }
    QString hdrPopupMenuLipFillImgSrc() const { return m_hdrPopupMenuLipFillImgSrc; }
    QString hdrToolTipLipLineImgSrc() const { return m_hdrToolTipLipLineImgSrc; }
    QString hdrToolTipLipFillImgSrc() const { return m_hdrToolTipLipFillImgSrc; }
    // The colours that go with this name are snHeaderMenuArrowColor and snHeaderMenuArrowOnColor,
    // where Header has been added to the name. Search for both spellings when tracing the arrow.
    QString snMenuArrowImgSrc() const { return m_snMenuArrowImgSrc; }
    // Named AddRoomBtn here but snSectionAddRoomIcon among the colours. The catalogue does not
    // link the image to those colours; the reader of both does.
    QString snAddRoomBtnImgSrc() const { return m_snAddRoomBtnImgSrc; }
    // The related colour is named the other way round, snSearchEntryCloseColor, and it has no on
    // version.
    QString snCloseSearchBtnImgSrc() const { return m_snCloseSearchBtnImgSrc; }
    QString snDelRoomBtnImgSrc() const { return m_snDelRoomBtnImgSrc; }
    // The last of the 97 image properties. They change by a direct write or by setDefaultImages;
    // the theme loaders call neither, so the images stay the same across a theme switch.
    QString snSyncingBadgeImgSrc() const { return m_snSyncingBadgeImgSrc; }
    // The 204 colour properties begin here. Each is fed by a palette through a binding handle at
    // the end of the class. The value is text, not a QColor, so a wrong colour string is not
    // noticed in this class; it shows where a screen turns it into a colour.
    QString chatMsgBubbleSearchHighlightBorderColor() const
    {
        return m_chatMsgBubbleSearchHighlightBorderColor;
    }
    // Border and background of a search highlight are separate from those of the normal bubble
    // below. Highlighting therefore means reading other properties, not overwriting the normal
    // ones, and ending it needs no value to be restored.
    QString chatMsgBubbleSearchHighlightBgColor() const
    {
        return m_chatMsgBubbleSearchHighlightBgColor;
    }
    // Used without Self in the name, this pair and the pair below form two sets for one kind of
    // bubble. Nothing falls back from one to the other: an empty Self colour stays empty and does
    // not take this value.
    QString chatMsgBubbleBorderColor() const { return m_chatMsgBubbleBorderColor; }
    QString chatMsgBubbleBgColor() const { return m_chatMsgBubbleBgColor; }
    QString chatMsgBubbleSelfBorderColor() const { return m_chatMsgBubbleSelfBorderColor; }
    QString chatMsgBubbleSelfBgColor() const { return m_chatMsgBubbleSelfBgColor; }
    // The status line has three text colours: this one, one for resend and one for discard. Each
    // is bound by itself, so they may come from different palette colours or from the same one.
    QString chatMsgBubbleStatusTextColor() const { return m_chatMsgBubbleStatusTextColor; }
    QString chatMsgBubbleStatusResendTextColor() const
    {
        return m_chatMsgBubbleStatusResendTextColor;
    }
    QString chatMsgBubbleStatusDiscardTextColor() const
    {
        return m_chatMsgBubbleStatusDiscardTextColor;
    }
    // The text colour and chatMsgBubbleLockColor below are easily mixed up: both are strings with
    // similar names, and swapping them compiles without a warning.
    QString chatMsgBubbleLockTextColor() const { return m_chatMsgBubbleLockTextColor; }
    QString chatMsgBubbleLockColor() const { return m_chatMsgBubbleLockColor; }
    // The check has one colour and one image, with no on or off version, whereas the star next to
    // it has three colours.
    QString chatMsgBubbleStatusCheckColor() const { return m_chatMsgBubbleStatusCheckColor; }
    // Off, on and roll are three independent values. The class does not say which wins when a star
    // is on and rolled over at once; that choice is made where the colours are read.
    QString chatMsgBubbleStatusStarOffColor() const { return m_chatMsgBubbleStatusStarOffColor; }
    QString chatMsgBubbleStatusStarOnColor() const { return m_chatMsgBubbleStatusStarOnColor; }
    QString chatMsgBubbleStatusStarRollColor() const { return m_chatMsgBubbleStatusStarRollColor; }
    // Screenshot bubbles have one border and one background colour; there is no Self version as
    // there is for chat bubbles.
    QString screenshotMsgBubbleBorderColor() const { return m_screenshotMsgBubbleBorderColor; }
    QString screenshotMsgBubbleBgColor() const { return m_screenshotMsgBubbleBgColor; }
    QString screenshotMsgBubbleSenderLabelTextColor() const
    {
        return m_screenshotMsgBubbleSenderLabelTextColor;
    }
    // The on and off colours are both kept all the time, and a change to one signals that one
    // alone. A binding that picks between them by state should read both names so that it follows
    // either.
    QString screenshotMsgBubbleMenuOnColor() const { return m_screenshotMsgBubbleMenuOnColor; }
    QString screenshotMsgBubbleMenuOffColor() const { return m_screenshotMsgBubbleMenuOffColor; }
    // The timer here and the one behind vmEntryPlayTimerTextColor are separate values, as are the
    // two pairs of progress colours. Changing the player in the message bubble leaves the one in
    // the entry area unchanged.
    QString vmMsgBubblePlayTimerTextColor() const { return m_vmMsgBubblePlayTimerTextColor; }
    // Foreground and background of the progress bar have to differ to make the progress visible.
    // No check enforces that, neither for values from a palette nor for direct writes.
    QString vmMsgBubblePlayProgressFgColor() const { return m_vmMsgBubblePlayProgressFgColor; }
    QString vmMsgBubblePlayProgressBgColor() const { return m_vmMsgBubblePlayProgressBgColor; }
    // On and off are colours only; the images for this button are told apart by Play and Playing.
    QString vmMsgBubblePlayBtnOnColor() const { return m_vmMsgBubblePlayBtnOnColor; }
    QString vmMsgBubblePlayBtnOffColor() const { return m_vmMsgBubblePlayBtnOffColor; }
    // Self comes first in this name and in the middle of names such as chatMsgBubbleSelfBgColor,
    // so a search for one pattern does not find the other.
    QString msgSelfAvatarTextColor() const { return m_msgSelfAvatarTextColor; }
    QString msgAvatarTextColor() const { return m_msgAvatarTextColor; }
    // Normal text, selected text and the selection behind it are three values. A theme that
    // changes the selection colour has to keep msgBubbleSelectedTextColor readable against it,
    // since neither is computed from the other.
    QString msgBubbleTextColor() const { return m_msgBubbleTextColor; }
    QString msgBubbleSelectedTextColor() const { return m_msgBubbleSelectedTextColor; }
    QString msgBubbleSelectionColor() const { return m_msgBubbleSelectionColor; }
    // The start and end colours are stored apart and have no common source in this class. If both
    // are bound to one palette colour, a change of it still runs two setters and can give two
    // signals.
    QString avMsgBubbleCallStartColor() const { return m_avMsgBubbleCallStartColor; }
    QString avMsgBubbleCallEndColor() const { return m_avMsgBubbleCallEndColor; }
    // The two lines of the call message have a colour each, and so has the duration; none of them
    // inherits from msgBubbleTextColor.
    QString avMsgBubbleCallMsgLine1TextColor() const { return m_avMsgBubbleCallMsgLine1TextColor; }
    QString avMsgBubbleCallMsgLine2TextColor() const { return m_avMsgBubbleCallMsgLine2TextColor; }
    QString avMsgBubbleCallDurationTextColor() const { return m_avMsgBubbleCallDurationTextColor; }
    // Plain and roll versions are separate properties. The word Roll marks the second state here,
    // as it does for the star, while most buttons use On for theirs.
    QString avMsgBubbleJoinCallTextColor() const { return m_avMsgBubbleJoinCallTextColor; }
    QString avMsgBubbleJoinCallRollTextColor() const { return m_avMsgBubbleJoinCallRollTextColor; }
    // Off-hook and on-hook each have a front and a background colour, four values in all, matching
    // two front images and one shared background image.
    QString avMsgBubblePhoneOffHookColor() const { return m_avMsgBubblePhoneOffHookColor; }
    QString avMsgBubblePhoneOnHookColor() const { return m_avMsgBubblePhoneOnHookColor; }
    QString avMsgBubblePhoneOffHookBgColor() const { return m_avMsgBubblePhoneOffHookBgColor; }
    QString avMsgBubblePhoneOnHookBgColor() const { return m_avMsgBubblePhoneOnHookBgColor; }
    // OuterRec has a border and a background colour of its own. The names do not follow the
    // BorderColor and BgColor pattern directly after the bubble's name as in the chat bubble, so
    // fileMsgBubbleBorderColor does not exist.
    QString fileMsgBubbleOuterRecBorderColor() const { return m_fileMsgBubbleOuterRecBorderColor; }
    QString fileMsgBubbleOuterRecBgColor() const { return m_fileMsgBubbleOuterRecBgColor; }
    // The three text colours of the file bubble are independent. A value given by
    // fileTypeForMimeType is not written into any of them here; it is a separate source of colour
    // for a reader to use.
    QString fileMsgBubbleExtTextColor() const { return m_fileMsgBubbleExtTextColor; }
    QString fileMsgBubbleFilenameTextColor() const { return m_fileMsgBubbleFilenameTextColor; }
    QString fileMsgBubbleFileinfoTextColor() const { return m_fileMsgBubbleFileinfoTextColor; }
    // The front of the button has on and off colours, but its background and border have one
    // colour each. The state therefore cannot be shown through the background without a further
    // property.
    QString fileMsgBubbleDownloadBtnOnColor() const { return m_fileMsgBubbleDownloadBtnOnColor; }
    QString fileMsgBubbleDownloadBtnOffColor() const { return m_fileMsgBubbleDownloadBtnOffColor; }
    QString fileMsgBubbleDownloadBtnBgColor() const { return m_fileMsgBubbleDownloadBtnBgColor; }
    QString fileMsgBubbleDownloadBtnBorderColor() const
    {
        return m_fileMsgBubbleDownloadBtnBorderColor;
    }
    // Goes with the one thumbnail image. As a single value it applies to file bubbles alike,
    // whatever type the file has.
    QString fileMsgBubbleThumbnailColor() const { return m_fileMsgBubbleThumbnailColor; }
    // The separator and the header text are bound separately, so the text has to be checked
    // against whatever lies behind it when one of them gets a different palette colour.
    QString chatMsgListDateSepBgColor() const { return m_chatMsgListDateSepBgColor; }
    QString chatMsgListDateHeaderTextColor() const { return m_chatMsgListDateHeaderTextColor; }
    // Four colours in two pairs: front on and plain, background on and plain. The plain versions
    // have no word for their state, so chatMsgScrollBtnColor is the counterpart of
    // chatMsgScrollBtnOnColor; no chatMsgScrollBtnOffColor exists.
    QString chatMsgScrollBtnOnColor() const { return m_chatMsgScrollBtnOnColor; }
    QString chatMsgScrollBtnColor() const { return m_chatMsgScrollBtnColor; }
    QString chatMsgScrollBtnOnBgColor() const { return m_chatMsgScrollBtnOnBgColor; }
    QString chatMsgScrollBtnBgColor() const { return m_chatMsgScrollBtnBgColor; }
    // The only property with this prefix: such messages have a text colour but no bubble colours
    // of their own in the catalogue.
    QString ctrlMsgTextColor() const { return m_ctrlMsgTextColor; }
    // Held next to chatMsgAreaBgImgSrc without any precedence between them. This one follows its
    // palette colour; the image does not follow a theme.
    QString chatMsgAreaBgColor() const { return m_chatMsgAreaBgColor; }
    // The separator, the border and the background of the input area are three bindings, so each
    // can be moved to another palette colour without touching the other two.
    QString msgInputSepColor() const { return m_msgInputSepColor; }
    QString msgInputContainerBorderColor() const { return m_msgInputContainerBorderColor; }
    QString msgInputContainerBgColor() const { return m_msgInputContainerBgColor; }
    // The recording bar and the playing bar, vmEntryPlayBar, have the same pair of border and
    // background but separate values. To keep them looking alike, change both pairs.
    QString vmEntryRecordBarBorderColor() const { return m_vmEntryRecordBarBorderColor; }
    QString vmEntryRecordBarBgColor() const { return m_vmEntryRecordBarBgColor; }
    QString vmEntryRecordBarLabelTextColor() const { return m_vmEntryRecordBarLabelTextColor; }
    // The timer shown by this name has its own colour and does not use
    // vmEntryRecordBarLabelTextColor.
    QString vmEntryTimerDisplayTextColor() const { return m_vmEntryTimerDisplayTextColor; }
    // This button has just the front pair; for a background, the stop, play, pause and delete
    // buttons below have two more values each.
    QString vmEntryMicBtnOnColor() const { return m_vmEntryMicBtnOnColor; }
    QString vmEntryMicBtnOffColor() const { return m_vmEntryMicBtnOffColor; }
    // The on and off pattern from here to vmEntryDelRecBtnOffBgColor repeats for four buttons with
    // four colours each, sixteen values. The order in each group is front on, front off,
    // background on, background off, and the setters, signals, fields and handles keep the same
    // order.
    QString vmEntryStopRecordBtnOnColor() const { return m_vmEntryStopRecordBtnOnColor; }
    QString vmEntryStopRecordBtnOffColor() const { return m_vmEntryStopRecordBtnOffColor; }
    QString vmEntryStopRecordBtnOnBgColor() const { return m_vmEntryStopRecordBtnOnBgColor; }
    QString vmEntryStopRecordBtnOffBgColor() const { return m_vmEntryStopRecordBtnOffBgColor; }
    // Play and pause have separate sets although both have the same four colours. A screen that
    // swaps the two icons on one spot shows a jump in colour unless both sets are kept equal.
    QString vmEntryPlayBtnOnColor() const { return m_vmEntryPlayBtnOnColor; }
    QString vmEntryPlayBtnOffColor() const { return m_vmEntryPlayBtnOffColor; }
    QString vmEntryPlayBtnOnBgColor() const { return m_vmEntryPlayBtnOnBgColor; }
    QString vmEntryPlayBtnOffBgColor() const { return m_vmEntryPlayBtnOffBgColor; }
    QString vmEntryPauseBtnOnColor() const { return m_vmEntryPauseBtnOnColor; }
    QString vmEntryPauseBtnOffColor() const { return m_vmEntryPauseBtnOffColor; }
    QString vmEntryPauseBtnOnBgColor() const { return m_vmEntryPauseBtnOnBgColor; }
    QString vmEntryPauseBtnOffBgColor() const { return m_vmEntryPauseBtnOffBgColor; }
    // Bound and written like the other three sets; nothing marks it as different, so a warning
    // colour for deleting has to come from the palette colour it is bound to.
    QString vmEntryDelRecBtnOnColor() const { return m_vmEntryDelRecBtnOnColor; }
    QString vmEntryDelRecBtnOffColor() const { return m_vmEntryDelRecBtnOffColor; }
    QString vmEntryDelRecBtnOnBgColor() const { return m_vmEntryDelRecBtnOnBgColor; }
    QString vmEntryDelRecBtnOffBgColor() const { return m_vmEntryDelRecBtnOffBgColor; }
    // Border and background of the playing bar. The progress colours below are drawn from other
    // properties and are not shades computed from these.
    QString vmEntryPlayBarBorderColor() const { return m_vmEntryPlayBarBorderColor; }
    QString vmEntryPlayBarBgColor() const { return m_vmEntryPlayBarBgColor; }
    QString vmEntryPlayProgressFgColor() const { return m_vmEntryPlayProgressFgColor; }
    QString vmEntryPlayProgressBgColor() const { return m_vmEntryPlayProgressBgColor; }
    QString vmEntryPlayTimerTextColor() const { return m_vmEntryPlayTimerTextColor; }
    // The send button has neither background image nor background colour, so its states differ in
    // the front colour only.
    QString vmEntrySendBtnOnColor() const { return m_vmEntrySendBtnOnColor; }
    QString vmEntrySendBtnOffColor() const { return m_vmEntrySendBtnOffColor; }
    // The paperclip and emoji buttons have on and off pairs of their own. They are not linked, so
    // a change meant for both buttons needs four writes or a shared palette colour.
    QString msgEntryPaperclipBtnOnColor() const { return m_msgEntryPaperclipBtnOnColor; }
    QString msgEntryPaperclipBtnOffColor() const { return m_msgEntryPaperclipBtnOffColor; }
    QString msgEntryEmojiBtnOnColor() const { return m_msgEntryEmojiBtnOnColor; }
    QString msgEntryEmojiBtnOffColor() const { return m_msgEntryEmojiBtnOffColor; }
    // The text, the selected text, the selection and the cursor of the entry field each have a
    // colour. None defaults to another: changing the text colour does not move the cursor colour
    // with it.
    QString msgEntryTextColor() const { return m_msgEntryTextColor; }
    QString msgEntrySelectedTextColor() const { return m_msgEntrySelectedTextColor; }
    QString msgEntrySelectionColor() const { return m_msgEntrySelectionColor; }
    QString msgEntryCursorColor() const { return m_msgEntryCursorColor; }
    // The background of the header as a whole. Buttons in the header have their own background
    // values, which do not follow this one unless they are bound to the same palette colour.
    QString hdrBgColor() const { return m_hdrBgColor; }
    // A general text colour for header buttons exists beside the special ones for the notify, bor
    // and ttl buttons. The special ones do not fall back to it when they are empty.
    QString hdrBtnTextColor() const { return m_hdrBtnTextColor; }
    QString hdrBtnSepLineColor() const { return m_hdrBtnSepLineColor; }
    // The header buttons fall into two groups. This one, calling and search have a front and a
    // background colour; notify, bor and ttl have a text colour as well. Each value has an On
    // counterpart further down.
    QString hdrConvoActionBtnColor() const { return m_hdrConvoActionBtnColor; }
    QString hdrConvoActionBtnBgColor() const { return m_hdrConvoActionBtnBgColor; }
    // The first of three buttons with the set text, front, background. The order of the words
    // matters when searching: the counterpart for the on state is hdrNotifyBtnOnTextColor, with On
    // before Text.
    QString hdrNotifyBtnTextColor() const { return m_hdrNotifyBtnTextColor; }
    QString hdrNotifyBtnColor() const { return m_hdrNotifyBtnColor; }
    QString hdrNotifyBtnBgColor() const { return m_hdrNotifyBtnBgColor; }
    QString hdrBorBtnTextColor() const { return m_hdrBorBtnTextColor; }
    QString hdrBorBtnColor() const { return m_hdrBorBtnColor; }
    QString hdrBorBtnBgColor() const { return m_hdrBorBtnBgColor; }
    // The ttl set is separate from the bor and notify sets, although the three have the same
    // shape. Equal looks come from equal palette colours, not from sharing a field.
    QString hdrTtlBtnTextColor() const { return m_hdrTtlBtnTextColor; }
    QString hdrTtlBtnColor() const { return m_hdrTtlBtnColor; }
    QString hdrTtlBtnBgColor() const { return m_hdrTtlBtnBgColor; }
    QString hdrCallingBtnColor() const { return m_hdrCallingBtnColor; }
    QString hdrCallingBtnBgColor() const { return m_hdrCallingBtnBgColor; }
    QString hdrSearchBtnColor() const { return m_hdrSearchBtnColor; }
    QString hdrSearchBtnBgColor() const { return m_hdrSearchBtnBgColor; }
    // From here to hdrSearchBtnOnBgColor come the on-state colours, in the order of the plain ones
    // above. The pairs have to be changed together where the on state is meant to stay visible
    // against the plain one.
    QString hdrConvoActionBtnOnColor() const { return m_hdrConvoActionBtnOnColor; }
    QString hdrConvoActionBtnOnBgColor() const { return m_hdrConvoActionBtnOnBgColor; }
    QString hdrNotifyBtnOnTextColor() const { return m_hdrNotifyBtnOnTextColor; }
    QString hdrNotifyBtnOnColor() const { return m_hdrNotifyBtnOnColor; }
    QString hdrNotifyBtnOnBgColor() const { return m_hdrNotifyBtnOnBgColor; }
    QString hdrBorBtnOnTextColor() const { return m_hdrBorBtnOnTextColor; }
    QString hdrBorBtnOnColor() const { return m_hdrBorBtnOnColor; }
    QString hdrBorBtnOnBgColor() const { return m_hdrBorBtnOnBgColor; }
    QString hdrTtlBtnOnTextColor() const { return m_hdrTtlBtnOnTextColor; }
    QString hdrTtlBtnOnColor() const { return m_hdrTtlBtnOnColor; }
    QString hdrTtlBtnOnBgColor() const { return m_hdrTtlBtnOnBgColor; }
    QString hdrCallingBtnOnColor() const { return m_hdrCallingBtnOnColor; }
    QString hdrCallingBtnOnBgColor() const { return m_hdrCallingBtnOnBgColor; }
    QString hdrSearchBtnOnColor() const { return m_hdrSearchBtnOnColor; }
    QString hdrSearchBtnOnBgColor() const { return m_hdrSearchBtnOnBgColor; }
    // Room name, room description and participants text each have their own colour, and the
    // participants image has one too. They are read against hdrBgColor, so a new header background
    // affects the contrast of all four.
    QString hdrRoomNameTextColor() const { return m_hdrRoomNameTextColor; }
    QString hdrRoomDescriptionTextColor() const { return m_hdrRoomDescriptionTextColor; }
    // Colours the image held in hdrRoomParticipantsImgSrc. The text beside it uses the next
    // property, and the two are not kept equal by this class.
    QString hdrRoomParticipantsImgColor() const { return m_hdrRoomParticipantsImgColor; }
    QString hdrRoomParticipantsTextColor() const { return m_hdrRoomParticipantsTextColor; }
    // The header of the popup menu, as opposed to the page header: hdrBgColor and
    // hdrPopupMenuHeaderBgColor are different values in spite of the similar names.
    QString hdrPopupMenuHeaderBgColor() const { return m_hdrPopupMenuHeaderBgColor; }
    QString hdrPopupMenuHeaderTextColor() const { return m_hdrPopupMenuHeaderTextColor; }
    QString hdrPopupMenuItemBgColor() const { return m_hdrPopupMenuItemBgColor; }
    QString hdrPopupMenuItemTextColor() const { return m_hdrPopupMenuItemTextColor; }
    // Items have a background for the plain and the on state. For the selected state there is a
    // text colour, hdrPopupMenuItemSelTextColor, but no background of its own.
    QString hdrPopupMenuItemOnBgColor() const { return m_hdrPopupMenuItemOnBgColor; }
    QString hdrPopupMenuItemOnTextColor() const { return m_hdrPopupMenuItemOnTextColor; }
    QString hdrPopupMenuItemSepColor() const { return m_hdrPopupMenuItemSepColor; }
    QString hdrPopupMenuBorderColor() const { return m_hdrPopupMenuBorderColor; }
    // The border and its drop shadow are two values. The tooltip has the same pair under a shorter
    // name, hdrToolTipDropShadowColor, without the word Border in it.
    QString hdrPopupMenuBorderDropShadowColor() const
    {
        return m_hdrPopupMenuBorderDropShadowColor;
    }
    // The check mark is made of an outer and an inner circle with one colour each. With equal
    // colours the two circles cannot be told apart, and nothing here prevents equal values.
    QString hdrPopupMenuCheckOuterCircleColor() const
    {
        return m_hdrPopupMenuCheckOuterCircleColor;
    }
    QString hdrPopupMenuCheckInnerCircleColor() const
    {
        return m_hdrPopupMenuCheckInnerCircleColor;
    }
    // Listed after the check colours and not with the other item colours, so it is easy to
    // overlook when the text colours of the menu items are changed as a set.
    QString hdrPopupMenuItemSelTextColor() const { return m_hdrPopupMenuItemSelTextColor; }
    // Tooltips of the header. Those of the side list have separate values under
    // snSectionHdrToolTip, which lack a drop shadow.
    QString hdrToolTipBgColor() const { return m_hdrToolTipBgColor; }
    QString hdrToolTipBorderColor() const { return m_hdrToolTipBorderColor; }
    QString hdrToolTipTextColor() const { return m_hdrToolTipTextColor; }
    QString hdrToolTipDropShadowColor() const { return m_hdrToolTipDropShadowColor; }
    // The properties with the prefix sn start here. The prefix does not decide which palette feeds
    // them: that is settled by the palette passed to rebindColor, so check the binding before
    // assuming a source.
    QString snHeaderBgColor() const { return m_snHeaderBgColor; }
    // The user name and the network name have separate colours and both stand on snHeaderBgColor,
    // so a new background has to suit the two of them.
    QString snHeaderUserNameTextColor() const { return m_snHeaderUserNameTextColor; }
    QString snHeaderNetworkNameTextColor() const { return m_snHeaderNetworkNameTextColor; }
    // Plain and on versions of one arrow whose image is snMenuArrowImgSrc. There is one image, so
    // the state is visible by colour alone.
    QString snHeaderMenuArrowColor() const { return m_snHeaderMenuArrowColor; }
    QString snHeaderMenuArrowOnColor() const { return m_snHeaderMenuArrowOnColor; }
    // A line drawn by filling, hence a background colour and not a border colour. The separator
    // inside search results has a value of its own.
    QString snSectionLineSepBgColor() const { return m_snSectionLineSepBgColor; }
    // Text and background each come plain and on. Here the on version of the text follows directly
    // after the plain one, whereas other groups list all plain colours first.
    QString snSectionHeaderTextColor() const { return m_snSectionHeaderTextColor; }
    QString snSectionHeaderOnTextColor() const { return m_snSectionHeaderOnTextColor; }
    QString snSectionHeaderBgColor() const { return m_snSectionHeaderBgColor; }
    QString snSectionHeaderOnBgColor() const { return m_snSectionHeaderOnBgColor; }
    // The search field has text, border and background, each plain and on: six values. A change to
    // the focused look touches the three with On in the name and leaves the plain ones.
    QString snSectionSearchEntryTextColor() const { return m_snSectionSearchEntryTextColor; }
    QString snSectionSearchEntryBorderColor() const { return m_snSectionSearchEntryBorderColor; }
    QString snSectionSearchEntryBgColor() const { return m_snSectionSearchEntryBgColor; }
    QString snSectionSearchEntryOnTextColor() const { return m_snSectionSearchEntryOnTextColor; }
    QString snSectionSearchEntryOnBorderColor() const
    {
        return m_snSectionSearchEntryOnBorderColor;
    }
    QString snSectionSearchEntryOnBgColor() const { return m_snSectionSearchEntryOnBgColor; }
    // Named after an icon, while the image is snAddRoomBtnImgSrc. Colour and image reach a screen
    // as two properties with two signals.
    QString snSectionAddRoomIconColor() const { return m_snSectionAddRoomIconColor; }
    QString snSectionAddRoomIconOnColor() const { return m_snSectionAddRoomIconOnColor; }
    // Text, background and border form the whole set for this tooltip; hdrToolTip above has a
    // fourth value for the shadow.
    QString snSectionHdrToolTipTextColor() const { return m_snSectionHdrToolTipTextColor; }
    QString snSectionHdrToolTipBgColor() const { return m_snSectionHdrToolTipBgColor; }
    QString snSectionHdrToolTipBorderColor() const { return m_snSectionHdrToolTipBorderColor; }
    // The border belongs to the list as a whole. The items have no border colour but a separator
    // line, snSearchResItemLineSepBgColor.
    QString snSearchResListBorderColor() const { return m_snSearchResListBorderColor; }
    QString snSearchResItemTextColor() const { return m_snSearchResItemTextColor; }
    QString snSearchResItemBgColor() const { return m_snSearchResItemBgColor; }
    // Has no on version, unlike the text and the background of the item, so the line keeps its
    // colour when the item beside it changes state.
    QString snSearchResItemLineSepBgColor() const { return m_snSearchResItemLineSepBgColor; }
    QString snSearchResItemOnTextColor() const { return m_snSearchResItemOnTextColor; }
    QString snSearchResItemOnBgColor() const { return m_snSearchResItemOnBgColor; }
    // One colour, with no version for the pressed state. The scroll bar of the main list has both
    // a plain and a pressed colour.
    QString snSearchScrollBarBgColor() const { return m_snSearchScrollBarBgColor; }
    QString snSearchEntryCloseColor() const { return m_snSearchEntryCloseColor; }
    // The background of the list area. Items paint their own background over it from
    // snListItemBgColor, so changing this one alone can leave the items in the old colour.
    QString snListAreaBgColor() const { return m_snListAreaBgColor; }
    QString snListAreaScrollBarBgColor() const { return m_snListAreaScrollBarBgColor; }
    // The state is called Pressed here and not On, so a search for the on colours does not turn it
    // up.
    QString snListAreaScrollBarPressedBgColor() const
    {
        return m_snListAreaScrollBarPressedBgColor;
    }
    // List items have three states, plain, On and Sel, each with a text and a background colour.
    // The catalogue stores all six and gives no order between them; where an item is both on and
    // selected, the reader decides which pair applies.
    QString snListItemTextColor() const { return m_snListItemTextColor; }
    QString snListItemBgColor() const { return m_snListItemBgColor; }
    QString snListItemOnTextColor() const { return m_snListItemOnTextColor; }
    QString snListItemOnBgColor() const { return m_snListItemOnBgColor; }
    // The selected pair. It should remain distinguishable from the on pair above, as both can be
    // visible in one list at the same time.
    QString snListItemSelTextColor() const { return m_snListItemSelTextColor; }
    QString snListItemSelBgColor() const { return m_snListItemSelBgColor; }
    // The delete button has front, border and background colours when plain but just front and
    // background when on, so there is no border colour to change for the on state.
    QString snListItemDelBtnFgColor() const { return m_snListItemDelBtnFgColor; }
    QString snListItemDelBtnBorderColor() const { return m_snListItemDelBtnBorderColor; }
    QString snListItemDelBtnBgColor() const { return m_snListItemDelBtnBgColor; }
    QString snListItemDelBtnOnFgColor() const { return m_snListItemDelBtnOnFgColor; }
    QString snListItemDelBtnOnBgColor() const { return m_snListItemDelBtnOnBgColor; }
    // The badge has one text and one background colour whatever state its item is in, so the pair
    // has to be readable on the plain, on and selected item backgrounds.
    QString snListItemCountBadgeTextColor() const { return m_snListItemCountBadgeTextColor; }
    QString snListItemCountBadgeBgColor() const { return m_snListItemCountBadgeBgColor; }
    QString snBuildLabelTextColor() const { return m_snBuildLabelTextColor; }
    // One text colour is shared by the online and the offline state, while the background has a
    // value for each. The text therefore has to be readable on both backgrounds.
    QString snRecvStatusTextColor() const { return m_snRecvStatusTextColor; }
    QString snRecvStatusOnlineBgColor() const { return m_snRecvStatusOnlineBgColor; }
    QString snRecvStatusOfflineBgColor() const { return m_snRecvStatusOfflineBgColor; }
    // Front, background and border of the badge whose image is snSyncingBadgeImgSrc. The image is
    // a fixed property value and does not follow the palettes as these three do.
    QString snSyncingBadgeFgColor() const { return m_snSyncingBadgeFgColor; }
    QString snSyncingBadgeBgColor() const { return m_snSyncingBadgeBgColor; }
    QString snSyncingBadgeBorderColor() const { return m_snSyncingBadgeBorderColor; }
    // Tells which theme was loaded last through the two loaders, as long as nobody writes the flag
    // directly. It starts as false, which agrees with the light set that the constructor loads.
    bool testDarkThemeOn() const { return m_testDarkThemeOn; }

    // Any value is stored as given; the change signal fires when the value differs (case counts).
    void setRoomParticipantsIconSource(const QString &value);
    // The image setters are ordinary property writes with no palette behind them. What is written
    // here stays until the next write, whichever theme is loaded in between.
    void setConvoActionButtonImageSource(const QString &value);
    // Announces the change through notifyButtonSourceImageChanged. As writing an equal value sends
    // nothing, two-way links between a control and the property settle after one round and do not
    // loop.
    void setNotifyButtonImageSource(const QString &value);
    void setBorButtonImageSource(const QString &value);
    void setTtlButtonImageSource(const QString &value);
    void setCallingButtonImageSource(const QString &value);
    void setSearchButtonImageSource(const QString &value);
    // Writes the on image alone. The plain image has its own setter, so replacing an icon takes
    // two calls and can give two signals.
    void setConvoActionButtonImageOnSource(const QString &value);
    void setNotifyButtonImageOnSource(const QString &value);
    void setBorButtonImageOnSource(const QString &value);
    void setTtlButtonImageOnSource(const QString &value);
    void setCallingButtonImageOnSource(const QString &value);
    void setSearchButtonImageOnSource(const QString &value);
    // An empty string is stored like any other value; there is no way to ask for the default image
    // back through a setter.
    void setVmMsgEntryPlayButtonImageSource(const QString &value);
    void setVmMsgEntryPauseButtonImageSource(const QString &value);
    void setPaperclipButtonImageSource(const QString &value);
    void setEmojiButtonImageSource(const QString &value);
    void setVmSendButtonImageSource(const QString &value);
    void setMicButtonImageSource(const QString &value);
    void setStopRecButtonImageSource(const QString &value);
    void setDelRecButtonImageSource(const QString &value);
    void setVmMsgEntryPlayOnButtonImageSource(const QString &value);
    void setVmMsgEntryPauseOnButtonImageSource(const QString &value);
    void setPaperclipOnButtonImageSource(const QString &value);
    // Paired with emojiButtonOnImageSourceChanged, whose words are in another order than in this
    // setter.
    void setEmojiOnButtonImageSource(const QString &value);
    void setVmSendOnButtonImageSource(const QString &value);
    void setMicOnButtonImageSource(const QString &value);
    void setStopRecOnButtonImageSource(const QString &value);
    void setDelRecOnButtonImageSource(const QString &value);
    // Each of the eight recDots setters changes one image. To swap the set, call all eight; an
    // animation that is running meanwhile can show old and new images mixed.
    void setRecDots1ImageSource(const QString &value);
    void setRecDots2ImageSource(const QString &value);
    void setRecDots3ImageSource(const QString &value);
    void setRecDots4ImageSource(const QString &value);
    void setRecDots5ImageSource(const QString &value);
    void setRecDots6ImageSource(const QString &value);
    void setRecDots7ImageSource(const QString &value);
    void setRecDots8ImageSource(const QString &value);
    void setToolTipLipImageSource(const QString &value);
    void setPopupLipImageSource(const QString &value);
    // The vmLoading setters, like the recDots ones, take no index. The number is part of the name,
    // so a loop over them has to go through property names or a table of member pointers.
    void setVmLoading1ImgSrc(const QString &value);
    void setVmLoading2ImgSrc(const QString &value);
    void setVmLoading3ImgSrc(const QString &value);
    void setVmLoading4ImgSrc(const QString &value);
    void setVmLoading5ImgSrc(const QString &value);
    void setVmLoading6ImgSrc(const QString &value);
    void setVmLoading7ImgSrc(const QString &value);
    void setVmLoading8ImgSrc(const QString &value);
    void setVmMsgBubblePlayBtnImgSrc(const QString &value);
    void setVmMsgBubblePlayingBtnImgSrc(const QString &value);
    void setAvMsgBubblePhoneOffHookImgSrc(const QString &value);
    void setAvMsgBubblePhoneOnHookImgSrc(const QString &value);
    void setAvMsgBubblePhoneBgImgSrc(const QString &value);
    // The value is a string that the screen resolves. Whether it names an existing image is not
    // checked, so a wrong path is stored and signalled like a right one.
    void setFileMsgBubbleThumbnailImgSrc(const QString &value);
    void setFileMsgBubbleDownloadBtnImgSrc(const QString &value);
    void setChatMsgBubbleStatusStarOffImgSrc(const QString &value);
    void setChatMsgBubbleStatusStarOnImgSrc(const QString &value);
    void setChatMsgBubbleStatusCheckImgSrc(const QString &value);
    void setChatMsgBubbleLockImgSrc(const QString &value);
    void setScreenshotMsgBubbleMenuOnImgSrc(const QString &value);
    void setChatMsgScrollBtnImgSrc(const QString &value);
    void setChatMsgScrollBtnBgImgSrc(const QString &value);
    // The four lip setters are independent. Writing a new fill without the matching line leaves
    // two shapes that do not fit together.
    void setMsgBubbleLipLeftFillImgSrc(const QString &value);
    void setMsgBubbleLipRightFillImgSrc(const QString &value);
    void setMsgBubbleLipLeftLineImgSrc(const QString &value);
    void setMsgBubbleLipRightLineImgSrc(const QString &value);
    void setChatMsgAreaBgImgSrc(const QString &value);
    void setVmEntryMicBtnImgSrc(const QString &value);
    void setVmEntryStopRecordBtnImgSrc(const QString &value);
    void setVmEntryStopRecordBtnBgImgSrc(const QString &value);
    void setVmEntryPlayBtnImgSrc(const QString &value);
    void setVmEntryPlayBtnBgImgSrc(const QString &value);
    void setVmEntryPauseBtnImgSrc(const QString &value);
    void setVmEntryPauseBtnBgImgSrc(const QString &value);
    void setVmEntryDelRecBtnImgSrc(const QString &value);
    void setVmEntryDelRecBtnBgImgSrc(const QString &value);
    void setVmEntrySendBtnImgSrc(const QString &value);
    void setMsgEntryPaperclipBtnImgSrc(const QString &value);
    void setMsgEntryEmojiBtnImgSrc(const QString &value);
    void setHdrRoomParticipantsImgSrc(const QString &value);
    // Distinct from setConvoActionButtonImageSource. Where a look is changed from code, pick the
    // setter by the property the screen reads, as both calls succeed silently.
    void setHdrConvoActionBtnImgSrc(const QString &value);
    void setHdrNotifyBtnImgSrc(const QString &value);
    void setHdrBorBtnImgSrc(const QString &value);
    void setHdrTtlBtnImgSrc(const QString &value);
    void setHdrCallingBtnImgSrc(const QString &value);
    void setHdrCallingBtnBgImgSrc(const QString &value);
    void setHdrSearchBtnImgSrc(const QString &value);
    void setHdrSearchBtnBgImgSrc(const QString &value);
    void setHdrConvoActionBtnOnImgSrc(const QString &value);
    void setHdrPopupMenuLipLineImgSrc(const QString &value);
    void setHdrPopupMenuLipFillImgSrc(const QString &value);
    void setHdrToolTipLipLineImgSrc(const QString &value);
    void setHdrToolTipLipFillImgSrc(const QString &value);
    void setSnMenuArrowImgSrc(const QString &value);
    void setSnAddRoomBtnImgSrc(const QString &value);
    void setSnCloseSearchBtnImgSrc(const QString &value);
    void setSnDelRoomBtnImgSrc(const QString &value);
    // The last image setter. The setters after it are the ones that palette bindings call as well.
    void setSnSyncingBadgeImgSrc(const QString &value);
    // The colour setters have two callers: code that writes the property directly, and the lambda
    // made in rebindColor. They cannot tell which it was, so a direct write does not end the
    // binding, and the next change of the palette colour replaces the written value.
    void setChatMsgBubbleSearchHighlightBorderColor(const QString &value);
    // Setters of this shape, one const QString reference and no result, are what the type
    // ColorSetter accepts. Changing the signature of one would stop it from being passed to
    // rebindColor.
    void setChatMsgBubbleSearchHighlightBgColor(const QString &value);
    // Values are compared as text, not as colours: writing "white" over "#ffffff" counts as a
    // change and signals, although both name the same colour.
    void setChatMsgBubbleBorderColor(const QString &value);
    void setChatMsgBubbleBgColor(const QString &value);
    void setChatMsgBubbleSelfBorderColor(const QString &value);
    void setChatMsgBubbleSelfBgColor(const QString &value);
    void setChatMsgBubbleStatusTextColor(const QString &value);
    void setChatMsgBubbleStatusResendTextColor(const QString &value);
    void setChatMsgBubbleStatusDiscardTextColor(const QString &value);
    void setChatMsgBubbleLockTextColor(const QString &value);
    void setChatMsgBubbleLockColor(const QString &value);
    void setChatMsgBubbleStatusCheckColor(const QString &value);
    void setChatMsgBubbleStatusStarOffColor(const QString &value);
    void setChatMsgBubbleStatusStarOnColor(const QString &value);
    void setChatMsgBubbleStatusStarRollColor(const QString &value);
    // An example of how long a direct write holds: write "#102030" here, and the property keeps it
    // while other palette colours change. As soon as the palette signals a change of the colour
    // bound to this property, the palette's value takes its place.
    void setScreenshotMsgBubbleBorderColor(const QString &value);
    void setScreenshotMsgBubbleBgColor(const QString &value);
    void setScreenshotMsgBubbleSenderLabelTextColor(const QString &value);
    void setScreenshotMsgBubbleMenuOnColor(const QString &value);
    void setScreenshotMsgBubbleMenuOffColor(const QString &value);
    void setVmMsgBubblePlayTimerTextColor(const QString &value);
    void setVmMsgBubblePlayProgressFgColor(const QString &value);
    void setVmMsgBubblePlayProgressBgColor(const QString &value);
    void setVmMsgBubblePlayBtnOnColor(const QString &value);
    void setVmMsgBubblePlayBtnOffColor(const QString &value);
    void setMsgSelfAvatarTextColor(const QString &value);
    void setMsgAvatarTextColor(const QString &value);
    void setMsgBubbleTextColor(const QString &value);
    void setMsgBubbleSelectedTextColor(const QString &value);
    void setMsgBubbleSelectionColor(const QString &value);
    void setAvMsgBubbleCallStartColor(const QString &value);
    void setAvMsgBubbleCallEndColor(const QString &value);
    void setAvMsgBubbleCallMsgLine1TextColor(const QString &value);
    void setAvMsgBubbleCallMsgLine2TextColor(const QString &value);
    void setAvMsgBubbleCallDurationTextColor(const QString &value);
    void setAvMsgBubbleJoinCallTextColor(const QString &value);
    void setAvMsgBubbleJoinCallRollTextColor(const QString &value);
    void setAvMsgBubblePhoneOffHookColor(const QString &value);
    void setAvMsgBubblePhoneOnHookColor(const QString &value);
    void setAvMsgBubblePhoneOffHookBgColor(const QString &value);
    void setAvMsgBubblePhoneOnHookBgColor(const QString &value);
    void setFileMsgBubbleOuterRecBorderColor(const QString &value);
    void setFileMsgBubbleOuterRecBgColor(const QString &value);
    void setFileMsgBubbleExtTextColor(const QString &value);
    void setFileMsgBubbleFilenameTextColor(const QString &value);
    void setFileMsgBubbleFileinfoTextColor(const QString &value);
    void setFileMsgBubbleDownloadBtnOnColor(const QString &value);
    void setFileMsgBubbleDownloadBtnOffColor(const QString &value);
    void setFileMsgBubbleDownloadBtnBgColor(const QString &value);
    // To change a colour for good, change the palette colour or the binding and not the property;
    // a write here is undone by the next change of the source.
    void setFileMsgBubbleDownloadBtnBorderColor(const QString &value);
    void setFileMsgBubbleThumbnailColor(const QString &value);
    void setChatMsgListDateSepBgColor(const QString &value);
    void setChatMsgListDateHeaderTextColor(const QString &value);
    void setChatMsgScrollBtnOnColor(const QString &value);
    void setChatMsgScrollBtnColor(const QString &value);
    void setChatMsgScrollBtnOnBgColor(const QString &value);
    void setChatMsgScrollBtnBgColor(const QString &value);
    void setCtrlMsgTextColor(const QString &value);
    void setChatMsgAreaBgColor(const QString &value);
    void setMsgInputSepColor(const QString &value);
    void setMsgInputContainerBorderColor(const QString &value);
    void setMsgInputContainerBgColor(const QString &value);
    void setVmEntryRecordBarBorderColor(const QString &value);
    void setVmEntryRecordBarBgColor(const QString &value);
    void setVmEntryRecordBarLabelTextColor(const QString &value);
    void setVmEntryTimerDisplayTextColor(const QString &value);
    void setVmEntryMicBtnOnColor(const QString &value);
    void setVmEntryMicBtnOffColor(const QString &value);
    void setVmEntryStopRecordBtnOnColor(const QString &value);
    void setVmEntryStopRecordBtnOffColor(const QString &value);
    void setVmEntryStopRecordBtnOnBgColor(const QString &value);
    // Off and Bg are the only words that set this setter apart from its three neighbours, and all
    // four take the same argument type.
    void setVmEntryStopRecordBtnOffBgColor(const QString &value);
    void setVmEntryPlayBtnOnColor(const QString &value);
    void setVmEntryPlayBtnOffColor(const QString &value);
    void setVmEntryPlayBtnOnBgColor(const QString &value);
    void setVmEntryPlayBtnOffBgColor(const QString &value);
    void setVmEntryPauseBtnOnColor(const QString &value);
    void setVmEntryPauseBtnOffColor(const QString &value);
    void setVmEntryPauseBtnOnBgColor(const QString &value);
    void setVmEntryPauseBtnOffBgColor(const QString &value);
    void setVmEntryDelRecBtnOnColor(const QString &value);
    void setVmEntryDelRecBtnOffColor(const QString &value);
    void setVmEntryDelRecBtnOnBgColor(const QString &value);
    void setVmEntryDelRecBtnOffBgColor(const QString &value);
    void setVmEntryPlayBarBorderColor(const QString &value);
    void setVmEntryPlayBarBgColor(const QString &value);
    void setVmEntryPlayProgressFgColor(const QString &value);
    void setVmEntryPlayProgressBgColor(const QString &value);
    void setVmEntryPlayTimerTextColor(const QString &value);
    void setVmEntrySendBtnOnColor(const QString &value);
    void setVmEntrySendBtnOffColor(const QString &value);
    void setMsgEntryPaperclipBtnOnColor(const QString &value);
    void setMsgEntryPaperclipBtnOffColor(const QString &value);
    void setMsgEntryEmojiBtnOnColor(const QString &value);
    void setMsgEntryEmojiBtnOffColor(const QString &value);
    void setMsgEntryTextColor(const QString &value);
    void setMsgEntrySelectedTextColor(const QString &value);
    void setMsgEntrySelectionColor(const QString &value);
    void setMsgEntryCursorColor(const QString &value);
    // In a theme switch this is reached from inside the palette's load call: the palette signals,
    // the lambda reads the new colour and calls the setter, and the change signal goes out from
    // there. A slow handler of the signal therefore delays the whole switch.
    void setHdrBgColor(const QString &value);
    void setHdrBtnTextColor(const QString &value);
    void setHdrBtnSepLineColor(const QString &value);
    void setHdrConvoActionBtnColor(const QString &value);
    void setHdrConvoActionBtnBgColor(const QString &value);
    void setHdrNotifyBtnTextColor(const QString &value);
    void setHdrNotifyBtnColor(const QString &value);
    void setHdrNotifyBtnBgColor(const QString &value);
    void setHdrBorBtnTextColor(const QString &value);
    void setHdrBorBtnColor(const QString &value);
    void setHdrBorBtnBgColor(const QString &value);
    void setHdrTtlBtnTextColor(const QString &value);
    void setHdrTtlBtnColor(const QString &value);
    void setHdrTtlBtnBgColor(const QString &value);
    void setHdrCallingBtnColor(const QString &value);
    void setHdrCallingBtnBgColor(const QString &value);
    void setHdrSearchBtnColor(const QString &value);
    void setHdrSearchBtnBgColor(const QString &value);
    // The on colours are not touched by writes to the plain ones. Code that recolours a header
    // button directly has to call both setters or the button changes back in look when its state
    // changes.
    void setHdrConvoActionBtnOnColor(const QString &value);
    void setHdrConvoActionBtnOnBgColor(const QString &value);
    void setHdrNotifyBtnOnTextColor(const QString &value);
    void setHdrNotifyBtnOnColor(const QString &value);
    void setHdrNotifyBtnOnBgColor(const QString &value);
    void setHdrBorBtnOnTextColor(const QString &value);
    void setHdrBorBtnOnColor(const QString &value);
    void setHdrBorBtnOnBgColor(const QString &value);
    void setHdrTtlBtnOnTextColor(const QString &value);
    void setHdrTtlBtnOnColor(const QString &value);
    void setHdrTtlBtnOnBgColor(const QString &value);
    void setHdrCallingBtnOnColor(const QString &value);
    void setHdrCallingBtnOnBgColor(const QString &value);
    void setHdrSearchBtnOnColor(const QString &value);
    void setHdrSearchBtnOnBgColor(const QString &value);
    void setHdrRoomNameTextColor(const QString &value);
    void setHdrRoomDescriptionTextColor(const QString &value);
    void setHdrRoomParticipantsImgColor(const QString &value);
    void setHdrRoomParticipantsTextColor(const QString &value);
    void setHdrPopupMenuHeaderBgColor(const QString &value);
    void setHdrPopupMenuHeaderTextColor(const QString &value);
    void setHdrPopupMenuItemBgColor(const QString &value);
    void setHdrPopupMenuItemTextColor(const QString &value);
    void setHdrPopupMenuItemOnBgColor(const QString &value);
    void setHdrPopupMenuItemOnTextColor(const QString &value);
    void setHdrPopupMenuItemSepColor(const QString &value);
    void setHdrPopupMenuBorderColor(const QString &value);
    void setHdrPopupMenuBorderDropShadowColor(const QString &value);
    void setHdrPopupMenuCheckOuterCircleColor(const QString &value);
    void setHdrPopupMenuCheckInnerCircleColor(const QString &value);
    // Sets the text of the selected item; there is no matching setter for a selected background.
    void setHdrPopupMenuItemSelTextColor(const QString &value);
    void setHdrToolTipBgColor(const QString &value);
    void setHdrToolTipBorderColor(const QString &value);
    void setHdrToolTipTextColor(const QString &value);
    void setHdrToolTipDropShadowColor(const QString &value);
    void setSnHeaderBgColor(const QString &value);
    void setSnHeaderUserNameTextColor(const QString &value);
    void setSnHeaderNetworkNameTextColor(const QString &value);
    void setSnHeaderMenuArrowColor(const QString &value);
    void setSnHeaderMenuArrowOnColor(const QString &value);
    void setSnSectionLineSepBgColor(const QString &value);
    void setSnSectionHeaderTextColor(const QString &value);
    void setSnSectionHeaderOnTextColor(const QString &value);
    void setSnSectionHeaderBgColor(const QString &value);
    void setSnSectionHeaderOnBgColor(const QString &value);
    void setSnSectionSearchEntryTextColor(const QString &value);
    void setSnSectionSearchEntryBorderColor(const QString &value);
    void setSnSectionSearchEntryBgColor(const QString &value);
    void setSnSectionSearchEntryOnTextColor(const QString &value);
    void setSnSectionSearchEntryOnBorderColor(const QString &value);
    void setSnSectionSearchEntryOnBgColor(const QString &value);
    void setSnSectionAddRoomIconColor(const QString &value);
    void setSnSectionAddRoomIconOnColor(const QString &value);
    void setSnSectionHdrToolTipTextColor(const QString &value);
    void setSnSectionHdrToolTipBgColor(const QString &value);
    void setSnSectionHdrToolTipBorderColor(const QString &value);
    void setSnSearchResListBorderColor(const QString &value);
    void setSnSearchResItemTextColor(const QString &value);
    void setSnSearchResItemBgColor(const QString &value);
    void setSnSearchResItemLineSepBgColor(const QString &value);
    void setSnSearchResItemOnTextColor(const QString &value);
    void setSnSearchResItemOnBgColor(const QString &value);
    void setSnSearchScrollBarBgColor(const QString &value);
    void setSnSearchEntryCloseColor(const QString &value);
    void setSnListAreaBgColor(const QString &value);
    void setSnListAreaScrollBarBgColor(const QString &value);
    // Independent of setSnListAreaScrollBarBgColor: no pressed shade is worked out from the plain
    // colour.
    void setSnListAreaScrollBarPressedBgColor(const QString &value);
    void setSnListItemTextColor(const QString &value);
    void setSnListItemBgColor(const QString &value);
    void setSnListItemOnTextColor(const QString &value);
    void setSnListItemOnBgColor(const QString &value);
    void setSnListItemSelTextColor(const QString &value);
    void setSnListItemSelBgColor(const QString &value);
    void setSnListItemDelBtnFgColor(const QString &value);
    void setSnListItemDelBtnBorderColor(const QString &value);
    void setSnListItemDelBtnBgColor(const QString &value);
    void setSnListItemDelBtnOnFgColor(const QString &value);
    void setSnListItemDelBtnOnBgColor(const QString &value);
    void setSnListItemCountBadgeTextColor(const QString &value);
    void setSnListItemCountBadgeBgColor(const QString &value);
    void setSnBuildLabelTextColor(const QString &value);
    void setSnRecvStatusTextColor(const QString &value);
    void setSnRecvStatusOnlineBgColor(const QString &value);
    void setSnRecvStatusOfflineBgColor(const QString &value);
    void setSnSyncingBadgeFgColor(const QString &value);
    void setSnSyncingBadgeBgColor(const QString &value);
    // The last of the 204 colour setters, which appear in the same order as the getters, signals,
    // fields and binding handles. Keeping that order makes it possible to check one list against
    // another.
    void setSnSyncingBadgeBorderColor(const QString &value);
    // Takes a bool and so does not match ColorSetter: the flag cannot be bound to a palette. Both
    // loaders call this after the five palettes are loaded, so whoever reacts to the flag finds
    // the palettes already in the new theme.
    void setTestDarkThemeOn(bool value);

    // Puts the five palettes back to the light set one after another and then clears the flag.
    // Bound colours change while this runs, so during the call some may already be light while
    // others are still dark; testDarkThemeOnChanged marks the end. The image properties are left
    // as they are.
    Q_INVOKABLE void loadDefaultLightTheme();
    // The counterpart of the light loader, with the same palettes in the same order and the flag
    // set to true at the end. Calling it when the flag is already true loads the palettes again
    // but sends no signal for the flag, since its value does not differ.
    Q_INVOKABLE void loadDefaultDarkTheme();

signals:
    // The change signals carry no value, so a receiver has to read the property when it is told.
    // After several quick writes a queued receiver reads the latest value each time and not the
    // one that caused the particular signal.
    void roomParticipantsIconSourceChanged();
    void convoActionButtonImageSourceChanged();
    // Here and in the ones below the words Source and Image stand in the other order than in the
    // property name. Renaming such a signal means changing its NOTIFY entry and each C++ connect
    // with it.
    void notifyButtonSourceImageChanged();
    void borButtonSourceImageChanged();
    void ttlButtonSourceImageChanged();
    void callingButtonSourceImageChanged();
    void searchButtonSourceImageChanged();
    // This one and roomParticipantsIconSourceChanged keep the words of their properties; the five
    // OnSourceImageChanged signals after it do not.
    void convoActionButtonImageOnSourceChanged();
    void notifyButtonOnSourceImageChanged();
    void borButtonOnSourceImageChanged();
    void ttlButtonOnSourceImageChanged();
    void callingButtonOnSourceImageChanged();
    void searchButtonOnSourceImageChanged();
    // Belongs to vmMsgEntryPlayButtonImageSource. The very similar
    // vmMsgEntryPlayOnButtonSourceImageChanged below belongs to the on image, so a receiver that
    // shows both needs both signals.
    void vmMsgEntryPlayButtonSourceImageChanged();
    void vmMsgEntryPauseButtonSourceImageChanged();
    void paperclipButtonSourceImageChanged();
    void emojiButtonImageSourceChanged();
    void vmSendButtonImageSourceChanged();
    void micButtonImageSourceChanged();
    void stopRecButtonImageSourceChanged();
    void delRecButtonImageSourceChanged();
    void vmMsgEntryPlayOnButtonSourceImageChanged();
    void vmMsgEntryPauseOnButtonSourceImageChanged();
    void paperclipOnButtonSourceImageChanged();
    // Belongs to emojiOnButtonImageSource, despite the place of the word On. Connecting a handler
    // by guessing emojiOnButtonImageSourceChanged does not compile with the pointer syntax, and
    // with the string syntax fails at run time with a warning.
    void emojiButtonOnImageSourceChanged();
    void vmSendOnButtonImageSourceChanged();
    void micOnButtonImageSourceChanged();
    void stopRecOnButtonImageSourceChanged();
    void delRecOnButtonImageSourceChanged();
    // Eight signals for eight images, with no common one for the set. A receiver that rebuilds the
    // whole animation on each of them does so up to eight times when the set is replaced.
    void recDots1ImageSourceChanged();
    void recDots2ImageSourceChanged();
    void recDots3ImageSourceChanged();
    void recDots4ImageSourceChanged();
    void recDots5ImageSourceChanged();
    void recDots6ImageSourceChanged();
    void recDots7ImageSourceChanged();
    void recDots8ImageSourceChanged();
    // Together with popupLipSourceImageChanged the last signal whose words differ from the
    // property name; from vmLoading1ImgSrcChanged on, the name is the property plus Changed.
    void toolTipLipSourceImageChanged();
    void popupLipSourceImageChanged();
    // From here to snSyncingBadgeImgSrcChanged a signal means a direct write or a default set at
    // the start, as no theme load changes these images.
    void vmLoading1ImgSrcChanged();
    void vmLoading2ImgSrcChanged();
    void vmLoading3ImgSrcChanged();
    void vmLoading4ImgSrcChanged();
    void vmLoading5ImgSrcChanged();
    void vmLoading6ImgSrcChanged();
    void vmLoading7ImgSrcChanged();
    void vmLoading8ImgSrcChanged();
    void vmMsgBubblePlayBtnImgSrcChanged();
    void vmMsgBubblePlayingBtnImgSrcChanged();
    void avMsgBubblePhoneOffHookImgSrcChanged();
    void avMsgBubblePhoneOnHookImgSrcChanged();
    void avMsgBubblePhoneBgImgSrcChanged();
    void fileMsgBubbleThumbnailImgSrcChanged();
    void fileMsgBubbleDownloadBtnImgSrcChanged();
    void chatMsgBubbleStatusStarOffImgSrcChanged();
    void chatMsgBubbleStatusStarOnImgSrcChanged();
    void chatMsgBubbleStatusCheckImgSrcChanged();
    void chatMsgBubbleLockImgSrcChanged();
    void screenshotMsgBubbleMenuOnImgSrcChanged();
    void chatMsgScrollBtnImgSrcChanged();
    void chatMsgScrollBtnBgImgSrcChanged();
    void msgBubbleLipLeftFillImgSrcChanged();
    void msgBubbleLipRightFillImgSrcChanged();
    void msgBubbleLipLeftLineImgSrcChanged();
    void msgBubbleLipRightLineImgSrcChanged();
    void chatMsgAreaBgImgSrcChanged();
    void vmEntryMicBtnImgSrcChanged();
    void vmEntryStopRecordBtnImgSrcChanged();
    void vmEntryStopRecordBtnBgImgSrcChanged();
    void vmEntryPlayBtnImgSrcChanged();
    void vmEntryPlayBtnBgImgSrcChanged();
    void vmEntryPauseBtnImgSrcChanged();
    void vmEntryPauseBtnBgImgSrcChanged();
    void vmEntryDelRecBtnImgSrcChanged();
    void vmEntryDelRecBtnBgImgSrcChanged();
    void vmEntrySendBtnImgSrcChanged();
    void msgEntryPaperclipBtnImgSrcChanged();
    void msgEntryEmojiBtnImgSrcChanged();
    void hdrRoomParticipantsImgSrcChanged();
    void hdrConvoActionBtnImgSrcChanged();
    void hdrNotifyBtnImgSrcChanged();
    void hdrBorBtnImgSrcChanged();
    void hdrTtlBtnImgSrcChanged();
    void hdrCallingBtnImgSrcChanged();
    void hdrCallingBtnBgImgSrcChanged();
    void hdrSearchBtnImgSrcChanged();
    void hdrSearchBtnBgImgSrcChanged();
    void hdrConvoActionBtnOnImgSrcChanged();
    void hdrPopupMenuLipLineImgSrcChanged();
    void hdrPopupMenuLipFillImgSrcChanged();
    void hdrToolTipLipLineImgSrcChanged();
    void hdrToolTipLipFillImgSrcChanged();
    void snMenuArrowImgSrcChanged();
    void snAddRoomBtnImgSrcChanged();
    void snCloseSearchBtnImgSrcChanged();
    void snDelRoomBtnImgSrcChanged();
    void snSyncingBadgeImgSrcChanged();
    // The colour signals fire for direct writes and for palette changes alike, and they do not say
    // which it was. A theme switch can set off a long run of them, one for each bound colour whose
    // text changes, so handlers should be cheap.
    void chatMsgBubbleSearchHighlightBorderColorChanged();
    void chatMsgBubbleSearchHighlightBgColorChanged();
    void chatMsgBubbleBorderColorChanged();
    void chatMsgBubbleBgColorChanged();
    void chatMsgBubbleSelfBorderColorChanged();
    void chatMsgBubbleSelfBgColorChanged();
    void chatMsgBubbleStatusTextColorChanged();
    void chatMsgBubbleStatusResendTextColorChanged();
    void chatMsgBubbleStatusDiscardTextColorChanged();
    void chatMsgBubbleLockTextColorChanged();
    void chatMsgBubbleLockColorChanged();
    void chatMsgBubbleStatusCheckColorChanged();
    void chatMsgBubbleStatusStarOffColorChanged();
    void chatMsgBubbleStatusStarOnColorChanged();
    void chatMsgBubbleStatusStarRollColorChanged();
    void screenshotMsgBubbleBorderColorChanged();
    void screenshotMsgBubbleBgColorChanged();
    void screenshotMsgBubbleSenderLabelTextColorChanged();
    // Sent for the on colour alone; a switch of the menu from off to on sends nothing, as that
    // state is not held here.
    void screenshotMsgBubbleMenuOnColorChanged();
    void screenshotMsgBubbleMenuOffColorChanged();
    void vmMsgBubblePlayTimerTextColorChanged();
    void vmMsgBubblePlayProgressFgColorChanged();
    void vmMsgBubblePlayProgressBgColorChanged();
    void vmMsgBubblePlayBtnOnColorChanged();
    void vmMsgBubblePlayBtnOffColorChanged();
    void msgSelfAvatarTextColorChanged();
    void msgAvatarTextColorChanged();
    void msgBubbleTextColorChanged();
    void msgBubbleSelectedTextColorChanged();
    void msgBubbleSelectionColorChanged();
    void avMsgBubbleCallStartColorChanged();
    void avMsgBubbleCallEndColorChanged();
    void avMsgBubbleCallMsgLine1TextColorChanged();
    void avMsgBubbleCallMsgLine2TextColorChanged();
    void avMsgBubbleCallDurationTextColorChanged();
    void avMsgBubbleJoinCallTextColorChanged();
    void avMsgBubbleJoinCallRollTextColorChanged();
    void avMsgBubblePhoneOffHookColorChanged();
    void avMsgBubblePhoneOnHookColorChanged();
    void avMsgBubblePhoneOffHookBgColorChanged();
    void avMsgBubblePhoneOnHookBgColorChanged();
    void fileMsgBubbleOuterRecBorderColorChanged();
    void fileMsgBubbleOuterRecBgColorChanged();
    void fileMsgBubbleExtTextColorChanged();
    void fileMsgBubbleFilenameTextColorChanged();
    void fileMsgBubbleFileinfoTextColorChanged();
    void fileMsgBubbleDownloadBtnOnColorChanged();
    void fileMsgBubbleDownloadBtnOffColorChanged();
    void fileMsgBubbleDownloadBtnBgColorChanged();
    void fileMsgBubbleDownloadBtnBorderColorChanged();
    void fileMsgBubbleThumbnailColorChanged();
    void chatMsgListDateSepBgColorChanged();
    void chatMsgListDateHeaderTextColorChanged();
    void chatMsgScrollBtnOnColorChanged();
    void chatMsgScrollBtnColorChanged();
    void chatMsgScrollBtnOnBgColorChanged();
    void chatMsgScrollBtnBgColorChanged();
    void ctrlMsgTextColorChanged();
    void chatMsgAreaBgColorChanged();
    void msgInputSepColorChanged();
    void msgInputContainerBorderColorChanged();
    void msgInputContainerBgColorChanged();
    void vmEntryRecordBarBorderColorChanged();
    void vmEntryRecordBarBgColorChanged();
    void vmEntryRecordBarLabelTextColorChanged();
    void vmEntryTimerDisplayTextColorChanged();
    void vmEntryMicBtnOnColorChanged();
    void vmEntryMicBtnOffColorChanged();
    void vmEntryStopRecordBtnOnColorChanged();
    void vmEntryStopRecordBtnOffColorChanged();
    void vmEntryStopRecordBtnOnBgColorChanged();
    void vmEntryStopRecordBtnOffBgColorChanged();
    void vmEntryPlayBtnOnColorChanged();
    void vmEntryPlayBtnOffColorChanged();
    void vmEntryPlayBtnOnBgColorChanged();
    void vmEntryPlayBtnOffBgColorChanged();
    void vmEntryPauseBtnOnColorChanged();
    void vmEntryPauseBtnOffColorChanged();
    void vmEntryPauseBtnOnBgColorChanged();
    void vmEntryPauseBtnOffBgColorChanged();
    void vmEntryDelRecBtnOnColorChanged();
    void vmEntryDelRecBtnOffColorChanged();
    void vmEntryDelRecBtnOnBgColorChanged();
    void vmEntryDelRecBtnOffBgColorChanged();
    void vmEntryPlayBarBorderColorChanged();
    void vmEntryPlayBarBgColorChanged();
    void vmEntryPlayProgressFgColorChanged();
    void vmEntryPlayProgressBgColorChanged();
    void vmEntryPlayTimerTextColorChanged();
    void vmEntrySendBtnOnColorChanged();
    void vmEntrySendBtnOffColorChanged();
    void msgEntryPaperclipBtnOnColorChanged();
    void msgEntryPaperclipBtnOffColorChanged();
    void msgEntryEmojiBtnOnColorChanged();
    void msgEntryEmojiBtnOffColorChanged();
    void msgEntryTextColorChanged();
    void msgEntrySelectedTextColorChanged();
    void msgEntrySelectionColorChanged();
    void msgEntryCursorColorChanged();
    // A palette colour may feed several properties, and each of them signals by itself. A handler
    // on this signal should not expect the other header colours to have changed already, as the
    // order follows the order in which the bindings run.
    void hdrBgColorChanged();
    void hdrBtnTextColorChanged();
    void hdrBtnSepLineColorChanged();
    void hdrConvoActionBtnColorChanged();
    void hdrConvoActionBtnBgColorChanged();
    void hdrNotifyBtnTextColorChanged();
    void hdrNotifyBtnColorChanged();
    void hdrNotifyBtnBgColorChanged();
    void hdrBorBtnTextColorChanged();
    void hdrBorBtnColorChanged();
    void hdrBorBtnBgColorChanged();
    void hdrTtlBtnTextColorChanged();
    void hdrTtlBtnColorChanged();
    void hdrTtlBtnBgColorChanged();
    void hdrCallingBtnColorChanged();
    void hdrCallingBtnBgColorChanged();
    void hdrSearchBtnColorChanged();
    void hdrSearchBtnBgColorChanged();
    void hdrConvoActionBtnOnColorChanged();
    void hdrConvoActionBtnOnBgColorChanged();
    void hdrNotifyBtnOnTextColorChanged();
    void hdrNotifyBtnOnColorChanged();
    void hdrNotifyBtnOnBgColorChanged();
    void hdrBorBtnOnTextColorChanged();
    void hdrBorBtnOnColorChanged();
    void hdrBorBtnOnBgColorChanged();
    void hdrTtlBtnOnTextColorChanged();
    void hdrTtlBtnOnColorChanged();
    void hdrTtlBtnOnBgColorChanged();
    void hdrCallingBtnOnColorChanged();
    void hdrCallingBtnOnBgColorChanged();
    void hdrSearchBtnOnColorChanged();
    void hdrSearchBtnOnBgColorChanged();
    void hdrRoomNameTextColorChanged();
    void hdrRoomDescriptionTextColorChanged();
    void hdrRoomParticipantsImgColorChanged();
    void hdrRoomParticipantsTextColorChanged();
    void hdrPopupMenuHeaderBgColorChanged();
    void hdrPopupMenuHeaderTextColorChanged();
    void hdrPopupMenuItemBgColorChanged();
    void hdrPopupMenuItemTextColorChanged();
    void hdrPopupMenuItemOnBgColorChanged();
    void hdrPopupMenuItemOnTextColorChanged();
    void hdrPopupMenuItemSepColorChanged();
    void hdrPopupMenuBorderColorChanged();
    void hdrPopupMenuBorderDropShadowColorChanged();
    void hdrPopupMenuCheckOuterCircleColorChanged();
    void hdrPopupMenuCheckInnerCircleColorChanged();
    void hdrPopupMenuItemSelTextColorChanged();
    void hdrToolTipBgColorChanged();
    void hdrToolTipBorderColorChanged();
    void hdrToolTipTextColorChanged();
    void hdrToolTipDropShadowColorChanged();
    // Says that one colour changed and not that a theme was loaded. For work that should be done
    // once for each switch, testDarkThemeOnChanged is the signal to use.
    void snHeaderBgColorChanged();
    void snHeaderUserNameTextColorChanged();
    void snHeaderNetworkNameTextColorChanged();
    void snHeaderMenuArrowColorChanged();
    void snHeaderMenuArrowOnColorChanged();
    void snSectionLineSepBgColorChanged();
    void snSectionHeaderTextColorChanged();
    void snSectionHeaderOnTextColorChanged();
    void snSectionHeaderBgColorChanged();
    void snSectionHeaderOnBgColorChanged();
    void snSectionSearchEntryTextColorChanged();
    void snSectionSearchEntryBorderColorChanged();
    void snSectionSearchEntryBgColorChanged();
    void snSectionSearchEntryOnTextColorChanged();
    void snSectionSearchEntryOnBorderColorChanged();
    void snSectionSearchEntryOnBgColorChanged();
    void snSectionAddRoomIconColorChanged();
    void snSectionAddRoomIconOnColorChanged();
    void snSectionHdrToolTipTextColorChanged();
    void snSectionHdrToolTipBgColorChanged();
    void snSectionHdrToolTipBorderColorChanged();
    void snSearchResListBorderColorChanged();
    void snSearchResItemTextColorChanged();
    void snSearchResItemBgColorChanged();
    void snSearchResItemLineSepBgColorChanged();
    void snSearchResItemOnTextColorChanged();
    void snSearchResItemOnBgColorChanged();
    void snSearchScrollBarBgColorChanged();
    void snSearchEntryCloseColorChanged();
    void snListAreaBgColorChanged();
    void snListAreaScrollBarBgColorChanged();
    void snListAreaScrollBarPressedBgColorChanged();
    void snListItemTextColorChanged();
    void snListItemBgColorChanged();
    void snListItemOnTextColorChanged();
    void snListItemOnBgColorChanged();
    void snListItemSelTextColorChanged();
    void snListItemSelBgColorChanged();
    void snListItemDelBtnFgColorChanged();
    void snListItemDelBtnBorderColorChanged();
    void snListItemDelBtnBgColorChanged();
    void snListItemDelBtnOnFgColorChanged();
    void snListItemDelBtnOnBgColorChanged();
    void snListItemCountBadgeTextColorChanged();
    void snListItemCountBadgeBgColorChanged();
    void snBuildLabelTextColorChanged();
    void snRecvStatusTextColorChanged();
    void snRecvStatusOnlineBgColorChanged();
    void snRecvStatusOfflineBgColorChanged();
    void snSyncingBadgeFgColorChanged();
    void snSyncingBadgeBgColorChanged();
    void snSyncingBadgeBorderColorChanged();
    // Sent after the palettes have been loaded when a loader changes the flag. A reload of the
    // theme that is already on gives no signal, so this cannot be used to notice that colours were
    // reset to the defaults of the same theme.
    void testDarkThemeOnChanged();

private:
    using PaletteSignal = void (TovraColorPalatte::*)();
    using PaletteReader = QString (TovraColorPalatte::*)() const;
    using ColorSetter = void (Branding::*)(const QString &);

    // The first step of the constructor. It is not part of the theme loaders, so images written
    // later survive both of them.
    void setDefaultImages();
    // Runs last in the constructor, after the palettes hold the light set. With the connections
    // made at that point, later palette changes reach the properties; the load just before goes by
    // unnoticed by them.
    void bindPaletteColors();
    // Ties one property to one palette colour. The handle must be the one that belongs to the
    // property of the setter: with another handle, the old connection of this property stays and
    // two palette colours write to it in turn. It only connects and copies no colour, so the
    // property keeps its value until the palette next signals. The palette must not be null, as
    // the lambda reads through it.
    void rebindColor(QMetaObject::Connection &binding, TovraColorPalatte *palette,
        PaletteSignal changed, PaletteReader read, ColorSetter setter);

    // The 97 image fields start as empty strings and stand in the order of their getters. They
    // have no binding handles, which is what sets them apart from the colour fields below.
    QString m_roomParticipantsIconSource;
    QString m_convoActionButtonImageSource;
    QString m_notifyButtonImageSource;
    QString m_borButtonImageSource;
    QString m_ttlButtonImageSource;
    QString m_callingButtonImageSource;
    QString m_searchButtonImageSource;
    // Separate storage for the on image; an empty value here is handed out as it is and is not
    // replaced by the plain image.
    QString m_convoActionButtonImageOnSource;
    QString m_notifyButtonImageOnSource;
    QString m_borButtonImageOnSource;
    QString m_ttlButtonImageOnSource;
    QString m_callingButtonImageOnSource;
    QString m_searchButtonImageOnSource;
    QString m_vmMsgEntryPlayButtonImageSource;
    QString m_vmMsgEntryPauseButtonImageSource;
    QString m_paperclipButtonImageSource;
    QString m_emojiButtonImageSource;
    QString m_vmSendButtonImageSource;
    QString m_micButtonImageSource;
    QString m_stopRecButtonImageSource;
    QString m_delRecButtonImageSource;
    QString m_vmMsgEntryPlayOnButtonImageSource;
    QString m_vmMsgEntryPauseOnButtonImageSource;
    QString m_paperclipOnButtonImageSource;
    QString m_emojiOnButtonImageSource;
    QString m_vmSendOnButtonImageSource;
    QString m_micOnButtonImageSource;
    QString m_stopRecOnButtonImageSource;
    QString m_delRecOnButtonImageSource;
    // Eight plain fields in place of an array, so that each can stand behind a property of its
    // own.
    QString m_recDots1ImageSource;
    QString m_recDots2ImageSource;
    QString m_recDots3ImageSource;
    QString m_recDots4ImageSource;
    QString m_recDots5ImageSource;
    QString m_recDots6ImageSource;
    QString m_recDots7ImageSource;
    QString m_recDots8ImageSource;
    QString m_toolTipLipImageSource;
    QString m_popupLipImageSource;
    // First field of the ImgSrc family. Fields with similar names above hold other values, so
    // check the exact member name when editing a getter or setter.
    QString m_vmLoading1ImgSrc;
    QString m_vmLoading2ImgSrc;
    QString m_vmLoading3ImgSrc;
    QString m_vmLoading4ImgSrc;
    QString m_vmLoading5ImgSrc;
    QString m_vmLoading6ImgSrc;
    QString m_vmLoading7ImgSrc;
    QString m_vmLoading8ImgSrc;
    QString m_vmMsgBubblePlayBtnImgSrc;
    QString m_vmMsgBubblePlayingBtnImgSrc;
    QString m_avMsgBubblePhoneOffHookImgSrc;
    QString m_avMsgBubblePhoneOnHookImgSrc;
    QString m_avMsgBubblePhoneBgImgSrc;
    QString m_fileMsgBubbleThumbnailImgSrc;
    QString m_fileMsgBubbleDownloadBtnImgSrc;
    QString m_chatMsgBubbleStatusStarOffImgSrc;
    QString m_chatMsgBubbleStatusStarOnImgSrc;
    QString m_chatMsgBubbleStatusCheckImgSrc;
    QString m_chatMsgBubbleLockImgSrc;
    QString m_screenshotMsgBubbleMenuOnImgSrc;
    QString m_chatMsgScrollBtnImgSrc;
    QString m_chatMsgScrollBtnBgImgSrc;
    QString m_msgBubbleLipLeftFillImgSrc;
    QString m_msgBubbleLipRightFillImgSrc;
    QString m_msgBubbleLipLeftLineImgSrc;
    QString m_msgBubbleLipRightLineImgSrc;
    // The image counterpart of m_chatMsgAreaBgColor. The two are changed by different paths, this
    // one by its setter and the colour by its binding as well.
    QString m_chatMsgAreaBgImgSrc;
    QString m_vmEntryMicBtnImgSrc;
    QString m_vmEntryStopRecordBtnImgSrc;
    QString m_vmEntryStopRecordBtnBgImgSrc;
    QString m_vmEntryPlayBtnImgSrc;
    QString m_vmEntryPlayBtnBgImgSrc;
    QString m_vmEntryPauseBtnImgSrc;
    QString m_vmEntryPauseBtnBgImgSrc;
    QString m_vmEntryDelRecBtnImgSrc;
    QString m_vmEntryDelRecBtnBgImgSrc;
    QString m_vmEntrySendBtnImgSrc;
    QString m_msgEntryPaperclipBtnImgSrc;
    QString m_msgEntryEmojiBtnImgSrc;
    QString m_hdrRoomParticipantsImgSrc;
    QString m_hdrConvoActionBtnImgSrc;
    QString m_hdrNotifyBtnImgSrc;
    QString m_hdrBorBtnImgSrc;
    QString m_hdrTtlBtnImgSrc;
    QString m_hdrCallingBtnImgSrc;
    QString m_hdrCallingBtnBgImgSrc;
    QString m_hdrSearchBtnImgSrc;
    QString m_hdrSearchBtnBgImgSrc;
    QString m_hdrConvoActionBtnOnImgSrc;
    QString m_hdrPopupMenuLipLineImgSrc;
    QString m_hdrPopupMenuLipFillImgSrc;
    QString m_hdrToolTipLipLineImgSrc;
    QString m_hdrToolTipLipFillImgSrc;
    QString m_snMenuArrowImgSrc;
    QString m_snAddRoomBtnImgSrc;
    QString m_snCloseSearchBtnImgSrc;
    QString m_snDelRoomBtnImgSrc;
    QString m_snSyncingBadgeImgSrc;
    // The colour fields begin here, one for each binding handle at the end of the class. A field
    // holds a copy of the palette's text, so reading a property does not go to the palette, and a
    // missed change signal would leave the copy out of date.
    QString m_chatMsgBubbleSearchHighlightBorderColor;
    QString m_chatMsgBubbleSearchHighlightBgColor;
    QString m_chatMsgBubbleBorderColor;
    QString m_chatMsgBubbleBgColor;
    QString m_chatMsgBubbleSelfBorderColor;
    QString m_chatMsgBubbleSelfBgColor;
    QString m_chatMsgBubbleStatusTextColor;
    QString m_chatMsgBubbleStatusResendTextColor;
    QString m_chatMsgBubbleStatusDiscardTextColor;
    QString m_chatMsgBubbleLockTextColor;
    QString m_chatMsgBubbleLockColor;
    QString m_chatMsgBubbleStatusCheckColor;
    QString m_chatMsgBubbleStatusStarOffColor;
    QString m_chatMsgBubbleStatusStarOnColor;
    QString m_chatMsgBubbleStatusStarRollColor;
    QString m_screenshotMsgBubbleBorderColor;
    QString m_screenshotMsgBubbleBgColor;
    QString m_screenshotMsgBubbleSenderLabelTextColor;
    QString m_screenshotMsgBubbleMenuOnColor;
    QString m_screenshotMsgBubbleMenuOffColor;
    QString m_vmMsgBubblePlayTimerTextColor;
    QString m_vmMsgBubblePlayProgressFgColor;
    QString m_vmMsgBubblePlayProgressBgColor;
    QString m_vmMsgBubblePlayBtnOnColor;
    QString m_vmMsgBubblePlayBtnOffColor;
    QString m_msgSelfAvatarTextColor;
    QString m_msgAvatarTextColor;
    QString m_msgBubbleTextColor;
    QString m_msgBubbleSelectedTextColor;
    QString m_msgBubbleSelectionColor;
    // Fields are empty until a colour is first copied in. An empty string is not a valid colour,
    // so a screen that read the catalogue before construction had ended would find no usable
    // colour.
    QString m_avMsgBubbleCallStartColor;
    QString m_avMsgBubbleCallEndColor;
    QString m_avMsgBubbleCallMsgLine1TextColor;
    QString m_avMsgBubbleCallMsgLine2TextColor;
    QString m_avMsgBubbleCallDurationTextColor;
    QString m_avMsgBubbleJoinCallTextColor;
    QString m_avMsgBubbleJoinCallRollTextColor;
    QString m_avMsgBubblePhoneOffHookColor;
    QString m_avMsgBubblePhoneOnHookColor;
    QString m_avMsgBubblePhoneOffHookBgColor;
    QString m_avMsgBubblePhoneOnHookBgColor;
    QString m_fileMsgBubbleOuterRecBorderColor;
    QString m_fileMsgBubbleOuterRecBgColor;
    QString m_fileMsgBubbleExtTextColor;
    QString m_fileMsgBubbleFilenameTextColor;
    QString m_fileMsgBubbleFileinfoTextColor;
    QString m_fileMsgBubbleDownloadBtnOnColor;
    QString m_fileMsgBubbleDownloadBtnOffColor;
    QString m_fileMsgBubbleDownloadBtnBgColor;
    QString m_fileMsgBubbleDownloadBtnBorderColor;
    QString m_fileMsgBubbleThumbnailColor;
    QString m_chatMsgListDateSepBgColor;
    QString m_chatMsgListDateHeaderTextColor;
    QString m_chatMsgScrollBtnOnColor;
    QString m_chatMsgScrollBtnColor;
    QString m_chatMsgScrollBtnOnBgColor;
    QString m_chatMsgScrollBtnBgColor;
    QString m_ctrlMsgTextColor;
    QString m_chatMsgAreaBgColor;
    QString m_msgInputSepColor;
    QString m_msgInputContainerBorderColor;
    QString m_msgInputContainerBgColor;
    QString m_vmEntryRecordBarBorderColor;
    QString m_vmEntryRecordBarBgColor;
    QString m_vmEntryRecordBarLabelTextColor;
    QString m_vmEntryTimerDisplayTextColor;
    QString m_vmEntryMicBtnOnColor;
    QString m_vmEntryMicBtnOffColor;
    QString m_vmEntryStopRecordBtnOnColor;
    QString m_vmEntryStopRecordBtnOffColor;
    QString m_vmEntryStopRecordBtnOnBgColor;
    QString m_vmEntryStopRecordBtnOffBgColor;
    QString m_vmEntryPlayBtnOnColor;
    QString m_vmEntryPlayBtnOffColor;
    QString m_vmEntryPlayBtnOnBgColor;
    QString m_vmEntryPlayBtnOffBgColor;
    QString m_vmEntryPauseBtnOnColor;
    QString m_vmEntryPauseBtnOffColor;
    QString m_vmEntryPauseBtnOnBgColor;
    QString m_vmEntryPauseBtnOffBgColor;
    QString m_vmEntryDelRecBtnOnColor;
    QString m_vmEntryDelRecBtnOffColor;
    QString m_vmEntryDelRecBtnOnBgColor;
    QString m_vmEntryDelRecBtnOffBgColor;
    QString m_vmEntryPlayBarBorderColor;
    QString m_vmEntryPlayBarBgColor;
    QString m_vmEntryPlayProgressFgColor;
    QString m_vmEntryPlayProgressBgColor;
    QString m_vmEntryPlayTimerTextColor;
    QString m_vmEntrySendBtnOnColor;
    QString m_vmEntrySendBtnOffColor;
    QString m_msgEntryPaperclipBtnOnColor;
    QString m_msgEntryPaperclipBtnOffColor;
    QString m_msgEntryEmojiBtnOnColor;
    QString m_msgEntryEmojiBtnOffColor;
    QString m_msgEntryTextColor;
    QString m_msgEntrySelectedTextColor;
    QString m_msgEntrySelectionColor;
    QString m_msgEntryCursorColor;
    // The copy is also what lets a direct write differ from the palette: the write changes this
    // field and leaves the palette colour as it was, so other properties bound to the same colour
    // do not follow.
    QString m_hdrBgColor;
    QString m_hdrBtnTextColor;
    QString m_hdrBtnSepLineColor;
    QString m_hdrConvoActionBtnColor;
    QString m_hdrConvoActionBtnBgColor;
    QString m_hdrNotifyBtnTextColor;
    QString m_hdrNotifyBtnColor;
    QString m_hdrNotifyBtnBgColor;
    QString m_hdrBorBtnTextColor;
    QString m_hdrBorBtnColor;
    QString m_hdrBorBtnBgColor;
    QString m_hdrTtlBtnTextColor;
    QString m_hdrTtlBtnColor;
    QString m_hdrTtlBtnBgColor;
    QString m_hdrCallingBtnColor;
    QString m_hdrCallingBtnBgColor;
    QString m_hdrSearchBtnColor;
    QString m_hdrSearchBtnBgColor;
    QString m_hdrConvoActionBtnOnColor;
    QString m_hdrConvoActionBtnOnBgColor;
    QString m_hdrNotifyBtnOnTextColor;
    QString m_hdrNotifyBtnOnColor;
    QString m_hdrNotifyBtnOnBgColor;
    QString m_hdrBorBtnOnTextColor;
    QString m_hdrBorBtnOnColor;
    QString m_hdrBorBtnOnBgColor;
    QString m_hdrTtlBtnOnTextColor;
    QString m_hdrTtlBtnOnColor;
    QString m_hdrTtlBtnOnBgColor;
    QString m_hdrCallingBtnOnColor;
    QString m_hdrCallingBtnOnBgColor;
    QString m_hdrSearchBtnOnColor;
    QString m_hdrSearchBtnOnBgColor;
    QString m_hdrRoomNameTextColor;
    QString m_hdrRoomDescriptionTextColor;
    QString m_hdrRoomParticipantsImgColor;
    QString m_hdrRoomParticipantsTextColor;
    QString m_hdrPopupMenuHeaderBgColor;
    QString m_hdrPopupMenuHeaderTextColor;
    QString m_hdrPopupMenuItemBgColor;
    QString m_hdrPopupMenuItemTextColor;
    QString m_hdrPopupMenuItemOnBgColor;
    QString m_hdrPopupMenuItemOnTextColor;
    QString m_hdrPopupMenuItemSepColor;
    QString m_hdrPopupMenuBorderColor;
    QString m_hdrPopupMenuBorderDropShadowColor;
    QString m_hdrPopupMenuCheckOuterCircleColor;
    QString m_hdrPopupMenuCheckInnerCircleColor;
    QString m_hdrPopupMenuItemSelTextColor;
    QString m_hdrToolTipBgColor;
    QString m_hdrToolTipBorderColor;
    QString m_hdrToolTipTextColor;
    QString m_hdrToolTipDropShadowColor;
    // Kept separately from the header fields above, even where a theme gives both the same colour,
    // so that either can be bound elsewhere later.
    QString m_snHeaderBgColor;
    QString m_snHeaderUserNameTextColor;
    QString m_snHeaderNetworkNameTextColor;
    QString m_snHeaderMenuArrowColor;
    QString m_snHeaderMenuArrowOnColor;
    QString m_snSectionLineSepBgColor;
    QString m_snSectionHeaderTextColor;
    QString m_snSectionHeaderOnTextColor;
    QString m_snSectionHeaderBgColor;
    QString m_snSectionHeaderOnBgColor;
    QString m_snSectionSearchEntryTextColor;
    QString m_snSectionSearchEntryBorderColor;
    QString m_snSectionSearchEntryBgColor;
    QString m_snSectionSearchEntryOnTextColor;
    QString m_snSectionSearchEntryOnBorderColor;
    QString m_snSectionSearchEntryOnBgColor;
    QString m_snSectionAddRoomIconColor;
    QString m_snSectionAddRoomIconOnColor;
    QString m_snSectionHdrToolTipTextColor;
    QString m_snSectionHdrToolTipBgColor;
    QString m_snSectionHdrToolTipBorderColor;
    QString m_snSearchResListBorderColor;
    QString m_snSearchResItemTextColor;
    QString m_snSearchResItemBgColor;
    QString m_snSearchResItemLineSepBgColor;
    QString m_snSearchResItemOnTextColor;
    QString m_snSearchResItemOnBgColor;
    QString m_snSearchScrollBarBgColor;
    QString m_snSearchEntryCloseColor;
    QString m_snListAreaBgColor;
    QString m_snListAreaScrollBarBgColor;
    QString m_snListAreaScrollBarPressedBgColor;
    // The plain, on and selected colours of the list items are stored side by side, and no state
    // is stored with them: one catalogue serves all items of the list.
    QString m_snListItemTextColor;
    QString m_snListItemBgColor;
    QString m_snListItemOnTextColor;
    QString m_snListItemOnBgColor;
    QString m_snListItemSelTextColor;
    QString m_snListItemSelBgColor;
    QString m_snListItemDelBtnFgColor;
    QString m_snListItemDelBtnBorderColor;
    QString m_snListItemDelBtnBgColor;
    QString m_snListItemDelBtnOnFgColor;
    QString m_snListItemDelBtnOnBgColor;
    QString m_snListItemCountBadgeTextColor;
    QString m_snListItemCountBadgeBgColor;
    QString m_snBuildLabelTextColor;
    QString m_snRecvStatusTextColor;
    QString m_snRecvStatusOnlineBgColor;
    QString m_snRecvStatusOfflineBgColor;
    QString m_snSyncingBadgeFgColor;
    QString m_snSyncingBadgeBgColor;
    QString m_snSyncingBadgeBorderColor;
    // The initial value matters: the constructor's light load sets false on a field that is
    // already false, so no change signal goes out during construction.
    bool m_testDarkThemeOn = false;

    // The palettes are held by value and declared after the strings and the flag, so those are
    // constructed before them and destroyed after them. They are not given the catalogue as
    // parent: moving the catalogue to another thread would leave them behind, one more reason to
    // keep it on the GUI thread.
    TovraColorPalatte m_globalColorPalette;
    // Each palette is a full set of the same type, so a reader such as a member function of
    // TovraColorPalatte fits all five. Binding a property to the wrong palette compiles and shows
    // the colour of another area.
    TovraColorPalatte m_chatColorPalette;
    TovraColorPalatte m_headerColorPalette;
    TovraColorPalatte m_footerColorPalette;
    // Destroyed first of the five, as members go in reverse order of declaration. Pointers from
    // the palette accessors are invalid from then on.
    TovraColorPalatte m_sideNavColorPalette;

    // One handle for each of the 204 colour properties. A handle starts invalid, and disconnecting
    // an invalid one does nothing, so rebindColor can use the same steps for the first binding and
    // for later ones.
    QMetaObject::Connection m_chatMsgBubbleSearchHighlightBorderColorBinding;
    // The handles make it possible to drop one binding by itself. Disconnecting by sender and
    // receiver instead would remove all bindings between that palette and the catalogue.
    QMetaObject::Connection m_chatMsgBubbleSearchHighlightBgColorBinding;
    QMetaObject::Connection m_chatMsgBubbleBorderColorBinding;
    QMetaObject::Connection m_chatMsgBubbleBgColorBinding;
    QMetaObject::Connection m_chatMsgBubbleSelfBorderColorBinding;
    QMetaObject::Connection m_chatMsgBubbleSelfBgColorBinding;
    QMetaObject::Connection m_chatMsgBubbleStatusTextColorBinding;
    QMetaObject::Connection m_chatMsgBubbleStatusResendTextColorBinding;
    QMetaObject::Connection m_chatMsgBubbleStatusDiscardTextColorBinding;
    QMetaObject::Connection m_chatMsgBubbleLockTextColorBinding;
    QMetaObject::Connection m_chatMsgBubbleLockColorBinding;
    QMetaObject::Connection m_chatMsgBubbleStatusCheckColorBinding;
    QMetaObject::Connection m_chatMsgBubbleStatusStarOffColorBinding;
    QMetaObject::Connection m_chatMsgBubbleStatusStarOnColorBinding;
    QMetaObject::Connection m_chatMsgBubbleStatusStarRollColorBinding;
    // A handle does not own its connection: destroying or overwriting it leaves the connection in
    // place. That is why rebindColor disconnects before it assigns; otherwise the old binding
    // would go on writing with no handle left to end it.
    QMetaObject::Connection m_screenshotMsgBubbleBorderColorBinding;
    QMetaObject::Connection m_screenshotMsgBubbleBgColorBinding;
    QMetaObject::Connection m_screenshotMsgBubbleSenderLabelTextColorBinding;
    QMetaObject::Connection m_screenshotMsgBubbleMenuOnColorBinding;
    QMetaObject::Connection m_screenshotMsgBubbleMenuOffColorBinding;
    QMetaObject::Connection m_vmMsgBubblePlayTimerTextColorBinding;
    QMetaObject::Connection m_vmMsgBubblePlayProgressFgColorBinding;
    QMetaObject::Connection m_vmMsgBubblePlayProgressBgColorBinding;
    QMetaObject::Connection m_vmMsgBubblePlayBtnOnColorBinding;
    QMetaObject::Connection m_vmMsgBubblePlayBtnOffColorBinding;
    QMetaObject::Connection m_msgSelfAvatarTextColorBinding;
    QMetaObject::Connection m_msgAvatarTextColorBinding;
    QMetaObject::Connection m_msgBubbleTextColorBinding;
    QMetaObject::Connection m_msgBubbleSelectedTextColorBinding;
    QMetaObject::Connection m_msgBubbleSelectionColorBinding;
    QMetaObject::Connection m_avMsgBubbleCallStartColorBinding;
    QMetaObject::Connection m_avMsgBubbleCallEndColorBinding;
    QMetaObject::Connection m_avMsgBubbleCallMsgLine1TextColorBinding;
    QMetaObject::Connection m_avMsgBubbleCallMsgLine2TextColorBinding;
    QMetaObject::Connection m_avMsgBubbleCallDurationTextColorBinding;
    QMetaObject::Connection m_avMsgBubbleJoinCallTextColorBinding;
    QMetaObject::Connection m_avMsgBubbleJoinCallRollTextColorBinding;
    QMetaObject::Connection m_avMsgBubblePhoneOffHookColorBinding;
    QMetaObject::Connection m_avMsgBubblePhoneOnHookColorBinding;
    QMetaObject::Connection m_avMsgBubblePhoneOffHookBgColorBinding;
    QMetaObject::Connection m_avMsgBubblePhoneOnHookBgColorBinding;
    // An example of a rebinding: the property follows palette colour A and is then given colour B.
    // The connection to A is ended first, the new one is stored here, and from then on a change of
    // A no longer reaches the property. Its value stays that of A until B changes.
    QMetaObject::Connection m_fileMsgBubbleOuterRecBorderColorBinding;
    QMetaObject::Connection m_fileMsgBubbleOuterRecBgColorBinding;
    QMetaObject::Connection m_fileMsgBubbleExtTextColorBinding;
    QMetaObject::Connection m_fileMsgBubbleFilenameTextColorBinding;
    QMetaObject::Connection m_fileMsgBubbleFileinfoTextColorBinding;
    QMetaObject::Connection m_fileMsgBubbleDownloadBtnOnColorBinding;
    QMetaObject::Connection m_fileMsgBubbleDownloadBtnOffColorBinding;
    QMetaObject::Connection m_fileMsgBubbleDownloadBtnBgColorBinding;
    QMetaObject::Connection m_fileMsgBubbleDownloadBtnBorderColorBinding;
    QMetaObject::Connection m_fileMsgBubbleThumbnailColorBinding;
    QMetaObject::Connection m_chatMsgListDateSepBgColorBinding;
    QMetaObject::Connection m_chatMsgListDateHeaderTextColorBinding;
    QMetaObject::Connection m_chatMsgScrollBtnOnColorBinding;
    QMetaObject::Connection m_chatMsgScrollBtnColorBinding;
    QMetaObject::Connection m_chatMsgScrollBtnOnBgColorBinding;
    QMetaObject::Connection m_chatMsgScrollBtnBgColorBinding;
    QMetaObject::Connection m_ctrlMsgTextColorBinding;
    QMetaObject::Connection m_chatMsgAreaBgColorBinding;
    QMetaObject::Connection m_msgInputSepColorBinding;
    QMetaObject::Connection m_msgInputContainerBorderColorBinding;
    QMetaObject::Connection m_msgInputContainerBgColorBinding;
    QMetaObject::Connection m_vmEntryRecordBarBorderColorBinding;
    QMetaObject::Connection m_vmEntryRecordBarBgColorBinding;
    QMetaObject::Connection m_vmEntryRecordBarLabelTextColorBinding;
    QMetaObject::Connection m_vmEntryTimerDisplayTextColorBinding;
    // Copies of a handle refer to the same connection. Keep one handle for each property, since
    // disconnecting through a copy ends the binding for both holders.
    QMetaObject::Connection m_vmEntryMicBtnOnColorBinding;
    QMetaObject::Connection m_vmEntryMicBtnOffColorBinding;
    QMetaObject::Connection m_vmEntryStopRecordBtnOnColorBinding;
    QMetaObject::Connection m_vmEntryStopRecordBtnOffColorBinding;
    QMetaObject::Connection m_vmEntryStopRecordBtnOnBgColorBinding;
    QMetaObject::Connection m_vmEntryStopRecordBtnOffBgColorBinding;
    QMetaObject::Connection m_vmEntryPlayBtnOnColorBinding;
    QMetaObject::Connection m_vmEntryPlayBtnOffColorBinding;
    QMetaObject::Connection m_vmEntryPlayBtnOnBgColorBinding;
    QMetaObject::Connection m_vmEntryPlayBtnOffBgColorBinding;
    QMetaObject::Connection m_vmEntryPauseBtnOnColorBinding;
    QMetaObject::Connection m_vmEntryPauseBtnOffColorBinding;
    QMetaObject::Connection m_vmEntryPauseBtnOnBgColorBinding;
    QMetaObject::Connection m_vmEntryPauseBtnOffBgColorBinding;
    QMetaObject::Connection m_vmEntryDelRecBtnOnColorBinding;
    QMetaObject::Connection m_vmEntryDelRecBtnOffColorBinding;
    QMetaObject::Connection m_vmEntryDelRecBtnOnBgColorBinding;
    QMetaObject::Connection m_vmEntryDelRecBtnOffBgColorBinding;
    QMetaObject::Connection m_vmEntryPlayBarBorderColorBinding;
    QMetaObject::Connection m_vmEntryPlayBarBgColorBinding;
    QMetaObject::Connection m_vmEntryPlayProgressFgColorBinding;
    QMetaObject::Connection m_vmEntryPlayProgressBgColorBinding;
    QMetaObject::Connection m_vmEntryPlayTimerTextColorBinding;
    QMetaObject::Connection m_vmEntrySendBtnOnColorBinding;
    QMetaObject::Connection m_vmEntrySendBtnOffColorBinding;
    QMetaObject::Connection m_msgEntryPaperclipBtnOnColorBinding;
    QMetaObject::Connection m_msgEntryPaperclipBtnOffColorBinding;
    QMetaObject::Connection m_msgEntryEmojiBtnOnColorBinding;
    QMetaObject::Connection m_msgEntryEmojiBtnOffColorBinding;
    QMetaObject::Connection m_msgEntryTextColorBinding;
    QMetaObject::Connection m_msgEntrySelectedTextColorBinding;
    QMetaObject::Connection m_msgEntrySelectionColorBinding;
    QMetaObject::Connection m_msgEntryCursorColorBinding;
    // A direct write to the property does not change this handle; the connection stays and takes
    // effect again at the next palette change.
    QMetaObject::Connection m_hdrBgColorBinding;
    QMetaObject::Connection m_hdrBtnTextColorBinding;
    QMetaObject::Connection m_hdrBtnSepLineColorBinding;
    QMetaObject::Connection m_hdrConvoActionBtnColorBinding;
    QMetaObject::Connection m_hdrConvoActionBtnBgColorBinding;
    QMetaObject::Connection m_hdrNotifyBtnTextColorBinding;
    QMetaObject::Connection m_hdrNotifyBtnColorBinding;
    QMetaObject::Connection m_hdrNotifyBtnBgColorBinding;
    QMetaObject::Connection m_hdrBorBtnTextColorBinding;
    QMetaObject::Connection m_hdrBorBtnColorBinding;
    QMetaObject::Connection m_hdrBorBtnBgColorBinding;
    QMetaObject::Connection m_hdrTtlBtnTextColorBinding;
    QMetaObject::Connection m_hdrTtlBtnColorBinding;
    QMetaObject::Connection m_hdrTtlBtnBgColorBinding;
    QMetaObject::Connection m_hdrCallingBtnColorBinding;
    QMetaObject::Connection m_hdrCallingBtnBgColorBinding;
    QMetaObject::Connection m_hdrSearchBtnColorBinding;
    QMetaObject::Connection m_hdrSearchBtnBgColorBinding;
    QMetaObject::Connection m_hdrConvoActionBtnOnColorBinding;
    QMetaObject::Connection m_hdrConvoActionBtnOnBgColorBinding;
    QMetaObject::Connection m_hdrNotifyBtnOnTextColorBinding;
    QMetaObject::Connection m_hdrNotifyBtnOnColorBinding;
    QMetaObject::Connection m_hdrNotifyBtnOnBgColorBinding;
    QMetaObject::Connection m_hdrBorBtnOnTextColorBinding;
    QMetaObject::Connection m_hdrBorBtnOnColorBinding;
    QMetaObject::Connection m_hdrBorBtnOnBgColorBinding;
    QMetaObject::Connection m_hdrTtlBtnOnTextColorBinding;
    QMetaObject::Connection m_hdrTtlBtnOnColorBinding;
    QMetaObject::Connection m_hdrTtlBtnOnBgColorBinding;
    QMetaObject::Connection m_hdrCallingBtnOnColorBinding;
    QMetaObject::Connection m_hdrCallingBtnOnBgColorBinding;
    QMetaObject::Connection m_hdrSearchBtnOnColorBinding;
    QMetaObject::Connection m_hdrSearchBtnOnBgColorBinding;
    QMetaObject::Connection m_hdrRoomNameTextColorBinding;
    QMetaObject::Connection m_hdrRoomDescriptionTextColorBinding;
    QMetaObject::Connection m_hdrRoomParticipantsImgColorBinding;
    QMetaObject::Connection m_hdrRoomParticipantsTextColorBinding;
    // Bindings may cross areas: the parameter is a palette pointer, so a menu colour can be tied
    // to any of the five palettes without a change to this field.
    QMetaObject::Connection m_hdrPopupMenuHeaderBgColorBinding;
    QMetaObject::Connection m_hdrPopupMenuHeaderTextColorBinding;
    QMetaObject::Connection m_hdrPopupMenuItemBgColorBinding;
    QMetaObject::Connection m_hdrPopupMenuItemTextColorBinding;
    QMetaObject::Connection m_hdrPopupMenuItemOnBgColorBinding;
    QMetaObject::Connection m_hdrPopupMenuItemOnTextColorBinding;
    QMetaObject::Connection m_hdrPopupMenuItemSepColorBinding;
    QMetaObject::Connection m_hdrPopupMenuBorderColorBinding;
    QMetaObject::Connection m_hdrPopupMenuBorderDropShadowColorBinding;
    QMetaObject::Connection m_hdrPopupMenuCheckOuterCircleColorBinding;
    QMetaObject::Connection m_hdrPopupMenuCheckInnerCircleColorBinding;
    QMetaObject::Connection m_hdrPopupMenuItemSelTextColorBinding;
    QMetaObject::Connection m_hdrToolTipBgColorBinding;
    QMetaObject::Connection m_hdrToolTipBorderColorBinding;
    QMetaObject::Connection m_hdrToolTipTextColorBinding;
    QMetaObject::Connection m_hdrToolTipDropShadowColorBinding;
    // To freeze a colour at a written value, its connection would have to be ended through this
    // handle, as a write alone is replaced later.
    QMetaObject::Connection m_snHeaderBgColorBinding;
    QMetaObject::Connection m_snHeaderUserNameTextColorBinding;
    QMetaObject::Connection m_snHeaderNetworkNameTextColorBinding;
    QMetaObject::Connection m_snHeaderMenuArrowColorBinding;
    QMetaObject::Connection m_snHeaderMenuArrowOnColorBinding;
    QMetaObject::Connection m_snSectionLineSepBgColorBinding;
    QMetaObject::Connection m_snSectionHeaderTextColorBinding;
    QMetaObject::Connection m_snSectionHeaderOnTextColorBinding;
    QMetaObject::Connection m_snSectionHeaderBgColorBinding;
    QMetaObject::Connection m_snSectionHeaderOnBgColorBinding;
    QMetaObject::Connection m_snSectionSearchEntryTextColorBinding;
    QMetaObject::Connection m_snSectionSearchEntryBorderColorBinding;
    QMetaObject::Connection m_snSectionSearchEntryBgColorBinding;
    QMetaObject::Connection m_snSectionSearchEntryOnTextColorBinding;
    QMetaObject::Connection m_snSectionSearchEntryOnBorderColorBinding;
    QMetaObject::Connection m_snSectionSearchEntryOnBgColorBinding;
    QMetaObject::Connection m_snSectionAddRoomIconColorBinding;
    QMetaObject::Connection m_snSectionAddRoomIconOnColorBinding;
    QMetaObject::Connection m_snSectionHdrToolTipTextColorBinding;
    QMetaObject::Connection m_snSectionHdrToolTipBgColorBinding;
    QMetaObject::Connection m_snSectionHdrToolTipBorderColorBinding;
    QMetaObject::Connection m_snSearchResListBorderColorBinding;
    QMetaObject::Connection m_snSearchResItemTextColorBinding;
    QMetaObject::Connection m_snSearchResItemBgColorBinding;
    QMetaObject::Connection m_snSearchResItemLineSepBgColorBinding;
    QMetaObject::Connection m_snSearchResItemOnTextColorBinding;
    QMetaObject::Connection m_snSearchResItemOnBgColorBinding;
    QMetaObject::Connection m_snSearchScrollBarBgColorBinding;
    QMetaObject::Connection m_snSearchEntryCloseColorBinding;
    QMetaObject::Connection m_snListAreaBgColorBinding;
    QMetaObject::Connection m_snListAreaScrollBarBgColorBinding;
    QMetaObject::Connection m_snListAreaScrollBarPressedBgColorBinding;
    // The plain, on and selected colours have a handle each, so one state can be rebound while the
    // other two keep following their palette colours.
    QMetaObject::Connection m_snListItemTextColorBinding;
    QMetaObject::Connection m_snListItemBgColorBinding;
    QMetaObject::Connection m_snListItemOnTextColorBinding;
    QMetaObject::Connection m_snListItemOnBgColorBinding;
    QMetaObject::Connection m_snListItemSelTextColorBinding;
    QMetaObject::Connection m_snListItemSelBgColorBinding;
    QMetaObject::Connection m_snListItemDelBtnFgColorBinding;
    QMetaObject::Connection m_snListItemDelBtnBorderColorBinding;
    QMetaObject::Connection m_snListItemDelBtnBgColorBinding;
    QMetaObject::Connection m_snListItemDelBtnOnFgColorBinding;
    QMetaObject::Connection m_snListItemDelBtnOnBgColorBinding;
    QMetaObject::Connection m_snListItemCountBadgeTextColorBinding;
    QMetaObject::Connection m_snListItemCountBadgeBgColorBinding;
    QMetaObject::Connection m_snBuildLabelTextColorBinding;
    QMetaObject::Connection m_snRecvStatusTextColorBinding;
    QMetaObject::Connection m_snRecvStatusOnlineBgColorBinding;
    QMetaObject::Connection m_snRecvStatusOfflineBgColorBinding;
    QMetaObject::Connection m_snSyncingBadgeFgColorBinding;
    QMetaObject::Connection m_snSyncingBadgeBgColorBinding;
    // The last handle, matching the last colour field m_snSyncingBadgeBorderColor. The image
    // fields and the theme flag have no handle, as no palette feeds them.
    QMetaObject::Connection m_snSyncingBadgeBorderColorBinding;
};
