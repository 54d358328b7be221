#pragma once

#include <QString>

#include <optional>

class ConvoItem;
class QQmlContext;

namespace TovraCore {
class TovraInbox;
}

// What the conversation and message list models need of the front end above them: the QML
// front-end controller, its active conversation controller and the application controller. The
// front-end controller implements it and hands it to the models it creates; the models never own
// it. Called on the GUI thread only.
class TovraViewModelHost
{
public:
    virtual ~TovraViewModelHost();

    // ---- Front-end controller
    // The engine's root context, where "convoMessages" is published; null before the engine exists.
    virtual QQmlContext *rootContext() const = 0;
    // The settings facade's automatic unlock of received messages.
    virtual bool isAutoUnlockMessages() const = 0;
    // The branding catalogue's bubble check-mark source; no value when the catalogue cannot be
    // reached (a null text is a value: the catalogue has none).
    virtual std::optional<QString> chatMsgBubbleStatusCheckImgSrc() const = 0;
    // Re-checks whether the open one-to-one conversation needs the verification prompt.
    virtual void checkConvoVerificationState() = 0;

    // ---- Active conversation controller
    // The conversation open on screen, or null.
    virtual ConvoItem *currentItem() const = 0;
    // Re-reads the open conversation's values into the controller's properties.
    virtual void refreshCurrentConvo() = 0;
    // Closes the open conversation (its row is going away).
    virtual void clearCurrentConvo() = 0;

    // ---- Application controller (does nothing while it does not exist)
    // With show false and no message, only refreshes the unread indication from the models'
    // totals; otherwise raises the notification for the received message.
    virtual void showMessageNotification(bool show, TovraCore::TovraInbox *inbox) = 0;
};
