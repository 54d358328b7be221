// Written by gen_branding.py from Branding.table: edit the table, not this file.
// clang-format off
#include "ui/Branding.h"

#include "core/runtime/StartupConfig.h"

#include <QCoreApplication>

// Supplies the branding strings, image sources and colors of the user interface, and tells
// listeners when a settable one changes. The getters at the top build their result anew on each
// call, while each setter skips an equal value, stores a new one and then emits that property's
// change signal. setDefaultImages fills the image fields, partly by plain assignment and partly
// through the setters. bindPaletteColors copies roles from the chat, footer, header and sideNav
// palettes into the color properties, then hands each pairing to rebindColor with the role's
// change signal.
QString Branding::legacyLogo() const
{
    // translate looks the text up under the context "Branding" in the installed translators and
    // returns the source text itself when none has an entry. A catalog can therefore swap in
    // another image, and editing this literal also changes the key that such an entry has to
    // match.
    return QCoreApplication::translate("Branding", "qrc:///images/tovralumo_middle_logo.png");
}

// Nothing is cached, so a translator installed later takes effect at the next call. The method
// emits no signal, though, so a caller that kept the earlier string has to ask again after a
// language change.
QString Branding::logo() const
{
    return QCoreApplication::translate("Branding", "qrc:///images/logo-tovra-lumo.png");
}

QString Branding::background() const
{
    // The three slashes give the URL an empty authority, so the resource path is
    // /images/ic-image-lumo-bg.png, the same path that a qrc:/images/ spelling would give. The two
    // spellings load alike but are different strings when compared.
    return QCoreApplication::translate("Branding", "qrc:///images/ic-image-lumo-bg.png");
}

QString Branding::stdCheckMark() const
{
    // The other image getters name PNG files, while this one names an SVG. Qt draws SVG images
    // through its SVG support, so that module has to ship with the application for the mark to
    // appear.
    return QCoreApplication::translate("Branding", "qrc:///images/ic_checkmark.svg");
}

// Fixed for every language because it does not pass through translate. bindPaletteColors does not
// read it: the colors set there come from the numbered roles of the palette members, so a change
// here does not recolor those properties.
QString Branding::primaryColor() const
{
    // Read as two hex digits per channel: F3 is 243 red, 92 is 146 green and 00 is no blue, which
    // gives an orange.
    return QString::fromUtf8("#F39200");
}

QString Branding::secondaryColor() const
{
    // Each channel is FF, or 255, so this is white. Like primaryColor it stays outside the
    // translators, where a stray catalog entry could otherwise replace it with text that is not a
    // color.
    return QString::fromUtf8("#FFFFFF");
}

QString Branding::productName() const
{
    // The catalog key is the whole text "Tovra Lumo". appShortName uses its own key, "Tovra", so
    // translating one of the two names leaves the other as it is.
    return QCoreApplication::translate("Branding", "Tovra Lumo");
}

QString Branding::appShortName() const
{
    return QCoreApplication::translate("Branding", "Tovra");
}

// Lets a catalog send each language to its own page. The lookup key is the value of
// kPrivacyPolicyUrl, not its name, so an entry must be filed under the exact URL text, and it
// stops matching once the constant changes.
QString Branding::privacyPolicyURL() const
{
    return QCoreApplication::translate("Branding", kPrivacyPolicyUrl);
}

QString Branding::termsOfUseURL() const
{
    // No disambiguation argument is passed, so the lookup depends on the context and the text
    // alone. Two URL constants holding the same text would share a single catalog entry.
    return QCoreApplication::translate("Branding", kTermsOfUseUrl);
}

QString Branding::questionsURL() const
{
    return QCoreApplication::translate("Branding", kQuestionsUrl);
}

QString Branding::downloadURL() const
{
    // translate takes its source text as a C string, so the URL constants in this group have to be
    // usable as const char pointers, and Qt reads their bytes as UTF-8.
    return QCoreApplication::translate("Branding", kDownloadUrl);
}

QString Branding::supportURL() const
{
    return QCoreApplication::translate("Branding", kSupportUrl);
}

// Returns one URL, taken from kProductsUrl, and not a list of products as the name might suggest.
// It follows the same lookup and fallback as the URL getters above.
QString Branding::tovraProducts() const
{
    return QCoreApplication::translate("Branding", kProductsUrl);
}

QString Branding::signupURL() const
{
    return QString();
}

QString Branding::salesEmail() const
{
    // The address skips translate, unlike the URLs above, so a catalog cannot redirect mail and
    // the constant comes back the same in each language.
    return QString::fromUtf8(kSalesEmail);
}

// Shows the three steps that the setters below repeat: compare, store, notify. setDefaultImages
// does not call this one, it writes the field directly, so the signal comes from callers that
// change the icon later.
void Branding::setRoomParticipantsIconSource(const QString &value)
{
    // Returning on an equal value keeps repeated calls silent. It also ends the loop that would
    // arise if a listener answered the signal by writing the same value back through this setter.
    if (m_roomParticipantsIconSource == value)
        return;
    // The store has to come before the signal. Slots connected directly run inside the emit and
    // would read the old icon if the two lines were swapped.
    m_roomParticipantsIconSource = value;
    // The signal carries no value, so a listener has to read the property to learn the new one.
    // With a direct connection that happens before this setter returns, and slow listeners hold up
    // the caller.
    emit roomParticipantsIconSourceChanged();
}

// The signal keeps the field's word order, ImageSource. The setters for the notify, bor, ttl,
// calling and search buttons below emit signals spelled SourceImage, so a connection copied from
// here needs its name checked.
void Branding::setConvoActionButtonImageSource(const QString &value)
{
    if (m_convoActionButtonImageSource == value)
        return;
    m_convoActionButtonImageSource = value;
    emit convoActionButtonImageSourceChanged();
}

void Branding::setNotifyButtonImageSource(const QString &value)
{
    if (m_notifyButtonImageSource == value)
        return;
    m_notifyButtonImageSource = value;
    // Field and signal differ in word order: m_notifyButtonImageSource is announced by
    // notifyButtonSourceImageChanged. Code that connects to the signal must use this spelling, and
    // renaming it means changing each such connection too.
    emit notifyButtonSourceImageChanged();
}

// Replaces the plain icon and leaves the On icon alone, since the two are separate fields with
// separate signals. A caller that changes the look of the button has to call
// setBorButtonImageOnSource as well.
void Branding::setBorButtonImageSource(const QString &value)
{
    if (m_borButtonImageSource == value)
        return;
    m_borButtonImageSource = value;
    emit borButtonSourceImageChanged();
}

// Accepts whatever string it is given. Nothing here checks that the text names an existing
// resource, so a mistyped URL is stored and announced like a good one and shows up when a view
// tries to load it.
void Branding::setTtlButtonImageSource(const QString &value)
{
    if (m_ttlButtonImageSource == value)
        return;
    m_ttlButtonImageSource = value;
    emit ttlButtonSourceImageChanged();
}

// Separate from setHdrCallingBtnImgSrc further down. This property starts as a full URL, that one
// as a bare icon name, so their values cannot be exchanged, and changing one does not touch the
// other.
void Branding::setCallingButtonImageSource(const QString &value)
{
    if (m_callingButtonImageSource == value)
        return;
    m_callingButtonImageSource = value;
    emit callingButtonSourceImageChanged();
}

// The default for this button is a PNG, while the six defaults listed before it in
// setDefaultImages are SVG files. The setter does not care about the format, because it stores the
// text without looking at the extension.
void Branding::setSearchButtonImageSource(const QString &value)
{
    if (m_searchButtonImageSource == value)
        return;
    m_searchButtonImageSource = value;
    emit searchButtonSourceImageChanged();
}

// The On variants have their own fields and their own guards. Setting the same URL for both states
// is allowed and still emits this signal if the On field held something else before.
void Branding::setConvoActionButtonImageOnSource(const QString &value)
{
    if (m_convoActionButtonImageOnSource == value)
        return;
    m_convoActionButtonImageOnSource = value;
    emit convoActionButtonImageOnSourceChanged();
}

void Branding::setNotifyButtonImageOnSource(const QString &value)
{
    if (m_notifyButtonImageOnSource == value)
        return;
    m_notifyButtonImageOnSource = value;
    // Again the signal turns the words around: the field ends in ImageOnSource, the signal in
    // OnSourceImageChanged. The notify, bor, ttl, calling and search buttons share this spelling,
    // while the convoAction button does not.
    emit notifyButtonOnSourceImageChanged();
}

// Has no effect on the plain icon set by setBorButtonImageSource. Between two separate calls a
// listener can see the new On icon next to the old plain one, since each setter notifies at once.
void Branding::setBorButtonImageOnSource(const QString &value)
{
    if (m_borButtonImageOnSource == value)
        return;
    m_borButtonImageOnSource = value;
    emit borButtonOnSourceImageChanged();
}

// Works on the On field alone. setDefaultImages gives it the white file of the same timer icon
// whose grey file serves the plain state, so a replacement normally comes as a matching pair.
void Branding::setTtlButtonImageOnSource(const QString &value)
{
    if (m_ttlButtonImageOnSource == value)
        return;
    m_ttlButtonImageOnSource = value;
    emit ttlButtonOnSourceImageChanged();
}

// The default here is the orange call icon, whereas the notify, bor and ttl On defaults are white.
// A caller that restyles the On icons as one set should not expect them to start from the same
// tint.
void Branding::setCallingButtonImageOnSource(const QString &value)
{
    if (m_callingButtonImageOnSource == value)
        return;
    m_callingButtonImageOnSource = value;
    emit callingButtonOnSourceImageChanged();
}

// Pairs with setSearchButtonImageSource; both defaults are PNG files that differ in gray and
// orange. The signal follows the OnSourceImage spelling of its neighbors.
void Branding::setSearchButtonImageOnSource(const QString &value)
{
    if (m_searchButtonImageOnSource == value)
        return;
    m_searchButtonImageOnSource = value;
    emit searchButtonOnSourceImageChanged();
}

void Branding::setVmMsgEntryPlayButtonImageSource(const QString &value)
{
    if (m_vmMsgEntryPlayButtonImageSource == value)
        return;
    m_vmMsgEntryPlayButtonImageSource = value;
    emit vmMsgEntryPlayButtonSourceImageChanged();
}

// Independent of the play icon. Neither setter knows whether something is playing, so choosing
// between the two images is left to the reader of the properties.
void Branding::setVmMsgEntryPauseButtonImageSource(const QString &value)
{
    if (m_vmMsgEntryPauseButtonImageSource == value)
        return;
    m_vmMsgEntryPauseButtonImageSource = value;
    emit vmMsgEntryPauseButtonSourceImageChanged();
}

void Branding::setPaperclipButtonImageSource(const QString &value)
{
    if (m_paperclipButtonImageSource == value)
        return;
    m_paperclipButtonImageSource = value;
    // This signal says SourceImage, but the one for the emoji button just below says ImageSource.
    // The two buttons look like twins, so take the name from the emit line and not from the
    // neighbor.
    emit paperclipButtonSourceImageChanged();
}

// Field and signal agree in word order here, unlike the paperclip setter above. The separate
// setMsgEntryEmojiBtnImgSrc holds a bare icon name and is not kept in step with this value.
void Branding::setEmojiButtonImageSource(const QString &value)
{
    if (m_emojiButtonImageSource == value)
        return;
    m_emojiButtonImageSource = value;
    emit emojiButtonImageSourceChanged();
}

// Its default is a full URL, ic_send_grey.png, while setVmEntrySendBtnImgSrc starts with the bare
// name ic_send_grey. Changing the send icon for readers of both properties takes both calls, each
// with its own form.
void Branding::setVmSendButtonImageSource(const QString &value)
{
    if (m_vmSendButtonImageSource == value)
        return;
    m_vmSendButtonImageSource = value;
    emit vmSendButtonImageSourceChanged();
}

// Changes the idle picture and nothing else. The matching On picture lives in
// m_micOnButtonImageSource, and the bare-name counterpart in m_vmEntryMicBtnImgSrc.
void Branding::setMicButtonImageSource(const QString &value)
{
    if (m_micButtonImageSource == value)
        return;
    m_micButtonImageSource = value;
    emit micButtonImageSourceChanged();
}

// The value overlaps with another property: the default file ic_stop_audio.png has the same base
// name that setDefaultImages passes to setVmEntryStopRecordBtnBgImgSrc. They are separate strings,
// so replacing the picture here leaves that background unchanged.
void Branding::setStopRecButtonImageSource(const QString &value)
{
    if (m_stopRecButtonImageSource == value)
        return;
    m_stopRecButtonImageSource = value;
    emit stopRecButtonImageSourceChanged();
}

// The guard compares against the last stored text and not against what is on screen. Replacing the
// file behind an unchanged URL therefore goes unnoticed here.
void Branding::setDelRecButtonImageSource(const QString &value)
{
    if (m_delRecButtonImageSource == value)
        return;
    m_delRecButtonImageSource = value;
    emit delRecButtonImageSourceChanged();
}

// In this group the word On comes before Button, whereas the setters for the notify to search
// buttons place it after Image. The order matters when looking for the partner of a plain setter
// such as setVmMsgEntryPlayButtonImageSource.
void Branding::setVmMsgEntryPlayOnButtonImageSource(const QString &value)
{
    if (m_vmMsgEntryPlayOnButtonImageSource == value)
        return;
    m_vmMsgEntryPlayOnButtonImageSource = value;
    emit vmMsgEntryPlayOnButtonSourceImageChanged();
}

// Stores the On picture for pause without touching the plain one. If both states should show the
// same image, the same URL has to be passed to both setters.
void Branding::setVmMsgEntryPauseOnButtonImageSource(const QString &value)
{
    if (m_vmMsgEntryPauseOnButtonImageSource == value)
        return;
    m_vmMsgEntryPauseOnButtonImageSource = value;
    emit vmMsgEntryPauseOnButtonSourceImageChanged();
}

void Branding::setPaperclipOnButtonImageSource(const QString &value)
{
    if (m_paperclipOnButtonImageSource == value)
        return;
    m_paperclipOnButtonImageSource = value;
    // Here On stays in front of Button but the rest is reversed to SourceImage. Its plain partner
    // emits paperclipButtonSourceImageChanged, so the two signals differ just in the word On.
    emit paperclipOnButtonSourceImageChanged();
}

void Branding::setEmojiOnButtonImageSource(const QString &value)
{
    if (m_emojiOnButtonImageSource == value)
        return;
    m_emojiOnButtonImageSource = value;
    // The signal moves On behind Button: the field is m_emojiOnButtonImageSource, the signal
    // emojiButtonOnImageSourceChanged. The neighboring setters keep On before Button in both
    // names, so this one cannot be derived from their pattern.
    emit emojiButtonOnImageSourceChanged();
}

// From here the send, mic, stop and delete On setters have signals that match their field names
// word for word, with Changed appended.
void Branding::setVmSendOnButtonImageSource(const QString &value)
{
    if (m_vmSendOnButtonImageSource == value)
        return;
    m_vmSendOnButtonImageSource = value;
    emit vmSendOnButtonImageSourceChanged();
}

// Has the same effect as the plain mic setter but on the On field. The defaults are
// ic_mic_grey.png and ic_mic_orange.png, so the pair tells the states apart by tint.
void Branding::setMicOnButtonImageSource(const QString &value)
{
    if (m_micOnButtonImageSource == value)
        return;
    m_micOnButtonImageSource = value;
    emit micOnButtonImageSourceChanged();
}

// The guard works per field. Passing the plain stop URL here counts as a change as long as this On
// field holds the orange file, even though the plain property already has that text.
void Branding::setStopRecOnButtonImageSource(const QString &value)
{
    if (m_stopRecOnButtonImageSource == value)
        return;
    m_stopRecOnButtonImageSource = value;
    emit stopRecOnButtonImageSourceChanged();
}

// Closes the On set of the recording controls. A caller that swaps the whole set triggers one
// signal for each field that really changes, not one signal for the set.
void Branding::setDelRecOnButtonImageSource(const QString &value)
{
    if (m_delRecOnButtonImageSource == value)
        return;
    m_delRecOnButtonImageSource = value;
    emit delRecOnButtonImageSourceChanged();
}

// The eight recDots images are eight separate properties and not a list. This class does not step
// through them, so the reader picks which frame to show and when.
void Branding::setRecDots1ImageSource(const QString &value)
{
    if (m_recDots1ImageSource == value)
        return;
    m_recDots1ImageSource = value;
    emit recDots1ImageSourceChanged();
}

// A changed frame is announced by its own signal. A view that shows frame 2 is not woken by a
// change to frame 1, but replacing the whole sequence takes eight calls.
void Branding::setRecDots2ImageSource(const QString &value)
{
    if (m_recDots2ImageSource == value)
        return;
    m_recDots2ImageSource = value;
    emit recDots2ImageSourceChanged();
}

// The number in the name is the position in the sequence: the defaults run from Dot_1.png to
// Dot_8.png in step with recDots1 to recDots8. Passing a file to the wrong setter reorders the
// animation without an error.
void Branding::setRecDots3ImageSource(const QString &value)
{
    if (m_recDots3ImageSource == value)
        return;
    m_recDots3ImageSource = value;
    emit recDots3ImageSourceChanged();
}

void Branding::setRecDots4ImageSource(const QString &value)
{
    if (m_recDots4ImageSource == value)
        return;
    m_recDots4ImageSource = value;
    emit recDots4ImageSourceChanged();
}

// Mixed sequences are possible while frames are being replaced. If frames 1 to 4 were set and this
// one not yet, a reader sees four new frames followed by the old ones.
void Branding::setRecDots5ImageSource(const QString &value)
{
    if (m_recDots5ImageSource == value)
        return;
    m_recDots5ImageSource = value;
    emit recDots5ImageSourceChanged();
}

void Branding::setRecDots6ImageSource(const QString &value)
{
    if (m_recDots6ImageSource == value)
        return;
    m_recDots6ImageSource = value;
    emit recDots6ImageSourceChanged();
}

void Branding::setRecDots7ImageSource(const QString &value)
{
    if (m_recDots7ImageSource == value)
        return;
    m_recDots7ImageSource = value;
    emit recDots7ImageSourceChanged();
}

// Last of the eight. A ninth frame would need a new field, setter, signal and default, because
// nothing here is indexed by number.
void Branding::setRecDots8ImageSource(const QString &value)
{
    if (m_recDots8ImageSource == value)
        return;
    m_recDots8ImageSource = value;
    emit recDots8ImageSourceChanged();
}

// A full URL for the lip picture. The header tool tip has its own pair, hdrToolTipLipLineImgSrc
// and hdrToolTipLipFillImgSrc, which hold bare names and are set separately.
void Branding::setToolTipLipImageSource(const QString &value)
{
    if (m_toolTipLipImageSource == value)
        return;
    m_toolTipLipImageSource = value;
    // The signal reads SourceImage where the field reads ImageSource. From the vmLoading setters
    // onward, signals follow their fields exactly.
    emit toolTipLipSourceImageChanged();
}

void Branding::setPopupLipImageSource(const QString &value)
{
    if (m_popupLipImageSource == value)
        return;
    m_popupLipImageSource = value;
    emit popupLipSourceImageChanged();
}

// First of eight loading frames. Unlike the recDots frames, setDefaultImages fills these through
// the setters, so loading the defaults notifies readers of each frame whose text changes.
void Branding::setVmLoading1ImgSrc(const QString &value)
{
    if (m_vmLoading1ImgSrc == value)
        return;
    m_vmLoading1ImgSrc = value;
    emit vmLoading1ImgSrcChanged();
}

// Because the default passes through the guard, running setDefaultImages twice emits for this
// frame at most once unless something else was stored in between.
void Branding::setVmLoading2ImgSrc(const QString &value)
{
    if (m_vmLoading2ImgSrc == value)
        return;
    m_vmLoading2ImgSrc = value;
    emit vmLoading2ImgSrcChanged();
}

void Branding::setVmLoading3ImgSrc(const QString &value)
{
    if (m_vmLoading3ImgSrc == value)
        return;
    m_vmLoading3ImgSrc = value;
    emit vmLoading3ImgSrcChanged();
}

void Branding::setVmLoading4ImgSrc(const QString &value)
{
    if (m_vmLoading4ImgSrc == value)
        return;
    m_vmLoading4ImgSrc = value;
    emit vmLoading4ImgSrcChanged();
}

// The frames are equal in rank: the class keeps no current index and no frame count, so a reader
// that cycles has to know that the sequence ends at 8.
void Branding::setVmLoading5ImgSrc(const QString &value)
{
    if (m_vmLoading5ImgSrc == value)
        return;
    m_vmLoading5ImgSrc = value;
    emit vmLoading5ImgSrcChanged();
}

void Branding::setVmLoading6ImgSrc(const QString &value)
{
    if (m_vmLoading6ImgSrc == value)
        return;
    m_vmLoading6ImgSrc = value;
    emit vmLoading6ImgSrcChanged();
}

void Branding::setVmLoading7ImgSrc(const QString &value)
{
    if (m_vmLoading7ImgSrc == value)
        return;
    m_vmLoading7ImgSrc = value;
    emit vmLoading7ImgSrcChanged();
}

// End of the sequence, with ic_loading_8.svg as its default. A shorter animation needs some of the
// eight properties to hold repeated images, since a frame cannot be removed.
void Branding::setVmLoading8ImgSrc(const QString &value)
{
    if (m_vmLoading8ImgSrc == value)
        return;
    m_vmLoading8ImgSrc = value;
    emit vmLoading8ImgSrcChanged();
}

// From here on the image defaults are bare names such as ic_play. The setter stores either form,
// but readers of this property expect what the default supplies, so passing a full URL changes the
// kind of value they receive.
void Branding::setVmMsgBubblePlayBtnImgSrc(const QString &value)
{
    if (m_vmMsgBubblePlayBtnImgSrc == value)
        return;
    m_vmMsgBubblePlayBtnImgSrc = value;
    emit vmMsgBubblePlayBtnImgSrcChanged();
}

// Holds the picture for the playing state as a second property next to the play picture. Colors
// are separate again: vmMsgBubblePlayBtnOnColor and vmMsgBubblePlayBtnOffColor come from the chat
// palette.
void Branding::setVmMsgBubblePlayingBtnImgSrc(const QString &value)
{
    if (m_vmMsgBubblePlayingBtnImgSrc == value)
        return;
    m_vmMsgBubblePlayingBtnImgSrc = value;
    emit vmMsgBubblePlayingBtnImgSrcChanged();
}

// The picture is one of three values for this state. bindPaletteColors supplies the matching
// avMsgBubblePhoneOffHookColor and avMsgBubblePhoneOffHookBgColor, so a new picture keeps the
// palette's colors.
void Branding::setAvMsgBubblePhoneOffHookImgSrc(const QString &value)
{
    if (m_avMsgBubblePhoneOffHookImgSrc == value)
        return;
    m_avMsgBubblePhoneOffHookImgSrc = value;
    emit avMsgBubblePhoneOffHookImgSrcChanged();
}

// Its default, ic_local_phone_down_28_x_24, is a different picture from the off-hook one and not a
// tinted copy. Swapping the values of the two setters would swap the meaning shown to the user.
void Branding::setAvMsgBubblePhoneOnHookImgSrc(const QString &value)
{
    if (m_avMsgBubblePhoneOnHookImgSrc == value)
        return;
    m_avMsgBubblePhoneOnHookImgSrc = value;
    emit avMsgBubblePhoneOnHookImgSrcChanged();
}

// One background picture serves both hook states, since there is no second setter for it. The
// states differ in their background colors, avMsgBubblePhoneOffHookBgColor and
// avMsgBubblePhoneOnHookBgColor.
void Branding::setAvMsgBubblePhoneBgImgSrc(const QString &value)
{
    if (m_avMsgBubblePhoneBgImgSrc == value)
        return;
    m_avMsgBubblePhoneBgImgSrc = value;
    emit avMsgBubblePhoneBgImgSrcChanged();
}

// Stores the name of one picture for the property as a whole. It is not set per message, so a
// change is announced to each reader of the property at the same time.
void Branding::setFileMsgBubbleThumbnailImgSrc(const QString &value)
{
    if (m_fileMsgBubbleThumbnailImgSrc == value)
        return;
    m_fileMsgBubbleThumbnailImgSrc = value;
    emit fileMsgBubbleThumbnailImgSrcChanged();
}

// One picture is used with two color properties, fileMsgBubbleDownloadBtnOnColor and
// fileMsgBubbleDownloadBtnOffColor. The default name ends in _off, but there is no separate On
// picture to set.
void Branding::setFileMsgBubbleDownloadBtnImgSrc(const QString &value)
{
    if (m_fileMsgBubbleDownloadBtnImgSrc == value)
        return;
    m_fileMsgBubbleDownloadBtnImgSrc = value;
    emit fileMsgBubbleDownloadBtnImgSrcChanged();
}

// The star has two pictures, this one and the On one, but three colors: off, on and roll. The roll
// state has a color and no picture property of its own.
void Branding::setChatMsgBubbleStatusStarOffImgSrc(const QString &value)
{
    if (m_chatMsgBubbleStatusStarOffImgSrc == value)
        return;
    m_chatMsgBubbleStatusStarOffImgSrc = value;
    emit chatMsgBubbleStatusStarOffImgSrcChanged();
}

// Replaces the picture for the On star alone. Its color comes from secondaryColor1 of the chat
// palette, while the off star uses primaryColor5.
void Branding::setChatMsgBubbleStatusStarOnImgSrc(const QString &value)
{
    if (m_chatMsgBubbleStatusStarOnImgSrc == value)
        return;
    m_chatMsgBubbleStatusStarOnImgSrc = value;
    emit chatMsgBubbleStatusStarOnImgSrcChanged();
}

// The name of the default contains 14_x_11, but no size is stored or passed on here. A replacement
// with other proportions has to fit the space the reader gives it.
void Branding::setChatMsgBubbleStatusCheckImgSrc(const QString &value)
{
    if (m_chatMsgBubbleStatusCheckImgSrc == value)
        return;
    m_chatMsgBubbleStatusCheckImgSrc = value;
    emit chatMsgBubbleStatusCheckImgSrcChanged();
}

// The picture and its color are set apart: bindPaletteColors gives chatMsgBubbleLockColor
// primaryColor5 and the text beside it secondaryColor1, so picture, tint and text can change
// independently.
void Branding::setChatMsgBubbleLockImgSrc(const QString &value)
{
    if (m_chatMsgBubbleLockImgSrc == value)
        return;
    m_chatMsgBubbleLockImgSrc = value;
    emit chatMsgBubbleLockImgSrcChanged();
}

// The property is named for the On menu picture, and there is no Off counterpart among the image
// setters. The colors do come in a pair, screenshotMsgBubbleMenuOnColor and
// screenshotMsgBubbleMenuOffColor.
void Branding::setScreenshotMsgBubbleMenuOnImgSrc(const QString &value)
{
    if (m_screenshotMsgBubbleMenuOnImgSrc == value)
        return;
    m_screenshotMsgBubbleMenuOnImgSrc = value;
    emit screenshotMsgBubbleMenuOnImgSrcChanged();
}

// The arrow and its circle are two properties with separate signals. The default arrow_down_1 goes
// with background_circle_1 from the next setter, and replacing one alone leaves the other in
// place.
void Branding::setChatMsgScrollBtnImgSrc(const QString &value)
{
    if (m_chatMsgScrollBtnImgSrc == value)
        return;
    m_chatMsgScrollBtnImgSrc = value;
    emit chatMsgScrollBtnImgSrcChanged();
}

// The circle picture goes with its own colors, chatMsgScrollBtnBgColor and
// chatMsgScrollBtnOnBgColor, which bindPaletteColors takes from primaryColor4 and primaryColor1 of
// the chat palette.
void Branding::setChatMsgScrollBtnBgImgSrc(const QString &value)
{
    if (m_chatMsgScrollBtnBgImgSrc == value)
        return;
    m_chatMsgScrollBtnBgImgSrc = value;
    emit chatMsgScrollBtnBgImgSrcChanged();
}

// A lip consists of a fill and a line, each for left and right, which makes four properties. The
// four pictures have to match in shape, so a new outline normally means four calls.
void Branding::setMsgBubbleLipLeftFillImgSrc(const QString &value)
{
    if (m_msgBubbleLipLeftFillImgSrc == value)
        return;
    m_msgBubbleLipLeftFillImgSrc = value;
    emit msgBubbleLipLeftFillImgSrcChanged();
}

// The right side is a separate picture and is not mirrored from the left one here. Changing the
// left fill alone leaves the two sides different.
void Branding::setMsgBubbleLipRightFillImgSrc(const QString &value)
{
    if (m_msgBubbleLipRightFillImgSrc == value)
        return;
    m_msgBubbleLipRightFillImgSrc = value;
    emit msgBubbleLipRightFillImgSrcChanged();
}

// The line picture traces the edge of the fill set by setMsgBubbleLipLeftFillImgSrc, judging by
// the default names. Nothing in the setters keeps the pair in step.
void Branding::setMsgBubbleLipLeftLineImgSrc(const QString &value)
{
    if (m_msgBubbleLipLeftLineImgSrc == value)
        return;
    m_msgBubbleLipLeftLineImgSrc = value;
    emit msgBubbleLipLeftLineImgSrcChanged();
}

// Completes the set of four. Each call notifies on its own, so a reader may draw once with mixed
// shapes while the set is being replaced.
void Branding::setMsgBubbleLipRightLineImgSrc(const QString &value)
{
    if (m_msgBubbleLipRightLineImgSrc == value)
        return;
    m_msgBubbleLipRightLineImgSrc = value;
    emit msgBubbleLipRightLineImgSrcChanged();
}

void Branding::setChatMsgAreaBgImgSrc(const QString &value)
{
    // QString treats a null and an empty string as equal, so going from one to the other does not
    // count as a change here and emits nothing.
    if (m_chatMsgAreaBgImgSrc == value)
        return;
    m_chatMsgAreaBgImgSrc = value;
    emit chatMsgAreaBgImgSrcChanged();
}

// A bare-name property beside micButtonImageSource, which holds a full URL. The default
// ic_mic_grey matches the base name of the file used there, but the two are not linked.
void Branding::setVmEntryMicBtnImgSrc(const QString &value)
{
    if (m_vmEntryMicBtnImgSrc == value)
        return;
    m_vmEntryMicBtnImgSrc = value;
    emit vmEntryMicBtnImgSrcChanged();
}

// The stop button is built from a picture and a background picture. This is the front one, and its
// colors are primaryColor2 of the footer palette in both the On and Off state.
void Branding::setVmEntryStopRecordBtnImgSrc(const QString &value)
{
    if (m_vmEntryStopRecordBtnImgSrc == value)
        return;
    m_vmEntryStopRecordBtnImgSrc = value;
    emit vmEntryStopRecordBtnImgSrcChanged();
}

// The default is ic_stop_audio, not the ic_vm_bg_1 that the play, pause and delete backgrounds
// share. Restyling the shared background name does not reach this button.
void Branding::setVmEntryStopRecordBtnBgImgSrc(const QString &value)
{
    if (m_vmEntryStopRecordBtnBgImgSrc == value)
        return;
    m_vmEntryStopRecordBtnBgImgSrc = value;
    emit vmEntryStopRecordBtnBgImgSrcChanged();
}

// The front picture alone. Tint and background are separate properties, so this call does not
// disturb the colors that bindPaletteColors has set.
void Branding::setVmEntryPlayBtnImgSrc(const QString &value)
{
    if (m_vmEntryPlayBtnImgSrc == value)
        return;
    m_vmEntryPlayBtnImgSrc = value;
    emit vmEntryPlayBtnImgSrcChanged();
}

// The play, pause and delete backgrounds all start as ic_vm_bg_1 but are three fields. Passing a
// new name here changes the play button and leaves the other two on the old picture.
void Branding::setVmEntryPlayBtnBgImgSrc(const QString &value)
{
    if (m_vmEntryPlayBtnBgImgSrc == value)
        return;
    m_vmEntryPlayBtnBgImgSrc = value;
    emit vmEntryPlayBtnBgImgSrcChanged();
}

// The play and pause pictures are set apart and the class does not track which one is showing. A
// reader switches between them, so both need a value before playback starts.
void Branding::setVmEntryPauseBtnImgSrc(const QString &value)
{
    if (m_vmEntryPauseBtnImgSrc == value)
        return;
    m_vmEntryPauseBtnImgSrc = value;
    emit vmEntryPauseBtnImgSrcChanged();
}

// The guard looks at this field alone. Setting the name that the play background already has is
// still a change here if the pause background held another one.
void Branding::setVmEntryPauseBtnBgImgSrc(const QString &value)
{
    if (m_vmEntryPauseBtnBgImgSrc == value)
        return;
    m_vmEntryPauseBtnBgImgSrc = value;
    emit vmEntryPauseBtnBgImgSrcChanged();
}

// The default ic_art_close_white has white in its name, but the tint properties
// vmEntryDelRecBtnOnColor and vmEntryDelRecBtnOffColor are set separately from the palette.
void Branding::setVmEntryDelRecBtnImgSrc(const QString &value)
{
    if (m_vmEntryDelRecBtnImgSrc == value)
        return;
    m_vmEntryDelRecBtnImgSrc = value;
    emit vmEntryDelRecBtnImgSrcChanged();
}

// Last of the three backgrounds that start as ic_vm_bg_1. Together with setVmEntryPlayBtnBgImgSrc
// and setVmEntryPauseBtnBgImgSrc it has to be called when all three should keep matching.
void Branding::setVmEntryDelRecBtnBgImgSrc(const QString &value)
{
    if (m_vmEntryDelRecBtnBgImgSrc == value)
        return;
    m_vmEntryDelRecBtnBgImgSrc = value;
    emit vmEntryDelRecBtnBgImgSrcChanged();
}

// The send button has no background picture or background color among these properties. Its states
// differ by vmEntrySendBtnOnColor and vmEntrySendBtnOffColor.
void Branding::setVmEntrySendBtnImgSrc(const QString &value)
{
    if (m_vmEntrySendBtnImgSrc == value)
        return;
    m_vmEntrySendBtnImgSrc = value;
    emit vmEntrySendBtnImgSrcChanged();
}

// Stores one picture for both states, while paperclipButtonImageSource and
// paperclipOnButtonImageSource use a file per state. Here the state shows in the color properties
// instead.
void Branding::setMsgEntryPaperclipBtnImgSrc(const QString &value)
{
    if (m_msgEntryPaperclipBtnImgSrc == value)
        return;
    m_msgEntryPaperclipBtnImgSrc = value;
    emit msgEntryPaperclipBtnImgSrcChanged();
}

// Like the paperclip, a single picture with an On and an Off color. The grey and rollover files of
// the older-style URL properties are not affected by this call.
void Branding::setMsgEntryEmojiBtnImgSrc(const QString &value)
{
    if (m_msgEntryEmojiBtnImgSrc == value)
        return;
    m_msgEntryEmojiBtnImgSrc = value;
    emit msgEntryEmojiBtnImgSrcChanged();
}

// Counterpart of setRoomParticipantsIconSource with a bare name in place of a URL. Its tint,
// hdrRoomParticipantsImgColor, shares primaryColor6 of the header palette with the text next to
// it.
void Branding::setHdrRoomParticipantsImgSrc(const QString &value)
{
    if (m_hdrRoomParticipantsImgSrc == value)
        return;
    m_hdrRoomParticipantsImgSrc = value;
    emit hdrRoomParticipantsImgSrcChanged();
}

// This button has a second picture for the On state, set by setHdrConvoActionBtnOnImgSrc. The
// other header buttons have one picture and change their colors alone.
void Branding::setHdrConvoActionBtnImgSrc(const QString &value)
{
    if (m_hdrConvoActionBtnImgSrc == value)
        return;
    m_hdrConvoActionBtnImgSrc = value;
    emit hdrConvoActionBtnImgSrcChanged();
}

// The picture stays the same when the button is on. bindPaletteColors supplies separate On values
// for its text, tint and background, so a picture that relies on its own colors would not show the
// state as clearly.
void Branding::setHdrNotifyBtnImgSrc(const QString &value)
{
    if (m_hdrNotifyBtnImgSrc == value)
        return;
    m_hdrNotifyBtnImgSrc = value;
    emit hdrNotifyBtnImgSrcChanged();
}

// The default is spelled ic_bor_grey in lower case, while the URL property uses icon_BOR_grey.svg.
// Resource names are case sensitive, so the spelling cannot be carried over from one to the other.
void Branding::setHdrBorBtnImgSrc(const QString &value)
{
    if (m_hdrBorBtnImgSrc == value)
        return;
    m_hdrBorBtnImgSrc = value;
    emit hdrBorBtnImgSrcChanged();
}

// Stores the picture for the button. Its text, tint and background come from three palette roles
// each for the plain and the On state, so six color properties go with this one picture.
void Branding::setHdrTtlBtnImgSrc(const QString &value)
{
    if (m_hdrTtlBtnImgSrc == value)
        return;
    m_hdrTtlBtnImgSrc = value;
    emit hdrTtlBtnImgSrcChanged();
}

// Front picture of the calling button; setHdrCallingBtnBgImgSrc holds the one behind it. The
// calling and search buttons are the two header buttons here that have a background picture.
void Branding::setHdrCallingBtnImgSrc(const QString &value)
{
    if (m_hdrCallingBtnImgSrc == value)
        return;
    m_hdrCallingBtnImgSrc = value;
    emit hdrCallingBtnImgSrcChanged();
}

// The background picture goes with hdrCallingBtnBgColor, which takes primaryColor8 of the header
// palette. The notify, bor and ttl buttons use primaryColor2 there and have no background picture.
void Branding::setHdrCallingBtnBgImgSrc(const QString &value)
{
    if (m_hdrCallingBtnBgImgSrc == value)
        return;
    m_hdrCallingBtnBgImgSrc = value;
    emit hdrCallingBtnBgImgSrcChanged();
}

// The two search defaults differ by one letter: ic_search_star_grey is the front picture and
// ic_search_star_gray the background. Take care not to unify the spelling when editing either
// value.
void Branding::setHdrSearchBtnImgSrc(const QString &value)
{
    if (m_hdrSearchBtnImgSrc == value)
        return;
    m_hdrSearchBtnImgSrc = value;
    emit hdrSearchBtnImgSrcChanged();
}

// Receives the name spelled with gray by default. A wrong spelling is stored and announced without
// complaint, because the setter does not look the icon up.
void Branding::setHdrSearchBtnBgImgSrc(const QString &value)
{
    if (m_hdrSearchBtnBgImgSrc == value)
        return;
    m_hdrSearchBtnBgImgSrc = value;
    emit hdrSearchBtnBgImgSrcChanged();
}

// The On picture has its own field, so the plain ic_info stays available for switching back. The
// default ic_preferences_on is a different picture and not a tinted form of the plain one.
void Branding::setHdrConvoActionBtnOnImgSrc(const QString &value)
{
    if (m_hdrConvoActionBtnOnImgSrc == value)
        return;
    m_hdrConvoActionBtnOnImgSrc = value;
    emit hdrConvoActionBtnOnImgSrcChanged();
}

// By default this line picture is ic_popover_line, the same name that the header tool tip line
// gets. The two fields can still be changed apart from each other.
void Branding::setHdrPopupMenuLipLineImgSrc(const QString &value)
{
    if (m_hdrPopupMenuLipLineImgSrc == value)
        return;
    m_hdrPopupMenuLipLineImgSrc = value;
    emit hdrPopupMenuLipLineImgSrcChanged();
}

// Starts with ic_tooltip, although the property belongs to the popup menu. The tool tip fill has
// the same default, so the two lips look alike until one of them is set to something else.
void Branding::setHdrPopupMenuLipFillImgSrc(const QString &value)
{
    if (m_hdrPopupMenuLipFillImgSrc == value)
        return;
    m_hdrPopupMenuLipFillImgSrc = value;
    emit hdrPopupMenuLipFillImgSrcChanged();
}

// Separate from the popup menu line despite the equal default. A new lip outline has to be passed
// to both setters if menu and tool tip should keep matching.
void Branding::setHdrToolTipLipLineImgSrc(const QString &value)
{
    if (m_hdrToolTipLipLineImgSrc == value)
        return;
    m_hdrToolTipLipLineImgSrc = value;
    emit hdrToolTipLipLineImgSrcChanged();
}

// Completes the tool tip lip. Its fill sits against hdrToolTipBgColor, which comes from
// primaryColor1 of the header palette, while the menu item background uses primaryColor2.
void Branding::setHdrToolTipLipFillImgSrc(const QString &value)
{
    if (m_hdrToolTipLipFillImgSrc == value)
        return;
    m_hdrToolTipLipFillImgSrc = value;
    emit hdrToolTipLipFillImgSrcChanged();
}

// One arrow picture for both states. snHeaderMenuArrowColor and snHeaderMenuArrowOnColor carry the
// difference, taken from primaryColor2 and primaryColor1 of the sideNav palette.
void Branding::setSnMenuArrowImgSrc(const QString &value)
{
    if (m_snMenuArrowImgSrc == value)
        return;
    m_snMenuArrowImgSrc = value;
    emit snMenuArrowImgSrcChanged();
}

// The setter changes the picture. The tint comes from snSectionAddRoomIconColor and
// snSectionAddRoomIconOnColor, which both take primaryColor2, so by palette alone the icon keeps
// its color when it is on.
void Branding::setSnAddRoomBtnImgSrc(const QString &value)
{
    if (m_snAddRoomBtnImgSrc == value)
        return;
    m_snAddRoomBtnImgSrc = value;
    emit snAddRoomBtnImgSrcChanged();
}

// Shares the default ic_art_close_grey with the delete button below, but in a field of its own.
// The close color is a separate property as well, snSearchEntryCloseColor.
void Branding::setSnCloseSearchBtnImgSrc(const QString &value)
{
    if (m_snCloseSearchBtnImgSrc == value)
        return;
    m_snCloseSearchBtnImgSrc = value;
    emit snCloseSearchBtnImgSrcChanged();
}

// A new delete picture leaves the search close button on its earlier one, because equal defaults
// do not link the two fields.
void Branding::setSnDelRoomBtnImgSrc(const QString &value)
{
    if (m_snDelRoomBtnImgSrc == value)
        return;
    m_snDelRoomBtnImgSrc = value;
    emit snDelRoomBtnImgSrcChanged();
}

// Last of the 97 image setters. setDefaultImages fills as many image fields, 39 by direct
// assignment and 58 through setters such as this one.
void Branding::setSnSyncingBadgeImgSrc(const QString &value)
{
    if (m_snSyncingBadgeImgSrc == value)
        return;
    m_snSyncingBadgeImgSrc = value;
    emit snSyncingBadgeImgSrcChanged();
}

// From here on the properties hold color text. A value set by hand lasts at most until
// bindPaletteColors runs again, since that method writes the palette role over it, in this case
// secondaryColor1 of the chat palette.
void Branding::setChatMsgBubbleSearchHighlightBorderColor(const QString &value)
{
    // Colors are compared as text and by case. Going from "#FFFFFF" to "#ffffff" names the same
    // color but counts as a change, which costs one needless repaint and nothing more.
    if (m_chatMsgBubbleSearchHighlightBorderColor == value)
        return;
    m_chatMsgBubbleSearchHighlightBorderColor = value;
    emit chatMsgBubbleSearchHighlightBorderColorChanged();
}

// The highlight background takes utilityColor3 of the chat palette, the role that the screenshot
// bubble background also uses. A palette edit to that role recolors both.
void Branding::setChatMsgBubbleSearchHighlightBgColor(const QString &value)
{
    if (m_chatMsgBubbleSearchHighlightBgColor == value)
        return;
    m_chatMsgBubbleSearchHighlightBgColor = value;
    emit chatMsgBubbleSearchHighlightBgColorChanged();
}

// The border of both bubble kinds comes from primaryColor6 of the chat palette. Setting this one
// by hand separates it from chatMsgBubbleSelfBorderColor until the palette is applied again.
void Branding::setChatMsgBubbleBorderColor(const QString &value)
{
    if (m_chatMsgBubbleBorderColor == value)
        return;
    m_chatMsgBubbleBorderColor = value;
    emit chatMsgBubbleBorderColorChanged();
}

// Uses primaryColor8, while the Self variant uses primaryColor7. That difference in role is what
// tells the two kinds of bubble apart, as their borders share a role.
void Branding::setChatMsgBubbleBgColor(const QString &value)
{
    // The text is not parsed as a color here. An invalid name passes the guard, is stored and
    // announced, and fails later in whatever turns it into a color.
    if (m_chatMsgBubbleBgColor == value)
        return;
    m_chatMsgBubbleBgColor = value;
    emit chatMsgBubbleBgColorChanged();
}

void Branding::setChatMsgBubbleSelfBorderColor(const QString &value)
{
    if (m_chatMsgBubbleSelfBorderColor == value)
        return;
    m_chatMsgBubbleSelfBorderColor = value;
    emit chatMsgBubbleSelfBorderColorChanged();
}

// Takes primaryColor7 of the chat palette. If a palette gave roles 7 and 8 the same value, this
// background would equal chatMsgBubbleBgColor and both kinds of bubble would look the same.
void Branding::setChatMsgBubbleSelfBgColor(const QString &value)
{
    if (m_chatMsgBubbleSelfBgColor == value)
        return;
    m_chatMsgBubbleSelfBgColor = value;
    emit chatMsgBubbleSelfBgColorChanged();
}

// Covers the plain status text. Resend and discard texts have properties of their own, so a change
// here does not reach them.
void Branding::setChatMsgBubbleStatusTextColor(const QString &value)
{
    if (m_chatMsgBubbleStatusTextColor == value)
        return;
    m_chatMsgBubbleStatusTextColor = value;
    emit chatMsgBubbleStatusTextColorChanged();
}

// Shares utilityColor1 of the chat palette with the discard text below. To give the two actions
// different colors, one of the pairings in bindPaletteColors has to change, in both of its blocks.
void Branding::setChatMsgBubbleStatusResendTextColor(const QString &value)
{
    if (m_chatMsgBubbleStatusResendTextColor == value)
        return;
    m_chatMsgBubbleStatusResendTextColor = value;
    emit chatMsgBubbleStatusResendTextColorChanged();
}

void Branding::setChatMsgBubbleStatusDiscardTextColor(const QString &value)
{
    if (m_chatMsgBubbleStatusDiscardTextColor == value)
        return;
    m_chatMsgBubbleStatusDiscardTextColor = value;
    emit chatMsgBubbleStatusDiscardTextColorChanged();
}

// Text and icon of the lock are colored apart: the text takes secondaryColor1 and the icon, in the
// next setter, primaryColor5.
void Branding::setChatMsgBubbleLockTextColor(const QString &value)
{
    if (m_chatMsgBubbleLockTextColor == value)
        return;
    m_chatMsgBubbleLockTextColor = value;
    emit chatMsgBubbleLockTextColorChanged();
}

void Branding::setChatMsgBubbleLockColor(const QString &value)
{
    if (m_chatMsgBubbleLockColor == value)
        return;
    m_chatMsgBubbleLockColor = value;
    emit chatMsgBubbleLockColorChanged();
}

// The check mark uses primaryColor4, the role of the status text, so the mark and the text beside
// it change together with the palette.
void Branding::setChatMsgBubbleStatusCheckColor(const QString &value)
{
    if (m_chatMsgBubbleStatusCheckColor == value)
        return;
    m_chatMsgBubbleStatusCheckColor = value;
    emit chatMsgBubbleStatusCheckColorChanged();
}

// The star has three color properties. Off and roll both take primaryColor5 and on takes
// secondaryColor1, so with palette values alone the roll state looks like the off state.
void Branding::setChatMsgBubbleStatusStarOffColor(const QString &value)
{
    if (m_chatMsgBubbleStatusStarOffColor == value)
        return;
    m_chatMsgBubbleStatusStarOffColor = value;
    emit chatMsgBubbleStatusStarOffColorChanged();
}

void Branding::setChatMsgBubbleStatusStarOnColor(const QString &value)
{
    if (m_chatMsgBubbleStatusStarOnColor == value)
        return;
    m_chatMsgBubbleStatusStarOnColor = value;
    emit chatMsgBubbleStatusStarOnColorChanged();
}

// Exists apart from the off color even though both start from primaryColor5. Setting it by hand
// gives the roll state a look of its own without touching the other two.
void Branding::setChatMsgBubbleStatusStarRollColor(const QString &value)
{
    if (m_chatMsgBubbleStatusStarRollColor == value)
        return;
    m_chatMsgBubbleStatusStarRollColor = value;
    emit chatMsgBubbleStatusStarRollColorChanged();
}

// The border, the sender label and the menu's On color of the screenshot bubble all take
// secondaryColor1 of the chat palette, so they move together when that role changes.
void Branding::setScreenshotMsgBubbleBorderColor(const QString &value)
{
    if (m_screenshotMsgBubbleBorderColor == value)
        return;
    m_screenshotMsgBubbleBorderColor = value;
    emit screenshotMsgBubbleBorderColorChanged();
}

void Branding::setScreenshotMsgBubbleBgColor(const QString &value)
{
    if (m_screenshotMsgBubbleBgColor == value)
        return;
    m_screenshotMsgBubbleBgColor = value;
    emit screenshotMsgBubbleBgColorChanged();
}

// Changing the label here does not alter the bubble border, although both get the same role from
// bindPaletteColors.
void Branding::setScreenshotMsgBubbleSenderLabelTextColor(const QString &value)
{
    if (m_screenshotMsgBubbleSenderLabelTextColor == value)
        return;
    m_screenshotMsgBubbleSenderLabelTextColor = value;
    emit screenshotMsgBubbleSenderLabelTextColorChanged();
}

void Branding::setScreenshotMsgBubbleMenuOnColor(const QString &value)
{
    if (m_screenshotMsgBubbleMenuOnColor == value)
        return;
    m_screenshotMsgBubbleMenuOnColor = value;
    emit screenshotMsgBubbleMenuOnColorChanged();
}

// The Off color is primaryColor4 and the On color secondaryColor1, a split that recurs in the play
// button of the vmMsgBubble properties.
void Branding::setScreenshotMsgBubbleMenuOffColor(const QString &value)
{
    if (m_screenshotMsgBubbleMenuOffColor == value)
        return;
    m_screenshotMsgBubbleMenuOffColor = value;
    emit screenshotMsgBubbleMenuOffColorChanged();
}

void Branding::setVmMsgBubblePlayTimerTextColor(const QString &value)
{
    if (m_vmMsgBubblePlayTimerTextColor == value)
        return;
    m_vmMsgBubblePlayTimerTextColor = value;
    emit vmMsgBubblePlayTimerTextColorChanged();
}

// The played part takes secondaryColor1 and the track behind it, in the next setter,
// primaryColor4. Giving both the same text would hide the progress, and nothing here prevents
// that.
void Branding::setVmMsgBubblePlayProgressFgColor(const QString &value)
{
    if (m_vmMsgBubblePlayProgressFgColor == value)
        return;
    m_vmMsgBubblePlayProgressFgColor = value;
    emit vmMsgBubblePlayProgressFgColorChanged();
}

void Branding::setVmMsgBubblePlayProgressBgColor(const QString &value)
{
    if (m_vmMsgBubblePlayProgressBgColor == value)
        return;
    m_vmMsgBubblePlayProgressBgColor = value;
    emit vmMsgBubblePlayProgressBgColorChanged();
}

// The On and Off colors apply to a picture set elsewhere, by setVmMsgBubblePlayBtnImgSrc and
// setVmMsgBubblePlayingBtnImgSrc. A recolor and a new picture reach listeners as separate signals.
void Branding::setVmMsgBubblePlayBtnOnColor(const QString &value)
{
    if (m_vmMsgBubblePlayBtnOnColor == value)
        return;
    m_vmMsgBubblePlayBtnOnColor = value;
    emit vmMsgBubblePlayBtnOnColorChanged();
}

void Branding::setVmMsgBubblePlayBtnOffColor(const QString &value)
{
    if (m_vmMsgBubblePlayBtnOffColor == value)
        return;
    m_vmMsgBubblePlayBtnOffColor = value;
    emit vmMsgBubblePlayBtnOffColorChanged();
}

// Own and other avatars have separate text colors, yet both take primaryColor4 of the chat
// palette. They differ after a call to one of the two setters.
void Branding::setMsgSelfAvatarTextColor(const QString &value)
{
    if (m_msgSelfAvatarTextColor == value)
        return;
    m_msgSelfAvatarTextColor = value;
    emit msgSelfAvatarTextColorChanged();
}

void Branding::setMsgAvatarTextColor(const QString &value)
{
    if (m_msgAvatarTextColor == value)
        return;
    m_msgAvatarTextColor = value;
    emit msgAvatarTextColorChanged();
}

void Branding::setMsgBubbleTextColor(const QString &value)
{
    if (m_msgBubbleTextColor == value)
        return;
    m_msgBubbleTextColor = value;
    emit msgBubbleTextColorChanged();
}

// Selected text takes primaryColor1, the same role as normal text, so a selection shows through
// msgBubbleSelectionColor alone. That background has to stay readable behind the text color.
void Branding::setMsgBubbleSelectedTextColor(const QString &value)
{
    if (m_msgBubbleSelectedTextColor == value)
        return;
    m_msgBubbleSelectedTextColor = value;
    emit msgBubbleSelectedTextColorChanged();
}

void Branding::setMsgBubbleSelectionColor(const QString &value)
{
    if (m_msgBubbleSelectionColor == value)
        return;
    m_msgBubbleSelectionColor = value;
    emit msgBubbleSelectionColorChanged();
}

// Start and end of a call are told apart by role: utilityColor2 here and primaryColor5 for the
// end. The phone backgrounds use the same two roles for off hook and on hook.
void Branding::setAvMsgBubbleCallStartColor(const QString &value)
{
    if (m_avMsgBubbleCallStartColor == value)
        return;
    m_avMsgBubbleCallStartColor = value;
    emit avMsgBubbleCallStartColorChanged();
}

void Branding::setAvMsgBubbleCallEndColor(const QString &value)
{
    if (m_avMsgBubbleCallEndColor == value)
        return;
    m_avMsgBubbleCallEndColor = value;
    emit avMsgBubbleCallEndColorChanged();
}

// The two message lines are separate properties with one role, primaryColor1. The duration text
// uses primaryColor4 instead.
void Branding::setAvMsgBubbleCallMsgLine1TextColor(const QString &value)
{
    if (m_avMsgBubbleCallMsgLine1TextColor == value)
        return;
    m_avMsgBubbleCallMsgLine1TextColor = value;
    emit avMsgBubbleCallMsgLine1TextColorChanged();
}

void Branding::setAvMsgBubbleCallMsgLine2TextColor(const QString &value)
{
    if (m_avMsgBubbleCallMsgLine2TextColor == value)
        return;
    m_avMsgBubbleCallMsgLine2TextColor = value;
    emit avMsgBubbleCallMsgLine2TextColorChanged();
}

void Branding::setAvMsgBubbleCallDurationTextColor(const QString &value)
{
    if (m_avMsgBubbleCallDurationTextColor == value)
        return;
    m_avMsgBubbleCallDurationTextColor = value;
    emit avMsgBubbleCallDurationTextColorChanged();
}

void Branding::setAvMsgBubbleJoinCallTextColor(const QString &value)
{
    if (m_avMsgBubbleJoinCallTextColor == value)
        return;
    m_avMsgBubbleJoinCallTextColor = value;
    emit avMsgBubbleJoinCallTextColorChanged();
}

// The roll color takes secondaryColor2 of the chat palette, and this is the one property in
// bindPaletteColors that uses that role. A palette without a distinct second color would make
// rolling over the text invisible.
void Branding::setAvMsgBubbleJoinCallRollTextColor(const QString &value)
{
    if (m_avMsgBubbleJoinCallRollTextColor == value)
        return;
    m_avMsgBubbleJoinCallRollTextColor = value;
    emit avMsgBubbleJoinCallRollTextColorChanged();
}

// The picture keeps primaryColor2 in both hook states, so the state shows in the background color.
// Changing this value alone does not make the states look different from each other by background.
void Branding::setAvMsgBubblePhoneOffHookColor(const QString &value)
{
    if (m_avMsgBubblePhoneOffHookColor == value)
        return;
    m_avMsgBubblePhoneOffHookColor = value;
    emit avMsgBubblePhoneOffHookColorChanged();
}

void Branding::setAvMsgBubblePhoneOnHookColor(const QString &value)
{
    if (m_avMsgBubblePhoneOnHookColor == value)
        return;
    m_avMsgBubblePhoneOnHookColor = value;
    emit avMsgBubblePhoneOnHookColorChanged();
}

// Takes utilityColor2, the role that avMsgBubbleCallStartColor also has. The on-hook background
// takes primaryColor5, in line with avMsgBubbleCallEndColor.
void Branding::setAvMsgBubblePhoneOffHookBgColor(const QString &value)
{
    if (m_avMsgBubblePhoneOffHookBgColor == value)
        return;
    m_avMsgBubblePhoneOffHookBgColor = value;
    emit avMsgBubblePhoneOffHookBgColorChanged();
}

void Branding::setAvMsgBubblePhoneOnHookBgColor(const QString &value)
{
    if (m_avMsgBubblePhoneOnHookBgColor == value)
        return;
    m_avMsgBubblePhoneOnHookBgColor = value;
    emit avMsgBubblePhoneOnHookBgColorChanged();
}

// Border of the outer box, from primaryColor4. The box behind it uses primaryColor2, which is also
// the role of chatMsgAreaBgColor, so by palette the box blends with the area and the border
// outlines it.
void Branding::setFileMsgBubbleOuterRecBorderColor(const QString &value)
{
    if (m_fileMsgBubbleOuterRecBorderColor == value)
        return;
    m_fileMsgBubbleOuterRecBorderColor = value;
    emit fileMsgBubbleOuterRecBorderColorChanged();
}

void Branding::setFileMsgBubbleOuterRecBgColor(const QString &value)
{
    if (m_fileMsgBubbleOuterRecBgColor == value)
        return;
    m_fileMsgBubbleOuterRecBgColor = value;
    emit fileMsgBubbleOuterRecBgColorChanged();
}

// The extension and file information texts take primaryColor4 and the file name primaryColor1.
// Each has its own setter, so the name can stay prominent while the others change.
void Branding::setFileMsgBubbleExtTextColor(const QString &value)
{
    if (m_fileMsgBubbleExtTextColor == value)
        return;
    m_fileMsgBubbleExtTextColor = value;
    emit fileMsgBubbleExtTextColorChanged();
}

void Branding::setFileMsgBubbleFilenameTextColor(const QString &value)
{
    if (m_fileMsgBubbleFilenameTextColor == value)
        return;
    m_fileMsgBubbleFilenameTextColor = value;
    emit fileMsgBubbleFilenameTextColorChanged();
}

void Branding::setFileMsgBubbleFileinfoTextColor(const QString &value)
{
    if (m_fileMsgBubbleFileinfoTextColor == value)
        return;
    m_fileMsgBubbleFileinfoTextColor = value;
    emit fileMsgBubbleFileinfoTextColorChanged();
}

// The On and Off colors tint the arrow. The button's background and border have one value for both
// states, primaryColor2 and primaryColor5.
void Branding::setFileMsgBubbleDownloadBtnOnColor(const QString &value)
{
    if (m_fileMsgBubbleDownloadBtnOnColor == value)
        return;
    m_fileMsgBubbleDownloadBtnOnColor = value;
    emit fileMsgBubbleDownloadBtnOnColorChanged();
}

void Branding::setFileMsgBubbleDownloadBtnOffColor(const QString &value)
{
    if (m_fileMsgBubbleDownloadBtnOffColor == value)
        return;
    m_fileMsgBubbleDownloadBtnOffColor = value;
    emit fileMsgBubbleDownloadBtnOffColorChanged();
}

void Branding::setFileMsgBubbleDownloadBtnBgColor(const QString &value)
{
    if (m_fileMsgBubbleDownloadBtnBgColor == value)
        return;
    m_fileMsgBubbleDownloadBtnBgColor = value;
    emit fileMsgBubbleDownloadBtnBgColorChanged();
}

// Shares primaryColor5 with the Off color of the arrow. In the Off state arrow and border
// therefore match, and in the On state the arrow alone changes.
void Branding::setFileMsgBubbleDownloadBtnBorderColor(const QString &value)
{
    if (m_fileMsgBubbleDownloadBtnBorderColor == value)
        return;
    m_fileMsgBubbleDownloadBtnBorderColor = value;
    emit fileMsgBubbleDownloadBtnBorderColorChanged();
}

void Branding::setFileMsgBubbleThumbnailColor(const QString &value)
{
    if (m_fileMsgBubbleThumbnailColor == value)
        return;
    m_fileMsgBubbleThumbnailColor = value;
    emit fileMsgBubbleThumbnailColorChanged();
}

// The separator line and the date text are colored apart, from primaryColor6 and primaryColor5 of
// the chat palette.
void Branding::setChatMsgListDateSepBgColor(const QString &value)
{
    if (m_chatMsgListDateSepBgColor == value)
        return;
    m_chatMsgListDateSepBgColor = value;
    emit chatMsgListDateSepBgColorChanged();
}

void Branding::setChatMsgListDateHeaderTextColor(const QString &value)
{
    if (m_chatMsgListDateHeaderTextColor == value)
        return;
    m_chatMsgListDateHeaderTextColor = value;
    emit chatMsgListDateHeaderTextColorChanged();
}

// For the scroll button both arrow and circle change with the state: secondaryColor1 on
// primaryColor1 when on, primaryColor2 on primaryColor4 otherwise. Arrow and circle values should
// be changed as pairs to keep the contrast.
void Branding::setChatMsgScrollBtnOnColor(const QString &value)
{
    if (m_chatMsgScrollBtnOnColor == value)
        return;
    m_chatMsgScrollBtnOnColor = value;
    emit chatMsgScrollBtnOnColorChanged();
}

void Branding::setChatMsgScrollBtnColor(const QString &value)
{
    if (m_chatMsgScrollBtnColor == value)
        return;
    m_chatMsgScrollBtnColor = value;
    emit chatMsgScrollBtnColorChanged();
}

void Branding::setChatMsgScrollBtnOnBgColor(const QString &value)
{
    if (m_chatMsgScrollBtnOnBgColor == value)
        return;
    m_chatMsgScrollBtnOnBgColor = value;
    emit chatMsgScrollBtnOnBgColorChanged();
}

void Branding::setChatMsgScrollBtnBgColor(const QString &value)
{
    if (m_chatMsgScrollBtnBgColor == value)
        return;
    m_chatMsgScrollBtnBgColor = value;
    emit chatMsgScrollBtnBgColorChanged();
}

void Branding::setCtrlMsgTextColor(const QString &value)
{
    if (m_ctrlMsgTextColor == value)
        return;
    m_ctrlMsgTextColor = value;
    emit ctrlMsgTextColorChanged();
}

// Background color of the message area. The background picture is another property,
// chatMsgAreaBgImgSrc, and this setter neither reads nor clears it.
void Branding::setChatMsgAreaBgColor(const QString &value)
{
    if (m_chatMsgAreaBgColor == value)
        return;
    m_chatMsgAreaBgColor = value;
    emit chatMsgAreaBgColorChanged();
}

// From here on the palette values come from the footer palette and no longer from the chat
// palette. Equal role names in the two palettes may hold different colors.
void Branding::setMsgInputSepColor(const QString &value)
{
    if (m_msgInputSepColor == value)
        return;
    m_msgInputSepColor = value;
    emit msgInputSepColorChanged();
}

// Uses primaryColor6 of the footer palette, as do the separator line and the borders of the record
// and play bars, so these lines share one color until one is set by hand.
void Branding::setMsgInputContainerBorderColor(const QString &value)
{
    if (m_msgInputContainerBorderColor == value)
        return;
    m_msgInputContainerBorderColor = value;
    emit msgInputContainerBorderColorChanged();
}

void Branding::setMsgInputContainerBgColor(const QString &value)
{
    if (m_msgInputContainerBgColor == value)
        return;
    m_msgInputContainerBgColor = value;
    emit msgInputContainerBgColorChanged();
}

// The record bar and the play bar are styled through separate properties but get the same border
// and background roles, so switching from one bar to the other keeps the frame unchanged.
void Branding::setVmEntryRecordBarBorderColor(const QString &value)
{
    if (m_vmEntryRecordBarBorderColor == value)
        return;
    m_vmEntryRecordBarBorderColor = value;
    emit vmEntryRecordBarBorderColorChanged();
}

void Branding::setVmEntryRecordBarBgColor(const QString &value)
{
    if (m_vmEntryRecordBarBgColor == value)
        return;
    m_vmEntryRecordBarBgColor = value;
    emit vmEntryRecordBarBgColorChanged();
}

void Branding::setVmEntryRecordBarLabelTextColor(const QString &value)
{
    if (m_vmEntryRecordBarLabelTextColor == value)
        return;
    m_vmEntryRecordBarLabelTextColor = value;
    emit vmEntryRecordBarLabelTextColorChanged();
}

// The timer shown in the record bar takes secondaryColor1, while the one in the play bar,
// vmEntryPlayTimerTextColor, takes primaryColor5. The two are easy to confuse by name.
void Branding::setVmEntryTimerDisplayTextColor(const QString &value)
{
    if (m_vmEntryTimerDisplayTextColor == value)
        return;
    m_vmEntryTimerDisplayTextColor = value;
    emit vmEntryTimerDisplayTextColorChanged();
}

// The mic button shows its state by tint alone, secondaryColor1 when on and primaryColor5 when
// off. It has no background color property, unlike the stop, play, pause and delete buttons.
void Branding::setVmEntryMicBtnOnColor(const QString &value)
{
    if (m_vmEntryMicBtnOnColor == value)
        return;
    m_vmEntryMicBtnOnColor = value;
    emit vmEntryMicBtnOnColorChanged();
}

void Branding::setVmEntryMicBtnOffColor(const QString &value)
{
    if (m_vmEntryMicBtnOffColor == value)
        return;
    m_vmEntryMicBtnOffColor = value;
    emit vmEntryMicBtnOffColorChanged();
}

// The stop button's front picture has the same role, primaryColor2, for On and Off. The state is
// carried by its background colors, so changing this pair by hand adds a second cue.
void Branding::setVmEntryStopRecordBtnOnColor(const QString &value)
{
    if (m_vmEntryStopRecordBtnOnColor == value)
        return;
    m_vmEntryStopRecordBtnOnColor = value;
    emit vmEntryStopRecordBtnOnColorChanged();
}

void Branding::setVmEntryStopRecordBtnOffColor(const QString &value)
{
    if (m_vmEntryStopRecordBtnOffColor == value)
        return;
    m_vmEntryStopRecordBtnOffColor = value;
    emit vmEntryStopRecordBtnOffColorChanged();
}

// The On background takes secondaryColor1 and the Off background primaryColor5. The play, pause
// and delete buttons use exactly the same split.
void Branding::setVmEntryStopRecordBtnOnBgColor(const QString &value)
{
    if (m_vmEntryStopRecordBtnOnBgColor == value)
        return;
    m_vmEntryStopRecordBtnOnBgColor = value;
    emit vmEntryStopRecordBtnOnBgColorChanged();
}

void Branding::setVmEntryStopRecordBtnOffBgColor(const QString &value)
{
    if (m_vmEntryStopRecordBtnOffBgColor == value)
        return;
    m_vmEntryStopRecordBtnOffBgColor = value;
    emit vmEntryStopRecordBtnOffBgColorChanged();
}

// Follows the stop button: same front role in both states. A theme that wants the front picture to
// react has to set On and Off to different values after bindPaletteColors has run.
void Branding::setVmEntryPlayBtnOnColor(const QString &value)
{
    if (m_vmEntryPlayBtnOnColor == value)
        return;
    m_vmEntryPlayBtnOnColor = value;
    emit vmEntryPlayBtnOnColorChanged();
}

void Branding::setVmEntryPlayBtnOffColor(const QString &value)
{
    if (m_vmEntryPlayBtnOffColor == value)
        return;
    m_vmEntryPlayBtnOffColor = value;
    emit vmEntryPlayBtnOffColorChanged();
}

void Branding::setVmEntryPlayBtnOnBgColor(const QString &value)
{
    if (m_vmEntryPlayBtnOnBgColor == value)
        return;
    m_vmEntryPlayBtnOnBgColor = value;
    emit vmEntryPlayBtnOnBgColorChanged();
}

void Branding::setVmEntryPlayBtnOffBgColor(const QString &value)
{
    if (m_vmEntryPlayBtnOffBgColor == value)
        return;
    m_vmEntryPlayBtnOffBgColor = value;
    emit vmEntryPlayBtnOffBgColorChanged();
}

// Pause has its own four color properties although they repeat the roles of play. Changing play
// alone makes the button change color when the reader switches between the two pictures.
void Branding::setVmEntryPauseBtnOnColor(const QString &value)
{
    if (m_vmEntryPauseBtnOnColor == value)
        return;
    m_vmEntryPauseBtnOnColor = value;
    emit vmEntryPauseBtnOnColorChanged();
}

void Branding::setVmEntryPauseBtnOffColor(const QString &value)
{
    if (m_vmEntryPauseBtnOffColor == value)
        return;
    m_vmEntryPauseBtnOffColor = value;
    emit vmEntryPauseBtnOffColorChanged();
}

void Branding::setVmEntryPauseBtnOnBgColor(const QString &value)
{
    if (m_vmEntryPauseBtnOnBgColor == value)
        return;
    m_vmEntryPauseBtnOnBgColor = value;
    emit vmEntryPauseBtnOnBgColorChanged();
}

void Branding::setVmEntryPauseBtnOffBgColor(const QString &value)
{
    if (m_vmEntryPauseBtnOffBgColor == value)
        return;
    m_vmEntryPauseBtnOffBgColor = value;
    emit vmEntryPauseBtnOffBgColorChanged();
}

// The delete button repeats the roles of stop, play and pause. No warning color is used for it:
// the On background is the accent role secondaryColor1 as for the others.
void Branding::setVmEntryDelRecBtnOnColor(const QString &value)
{
    if (m_vmEntryDelRecBtnOnColor == value)
        return;
    m_vmEntryDelRecBtnOnColor = value;
    emit vmEntryDelRecBtnOnColorChanged();
}

void Branding::setVmEntryDelRecBtnOffColor(const QString &value)
{
    if (m_vmEntryDelRecBtnOffColor == value)
        return;
    m_vmEntryDelRecBtnOffColor = value;
    emit vmEntryDelRecBtnOffColorChanged();
}

void Branding::setVmEntryDelRecBtnOnBgColor(const QString &value)
{
    if (m_vmEntryDelRecBtnOnBgColor == value)
        return;
    m_vmEntryDelRecBtnOnBgColor = value;
    emit vmEntryDelRecBtnOnBgColorChanged();
}

void Branding::setVmEntryDelRecBtnOffBgColor(const QString &value)
{
    if (m_vmEntryDelRecBtnOffBgColor == value)
        return;
    m_vmEntryDelRecBtnOffBgColor = value;
    emit vmEntryDelRecBtnOffBgColorChanged();
}

void Branding::setVmEntryPlayBarBorderColor(const QString &value)
{
    if (m_vmEntryPlayBarBorderColor == value)
        return;
    m_vmEntryPlayBarBorderColor = value;
    emit vmEntryPlayBarBorderColorChanged();
}

void Branding::setVmEntryPlayBarBgColor(const QString &value)
{
    if (m_vmEntryPlayBarBgColor == value)
        return;
    m_vmEntryPlayBarBgColor = value;
    emit vmEntryPlayBarBgColorChanged();
}

// Played part against track: secondaryColor1 over primaryColor5 of the footer palette. The
// progress bar in the message bubble uses primaryColor4 for its track, so the two bars need not
// match.
void Branding::setVmEntryPlayProgressFgColor(const QString &value)
{
    if (m_vmEntryPlayProgressFgColor == value)
        return;
    m_vmEntryPlayProgressFgColor = value;
    emit vmEntryPlayProgressFgColorChanged();
}

void Branding::setVmEntryPlayProgressBgColor(const QString &value)
{
    if (m_vmEntryPlayProgressBgColor == value)
        return;
    m_vmEntryPlayProgressBgColor = value;
    emit vmEntryPlayProgressBgColorChanged();
}

void Branding::setVmEntryPlayTimerTextColor(const QString &value)
{
    if (m_vmEntryPlayTimerTextColor == value)
        return;
    m_vmEntryPlayTimerTextColor = value;
    emit vmEntryPlayTimerTextColorChanged();
}

// Send, paperclip and emoji share a rule: secondaryColor1 for On and primaryColor5 for Off, with
// no background color.
void Branding::setVmEntrySendBtnOnColor(const QString &value)
{
    if (m_vmEntrySendBtnOnColor == value)
        return;
    m_vmEntrySendBtnOnColor = value;
    emit vmEntrySendBtnOnColorChanged();
}

void Branding::setVmEntrySendBtnOffColor(const QString &value)
{
    if (m_vmEntrySendBtnOffColor == value)
        return;
    m_vmEntrySendBtnOffColor = value;
    emit vmEntrySendBtnOffColorChanged();
}

void Branding::setMsgEntryPaperclipBtnOnColor(const QString &value)
{
    if (m_msgEntryPaperclipBtnOnColor == value)
        return;
    m_msgEntryPaperclipBtnOnColor = value;
    emit msgEntryPaperclipBtnOnColorChanged();
}

void Branding::setMsgEntryPaperclipBtnOffColor(const QString &value)
{
    if (m_msgEntryPaperclipBtnOffColor == value)
        return;
    m_msgEntryPaperclipBtnOffColor = value;
    emit msgEntryPaperclipBtnOffColorChanged();
}

// The emoji button is tinted through this property. A picture with several colors of its own may
// not take a tint in the same way as the single-color icons.
void Branding::setMsgEntryEmojiBtnOnColor(const QString &value)
{
    if (m_msgEntryEmojiBtnOnColor == value)
        return;
    m_msgEntryEmojiBtnOnColor = value;
    emit msgEntryEmojiBtnOnColorChanged();
}

void Branding::setMsgEntryEmojiBtnOffColor(const QString &value)
{
    if (m_msgEntryEmojiBtnOffColor == value)
        return;
    m_msgEntryEmojiBtnOffColor = value;
    emit msgEntryEmojiBtnOffColorChanged();
}

void Branding::setMsgEntryTextColor(const QString &value)
{
    if (m_msgEntryTextColor == value)
        return;
    m_msgEntryTextColor = value;
    emit msgEntryTextColorChanged();
}

// As in the message bubble, selected text and plain text share primaryColor1, so the selection is
// visible by its background, primaryColor5, and not by a change of the letters.
void Branding::setMsgEntrySelectedTextColor(const QString &value)
{
    if (m_msgEntrySelectedTextColor == value)
        return;
    m_msgEntrySelectedTextColor = value;
    emit msgEntrySelectedTextColorChanged();
}

void Branding::setMsgEntrySelectionColor(const QString &value)
{
    if (m_msgEntrySelectionColor == value)
        return;
    m_msgEntrySelectionColor = value;
    emit msgEntrySelectionColorChanged();
}

// The cursor takes secondaryColor1 and not the text color, which keeps it visible against the
// letters. Setting the text color does not move the cursor color along.
void Branding::setMsgEntryCursorColor(const QString &value)
{
    if (m_msgEntryCursorColor == value)
        return;
    m_msgEntryCursorColor = value;
    emit msgEntryCursorColorChanged();
}

// From here on the roles come from the header palette. The background takes primaryColor2, the
// role that the convoAction, notify, bor and ttl buttons also have as their plain background, so
// those buttons blend into the header until they are on.
void Branding::setHdrBgColor(const QString &value)
{
    if (m_hdrBgColor == value)
        return;
    m_hdrBgColor = value;
    emit hdrBgColorChanged();
}

// A general button text color next to the ones for notify, bor and ttl. All four take
// primaryColor6, but a change here does not pass on to the other three.
void Branding::setHdrBtnTextColor(const QString &value)
{
    if (m_hdrBtnTextColor == value)
        return;
    m_hdrBtnTextColor = value;
    emit hdrBtnTextColorChanged();
}

void Branding::setHdrBtnSepLineColor(const QString &value)
{
    if (m_hdrBtnSepLineColor == value)
        return;
    m_hdrBtnSepLineColor = value;
    emit hdrBtnSepLineColorChanged();
}

// The plain tint is already the accent role secondaryColor1. In the On state the button swaps tint
// and background, so both On values have to be set together or the icon can vanish into its
// background.
void Branding::setHdrConvoActionBtnColor(const QString &value)
{
    if (m_hdrConvoActionBtnColor == value)
        return;
    m_hdrConvoActionBtnColor = value;
    emit hdrConvoActionBtnColorChanged();
}

void Branding::setHdrConvoActionBtnBgColor(const QString &value)
{
    if (m_hdrConvoActionBtnBgColor == value)
        return;
    m_hdrConvoActionBtnBgColor = value;
    emit hdrConvoActionBtnBgColorChanged();
}

// Text, tint and background of this button are three properties for the plain state and three more
// for the On state. A complete restyle takes six calls, each with its own signal.
void Branding::setHdrNotifyBtnTextColor(const QString &value)
{
    if (m_hdrNotifyBtnTextColor == value)
        return;
    m_hdrNotifyBtnTextColor = value;
    emit hdrNotifyBtnTextColorChanged();
}

void Branding::setHdrNotifyBtnColor(const QString &value)
{
    if (m_hdrNotifyBtnColor == value)
        return;
    m_hdrNotifyBtnColor = value;
    emit hdrNotifyBtnColorChanged();
}

void Branding::setHdrNotifyBtnBgColor(const QString &value)
{
    if (m_hdrNotifyBtnBgColor == value)
        return;
    m_hdrNotifyBtnBgColor = value;
    emit hdrNotifyBtnBgColorChanged();
}

// Gets the same roles as the notify and ttl buttons: primaryColor6 for text, primaryColor5 for the
// tint and primaryColor2 behind them.
void Branding::setHdrBorBtnTextColor(const QString &value)
{
    if (m_hdrBorBtnTextColor == value)
        return;
    m_hdrBorBtnTextColor = value;
    emit hdrBorBtnTextColorChanged();
}

void Branding::setHdrBorBtnColor(const QString &value)
{
    if (m_hdrBorBtnColor == value)
        return;
    m_hdrBorBtnColor = value;
    emit hdrBorBtnColorChanged();
}

void Branding::setHdrBorBtnBgColor(const QString &value)
{
    if (m_hdrBorBtnBgColor == value)
        return;
    m_hdrBorBtnBgColor = value;
    emit hdrBorBtnBgColorChanged();
}

void Branding::setHdrTtlBtnTextColor(const QString &value)
{
    if (m_hdrTtlBtnTextColor == value)
        return;
    m_hdrTtlBtnTextColor = value;
    emit hdrTtlBtnTextColorChanged();
}

void Branding::setHdrTtlBtnColor(const QString &value)
{
    if (m_hdrTtlBtnColor == value)
        return;
    m_hdrTtlBtnColor = value;
    emit hdrTtlBtnColorChanged();
}

void Branding::setHdrTtlBtnBgColor(const QString &value)
{
    if (m_hdrTtlBtnBgColor == value)
        return;
    m_hdrTtlBtnBgColor = value;
    emit hdrTtlBtnBgColorChanged();
}

// The calling and search buttons have no text color property. Their tint is primaryColor5 as for
// notify, bor and ttl.
void Branding::setHdrCallingBtnColor(const QString &value)
{
    if (m_hdrCallingBtnColor == value)
        return;
    m_hdrCallingBtnColor = value;
    emit hdrCallingBtnColorChanged();
}

// Takes primaryColor8 where the notify, bor and ttl buttons take primaryColor2. The button
// therefore stands out from the header background even when it is off.
void Branding::setHdrCallingBtnBgColor(const QString &value)
{
    if (m_hdrCallingBtnBgColor == value)
        return;
    m_hdrCallingBtnBgColor = value;
    emit hdrCallingBtnBgColorChanged();
}

void Branding::setHdrSearchBtnColor(const QString &value)
{
    if (m_hdrSearchBtnColor == value)
        return;
    m_hdrSearchBtnColor = value;
    emit hdrSearchBtnColorChanged();
}

void Branding::setHdrSearchBtnBgColor(const QString &value)
{
    if (m_hdrSearchBtnBgColor == value)
        return;
    m_hdrSearchBtnBgColor = value;
    emit hdrSearchBtnBgColorChanged();
}

// The On set begins here. For the header buttons it uses primaryColor2 in front and
// secondaryColor1 behind, so the contrast between those two roles decides whether an active button
// can be read.
void Branding::setHdrConvoActionBtnOnColor(const QString &value)
{
    if (m_hdrConvoActionBtnOnColor == value)
        return;
    m_hdrConvoActionBtnOnColor = value;
    emit hdrConvoActionBtnOnColorChanged();
}

void Branding::setHdrConvoActionBtnOnBgColor(const QString &value)
{
    if (m_hdrConvoActionBtnOnBgColor == value)
        return;
    m_hdrConvoActionBtnOnBgColor = value;
    emit hdrConvoActionBtnOnBgColorChanged();
}

// Text and tint of an active notify button share primaryColor2. Setting one by hand leaves the
// other on the palette color.
void Branding::setHdrNotifyBtnOnTextColor(const QString &value)
{
    if (m_hdrNotifyBtnOnTextColor == value)
        return;
    m_hdrNotifyBtnOnTextColor = value;
    emit hdrNotifyBtnOnTextColorChanged();
}

void Branding::setHdrNotifyBtnOnColor(const QString &value)
{
    if (m_hdrNotifyBtnOnColor == value)
        return;
    m_hdrNotifyBtnOnColor = value;
    emit hdrNotifyBtnOnColorChanged();
}

void Branding::setHdrNotifyBtnOnBgColor(const QString &value)
{
    if (m_hdrNotifyBtnOnBgColor == value)
        return;
    m_hdrNotifyBtnOnBgColor = value;
    emit hdrNotifyBtnOnBgColorChanged();
}

// Changes the text of the On state alone. The plain text color stays stored, so switching back
// needs no further call.
void Branding::setHdrBorBtnOnTextColor(const QString &value)
{
    if (m_hdrBorBtnOnTextColor == value)
        return;
    m_hdrBorBtnOnTextColor = value;
    emit hdrBorBtnOnTextColorChanged();
}

void Branding::setHdrBorBtnOnColor(const QString &value)
{
    if (m_hdrBorBtnOnColor == value)
        return;
    m_hdrBorBtnOnColor = value;
    emit hdrBorBtnOnColorChanged();
}

void Branding::setHdrBorBtnOnBgColor(const QString &value)
{
    if (m_hdrBorBtnOnBgColor == value)
        return;
    m_hdrBorBtnOnBgColor = value;
    emit hdrBorBtnOnBgColorChanged();
}

// Same roles as the notify and bor buttons in their On state. The three stay alike through the
// palette and not through any link between their fields.
void Branding::setHdrTtlBtnOnTextColor(const QString &value)
{
    if (m_hdrTtlBtnOnTextColor == value)
        return;
    m_hdrTtlBtnOnTextColor = value;
    emit hdrTtlBtnOnTextColorChanged();
}

void Branding::setHdrTtlBtnOnColor(const QString &value)
{
    if (m_hdrTtlBtnOnColor == value)
        return;
    m_hdrTtlBtnOnColor = value;
    emit hdrTtlBtnOnColorChanged();
}

void Branding::setHdrTtlBtnOnBgColor(const QString &value)
{
    if (m_hdrTtlBtnOnBgColor == value)
        return;
    m_hdrTtlBtnOnBgColor = value;
    emit hdrTtlBtnOnBgColorChanged();
}

// When this button is on, its background moves from primaryColor8 to secondaryColor1 and its tint
// from primaryColor5 to primaryColor2.
void Branding::setHdrCallingBtnOnColor(const QString &value)
{
    if (m_hdrCallingBtnOnColor == value)
        return;
    m_hdrCallingBtnOnColor = value;
    emit hdrCallingBtnOnColorChanged();
}

void Branding::setHdrCallingBtnOnBgColor(const QString &value)
{
    if (m_hdrCallingBtnOnBgColor == value)
        return;
    m_hdrCallingBtnOnBgColor = value;
    emit hdrCallingBtnOnBgColorChanged();
}

void Branding::setHdrSearchBtnOnColor(const QString &value)
{
    if (m_hdrSearchBtnOnColor == value)
        return;
    m_hdrSearchBtnOnColor = value;
    emit hdrSearchBtnOnColorChanged();
}

void Branding::setHdrSearchBtnOnBgColor(const QString &value)
{
    if (m_hdrSearchBtnOnBgColor == value)
        return;
    m_hdrSearchBtnOnBgColor = value;
    emit hdrSearchBtnOnBgColorChanged();
}

// The name takes primaryColor1 and the description below primaryColor4, so the two lines differ in
// weight by palette role.
void Branding::setHdrRoomNameTextColor(const QString &value)
{
    if (m_hdrRoomNameTextColor == value)
        return;
    m_hdrRoomNameTextColor = value;
    emit hdrRoomNameTextColorChanged();
}

void Branding::setHdrRoomDescriptionTextColor(const QString &value)
{
    if (m_hdrRoomDescriptionTextColor == value)
        return;
    m_hdrRoomDescriptionTextColor = value;
    emit hdrRoomDescriptionTextColorChanged();
}

// Tints the picture stored by setHdrRoomParticipantsImgSrc. It shares primaryColor6 with the text
// beside it, but each has its own setter.
void Branding::setHdrRoomParticipantsImgColor(const QString &value)
{
    if (m_hdrRoomParticipantsImgColor == value)
        return;
    m_hdrRoomParticipantsImgColor = value;
    emit hdrRoomParticipantsImgColorChanged();
}

void Branding::setHdrRoomParticipantsTextColor(const QString &value)
{
    if (m_hdrRoomParticipantsTextColor == value)
        return;
    m_hdrRoomParticipantsTextColor = value;
    emit hdrRoomParticipantsTextColorChanged();
}

// The menu header has a background of its own, primaryColor8, against primaryColor2 for the items.
// Both use primaryColor1 for their text.
void Branding::setHdrPopupMenuHeaderBgColor(const QString &value)
{
    if (m_hdrPopupMenuHeaderBgColor == value)
        return;
    m_hdrPopupMenuHeaderBgColor = value;
    emit hdrPopupMenuHeaderBgColorChanged();
}

void Branding::setHdrPopupMenuHeaderTextColor(const QString &value)
{
    if (m_hdrPopupMenuHeaderTextColor == value)
        return;
    m_hdrPopupMenuHeaderTextColor = value;
    emit hdrPopupMenuHeaderTextColorChanged();
}

void Branding::setHdrPopupMenuItemBgColor(const QString &value)
{
    if (m_hdrPopupMenuItemBgColor == value)
        return;
    m_hdrPopupMenuItemBgColor = value;
    emit hdrPopupMenuItemBgColorChanged();
}

void Branding::setHdrPopupMenuItemTextColor(const QString &value)
{
    if (m_hdrPopupMenuItemTextColor == value)
        return;
    m_hdrPopupMenuItemTextColor = value;
    emit hdrPopupMenuItemTextColorChanged();
}

// The On background is utilityColor4, and this is the one place in bindPaletteColors where that
// role appears. The On text keeps primaryColor1, so the row reacts through its background.
void Branding::setHdrPopupMenuItemOnBgColor(const QString &value)
{
    if (m_hdrPopupMenuItemOnBgColor == value)
        return;
    m_hdrPopupMenuItemOnBgColor = value;
    emit hdrPopupMenuItemOnBgColorChanged();
}

void Branding::setHdrPopupMenuItemOnTextColor(const QString &value)
{
    if (m_hdrPopupMenuItemOnTextColor == value)
        return;
    m_hdrPopupMenuItemOnTextColor = value;
    emit hdrPopupMenuItemOnTextColorChanged();
}

void Branding::setHdrPopupMenuItemSepColor(const QString &value)
{
    if (m_hdrPopupMenuItemSepColor == value)
        return;
    m_hdrPopupMenuItemSepColor = value;
    emit hdrPopupMenuItemSepColorChanged();
}

// Border and drop shadow both take primaryColor1 of the header palette. The shadow has a property
// of its own, so it can be softened without changing the border.
void Branding::setHdrPopupMenuBorderColor(const QString &value)
{
    if (m_hdrPopupMenuBorderColor == value)
        return;
    m_hdrPopupMenuBorderColor = value;
    emit hdrPopupMenuBorderColorChanged();
}

void Branding::setHdrPopupMenuBorderDropShadowColor(const QString &value)
{
    if (m_hdrPopupMenuBorderDropShadowColor == value)
        return;
    m_hdrPopupMenuBorderDropShadowColor = value;
    emit hdrPopupMenuBorderDropShadowColorChanged();
}

// The outer circle is primaryColor6 and the inner one secondaryColor1. The inner color is also the
// role of the selected item's text, so mark and text match.
void Branding::setHdrPopupMenuCheckOuterCircleColor(const QString &value)
{
    if (m_hdrPopupMenuCheckOuterCircleColor == value)
        return;
    m_hdrPopupMenuCheckOuterCircleColor = value;
    emit hdrPopupMenuCheckOuterCircleColorChanged();
}

void Branding::setHdrPopupMenuCheckInnerCircleColor(const QString &value)
{
    if (m_hdrPopupMenuCheckInnerCircleColor == value)
        return;
    m_hdrPopupMenuCheckInnerCircleColor = value;
    emit hdrPopupMenuCheckInnerCircleColorChanged();
}

// Used for the selected item and separate from the On text color. How the two combine for a row
// that is both selected and on is decided by the reader of the properties.
void Branding::setHdrPopupMenuItemSelTextColor(const QString &value)
{
    if (m_hdrPopupMenuItemSelTextColor == value)
        return;
    m_hdrPopupMenuItemSelTextColor = value;
    emit hdrPopupMenuItemSelTextColorChanged();
}

// The tool tip reverses the menu's roles: primaryColor1 behind and primaryColor2 for the text,
// against primaryColor2 behind and primaryColor1 for the text of a menu item.
void Branding::setHdrToolTipBgColor(const QString &value)
{
    if (m_hdrToolTipBgColor == value)
        return;
    m_hdrToolTipBgColor = value;
    emit hdrToolTipBgColorChanged();
}

void Branding::setHdrToolTipBorderColor(const QString &value)
{
    if (m_hdrToolTipBorderColor == value)
        return;
    m_hdrToolTipBorderColor = value;
    emit hdrToolTipBorderColorChanged();
}

void Branding::setHdrToolTipTextColor(const QString &value)
{
    if (m_hdrToolTipTextColor == value)
        return;
    m_hdrToolTipTextColor = value;
    emit hdrToolTipTextColorChanged();
}

// Takes primaryColor1, the same role as the tool tip's background, so shadow and body have one
// color and differ by whatever opacity or blur the reader applies.
void Branding::setHdrToolTipDropShadowColor(const QString &value)
{
    if (m_hdrToolTipDropShadowColor == value)
        return;
    m_hdrToolTipDropShadowColor = value;
    emit hdrToolTipDropShadowColorChanged();
}

// From here to the last color setter the roles come from the sideNav palette. The header takes
// primaryColor1 and the list area below primaryColor3, which separates the two.
void Branding::setSnHeaderBgColor(const QString &value)
{
    if (m_snHeaderBgColor == value)
        return;
    m_snHeaderBgColor = value;
    emit snHeaderBgColorChanged();
}

void Branding::setSnHeaderUserNameTextColor(const QString &value)
{
    if (m_snHeaderUserNameTextColor == value)
        return;
    m_snHeaderUserNameTextColor = value;
    emit snHeaderUserNameTextColorChanged();
}

void Branding::setSnHeaderNetworkNameTextColor(const QString &value)
{
    if (m_snHeaderNetworkNameTextColor == value)
        return;
    m_snHeaderNetworkNameTextColor = value;
    emit snHeaderNetworkNameTextColorChanged();
}

// Plain color of the arrow set by setSnMenuArrowImgSrc. The user and network name beside it have
// the same role, primaryColor2.
void Branding::setSnHeaderMenuArrowColor(const QString &value)
{
    if (m_snHeaderMenuArrowColor == value)
        return;
    m_snHeaderMenuArrowColor = value;
    emit snHeaderMenuArrowColorChanged();
}

void Branding::setSnHeaderMenuArrowOnColor(const QString &value)
{
    if (m_snHeaderMenuArrowOnColor == value)
        return;
    m_snHeaderMenuArrowOnColor = value;
    emit snHeaderMenuArrowOnColorChanged();
}

void Branding::setSnSectionLineSepBgColor(const QString &value)
{
    if (m_snSectionLineSepBgColor == value)
        return;
    m_snSectionLineSepBgColor = value;
    emit snSectionLineSepBgColorChanged();
}

// On and plain header text both take primaryColor2. The section header shows its state by
// background, from primaryColor3 to secondaryColor1.
void Branding::setSnSectionHeaderTextColor(const QString &value)
{
    if (m_snSectionHeaderTextColor == value)
        return;
    m_snSectionHeaderTextColor = value;
    emit snSectionHeaderTextColorChanged();
}

void Branding::setSnSectionHeaderOnTextColor(const QString &value)
{
    if (m_snSectionHeaderOnTextColor == value)
        return;
    m_snSectionHeaderOnTextColor = value;
    emit snSectionHeaderOnTextColorChanged();
}

void Branding::setSnSectionHeaderBgColor(const QString &value)
{
    if (m_snSectionHeaderBgColor == value)
        return;
    m_snSectionHeaderBgColor = value;
    emit snSectionHeaderBgColorChanged();
}

void Branding::setSnSectionHeaderOnBgColor(const QString &value)
{
    if (m_snSectionHeaderOnBgColor == value)
        return;
    m_snSectionHeaderOnBgColor = value;
    emit snSectionHeaderOnBgColorChanged();
}

// Plain and On state of the search entry swap from light on dark roles to the opposite: text
// primaryColor2 on primaryColor3 when plain, primaryColor1 on primaryColor2 when on. Text and
// background belong together when either is changed.
void Branding::setSnSectionSearchEntryTextColor(const QString &value)
{
    if (m_snSectionSearchEntryTextColor == value)
        return;
    m_snSectionSearchEntryTextColor = value;
    emit snSectionSearchEntryTextColorChanged();
}

void Branding::setSnSectionSearchEntryBorderColor(const QString &value)
{
    if (m_snSectionSearchEntryBorderColor == value)
        return;
    m_snSectionSearchEntryBorderColor = value;
    emit snSectionSearchEntryBorderColorChanged();
}

void Branding::setSnSectionSearchEntryBgColor(const QString &value)
{
    if (m_snSectionSearchEntryBgColor == value)
        return;
    m_snSectionSearchEntryBgColor = value;
    emit snSectionSearchEntryBgColorChanged();
}

// Holds the text color for the On state, and has to be read against snSectionSearchEntryOnBgColor.
// Against the plain background, primaryColor3, it was not paired by bindPaletteColors.
void Branding::setSnSectionSearchEntryOnTextColor(const QString &value)
{
    if (m_snSectionSearchEntryOnTextColor == value)
        return;
    m_snSectionSearchEntryOnTextColor = value;
    emit snSectionSearchEntryOnTextColorChanged();
}

void Branding::setSnSectionSearchEntryOnBorderColor(const QString &value)
{
    if (m_snSectionSearchEntryOnBorderColor == value)
        return;
    m_snSectionSearchEntryOnBorderColor = value;
    emit snSectionSearchEntryOnBorderColorChanged();
}

void Branding::setSnSectionSearchEntryOnBgColor(const QString &value)
{
    if (m_snSectionSearchEntryOnBgColor == value)
        return;
    m_snSectionSearchEntryOnBgColor = value;
    emit snSectionSearchEntryOnBgColorChanged();
}

// The On color gets the same role, primaryColor2. The background of the section header is what
// changes around the icon.
void Branding::setSnSectionAddRoomIconColor(const QString &value)
{
    if (m_snSectionAddRoomIconColor == value)
        return;
    m_snSectionAddRoomIconColor = value;
    emit snSectionAddRoomIconColorChanged();
}

void Branding::setSnSectionAddRoomIconOnColor(const QString &value)
{
    if (m_snSectionAddRoomIconOnColor == value)
        return;
    m_snSectionAddRoomIconOnColor = value;
    emit snSectionAddRoomIconOnColorChanged();
}

// Text and border of this tool tip share primaryColor4 on a primaryColor2 background. It is styled
// apart from the header tool tip, which uses another palette and other roles.
void Branding::setSnSectionHdrToolTipTextColor(const QString &value)
{
    if (m_snSectionHdrToolTipTextColor == value)
        return;
    m_snSectionHdrToolTipTextColor = value;
    emit snSectionHdrToolTipTextColorChanged();
}

void Branding::setSnSectionHdrToolTipBgColor(const QString &value)
{
    if (m_snSectionHdrToolTipBgColor == value)
        return;
    m_snSectionHdrToolTipBgColor = value;
    emit snSectionHdrToolTipBgColorChanged();
}

void Branding::setSnSectionHdrToolTipBorderColor(const QString &value)
{
    if (m_snSectionHdrToolTipBorderColor == value)
        return;
    m_snSectionHdrToolTipBorderColor = value;
    emit snSectionHdrToolTipBorderColorChanged();
}

// The list border and the line between results, snSearchResItemLineSepBgColor, share
// primaryColor7, so the frame and its dividers look like one grid.
void Branding::setSnSearchResListBorderColor(const QString &value)
{
    if (m_snSearchResListBorderColor == value)
        return;
    m_snSearchResListBorderColor = value;
    emit snSearchResListBorderColorChanged();
}

// Results take primaryColor1 on primaryColor2, the same pair as the search entry in its On state,
// so entry and result list look like one surface.
void Branding::setSnSearchResItemTextColor(const QString &value)
{
    if (m_snSearchResItemTextColor == value)
        return;
    m_snSearchResItemTextColor = value;
    emit snSearchResItemTextColorChanged();
}

void Branding::setSnSearchResItemBgColor(const QString &value)
{
    if (m_snSearchResItemBgColor == value)
        return;
    m_snSearchResItemBgColor = value;
    emit snSearchResItemBgColorChanged();
}

void Branding::setSnSearchResItemLineSepBgColor(const QString &value)
{
    if (m_snSearchResItemLineSepBgColor == value)
        return;
    m_snSearchResItemLineSepBgColor = value;
    emit snSearchResItemLineSepBgColorChanged();
}

// The text keeps primaryColor1 when the row is on; just the background moves, to utilityColor3 of
// the sideNav palette.
void Branding::setSnSearchResItemOnTextColor(const QString &value)
{
    if (m_snSearchResItemOnTextColor == value)
        return;
    m_snSearchResItemOnTextColor = value;
    emit snSearchResItemOnTextColorChanged();
}

void Branding::setSnSearchResItemOnBgColor(const QString &value)
{
    if (m_snSearchResItemOnBgColor == value)
        return;
    m_snSearchResItemOnBgColor = value;
    emit snSearchResItemOnBgColorChanged();
}

// The search scroll bar has one color. The list area's scroll bar has a second one for the pressed
// state, so the two do not behave alike when pressed.
void Branding::setSnSearchScrollBarBgColor(const QString &value)
{
    if (m_snSearchScrollBarBgColor == value)
        return;
    m_snSearchScrollBarBgColor = value;
    emit snSearchScrollBarBgColorChanged();
}

void Branding::setSnSearchEntryCloseColor(const QString &value)
{
    if (m_snSearchEntryCloseColor == value)
        return;
    m_snSearchEntryCloseColor = value;
    emit snSearchEntryCloseColorChanged();
}

// Shares primaryColor3 with the plain list item background, so rows blend into the area until they
// are on or selected.
void Branding::setSnListAreaBgColor(const QString &value)
{
    if (m_snListAreaBgColor == value)
        return;
    m_snListAreaBgColor = value;
    emit snListAreaBgColorChanged();
}

void Branding::setSnListAreaScrollBarBgColor(const QString &value)
{
    if (m_snListAreaScrollBarBgColor == value)
        return;
    m_snListAreaScrollBarBgColor = value;
    emit snListAreaScrollBarBgColorChanged();
}

// Used while the bar is pressed, from primaryColor6 against primaryColor4 at rest. The class does
// not know which state applies, so the reader chooses.
void Branding::setSnListAreaScrollBarPressedBgColor(const QString &value)
{
    if (m_snListAreaScrollBarPressedBgColor == value)
        return;
    m_snListAreaScrollBarPressedBgColor = value;
    emit snListAreaScrollBarPressedBgColorChanged();
}

// The text of plain, On and selected items takes primaryColor2 in each case. The rows differ by
// background: primaryColor3, primaryColor4 and primaryColor1.
void Branding::setSnListItemTextColor(const QString &value)
{
    if (m_snListItemTextColor == value)
        return;
    m_snListItemTextColor = value;
    emit snListItemTextColorChanged();
}

void Branding::setSnListItemBgColor(const QString &value)
{
    if (m_snListItemBgColor == value)
        return;
    m_snListItemBgColor = value;
    emit snListItemBgColorChanged();
}

void Branding::setSnListItemOnTextColor(const QString &value)
{
    if (m_snListItemOnTextColor == value)
        return;
    m_snListItemOnTextColor = value;
    emit snListItemOnTextColorChanged();
}

void Branding::setSnListItemOnBgColor(const QString &value)
{
    if (m_snListItemOnBgColor == value)
        return;
    m_snListItemOnBgColor = value;
    emit snListItemOnBgColorChanged();
}

void Branding::setSnListItemSelTextColor(const QString &value)
{
    if (m_snListItemSelTextColor == value)
        return;
    m_snListItemSelTextColor = value;
    emit snListItemSelTextColorChanged();
}

// Takes primaryColor1, the role of the delete button's border and background. On a selected row
// the button therefore merges with the row, and its front color primaryColor2 remains visible.
void Branding::setSnListItemSelBgColor(const QString &value)
{
    if (m_snListItemSelBgColor == value)
        return;
    m_snListItemSelBgColor = value;
    emit snListItemSelBgColorChanged();
}

void Branding::setSnListItemDelBtnFgColor(const QString &value)
{
    if (m_snListItemDelBtnFgColor == value)
        return;
    m_snListItemDelBtnFgColor = value;
    emit snListItemDelBtnFgColorChanged();
}

void Branding::setSnListItemDelBtnBorderColor(const QString &value)
{
    if (m_snListItemDelBtnBorderColor == value)
        return;
    m_snListItemDelBtnBorderColor = value;
    emit snListItemDelBtnBorderColorChanged();
}

// There is an On color for the front and the background of this button but none for its border.
// When the button is on, the border keeps primaryColor1 around a secondaryColor1 background.
void Branding::setSnListItemDelBtnBgColor(const QString &value)
{
    if (m_snListItemDelBtnBgColor == value)
        return;
    m_snListItemDelBtnBgColor = value;
    emit snListItemDelBtnBgColorChanged();
}

void Branding::setSnListItemDelBtnOnFgColor(const QString &value)
{
    if (m_snListItemDelBtnOnFgColor == value)
        return;
    m_snListItemDelBtnOnFgColor = value;
    emit snListItemDelBtnOnFgColorChanged();
}

void Branding::setSnListItemDelBtnOnBgColor(const QString &value)
{
    if (m_snListItemDelBtnOnBgColor == value)
        return;
    m_snListItemDelBtnOnBgColor = value;
    emit snListItemDelBtnOnBgColorChanged();
}

// The badge reverses the row: primaryColor1 on the accent role secondaryColor1. Its text has to be
// readable on that accent and not on the row background.
void Branding::setSnListItemCountBadgeTextColor(const QString &value)
{
    if (m_snListItemCountBadgeTextColor == value)
        return;
    m_snListItemCountBadgeTextColor = value;
    emit snListItemCountBadgeTextColorChanged();
}

void Branding::setSnListItemCountBadgeBgColor(const QString &value)
{
    if (m_snListItemCountBadgeBgColor == value)
        return;
    m_snListItemCountBadgeBgColor = value;
    emit snListItemCountBadgeBgColorChanged();
}

void Branding::setSnBuildLabelTextColor(const QString &value)
{
    if (m_snBuildLabelTextColor == value)
        return;
    m_snBuildLabelTextColor = value;
    emit snBuildLabelTextColorChanged();
}

void Branding::setSnRecvStatusTextColor(const QString &value)
{
    if (m_snRecvStatusTextColor == value)
        return;
    m_snRecvStatusTextColor = value;
    emit snRecvStatusTextColorChanged();
}

// Online and offline are told apart by utilityColor2 and utilityColor1 behind one shared text
// color, primaryColor5. That text must be readable on both.
void Branding::setSnRecvStatusOnlineBgColor(const QString &value)
{
    if (m_snRecvStatusOnlineBgColor == value)
        return;
    m_snRecvStatusOnlineBgColor = value;
    emit snRecvStatusOnlineBgColorChanged();
}

void Branding::setSnRecvStatusOfflineBgColor(const QString &value)
{
    if (m_snRecvStatusOfflineBgColor == value)
        return;
    m_snRecvStatusOfflineBgColor = value;
    emit snRecvStatusOfflineBgColorChanged();
}

void Branding::setSnSyncingBadgeFgColor(const QString &value)
{
    if (m_snSyncingBadgeFgColor == value)
        return;
    m_snSyncingBadgeFgColor = value;
    emit snSyncingBadgeFgColorChanged();
}

// Background and border of the badge both take primaryColor5, so the border is invisible by
// palette alone and appears once either of them is set by hand.
void Branding::setSnSyncingBadgeBgColor(const QString &value)
{
    if (m_snSyncingBadgeBgColor == value)
        return;
    m_snSyncingBadgeBgColor = value;
    emit snSyncingBadgeBgColorChanged();
}

// Last of the 204 color setters. bindPaletteColors calls each of them once for the first value and
// names each once more when it passes the pairing to rebindColor.
void Branding::setSnSyncingBadgeBorderColor(const QString &value)
{
    if (m_snSyncingBadgeBorderColor == value)
        return;
    m_snSyncingBadgeBorderColor = value;
    emit snSyncingBadgeBorderColorChanged();
}

// Stores the switch and announces it. It does not touch a palette, call bindPaletteColors or
// change a color property, so a visible theme change depends on what listens to the signal.
void Branding::setTestDarkThemeOn(bool value)
{
    if (m_testDarkThemeOn == value)
        return;
    m_testDarkThemeOn = value;
    emit testDarkThemeOnChanged();
}

// Image URLs are plain values; icon names go through their setters.
void Branding::setDefaultImages()
{
    // From here down to m_popupLipImageSource 39 fields are written directly, which skips the
    // equality test and emits nothing. A view that has already read one of them is not told of the
    // new value, so these defaults belong before the first read.
    m_roomParticipantsIconSource = QStringLiteral("qrc:/images/icon_users_grey.svg");
    m_convoActionButtonImageSource = QStringLiteral("qrc:/images/icon_preferences.svg");
    m_notifyButtonImageSource = QStringLiteral("qrc:/images/icon_notifications_grey.svg");
    // BOR is in capitals in the file name. Resource paths are case sensitive, so a lower-case
    // spelling would compile and then fail to load.
    m_borButtonImageSource = QStringLiteral("qrc:/images/icon_BOR_grey.svg");
    m_ttlButtonImageSource = QStringLiteral("qrc:/images/icon_timer_grey.svg");
    // This file and the two search files use the spelling gray, while the lines above say grey.
    // The text has to match the resource name letter by letter.
    m_callingButtonImageSource = QStringLiteral("qrc:/images/icon_call_gray.svg");
    m_searchButtonImageSource = QStringLiteral("qrc:/images/ic_search_star_gray.png");
    m_convoActionButtonImageOnSource = QStringLiteral("qrc:/images/icon_preferences_on.svg");
    m_notifyButtonImageOnSource = QStringLiteral("qrc:/images/icon_notifications_white.svg");
    m_borButtonImageOnSource = QStringLiteral("qrc:/images/icon_BOR_white.svg");
    m_ttlButtonImageOnSource = QStringLiteral("qrc:/images/icon_timer_white.svg");
    m_callingButtonImageOnSource = QStringLiteral("qrc:/images/icon_call_orange.svg");
    m_searchButtonImageOnSource = QStringLiteral("qrc:/images/ic_search_star_orange.png");
    m_vmMsgEntryPlayButtonImageSource = QStringLiteral("qrc:///images/ic_play_audio.png");
    m_vmMsgEntryPauseButtonImageSource = QStringLiteral("qrc:///images/ic_pause_audio.png");
    m_paperclipButtonImageSource = QStringLiteral("qrc:///images/ic_attach_grey.png");
    m_emojiButtonImageSource = QStringLiteral("qrc:///images/ic_emoji.png");
    m_vmSendButtonImageSource = QStringLiteral("qrc:///images/ic_send_grey.png");
    m_micButtonImageSource = QStringLiteral("qrc:///images/ic_mic_grey.png");
    m_stopRecButtonImageSource = QStringLiteral("qrc:///images/ic_stop_audio.png");
    m_delRecButtonImageSource = QStringLiteral("qrc:///images/ic_delete_audio_grey.png");
    m_vmMsgEntryPlayOnButtonImageSource = QStringLiteral("qrc:///images/ic_play_audio_orange.png");
    m_vmMsgEntryPauseOnButtonImageSource = QStringLiteral("qrc:///images/ic_pause_audio_orange.png");
    m_paperclipOnButtonImageSource = QStringLiteral("qrc:///images/ic_attach_rollover.png");
    m_emojiOnButtonImageSource = QStringLiteral("qrc:///images/ic_emoji_rollover.png");
    m_vmSendOnButtonImageSource = QStringLiteral("qrc:///images/ic_send_orange.png");
    m_micOnButtonImageSource = QStringLiteral("qrc:///images/ic_mic_orange.png");
    m_stopRecOnButtonImageSource = QStringLiteral("qrc:///images/ic_stop_audio_orange.png");
    m_delRecOnButtonImageSource = QStringLiteral("qrc:///images/ic_delete_audio_orange.png");
    // Dot_1 to Dot_8 have to stay in step with the numbers in the field names, since the sequence
    // is defined by these eight lines alone.
    m_recDots1ImageSource = QStringLiteral("qrc:/images/Dot_1.png");
    m_recDots2ImageSource = QStringLiteral("qrc:/images/Dot_2.png");
    m_recDots3ImageSource = QStringLiteral("qrc:/images/Dot_3.png");
    m_recDots4ImageSource = QStringLiteral("qrc:/images/Dot_4.png");
    m_recDots5ImageSource = QStringLiteral("qrc:/images/Dot_5.png");
    m_recDots6ImageSource = QStringLiteral("qrc:/images/Dot_6.png");
    m_recDots7ImageSource = QStringLiteral("qrc:/images/Dot_7.png");
    m_recDots8ImageSource = QStringLiteral("qrc:/images/Dot_8.png");
    m_toolTipLipImageSource = QStringLiteral("qrc:/images/icon_tooltip.svg");
    m_popupLipImageSource = QStringLiteral("qrc:/images/icon_popover.svg");
    // These eight values are full URLs and yet go through their setters. A first call therefore
    // emits a signal for each frame that changes, and a second call with the frames untouched
    // emits none.
    setVmLoading1ImgSrc(QStringLiteral("qrc:/images/ic_loading_1.svg"));
    setVmLoading2ImgSrc(QStringLiteral("qrc:/images/ic_loading_2.svg"));
    setVmLoading3ImgSrc(QStringLiteral("qrc:/images/ic_loading_3.svg"));
    setVmLoading4ImgSrc(QStringLiteral("qrc:/images/ic_loading_4.svg"));
    setVmLoading5ImgSrc(QStringLiteral("qrc:/images/ic_loading_5.svg"));
    setVmLoading6ImgSrc(QStringLiteral("qrc:/images/ic_loading_6.svg"));
    setVmLoading7ImgSrc(QStringLiteral("qrc:/images/ic_loading_7.svg"));
    setVmLoading8ImgSrc(QStringLiteral("qrc:/images/ic_loading_8.svg"));
    // From here down the values are bare icon names without scheme, folder or extension. They
    // cannot stand in for the URLs above, and a reader has to turn them into a resource path
    // first.
    setVmMsgBubblePlayBtnImgSrc(QStringLiteral("ic_play"));
    setVmMsgBubblePlayingBtnImgSrc(QStringLiteral("ic_playing_roll"));
    setAvMsgBubblePhoneOffHookImgSrc(QStringLiteral("ic_local_phone_white_24_px"));
    setAvMsgBubblePhoneOnHookImgSrc(QStringLiteral("ic_local_phone_down_28_x_24"));
    setAvMsgBubblePhoneBgImgSrc(QStringLiteral("ic_calling_bg_1"));
    setFileMsgBubbleThumbnailImgSrc(QStringLiteral("ic_file_sent"));
    // The one download picture has off in its name. The On and Off look comes from the two
    // download button colors in bindPaletteColors.
    setFileMsgBubbleDownloadBtnImgSrc(QStringLiteral("ic_download_arrow_off"));
    setChatMsgBubbleStatusStarOffImgSrc(QStringLiteral("ic_star_mini_off"));
    setChatMsgBubbleStatusStarOnImgSrc(QStringLiteral("ic_star_mini_on"));
    setChatMsgBubbleStatusCheckImgSrc(QStringLiteral("ic_check_mark_timestamp_14_x_11"));
    setChatMsgBubbleLockImgSrc(QStringLiteral("ic_lock"));
    setScreenshotMsgBubbleMenuOnImgSrc(QStringLiteral("ic_btn_menu_on"));
    setChatMsgScrollBtnImgSrc(QStringLiteral("arrow_down_1"));
    setChatMsgScrollBtnBgImgSrc(QStringLiteral("background_circle_1"));
    // Left, right, fill and line must come from one set of shapes. Listeners are notified after
    // each of the four calls, so for a moment they can see new and old pieces together.
    setMsgBubbleLipLeftFillImgSrc(QStringLiteral("ic_chat_bubble_lip_left_fill"));
    setMsgBubbleLipRightFillImgSrc(QStringLiteral("ic_chat_bubble_lip_right_fill"));
    setMsgBubbleLipLeftLineImgSrc(QStringLiteral("ic_chat_bubble_lip_left_line"));
    setMsgBubbleLipRightLineImgSrc(QStringLiteral("ic_chat_bubble_lip_right_line"));
    setChatMsgAreaBgImgSrc(QString());
    setVmEntryMicBtnImgSrc(QStringLiteral("ic_mic_grey"));
    setVmEntryStopRecordBtnImgSrc(QStringLiteral("ic_stop"));
    // This background differs from the ic_vm_bg_1 given to the play, pause and delete buttons
    // below, so a change to the shared name leaves the stop button alone.
    setVmEntryStopRecordBtnBgImgSrc(QStringLiteral("ic_stop_audio"));
    setVmEntryPlayBtnImgSrc(QStringLiteral("ic_play_vm"));
    // The same name is passed three times, here and for pause and delete. Keep the three equal if
    // the buttons should keep one background.
    setVmEntryPlayBtnBgImgSrc(QStringLiteral("ic_vm_bg_1"));
    setVmEntryPauseBtnImgSrc(QStringLiteral("ic_pause"));
    setVmEntryPauseBtnBgImgSrc(QStringLiteral("ic_vm_bg_1"));
    setVmEntryDelRecBtnImgSrc(QStringLiteral("ic_art_close_white"));
    setVmEntryDelRecBtnBgImgSrc(QStringLiteral("ic_vm_bg_1"));
    setVmEntrySendBtnImgSrc(QStringLiteral("ic_send_grey"));
    setMsgEntryPaperclipBtnImgSrc(QStringLiteral("ic_attach_grey"));
    setMsgEntryEmojiBtnImgSrc(QStringLiteral("ic_emoji"));
    setHdrRoomParticipantsImgSrc(QStringLiteral("ic_users_grey"));
    setHdrConvoActionBtnImgSrc(QStringLiteral("ic_info"));
    setHdrNotifyBtnImgSrc(QStringLiteral("ic_notifications_grey"));
    setHdrBorBtnImgSrc(QStringLiteral("ic_bor_grey"));
    setHdrTtlBtnImgSrc(QStringLiteral("ic_timer_grey"));
    setHdrCallingBtnImgSrc(QStringLiteral("ic_local_phone_black_24_px"));
    setHdrCallingBtnBgImgSrc(QStringLiteral("ic_call_grey"));
    // Front picture with grey, background with gray on the next line. They are two different
    // resource names, so the spelling difference carries meaning.
    setHdrSearchBtnImgSrc(QStringLiteral("ic_search_star_grey"));
    setHdrSearchBtnBgImgSrc(QStringLiteral("ic_search_star_gray"));
    setHdrConvoActionBtnOnImgSrc(QStringLiteral("ic_preferences_on"));
    // The popup menu and the header tool tip receive the same two names for line and fill. They
    // are still four separate fields, each with its own signal.
    setHdrPopupMenuLipLineImgSrc(QStringLiteral("ic_popover_line"));
    setHdrPopupMenuLipFillImgSrc(QStringLiteral("ic_tooltip"));
    setHdrToolTipLipLineImgSrc(QStringLiteral("ic_popover_line"));
    setHdrToolTipLipFillImgSrc(QStringLiteral("ic_tooltip"));
    setSnMenuArrowImgSrc(QStringLiteral("ic_down_arrow"));
    setSnAddRoomBtnImgSrc(QStringLiteral("btn_add_white"));
    // One close picture for two buttons: closing the search and deleting a room. Giving one of
    // them a new name here does not affect the other.
    setSnCloseSearchBtnImgSrc(QStringLiteral("ic_art_close_grey"));
    setSnDelRoomBtnImgSrc(QStringLiteral("ic_art_close_grey"));
    setSnSyncingBadgeImgSrc(QStringLiteral("ic_syncing"));
}

// Works in two blocks of 204 entries. The first copies the present palette values, so the
// properties are right at once without waiting for a palette signal. The second gives rebindColor
// the same pairings together with each role's change signal. A color property belongs in both
// blocks with the same palette and role, otherwise its first value and its later updates come from
// different sources.
void Branding::bindPaletteColors()
{
    // The first 59 calls read the chat palette. Each setter compares and notifies on its own, so
    // during this block a listener can see some properties with new colors and others with old
    // ones.
    setChatMsgBubbleSearchHighlightBorderColor(m_chatColorPalette.secondaryColor1());
    setChatMsgBubbleSearchHighlightBgColor(m_chatColorPalette.utilityColor3());
    // Border roles match and background roles differ: primaryColor6 for both borders,
    // primaryColor8 for the plain bubble and primaryColor7 for the Self bubble two lines below.
    setChatMsgBubbleBorderColor(m_chatColorPalette.primaryColor6());
    setChatMsgBubbleBgColor(m_chatColorPalette.primaryColor8());
    setChatMsgBubbleSelfBorderColor(m_chatColorPalette.primaryColor6());
    setChatMsgBubbleSelfBgColor(m_chatColorPalette.primaryColor7());
    setChatMsgBubbleStatusTextColor(m_chatColorPalette.primaryColor4());
    // Resend and discard share utilityColor1, so the two actions cannot be told apart by color
    // when the palette alone decides.
    setChatMsgBubbleStatusResendTextColor(m_chatColorPalette.utilityColor1());
    setChatMsgBubbleStatusDiscardTextColor(m_chatColorPalette.utilityColor1());
    setChatMsgBubbleLockTextColor(m_chatColorPalette.secondaryColor1());
    setChatMsgBubbleLockColor(m_chatColorPalette.primaryColor5());
    setChatMsgBubbleStatusCheckColor(m_chatColorPalette.primaryColor4());
    // Off and roll take primaryColor5, on takes secondaryColor1. The roll value is still passed
    // separately so that its own signal and binding exist.
    setChatMsgBubbleStatusStarOffColor(m_chatColorPalette.primaryColor5());
    setChatMsgBubbleStatusStarOnColor(m_chatColorPalette.secondaryColor1());
    setChatMsgBubbleStatusStarRollColor(m_chatColorPalette.primaryColor5());
    // The screenshot bubble reuses the two roles of the search highlight, secondaryColor1 for the
    // border and utilityColor3 behind it, so both kinds of emphasis look alike.
    setScreenshotMsgBubbleBorderColor(m_chatColorPalette.secondaryColor1());
    setScreenshotMsgBubbleBgColor(m_chatColorPalette.utilityColor3());
    setScreenshotMsgBubbleSenderLabelTextColor(m_chatColorPalette.secondaryColor1());
    setScreenshotMsgBubbleMenuOnColor(m_chatColorPalette.secondaryColor1());
    setScreenshotMsgBubbleMenuOffColor(m_chatColorPalette.primaryColor4());
    setVmMsgBubblePlayTimerTextColor(m_chatColorPalette.primaryColor1());
    setVmMsgBubblePlayProgressFgColor(m_chatColorPalette.secondaryColor1());
    setVmMsgBubblePlayProgressBgColor(m_chatColorPalette.primaryColor4());
    setVmMsgBubblePlayBtnOnColor(m_chatColorPalette.secondaryColor1());
    setVmMsgBubblePlayBtnOffColor(m_chatColorPalette.primaryColor4());
    setMsgSelfAvatarTextColor(m_chatColorPalette.primaryColor4());
    setMsgAvatarTextColor(m_chatColorPalette.primaryColor4());
    setMsgBubbleTextColor(m_chatColorPalette.primaryColor1());
    setMsgBubbleSelectedTextColor(m_chatColorPalette.primaryColor1());
    setMsgBubbleSelectionColor(m_chatColorPalette.primaryColor5());
    // Call start takes utilityColor2 and call end primaryColor5. The phone backgrounds a few lines
    // below repeat this, which keeps the color of the bubble and of its icon in agreement.
    setAvMsgBubbleCallStartColor(m_chatColorPalette.utilityColor2());
    setAvMsgBubbleCallEndColor(m_chatColorPalette.primaryColor5());
    setAvMsgBubbleCallMsgLine1TextColor(m_chatColorPalette.primaryColor1());
    setAvMsgBubbleCallMsgLine2TextColor(m_chatColorPalette.primaryColor1());
    setAvMsgBubbleCallDurationTextColor(m_chatColorPalette.primaryColor4());
    setAvMsgBubbleJoinCallTextColor(m_chatColorPalette.secondaryColor1());
    // The single use of secondaryColor2. It gives the join text a rollover color that differs from
    // secondaryColor1 on the line above.
    setAvMsgBubbleJoinCallRollTextColor(m_chatColorPalette.secondaryColor2());
    setAvMsgBubblePhoneOffHookColor(m_chatColorPalette.primaryColor2());
    setAvMsgBubblePhoneOnHookColor(m_chatColorPalette.primaryColor2());
    setAvMsgBubblePhoneOffHookBgColor(m_chatColorPalette.utilityColor2());
    setAvMsgBubblePhoneOnHookBgColor(m_chatColorPalette.primaryColor5());
    setFileMsgBubbleOuterRecBorderColor(m_chatColorPalette.primaryColor4());
    setFileMsgBubbleOuterRecBgColor(m_chatColorPalette.primaryColor2());
    setFileMsgBubbleExtTextColor(m_chatColorPalette.primaryColor4());
    setFileMsgBubbleFilenameTextColor(m_chatColorPalette.primaryColor1());
    setFileMsgBubbleFileinfoTextColor(m_chatColorPalette.primaryColor4());
    setFileMsgBubbleDownloadBtnOnColor(m_chatColorPalette.secondaryColor1());
    setFileMsgBubbleDownloadBtnOffColor(m_chatColorPalette.primaryColor5());
    setFileMsgBubbleDownloadBtnBgColor(m_chatColorPalette.primaryColor2());
    setFileMsgBubbleDownloadBtnBorderColor(m_chatColorPalette.primaryColor5());
    setFileMsgBubbleThumbnailColor(m_chatColorPalette.primaryColor4());
    // Line and text of the date separator take neighboring roles, 6 and 5. The message area behind
    // them has primaryColor2.
    setChatMsgListDateSepBgColor(m_chatColorPalette.primaryColor6());
    setChatMsgListDateHeaderTextColor(m_chatColorPalette.primaryColor5());
    setChatMsgScrollBtnOnColor(m_chatColorPalette.secondaryColor1());
    setChatMsgScrollBtnColor(m_chatColorPalette.primaryColor2());
    // The On background is primaryColor1, the role otherwise used for main text, and the arrow on
    // it is secondaryColor1. The plain pair is primaryColor2 on primaryColor4.
    setChatMsgScrollBtnOnBgColor(m_chatColorPalette.primaryColor1());
    setChatMsgScrollBtnBgColor(m_chatColorPalette.primaryColor4());
    setCtrlMsgTextColor(m_chatColorPalette.primaryColor4());
    setChatMsgAreaBgColor(m_chatColorPalette.primaryColor2());
    // The next 40 calls read the footer palette. The role names are the same as before, but they
    // belong to another palette object, so the colors behind them can differ from the chat area.
    setMsgInputSepColor(m_footerColorPalette.primaryColor6());
    setMsgInputContainerBorderColor(m_footerColorPalette.primaryColor6());
    setMsgInputContainerBgColor(m_footerColorPalette.primaryColor2());
    setVmEntryRecordBarBorderColor(m_footerColorPalette.primaryColor6());
    setVmEntryRecordBarBgColor(m_footerColorPalette.primaryColor2());
    setVmEntryRecordBarLabelTextColor(m_footerColorPalette.secondaryColor1());
    setVmEntryTimerDisplayTextColor(m_footerColorPalette.secondaryColor1());
    setVmEntryMicBtnOnColor(m_footerColorPalette.secondaryColor1());
    setVmEntryMicBtnOffColor(m_footerColorPalette.primaryColor5());
    // The front picture gets primaryColor2 twice, for On and Off, and the two backgrounds below
    // make the difference. Play, pause and delete repeat these four lines, 16 calls in all.
    setVmEntryStopRecordBtnOnColor(m_footerColorPalette.primaryColor2());
    setVmEntryStopRecordBtnOffColor(m_footerColorPalette.primaryColor2());
    setVmEntryStopRecordBtnOnBgColor(m_footerColorPalette.secondaryColor1());
    setVmEntryStopRecordBtnOffBgColor(m_footerColorPalette.primaryColor5());
    setVmEntryPlayBtnOnColor(m_footerColorPalette.primaryColor2());
    setVmEntryPlayBtnOffColor(m_footerColorPalette.primaryColor2());
    setVmEntryPlayBtnOnBgColor(m_footerColorPalette.secondaryColor1());
    setVmEntryPlayBtnOffBgColor(m_footerColorPalette.primaryColor5());
    setVmEntryPauseBtnOnColor(m_footerColorPalette.primaryColor2());
    setVmEntryPauseBtnOffColor(m_footerColorPalette.primaryColor2());
    setVmEntryPauseBtnOnBgColor(m_footerColorPalette.secondaryColor1());
    setVmEntryPauseBtnOffBgColor(m_footerColorPalette.primaryColor5());
    setVmEntryDelRecBtnOnColor(m_footerColorPalette.primaryColor2());
    setVmEntryDelRecBtnOffColor(m_footerColorPalette.primaryColor2());
    setVmEntryDelRecBtnOnBgColor(m_footerColorPalette.secondaryColor1());
    setVmEntryDelRecBtnOffBgColor(m_footerColorPalette.primaryColor5());
    setVmEntryPlayBarBorderColor(m_footerColorPalette.primaryColor6());
    setVmEntryPlayBarBgColor(m_footerColorPalette.primaryColor2());
    // Twelve footer properties take secondaryColor1, from the record label to the cursor. This
    // played part of the progress bar is one of them, so the accent of the whole entry area rests
    // on one role.
    setVmEntryPlayProgressFgColor(m_footerColorPalette.secondaryColor1());
    setVmEntryPlayProgressBgColor(m_footerColorPalette.primaryColor5());
    setVmEntryPlayTimerTextColor(m_footerColorPalette.primaryColor5());
    setVmEntrySendBtnOnColor(m_footerColorPalette.secondaryColor1());
    setVmEntrySendBtnOffColor(m_footerColorPalette.primaryColor5());
    setMsgEntryPaperclipBtnOnColor(m_footerColorPalette.secondaryColor1());
    setMsgEntryPaperclipBtnOffColor(m_footerColorPalette.primaryColor5());
    setMsgEntryEmojiBtnOnColor(m_footerColorPalette.secondaryColor1());
    setMsgEntryEmojiBtnOffColor(m_footerColorPalette.primaryColor5());
    setMsgEntryTextColor(m_footerColorPalette.primaryColor1());
    setMsgEntrySelectedTextColor(m_footerColorPalette.primaryColor1());
    setMsgEntrySelectionColor(m_footerColorPalette.primaryColor5());
    setMsgEntryCursorColor(m_footerColorPalette.secondaryColor1());
    // The next 53 calls read the header palette. Sixteen of them use primaryColor2, this
    // background among them, which is why the plain notify, bor and ttl buttons blend into the
    // header.
    setHdrBgColor(m_headerColorPalette.primaryColor2());
    setHdrBtnTextColor(m_headerColorPalette.primaryColor6());
    setHdrBtnSepLineColor(m_headerColorPalette.primaryColor7());
    // Plain and On state of this button are mirror images: secondaryColor1 on primaryColor2 here,
    // primaryColor2 on secondaryColor1 in the On lines further down.
    setHdrConvoActionBtnColor(m_headerColorPalette.secondaryColor1());
    setHdrConvoActionBtnBgColor(m_headerColorPalette.primaryColor2());
    setHdrNotifyBtnTextColor(m_headerColorPalette.primaryColor6());
    setHdrNotifyBtnColor(m_headerColorPalette.primaryColor5());
    setHdrNotifyBtnBgColor(m_headerColorPalette.primaryColor2());
    setHdrBorBtnTextColor(m_headerColorPalette.primaryColor6());
    setHdrBorBtnColor(m_headerColorPalette.primaryColor5());
    setHdrBorBtnBgColor(m_headerColorPalette.primaryColor2());
    setHdrTtlBtnTextColor(m_headerColorPalette.primaryColor6());
    setHdrTtlBtnColor(m_headerColorPalette.primaryColor5());
    setHdrTtlBtnBgColor(m_headerColorPalette.primaryColor2());
    setHdrCallingBtnColor(m_headerColorPalette.primaryColor5());
    // Calling and search use primaryColor8 behind the icon instead of primaryColor2, so they show
    // a visible shape while off.
    setHdrCallingBtnBgColor(m_headerColorPalette.primaryColor8());
    setHdrSearchBtnColor(m_headerColorPalette.primaryColor5());
    setHdrSearchBtnBgColor(m_headerColorPalette.primaryColor8());
    setHdrConvoActionBtnOnColor(m_headerColorPalette.primaryColor2());
    setHdrConvoActionBtnOnBgColor(m_headerColorPalette.secondaryColor1());
    // Text and tint both become primaryColor2 on secondaryColor1. The bor and ttl lines below
    // repeat the three roles, so the active buttons look alike.
    setHdrNotifyBtnOnTextColor(m_headerColorPalette.primaryColor2());
    setHdrNotifyBtnOnColor(m_headerColorPalette.primaryColor2());
    setHdrNotifyBtnOnBgColor(m_headerColorPalette.secondaryColor1());
    setHdrBorBtnOnTextColor(m_headerColorPalette.primaryColor2());
    setHdrBorBtnOnColor(m_headerColorPalette.primaryColor2());
    setHdrBorBtnOnBgColor(m_headerColorPalette.secondaryColor1());
    setHdrTtlBtnOnTextColor(m_headerColorPalette.primaryColor2());
    setHdrTtlBtnOnColor(m_headerColorPalette.primaryColor2());
    setHdrTtlBtnOnBgColor(m_headerColorPalette.secondaryColor1());
    setHdrCallingBtnOnColor(m_headerColorPalette.primaryColor2());
    setHdrCallingBtnOnBgColor(m_headerColorPalette.secondaryColor1());
    setHdrSearchBtnOnColor(m_headerColorPalette.primaryColor2());
    setHdrSearchBtnOnBgColor(m_headerColorPalette.secondaryColor1());
    setHdrRoomNameTextColor(m_headerColorPalette.primaryColor1());
    setHdrRoomDescriptionTextColor(m_headerColorPalette.primaryColor4());
    setHdrRoomParticipantsImgColor(m_headerColorPalette.primaryColor6());
    setHdrRoomParticipantsTextColor(m_headerColorPalette.primaryColor6());
    setHdrPopupMenuHeaderBgColor(m_headerColorPalette.primaryColor8());
    setHdrPopupMenuHeaderTextColor(m_headerColorPalette.primaryColor1());
    setHdrPopupMenuItemBgColor(m_headerColorPalette.primaryColor2());
    setHdrPopupMenuItemTextColor(m_headerColorPalette.primaryColor1());
    // The single use of utilityColor4. The On text on the next line stays at primaryColor1, so
    // this background is what marks the row.
    setHdrPopupMenuItemOnBgColor(m_headerColorPalette.utilityColor4());
    setHdrPopupMenuItemOnTextColor(m_headerColorPalette.primaryColor1());
    setHdrPopupMenuItemSepColor(m_headerColorPalette.primaryColor7());
    setHdrPopupMenuBorderColor(m_headerColorPalette.primaryColor1());
    setHdrPopupMenuBorderDropShadowColor(m_headerColorPalette.primaryColor1());
    setHdrPopupMenuCheckOuterCircleColor(m_headerColorPalette.primaryColor6());
    setHdrPopupMenuCheckInnerCircleColor(m_headerColorPalette.secondaryColor1());
    setHdrPopupMenuItemSelTextColor(m_headerColorPalette.secondaryColor1());
    // Background and shadow of the tool tip share primaryColor1, with a primaryColor4 border
    // between them that sets the edge.
    setHdrToolTipBgColor(m_headerColorPalette.primaryColor1());
    setHdrToolTipBorderColor(m_headerColorPalette.primaryColor4());
    setHdrToolTipTextColor(m_headerColorPalette.primaryColor2());
    setHdrToolTipDropShadowColor(m_headerColorPalette.primaryColor1());
    // The last 52 calls of this block read the sideNav palette. Its primaryColor3 serves four
    // backgrounds here, and the other three palettes are not asked for that role.
    setSnHeaderBgColor(m_sideNavColorPalette.primaryColor1());
    setSnHeaderUserNameTextColor(m_sideNavColorPalette.primaryColor2());
    setSnHeaderNetworkNameTextColor(m_sideNavColorPalette.primaryColor2());
    setSnHeaderMenuArrowColor(m_sideNavColorPalette.primaryColor2());
    setSnHeaderMenuArrowOnColor(m_sideNavColorPalette.primaryColor1());
    setSnSectionLineSepBgColor(m_sideNavColorPalette.primaryColor4());
    setSnSectionHeaderTextColor(m_sideNavColorPalette.primaryColor2());
    setSnSectionHeaderOnTextColor(m_sideNavColorPalette.primaryColor2());
    setSnSectionHeaderBgColor(m_sideNavColorPalette.primaryColor3());
    setSnSectionHeaderOnBgColor(m_sideNavColorPalette.secondaryColor1());
    // Plain entry: text primaryColor2 on primaryColor3. Three lines further down the On entry uses
    // primaryColor1 on primaryColor2, so the field turns from the section's look to that of the
    // result list.
    setSnSectionSearchEntryTextColor(m_sideNavColorPalette.primaryColor2());
    setSnSectionSearchEntryBorderColor(m_sideNavColorPalette.primaryColor4());
    setSnSectionSearchEntryBgColor(m_sideNavColorPalette.primaryColor3());
    setSnSectionSearchEntryOnTextColor(m_sideNavColorPalette.primaryColor1());
    setSnSectionSearchEntryOnBorderColor(m_sideNavColorPalette.primaryColor7());
    setSnSectionSearchEntryOnBgColor(m_sideNavColorPalette.primaryColor2());
    setSnSectionAddRoomIconColor(m_sideNavColorPalette.primaryColor2());
    setSnSectionAddRoomIconOnColor(m_sideNavColorPalette.primaryColor2());
    setSnSectionHdrToolTipTextColor(m_sideNavColorPalette.primaryColor4());
    setSnSectionHdrToolTipBgColor(m_sideNavColorPalette.primaryColor2());
    setSnSectionHdrToolTipBorderColor(m_sideNavColorPalette.primaryColor4());
    setSnSearchResListBorderColor(m_sideNavColorPalette.primaryColor7());
    setSnSearchResItemTextColor(m_sideNavColorPalette.primaryColor1());
    setSnSearchResItemBgColor(m_sideNavColorPalette.primaryColor2());
    setSnSearchResItemLineSepBgColor(m_sideNavColorPalette.primaryColor7());
    setSnSearchResItemOnTextColor(m_sideNavColorPalette.primaryColor1());
    setSnSearchResItemOnBgColor(m_sideNavColorPalette.utilityColor3());
    setSnSearchScrollBarBgColor(m_sideNavColorPalette.primaryColor4());
    setSnSearchEntryCloseColor(m_sideNavColorPalette.primaryColor4());
    setSnListAreaBgColor(m_sideNavColorPalette.primaryColor3());
    setSnListAreaScrollBarBgColor(m_sideNavColorPalette.primaryColor4());
    setSnListAreaScrollBarPressedBgColor(m_sideNavColorPalette.primaryColor6());
    // Text stays at primaryColor2 for plain, On and selected rows, while the background goes
    // through primaryColor3, primaryColor4 and primaryColor1. Those three roles must differ from
    // each other and from primaryColor2 for the states to be seen.
    setSnListItemTextColor(m_sideNavColorPalette.primaryColor2());
    setSnListItemBgColor(m_sideNavColorPalette.primaryColor3());
    setSnListItemOnTextColor(m_sideNavColorPalette.primaryColor2());
    setSnListItemOnBgColor(m_sideNavColorPalette.primaryColor4());
    setSnListItemSelTextColor(m_sideNavColorPalette.primaryColor2());
    setSnListItemSelBgColor(m_sideNavColorPalette.primaryColor1());
    setSnListItemDelBtnFgColor(m_sideNavColorPalette.primaryColor2());
    setSnListItemDelBtnBorderColor(m_sideNavColorPalette.primaryColor1());
    setSnListItemDelBtnBgColor(m_sideNavColorPalette.primaryColor1());
    setSnListItemDelBtnOnFgColor(m_sideNavColorPalette.primaryColor2());
    setSnListItemDelBtnOnBgColor(m_sideNavColorPalette.secondaryColor1());
    setSnListItemCountBadgeTextColor(m_sideNavColorPalette.primaryColor1());
    setSnListItemCountBadgeBgColor(m_sideNavColorPalette.secondaryColor1());
    setSnBuildLabelTextColor(m_sideNavColorPalette.primaryColor5());
    setSnRecvStatusTextColor(m_sideNavColorPalette.primaryColor5());
    // Status colors take utility roles, 2 for online and 1 for offline. Utility role 1 also colors
    // resend and discard in the chat, but from the chat palette, so the two places can differ.
    setSnRecvStatusOnlineBgColor(m_sideNavColorPalette.utilityColor2());
    setSnRecvStatusOfflineBgColor(m_sideNavColorPalette.utilityColor1());
    setSnSyncingBadgeFgColor(m_sideNavColorPalette.primaryColor1());
    setSnSyncingBadgeBgColor(m_sideNavColorPalette.primaryColor5());
    setSnSyncingBadgeBorderColor(m_sideNavColorPalette.primaryColor5());
    // The second block begins. Each call passes the property's binding field, the palette's
    // address, the role's change signal, the role's getter and the property's setter. The three
    // role and property names in one call have to agree with each other and with the matching line
    // in the first block; here that is secondaryColor1 for the highlight border.
    rebindColor(m_chatMsgBubbleSearchHighlightBorderColorBinding, &m_chatColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setChatMsgBubbleSearchHighlightBorderColor);
    // Signal and getter have to name the same role. Pairing utilityColor3Changed with another
    // getter would tie updates to one role and take the value from another.
    rebindColor(m_chatMsgBubbleSearchHighlightBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::utilityColor3Changed,
                &TovraColorPalatte::utilityColor3, &Branding::setChatMsgBubbleSearchHighlightBgColor);
    // The binding field belongs to this property alone. Reusing the field of another property
    // would leave two pairings sharing one handle.
    rebindColor(m_chatMsgBubbleBorderColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setChatMsgBubbleBorderColor);
    rebindColor(m_chatMsgBubbleBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor8Changed,
                &TovraColorPalatte::primaryColor8, &Branding::setChatMsgBubbleBgColor);
    // Although this border has the same role as the plain one above, it gets a pairing of its own,
    // because the two are separate properties with separate setters and signals.
    rebindColor(m_chatMsgBubbleSelfBorderColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setChatMsgBubbleSelfBorderColor);
    rebindColor(m_chatMsgBubbleSelfBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor7Changed,
                &TovraColorPalatte::primaryColor7, &Branding::setChatMsgBubbleSelfBgColor);
    // Fourteen properties are paired with primaryColor4 of the chat palette in this block,
    // beginning with this one. A change to that role therefore concerns 14 setters, and each of
    // them applies its own equality test.
    rebindColor(m_chatMsgBubbleStatusTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setChatMsgBubbleStatusTextColor);
    rebindColor(m_chatMsgBubbleStatusResendTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::utilityColor1Changed,
                &TovraColorPalatte::utilityColor1, &Branding::setChatMsgBubbleStatusResendTextColor);
    rebindColor(m_chatMsgBubbleStatusDiscardTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::utilityColor1Changed,
                &TovraColorPalatte::utilityColor1, &Branding::setChatMsgBubbleStatusDiscardTextColor);
    rebindColor(m_chatMsgBubbleLockTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setChatMsgBubbleLockTextColor);
    rebindColor(m_chatMsgBubbleLockColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setChatMsgBubbleLockColor);
    rebindColor(m_chatMsgBubbleStatusCheckColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setChatMsgBubbleStatusCheckColor);
    rebindColor(m_chatMsgBubbleStatusStarOffColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setChatMsgBubbleStatusStarOffColor);
    // Eleven pairings in the chat part use secondaryColor1. The On star is the third of them,
    // after the highlight border and the lock text.
    rebindColor(m_chatMsgBubbleStatusStarOnColorBinding, &m_chatColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setChatMsgBubbleStatusStarOnColor);
    // The roll color is paired with primaryColor5 like the off color two calls earlier. To give it
    // another role, change this call and the matching setter call in the first block.
    rebindColor(m_chatMsgBubbleStatusStarRollColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setChatMsgBubbleStatusStarRollColor);
    rebindColor(m_screenshotMsgBubbleBorderColorBinding, &m_chatColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setScreenshotMsgBubbleBorderColor);
    rebindColor(m_screenshotMsgBubbleBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::utilityColor3Changed,
                &TovraColorPalatte::utilityColor3, &Branding::setScreenshotMsgBubbleBgColor);
    rebindColor(m_screenshotMsgBubbleSenderLabelTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setScreenshotMsgBubbleSenderLabelTextColor);
    rebindColor(m_screenshotMsgBubbleMenuOnColorBinding, &m_chatColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setScreenshotMsgBubbleMenuOnColor);
    rebindColor(m_screenshotMsgBubbleMenuOffColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setScreenshotMsgBubbleMenuOffColor);
    rebindColor(m_vmMsgBubblePlayTimerTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setVmMsgBubblePlayTimerTextColor);
    rebindColor(m_vmMsgBubblePlayProgressFgColorBinding, &m_chatColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setVmMsgBubblePlayProgressFgColor);
    rebindColor(m_vmMsgBubblePlayProgressBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setVmMsgBubblePlayProgressBgColor);
    rebindColor(m_vmMsgBubblePlayBtnOnColorBinding, &m_chatColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setVmMsgBubblePlayBtnOnColor);
    rebindColor(m_vmMsgBubblePlayBtnOffColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setVmMsgBubblePlayBtnOffColor);
    rebindColor(m_msgSelfAvatarTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setMsgSelfAvatarTextColor);
    rebindColor(m_msgAvatarTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setMsgAvatarTextColor);
    rebindColor(m_msgBubbleTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setMsgBubbleTextColor);
    rebindColor(m_msgBubbleSelectedTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setMsgBubbleSelectedTextColor);
    rebindColor(m_msgBubbleSelectionColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setMsgBubbleSelectionColor);
    rebindColor(m_avMsgBubbleCallStartColorBinding, &m_chatColorPalette, &TovraColorPalatte::utilityColor2Changed,
                &TovraColorPalatte::utilityColor2, &Branding::setAvMsgBubbleCallStartColor);
    rebindColor(m_avMsgBubbleCallEndColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setAvMsgBubbleCallEndColor);
    rebindColor(m_avMsgBubbleCallMsgLine1TextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setAvMsgBubbleCallMsgLine1TextColor);
    rebindColor(m_avMsgBubbleCallMsgLine2TextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setAvMsgBubbleCallMsgLine2TextColor);
    rebindColor(m_avMsgBubbleCallDurationTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setAvMsgBubbleCallDurationTextColor);
    rebindColor(m_avMsgBubbleJoinCallTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setAvMsgBubbleJoinCallTextColor);
    // The one pairing with secondaryColor2Changed. If this call were dropped, the rollover text
    // would keep the value copied in the first block and miss later changes to the role.
    rebindColor(m_avMsgBubbleJoinCallRollTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::secondaryColor2Changed,
                &TovraColorPalatte::secondaryColor2, &Branding::setAvMsgBubbleJoinCallRollTextColor);
    rebindColor(m_avMsgBubblePhoneOffHookColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setAvMsgBubblePhoneOffHookColor);
    rebindColor(m_avMsgBubblePhoneOnHookColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setAvMsgBubblePhoneOnHookColor);
    // The two hook backgrounds depend on different roles, utilityColor2 and primaryColor5, so they
    // are expected to change independently, while the two icon colors above share primaryColor2.
    rebindColor(m_avMsgBubblePhoneOffHookBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::utilityColor2Changed,
                &TovraColorPalatte::utilityColor2, &Branding::setAvMsgBubblePhoneOffHookBgColor);
    rebindColor(m_avMsgBubblePhoneOnHookBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setAvMsgBubblePhoneOnHookBgColor);
    rebindColor(m_fileMsgBubbleOuterRecBorderColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setFileMsgBubbleOuterRecBorderColor);
    rebindColor(m_fileMsgBubbleOuterRecBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setFileMsgBubbleOuterRecBgColor);
    rebindColor(m_fileMsgBubbleExtTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setFileMsgBubbleExtTextColor);
    rebindColor(m_fileMsgBubbleFilenameTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setFileMsgBubbleFilenameTextColor);
    rebindColor(m_fileMsgBubbleFileinfoTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setFileMsgBubbleFileinfoTextColor);
    rebindColor(m_fileMsgBubbleDownloadBtnOnColorBinding, &m_chatColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setFileMsgBubbleDownloadBtnOnColor);
    rebindColor(m_fileMsgBubbleDownloadBtnOffColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setFileMsgBubbleDownloadBtnOffColor);
    rebindColor(m_fileMsgBubbleDownloadBtnBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setFileMsgBubbleDownloadBtnBgColor);
    rebindColor(m_fileMsgBubbleDownloadBtnBorderColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setFileMsgBubbleDownloadBtnBorderColor);
    rebindColor(m_fileMsgBubbleThumbnailColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setFileMsgBubbleThumbnailColor);
    rebindColor(m_chatMsgListDateSepBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setChatMsgListDateSepBgColor);
    rebindColor(m_chatMsgListDateHeaderTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setChatMsgListDateHeaderTextColor);
    rebindColor(m_chatMsgScrollBtnOnColorBinding, &m_chatColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setChatMsgScrollBtnOnColor);
    // Order within the scroll button group is On, plain, On background, plain background, as in
    // the first block. The matching order makes it possible to compare the two blocks line by
    // line.
    rebindColor(m_chatMsgScrollBtnColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setChatMsgScrollBtnColor);
    rebindColor(m_chatMsgScrollBtnOnBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setChatMsgScrollBtnOnBgColor);
    rebindColor(m_chatMsgScrollBtnBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setChatMsgScrollBtnBgColor);
    rebindColor(m_ctrlMsgTextColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setCtrlMsgTextColor);
    rebindColor(m_chatMsgAreaBgColorBinding, &m_chatColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setChatMsgAreaBgColor);
    // The palette address changes to the footer palette. The signal and getter names stay those of
    // the palette class, since one class serves all four palettes; the address alone decides which
    // area's colors are followed.
    rebindColor(m_msgInputSepColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setMsgInputSepColor);
    rebindColor(m_msgInputContainerBorderColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setMsgInputContainerBorderColor);
    rebindColor(m_msgInputContainerBgColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setMsgInputContainerBgColor);
    rebindColor(m_vmEntryRecordBarBorderColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setVmEntryRecordBarBorderColor);
    rebindColor(m_vmEntryRecordBarBgColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setVmEntryRecordBarBgColor);
    rebindColor(m_vmEntryRecordBarLabelTextColorBinding, &m_footerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setVmEntryRecordBarLabelTextColor);
    rebindColor(m_vmEntryTimerDisplayTextColorBinding, &m_footerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setVmEntryTimerDisplayTextColor);
    // The mic button has two pairings, On and Off. The stop, play, pause and delete buttons that
    // follow have four each, because their backgrounds follow the palette as well.
    rebindColor(m_vmEntryMicBtnOnColorBinding, &m_footerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setVmEntryMicBtnOnColor);
    rebindColor(m_vmEntryMicBtnOffColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setVmEntryMicBtnOffColor);
    // On and Off are paired with the same role, primaryColor2. Both calls are needed all the same,
    // since each property has a setter and a binding field of its own.
    rebindColor(m_vmEntryStopRecordBtnOnColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setVmEntryStopRecordBtnOnColor);
    rebindColor(m_vmEntryStopRecordBtnOffColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setVmEntryStopRecordBtnOffColor);
    rebindColor(m_vmEntryStopRecordBtnOnBgColorBinding, &m_footerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setVmEntryStopRecordBtnOnBgColor);
    rebindColor(m_vmEntryStopRecordBtnOffBgColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setVmEntryStopRecordBtnOffBgColor);
    rebindColor(m_vmEntryPlayBtnOnColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setVmEntryPlayBtnOnColor);
    rebindColor(m_vmEntryPlayBtnOffColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setVmEntryPlayBtnOffColor);
    rebindColor(m_vmEntryPlayBtnOnBgColorBinding, &m_footerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setVmEntryPlayBtnOnBgColor);
    rebindColor(m_vmEntryPlayBtnOffBgColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setVmEntryPlayBtnOffBgColor);
    rebindColor(m_vmEntryPauseBtnOnColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setVmEntryPauseBtnOnColor);
    rebindColor(m_vmEntryPauseBtnOffColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setVmEntryPauseBtnOffColor);
    rebindColor(m_vmEntryPauseBtnOnBgColorBinding, &m_footerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setVmEntryPauseBtnOnBgColor);
    rebindColor(m_vmEntryPauseBtnOffBgColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setVmEntryPauseBtnOffBgColor);
    rebindColor(m_vmEntryDelRecBtnOnColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setVmEntryDelRecBtnOnColor);
    rebindColor(m_vmEntryDelRecBtnOffColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setVmEntryDelRecBtnOffColor);
    rebindColor(m_vmEntryDelRecBtnOnBgColorBinding, &m_footerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setVmEntryDelRecBtnOnBgColor);
    rebindColor(m_vmEntryDelRecBtnOffBgColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setVmEntryDelRecBtnOffBgColor);
    rebindColor(m_vmEntryPlayBarBorderColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setVmEntryPlayBarBorderColor);
    rebindColor(m_vmEntryPlayBarBgColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setVmEntryPlayBarBgColor);
    // The played part and the track follow different roles. If a palette update brings both roles
    // one after the other, the bar can show a new front on an old track in between.
    rebindColor(m_vmEntryPlayProgressFgColorBinding, &m_footerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setVmEntryPlayProgressFgColor);
    rebindColor(m_vmEntryPlayProgressBgColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setVmEntryPlayProgressBgColor);
    rebindColor(m_vmEntryPlayTimerTextColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setVmEntryPlayTimerTextColor);
    rebindColor(m_vmEntrySendBtnOnColorBinding, &m_footerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setVmEntrySendBtnOnColor);
    rebindColor(m_vmEntrySendBtnOffColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setVmEntrySendBtnOffColor);
    rebindColor(m_msgEntryPaperclipBtnOnColorBinding, &m_footerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setMsgEntryPaperclipBtnOnColor);
    rebindColor(m_msgEntryPaperclipBtnOffColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setMsgEntryPaperclipBtnOffColor);
    rebindColor(m_msgEntryEmojiBtnOnColorBinding, &m_footerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setMsgEntryEmojiBtnOnColor);
    rebindColor(m_msgEntryEmojiBtnOffColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setMsgEntryEmojiBtnOffColor);
    rebindColor(m_msgEntryTextColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setMsgEntryTextColor);
    rebindColor(m_msgEntrySelectedTextColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setMsgEntrySelectedTextColor);
    // Selection background and selected text are paired with primaryColor5 and primaryColor1. A
    // palette that brings these two close together makes selected text hard to read.
    rebindColor(m_msgEntrySelectionColorBinding, &m_footerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setMsgEntrySelectionColor);
    rebindColor(m_msgEntryCursorColorBinding, &m_footerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setMsgEntryCursorColor);
    // From here the header palette is followed, with 53 pairings. They depend on the palette
    // member itself, so that object has to stay in place while the pairings exist.
    rebindColor(m_hdrBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrBgColor);
    rebindColor(m_hdrBtnTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setHdrBtnTextColor);
    rebindColor(m_hdrBtnSepLineColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor7Changed,
                &TovraColorPalatte::primaryColor7, &Branding::setHdrBtnSepLineColor);
    // Plain tint on secondaryColor1, plain background on primaryColor2, and the reverse for the On
    // state below. A change to either role concerns both states of this button.
    rebindColor(m_hdrConvoActionBtnColorBinding, &m_headerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setHdrConvoActionBtnColor);
    rebindColor(m_hdrConvoActionBtnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrConvoActionBtnBgColor);
    rebindColor(m_hdrNotifyBtnTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setHdrNotifyBtnTextColor);
    rebindColor(m_hdrNotifyBtnColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setHdrNotifyBtnColor);
    rebindColor(m_hdrNotifyBtnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrNotifyBtnBgColor);
    rebindColor(m_hdrBorBtnTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setHdrBorBtnTextColor);
    rebindColor(m_hdrBorBtnColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setHdrBorBtnColor);
    rebindColor(m_hdrBorBtnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrBorBtnBgColor);
    rebindColor(m_hdrTtlBtnTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setHdrTtlBtnTextColor);
    rebindColor(m_hdrTtlBtnColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setHdrTtlBtnColor);
    rebindColor(m_hdrTtlBtnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrTtlBtnBgColor);
    rebindColor(m_hdrCallingBtnColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setHdrCallingBtnColor);
    // Paired with primaryColor8 as in the first block. Copying the call of the notify button here
    // would bring primaryColor2 and merge the button with the header background.
    rebindColor(m_hdrCallingBtnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor8Changed,
                &TovraColorPalatte::primaryColor8, &Branding::setHdrCallingBtnBgColor);
    rebindColor(m_hdrSearchBtnColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setHdrSearchBtnColor);
    rebindColor(m_hdrSearchBtnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor8Changed,
                &TovraColorPalatte::primaryColor8, &Branding::setHdrSearchBtnBgColor);
    rebindColor(m_hdrConvoActionBtnOnColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrConvoActionBtnOnColor);
    rebindColor(m_hdrConvoActionBtnOnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setHdrConvoActionBtnOnBgColor);
    rebindColor(m_hdrNotifyBtnOnTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrNotifyBtnOnTextColor);
    rebindColor(m_hdrNotifyBtnOnColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrNotifyBtnOnColor);
    // Nine header properties are paired with secondaryColor1. Five of them are On backgrounds
    // besides that of the convoAction button, beginning with this one for notify.
    rebindColor(m_hdrNotifyBtnOnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setHdrNotifyBtnOnBgColor);
    rebindColor(m_hdrBorBtnOnTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrBorBtnOnTextColor);
    rebindColor(m_hdrBorBtnOnColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrBorBtnOnColor);
    rebindColor(m_hdrBorBtnOnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setHdrBorBtnOnBgColor);
    rebindColor(m_hdrTtlBtnOnTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrTtlBtnOnTextColor);
    rebindColor(m_hdrTtlBtnOnColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrTtlBtnOnColor);
    rebindColor(m_hdrTtlBtnOnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setHdrTtlBtnOnBgColor);
    rebindColor(m_hdrCallingBtnOnColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrCallingBtnOnColor);
    rebindColor(m_hdrCallingBtnOnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setHdrCallingBtnOnBgColor);
    rebindColor(m_hdrSearchBtnOnColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrSearchBtnOnColor);
    rebindColor(m_hdrSearchBtnOnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setHdrSearchBtnOnBgColor);
    rebindColor(m_hdrRoomNameTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setHdrRoomNameTextColor);
    rebindColor(m_hdrRoomDescriptionTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setHdrRoomDescriptionTextColor);
    rebindColor(m_hdrRoomParticipantsImgColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setHdrRoomParticipantsImgColor);
    rebindColor(m_hdrRoomParticipantsTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setHdrRoomParticipantsTextColor);
    rebindColor(m_hdrPopupMenuHeaderBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor8Changed,
                &TovraColorPalatte::primaryColor8, &Branding::setHdrPopupMenuHeaderBgColor);
    rebindColor(m_hdrPopupMenuHeaderTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setHdrPopupMenuHeaderTextColor);
    rebindColor(m_hdrPopupMenuItemBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrPopupMenuItemBgColor);
    rebindColor(m_hdrPopupMenuItemTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setHdrPopupMenuItemTextColor);
    // The one pairing with utilityColor4Changed. The row's On background depends on it, and the On
    // text in the next call stays with primaryColor1.
    rebindColor(m_hdrPopupMenuItemOnBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::utilityColor4Changed,
                &TovraColorPalatte::utilityColor4, &Branding::setHdrPopupMenuItemOnBgColor);
    rebindColor(m_hdrPopupMenuItemOnTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setHdrPopupMenuItemOnTextColor);
    rebindColor(m_hdrPopupMenuItemSepColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor7Changed,
                &TovraColorPalatte::primaryColor7, &Branding::setHdrPopupMenuItemSepColor);
    rebindColor(m_hdrPopupMenuBorderColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setHdrPopupMenuBorderColor);
    // The shadow is paired apart from the border although both follow primaryColor1, so either can
    // be moved to another role without the other.
    rebindColor(m_hdrPopupMenuBorderDropShadowColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setHdrPopupMenuBorderDropShadowColor);
    rebindColor(m_hdrPopupMenuCheckOuterCircleColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setHdrPopupMenuCheckOuterCircleColor);
    rebindColor(m_hdrPopupMenuCheckInnerCircleColorBinding, &m_headerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setHdrPopupMenuCheckInnerCircleColor);
    rebindColor(m_hdrPopupMenuItemSelTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setHdrPopupMenuItemSelTextColor);
    rebindColor(m_hdrToolTipBgColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setHdrToolTipBgColor);
    rebindColor(m_hdrToolTipBorderColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setHdrToolTipBorderColor);
    rebindColor(m_hdrToolTipTextColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setHdrToolTipTextColor);
    rebindColor(m_hdrToolTipDropShadowColorBinding, &m_headerColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setHdrToolTipDropShadowColor);
    // The last 52 pairings follow the sideNav palette. Its header background is primaryColor1,
    // while in the header palette that role is used for text, so equal numbers do not mean equal
    // use.
    rebindColor(m_snHeaderBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setSnHeaderBgColor);
    rebindColor(m_snHeaderUserNameTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnHeaderUserNameTextColor);
    rebindColor(m_snHeaderNetworkNameTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnHeaderNetworkNameTextColor);
    rebindColor(m_snHeaderMenuArrowColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnHeaderMenuArrowColor);
    rebindColor(m_snHeaderMenuArrowOnColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setSnHeaderMenuArrowOnColor);
    rebindColor(m_snSectionLineSepBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setSnSectionLineSepBgColor);
    rebindColor(m_snSectionHeaderTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnSectionHeaderTextColor);
    rebindColor(m_snSectionHeaderOnTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnSectionHeaderOnTextColor);
    // One of four pairings with primaryColor3, together with the plain search entry, the list area
    // and the plain list item. These backgrounds form one surface and follow one role.
    rebindColor(m_snSectionHeaderBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor3Changed,
                &TovraColorPalatte::primaryColor3, &Branding::setSnSectionHeaderBgColor);
    rebindColor(m_snSectionHeaderOnBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setSnSectionHeaderOnBgColor);
    rebindColor(m_snSectionSearchEntryTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnSectionSearchEntryTextColor);
    rebindColor(m_snSectionSearchEntryBorderColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setSnSectionSearchEntryBorderColor);
    rebindColor(m_snSectionSearchEntryBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor3Changed,
                &TovraColorPalatte::primaryColor3, &Branding::setSnSectionSearchEntryBgColor);
    // The On entry uses primaryColor1 for text, primaryColor7 for the border and primaryColor2
    // behind, three roles that the result list below also follows.
    rebindColor(m_snSectionSearchEntryOnTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setSnSectionSearchEntryOnTextColor);
    rebindColor(m_snSectionSearchEntryOnBorderColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor7Changed,
                &TovraColorPalatte::primaryColor7, &Branding::setSnSectionSearchEntryOnBorderColor);
    rebindColor(m_snSectionSearchEntryOnBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnSectionSearchEntryOnBgColor);
    rebindColor(m_snSectionAddRoomIconColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnSectionAddRoomIconColor);
    rebindColor(m_snSectionAddRoomIconOnColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnSectionAddRoomIconOnColor);
    rebindColor(m_snSectionHdrToolTipTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setSnSectionHdrToolTipTextColor);
    rebindColor(m_snSectionHdrToolTipBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnSectionHdrToolTipBgColor);
    rebindColor(m_snSectionHdrToolTipBorderColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setSnSectionHdrToolTipBorderColor);
    rebindColor(m_snSearchResListBorderColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor7Changed,
                &TovraColorPalatte::primaryColor7, &Branding::setSnSearchResListBorderColor);
    rebindColor(m_snSearchResItemTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setSnSearchResItemTextColor);
    rebindColor(m_snSearchResItemBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnSearchResItemBgColor);
    rebindColor(m_snSearchResItemLineSepBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor7Changed,
                &TovraColorPalatte::primaryColor7, &Branding::setSnSearchResItemLineSepBgColor);
    rebindColor(m_snSearchResItemOnTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setSnSearchResItemOnTextColor);
    // Follows utilityColor3 of the sideNav palette. The chat highlight follows the role of the
    // same number in its own palette, so the two can have different colors.
    rebindColor(m_snSearchResItemOnBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::utilityColor3Changed,
                &TovraColorPalatte::utilityColor3, &Branding::setSnSearchResItemOnBgColor);
    rebindColor(m_snSearchScrollBarBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setSnSearchScrollBarBgColor);
    rebindColor(m_snSearchEntryCloseColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setSnSearchEntryCloseColor);
    rebindColor(m_snListAreaBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor3Changed,
                &TovraColorPalatte::primaryColor3, &Branding::setSnListAreaBgColor);
    rebindColor(m_snListAreaScrollBarBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setSnListAreaScrollBarBgColor);
    rebindColor(m_snListAreaScrollBarPressedBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor6Changed,
                &TovraColorPalatte::primaryColor6, &Branding::setSnListAreaScrollBarPressedBgColor);
    rebindColor(m_snListItemTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnListItemTextColor);
    // The three row backgrounds are paired with primaryColor3 here, primaryColor4 for On and
    // primaryColor1 for selected. Changing one of these roles also reaches other properties, such
    // as the list area for primaryColor3.
    rebindColor(m_snListItemBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor3Changed,
                &TovraColorPalatte::primaryColor3, &Branding::setSnListItemBgColor);
    rebindColor(m_snListItemOnTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnListItemOnTextColor);
    rebindColor(m_snListItemOnBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor4Changed,
                &TovraColorPalatte::primaryColor4, &Branding::setSnListItemOnBgColor);
    rebindColor(m_snListItemSelTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnListItemSelTextColor);
    rebindColor(m_snListItemSelBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setSnListItemSelBgColor);
    rebindColor(m_snListItemDelBtnFgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnListItemDelBtnFgColor);
    rebindColor(m_snListItemDelBtnBorderColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setSnListItemDelBtnBorderColor);
    rebindColor(m_snListItemDelBtnBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setSnListItemDelBtnBgColor);
    rebindColor(m_snListItemDelBtnOnFgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor2Changed,
                &TovraColorPalatte::primaryColor2, &Branding::setSnListItemDelBtnOnFgColor);
    // Besides the section header's On background and the count badge, this is where the sideNav
    // palette's accent role secondaryColor1 is followed. The front color of the button stays with
    // primaryColor2 in both states.
    rebindColor(m_snListItemDelBtnOnBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setSnListItemDelBtnOnBgColor);
    rebindColor(m_snListItemCountBadgeTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setSnListItemCountBadgeTextColor);
    rebindColor(m_snListItemCountBadgeBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::secondaryColor1Changed,
                &TovraColorPalatte::secondaryColor1, &Branding::setSnListItemCountBadgeBgColor);
    rebindColor(m_snBuildLabelTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setSnBuildLabelTextColor);
    rebindColor(m_snRecvStatusTextColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setSnRecvStatusTextColor);
    // Online and offline follow separate roles, utilityColor2 and utilityColor1, under one text
    // color that follows primaryColor5.
    rebindColor(m_snRecvStatusOnlineBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::utilityColor2Changed,
                &TovraColorPalatte::utilityColor2, &Branding::setSnRecvStatusOnlineBgColor);
    rebindColor(m_snRecvStatusOfflineBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::utilityColor1Changed,
                &TovraColorPalatte::utilityColor1, &Branding::setSnRecvStatusOfflineBgColor);
    rebindColor(m_snSyncingBadgeFgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor1Changed,
                &TovraColorPalatte::primaryColor1, &Branding::setSnSyncingBadgeFgColor);
    rebindColor(m_snSyncingBadgeBgColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setSnSyncingBadgeBgColor);
    // Pairs the border with the same role as the badge background in the call above. This is the
    // last of the 204 pairings, in the same order as the first block, so a new property added at
    // the end belongs after both last entries.
    rebindColor(m_snSyncingBadgeBorderColorBinding, &m_sideNavColorPalette, &TovraColorPalatte::primaryColor5Changed,
                &TovraColorPalatte::primaryColor5, &Branding::setSnSyncingBadgeBorderColor);
}
