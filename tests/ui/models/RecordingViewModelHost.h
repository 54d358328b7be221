#pragma once

#include "ui/models/TovraViewModelHost.h"

#include <QList>
#include <QPair>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStringList>

#include <functional>
#include <memory>

// The front end as the view models see it, for tests: every call is recorded by name in call
// order; the answers are plain members a test sets. Like the real active conversation controller,
// clearCurrentConvo forgets the current item.
class RecordingViewModelHost : public TovraViewModelHost
{
public:
    // ---- Answers
    ConvoItem *current = nullptr;
    bool autoUnlockMessages = true;
    std::optional<QString> statusCheckImgSrc = QStringLiteral("ic_check_mark_timestamp_14_x_11");
    bool hasRootContext = true;

    // ---- Record
    mutable QStringList calls; // method names, in call order
    QList<QPair<bool, TovraCore::TovraInbox *>> notifications; // showMessageNotification arguments
    // Called after each recorded call with its name (e.g. to look at a model at that moment).
    std::function<void(const QString &)> onCall;

    int count(const QString &name) const { return calls.count(name); }
    void clearRecord()
    {
        calls.clear();
        notifications.clear();
    }
    QQmlEngine *engine() const
    {
        if (!m_engine)
            m_engine = std::make_unique<QQmlEngine>();
        return m_engine.get();
    }
    // The object published as a context property of the root context (null when unset).
    QObject *contextObject(const QString &name)
    {
        return engine()->rootContext()->contextProperty(name).value<QObject *>();
    }

    QQmlContext *rootContext() const override
    {
        record(QStringLiteral("rootContext"));
        if (!hasRootContext)
            return nullptr;
        return engine()->rootContext();
    }
    bool isAutoUnlockMessages() const override
    {
        record(QStringLiteral("isAutoUnlockMessages"));
        return autoUnlockMessages;
    }
    std::optional<QString> chatMsgBubbleStatusCheckImgSrc() const override
    {
        record(QStringLiteral("chatMsgBubbleStatusCheckImgSrc"));
        return statusCheckImgSrc;
    }
    void checkConvoVerificationState() override
    {
        record(QStringLiteral("checkConvoVerificationState"));
    }
    ConvoItem *currentItem() const override
    {
        record(QStringLiteral("currentItem"));
        return current;
    }
    void refreshCurrentConvo() override { record(QStringLiteral("refreshCurrentConvo")); }
    void clearCurrentConvo() override
    {
        current = nullptr;
        record(QStringLiteral("clearCurrentConvo"));
    }
    void showMessageNotification(bool show, TovraCore::TovraInbox *inbox) override
    {
        notifications.append({ show, inbox });
        record(QStringLiteral("showMessageNotification"));
    }

    // The names of the calls that change something, without the plain reads (rootContext,
    // isAutoUnlockMessages, chatMsgBubbleStatusCheckImgSrc, currentItem).
    QStringList actions() const
    {
        static const QStringList reads { QStringLiteral("rootContext"),
            QStringLiteral("isAutoUnlockMessages"),
            QStringLiteral("chatMsgBubbleStatusCheckImgSrc"), QStringLiteral("currentItem") };
        QStringList out;
        for (const QString &c : calls) {
            if (!reads.contains(c))
                out.append(c);
        }
        return out;
    }

private:
    void record(const QString &name) const
    {
        calls.append(name);
        if (onCall)
            onCall(name);
    }

    mutable std::unique_ptr<QQmlEngine> m_engine;
};
